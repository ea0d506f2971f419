// A year on a Firebird server: created there from the schema script, opened, upgraded and
// seeded as on the embedded engine, by the program and by the command-line tool.
#include "clirun.h"
#include "datfrm.h"
#include "fbserver.h"
#include "maintenance.h"
#include "receiptentry.h"
#include "serverdb.h"
#include "tempyear.h"
#include "yearmove.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

TEST(ServerYear, MissingYearIsCreatedOnTheServerAndOpensAgain)
{
    REQUIRE_FB_SERVER(server);
    QTemporaryDir app;
    const QString folder = server->newDataFolder();
    server->writeConnectFile(app.path(), folder);
    const QString path = folder + "VARNOKE2568.FDB";
    {
        TDatFrm dat(app.path(), TempYear::programDir());
        EXPECT_FALSE(dat.Util().DatabaseExists("VARNOKE2568"));
        dat.OpenYear(2568);
        EXPECT_TRUE(dat.LastOpen.created);
        EXPECT_EQ(dat.Util().DatabasePath(), path);
        EXPECT_TRUE(dat.Util().YearLocation().contains(QStringLiteral("127.0.0.1/%1").arg(server->port())));
        EXPECT_TRUE(dat.Util().YearLocation().contains(path));
        // tables from the script, the upgrade's tables, the seed
        for (const char *table : {"TB_BUDGET", "TB_BDDEBT", "TB_CHEQUE", "TB_CONFIG"})
            EXPECT_TRUE(dat.Util().TableExists(table)) << table;
        EXPECT_EQ(ScalarInt(dat.Util(), "SELECT COUNT(*) FROM TB_REGIS1"), 14);
        EXPECT_EQ(ScalarText(dat.Util(), "SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE").trimmed(), "UTF8");
        EXPECT_EQ(ScalarInt(dat.Util(), "SELECT MON$PAGE_SIZE FROM MON$DATABASE"), 16384);
        dat.Config().WriteString("System", "Company", QStringLiteral("โรงเรียนบ้านหนองแวง"));
    }
    TDatFrm again(app.path(), TempYear::programDir());
    EXPECT_TRUE(again.Util().DatabaseExists("VARNOKE2568"));
    again.OpenYear(2568);
    EXPECT_FALSE(again.LastOpen.created);
    EXPECT_EQ(again.Settings.Company, QStringLiteral("โรงเรียนบ้านหนองแวง"));
    EXPECT_TRUE(CheckYear(again).clean());
}

TEST(ServerYear, AYearWhoseTablesCannotBeMadeIsNotLeftOnTheServer)
{
    REQUIRE_FB_SERVER(server);
    QTemporaryDir app;
    const QString folder = server->newDataFolder();
    server->writeConnectFile(app.path(), folder);
    // a schema script in the data folder that the engine refuses half-way
    QFile script(app.filePath("QUILLO.inc"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#NTB_A\nA INTEGER\n#E\n#NTB_B\nB NOSUCHTYPE\n#E\n");
    script.close();
    TDatFrm dat(app.path(), TempYear::programDir());
    EXPECT_THROW(dat.OpenYear(2568), DbError);
    EXPECT_FALSE(ServerDb::Exists(server->record(folder), folder + "VARNOKE2568.FDB"));
}

TEST(ServerYear, RefusedLoginAndDeadServerAreNamedInThai)
{
    REQUIRE_FB_SERVER(server);
    const QString folder = server->newDataFolder();
    struct Case {
        const char *what;
        ConnectRecord record;
        QString expected;
    };
    ConnectRecord badPassword = server->record(folder);
    badPassword.password = "wrong";
    ConnectRecord badUser = server->record(folder);
    badUser.userName = "NOBODY";
    ConnectRecord noServer = server->record(folder);
    noServer.hostName = "127.0.0.1/1";   // nothing listens there
    const Case cases[] = {
        {"wrong password", badPassword, QStringLiteral("ไม่ยอมรับชื่อผู้ใช้ \"SYSDBA\" หรือรหัสผ่าน")},
        {"unknown user", badUser, QStringLiteral("ไม่ยอมรับชื่อผู้ใช้ \"NOBODY\" หรือรหัสผ่าน")},
        {"no server", noServer, QStringLiteral("ติดต่อเครื่องแม่ข่ายฐานข้อมูล \"127.0.0.1/1\" ไม่ได้")},
    };
    for (const Case &c : cases) {
        for (bool create : {true, false}) {
            TDataUtil db(folder, TempYear::programDir());
            db.SetRecord(c.record);
            try {
                db.OpenDatabase("VARNOKE2568", "QUILLO.inc", create);
                ADD_FAILURE() << c.what << ": opened";
            } catch (const DbError &e) {
                EXPECT_TRUE(e.message().contains(c.expected)) << c.what << ": " << e.message().toStdString();
                EXPECT_FALSE(e.message().contains(server->password())) << c.what;
            }
        }
    }
}

TEST(ServerYear, EmbeddedAndServerYearsWorkSideBySide)
{
    REQUIRE_FB_SERVER(server);
    TempYear local;
    QTemporaryDir app;
    server->writeConnectFile(app.path(), server->newDataFolder());
    TDatFrm remote(app.path(), TempYear::programDir());
    remote.OpenYear(2569);
    InsertBank(local.db(), "111-1");
    InsertBank(remote.Util(), "222-2");
    InsertBank(remote.Util(), "333-3");
    EXPECT_EQ(ScalarInt(local.db(), "SELECT COUNT(*) FROM TB_BANK"), 1);
    EXPECT_EQ(ScalarInt(remote.Util(), "SELECT COUNT(*) FROM TB_BANK"), 2);
    local.reopen();
    EXPECT_EQ(ScalarInt(local.db(), "SELECT COUNT(*) FROM TB_BANK"), 1);
}

TEST(ServerYear, CommandLineToolOpensAndChecksAServerYear)
{
    REQUIRE_FB_SERVER(server);
    QTemporaryDir app;
    const QString folder = server->newDataFolder();
    server->writeConnectFile(app.path(), folder);
    CliRun r = RunCli({"--app-dir", app.path(), "--year", "2568", "check"});
    EXPECT_NE(r.code, 0) << "a missing year is refused";
    r = RunCli({"--app-dir", app.path(), "--year", "2568", "open"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(folder + "VARNOKE2568.FDB")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("(สร้างใหม่)")));
    r = RunCli({"--app-dir", app.path(), "generate", "--entries", "150"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = RunCli({"--app-dir", app.path(), "check"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
}

TEST(ServerYear, AYearMovesOntoTheServerAndBackWhole)
{
    REQUIRE_FB_SERVER(server);
    QTemporaryDir office, home;
    const QString folder = server->newDataFolder();
    // a year kept by the embedded engine
    CliRun r = RunCli({"--app-dir", office.path(), "--year", "2568", "open"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = RunCli({"--app-dir", office.path(), "generate", "--entries", "120"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    qint64 entries = 0;
    {
        TDatFrm local(office.path(), TempYear::programDir());
        local.OpenYear(2568);
        entries = ScalarInt(local.Util(), "SELECT COUNT(*) FROM TB_BUDGET");
    }
    ASSERT_GT(entries, 120);

    server->writeConnectFile(office.path(), folder);
    r = RunCli({"--app-dir", office.path(), "to-server"});
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    r = RunCli({"--app-dir", office.path(), "to-server"});
    EXPECT_NE(r.code, 0) << "a year already on the server is not overwritten";
    r = RunCli({"--app-dir", office.path(), "check"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();

    // and back into another folder, where the embedded engine opens it
    server->writeConnectFile(home.path(), folder);
    r = RunCli({"--app-dir", home.path(), "--year", "2568", "from-server"});
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.filePath("VARNOKE2568.FDB.new")));
    QFile::remove(home.filePath("CONNECT.conf"));
    TDatFrm back(home.path(), TempYear::programDir());
    back.OpenYear(2568);
    EXPECT_EQ(ScalarInt(back.Util(), "SELECT COUNT(*) FROM TB_BUDGET"), entries);
    EXPECT_TRUE(CheckYear(back).clean());

    // a wrong password is named, and never shown
    ConnectRecord bad = server->record(folder);
    bad.password = "not-the-password";
    QFile connect(home.filePath("CONNECT.conf"));
    ASSERT_TRUE(connect.open(QIODevice::WriteOnly));
    connect.write(bad.toBytes());
    connect.close();
    QFile::remove(home.filePath("VARNOKE2568.FDB"));
    r = RunCli({"--app-dir", home.path(), "--year", "2568", "from-server"});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("ไม่ยอมรับชื่อผู้ใช้"))) << r.err.toStdString();
    EXPECT_FALSE((r.out + r.err).contains("not-the-password"));
}

// A move onto the server whose restore fails after the engine made the database takes
// that half year away again, so that the move can simply be run once more.
TEST(ServerYear, AFailedMoveLeavesNoYearOnTheServer)
{
    REQUIRE_FB_SERVER(server);
    const QString realGbak = QStandardPaths::findExecutable("gbak");
    ASSERT_FALSE(realGbak.isEmpty());
    QTemporaryDir office, tools;
    const QString folder = server->newDataFolder();
    CliRun r = RunCli({"--app-dir", office.path(), "--year", "2568", "open"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    server->writeConnectFile(office.path(), folder);
    // a gbak whose restore writes the database, then fails
    QFile wrapper(tools.filePath("gbak"));
    ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
    wrapper.write(QStringLiteral("#!/bin/sh\n\"%1\" \"$@\" || exit 1\n"
                                 "case \" $* \" in *\" -c \"*) echo 'I/O error during write'; exit 1;; esac\n")
                      .arg(realGbak).toUtf8());
    wrapper.close();
    wrapper.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tools.path().toUtf8() + ":" + path);
    r = RunCli({"--app-dir", office.path(), "to-server"});
    qputenv("PATH", path);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.err.contains("I/O error during write")) << r.err.toStdString();
    EXPECT_FALSE(ServerDb::Exists(server->record(folder), folder + "VARNOKE2568.FDB"));

    r = RunCli({"--app-dir", office.path(), "to-server"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(ServerDb::Exists(server->record(folder), folder + "VARNOKE2568.FDB"));
}

namespace {

// The environment of a tool run whose temporary folder is `tempDir` (Qt's runtime folder
// kept out of it).
QProcessEnvironment WithTemporaryFolder(const QString &tempDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tempDir);
    if (!env.contains("XDG_RUNTIME_DIR"))
        env.insert("XDG_RUNTIME_DIR", QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    return env;
}

// Starts the command-line tool with its own temporary folder and kills it the moment
// `appears` exists (then after `delayMs` more); returns whether it was still running.
bool KillCliWhen(const QStringList &args, const QString &tempDir, const QString &appears, int delayMs)
{
    QProcess p;
    p.setProcessEnvironment(WithTemporaryFolder(tempDir));
    p.start(QStringLiteral(QUILLO_CLI), args);
    if (!p.waitForStarted())
        return false;
    while (!QFileInfo::exists(appears) && p.state() == QProcess::Running)
        QThread::msleep(2);
    QThread::msleep(delayMs);
    const bool running = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished();
    return running;
}

qint64 ServerEntries(FbServer *server, const QString &folder)
{
    TDataUtil db(folder, TempYear::programDir());
    db.SetRecord(server->record(folder));
    db.OpenDatabase("VARNOKE2568", QString(), false);
    return ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET");
}

// The command-line tool started on a year, killed as soon as its progress shows `phase`
// (the step delay keeps it there a while). Returns whether it was seen and killed there.
bool KillCliAt(const QStringList &args, const QString &phase)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLO_CLI_STEP_DELAY_MS", "20");
    env.insert("QUILLO_CLI_PROGRESS", "1");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(QUILLO_CLI), args);
    if (!p.waitForStarted())
        return false;
    QString seen;
    while (!seen.contains(phase)) {
        if (!p.waitForReadyRead(120000)) {
            ADD_FAILURE() << "never reached \"" << phase.toStdString() << "\":\n" << seen.toStdString();
            return false;
        }
        seen += QString::fromUtf8(p.readAll());
    }
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished();
    return p.exitStatus() == QProcess::CrashExit;
}

qint64 CountOnServer(FbServer &server, const QString &folder, const QString &app, int year, const char *sql)
{
    TDataUtil db(app, TempYear::programDir());
    db.SetRecord(server.record(folder));
    db.SetDatabaseName(YearDatabaseName(year));
    db.ConnectDB();
    return ScalarInt(db, sql);
}

}  // namespace

// A move killed at any moment leaves the whole year on the server or a database no desk
// and no command takes for a year (nor makes one of), no password or copy of the year in
// the temporary folder, and a second move that simply works.
TEST(ServerYear, AKilledMoveLeavesTheWholeYearOrNoneAndNoSecret)
{
    REQUIRE_FB_SERVER(server);
    QTemporaryDir office, home, temp;
    const QString folder = server->newDataFolder();
    const QString path = folder + "VARNOKE2568.FDB";
    CliRun r = RunCli({"--app-dir", office.path(), "--year", "2568", "open"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = RunCli({"--app-dir", office.path(), "generate", "--entries", "400"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    qint64 entries = 0;
    {
        TDatFrm local(office.path(), TempYear::programDir());
        local.OpenYear(2568);
        entries = ScalarInt(local.Util(), "SELECT COUNT(*) FROM TB_BUDGET");
    }
    server->writeConnectFile(office.path(), folder);
    const ConnectRecord record = server->record(folder);

    int cut = 0;
    for (int delayMs : {0, 0, 60, 250}) {
        SCOPED_TRACE(delayMs);
        const bool killed = KillCliWhen({"--app-dir", office.path(), "to-server"}, temp.path(), path, delayMs);
        EXPECT_TRUE(QDir(temp.path()).isEmpty()) << QDir(temp.path()).entryList().join(' ').toStdString();
        const ServerDb::State state = ServerDb::StateOf(record, path);
        if (state == ServerDb::State::Online) {
            EXPECT_EQ(ServerEntries(server, folder), entries) << "a year on the server is the whole year";
        } else if (killed) {
            ++cut;
            // neither a command nor a desk takes it for a year, nor makes one of it
            for (const char *command : {"check", "open"}) {
                r = RunCli({"--app-dir", office.path(), command});
                EXPECT_NE(r.code, 0) << command;
                EXPECT_TRUE(r.err.contains(QStringLiteral("to-server"))) << command << ": " << r.err.toStdString();
            }
            TDatFrm desk(office.path(), TempYear::programDir());
            EXPECT_THROW(desk.OpenYear(2568), DbError);
            EXPECT_NE(ServerDb::StateOf(record, path), ServerDb::State::Online);
        }
        r = RunCli({"--app-dir", office.path(), "to-server"});
        if (state == ServerDb::State::Online) {
            EXPECT_NE(r.code, 0) << "a whole year is not overwritten";
        } else {
            EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
        }
        r = RunCli({"--app-dir", office.path(), "check"});
        EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(ServerEntries(server, folder), entries);
        ServerDb::Drop(record, path);
    }
    EXPECT_GE(cut, 1) << "no kill landed while the year was being restored";

    // and back: a copy cut short leaves no year file, and goes at the next copy
    ASSERT_EQ(RunCli({"--app-dir", office.path(), "to-server"}).code, 0);
    server->writeConnectFile(home.path(), folder);
    const QString local = home.filePath("VARNOKE2568.FDB");
    EXPECT_TRUE(KillCliWhen({"--app-dir", home.path(), "--year", "2568", "from-server"}, temp.path(), local + ".new", 0));
    EXPECT_TRUE(QDir(temp.path()).isEmpty()) << QDir(temp.path()).entryList().join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(local));
    r = RunCli({"--app-dir", home.path(), "--year", "2568", "from-server"});
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(local + ".new"));
    EXPECT_EQ(QFileInfo(local).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    QFile::remove(home.filePath("CONNECT.conf"));
    TDatFrm back(home.path(), TempYear::programDir());
    back.OpenYear(2568);
    EXPECT_EQ(ScalarInt(back.Util(), "SELECT COUNT(*) FROM TB_BUDGET"), entries);
}

// What a version that handed the password over in a file left in the temporary folder
// when it was killed goes at the next move.
TEST(ServerYear, AMoveClearsThePasswordFilesEarlierRunsLeft)
{
    REQUIRE_FB_SERVER(server);
    QTemporaryDir office, temp;
    const QString folder = server->newDataFolder();
    ASSERT_EQ(RunCli({"--app-dir", office.path(), "--year", "2568", "open"}).code, 0);
    server->writeConnectFile(office.path(), folder);
    const QString left = temp.filePath("quillo-cli-AbC123");
    ASSERT_TRUE(QDir().mkpath(left));
    QFile password(left + "/password");
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    password.write(server->password().toUtf8());
    password.close();
    const QString other = temp.filePath("quillo-cli-notes");   // not a move's folder
    ASSERT_TRUE(QDir().mkpath(other));
    QProcess p;
    p.setProcessEnvironment(WithTemporaryFolder(temp.path()));
    p.start(QStringLiteral(QUILLO_CLI), {"--app-dir", office.path(), "to-server"});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(other));
}

// A year on the server is backed up into a local year file, restored from it and closed
// into the next year on the same server; a program killed while it restores or closes
// leaves the year there as it was or as it became, never a mix, and the next run finishes.
TEST(ServerYear, BackupRestoreAndClosingOfAServerYearSurviveKills)
{
    REQUIRE_FB_SERVER(server);
    QTemporaryDir app, saved;
    const QString folder = server->newDataFolder();
    server->writeConnectFile(app.path(), folder);
    CliRun r = RunCli({"--app-dir", app.path(), "--year", "2568", "open"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    r = RunCli({"--app-dir", app.path(), "--year", "2568", "generate", "--entries", "150"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const char *entries = "SELECT COUNT(*) FROM TB_BUDGET";
    const qint64 backedUp = CountOnServer(*server, folder, app.path(), 2568, entries);
    ASSERT_GT(backedUp, 150);

    // the backup: a local year file holding the whole year
    const QString backup = saved.filePath("VARNOKE2568.FDB");
    r = RunCli({"--app-dir", app.path(), "--year", "2568", "backup", backup});
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    {
        QTemporaryDir look;
        ASSERT_TRUE(QFile::copy(backup, look.filePath("VARNOKE2568.FDB")));
        TDatFrm local(look.path(), TempYear::programDir());
        local.OpenYear(2568);
        EXPECT_EQ(ScalarInt(local.Util(), entries), backedUp);
        EXPECT_TRUE(CheckYear(local).clean());
    }

    // the year moves on after the backup
    {
        TDatFrm dat(app.path(), TempYear::programDir());
        dat.OpenYear(2568);
        for (int i = 0; i < 3; ++i) {
            ReceiptInput in;
            in.billNo = QStringLiteral("N-%1").arg(i);
            in.date = QDate(2025, 1, 10 + i);
            in.amountText = "1234.56";
            in.script = QStringLiteral("รับเงินหลังสำรอง");
            ASSERT_TRUE(ReceiptEntry(dat, {-1, 1, 0}).Save(in).ok);
        }
    }
    const qint64 grown = CountOnServer(*server, folder, app.path(), 2568, entries);
    ASSERT_GT(grown, backedUp);

    // a restore killed while it writes the rows leaves the year as it was
    ASSERT_TRUE(KillCliAt({"--app-dir", app.path(), "--year", "2568", "restore", backup}, "TB_BUDGET ["));
    EXPECT_EQ(CountOnServer(*server, folder, app.path(), 2568, entries), grown);
    r = RunCli({"--app-dir", app.path(), "--year", "2568", "check"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    // run to its end: the backup's year, and the year it replaced kept beside the data
    r = RunCli({"--app-dir", app.path(), "--year", "2568", "restore", backup});
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(CountOnServer(*server, folder, app.path(), 2568, entries), backedUp);
    // the restore's row closes the change log, after the row naming the saves the backup
    // did not hold (this desk had logged them)
    EXPECT_EQ(CountOnServer(*server, folder, app.path(), 2568,
                            "SELECT COUNT(*) FROM TB_CHANGELOG WHERE OPERATION='นำข้อมูลสำรองกลับ' "
                            "AND ID=(SELECT MAX(ID) FROM TB_CHANGELOG)"),
              1);
    EXPECT_EQ(CountOnServer(*server, folder, app.path(), 2568,
                            "SELECT COUNT(*) FROM TB_CHANGELOG WHERE OPERATION='พบบันทึกการเปลี่ยนแปลงไม่ครบ' "
                            "AND ID=(SELECT MAX(ID) FROM TB_CHANGELOG)-1"),
              1);
    // (the killed run had kept one too, before it was stopped)
    const QStringList kept = QDir(app.path()).entryList({"VARNOKE2568.FDB.*.bak"}, QDir::Files, QDir::Name);
    ASSERT_EQ(kept.size(), 2) << kept.join(' ').toStdString();
    {
        QTemporaryDir look;
        ASSERT_TRUE(QFile::copy(app.filePath(kept.last()), look.filePath("VARNOKE2568.FDB")));
        TDatFrm local(look.path(), TempYear::programDir());
        local.OpenYear(2568);
        EXPECT_EQ(ScalarInt(local.Util(), entries), grown);
    }
    r = RunCli({"--app-dir", app.path(), "--year", "2568", "check"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();

    // a closing killed while it writes the new year onto the server leaves no year there
    // that opens half-written; the next closing finishes it
    const QStringList close = {"--app-dir", app.path(), "--year", "2568", "close", "--into", "2569"};
    // as an earlier closing stopped just after it made the new database, before its tables:
    // that database is no year, and the closing fills it without being asked to replace it
    const ConnectRecord record = server->record(folder);
    ServerDb::Create(record, folder + "VARNOKE2569.FDB");
    ASSERT_TRUE(KillCliAt(close, QStringLiteral("เรียกข้อมูล TB_REGIS2")));
    if (ServerDb::Exists(record, folder + "VARNOKE2569.FDB")) {
        TDatFrm half(app.path(), TempYear::programDir());
        try {
            half.OpenYear(2569);
            ADD_FAILURE() << "a half-written year opened";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("ยังเขียนไม่เสร็จ"))) << e.message().toStdString();
        }
    }
    r = RunCli(close);
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(QDir(app.path()).entryList({"VARNOKE2569*"}).isEmpty()) << "the work file is gone";
    const qint64 openings = CountOnServer(*server, folder, app.path(), 2569, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=7");
    EXPECT_GT(openings, 0);
    r = RunCli({"--app-dir", app.path(), "--year", "2569", "check"});
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    // the year on the server is never overwritten unasked; asked, it is kept first
    r = RunCli(close);
    EXPECT_NE(r.code, 0);
    r = RunCli(close + QStringList{"--replace"});
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(QDir(app.path()).entryList({"VARNOKE2569.FDB.*.bak"}).size(), 1);
    EXPECT_EQ(CountOnServer(*server, folder, app.path(), 2569, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=7"), openings);
}
