// Several desks on one year on a server: saves of two desks into the same activity and
// bank account at the same moment all land, whole, and the stored balances agree with the
// entries; a desk killed in the middle of a save takes none of it along and stops no one.
#include "datfrm.h"
#include "deletion.h"
#include "fbserver.h"
#include "maintenance.h"
#include "masterlists.h"
#include "operation.h"
#include "paymententry.h"
#include "receiptentry.h"
#include "tempyear.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <future>
#include <iostream>
#include <thread>

namespace {

// A year on the test server with one bank account, opened by a first desk.
struct ServerYear {
    QTemporaryDir app;
    std::unique_ptr<TDatFrm> dat;
    int bank = 0;

    explicit ServerYear(FbServer &server)
    {
        server.writeConnectFile(app.path(), server.newDataFolder());
        dat = std::make_unique<TDatFrm>(app.path(), TempYear::programDir());
        dat->OpenYear(2568);
        bank = InsertBank(dat->Util(), "111-1");
    }
};

struct Saved {
    QString billNo;
    Amount amount;
};

// One desk: its own program state and connection, saving random receipts of activity 1
// (cash or into the one bank account, dates in any order) until `count` are done or
// `stop` is set. Saves that were given up are counted, not kept.
struct Desk {
    QString name;
    std::vector<Saved> saved;
    int givenUp = 0;
    QString failure;
    std::atomic<int> savedCount{0};

    void run(const QString &appDir, int bank, int count, const std::atomic<bool> *stop = nullptr)
    {
        try {
            TDatFrm dat(appDir, TempYear::programDir());
            dat.OpenYear(2568);
            QRandomGenerator rng(qHash(name));
            for (int i = 0; i < count && !(stop && *stop); ++i) {
                ReceiptInput in;
                in.billNo = QStringLiteral("%1-%2").arg(name).arg(i);
                in.date = QDate(2024, 10, 1).addDays(int(rng.bounded(360)));
                const Amount amount = Amount::fromUnits(qint64(rng.bounded(1, 5000000)) * 100);
                in.amountText = amount.toSqlText();
                in.fund = rng.bounded(2) ? FundBank : FundCash;
                in.bankId = in.fund == FundBank ? bank : 0;
                in.script = QStringLiteral("รับเงิน ") + in.billNo;
                try {
                    const SaveResult r = ReceiptEntry(dat, {-1, 1, 0}).Save(in);
                    if (!r.ok) {
                        failure = r.refusal.message;
                        return;
                    }
                    saved.push_back({in.billNo, amount});
                    ++savedCount;
                } catch (const ConcurrentUpdate &) {
                    ++givenUp;
                }
            }
        } catch (const DbError &e) {
            failure = e.message();
        }
    }
};

void expectCleanYear(TDatFrm &dat)
{
    const YearCheck check = CheckYear(dat);
    EXPECT_TRUE(check.clean()) << check.faults.join('\n').toStdString() << " drifts: " << check.drifts.size();
}

void expectEveryEntryOnce(TDataUtil &db, const std::vector<Saved> &saved)
{
    for (const Saved &s : saved) {
        EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE BILLNO=?", {s.billNo}), 1) << s.billNo.toStdString();
        EXPECT_EQ(ScalarAmount(db, "SELECT SUM(RECEIVE) FROM TB_BUDGET WHERE BILLNO=?", {s.billNo}), s.amount);
    }
}

}  // namespace

TEST(ServerDesks, TwoDesksSavingIntoOneActivityAndAccountAllLand)
{
    REQUIRE_FB_SERVER(server);
    ServerYear year(*server);
    const int conflictsBefore = OperationConflicts();
    Desk a{"A"}, b{"B"};
    const int perDesk = 40;
    std::thread ta([&] { a.run(year.app.path(), year.bank, perDesk); });
    std::thread tb([&] { b.run(year.app.path(), year.bank, perDesk); });
    ta.join();
    tb.join();
    ASSERT_TRUE(a.failure.isEmpty()) << a.failure.toStdString();
    ASSERT_TRUE(b.failure.isEmpty()) << b.failure.toStdString();
    // the desks did get in each other's way, and the retries took care of it
    EXPECT_GT(OperationConflicts(), conflictsBefore);
    EXPECT_EQ(int(a.saved.size() + b.saved.size()) + a.givenUp + b.givenUp, 2 * perDesk);
    EXPECT_GE(a.saved.size() + b.saved.size(), size_t(2 * perDesk - 4));

    TDataUtil &db = year.dat->Util();
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=1"), qint64(a.saved.size() + b.saved.size()));
    expectEveryEntryOnce(db, a.saved);
    expectEveryEntryOnce(db, b.saved);
    expectCleanYear(*year.dat);
}

TEST(ServerDesks, ADeskKilledMidSaveTakesNothingAlongAndStopsNoOne)
{
    REQUIRE_FB_SERVER(server);
    ServerYear year(*server);
    const qint64 entriesBefore = ScalarInt(year.dat->Util(), "SELECT COUNT(*) FROM TB_BUDGET");
    // the other desk: a long sample-year save, one operation, watched step by step
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLO_CLI_STEP_DELAY_MS", "5");
    env.insert("QUILLO_CLI_PROGRESS", "1");
    other.setProcessEnvironment(env);
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QStringLiteral(QUILLO_CLI), {"--app-dir", year.app.path(), "--year", "2568", "generate", "--entries", "2000"});
    ASSERT_TRUE(other.waitForStarted());
    QByteArray seen;
    while (!seen.contains("[")) {   // its first progress line: rows are being written
        ASSERT_TRUE(other.waitForReadyRead(60000)) << seen.toStdString();
        seen += other.readAll();
    }

    Desk desk{"K"};
    std::atomic<bool> stop{false};
    std::thread saving([&] { desk.run(year.app.path(), year.bank, 1000, &stop); });
    QThread::msleep(700);
    ::kill(pid_t(other.processId()), SIGKILL);
    other.waitForFinished();
    EXPECT_EQ(other.exitStatus(), QProcess::CrashExit);
    const int atKill = desk.savedCount;
    QThread::msleep(1500);   // the desk goes on saving after the kill
    stop = true;
    saving.join();
    ASSERT_TRUE(desk.failure.isEmpty()) << desk.failure.toStdString();
    EXPECT_GT(desk.savedCount, atKill);
    EXPECT_EQ(desk.givenUp, 0);

    TDataUtil &db = year.dat->Util();
    // of the killed save nothing is left: only the desk's own entries are there
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE BILLNO NOT STARTING WITH 'K-'"), entriesBefore);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE BILLNO STARTING WITH 'K-'"), qint64(desk.saved.size()));
    expectEveryEntryOnce(db, desk.saved);
    expectCleanYear(*year.dat);
}

TEST(ServerDesks, ASaveWaitingOnAHeldChangeGivesUpWithTheMessageAndWritesNothing)
{
    REQUIRE_FB_SERVER(server);
    ServerYear year(*server);
    TDataUtil &holder = year.dat->Util();
    // a desk that hangs in the middle of a save, holding its change of activity 1
    auto held = std::make_unique<TDataUtil::Transaction>(holder);
    holder.QueryExecSQL("UPDATE TB_REGIS1 SET CASH=CASH WHERE ID=1");

    auto waiting = std::async(std::launch::async, [&] {
        TDatFrm dat(year.app.path(), TempYear::programDir());
        dat.OpenYear(2568);
        dat.Util().SetLockWait(300);
        ReceiptInput in;
        in.billNo = "W-1";
        in.date = QDate(2024, 11, 1);
        in.amountText = "100";
        in.script = QStringLiteral("รับเงิน");
        try {
            ReceiptEntry(dat, {-1, 1, 0}).Save(in);
            return QStringLiteral("saved");
        } catch (const ConcurrentUpdate &e) {
            return e.lockWaitRanOut() ? e.message() : QStringLiteral("conflict without a wait");
        }
    });
    // without a bound the save would wait for as long as the change is held
    const bool ended = waiting.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    held.reset();
    ASSERT_TRUE(ended);
    EXPECT_EQ(waiting.get(), ConcurrentUpdate::Message());
    EXPECT_EQ(ScalarInt(holder, "SELECT COUNT(*) FROM TB_BUDGET WHERE BILLNO='W-1'"), 0);
}

// With a limit so short that the cancel often goes out just as a read ends, each read
// either gives its row or fails with the message; it never comes back empty, and no
// cancel is left over to cut the next statement short.
TEST(ServerDesks, AReadMetByTheWaitLimitFailsAndNeverComesBackEmpty)
{
    REQUIRE_FB_SERVER(server);
    ServerYear year(*server);
    TDataUtil &db = year.dat->Util();
    // a read whose rows are counted while they are fetched, after the statement has ended
    const QString read = QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS a CROSS JOIN RDB$RELATIONS b");
    const qint64 rows = ScalarInt(db, read);
    ASSERT_GT(rows, 0);
    int cut = 0, empty = 0, emptyAfterCut = 0;
    for (int i = 0; i < 1000; ++i) {
        db.SetLockWait(i % 3);
        try {
            if (ScalarInt(db, read) != rows)
                ++empty;
        } catch (const ConcurrentUpdate &e) {
            EXPECT_TRUE(e.lockWaitRanOut());
            ++cut;
            db.SetLockWait(TDataUtil::kDefaultLockWaitMs);
            if (ScalarInt(db, read) != rows)
                ++emptyAfterCut;
        }
    }
    EXPECT_GT(cut, 0);
    EXPECT_EQ(empty, 0);
    EXPECT_EQ(emptyAfterCut, 0);
    std::cout << "reads cut by the limit: " << cut << "\n";
}

// Saves, deletions and recalculations that run their own transaction meet a row another
// desk holds; when that desk commits they are run again on the new state and land.
TEST(ServerDesks, OperationsMeetingAnotherDesksCommitAreRunAgainAndLand)
{
    REQUIRE_FB_SERVER(server);
    ServerYear year(*server);
    TDataUtil &holder = year.dat->Util();
    const int category = int(ScalarInt(holder, "SELECT FIRST 1 ID FROM TB_MATH ORDER BY ID"));
    ReceiptInput receipt;
    receipt.billNo = "R-1";
    receipt.date = QDate(2024, 11, 1);
    receipt.amountText = "500";
    receipt.script = QStringLiteral("รับเงิน");
    const int receiptId = ReceiptEntry(*year.dat, {-1, 1, 0}).Save(receipt).id;
    ASSERT_GT(receiptId, 0);
    const QString activityRow = QStringLiteral("UPDATE TB_REGIS1 SET CASH=CASH WHERE ID=1");

    struct Case {
        const char *name;
        QString held;
        std::function<void(TDatFrm &)> op;
        QString check;   // a count that is 1 once the operation landed
    };
    const Case cases[] = {
        {"payment", activityRow,
         [&](TDatFrm &dat) {
             PaymentInput in;
             in.billNo = "P-1";
             in.date = QDate(2024, 11, 2);
             in.amountText = "100";
             in.categoryId = category;
             in.script = QStringLiteral("จ่ายเงิน");
             const SaveResult r = PaymentEntry(dat, {-1, 1, 0}).Save(in);
             if (!r.ok)
                 throw DbError(r.refusal.message);
         },
         "SELECT COUNT(*) FROM TB_BUDGET WHERE BILLNO='P-1'"},
        {"deletion", activityRow, [&](TDatFrm &dat) { DeleteEntry(dat, receiptId); },
         "SELECT 1 - COUNT(*) FROM TB_BUDGET WHERE BILLNO='R-1'"},
        {"bank account removal", QStringLiteral("UPDATE TB_BANK SET BALANCE=BALANCE WHERE ID=%1").arg(year.bank),
         [&](TDatFrm &dat) { BankList(dat).Delete(year.bank); },
         "SELECT 1 - COUNT(*) FROM TB_BANK"},
    };
    for (const Case &c : cases) {
        const int conflictsBefore = OperationConflicts();
        auto held = std::make_unique<TDataUtil::Transaction>(holder);
        holder.QueryExecSQL(c.held);
        std::atomic<bool> opened{false};
        auto other = std::async(std::launch::async, [&] {
            try {
                TDatFrm dat(year.app.path(), TempYear::programDir());
                dat.OpenYear(2568);
                opened = true;
                c.op(dat);
                return QString();
            } catch (const DbError &e) {
                return e.message();
            }
        });
        for (int i = 0; i < 3000 && !opened && other.wait_for(std::chrono::seconds(0)) != std::future_status::ready; ++i)
            QThread::msleep(10);
        QThread::msleep(500);   // the other desk is now waiting on the held row
        held->commit();
        held.reset();
        EXPECT_EQ(other.get(), QString()) << c.name;
        EXPECT_GT(OperationConflicts(), conflictsBefore) << c.name;
        EXPECT_EQ(ScalarInt(holder, c.check), 1) << c.name;
    }
    expectCleanYear(*year.dat);
}

namespace {

// Lets queued database events arrive for up to `ms` or until `done` holds.
void waitForEvents(int ms, const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

// Database events reach a desk through the Qt event loop.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "test_server";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

}  // namespace

TEST(ServerDesks, EachDeskHearsOfTheOthersChangesOnly)
{
    REQUIRE_FB_SERVER(server);
    ensureApplication();
    ServerYear year(*server);
    TDatFrm &a = *year.dat;
    TDatFrm b(year.app.path(), TempYear::programDir());
    b.OpenYear(2568);
    int heardByA = 0, heardByB = 0;
    a.OtherDeskChanged = [&] { ++heardByA; };
    b.OtherDeskChanged = [&] { ++heardByB; };
    auto receipt = [](TDatFrm &dat, const QString &billNo) {
        ReceiptInput in;
        in.billNo = billNo;
        in.date = QDate(2024, 11, 1);
        in.amountText = "100";
        in.script = QStringLiteral("รับเงิน");
        ASSERT_TRUE(ReceiptEntry(dat, {-1, 1, 0}).Save(in).ok);
    };

    receipt(b, "B-1");
    waitForEvents(10000, [&] { return heardByA > 0; });
    EXPECT_EQ(heardByA, 1);
    receipt(a, "A-1");
    waitForEvents(10000, [&] { return heardByB > 0; });
    EXPECT_EQ(heardByB, 1);
    waitForEvents(1000, [] { return false; });   // the events of their own saves come back too
    EXPECT_EQ(heardByA, 1);
    EXPECT_EQ(heardByB, 1);
    // a refused save commits nothing and tells no one
    ReceiptInput empty;
    empty.date = QDate(2024, 11, 1);
    EXPECT_FALSE(ReceiptEntry(a, {-1, 1, 0}).Save(empty).ok);
    waitForEvents(1000, [] { return false; });
    EXPECT_EQ(heardByB, 1);
    // a full recalculation on one desk reaches the other
    RecalculateBalances(a, 1, 0, 0);
    waitForEvents(10000, [&] { return heardByB > 1; });
    EXPECT_EQ(heardByB, 2);
    EXPECT_EQ(heardByA, 1);
}

// Desk B's amount-only edit is committed by a transaction older than desk A's own latest
// save, which A made while B's edit was open: A still hears of B's edit.
TEST(ServerDesks, AnEditCommittedByAnOlderTransactionStillReachesTheOtherDesk)
{
    REQUIRE_FB_SERVER(server);
    ensureApplication();
    ServerYear year(*server);
    TDatFrm &a = *year.dat;
    TDatFrm b(year.app.path(), TempYear::programDir());
    b.OpenYear(2568);
    int heardByA = 0;
    a.OtherDeskChanged = [&] { ++heardByA; };
    auto receipt = [](TDatFrm &dat, EntryContext ctx, const QString &billNo, const QString &amount) {
        ReceiptInput in;
        in.billNo = billNo;
        in.date = QDate(2024, 11, 1);
        in.amountText = amount;
        in.script = QStringLiteral("รับเงิน");
        const SaveResult r = ReceiptEntry(dat, ctx).Save(in);
        EXPECT_TRUE(r.ok) << r.refusal.message.toStdString();
        return r.id;
    };
    const int edited = receipt(b, {-1, 1, 0}, "B-1", "100");
    waitForEvents(10000, [&] { return heardByA > 0; });
    ASSERT_EQ(heardByA, 1);
    {
        TDataUtil::Transaction tx(b.Util());
        receipt(b, {edited, 1, 0}, "B-1", "250");
        receipt(a, {-1, 2, 0}, "A-1", "100");   // a newer transaction, committed first
        tx.commit();
    }
    waitForEvents(10000, [&] { return heardByA > 1; });
    EXPECT_EQ(heardByA, 2);
}
