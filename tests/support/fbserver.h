#pragma once
// A Firebird server of the tests' own: the installed server binary run as the current user
// on a free loopback port, with its configuration, security database (a SYSDBA password
// made for the run), lock and temporary folders in one temporary folder; the databases it
// may open live under its data folder. Started once per test program on first use and
// stopped when the program ends. The test process's embedded engine is left as it is:
// only the server's own processes see the server's configuration.

#include "connectrecord.h"

#include <QString>

class FbServer {
public:
    // The running server, or nullptr when none could be started (why: skipReason()).
    static FbServer *instance();
    static QString skipReason();

    int port() const { return m_port; }
    const QString &password() const { return m_password; }
    // A fresh folder under the server's data folder, for one test's year files.
    QString newDataFolder();
    // A connection record of kind 1 to this server with the year files in `folder`.
    ConnectRecord record(const QString &folder) const;
    // Writes that record as "CONNECT.conf" into a program's data folder.
    void writeConnectFile(const QString &appDir, const QString &folder) const;

    ~FbServer();

private:
    FbServer() = default;
    bool start(QString &why);
    QString m_root;
    int m_port = 0;
    int m_pid = 0;
    QString m_password;
    int m_folders = 0;
};

// In a test body: skips the test (with the reason) when there is no server to run on.
#define REQUIRE_FB_SERVER(server)                                              \
    FbServer *server = FbServer::instance();                                   \
    if (!server)                                                               \
        GTEST_SKIP() << FbServer::skipReason().toStdString()
