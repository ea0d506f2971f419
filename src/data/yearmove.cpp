#include "yearmove.h"

#include "datautil.h"
#include "datfrm.h"
#include "operation.h"
#include "operationlog.h"
#include "progress.h"
#include "schema.h"
#include "dberror.h"
#include "programfolders.h"
#include "serverdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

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

void BackupServerYear(const ConnectRecord &server, const QString &serverPath, const QString &localFile)
{
    const QString part = localFile + QStringLiteral(".part");
    QFile::remove(part);
    CopyYearFromServer(server, serverPath, part);
    if (QFileInfo::exists(localFile) && !QFile::remove(localFile)) {
        QFile::remove(part);
        throw DbError(QStringLiteral("เขียนทับแฟ้ม \"%1\" ไม่ได้ ตรวจสอบว่าแฟ้มไม่ได้ถูกใช้งานหรือป้องกันการเขียนอยู่")
                          .arg(QDir::toNativeSeparators(localFile)));
    }
    if (!QFile::rename(part, localFile)) {
        QFile::remove(part);
        throw DbError(QStringLiteral("ตั้งชื่อแฟ้ม \"%1\" ไม่ได้").arg(QDir::toNativeSeparators(localFile)));
    }
}

namespace {

struct ColumnCopy {
    QString name;
    int scale = 0;   // a decimal's: -4 for DECIMAL(10,4); 0 for others
};

std::vector<ColumnCopy> copiedColumns(TDataUtil &source, TDataUtil &target, const QString &table)
{
    const QStringList from = source.Columns(table);
    std::vector<ColumnCopy> columns;
    QSqlQuery q = target.OpenQuery(QStringLiteral("SELECT TRIM(rf.RDB$FIELD_NAME), COALESCE(f.RDB$FIELD_SCALE, 0) "
                                                  "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME=rf.RDB$FIELD_SOURCE "
                                                  "WHERE rf.RDB$RELATION_NAME=? ORDER BY rf.RDB$FIELD_POSITION"),
                                   {table.toUpper()});
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (from.contains(name))
            columns.push_back({name, q.value(1).toInt()});
    }
    return columns;
}

QStringList scriptTables(TDataUtil &db)
{
    QFile script(db.ResourcePath(QStringLiteral("QUILLO.inc")));
    if (!script.open(QIODevice::ReadOnly | QIODevice::Text))
        throw DbError(QStringLiteral("อ่านแฟ้ม \"%1\" ไม่ได้").arg(script.fileName()));
    return TDataUtil::ScriptTables(QString::fromUtf8(script.readAll()).split(QLatin1Char('\n')));
}

// Replaces every row of `target` with those of `source` as one operation, then moves the
// generators past the rows.
void replaceAll(TDataUtil &source, TDataUtil &target, ProgressSink *progress, const std::function<void()> &inside = {})
{
    const QStringList tables = scriptTables(target);
    std::vector<std::pair<QString, qint64>> lastIds;
    RunRetried(target, [&] {
        TDataUtil::Transaction tx(target);
        TDataUtil::Transaction read(source);
        lastIds = ReplaceYearRows(source, target, tables, progress);
        if (inside)
            inside();
        read.commit();
        tx.commit();
    });
    for (const auto &last : lastIds)
        target.AdvanceGenerator(last.first, last.second);
}

const char *const kBeingWritten = "SECTOR='Quillo' AND ITEMS='YearBeingWritten'";

QString unitsFactor(int scale)
{
    // 10^-scale as an exact literal
    return QStringLiteral("1") + QString(-scale, QLatin1Char('0'));
}

}  // namespace

std::vector<std::pair<QString, qint64>> ReplaceYearRows(TDataUtil &source, TDataUtil &target, const QStringList &tables,
                                                        ProgressSink *progress)
{
    std::vector<std::pair<QString, qint64>> lastIds;
    for (const QString &table : tables) {
        if (!source.TableExists(table) || !target.TableExists(table))
            continue;
        const std::vector<ColumnCopy> columns = copiedColumns(source, target, table);
        if (columns.empty())
            continue;
        QStringList read, names, values;
        for (const ColumnCopy &c : columns) {
            names << c.name;
            if (c.scale < 0) {
                // read and written as whole units: exact, where a double would not be
                read << QStringLiteral("CAST(%1 * %2 AS BIGINT)").arg(c.name, unitsFactor(c.scale));
                values << QStringLiteral("CAST(? AS BIGINT) * 0.%1").arg(QString(-c.scale - 1, QLatin1Char('0')) + QLatin1Char('1'));
            } else {
                read << c.name;
                values << QStringLiteral("?");
            }
        }
        target.QueryExecSQL(QStringLiteral("DELETE FROM %1").arg(table));
        const int count = source.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
        if (progress) {
            progress->setTitle(QStringLiteral("เรียกข้อมูล %1").arg(table));
            progress->setMax(count);
        }
        QSqlQuery rows = source.OpenQuery(QStringLiteral("SELECT %1 FROM %2").arg(read.join(QStringLiteral(", ")), table));
        QSqlQuery insert = target.Prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                              .arg(table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
        qint64 lastId = 0;
        const int idColumn = int(names.indexOf(QStringLiteral("ID")));
        while (rows.next()) {
            for (int i = 0; i < int(columns.size()); ++i)
                insert.addBindValue(rows.value(i));
            target.Exec(insert, "ReplaceYearRows");
            if (idColumn >= 0)
                lastId = std::max(lastId, rows.value(idColumn).toLongLong());
            if (progress)
                progress->step();
        }
        lastIds.push_back({table, lastId});
    }
    return lastIds;
}

void RestoreServerYear(TDatFrm &dat, const QString &localFile, const QString &keptCopy, ProgressSink *progress)
{
    TDataUtil &db = dat.Util();
    if (db.ConnectKind() != ConnectRecord::FirebirdServer || !db.Connected())
        throw DbError(QStringLiteral("<RestoreServerYear>: ไม่ได้เปิดปีงบประมาณบนเครื่องแม่ข่าย"));
    const QString notYear = QStringLiteral("แฟ้ม \"%1\" ไม่ใช่แฟ้มข้อมูลปีงบประมาณของโปรแกรมนี้ จึงไม่ได้นำเข้ามา "
                                           "ข้อมูลปีที่ใช้อยู่ยังคงเดิม")
                                .arg(QFileInfo(localFile).fileName());
    if (!QFileInfo(localFile).isFile())
        throw DbError(QStringLiteral("ไม่พบแฟ้ม \"%1\"").arg(QDir::toNativeSeparators(localFile)));
    const QString oldStructure = OldStructureMessage(localFile);
    if (!oldStructure.isEmpty())
        throw DbError(oldStructure);
    // the file is read from a copy, brought up to date there: the chosen file stays as it is
    QTemporaryDir work;
    if (!work.isValid())
        throw DbError(QStringLiteral("สร้างโฟลเดอร์ทำงานชั่วคราวไม่ได้: %1").arg(work.errorString()));
    const QString copy = work.filePath(QStringLiteral("RESTORE.FDB"));
    if (!QFile::copy(localFile, copy))
        throw DbError(QStringLiteral("อ่านแฟ้ม \"%1\" ไม่ได้").arg(QDir::toNativeSeparators(localFile)));
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TDataUtil source(work.path(), QFileInfo(db.ResourcePath(QStringLiteral("QUILLO.inc"))).absolutePath());
    source.SetDatabaseName(copy);
    try {
        source.ConnectDB();
    } catch (const DbError &) {
        throw DbError(notYear);
    }
    if (!source.TableExists(QStringLiteral("TB_BUDGET")) || !source.TableExists(QStringLiteral("TB_REGIS1")))
        throw DbError(notYear);
    UpgradeSchema(source);

    // the year as it stands is kept before anything of it changes
    BackupServerYear(db.Record(), db.DatabasePath(), keptCopy);
    // the restore's own row of the change log goes in with the rows, chained onto the backup's
    replaceAll(source, db, progress, [&] {
        dat.NoteChange(-1);
        AppendRestoreLog(dat, localFile, keptCopy);
    });
}

bool YearBeingWritten(TDataUtil &db)
{
    return db.TableExists(QStringLiteral("TB_CONFIG")) &&
           db.HasRows(QStringLiteral("SELECT 1 FROM TB_CONFIG WHERE %1").arg(QLatin1String(kBeingWritten)));
}

namespace {

// A database on the server that is no year yet: made by a run stopped before its tables
// were committed, or marked as being written by a run that has not finished filling it.
bool UnfinishedServerYear(TDataUtil &db)
{
    return !db.TableExists(QStringLiteral("TB_BUDGET")) || YearBeingWritten(db);
}

}  // namespace

bool ServerYearExists(TDataUtil &db, const QString &name)
{
    if (!db.DatabaseExists(name))
        return false;
    TDataUtil probe(db.AppDir(), db.ProgramPath(QString()));
    probe.SetRecord(db.Record());
    probe.SetDatabaseName(db.YearPath(name));
    probe.ConnectDB();
    return !UnfinishedServerYear(probe);
}

void PutYearOnServer(const QString &appDir, const QString &programDir, const ConnectRecord &server, const QString &name,
                     const QString &localFile, const QString &keptCopy, ProgressSink *progress)
{
    TDataUtil source(appDir, programDir);
    source.SetDatabaseName(localFile);
    source.ConnectDB();
    TDataUtil target(appDir, programDir);
    target.SetRecord(server);
    const QString path = target.YearPath(name);
    if (!target.DatabaseExists(name))
        ServerDb::Create(server, path);
    target.SetDatabaseName(path);
    target.ConnectDB();
    if (!target.TableExists(QStringLiteral("TB_BUDGET"))) {
        // TB_CONFIG first and the mark in it, the other tables after: a run stopped at any
        // moment leaves a database without TB_BUDGET or with the mark, which the next run
        // knows as unfinished and fills
        QFile f(target.ResourcePath(QStringLiteral("QUILLO.inc")));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            throw DbError(QStringLiteral("<PutYearOnServer>: อ่านแฟ้มโครงสร้างข้อมูล \"%1\" ไม่ได้").arg(f.fileName()));
        QStringList config;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            if (config.isEmpty() && !line.trimmed().startsWith(QLatin1String("#NTB_CONFIG")))
                continue;
            config << line;
            if (line.trimmed().startsWith(QLatin1String("#E")))
                break;
        }
        {
            TDataUtil::Transaction tx(target);
            target.CreateTablesFromScript(config);
            tx.commit();
        }
        if (!YearBeingWritten(target)) {
            TDataUtil::Transaction tx(target);
            target.QueryExecSQL(QStringLiteral("INSERT INTO TB_CONFIG (SECTOR, ITEMS, VALS) VALUES ('Quillo', 'YearBeingWritten', '1')"));
            tx.commit();
        }
    } else if (!YearBeingWritten(target)) {
        if (keptCopy.isEmpty())
            throw DbError(QStringLiteral("เครื่องแม่ข่าย \"%1\" มีแฟ้ม \"%2\" อยู่แล้ว จะไม่เขียนทับ")
                              .arg(server.hostName, target.DatabasePath()));
        BackupServerYear(server, target.DatabasePath(), keptCopy);
    }
    target.OpenDatabase(name, QStringLiteral("QUILLO.inc"), true);
    // the mark goes with TB_CONFIG's old rows, in the operation that fills the year
    replaceAll(source, target, progress);
}
