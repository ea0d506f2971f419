// Composes a long register (1,000 landscape pages of table rows, as the report builders
// lay them out), then writes it to a PDF file. Prints the time of each step and the
// peak memory.
//
//   bench_print [pages] [--keep FILE.pdf]

#include "printcontrol.h"
#include "printoutput.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

namespace {

// The kernel keeps this figure as a high-water mark for the process, so a later call can't return
// less than an earlier one. Linux gives it in kilobytes, hence the division by 1024 where it is
// printed as MB.
long peakRssKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Rows take these in turn by n % 6, so that divisor must match the number of texts. Their lengths
// differ on purpose of layout: the fourth is far longer than the rest.
const char *const kItems[] = {
    "ค่าวัสดุสำนักงาน กระดาษ ปากกา แฟ้มเอกสาร",
    "ค่าน้ำประปา ค่าไฟฟ้า ประจำเดือน",
    "ค่าตอบแทนวิทยากร อบรมครูเรื่องการจัดการเรียนรู้",
    "ยืมเงินไปราชการ ณ จังหวัดเชียงใหม่ เพื่อเข้าร่วมประชุมสัมมนาเชิงปฏิบัติการ ระยะเวลาสามวัน",
    "ดอกเบี้ยเงินฝากธนาคาร",
    "ซ่อมแซมครุภัณฑ์คอมพิวเตอร์",
};

// Needs the columns to exist already, since it asks for their edges. It leaves the plain 14 point
// font set, which the rows after it are printed in.
void tableHead(TPrintControl &pc)
{
    pc.SetFont(QStringLiteral("AngsanaUPC"), 16, fsBold, 0);
    pc.WriteLineCenter(QStringLiteral("ทะเบียนคุมเงินนอกงบประมาณ  ปีงบประมาณ  2567"));
    pc.NewLineAndHalf();
    pc.WriteLineCenter(QStringLiteral("หน่วย โรงเรียนบ้านน้ำใสวิทยา  สังกัด สำนักงานเขตพื้นที่การศึกษา"));
    pc.NewLineAndHalf();
    pc.SetFont(QStringLiteral("AngsanaUPC"), 14, fsBold, 0);
    // Taken before the head row moves the position down, so the rule and the head's column lines
    // start at the same height.
    const double top = pc.GetY();
    pc.DrawLine(1, pc.ColumnLeft(1), top, pc.ColumnRight(pc.ColumnCount()), top);
    pc.PrintColumnArray({1, 2, 3, 4, 5, 6, 7}, {baCenter, baCenter, baCenter, baCenter, baCenter, baCenter, baCenter},
                        {QStringLiteral("ที่"), QStringLiteral("วันที่"), QStringLiteral("เลขที่เอกสาร"),
                         QStringLiteral("รายการ"), QStringLiteral("รับ"), QStringLiteral("จ่าย"),
                         QStringLiteral("คงเหลือ")});
    pc.DrawColumnLines(1, 7, top, true);
    pc.SetFont(QStringLiteral("AngsanaUPC"), 14, fsPlain, 0);
}

// Expects an amount of zero or more; the running balance is passed as its absolute value. 1234567
// gives "12,345.67".
QString money(long long satang)
{
    const QString s = QString::number(satang / 100);
    QString grouped;
    for (int i = 0; i < s.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: in "12345" that is at i =
        // 2, giving "12,345". The i > 0 test keeps "123" from starting with one.
        if (i > 0 && (s.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += s[i];
    }
    return grouped + QStringLiteral(".%1").arg(satang % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object is built, which picks its platform then. A value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    int pages = 1000;
    QString keep;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--keep") && i + 1 < argc)
            keep = QString::fromLocal8Bit(argv[++i]);
        else
            pages = arg.toInt();
    }

    QElapsedTimer timer;
    timer.start();
    TPrintControl pc(std::make_unique<TVirtualPage>());
    // The row loop breaks pages itself, because each page needs its column lines closed and a new
    // head.
    pc.SetAutoPaging(false);
    pc.SetOrientation(poLandscape);
    pc.SetTitle(QStringLiteral("Quillobook"));
    pc.SetMargins(0.5, 0.5, 0.5, 0.5);
    pc.SetPageNumber(true);
    pc.SetPageNumberInformation(QStringLiteral("หน้า"), baRight, 0.5, QStringLiteral("AngsanaUPC"), 14,
                                fsPlain, 0xC0C0C0);
    pc.BeginDoc();
    pc.CreateColumns({0.6, 1.0, 1.4, 3.8, 1.3, 1.3, 1.3});
    tableHead(pc);
    double pageTop = pc.GetY();
    long long balance = 0;
    long rows = 0;
    for (long n = 1; pc.PageCount() <= pages; ++n) {
        // Room for two lines is checked before the row is printed. The column lines must be drawn
        // before NewPage, while the finished page is still current.
        if (pc.GetY() + 2 * pc.LineHeight() > pc.BottomLimit()) {
            pc.DrawColumnLines(1, 7, pageTop, true);
            // The last page is closed like the others, and row n is neither printed nor counted.
            if (pc.PageCount() == pages)
                break;
            pc.NewPage();
            tableHead(pc);
            pageTop = pc.GetY();
        }
        // Fixed formulas give the same rows on each run. Row 1 receives 7919 satang (79.19); row 3
        // pays 314187 (3,141.87), taking the balance from 23757 to -290430, printed as 2,904.30.
        const long long in = (n % 3 == 0) ? 0 : (n * 7919) % 5000000;
        const long long out = (n % 3 == 0) ? (n * 104729) % 3000000 : 0;
        balance += in - out;
        pc.PrintColumnArray({1, 2, 3, 4, 5, 6, 7}, {baCenter, baCenter, baLeft, baLeft, baRight, baRight, baRight},
                            {QString::number(n),
                             QStringLiteral("%1 ต.ค. 67").arg(1 + n % 28),
                             QStringLiteral("บจ %1/2567").arg(n),
                             QString::fromUtf8(kItems[n % 6]),
                             in ? money(in) : QString(), out ? money(out) : QString(),
                             money(balance < 0 ? -balance : balance)});
        ++rows;
    }
    // End the document by hand so the pages stay for the PDF: stamp the last page.
    pc.SetPreviewHandler([&](TPrintControl &done) {
        // Read first, so counting the operations below isn't included in the compose time.
        const double composeSeconds = timer.nsecsElapsed() / 1e9;
        size_t ops = 0;
        for (int p = 1; p <= done.PageCount(); ++p)
            ops += done.Pages().Page(p).ops.size();
        std::printf("pages              %d\n", done.PageCount());
        std::printf("table rows         %ld\n", rows);
        std::printf("drawing operations %zu\n", ops);
        std::printf("compose            %.3f s\n", composeSeconds);
        std::printf("peak RSS composed  %.1f MB\n", peakRssKb() / 1024.0);

        // The directory and its file are deleted when the handler returns, so the size is read
        // inside it. A file named with --keep stays.
        QTemporaryDir dir;
        const QString path = keep.isEmpty() ? dir.filePath(QStringLiteral("bench.pdf")) : keep;
        QElapsedTimer pdfTimer;
        pdfTimer.start();
        QString error;
        if (!WritePdf(done.Pages(), path, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return;
        }
        std::printf("write PDF          %.3f s (%.1f MB)\n", pdfTimer.nsecsElapsed() / 1e9,
                    QFileInfo(path).size() / 1048576.0);
    });
    pc.EndDoc();
    // Any rise over the composed figure is memory needed after composing.
    std::printf("peak RSS           %.1f MB\n", peakRssKb() / 1024.0);
    return 0;
}
