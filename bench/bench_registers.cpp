// Composes the balance summary (report kind 8) of a year with enough activities for about
// 1,000 pages, and the register of one activity with 20,000 entries (about 800 pages),
// through PrintReport as the program runs it, then writes each to a PDF file. Prints the
// time of each step and the peak memory.
//
//   bench_registers [pages] [--keep FILE.pdf] [--register-entries N]
//
// With --saves, times instead the saves of the side registers on a large year: a state
// revenue receipt into a bank (at the year's end and on its first day), its edit and its
// delete, and a new contract guarantee, each the median of a few rounds.
//
//   bench_registers --saves [entries]

#include "datfrm.h"
#include "format.h"
#include "generate.h"
#include "guaranteeregister.h"
#include "maintenance.h"
#include "posting.h"
#include "printoutput.h"
#include "printreport.h"
#include "reportbench.h"
#include "revenueregister.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {


// One activity with n entries over the year: receipts, expenses and bank transfers.
TActivityRef addBusyActivity(TDatFrm &dat, int n)
{
    TDataUtil &db = dat.Util();
    TDataUtil::Transaction tx(db);
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_REGIS1 (RNAME, CASH, BANK, GOVEN, FLAGS) VALUES ('กิจกรรมใหญ่', 0, 0, 0, 0)"));
    const int r1 = int(db.LastID(QStringLiteral("TB_REGIS1")));
    QSqlQuery q = db.Prepare(QStringLiteral(
        "INSERT INTO TB_BUDGET (R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, DEBT, MCODE, MATCH, CASH, BANK, GOVEN, "
        "RESERV1, RESERV2, RESERV3, RESERV4, MATNAME, TID, FLAGX, FLAGS) VALUES (?, 0, ?, ?, ?, CAST(? AS BIGINT)*0.0001, 0, ?, "
        "CAST(? AS BIGINT)*0.0001, 0, 0, 0, ?, 0, 0, CAST(? AS BIGINT)*0.0001, ' ', 0, 0, ?)"));
    const QDate first(2024, 10, 1);
    for (int i = 0; i < n; ++i) {
        const int kind = i % 5 == 0 ? 1 : (i % 7 == 0 ? 3 : 2);
        const qint64 amount = (qint64(i) * 7919 % 500000 + 100) * 100;
        q.bindValue(0, r1);
        q.bindValue(1, QStringLiteral("บจ %1/68").arg(i + 1));
        q.bindValue(2, DateToKey(first.addDays(i * 365 / n)));
        q.bindValue(3, QStringLiteral("รายการที่ %1 ค่าวัสดุการเรียนการสอน").arg(i + 1));
        q.bindValue(4, kind == 1 ? amount * 6 : 0);
        q.bindValue(5, kind == 2 ? 4 : 0);
        q.bindValue(6, kind == 2 ? amount : 0);
        q.bindValue(7, kind == 3 ? 1 : 0);
        q.bindValue(8, amount);
        q.bindValue(9, kind);
        db.Exec(q);
    }
    Ledger(dat).RecalcActivity(r1, 0, 0);
    tx.commit();
    return {r1, 0};
}

struct Measured {
    int pages = 0;
    qint64 composeMs = 0, pdfMs = 0;
    double megabytes = 0;
};

// Runs the kind through PrintReport into a PDF file; false on a failure (printed).
bool measure(TDatFrm &dat, int kind, ReportParams params, const QString &pdf, Measured &m)
{
    QElapsedTimer timer;
    QString error;
    bool written = false;
    TReportHost host;
    host.device = [] { return std::make_unique<TVirtualPage>(); };
    host.paper = QStringLiteral("A4");
    host.output = [&](TPrintControl &pc) {
        m.composeMs = timer.elapsed();
        m.pages = pc.PageCount();
        timer.restart();
        written = WritePdf(pc.Pages(), pdf, &error);
        m.pdfMs = timer.elapsed();
    };
    timer.start();
    const TReportResult r = PrintReport(kind, params, dat, host);
    if (r.status != TReportResult::Printed || !written) {
        std::fprintf(stderr, "failed: %s %s\n", qPrintable(r.message), qPrintable(error));
        return false;
    }
    m.megabytes = QFileInfo(pdf).size() / 1048576.0;
    return true;
}

void report(const char *what, const Measured &m)
{
    std::printf("%s: %d pages\n", what, m.pages);
    std::printf("  compose (read + lay out): %lld ms (goal < 3000)\n", static_cast<long long>(m.composeMs));
    std::printf("  PDF: %lld ms (goal < 3000), %.1f MB\n", static_cast<long long>(m.pdfMs), m.megabytes);
}

double medianMs(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The side registers' saves on a generated year of `entries` entries.
int benchSaves(int entries)
{
    QTemporaryDir dir;
    TDatFrm dat(dir.path(), QStringLiteral(QUILLO_PROGRAM_DIR));
    dat.OpenYear(2568);
    QElapsedTimer timer;
    timer.start();
    GenerateOptions g;
    g.entries = entries;
    g.seed = 2568;
    g.bankAccounts = 10;
    g.revenueMovements = entries / 25;
    const GenerateResult r = GenerateSampleYear(dat, g);
    TDataUtil &db = dat.Util();
    const int bank = db.Scalar(QStringLiteral("SELECT FIRST 1 BKID FROM TB_DEPOSIT GROUP BY BKID ORDER BY COUNT(*) DESC")).toInt();
    const int bankRows = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_DEPOSIT WHERE BKID=?"), {bank}).toInt();
    const int type = db.Scalar(QStringLiteral("SELECT FIRST 1 ID FROM TB_RREWD ORDER BY ID")).toInt();
    std::printf("year: %d entries, %d bank movements (%d on the account used), %d revenue movements (%lld ms)\n", r.entries,
                r.bankMovements, bankRows, r.revenueMovements, static_cast<long long>(timer.elapsed()));

    RevenueRegister revenue(dat);
    GuaranteeRegister guarantees(dat);
    const QDate first(2024, 10, 1), last(2025, 9, 30);
    auto receipt = [&](const QDate &date, const char *amount) {
        RevenueReceiptInput in;
        in.billNo = QStringLiteral("รด.บ");
        in.date = date;
        in.typeId = type;
        in.amountText = QString::fromLatin1(amount);
        in.script = QStringLiteral("รับเงินทดสอบ");
        in.bank = true;
        in.bankId = bank;
        return in;
    };
    std::vector<double> atEnd, atStart, edit, remove, guarantee;
    auto timed = [&](std::vector<double> &into, const auto &op) {
        timer.restart();
        const SaveResult s = op();
        into.push_back(timer.nsecsElapsed() / 1e6);
        if (!s.ok) {
            std::fprintf(stderr, "refused: %s\n", qPrintable(s.refusal.message));
            std::exit(1);
        }
        return s.id;
    };
    for (int round = 0; round < 5; ++round) {
        const int end = timed(atEnd, [&] { return revenue.Receive(-1, receipt(last, "250")); });
        const int start = timed(atStart, [&] { return revenue.Receive(-1, receipt(first, "120.50")); });
        RevenueReceiptInput changed = receipt(first.addDays(3), "130.25");
        timed(edit, [&] { return revenue.Receive(start, changed); });
        timed(remove, [&] { return revenue.Delete(start); });
        revenue.Delete(end);
        GuaranteeInput gi;
        gi.billNo = QStringLiteral("ปก.%1").arg(round + 1);
        gi.date = gi.since = QDate(2025, 3, 1);
        gi.end = QDate(2026, 3, 1);
        gi.script = QStringLiteral("หจก.ทดสอบ");
        gi.amountText = QStringLiteral("10000");
        timed(guarantee, [&] { return guarantees.Save(-1, gi); });
    }
    std::printf("state revenue receipt into a bank, new at the year's end: %.1f ms\n", medianMs(atEnd));
    std::printf("the same dated the year's first day: %.1f ms\n", medianMs(atStart));
    std::printf("its edit (amount and date): %.1f ms\n", medianMs(edit));
    std::printf("its delete: %.1f ms\n", medianMs(remove));
    std::printf("new contract guarantee: %.1f ms\n", medianMs(guarantee));
    // the saves must leave every stored balance as a full rebuild has it
    const std::vector<Drift> drifts = CheckBalances(dat);
    std::printf("check after the saves: %zu stored balances differ from a rebuild\n", drifts.size());
    return drifts.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1 && QLatin1String(argv[1]) == QLatin1String("--saves"))
        return benchSaves(argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 50000);
    int pages = 1000, registerEntries = 20000;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--keep") && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--register-entries") && i + 1 < argc)
            registerEntries = QString::fromLocal8Bit(argv[++i]).toInt();
        else
            pages = arg.toInt();
    }

    QTemporaryDir dir;
    TDatFrm dat(dir.path(), QStringLiteral(QUILLO_PROGRAM_DIR));
    dat.OpenYear(2568);
    QElapsedTimer timer;
    timer.start();
    GenerateOptions g;
    g.entries = 5000;
    GenerateSampleYear(dat, g);
    // About 27 rows fit an A4 page under the head, fewer where a name takes two lines:
    // a main activity with 26 sub-activities fills about 1.4 pages.
    const int mains = std::max(1, pages * 7 / 10);
    addActivities(dat, mains, 26);
    std::printf("year: %d main activities with 26 sub-activities each, 5,000 entries (%lld ms)\n", mains,
                static_cast<long long>(timer.elapsed()));

    const QString pdf = keep.isEmpty() ? dir.filePath(QStringLiteral("kind8.pdf")) : keep;
    Measured summary;
    if (!measure(dat, 8, ReportParams(), pdf, summary))
        return 1;
    report("kind 8", summary);

    timer.restart();
    const TActivityRef busy = addBusyActivity(dat, registerEntries);
    std::printf("one activity with %d entries (%lld ms)\n", registerEntries, static_cast<long long>(timer.elapsed()));
    ReportParams params;
    params.StartDate = QDate(2024, 10, 1);
    params.EndDate = QDate(2025, 9, 30);
    params.Activity = busy;
    Measured reg;
    if (!measure(dat, RegisterKind(1, 0), params, dir.filePath(QStringLiteral("register.pdf")), reg))
        return 1;
    report("register of one activity", reg);
    std::printf("peak RSS: %.1f MB\n", peakRssKb() / 1024.0);
    return 0;
}
