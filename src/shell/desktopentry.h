#pragma once
// The desktop launcher of the program: a freedesktop ".desktop" file in the user's
// desktop folder, written once when the folder exists and the launcher is missing.

#include <QString>
#include <QStringList>

// The launcher's file name (without folder).
QString DesktopShortcutName();
// Writes the launcher into desktopDir when that folder exists and has none yet. Returns
// the path written, or "" when nothing was written.
QString EnsureDesktopShortcut(const QString &desktopDir, const QString &program, const QString &workDir,
                              const QStringList &arguments, const QString &icon = QString());
// One argument quoted for the Exec key of a launcher.
QString DesktopExecQuote(const QString &argument);
