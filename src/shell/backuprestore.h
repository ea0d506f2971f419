#pragma once
// Backup and restore of a fiscal year's database file. The connection is closed while a
// file is copied. A restore first checks that the chosen file really is a year database
// of this program (a copy of it opens and has the program's tables) and keeps the year
// file it replaces as a dated safety copy beside it; a restore that cannot be completed
// puts the previous file back.

#include "operationlog.h"

#include <QDateTime>
#include <QString>

class TDatFrm;

namespace BackupRestore {

// The year a backup file belongs to: the last four characters of its name (without folder)
// before the first '.', when they read as a number other than 0; else currentYear.
int YearOfFile(const QString &path, int currentYear);

// Whether file opens as a year database of this program; *why tells the user why not.
bool IsYearDatabase(const QString &file, const QString &resourceDir, QString *why);

// Copies the open year's file to target (replacing it). Throws DbError with the message
// to show on a refusal or failure; returns the message of success.
QString Backup(TDatFrm &dat, const QString &target);

struct RestoreResult {
    int year = 0;
    QString replacedCopy;   // the safety copy of the replaced year file ("" when there was none)
    QString message;
};
// Replaces the year file named by source's name (or the open year's) with source and
// opens that year. Throws DbError, with the year as it was, when the file is refused or
// the restore fails.
RestoreResult Restore(TDatFrm &dat, const QString &source, const QDateTime &now = QDateTime::currentDateTime());

QString SameFileMessage();
// The restored year's change log row (naming the backup file), appended onto the chain
// the backup brought.
inline QString RestoreLogName() { return ::RestoreLogName(); }
}
