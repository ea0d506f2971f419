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
#include <QTemporaryDir>

namespace {

QString gbakProgram()
{
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty())
        throw DbError(QStringLiteral("ไม่พบโปรแกรม gbak ของ Firebird (แพ็กเกจ firebird3.0-utils) จึงย้ายข้อมูลไม่ได้"));
    return gbak;
}

// A working folder only the owner can enter, holding the backup and the password file.
struct WorkFolder {
    QTemporaryDir dir;
    QString passwordFile;

    explicit WorkFolder(const ConnectRecord &server)
    {
        if (!dir.isValid())
            throw DbError(QStringLiteral("สร้างโฟลเดอร์ทำงานชั่วคราวไม่ได้: %1").arg(dir.errorString()));
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        passwordFile = dir.filePath(QStringLiteral("password"));
        QFile f(passwordFile);
        if (!f.open(QIODevice::WriteOnly))
            throw DbError(QStringLiteral("เขียนแฟ้มชั่วคราวไม่ได้: %1").arg(f.errorString()));
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(server.password.toUtf8());
    }
    QString backup() const { return dir.filePath(QStringLiteral("year.fbk")); }
};

// Runs gbak; its output, which never holds the password, is the failure's detail (also
// handed to `output` when given).
void gbak(const QStringList &args, const ConnectRecord &server, const QString &what, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(gbakProgram(), args);
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString detail = QString::fromLocal8Bit(p.readAll()).trimmed();
        if (output)
            *output = detail;
        const QString message = ServerConnectFailure(detail, server);
        throw DbError(message.isEmpty() ? QStringLiteral("%1 ไม่สำเร็จ\nรายละเอียด: %2").arg(what, detail) : message);
    }
}

QStringList login(const ConnectRecord &server, const QString &passwordFile)
{
    return {QStringLiteral("-user"), server.userName, QStringLiteral("-fetch_password"), passwordFile};
}

}  // namespace

void CopyYearToServer(const QString &localFile, const ConnectRecord &server, const QString &serverPath)
{
    if (!QFileInfo::exists(localFile))
        throw DbError(QStringLiteral("ไม่พบแฟ้มข้อมูล \"%1\"").arg(QDir::toNativeSeparators(localFile)));
    const QString old = OldStructureMessage(localFile);
    if (!old.isEmpty())
        throw DbError(old);
    if (ServerDb::Exists(server, serverPath))
        throw DbError(QStringLiteral("เครื่องแม่ข่าย \"%1\" มีแฟ้ม \"%2\" อยู่แล้ว จะไม่เขียนทับ")
                          .arg(server.hostName, serverPath));
    WorkFolder work(server);
    gbak({QStringLiteral("-b"), QStringLiteral("-g"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), localFile, work.backup()}, server,
         QStringLiteral("สำรองแฟ้ม \"%1\"").arg(QDir::toNativeSeparators(localFile)));
    QString output;
    try {
        gbak(QStringList{QStringLiteral("-c"), work.backup(), ServerDb::Dsn(server, serverPath)} + login(server, work.passwordFile),
             server, QStringLiteral("นำข้อมูลขึ้นเครื่องแม่ข่าย \"%1\"").arg(server.hostName), &output);
    } catch (const DbError &) {
        // A restore that failed half-way leaves a half year that desks would open and a
        // second attempt would refuse; it goes, unless it is a year someone else put there
        // since the check above.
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
    if (QFileInfo::exists(localFile))
        throw DbError(QStringLiteral("แฟ้ม \"%1\" มีอยู่แล้ว จะไม่เขียนทับ").arg(QDir::toNativeSeparators(localFile)));
    if (!ServerDb::Exists(server, serverPath))
        throw DbError(QStringLiteral("เครื่องแม่ข่าย \"%1\" ไม่มีแฟ้ม \"%2\"").arg(server.hostName, serverPath));
    WorkFolder work(server);
    gbak(QStringList{QStringLiteral("-b"), QStringLiteral("-g"), ServerDb::Dsn(server, serverPath), work.backup()}
             + login(server, work.passwordFile),
         server, QStringLiteral("สำรองข้อมูลจากเครื่องแม่ข่าย \"%1\"").arg(server.hostName));
    const QString temp = localFile + QStringLiteral(".new");
    QFile::remove(temp);
    try {
        gbak({QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), work.backup(), temp}, server,
             QStringLiteral("สร้างแฟ้ม \"%1\"").arg(QDir::toNativeSeparators(localFile)));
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
