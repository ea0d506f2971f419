// Several desks on one year on a server: saves of two desks into the same activity and
// bank account at the same moment all land, whole, and the stored balances agree with the
// entries; a desk killed in the middle of a save takes none of it along and stops no one.
#include "certificateentry.h"
#include "changelog.h"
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
#include <utility>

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
    int activity = 1;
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
                    const SaveResult r = ReceiptEntry(dat, {-1, activity, 0}).Save(in);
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

// Four desks saving into one activity and one bank account at once take turns: none is
// turned away, every save is stored once and the balances agree with the entries.
TEST(ServerDesks, FourDesksSavingIntoOneActivityAndAccountAllLand)
{
    REQUIRE_FB_SERVER(server);
    ServerYear year(*server);
    std::vector<std::unique_ptr<Desk>> desks;
    for (const char *name : {"A", "B", "C", "D"}) {
        desks.push_back(std::make_unique<Desk>());
        desks.back()->name = QLatin1String(name);
    }
    const int perDesk = 40;
    std::vector<std::thread> threads;
    for (auto &d : desks)
        threads.emplace_back([&, desk = d.get()] { desk->run(year.app.path(), year.bank, perDesk); });
    for (std::thread &t : threads)
        t.join();
    size_t saved = 0;
    for (auto &d : desks) {
        ASSERT_TRUE(d->failure.isEmpty()) << d->failure.toStdString();
        EXPECT_EQ(d->givenUp, 0) << d->name.toStdString();
        EXPECT_EQ(d->saved.size(), size_t(perDesk)) << d->name.toStdString();
        saved += d->saved.size();
    }

    TDataUtil &db = year.dat->Util();
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=1"), qint64(saved));
    for (auto &d : desks)
        expectEveryEntryOnce(db, d->saved);
    expectCleanYear(*year.dat);
}

// Desks saving into different activities post into different rows, but their rows of the
// change log are chained one after another: they queue for the log, no save is given up,
// every save has its row once and the chain holds.
TEST(ServerDesks, DesksSavingIntoDifferentActivitiesWriteOneUnbrokenChangeLog)
{
    REQUIRE_FB_SERVER(server);
    ServerYear year(*server);
    std::vector<std::unique_ptr<Desk>> desks;
    int activity = 0;
    for (const char *name : {"A", "B", "C"}) {
        desks.push_back(std::make_unique<Desk>());
        desks.back()->name = QLatin1String(name);
        desks.back()->activity = ++activity;
    }
    const int perDesk = 25;
    const int conflictsBefore = OperationConflicts();
    std::vector<std::thread> threads;
    for (auto &d : desks)
        threads.emplace_back([&, desk = d.get()] { desk->run(year.app.path(), year.bank, perDesk); });
    for (std::thread &t : threads)
        t.join();
    TDataUtil &db = year.dat->Util();
    size_t saved = 0;
    int givenUp = 0;
    for (auto &d : desks) {
        ASSERT_TRUE(d->failure.isEmpty()) << d->failure.toStdString();
        EXPECT_EQ(d->saved.size() + size_t(d->givenUp), size_t(perDesk)) << d->name.toStdString();
        saved += d->saved.size();
        givenUp += d->givenUp;
        for (const Saved &s : d->saved) {
            const int id = int(ScalarInt(db, "SELECT ID FROM TB_BUDGET WHERE BILLNO=?", {s.billNo}));
            EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_CHANGELOG WHERE (' ' || TOUCHED || ' ') LIKE ?",
                                {QStringLiteral("% B%1 %").arg(id)}),
                      1)
                << s.billNo.toStdString();
        }
    }
    std::cout << "saves run again: " << OperationConflicts() - conflictsBefore << ", given up: " << givenUp << std::endl;
    EXPECT_EQ(givenUp, 0);
    EXPECT_EQ(saved, size_t(3 * perDesk));
    // the year's first row and one per save, chained in the order of their IDs
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET"), qint64(saved));
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_CHANGELOG"), qint64(1 + saved));
    EXPECT_TRUE(CheckChangeLog(db).isEmpty()) << CheckChangeLog(db).join('\n').toStdString();
    expectCleanYear(*year.dat);
}

// A desk whose save comes while another desk's save into the same activity is open waits
// for that commit and posts on top of it, without a conflict; a turn held longer than the
// wait limit ends the save with the message at that limit and writes nothing.
TEST(ServerDesks, ASaveWaitsItsTurnBehindAnOpenSaveIntoTheSameActivity)
{
    REQUIRE_FB_SERVER(server);
    ServerYear year(*server);
    TDataUtil &holder = year.dat->Util();
    TDatFrm other(year.app.path(), TempYear::programDir());
    other.OpenYear(2568);
    other.Util().SetLockWait(1000);
    auto save = [&](const QString &billNo) {
        return std::async(std::launch::async, [&other, billNo] {
            ReceiptInput in;
            in.billNo = billNo;
            in.date = QDate(2024, 11, 1);
            in.amountText = "100";
            in.script = QStringLiteral("รับเงิน");
            QElapsedTimer t;
            t.start();
            try {
                const SaveResult r = ReceiptEntry(other, {-1, 1, 0}).Save(in);
                return std::make_pair(r.ok ? QStringLiteral("saved") : r.refusal.message, t.elapsed());
            } catch (const DbError &e) {
                return std::make_pair(e.message(), t.elapsed());
            }
        });
    };
    ReceiptInput first;
    first.billNo = "H-1";
    first.date = QDate(2024, 10, 15);
    first.amountText = "250";
    first.script = QStringLiteral("รับเงิน");

    // the first desk's save is open (its entry written, not committed) while the other saves
    const Amount cash = ScalarAmount(holder, "SELECT CASH FROM TB_REGIS1 WHERE ID=1");
    const int conflictsBefore = OperationConflicts();
    {
        TDataUtil::Transaction held(holder);
        ASSERT_TRUE(ReceiptEntry(*year.dat, {-1, 1, 0}).Save(first).ok);
        ASSERT_FALSE(holder.TurnsHeld().empty());
        auto waiting = save("W-1");
        EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
        held.commit();
        const auto outcome = waiting.get();
        EXPECT_EQ(outcome.first, QStringLiteral("saved"));
    }
    EXPECT_EQ(OperationConflicts(), conflictsBefore);
    EXPECT_EQ(ScalarAmount(holder, "SELECT CASH FROM TB_REGIS1 WHERE ID=1"), cash + Amount::fromBaht(350));
    EXPECT_TRUE(holder.TurnsHeld().empty());

    // held past the limit: the save gives up within about the limit, not the engine's own
    // cancel delay, and leaves nothing
    {
        TDataUtil::Transaction held(holder);
        first.billNo = "H-2";
        ASSERT_TRUE(ReceiptEntry(*year.dat, {-1, 1, 0}).Save(first).ok);
        const auto outcome = save("W-2").get();
        EXPECT_EQ(outcome.first, ConcurrentUpdate::Message());
        EXPECT_LT(outcome.second, 5000);
        held.commit();
    }
    EXPECT_EQ(ScalarInt(holder, "SELECT COUNT(*) FROM TB_BUDGET WHERE BILLNO='W-2'"), 0);
    EXPECT_EQ(ScalarAmount(holder, "SELECT CASH FROM TB_REGIS1 WHERE ID=1"), cash + Amount::fromBaht(600));

    // held past the limit while other desks go on committing changes: a queue that moves,
    // so the save waits on and lands once the turn comes free
    {
        TDatFrm third(year.app.path(), TempYear::programDir());
        third.OpenYear(2568);
        TDataUtil::Transaction held(holder);
        first.billNo = "H-3";
        ASSERT_TRUE(ReceiptEntry(*year.dat, {-1, 1, 0}).Save(first).ok);
        auto waiting = save("W-3");
        for (int i = 0; i < 10; ++i) {
            QThread::msleep(300);
            third.Util().Scalar(QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(QLatin1String(TDatFrm::ChangeCounter())));
        }
        held.commit();
        const auto outcome = waiting.get();
        EXPECT_EQ(outcome.first, QStringLiteral("saved"));
        EXPECT_GT(outcome.second, 2500);
    }
    EXPECT_EQ(ScalarAmount(holder, "SELECT CASH FROM TB_REGIS1 WHERE ID=1"), cash + Amount::fromBaht(950));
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

    // a desk that hangs holding the change log's last row, met by an operation that names
    // no turn of its own (a payee's save) when it appends its row: bounded as well
    ReceiptInput first;
    first.billNo = "H-1";
    first.date = QDate(2024, 11, 1);
    first.amountText = "100";
    first.script = QStringLiteral("รับเงิน");
    ASSERT_TRUE(ReceiptEntry(*year.dat, {-1, 1, 0}).Save(first).ok);
    held = std::make_unique<TDataUtil::Transaction>(holder);
    holder.QueryExecSQL("UPDATE TB_CHANGELOG SET ID=ID WHERE ID=(SELECT MAX(ID) FROM TB_CHANGELOG)");
    auto payee = std::async(std::launch::async, [&] {
        TDatFrm dat(year.app.path(), TempYear::programDir());
        dat.OpenYear(2568);
        dat.Util().SetLockWait(300);
        Payee p;
        p.name = QStringLiteral("ร้านค้า ก");
        try {
            const SaveResult r = PayeeRegister(dat).Save(p);
            return r.ok ? QStringLiteral("saved") : r.refusal.message;
        } catch (const ConcurrentUpdate &e) {
            return e.lockWaitRanOut() ? e.message() : QStringLiteral("conflict without a wait");
        }
    });
    const bool payeeEnded = payee.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    held.reset();
    ASSERT_TRUE(payeeEnded);
    EXPECT_EQ(payee.get(), ConcurrentUpdate::Message());
    EXPECT_EQ(ScalarInt(holder, "SELECT COUNT(*) FROM TB_VENDOR WHERE NAME=?", {QStringLiteral("ร้านค้า ก")}), 0);
    EXPECT_TRUE(CheckChangeLog(holder).isEmpty());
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
        const qint64 logRows = ScalarInt(holder, "SELECT COUNT(*) FROM TB_CHANGELOG");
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
        // run again, the operation still appends its row of the change log once
        EXPECT_EQ(ScalarInt(holder, "SELECT COUNT(*) FROM TB_CHANGELOG"), logRows + 1) << c.name;
    }
    EXPECT_TRUE(CheckChangeLog(holder).isEmpty());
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

// A committed change that other desks hear of but that neither takes a turn nor appends
// to the change log, so that it can be made while another desk's save is open: every
// operation of the program queues behind an open save, so it is made here by hand.
void changeNamingNoTurn(TDatFrm &dat, const QString &payeeName)
{
    TDataUtil::Transaction tx(dat.Util());
    dat.Util().QueryExecSQL(QStringLiteral("INSERT INTO TB_VENDOR (NAME, ADDRESS, TAXID, TYPES, FLAGS) VALUES (?, '', '', 0, 0)"),
                            {payeeName});
    dat.NoteChange(-1);
    tx.commit();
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
    // a full recalculation on one desk reaches the other, as does one of an activity
    RecalculateBalances(a, 1, 0, 0);
    waitForEvents(10000, [&] { return heardByB > 1; });
    EXPECT_EQ(heardByB, 2);
    RecalculateBalances(a, 0, 1, 0);
    waitForEvents(10000, [&] { return heardByB > 2; });
    EXPECT_EQ(heardByB, 3);
    EXPECT_EQ(heardByA, 1);
}

// Desk B's amount-only edit is committed by a transaction older than desk A's own latest
// change, which A made while B's edit was open: A still hears of B's edit. (A's change is
// made by hand: an operation of the program would queue behind B's edit for the change
// log and could not commit first.)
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
        changeNamingNoTurn(a, QStringLiteral("ร้านค้า ก"));   // a newer transaction, committed first
        tx.commit();
    }
    waitForEvents(10000, [&] { return heardByA > 1; });
    EXPECT_EQ(heardByA, 2);
}

// Desk C's change is on its way to its commit when desk B saves and desk A, hearing of
// B, looks at the change counter: A still hears of C's change once C has committed. (B's
// change is made by hand, so that it does not queue behind C's save.)
TEST(ServerDesks, AChangeCommittedAfterAnotherDesksLookStillReachesIt)
{
    REQUIRE_FB_SERVER(server);
    ensureApplication();
    ServerYear year(*server);
    TDatFrm &a = *year.dat;
    TDatFrm b(year.app.path(), TempYear::programDir());
    b.OpenYear(2568);
    TDatFrm c(year.app.path(), TempYear::programDir());
    c.OpenYear(2568);
    int heardByA = 0;
    a.OtherDeskChanged = [&] { ++heardByA; };
    auto receipt = [](TDatFrm &dat, int r1id, const QString &billNo) {
        ReceiptInput in;
        in.billNo = billNo;
        in.date = QDate(2024, 11, 1);
        in.amountText = "100";
        in.script = QStringLiteral("รับเงิน");
        const SaveResult r = ReceiptEntry(dat, {-1, r1id, 0}).Save(in);
        EXPECT_TRUE(r.ok) << r.refusal.message.toStdString();
    };
    // just before C's commit, B saves into another activity and A hears of it
    const auto ownBeforeCommit = c.Util().BeforeCommit;
    bool once = false;
    c.Util().BeforeCommit = [&] {
        if (ownBeforeCommit)
            ownBeforeCommit();
        if (std::exchange(once, true))
            return;
        changeNamingNoTurn(b, QStringLiteral("ร้านค้า ข"));
        waitForEvents(10000, [&] { return heardByA > 0; });
    };
    receipt(c, 1, "C-1");
    EXPECT_EQ(heardByA, 1);
    waitForEvents(10000, [&] { return heardByA > 1; });
    EXPECT_EQ(heardByA, 2);
}
