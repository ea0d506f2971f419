/*
 * Starts a Firebird server for the test process and hands out folders and connection records for
 * it. The first instance() call runs start() once: it picks a port and a password, writes the
 * configuration, has isql-fb make the security database, forks the server and polls the port until
 * it answers. Tests then take a folder from newDataFolder() and pass it to record() or
 * writeConnectFile(), which add the port and password. The destructor stops the server before it
 * deletes the folder holding its databases.
 */
#include "fbserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <vector>
#include <memory>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char *const kServerBinary = "/usr/sbin/firebird";
const char *const kEngineFolder = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

QString g_skipReason;

int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname() then reads back. The socket
    // is closed before returning, since the server has to bind the port itself. A result of 0
    // means bind or getsockname failed.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    // The connection is dropped at once; it only shows that something is listening on the port.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Set while the file is still empty, before the bytes, which for init.sql include the
    // password, are written.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.write(bytes) == bytes.size();
}

QProcessEnvironment serverEnvironment(const QString &root)
{
    // Works on a copy, so the test process keeps its own environment. isql-fb and the server both
    // get these values, so that both use the same configuration and lock folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), root);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), root + QStringLiteral("/lock"));
    env.insert(QStringLiteral("FIREBIRD_TMP"), root + QStringLiteral("/tmp"));
    return env;
}

std::unique_ptr<FbServer> g_server;
bool g_tried = false;

}  // namespace

FbServer *FbServer::instance()
{
    if (!g_tried) {
        g_tried = true;
        // A failed start() destroys this object at the end of the block, which removes the folder
        // and stops a server that never answered.
        std::unique_ptr<FbServer> server(new FbServer);
        QString why;
        if (server->start(why))
            g_server = std::move(server);
        else
            g_skipReason = QStringLiteral("no Firebird server to test on: ") + why;
    }
    return g_server.get();
}

QString FbServer::skipReason()
{
    return g_skipReason;
}

bool FbServer::start(QString &why)
{
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (!QFileInfo(QString::fromLatin1(kServerBinary)).isExecutable() || isql.isEmpty()) {
        why = QStringLiteral("%1 or isql-fb is not installed (package firebird3.0-server; scripts/setup installs it)")
                  .arg(QString::fromLatin1(kServerBinary));
        return false;
    }
    m_root = QDir::tempPath() + QStringLiteral("/quillo-fbserver-%1").arg(::getpid());
    // An earlier process with the same ID may have left its folder behind.
    QDir(m_root).removeRecursively();
    for (const char *sub : {"lock", "tmp", "data"})
        QDir().mkpath(m_root + QLatin1Char('/') + QLatin1String(sub));
    m_port = freeLoopbackPort();
    // Base 36 gives only digits and lowercase letters, at most 13 of them for 64 bits, so the
    // password fits between the quotes in init.sql without escaping.
    m_password = QString::number(QRandomGenerator::system()->generate64(), 36);
    const QString engine = QString::fromLatin1(kEngineFolder);
    // FIREBIRD points the engine at m_root instead of the installed folder, so the message file
    // and the plugin settings must be found there too.
    QFile::link(engine + QStringLiteral("/firebird.msg"), m_root + QStringLiteral("/firebird.msg"));
    QFile::copy(engine + QStringLiteral("/plugins.conf"), m_root + QStringLiteral("/plugins.conf"));
    writeFile(m_root + QStringLiteral("/databases.conf"), QByteArray());
    // DatabaseAccess limits the server to the data folder, which is why newDataFolder() creates
    // its folders there. AuthServer and UserManager must agree: the user made by init.sql is
    // stored by the Srp manager, and the server checks logins through Srp.
    const QByteArray conf = QStringLiteral(
        "RemoteServicePort = %1\n"
        "RemoteBindAddress = 127.0.0.1\n"
        "DatabaseAccess = Restrict %2/data\n"
        "SecurityDatabase = %2/security3.fdb\n"
        "ServerMode = Super\n"
        "AuthServer = Srp\n"
        "UserManager = Srp\n"
        "DeadlockTimeout = 1\n").arg(m_port).arg(m_root).toUtf8();
    // Has to be on disk before isql-fb runs, because the embedded engine reads it to learn which
    // security database to use.
    writeFile(m_root + QStringLiteral("/firebird.conf"), conf);
    // The security database with SYSDBA's password, made by the embedded engine under the
    // server's configuration; the password goes through a file only the owner reads.
    const QString init = m_root + QStringLiteral("/init.sql");
    writeFile(init, QStringLiteral("CREATE DATABASE '%1/security3.fdb';\n"
                                   "CREATE USER SYSDBA PASSWORD '%2';\nCOMMIT;\n")
                        .arg(m_root, m_password).toUtf8());
    QProcess isqlRun;
    isqlRun.setProcessEnvironment(serverEnvironment(m_root));
    isqlRun.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                         QStringLiteral("-i"), init});
    const bool made = isqlRun.waitForFinished(60000) && isqlRun.exitCode() == 0;
    // Removed before the result is looked at, so the password file goes on failure as well as on
    // success.
    QFile::remove(init);
    if (!made) {
        why = QStringLiteral("the security database could not be made: ")
              + QString::fromLocal8Bit(isqlRun.readAllStandardError());
        return false;
    }

    // Everything the child needs is made before the fork: it only calls async-safe functions.
    std::vector<std::string> envText;
    for (const QString &entry : serverEnvironment(m_root).toStringList())
        envText.push_back(entry.toStdString());
    // Filled only after envText is complete: adding a string may move the earlier ones and leave
    // pointers to them dangling. envText must stay alive until the fork.
    std::vector<char *> envp;
    for (std::string &e : envText)
        envp.push_back(e.data());
    // execle() finds the end of the environment by this null pointer.
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);   // never outlives the tests
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execle(kServerBinary, kServerBinary, static_cast<char *>(nullptr), envp.data());
        ::_exit(127);
    }
    if (pid < 0) {
        why = QStringLiteral("fork failed");
        return false;
    }
    m_pid = pid;
    // Up to 200 tries 50 ms apart, about ten seconds, with a check in between for a server that
    // has already ended.
    for (int i = 0; i < 200; ++i) {
        if (accepts(m_port))
            return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The child has been reaped, so the destructor must not signal this ID any more.
            m_pid = 0;
            why = QStringLiteral("the server stopped at once (exit status %1)").arg(status);
            return false;
        }
        QThread::msleep(50);
    }
    why = QStringLiteral("the server did not accept connections on port %1").arg(m_port);
    return false;
}

FbServer::~FbServer()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        // Allows about five seconds for an orderly stop. If the child is reaped here, the next
        // waitpid() returns -1 and the SIGKILL branch is skipped.
        for (int i = 0; i < 100 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            QThread::msleep(50);
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
    }
    if (!m_root.isEmpty())
        QDir(m_root).removeRecursively();
}

QString FbServer::newDataFolder()
{
    // The counter goes up before use and never back, so the folders are t1, t2 and so on, and no
    // two calls share one. The trailing slash is part of the value that record() stores.
    const QString folder = m_root + QStringLiteral("/data/t%1/").arg(++m_folders);
    QDir().mkpath(folder);
    return folder;
}

ConnectRecord FbServer::record(const QString &folder) const
{
    ConnectRecord r;
    r.connectKind = ConnectRecord::FirebirdServer;
    r.hostName = QStringLiteral("127.0.0.1/%1").arg(m_port);
    r.userName = QStringLiteral("SYSDBA");
    r.password = m_password;
    // Holds the folder of the year files, not the path of one database.
    r.databaseName = folder;
    return r;
}

void FbServer::writeConnectFile(const QString &appDir, const QString &folder) const
{
    WriteConnectFile(QDir(appDir).filePath(QStringLiteral("CONNECT.conf")), record(folder));
}
