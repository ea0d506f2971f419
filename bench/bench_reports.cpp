// Composes the balance summary (report kind 8) of a year with enough activities for about
// 1,000 pages, through PrintReport as the program runs it, then writes it to a PDF file.
// Prints the time of each step and the peak memory. With "cashbook": the cash book (kind
// 13) of a whole year of N entries (50,000 by default, about 2,000 pages) instead.
//
//   bench_reports [pages] [--keep FILE.pdf]
//   bench_reports cashbook [entries] [--keep FILE.pdf]

#include "cashbook.h"
#include "datfrm.h"
#include "generate.h"
#include "printoutput.h"
#include "printreport.h"
#include "reportbench.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace {

// Processor time of this process so far (user + system), in ms: on a shared machine the
// wall-clock figures include the time other processes held the processor.
long long cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000LL
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}


// Composes report `kind` on A4 through PrintReport, writes the PDF and prints the figures.
int measure(int kind, ReportParams params, TDatFrm &dat, const QString &pdf)
{
    QElapsedTimer timer;
    qint64 composeMs = 0, pdfMs = 0, paintedMs = 0, paintedSize = 0;
    long long composeCpu = 0, pdfCpu = 0, paintedCpu = 0, cpu = 0;
    int composed = 0;
    QString error;
    bool written = false;
    TReportHost host;
    host.device = [] { return std::make_unique<TVirtualPage>(); };
    host.paper = QStringLiteral("A4");
    host.output = [&](TPrintControl &pc) {
        composeMs = timer.elapsed();
        composeCpu = cpuMs() - cpu;
        composed = pc.PageCount();
        timer.restart();
        cpu = cpuMs();
        written = WritePdf(pc.Pages(), pdf, &error);
        pdfMs = timer.elapsed();
        pdfCpu = cpuMs() - cpu;
        // The same pages through the painter's PDF writer, to compare with.
        const QString painted = pdf + QStringLiteral(".painted.pdf");
        timer.restart();
        cpu = cpuMs();
        if (WritePdf(pc.Pages(), painted, &error, 1, 0, TPdfRenderer::Painter)) {
            paintedMs = timer.elapsed();
            paintedCpu = cpuMs() - cpu;
            paintedSize = QFileInfo(painted).size();
        }
        QFile::remove(painted);
    };
    timer.start();
    cpu = cpuMs();
    const TReportResult r = PrintReport(kind, params, dat, host);
    if (r.status != TReportResult::Printed || !written) {
        std::fprintf(stderr, "failed: %s %s\n", qPrintable(r.message), qPrintable(error));
        return 1;
    }
    std::printf("kind %d: %d pages\n", kind, composed);
    std::printf("compose (read + lay out): %lld ms, processor %lld ms (goal < 3000)\n",
                static_cast<long long>(composeMs), composeCpu);
    std::printf("PDF, searchable text: %lld ms, processor %lld ms (goal < 3000), %.1f MB\n",
                static_cast<long long>(pdfMs), pdfCpu, QFileInfo(pdf).size() / 1048576.0);
    std::printf("PDF, painter's writer: %lld ms, processor %lld ms, %.1f MB (text/painter: time %.2f, size %.2f)\n",
                static_cast<long long>(paintedMs), paintedCpu, paintedSize / 1048576.0,
                paintedMs > 0 ? double(pdfMs) / paintedMs : 0.0,
                paintedSize > 0 ? double(QFileInfo(pdf).size()) / paintedSize : 0.0);
    std::printf("peak RSS: %.1f MB\n", peakRssKb() / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int pages = 1000;
    int entries = 50000;
    bool cashBook = false;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--keep") && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("cashbook"))
            cashBook = true;
        else
            (cashBook ? entries : pages) = arg.toInt();
    }

    QTemporaryDir dir;
    TDatFrm dat(dir.path(), QStringLiteral(QUILLO_PROGRAM_DIR));
    dat.OpenYear(2568);
    QElapsedTimer timer;
    timer.start();
    GenerateOptions g;
    if (cashBook) {
        g.entries = entries;
        GenerateSampleYear(dat, g);
        std::printf("year: %d entries (%lld ms)\n", entries, static_cast<long long>(timer.elapsed()));
        ReportParams params;
        std::tie(params.StartDate, params.EndDate) = FiscalYearDates(2568);
        timer.restart();
        TCashBook book(dat.Util(), dat.Settings.Reward, params.StartDate, params.EndDate);
        size_t days = 0;
        book.ForEachDay([&](const TCashBookDay &) { ++days; });
        std::printf("computation alone: %zu days in %lld ms\n", days, static_cast<long long>(timer.elapsed()));
        return measure(13, params, dat, keep.isEmpty() ? dir.filePath(QStringLiteral("kind13.pdf")) : keep);
    }
    g.entries = 5000;
    GenerateSampleYear(dat, g);
    // About 27 rows fit an A4 page under the head, fewer where a name takes two lines:
    // a main activity with 26 sub-activities fills about 1.4 pages.
    const int mains = std::max(1, pages * 7 / 10);
    addActivities(dat, mains, 26);
    std::printf("year: %d main activities with 26 sub-activities each, 5,000 entries (%lld ms)\n", mains,
                static_cast<long long>(timer.elapsed()));
    return measure(8, ReportParams(), dat, keep.isEmpty() ? dir.filePath(QStringLiteral("kind8.pdf")) : keep);
}
