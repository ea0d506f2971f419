#pragma once
// Copies a year between the embedded engine's file and a Firebird server, through the
// engine's backup tool: a backup of the one, restored as the other. The server's password
// goes to the tool through a file only the owner reads, never on its command line.

#include "connectrecord.h"

#include <QString>

// Copies the year file `localFile` onto `server` as `serverPath`. Refuses when the server
// already holds a database there; the local file is only read.
void CopyYearToServer(const QString &localFile, const ConnectRecord &server, const QString &serverPath);

// Copies the server's `serverPath` into the new file `localFile` (built under a working
// name and renamed when complete). Refuses when `localFile` exists.
void CopyYearFromServer(const ConnectRecord &server, const QString &serverPath, const QString &localFile);
