// A user operation is all or nothing: a failure midway, or the process killed midway,
// leaves the year exactly as it was before the operation.
#include "changelog.h"
#include "deletion.h"
#include "generate.h"
#include "maintenance.h"
#include "tempyear.h"

#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

QString storedState(TDataUtil &db)
{
    QString out;
    for (const char *sql : {"SELECT ID, CASH, BANK, GOVEN FROM TB_BUDGET ORDER BY ID", "SELECT ID, CASH, BANK, GOVEN FROM TB_REGIS1 ORDER BY ID",
                            "SELECT ID, BALANCE, RECEIVE, PAY FROM TB_DEPOSIT ORDER BY ID", "SELECT ID, BALANCE, 0, 0 FROM TB_BANK ORDER BY ID",
                            "SELECT ID, BALANCE, 0, 0 FROM TB_MATH ORDER BY ID", "SELECT ID, BALANCE, SBALANCE, 0 FROM TB_RDETAIL ORDER BY ID"}) {
        QSqlQuery q = db.OpenQuery(QLatin1String(sql));
        while (q.next())
            out += QStringLiteral("%1:%2/%3/%4 ").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
        out += '\n';
    }
    return out;
}

// Makes every later update of one bank movement fail, as a disk or engine error would.
void failUpdatesOfMovement(TDataUtil &db, int id)
{
    {
        TDataUtil::Transaction tx(db);
        db.QueryExecSQL("CREATE EXCEPTION E_TEST 'forced failure'");
        db.QueryExecSQL(QStringLiteral("CREATE TRIGGER T_FAIL FOR TB_DEPOSIT ACTIVE BEFORE UPDATE OR DELETE POSITION 5 AS "
                                       "BEGIN IF (OLD.ID = %1) THEN EXCEPTION E_TEST; END").arg(id));
        tx.commit();
    }
}

}  // namespace

TEST(Atomic, FailedRecalculationLeavesEveryBalanceAsItWas)
{
    TempYear y;
    GenerateOptions o;
    o.entries = 400;
    GenerateSampleYear(y.dat(), o);
    TDataUtil &db = y.db();
    db.QueryExecSQL("UPDATE TB_BUDGET SET CASH=0, BANK=0 WHERE FLAGS<>7");
    db.QueryExecSQL("UPDATE TB_REGIS1 SET CASH=0");
    db.QueryExecSQL("UPDATE TB_DEPOSIT SET BALANCE=1 WHERE RESERV>=0");
    const int lastMove = int(ScalarInt(db, "SELECT MAX(ID) FROM TB_DEPOSIT"));
    failUpdatesOfMovement(db, lastMove);
    y.reopen();
    const QString before = storedState(db);
    // the activities are rebuilt before the banks: the failure comes midway
    EXPECT_THROW(RecalculateBalances(y.dat(), 1, 0, 0), DbError);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(storedState(db), before);
}

TEST(Atomic, FailedDeletionLeavesTheEntryAndItsMovement)
{
    TempYear y;
    GenerateOptions o;
    o.entries = 200;
    GenerateSampleYear(y.dat(), o);
    TDataUtil &db = y.db();
    // a bank payment whose account has later movements to rewrite
    const int entry = int(ScalarInt(db, "SELECT FIRST 1 b.ID FROM TB_BUDGET b JOIN TB_DEPOSIT d ON d.RESERV=b.ID "
                                        "WHERE b.FLAGS=2 ORDER BY b.BILLDATE, b.ID"));
    const int bk = int(ScalarInt(db, "SELECT BKID FROM TB_DEPOSIT WHERE RESERV=?", {entry}));
    const int newest = int(ScalarInt(db, "SELECT FIRST 1 ID FROM TB_DEPOSIT WHERE BKID=? ORDER BY BILLDATE DESC, ID DESC", {bk}));
    ASSERT_NE(newest, int(ScalarInt(db, "SELECT ID FROM TB_DEPOSIT WHERE RESERV=?", {entry})));
    failUpdatesOfMovement(db, newest);
    y.reopen();
    const QString before = storedState(db);
    const qint64 logRows = ScalarInt(db, "SELECT COUNT(*) FROM TB_CHANGELOG");
    EXPECT_THROW(DeleteEntry(y.dat(), entry), DbError);
    EXPECT_EQ(storedState(db), before);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_CHANGELOG"), logRows);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE ID=?", {entry}), 1);
    EXPECT_TRUE(CheckBalances(y.dat()).empty());
}

TEST(Atomic, KilledRecalculationKeepsTheBalancesFromBefore)
{
    TempYear y;
    GenerateOptions o;
    o.entries = 1500;
    GenerateSampleYear(y.dat(), o);
    TDataUtil &db = y.db();
    db.QueryExecSQL("UPDATE TB_BUDGET SET CASH=0, BANK=0, GOVEN=0 WHERE FLAGS<>7");
    db.QueryExecSQL("UPDATE TB_REGIS1 SET CASH=0, BANK=0, GOVEN=0");
    db.QueryExecSQL("UPDATE TB_DEPOSIT SET BALANCE=0 WHERE RESERV>=0");
    const QString before = storedState(db);
    const size_t driftsBefore = CheckBalances(y.dat()).size();
    ASSERT_GT(driftsBefore, 1000u);
    db.Disconnect();   // the year file belongs to the child process now

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLO_CLI_STEP_DELAY_MS", "20");
    env.insert("QUILLO_CLI_PROGRESS", "1");   // progress on standard error, though not a terminal
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(QUILLO_CLI), {"--app-dir", y.dir(), "--year", QString::number(y.year()), "recalc"});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray seen;
    // wait until the activity balances have been rewritten and the banks are under way
    while (!seen.contains(QStringLiteral("เงินฝากธนาคาร").toUtf8())) {
        ASSERT_TRUE(child.waitForReadyRead(30000)) << seen.toStdString();
        seen += child.readAllStandardOutput();
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    y.restart();
    y.open();
    EXPECT_EQ(storedState(y.db()), before);
    EXPECT_EQ(CheckBalances(y.dat()).size(), driftsBefore);
    RecalculateBalances(y.dat(), 1, 0, 0);
    EXPECT_TRUE(CheckBalances(y.dat()).empty());
}

// A desk killed in the middle of a save leaves the entry and its row of the change log
// both or neither: killed before the commit, neither; after it, both, and the chain holds.
TEST(Atomic, AKilledSaveLeavesTheEntryAndItsLogRowBothOrNeither)
{
    for (const char *when : {"held", "saved"}) {
        SCOPED_TRACE(when);
        TempYear y;
        TDataUtil &db = y.db();
        const qint64 entries = ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET");
        const qint64 logRows = ScalarInt(db, "SELECT COUNT(*) FROM TB_CHANGELOG");
        db.Disconnect();   // the year file belongs to the child process now

        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral(QUILLO_KILLED_SAVE), {y.dir(), QString::number(y.year()), QLatin1String(when)});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray seen;
        while (!seen.contains(when)) {
            ASSERT_TRUE(child.waitForReadyRead(30000)) << seen.toStdString();
            seen += child.readAll();
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished();
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

        y.restart();
        y.open();
        TDataUtil &after = y.db();
        const bool saved = QLatin1String(when) == QLatin1String("saved");
        EXPECT_EQ(ScalarInt(after, "SELECT COUNT(*) FROM TB_BUDGET"), entries + (saved ? 1 : 0));
        // a year's first saved operation opens the chain with a row of its own
        EXPECT_EQ(ScalarInt(after, "SELECT COUNT(*) FROM TB_CHANGELOG"), logRows + (saved ? 2 : 0));
        if (saved) {
            const qint64 id = ScalarInt(after, "SELECT ID FROM TB_BUDGET WHERE BILLNO='K-1'");
            const std::vector<ChangeLogRow> history = ReadChangeLog(after, {QDate(), QDate(), int(id)});
            ASSERT_EQ(history.size(), 1u);
            EXPECT_TRUE(history[0].changes.contains(QStringLiteral("RECEIVE:  → 777"))) << history[0].changes.toStdString();
        }
        EXPECT_TRUE(CheckChangeLog(after).isEmpty());
        EXPECT_TRUE(CheckBalances(y.dat()).empty());
    }
}
