#pragma once
// Year databases on a Firebird server, reached through the client library itself: the Qt
// driver can only attach to a database that exists.

#include "connectrecord.h"

#include <QString>

namespace ServerDb {

// The engine's connection string: "host/port:path".
QString Dsn(const ConnectRecord &server, const QString &path);

// Whether the server holds a database at `path`. A server that cannot be reached or
// refuses the login throws DbError with the Thai sentence naming it and the cause.
bool Exists(const ConnectRecord &server, const QString &path);

// What the server holds at `path`. The engine's restore keeps the database it builds shut
// down until the last of it is in and brings it online only then, so a database that is
// shut down is a restore that has not finished (or was cut short): not a year yet.
enum class State { Missing, Online, Unfinished };
State StateOf(const ConnectRecord &server, const QString &path);

// The sentence that names a year whose move onto the server did not finish.
QString UnfinishedMessage(const ConnectRecord &server, const QString &path);

// Creates an empty database at `path` on the server: 16 KB pages, UTF8 as the default
// character set, as the embedded template is made.
void Create(const ConnectRecord &server, const QString &path);

// Removes the database at `path` (a year whose building failed half-way).
void Drop(const ConnectRecord &server, const QString &path);

}  // namespace ServerDb
