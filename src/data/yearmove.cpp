#include "yearmove.h"

#include "datautil.h"
#include "dberror.h"
#include "programfolders.h"
#include "serverdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The embedded engine checks no password; the user only makes the restored file its owner's.
const QString kEmbeddedUser = QStringLiteral("SYSDBA");

QString gbakProgram()
{
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty())
        throw DbError(QStringLiteral("ไม่พบโปรแกรม gbak ของ Firebird (แพ็กเกจ firebird3.0-utils) จึงย้ายข้อมูลไม่ได้"));
    return gbak;
}

// What earlier versions, which handed the password over in a file, left in the temporary
// folder when they were killed: a folder of ours holding the password and a copy of a year.
void clearEarlierWorkFolders()
{
    const QDir temp(QDir::tempPath());
    const QFileInfoList folders = temp.entryInfoList({QStringLiteral("quillo-cli-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        if (folder.ownerId() != ::getuid())
            continue;
        const QDir dir(folder.absoluteFilePath());
        if (dir.exists(QStringLiteral("password")) || dir.exists(QStringLiteral("year.fbk")))
            QDir(folder.absoluteFilePath()).removeRecursively();
    }
}

// One run of gbak. The backup goes from one run straight into the other through a pipe
// (gbak's "stdout" and "stdin"), so no copy of the year is ever written to a temporary
// file; the server's password reaches the run that needs it through its own environment
// (ISC_PASSWORD, which only the user's own processes can read), never a file or its
// command line. Each run dies with this process, so a killed move leaves nothing running.
class GbakRun {
public:
    GbakRun(const QStringList &args, const QString &password)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ISC_PASSWORD"));
        if (!password.isEmpty())
            env.insert(QStringLiteral("ISC_PASSWORD"), password);
        m_process.setProcessEnvironment(env);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_args = args;
    }
    QProcess &process() { return m_process; }
    void start() { m_process.start(gbakProgram(), m_args); }
    // Whether the run ended well; its messages, which never hold the password, otherwise.
    bool finish(QString *detail)
    {
        const bool ok = m_process.waitForStarted() && m_process.waitForFinished(-1)
                        && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
        if (!ok)
            *detail = QString::fromLocal8Bit(m_process.readAllStandardOutput() + m_process.readAllStandardError()).trimmed();
        return ok;
    }

private:
    QProcess m_process;
    QStringList m_args;
};

[[noreturn]] void gbakFailed(const ConnectRecord &server, const QString &what, const QString &detail)
{
    const QString message = ServerConnectFailure(detail, server);
    throw DbError(message.isEmpty() ? QStringLiteral("%1 ไม่สำเร็จ\nรายละเอียด: %2").arg(what, detail) : message);
}

struct Side {
    QString database;   // a file or "host/port:path"
    QString user;
    QString password;   // empty for the embedded engine
};

// Backs up `from` into `to` through a pipe. A failure names the side that failed; the
// backup's own failure comes first, as the restore then only saw its stream end.
void copyThroughPipe(const Side &from, const Side &to, const ConnectRecord &server, const QString &backupWhat,
                     const QString &restoreWhat, QString *restoreOutput)
{
    GbakRun backup({QStringLiteral("-b"), QStringLiteral("-g"), from.database, QStringLiteral("stdout"),
                    QStringLiteral("-user"), from.user},
                   from.password);
    GbakRun restore({QStringLiteral("-c"), QStringLiteral("stdin"), to.database, QStringLiteral("-user"), to.user}, to.password);
    backup.process().setStandardOutputProcess(&restore.process());
    backup.start();
    restore.start();
    QString backupDetail, restoreDetail;
    const bool backedUp = backup.finish(&backupDetail);
    const bool restored = restore.finish(&restoreDetail);
    if (!backedUp)
        gbakFailed(server, backupWhat, backupDetail);
    if (!restored) {
        *restoreOutput = restoreDetail;
        gbakFailed(server, restoreWhat, restoreDetail);
    }
}

}  // namespace

void CopyYearToServer(const QString &localFile, const ConnectRecord &server, const QString &serverPath)
{
    clearEarlierWorkFolders();
    if (!QFileInfo::exists(localFile))
        throw DbError(QStringLiteral("ไม่พบแฟ้มข้อมูล \"%1\"").arg(QDir::toNativeSeparators(localFile)));
    const QString old = OldStructureMessage(localFile);
    if (!old.isEmpty())
        throw DbError(old);
    switch (ServerDb::StateOf(server, serverPath)) {
    case ServerDb::State::Online:
        throw DbError(QStringLiteral("เครื่องแม่ข่าย \"%1\" มีแฟ้ม \"%2\" อยู่แล้ว จะไม่เขียนทับ").arg(server.hostName, serverPath));
    case ServerDb::State::Unfinished:
        // what a move cut short left: no desk can open it, and the year is still whole here
        ServerDb::Drop(server, serverPath);
        if (ServerDb::Exists(server, serverPath))
            throw DbError(ServerDb::UnfinishedMessage(server, serverPath)
                          + QStringLiteral(" (ขณะนี้ยังมีการทำงานกับแฟ้มนั้นอยู่ รอสักครู่แล้วลองใหม่)"));
        break;
    case ServerDb::State::Missing:
        break;
    }
    QString output;
    try {
        copyThroughPipe({localFile, kEmbeddedUser, QString()}, {ServerDb::Dsn(server, serverPath), server.userName, server.password}, server,
                        QStringLiteral("สำรองแฟ้ม \"%1\"").arg(QDir::toNativeSeparators(localFile)),
                        QStringLiteral("นำข้อมูลขึ้นเครื่องแม่ข่าย \"%1\"").arg(server.hostName), &output);
    } catch (const DbError &) {
        // A restore that failed half-way leaves a half year; it goes, unless it is a year
        // someone else put there since the check above.
        if (!output.contains(QLatin1String("already exists"), Qt::CaseInsensitive)) {
            try {
                if (ServerDb::Exists(server, serverPath))
                    ServerDb::Drop(server, serverPath);
            } catch (const DbError &) {
                // the restore's own failure is the one to report
            }
        }
        throw;
    }
}

void CopyYearFromServer(const ConnectRecord &server, const QString &serverPath, const QString &localFile)
{
    clearEarlierWorkFolders();
    const QString temp = localFile + QStringLiteral(".new");
    QFile::remove(temp);   // what a copy cut short left
    if (QFileInfo::exists(localFile))
        throw DbError(QStringLiteral("แฟ้ม \"%1\" มีอยู่แล้ว จะไม่เขียนทับ").arg(QDir::toNativeSeparators(localFile)));
    switch (ServerDb::StateOf(server, serverPath)) {
    case ServerDb::State::Missing:
        throw DbError(QStringLiteral("เครื่องแม่ข่าย \"%1\" ไม่มีแฟ้ม \"%2\"").arg(server.hostName, serverPath));
    case ServerDb::State::Unfinished:
        throw DbError(ServerDb::UnfinishedMessage(server, serverPath));
    case ServerDb::State::Online:
        break;
    }
    QString output;
    try {
        copyThroughPipe({ServerDb::Dsn(server, serverPath), server.userName, server.password}, {temp, kEmbeddedUser, QString()}, server,
                        QStringLiteral("สำรองข้อมูลจากเครื่องแม่ข่าย \"%1\"").arg(server.hostName),
                        QStringLiteral("สร้างแฟ้ม \"%1\"").arg(QDir::toNativeSeparators(localFile)), &output);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    RestrictToOwner(temp);   // a year in the data folder is its user's alone
    if (!QFile::rename(temp, localFile)) {
        QFile::remove(temp);
        throw DbError(QStringLiteral("ตั้งชื่อแฟ้ม \"%1\" ไม่ได้").arg(QDir::toNativeSeparators(localFile)));
    }
}
