#pragma once
// Copies a year between the embedded engine's file and a Firebird server, through the
// engine's backup tool: a backup of the one, streamed through a pipe into a restore as the
// other, so no copy of the year lands in a temporary file. The server's password goes to
// the tool through its environment only, never a file or its command line.

#include "connectrecord.h"

class ProgressSink;
class TDatFrm;
class TDataUtil;

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Copies the year file `localFile` onto `server` as `serverPath`. Refuses when the server
// already holds a year there; the local file is only read. The restore keeps the database
// shut down until it is complete, and no desk opens a shut-down year, so a killed move
// leaves the whole year on the server or none; what it left is removed by the next move.
void CopyYearToServer(const QString &localFile, const ConnectRecord &server, const QString &serverPath);

// Copies the server's `serverPath` into the new file `localFile` (built under a working
// name and renamed when complete). Refuses when `localFile` exists.
void CopyYearFromServer(const ConnectRecord &server, const QString &serverPath, const QString &localFile);

// A backup of the server's year `serverPath` as the local year file `localFile`: the
// whole year as it stands at one moment, read by the engine's backup tool while desks go
// on working, a file the embedded engine opens and a restore brings back. An existing
// `localFile` is replaced only once the new one is complete.
void BackupServerYear(const ConnectRecord &server, const QString &serverPath, const QString &localFile);

// Puts every row of every table of the year's schema (`tables`) from `source` into
// `target` in place of the target's rows, inside the caller's operation on target: all of
// it lands at the commit or none of it. The source's schema must be up to date; amounts
// are carried exactly. Gives the highest ID per table, for the generators once committed.
std::vector<std::pair<QString, qint64>> ReplaceYearRows(TDataUtil &source, TDataUtil &target, const QStringList &tables,
                                                        ProgressSink *progress = nullptr);

// Restores the local year file `localFile` (an embedded year, as a backup writes it) onto
// the open server year of `dat`, under the embedded restore's rules: a copy of the file
// is checked to be a year and brought up to date first; the year as it stands on the
// server is kept as the local year file `keptCopy`; then the rows are replaced in one
// operation, so the year on the server is the old one or the new one, never a mix (a
// program stopped half-way leaves the old one). The other desks are told once it is in.
// Throws DbError with the Thai message; the server year is then as it was.
void RestoreServerYear(TDatFrm &dat, const QString &localFile, const QString &keptCopy, ProgressSink *progress = nullptr);

// A year a closing is writing onto a server carries this mark until the operation that
// fills it has committed: such a year is refused at opening and replaced by the next
// closing without keeping it.
bool YearBeingWritten(TDataUtil &db);
// Whether the server of `db`'s connection record holds the year database `name`, not
// counting one a closing left being written.
bool ServerYearExists(TDataUtil &db, const QString &name);

// Writes the local year file `localFile` onto the server as the year database `name` (its
// full path there).
// A year missing there is created, marked as being written and filled in one operation;
// an existing year is replaced only when `keptCopy` is given: it is first kept as that
// local year file, then its rows are replaced in one operation. Whenever the program
// stops, the year on the server is the one it was or the new one, never a mix.
void PutYearOnServer(const QString &appDir, const QString &programDir, const ConnectRecord &server, const QString &name,
                     const QString &localFile, const QString &keptCopy, ProgressSink *progress = nullptr);
