/*
 * Writes the program's launcher into the desktop folder unless one is there. EnsureDesktopShortcut
 * assembles the entry's text, passing the program and its arguments through DesktopExecQuote, and
 * saves it in one step; an empty result means nothing usable was written.
 */
#include "desktopentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString DesktopShortcutName()
{
    return QStringLiteral("โปรแกรมการเงิน Tolvenmark.desktop");
}

QString DesktopExecQuote(const QString &argument)
{
    // '%' is in the list because it starts a field code in an Exec value. An empty argument needs
    // quotes too, or it would vanish from the command line.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool needs = argument.isEmpty();
    for (QChar c : argument)
        if (reserved.contains(c))
            needs = true;
    if (!needs)
        return argument;
    // Two layers of escaping, in this order: a$b first becomes a\$b, then a\\$b, and is returned
    // as "a\\$b". A single backslash ends up as four.
    QString q;
    for (QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            q += QLatin1Char('\\');
        q += c;
    }
    // inside the Exec value every backslash is itself escaped once more; '%' is doubled
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    q.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString EnsureDesktopShortcut(const QString &desktopDir, const QString &program, const QString &workDir,
                              const QStringList &arguments, const QString &icon)
{
    if (desktopDir.isEmpty() || !QFileInfo(desktopDir).isDir())
        return QString();
    const QString path = QDir(desktopDir).filePath(DesktopShortcutName());
    // An existing launcher is left as it is, so changes the user made to it survive.
    if (QFileInfo::exists(path))
        return QString();
    QStringList exec{DesktopExecQuote(program)};
    for (const QString &a : arguments)
        exec << DesktopExecQuote(a);
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=โปรแกรมการเงิน Tolvenmark\n");
    text += QStringLiteral("Comment=ทะเบียนคุมงบประมาณหน่วยงานย่อย (Quillo)\n");
    text += QStringLiteral("Exec=") + exec.join(QLatin1Char(' ')) + QLatin1Char('\n');
    text += QStringLiteral("Path=") + workDir + QLatin1Char('\n');
    if (!icon.isEmpty())
        text += QStringLiteral("Icon=") + icon + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("Categories=Office;Finance;\n");
    // QSaveFile puts the file under its final name at commit, which also reports earlier write
    // errors. A failed write thus leaves no partial launcher that would block the next attempt.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(text.toUtf8());
    if (!f.commit())
        return QString();
    // Many desktops start a launcher only when it is marked executable.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return path;
}
