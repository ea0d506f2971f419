// Ledger speed on a large year, against the literal approach of one autocommitted
// statement per row measured in the same run.
//
//   bench_ledger [--entries 50000] [--skip-literal-full]
//
// The year: one activity of 20,000 entries, 10 bank accounts with about 20,000
// movements, 2,000 state revenue movements.

#include "changelog.h"
#include "datfrm.h"
#include "format.h"
#include "generate.h"
#include "deletion.h"
#include "entrycommon.h"
#include "paymententry.h"
#include "receiptentry.h"
#include "ledgerwrite.h"
#include "maintenance.h"
#include "posting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sys/resource.h>

namespace {

// Wall time and this process's CPU time (the embedded engine runs in the process, and
// the machine may be busy with other work).
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// What the engine has done on the bench's connection: the rows it read in storage order (a
// save that reads a whole table shows here however fast the machine is) and the pages it
// wrote (each one synchronous write at commit).
TDataUtil *g_scanned = nullptr;
qint64 g_countsOwn = 0;   // what one count itself reads
struct EngineCounts {
    qint64 scanned = 0;
    qint64 written = 0;
};
EngineCounts engineCounts()
{
    if (!g_scanned)
        return {};
    QSqlQuery q = g_scanned->OpenQuery(QStringLiteral(
        "SELECT r.MON$RECORD_SEQ_READS, io.MON$PAGE_WRITES FROM MON$ATTACHMENTS a JOIN MON$RECORD_STATS r "
        "ON r.MON$STAT_ID=a.MON$STAT_ID JOIN MON$IO_STATS io ON io.MON$STAT_ID=a.MON$STAT_ID WHERE a.MON$ATTACHMENT_ID=CURRENT_CONNECTION"));
    q.next();
    return {q.value(0).toLongLong(), q.value(1).toLongLong()};
}
qint64 rowsScanned() { return engineCounts().scanned; }

struct Figure {
    double wall = 0;
    double cpu = 0;
    qint64 scanned = -1;   // -1: not counted
    qint64 written = 0;
};

struct Clock {
    QElapsedTimer wall;
    double cpu0 = 0;
    EngineCounts counts0;
    void restart()
    {
        // Saves are timed as a user makes them, a second or more apart: the engine's
        // background collector clears the previous save's old versions in the meantime,
        // instead of competing with the save being timed.
        if (g_scanned)
            QThread::msleep(1000);
        counts0 = engineCounts();
        wall.restart();
        cpu0 = cpuMs();
    }
};

Figure ms(Clock &t)
{
    Figure f{t.wall.nsecsElapsed() / 1e6, cpuMs() - t.cpu0};
    if (g_scanned) {
        const EngineCounts now = engineCounts();
        f.scanned = now.scanned - t.counts0.scanned - g_countsOwn;
        f.written = now.written - t.counts0.written;
    }
    return f;
}

// ---- the literal approach: read a set, then one autocommitted statement per row ----

Funds literalRetotal(TDataUtil &db, int r1, int r2)
{
    Funds f;
    QSqlQuery open = db.OpenQuery(QStringLiteral("SELECT CASH, BANK, GOVEN FROM TB_BUDGET WHERE R1ID=? AND R2ID=? AND FLAGS=7"), {r1, r2});
    if (open.next())
        f = {AmountFromDb(open.value(0)), AmountFromDb(open.value(1)), AmountFromDb(open.value(2))};
    open.finish();
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, FLAGS, RESERV1, RESERV2, RESERV4, RECEIVE, DEBT, MATCH, FLAGX FROM TB_BUDGET "
                                              "WHERE R1ID=? AND R2ID=? AND FLAGS<>7 ORDER BY BILLDATE ASC, ID ASC"), {r1, r2});
    std::vector<std::pair<int, EntryEffect>> rows;
    while (q.next()) {
        EntryEffect e;
        e.flags = q.value(1).toInt();
        e.reserv1 = q.value(2).toInt();
        e.reserv2 = q.value(3).toInt();
        e.reserv4 = AmountFromDb(q.value(4));
        e.receive = AmountFromDb(q.value(5));
        e.debt = AmountFromDb(q.value(6));
        e.match = AmountFromDb(q.value(7));
        e.flagx = q.value(8).toInt();
        rows.push_back({q.value(0).toInt(), e});
    }
    q.finish();
    for (const auto &r : rows) {
        ApplyEntry(f, r.second);
        db.QueryExecSQL(QStringLiteral("UPDATE TB_BUDGET SET CASH=%1, BANK=%2, GOVEN=%3 WHERE ID=%4")
                            .arg(f.cash.toSqlText(), f.bank.toSqlText(), f.goven.toSqlText()).arg(r.first));
    }
    return f;
}

void literalRecalcActivity(TDataUtil &db, int r1, int r2)
{
    Funds total;
    if (r2 != 0) {
        std::vector<int> subs;
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID FROM TB_REGIS2 WHERE R1ID=? ORDER BY ID"), {r1});
        while (q.next())
            subs.push_back(q.value(0).toInt());
        q.finish();
        for (int s : subs) {
            const Funds f = literalRetotal(db, r1, s);
            db.QueryExecSQL(QStringLiteral("UPDATE TB_REGIS2 SET CASH=%1, BANK=%2, GOVEN=%3 WHERE ID=%4")
                                .arg(f.cash.toSqlText(), f.bank.toSqlText(), f.goven.toSqlText()).arg(s));
            total += f;
        }
    } else {
        total = literalRetotal(db, r1, 0);
    }
    db.QueryExecSQL(QStringLiteral("UPDATE TB_REGIS1 SET CASH=%1, BANK=%2, GOVEN=%3 WHERE ID=%4")
                        .arg(total.cash.toSqlText(), total.bank.toSqlText(), total.goven.toSqlText()).arg(r1));
}

void literalPostBankMovement(TDataUtil &db, int bk, Amount delta)
{
    const Amount balance = AmountFromDb(db.Scalar(QStringLiteral("SELECT BALANCE FROM TB_BANK WHERE ID=?"), {bk})) + delta;
    db.QueryExecSQL(QStringLiteral("UPDATE TB_BANK SET BALANCE=%1 WHERE ID=%2").arg(balance.toSqlText()).arg(bk));
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, RECEIVE, PAY FROM TB_DEPOSIT WHERE BKID=? ORDER BY BILLDATE DESC, ID DESC"), {bk});
    std::vector<std::tuple<int, Amount, Amount>> rows;
    while (q.next())
        rows.emplace_back(q.value(0).toInt(), AmountFromDb(q.value(1)), AmountFromDb(q.value(2)));
    q.finish();
    Amount running = balance;
    for (const auto &r : rows) {
        db.QueryExecSQL(QStringLiteral("UPDATE TB_DEPOSIT SET BALANCE=%1 WHERE ID=%2").arg(running.toSqlText()).arg(std::get<0>(r)));
        running = running - std::get<1>(r) + std::get<2>(r);
    }
}

void literalRecalculateBalances(TDataUtil &db)
{
    std::vector<int> mains;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID FROM TB_REGIS1 ORDER BY ID"));
    while (q.next())
        mains.push_back(q.value(0).toInt());
    q.finish();
    for (int m : mains) {
        std::vector<int> subs;
        QSqlQuery s = db.OpenQuery(QStringLiteral("SELECT ID FROM TB_REGIS2 WHERE R1ID=? ORDER BY ID"), {m});
        while (s.next())
            subs.push_back(s.value(0).toInt());
        s.finish();
        if (subs.empty())
            literalRecalcActivity(db, m, 0);
        for (int sub : subs)
            literalRecalcActivity(db, m, sub);
    }
    std::vector<int> banks;
    q = db.OpenQuery(QStringLiteral("SELECT ID FROM TB_BANK ORDER BY ID"));
    while (q.next())
        banks.push_back(q.value(0).toInt());
    q.finish();
    for (int b : banks) {
        QSqlQuery d = db.OpenQuery(QStringLiteral("SELECT ID, RECEIVE, PAY, BALANCE FROM TB_DEPOSIT WHERE BKID=? ORDER BY BILLDATE, ID"), {b});
        std::vector<std::tuple<int, Amount, Amount, Amount>> rows;
        while (d.next())
            rows.emplace_back(d.value(0).toInt(), AmountFromDb(d.value(1)), AmountFromDb(d.value(2)), AmountFromDb(d.value(3)));
        d.finish();
        Amount running;
        if (!rows.empty() && std::get<1>(rows.front()).isZero() && std::get<2>(rows.front()).isZero())
            running = std::get<3>(rows.front());
        for (const auto &r : rows) {
            running = running + std::get<1>(r) - std::get<2>(r);
            db.QueryExecSQL(QStringLiteral("UPDATE TB_DEPOSIT SET BALANCE=%1 WHERE ID=%2").arg(running.toSqlText()).arg(std::get<0>(r)));
        }
        db.QueryExecSQL(QStringLiteral("UPDATE TB_BANK SET BALANCE=%1 WHERE ID=%2").arg(running.toSqlText()).arg(b));
    }
    // state revenue per type, then over all types
    std::vector<std::tuple<int, int, Amount>> rev;
    q = db.OpenQuery(QStringLiteral("SELECT ID, RID, RECEIVE, PAY FROM TB_RDETAIL ORDER BY BILLDATE, ID"));
    while (q.next())
        rev.emplace_back(q.value(0).toInt(), q.value(1).toInt(), AmountFromDb(q.value(2)) - AmountFromDb(q.value(3)));
    q.finish();
    std::map<int, Amount> own;
    for (const auto &r : rev) {
        own[std::get<1>(r)] += std::get<2>(r);
        db.QueryExecSQL(QStringLiteral("UPDATE TB_RDETAIL SET SBALANCE=%1 WHERE ID=%2").arg(own[std::get<1>(r)].toSqlText()).arg(std::get<0>(r)));
    }
    for (const auto &o : own)
        db.QueryExecSQL(QStringLiteral("UPDATE TB_RREWD SET BALANCE=%1 WHERE ID=%2").arg(o.second.toSqlText()).arg(o.first));
    Amount all;
    for (const auto &r : rev) {
        all += std::get<2>(r);
        db.QueryExecSQL(QStringLiteral("UPDATE TB_RDETAIL SET BALANCE=%1 WHERE ID=%2").arg(all.toSqlText()).arg(std::get<0>(r)));
    }
    db.QueryExecSQL(QStringLiteral("UPDATE TB_MATH SET BALANCE=0"));
    q = db.OpenQuery(QStringLiteral("SELECT MCODE, MATCH FROM TB_BUDGET WHERE MATCH<>0 ORDER BY MCODE"));
    std::vector<std::pair<int, Amount>> m;
    while (q.next())
        m.push_back({q.value(0).toInt(), AmountFromDb(q.value(1))});
    q.finish();
    for (const auto &x : m)
        db.QueryExecSQL(QStringLiteral("UPDATE TB_MATH SET BALANCE=BALANCE+%1 WHERE ID=%2").arg(x.second.toSqlText()).arg(x.first));
}

// Reads every ledger and bank row, which makes the engine collect the versions an
// earlier UPDATE of them left behind.
void collectOldVersions(TDataUtil &db)
{
    db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_BUDGET"));
    db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_DEPOSIT"));
}

int addEntry(TDataUtil &db, int r1, const QString &date, Amount amount)
{
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_BUDGET (R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, DEBT, MCODE, MATCH, CASH, BANK, "
                                   "GOVEN, RESERV1, RESERV2, RESERV3, RESERV4, MATNAME, TID, FLAGX, FLAGS) VALUES (?, 0, 'B', ?, 'bench', "
                                   "%1, 0, 0, 0, 0, 0, 0, 0, 0, 0, %1, ' ', 0, 0, 1)").arg(amount.toSqlText()),
                    {r1, date});
    return int(db.LastID(QStringLiteral("TB_BUDGET")));
}

void row(const char *what, Figure ours, Figure literal = {})
{
    std::printf("%-60s %8.1f ms (cpu %7.1f)", what, ours.wall, ours.cpu);
    if (ours.scanned >= 0)
        std::printf("   %lld rows read in storage order, %lld pages written", static_cast<long long>(ours.scanned),
                    static_cast<long long>(ours.written));
    if (literal.wall > 0)
        std::printf("   literal %8.1f ms (cpu %7.1f)   ratio %6.1fx", literal.wall, literal.cpu, literal.wall / ours.wall);
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int entries = 50000;
    bool literalFull = true;
    bool generateOnly = false;   // times the creation of the year and its sample only
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--entries") && i + 1 < args.size())
            entries = args[++i].toInt();
        else if (args[i] == QLatin1String("--skip-literal-full"))
            literalFull = false;
        else if (args[i] == QLatin1String("--generate-only"))
            generateOnly = true;
    }
    QTemporaryDir dir;
    TDatFrm dat(dir.path(), QStringLiteral(QUILLO_PROGRAM_DIR));
    Clock t;
    t.restart();
    dat.OpenYear(2568);
    std::printf("create year: %.1f ms\n", ms(t).wall);
    t.restart();
    dat.Util().Disconnect();
    dat.OpenYear(2568);
    std::printf("open existing year: %.1f ms\n", ms(t).wall);

    GenerateOptions g;
    g.entries = entries;
    g.seed = 2568;
    g.bankAccounts = 10;
    g.revenueMovements = entries / 25;
    g.bigActivityShare = 0.4 * entries / (entries - g.revenueMovements);
    t.restart();
    const GenerateResult r = GenerateSampleYear(dat, g);
    TDataUtil &db = dat.Util();
    const int big = int(db.Scalar(QStringLiteral("SELECT FIRST 1 R1ID FROM TB_BUDGET GROUP BY R1ID ORDER BY COUNT(*) DESC")).toInt());
    const int bigCount = int(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_BUDGET WHERE R1ID=?"), {big}).toInt());
    const int busiest = int(db.Scalar(QStringLiteral("SELECT FIRST 1 BKID FROM TB_DEPOSIT GROUP BY BKID ORDER BY COUNT(*) DESC")).toInt());
    const int busiestCount = int(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_DEPOSIT WHERE BKID=?"), {busiest}).toInt());
    std::printf("generated %d entries (%d on activity %d), %d bank movements on %d accounts (%d on the busiest), %d revenue "
                "movements in %.0f ms\n\n",
                r.entries, bigCount, big, r.bankMovements, r.bankAccounts, busiestCount, r.revenueMovements, ms(t).wall);
    if (generateOnly)
        return 0;

    Ledger ledger(dat);
    const int fy = dat.FiscalYear;
    const QString lastDay = QStringLiteral("%1").arg(fy) + QStringLiteral("0930");
    const QString firstDay = QStringLiteral("%1").arg(fy - 1) + QStringLiteral("1001");

    // one entry appended at the end of the big activity
    addEntry(db, big, lastDay, Amount::fromBaht(100));
    t.restart();
    ledger.RecalcActivity(big, 0, -1);
    const Figure appendOurs = ms(t);
    addEntry(db, big, lastDay, Amount::fromBaht(100));
    t.restart();
    literalRecalcActivity(db, big, 0);
    row("RecalcActivity, one entry appended at the end", appendOurs, ms(t));

    // one entry at the start of the year: every running balance changes
    addEntry(db, big, firstDay, Amount::fromBaht(100));
    ledger.rowsWritten = 0;
    t.restart();
    ledger.RecalcActivity(big, 0, -1);
    const Figure startOurs = ms(t);
    const qint64 written = ledger.rowsWritten;
    addEntry(db, big, firstDay, Amount::fromBaht(100));
    t.restart();
    literalRecalcActivity(db, big, 0);
    row("RecalcActivity, one entry inserted at the start", startOurs, ms(t));
    std::printf("  (%lld ledger rows rewritten)\n", static_cast<long long>(written));

    // bank posting on the busiest account, a movement at the end and one at the start
    t.restart();
    ledger.PostBankMovement(busiest, Amount::fromBaht(50));
    const Figure bankOurs = ms(t);
    t.restart();
    literalPostBankMovement(db, busiest, Amount::fromBaht(50));
    row("PostBankMovement on the busiest account", bankOurs, ms(t));
    collectOldVersions(db);

    // entry saves on the big activity and the busiest account: a receipt into the bank,
    // and a payment by cheque with its tax paid by cheque at once (one operation each)
    g_scanned = &db;
    g_countsOwn = -rowsScanned();
    g_countsOwn += rowsScanned();
    ReceiptInput receipt;
    receipt.billNo = QStringLiteral("B1");
    receipt.date = QDate(fy - 543, 9, 30);
    receipt.amountText = QStringLiteral("250000");
    receipt.fund = FundBank;
    receipt.bankId = busiest;
    t.restart();
    const SaveResult rr = ReceiptEntry(dat, {-1, big, 0}).Save(receipt);
    row("receipt into the bank, new (one save)", ms(t));
    // dated the year's first day: every later row of the activity moves; in cash only the
    // ledger does, into the bank the account's movements too
    ReceiptInput inCash = receipt;
    inCash.billNo = QStringLiteral("C0");
    inCash.date = QDate(fy - 543 - 1, 10, 1);
    inCash.fund = FundCash;
    inCash.bankId = 0;
    t.restart();
    const SaveResult rc = ReceiptEntry(dat, {-1, big, 0}).Save(inCash);
    row("cash receipt dated the year's first day (one save)", ms(t));
    t.restart();
    DeleteEntry(dat, rc.id);
    row("that receipt deleted (one operation)", ms(t));
    receipt.billNo = QStringLiteral("B0");
    receipt.date = QDate(fy - 543 - 1, 10, 1);
    t.restart();
    const SaveResult rs = ReceiptEntry(dat, {-1, big, 0}).Save(receipt);
    row("receipt into the bank dated the year's first day (one save)", ms(t));
    receipt.amountText = QStringLiteral("260000");
    t.restart();
    ReceiptEntry(dat, {rs.id, big, 0}).Save(receipt);
    row("that receipt's amount edited (one save)", ms(t));
    t.restart();
    DeleteEntry(dat, rs.id);
    row("that receipt deleted (one operation)", ms(t));
    // what the engine alone takes for such a save: one bare UPDATE of the activity's rows
    // and its commit, once on rows just collected and once on rows still holding the old
    // versions of the first (as every save after an early-dated one finds them)
    collectOldVersions(db);
    const std::pair<const char *, const char *> bare[] = {
        {"  engine alone: one UPDATE of every row of the activity + commit", "+1"},
        {"  engine alone: the same again, collecting the first's versions", "-1"}};
    for (const auto &[what, by] : bare) {
        t.restart();
        {
            TDataUtil::Transaction tx(db);
            db.QueryExecSQL(QStringLiteral("UPDATE TB_BUDGET SET BANK=BANK%1 WHERE R1ID=? AND R2ID=0 AND FLAGS<>7").arg(QLatin1String(by)),
                            {big});
            tx.commit();
        }
        row(what, ms(t));
    }
    PaymentInput pay;
    pay.billNo = QStringLiteral("B2");
    pay.date = QDate(fy - 543, 9, 30);
    pay.amountText = QStringLiteral("10700");
    pay.categoryId = 4;
    pay.mode = PayCheque;
    pay.bankId = busiest;
    pay.chequeNo = QStringLiteral("1234567");
    pay.taxWithheld = true;
    pay.taxText = QStringLiteral("107");
    pay.taxChequeNo = QStringLiteral("1234568");
    pay.script = QStringLiteral("bench");
    t.restart();
    const qint64 before = db.statementCount();
    const SaveResult pr = PaymentEntry(dat, {-1, big, 0}).Save(pay);
    const qint64 statements = db.statementCount() - before;
    row("payment by cheque with tax by cheque, new (one save)", ms(t));
    std::printf("  (%lld statements)\n", static_cast<long long>(statements));
    pay.amountText = QStringLiteral("10800");
    pay.taxText = QStringLiteral("108");
    t.restart();
    const SaveResult pe = PaymentEntry(dat, {pr.id, big, 0}).Save(pay);
    row("the same payment edited (one save)", ms(t));
    pay.date = QDate(fy - 543 - 1, 10, 1);
    t.restart();
    PaymentEntry(dat, {pr.id, big, 0}).Save(pay);
    row("the same payment moved to the first day of the year", ms(t));
    t.restart();
    DeleteEntry(dat, pr.id);
    row("that payment deleted with its tax rows (one operation)", ms(t));
    if (!rr.ok || !rc.ok || !pr.ok || !pe.ok)
        std::printf("  a save was refused: %s%s%s\n", qPrintable(rr.refusal.message + rc.refusal.message), qPrintable(pr.refusal.message), qPrintable(pe.refusal.message));
    g_scanned = nullptr;

    // the whole-year rebuild, last: rebuilding zeroed balances rewrites every row, and
    // rows that grow on a full page are split onto a second one (the saves above run on
    // the year as the entry screens leave it; the one below shows the cost after a repair)
    RecalculateBalances(dat, 1, 0, 0);
    t.restart();
    RecalculateBalances(dat, 1, 0, 0);
    row("RecalculateBalances, year already consistent", ms(t));
    const QString zero = QStringLiteral("UPDATE TB_BUDGET SET CASH=0, BANK=0, GOVEN=0 WHERE FLAGS<>7");
    db.QueryExecSQL(zero);
    db.QueryExecSQL(QStringLiteral("UPDATE TB_DEPOSIT SET BALANCE=0 WHERE RESERV>=0"));
    // The zeroing left an old version of every row; the first reader after it collects
    // them. That is the zeroing's cost, not the recalculation's: read it off first and
    // show it on its own line.
    t.restart();
    collectOldVersions(db);
    const Figure collected = ms(t);
    t.restart();
    RecalculateBalances(dat, 1, 0, 0);
    const Figure fullOurs = ms(t);
    Figure fullLiteral;
    if (literalFull) {
        db.QueryExecSQL(zero);
        t.restart();
        literalRecalculateBalances(db);
        fullLiteral = ms(t);
    }
    row("  (the zeroing's old versions collected before it)", collected);
    row("RecalculateBalances, every stored balance zeroed first", fullOurs, fullLiteral);
    RecalculateBalances(dat, 1, 0, 0);
    collectOldVersions(db);
    receipt.billNo = QStringLiteral("B3");
    g_scanned = &db;
    t.restart();
    const SaveResult ra = ReceiptEntry(dat, {-1, big, 0}).Save(receipt);
    row("receipt into the bank dated the first day, after that rebuild", ms(t));
    g_scanned = nullptr;
    DeleteEntry(dat, ra.id);
    collectOldVersions(db);

    // the change log's part of a save: a ledger row and its movement read before and
    // after, and the log row appended; rolled back, so the log stays as the saves left it
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT FIRST 1 b.ID, d.ID FROM TB_BUDGET b JOIN TB_DEPOSIT d ON d.RESERV=b.ID"));
        const int entryId = q.next() ? q.value(0).toInt() : 0;
        const int moveId = q.isValid() ? q.value(1).toInt() : 0;
        q.finish();
        constexpr int rounds = 200;
        t.restart();
        for (int i = 0; i < rounds; ++i) {
            TDataUtil::Transaction tx(db);
            ChangeLogRows entries = EntryLogRows(db), moves = MovementLogRows(db);
            entries.before(entryId);
            moves.before(moveId);
            QStringList touched, lines;
            entries.describe(touched, lines);
            moves.describe(touched, lines);
            AppendChangeLog(dat, QStringLiteral("แก้ไขรับเงิน"), QStringLiteral("B%1 D%2").arg(entryId).arg(moveId),
                            QStringLiteral("B%1 แก้ไข\n  RECEIVE: 250000 → 260000\n  RESERV4: 250000 → 260000\nD%2 แก้ไข\n  RECEIVE: 250000 → 260000")
                                .arg(entryId)
                                .arg(moveId));
        }
        const Figure all = ms(t);
        std::printf("%-60s %8.3f ms (cpu %7.3f)\n", "the change log's part of one save (its rows read, its row appended)",
                    all.wall / rounds, all.cpu / rounds);
        const qint64 logRows = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_CHANGELOG")).toLongLong();
        t.restart();
        const QStringList faults = CheckChangeLog(db);
        const Figure verified = ms(t);
        std::printf("%-60s %8.1f ms (cpu %7.1f)   %lld rows, %d faults\n", "the change log's chain verified", verified.wall, verified.cpu,
                    static_cast<long long>(logRows), int(faults.size()));
    }

    // The same saves with the change log kept and without it, taken in turns so both
    // meet the same machine: the median of each, and the pages written (each one a
    // synchronous write at commit).
    {
        g_scanned = &db;
        struct Side {
            std::vector<Figure> figures;
        };
        auto median = [](std::vector<Figure> v) {
            std::sort(v.begin(), v.end(), [](const Figure &a, const Figure &b) { return a.wall < b.wall; });
            return v[v.size() / 2];
        };
        auto compare = [&](const char *what, int rounds, const std::function<void()> &work) {
            Side with, without;
            for (int i = 0; i < 2 * rounds; ++i) {
                const bool on = i % 2 == 0;
                SetChangeLogKept(on);
                t.restart();
                work();
                (on ? with : without).figures.push_back(ms(t));
            }
            SetChangeLogKept(true);
            const Figure a = median(with.figures), b = median(without.figures);
            std::printf("%-60s with the log %7.2f ms (cpu %6.2f, %lld pages)   without %7.2f ms (cpu %6.2f, %lld pages)   "
                        "difference %+6.2f ms (%+.1f %%)\n",
                        what, a.wall, a.cpu, static_cast<long long>(a.written), b.wall, b.cpu, static_cast<long long>(b.written),
                        a.wall - b.wall, 100.0 * (a.wall - b.wall) / b.wall);
        };
        int n = 0;
        ReceiptInput atEnd = receipt;
        atEnd.date = QDate(fy - 543, 9, 30);
        compare("receipt into the bank at the year's end", 8, [&] {
            atEnd.billNo = QStringLiteral("L%1").arg(++n);
            ReceiptEntry(dat, {-1, big, 0}).Save(atEnd);
        });
        PaymentInput payAtEnd = pay;
        payAtEnd.date = QDate(fy - 543, 9, 30);
        compare("payment by cheque with tax by cheque", 4, [&] {
            payAtEnd.billNo = QStringLiteral("P%1").arg(++n);
            PaymentEntry(dat, {-1, big, 0}).Save(payAtEnd);
        });
        ReceiptInput atStart = receipt;
        atStart.date = QDate(fy - 543 - 1, 10, 1);
        compare("receipt into the bank at the year's start", 3, [&] {
            atStart.billNo = QStringLiteral("S%1").arg(++n);
            ReceiptEntry(dat, {-1, big, 0}).Save(atStart);
        });
        compare("RecalculateBalances, year already consistent", 2, [&] { RecalculateBalances(dat, 1, 0, 0); });
        g_scanned = nullptr;
    }

    t.restart();
    const auto drifts = CheckBalances(dat);
    row("check (recompute everything, compare)", ms(t));
    std::printf("  (%zu drifts)\n", drifts.size());
    return drifts.empty() ? 0 : 1;
}
