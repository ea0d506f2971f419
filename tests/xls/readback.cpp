/*
 * Runs the XLS_DUMP_SCRIPT script on a file with a Python that can import xlrd, and returns the
 * JSON object it prints.
 */
#include "readback.h"

#include <QJsonDocument>
#include <QProcess>
#include <QStringList>

QString pythonWithXlrd()
{
    // The search runs once per program; an empty result is kept too.
    static const QString found = [] {
        // Debian's interpreter first: a python3 earlier on PATH may lack Debian's packages.
        for (const QString &candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            QProcess p;
            p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import xlrd")});
            // A failed import makes Python exit with a nonzero code, which rules the candidate
            // out.
            if (p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
                return candidate;
        }
        return QString();
    }();
    return found;
}

// error must not be null: it is written on failure and left untouched on success.
QJsonObject readBack(const QString &path, QString *error, bool containerOnly)
{
    QStringList args{QStringLiteral(XLS_DUMP_SCRIPT)};
    if (containerOnly)
        args << QStringLiteral("--container");
    args << path;
    QProcess p;
    p.start(pythonWithXlrd(), args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QStringLiteral("reader failed: ") + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &parseError);
    // False for unreadable JSON and also for valid JSON with an array at the top.
    if (!doc.isObject()) {
        *error = QStringLiteral("reader output is not JSON: ") + parseError.errorString();
        return {};
    }
    return doc.object();
}
