#pragma once
// The command-line tool run as a user runs it: a real process, its output and exit code.
// For test programs built with QUILLO_CLI set to the tool's path.

#include <QProcess>
#include <QString>
#include <QStringList>

struct CliRun {
    int code;
    QString out;
    QString err;
};

inline CliRun RunCli(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(QUILLO_CLI), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
