#pragma once
// Copies a year between the embedded engine's file and a Firebird server, through the
// engine's backup tool: a backup of the one, streamed through a pipe into a restore as the
// other, so no copy of the year lands in a temporary file. The server's password goes to
// the tool through its environment only, never a file or its command line.

#include "connectrecord.h"

#include <QString>

// Copies the year file `localFile` onto `server` as `serverPath`. Refuses when the server
// already holds a year there; the local file is only read. The restore keeps the database
// shut down until it is complete, and no desk opens a shut-down year, so a killed move
// leaves the whole year on the server or none; what it left is removed by the next move.
void CopyYearToServer(const QString &localFile, const ConnectRecord &server, const QString &serverPath);

// Copies the server's `serverPath` into the new file `localFile` (built under a working
// name and renamed when complete). Refuses when `localFile` exists.
void CopyYearFromServer(const ConnectRecord &server, const QString &serverPath, const QString &localFile);
