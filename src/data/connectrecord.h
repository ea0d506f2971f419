#pragma once
#include <QByteArray>
#include <QString>

// The connection record "CONNECT.conf": 288 bytes of length-prefixed strings and a
// 32-bit little-endian connection kind.
struct ConnectRecord {
    enum Kind { EmbeddedFirebird = 0, FirebirdServer = 1, MySqlClient = 2, MySqlEmbedded = 3 };
    static constexpr int kSize = 288;

    QString hostName;
    QString userName = QStringLiteral("SYSDBA");
    QString password;
    QString databaseName;
    int connectKind = EmbeddedFirebird;

    // Parses the record; throws DbError when it is short or its kind is outside 0..3.
    static ConnectRecord fromBytes(const QByteArray &bytes, const QString &fileName);
    QByteArray toBytes() const;   // for tests and tools; the program never writes the file

    // A server's host name may carry its port the engine's way, "host/port"; without one
    // the server listens on 3050. "localhost" is reached by address either way.
    static constexpr int kDefaultServerPort = 3050;
    QString serverHost() const;
    int serverPort() const;
};

// Writes the record to `file` readable and writable by its owner only (it holds the
// server's password), replacing what was there only once complete. Throws DbError.
void WriteConnectFile(const QString &file, const ConnectRecord &record);

// A warning naming `file` when it exists and users other than its owner may read it
// (the password in it with them); empty otherwise.
QString ConnectFileWarning(const QString &file);
