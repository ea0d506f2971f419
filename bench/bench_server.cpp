// One save over a local Firebird server connection beside the same save on the embedded
// engine, on years generated alike; then one desk, and four desks at once, saving receipts
// into one activity and one bank account.
// Prints figures; runs its own server as the server tests do.
#include "datfrm.h"
#include "fbserver.h"
#include "generate.h"
#include "maintenance.h"
#include "operation.h"
#include "paymententry.h"
#include "receiptentry.h"
#include "tempyear.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Sorts its own copy, so the caller's times keep the order they were taken in. An even count gives
// the upper of the two middle values (of 4 values the third smallest), and no values give 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Nearest rank, rounded up: 100 values at 95 give (9500 + 99) / 100 - 1 = 94, the 95th smallest.
// At 100 the index is the last one, so the slowest save comes from here too. At 0 nothing is
// subtracted, since the unsigned index would wrap below zero.
double percentile(std::vector<double> v, int pct)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, (v.size() * size_t(pct) + 99) / 100 - (pct > 0 ? 1 : 0));
    return v[at];
}

// Figures of one runDesks call, times in milliseconds. The desk threads add to saves and givenUp
// under a lock; total and conflicts are set only after the threads are joined. A save that was
// given up has its time in saves as well.
struct DesksRun {
    int desks = 0;
    double total = 0;
    std::vector<double> saves;   // each save's time, as the officer waits for it
    int conflicts = 0;
    int givenUp = 0;
};

// `desks` desks, each its own connection and thread, each saving `saves` receipts of
// 1,000 into activity 1 and bank account `bank`: dated the year's last day (as a counter's
// day goes, each receipt after those before it) or with dates spread over the year (each
// save moves the balances of the later rows of the activity and the account).
DesksRun runDesks(const QString &appDir, int bank, int desks, int saves, const char *prefix, bool spread)
{
    DesksRun run;
    run.desks = desks;
    const int conflictsBefore = OperationConflicts();
    std::mutex lock;
    QElapsedTimer t;
    // Runs from before the first thread starts until the last has ended, so the total also holds
    // each desk's opening of the year.
    t.start();
    std::vector<std::thread> threads;
    for (int d = 0; d < desks; ++d) {
        // d is captured by value, as the loop changes it while the threads run. The rest is
        // captured by reference, which holds because the threads are joined before this function
        // returns.
        threads.emplace_back([&, d] {
            TDatFrm dat(appDir, QStringLiteral(QUILLO_PROGRAM_DIR));
            dat.OpenYear(2568);
            for (int i = 0; i < saves; ++i) {
                ReceiptInput r;
                // Prefix, desk and counter make the number unique within the run, such as M2-17,
                // and main later counts the stored receipts of a run by its prefix.
                r.billNo = QStringLiteral("%1%2-%3").arg(QLatin1String(prefix)).arg(d).arg(i);
                // Save 10 of desk 1 falls on day (370 + 11) % 360 = 21, which is 22 October 2024.
                // The offset stays below 360, so no date passes 25 September 2025, and as 37 and
                // 360 share no factor, a desk meets 360 different days before one repeats.
                r.date = spread ? QDate(2024, 10, 1).addDays((i * 37 + d * 11) % 360) : QDate(2025, 9, 30);
                r.amountText = QStringLiteral("1000");
                r.fund = FundBank;
                r.bankId = bank;
                QElapsedTimer one;
                one.start();
                bool gaveUp = false;
                try {
                    ReceiptEntry(dat, {-1, 1, 0}).Save(r);
                } catch (const ConcurrentUpdate &) {
                    gaveUp = true;
                }
                // The desks share run, so its vector and counter change only under the lock, which
                // is taken once the save is over and so is never held during one.
                std::lock_guard<std::mutex> g(lock);
                run.saves.push_back(ms(one));
                run.givenUp += gaveUp;
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    run.total = ms(t);
    run.conflicts = OperationConflicts() - conflictsBefore;
    return run;
}

struct SaveTimes {
    double open = 0, receipt = 0, payment = 0;
    double receiptStatements = 0, paymentStatements = 0;   // through TDataUtil, per save
};

// Generates the year in `appDir` and times saves on its busiest activity and account.
SaveTimes measure(const QString &appDir, int entries, int rounds)
{
    SaveTimes s;
    TDatFrm dat(appDir, QStringLiteral(QUILLO_PROGRAM_DIR));
    QElapsedTimer t;
    dat.OpenYear(2568);
    GenerateOptions g;
    g.entries = entries;
    g.seed = 2568;
    g.bankAccounts = 5;
    GenerateSampleYear(dat, g);
    // Dropping the connection that generated the year makes the next OpenYear a fresh open of a
    // filled year, which is what s.open times.
    dat.Util().Disconnect();
    t.start();
    dat.OpenYear(2568);
    s.open = ms(t);
    TDataUtil &db = dat.Util();
    const int big = db.Scalar(QStringLiteral("SELECT FIRST 1 R1ID FROM TB_BUDGET GROUP BY R1ID ORDER BY COUNT(*) DESC")).toInt();
    const int bank = db.Scalar(QStringLiteral("SELECT FIRST 1 BKID FROM TB_DEPOSIT GROUP BY BKID ORDER BY COUNT(*) DESC")).toInt();
    std::vector<double> receipts, payments;
    for (int i = 0; i < rounds; ++i) {
        ReceiptInput r;
        r.billNo = QStringLiteral("S%1").arg(i);
        r.date = QDate(2025, 9, 30);
        r.amountText = QStringLiteral("250000");
        r.fund = FundBank;
        r.bankId = bank;
        qint64 before = db.statementCount();
        t.restart();
        ReceiptEntry(dat, {-1, big, 0}).Save(r);
        receipts.push_back(ms(t));
        // Overwritten each round, so the count kept is that of the last round, while the times are
        // medians over all rounds.
        s.receiptStatements = double(db.statementCount() - before);
        PaymentInput p;
        p.billNo = QStringLiteral("P%1").arg(i);
        p.date = QDate(2025, 9, 30);
        p.amountText = QStringLiteral("10700");
        p.categoryId = 4;
        p.mode = PayCheque;
        p.bankId = bank;
        // Even numbers go to the payment and odd ones to its tax cheque: round 3 uses 1000006 and
        // 1000007, so no number comes twice.
        p.chequeNo = QStringLiteral("%1").arg(1000000 + 2 * i);
        p.taxWithheld = true;
        p.taxText = QStringLiteral("107");
        p.taxChequeNo = QStringLiteral("%1").arg(1000001 + 2 * i);
        p.script = QStringLiteral("bench");
        before = db.statementCount();
        t.restart();
        PaymentEntry(dat, {-1, big, 0}).Save(p);
        payments.push_back(ms(t));
        s.paymentStatements = double(db.statementCount() - before);
    }
    s.receipt = median(receipts);
    s.payment = median(payments);
    return s;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int entries = 5000, rounds = 9, desksSaves = 100;
    bool desks = true;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--entries") && i + 1 < args.size())
            entries = args[++i].toInt();
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args[++i].toInt();
        else if (args[i] == QLatin1String("--desk-saves") && i + 1 < args.size())
            desksSaves = args[++i].toInt();
        else if (args[i] == QLatin1String("--no-desks"))
            desks = false;
    }
    FbServer *server = FbServer::instance();
    if (!server) {
        std::printf("%s\n", qPrintable(FbServer::skipReason()));
        return 1;
    }
    QTemporaryDir local, remote;
    // Has to come before measure opens the folder: measure gets only a path, so this file is what
    // sends the second run to the server.
    server->writeConnectFile(remote.path(), server->newDataFolder());
    std::printf("year of %d generated entries; median of %d saves on the busiest activity and account\n", entries, rounds);
    const SaveTimes e = measure(local.path(), entries, rounds);
    const SaveTimes s = measure(remote.path(), entries, rounds);
    std::printf("%-44s %12s %12s %8s\n", "", "embedded", "server", "ratio");
    const auto row = [](const char *what, double a, double b) { std::printf("%-44s %9.1f ms %9.1f ms %7.1fx\n", what, a, b, b / a); };
    row("open the year", e.open, s.open);
    row("receipt into the bank (one save)", e.receipt, s.receipt);
    row("cheque payment with tax by cheque (one save)", e.payment, s.payment);
    const auto count = [](const char *what, double a, double b) { std::printf("%-44s %12.0f %12.0f\n", what, a, b); };
    count("statements of one receipt", e.receiptStatements, s.receiptStatements);
    count("statements of one cheque payment", e.paymentStatements, s.paymentStatements);
    if (!desks)
        return 0;

    // desks, each its own connection, saving receipts into one activity and one account
    const int bank = [&] {
        TDatFrm dat(remote.path(), QStringLiteral(QUILLO_PROGRAM_DIR));
        dat.OpenYear(2568);
        return dat.Util().Scalar(QStringLiteral("SELECT FIRST 1 ID FROM TB_BANK ORDER BY ID")).toInt();
    }();
    // The five runs fill the same year one after the other, each under its own bill number letter.
    // The last repeats the first with up to 1,000 more receipts stored (100 + 400 + 100 + 400 at
    // the default), to tell the cost of added rows from that of desks working at once.
    const DesksRun alone = runDesks(remote.path(), bank, 1, desksSaves, "S", false);
    const DesksRun four = runDesks(remote.path(), bank, 4, desksSaves, "M", false);
    const DesksRun aloneSpread = runDesks(remote.path(), bank, 1, desksSaves, "T", true);
    const DesksRun fourSpread = runDesks(remote.path(), bank, 4, desksSaves, "N", true);
    const DesksRun again = runDesks(remote.path(), bank, 1, desksSaves, "U", false);
    std::printf("%-44s %9s %9s %9s %9s %9s %9s\n", "receipts into one activity and account", "in all", "median",
                "95th pct", "slowest", "run again", "given up");
    for (const DesksRun *r : {&alone, &four, &aloneSpread, &fourSpread, &again})
        std::printf("%d desk(s) x %d, %-26s %6.0f ms %6.1f ms %6.1f ms %6.1f ms %9d %9d\n", r->desks, desksSaves,
                    r == &again ? "the last day, once more" : r == &alone || r == &four ? "dated the year's last day" : "dates spread over the year", r->total,
                    median(r->saves), percentile(r->saves, 95), percentile(r->saves, 100), r->conflicts, r->givenUp);
    {
        TDatFrm dat(remote.path(), QStringLiteral(QUILLO_PROGRAM_DIR));
        dat.OpenYear(2568);
        TDataUtil &db = dat.Util();
        // Covers the whole server year, including what measure and the single-desk runs stored in
        // it.
        const YearCheck check = CheckYear(dat);
        // With 100 saves a desk and 3 given up, 397 rows are expected. A lower stored count means
        // lost saves, and fewer distinct numbers than stored rows means a receipt entered twice.
        for (const auto &[prefix, run] : {std::pair{"M", &four}, std::pair{"N", &fourSpread}}) {
            const QString starting = QStringLiteral(" WHERE BILLNO STARTING WITH '%1'").arg(QLatin1String(prefix));
            const qint64 stored = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_BUDGET") + starting).toLongLong();
            const qint64 distinct = db.Scalar(QStringLiteral("SELECT COUNT(DISTINCT BILLNO) FROM TB_BUDGET") + starting).toLongLong();
            std::printf("4 desks, %s: %lld of %d saves stored, %lld distinct\n",
                        run == &four ? "dated the year's last day" : "dates spread over the year", (long long)stored,
                        4 * desksSaves - run->givenUp, (long long)distinct);
        }
        std::printf("check %s (%zu drifts, %lld faults)\n", check.clean() ? "clean" : "NOT CLEAN", check.drifts.size(),
                    (long long)check.faults.size());
    }
    return 0;
}
