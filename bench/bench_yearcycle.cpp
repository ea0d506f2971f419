// The year cycle on a large year: closing a generated year of 50,000 entries (payments,
// loans and revenue included) into the next one, and saving the opening entries of the
// new year once. Prints figures; run by hand (bench_yearcycle [--entries N]).
#include "datfrm.h"
#include "generate.h"
#include "generatepayments.h"
#include "openingentries.h"
#include "yearclosing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {
double ms(QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int entries = 50000;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("--entries") && i + 1 < args.size())
            entries = args[++i].toInt();
    QTemporaryDir dir;
    TDatFrm dat(dir.path(), QStringLiteral(QUILLO_PROGRAM_DIR));
    dat.OpenYear(2568);
    GenerateOptions g;
    g.entries = entries;
    g.seed = 2568;
    g.bankAccounts = 10;
    QElapsedTimer t;
    t.start();
    GenerateSampleYear(dat, g);
    GeneratePayments(dat, 2568, 120);
    std::printf("generated %lld entries, %lld loans in %.0f ms\n",
                dat.Util().Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_BUDGET")).toLongLong(),
                dat.Util().Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_DEBT")).toLongLong(), ms(t));

    // Taken after the counts above, so that only the closing's own statements on this connection
    // are counted; work done through another TDataUtil does not show here.
    const qint64 before = dat.Util().statementCount();
    t.restart();
    // The closing date is the day after 30 September 2025, the last day of 2568, and 2569 names
    // the year being opened. The result carries the path of the new file, whose size is printed
    // below.
    const ClosingResult r = YearClosing(dat).Close({QStringLiteral("ปิด 1"), QDate(2025, 10, 1), QStringLiteral("ยกยอด"), QStringLiteral("2569")});
    std::printf("close the year into 2569: %.1f ms (%d opening entries, %lld statements read on the open year, new file %.1f MB)\n",
                ms(t), r.openingEntries, static_cast<long long>(dat.Util().statementCount() - before),
                QFileInfo(r.target).size() / 1e6);

    // A second TDatFrm on the same folder, so the first keeps 2568 open. The timer restarts after
    // construction, which leaves only OpenYear in the figure.
    TDatFrm next(dir.path(), QStringLiteral(QUILLO_PROGRAM_DIR));
    t.restart();
    next.OpenYear(2569);
    std::printf("open the new year: %.1f ms\n", ms(t));
    OpeningEntries ope(next);
    t.restart();
    const OpeningData d = ope.Load();
    std::printf("load its opening entries: %.1f ms\n", ms(t));
    t.restart();
    // Gets the data exactly as Load returned it, so the time is that of a save without changes. A
    // refusal is printed after the time, and main still returns 0.
    const SaveResult s = ope.Save(d);
    std::printf("save them again unchanged: %.1f ms%s\n", ms(t), s.ok ? "" : " (refused)");
    return 0;
}
