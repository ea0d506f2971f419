/*
 * Builds small documents in memory, sends their pages to PDF files, and reads those files back to
 * check page count, paper size and text. The document() helper makes the pages, which go out
 * either through WritePdf or through PrintRange with a QPdfWriter as the device. Page placement is
 * checked on bare geometry, with no document at all. A fake progress object takes the place of the
 * progress display and records its calls in a log held by the test.
 */
#include "pdftools.h"
#include "printcontrol.h"
#include "printoutput.h"

#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kTitle = QStringLiteral("ทะเบียนคุมเงินนอกงบประมาณ");

// The print control gets this object through a factory as a unique_ptr, so the test keeps no hold
// on it. The results therefore go into a Log owned by the test, which must live as long as the
// fake is in use.
struct FakeProgress : TPrintProgress {
    struct Log {
        QString caption;
        // -1 is a count Start is not expected to pass, so finding it afterwards shows that Start
        // never ran.
        int steps = -1;
        int stepped = 0;
        bool finished = false;
    };
    FakeProgress(Log *log, int cancelAfter) : log(log), cancelAfter(cancelAfter) {}
    void Start(const QString &caption, int steps) override
    {
        log->caption = caption;
        log->steps = steps;
    }
    void Step() override { ++log->stepped; }
    // Zero means never cancel. With cancelAfter 2 the answer turns true once the second Step is
    // logged and stays true, since stepped only grows.
    bool Cancelled() const override { return cancelAfter > 0 && log->stepped >= cancelAfter; }
    void Finish() override { log->finished = true; }
    Log *log;
    int cancelAfter;
};

// A document of `pages` pages, each titled and numbered.
std::unique_ptr<TPrintControl> document(int pages, TPrinterOrientation orientation = poPortrait)
{
    auto pc = std::make_unique<TPrintControl>(std::make_unique<TVirtualPage>());
    pc->SetOrientation(orientation);
    pc->SetTitle(QStringLiteral("Quillobook"));
    pc->SetMargins(0.5, 0.5, 0.5, 0.5);
    pc->SetPageNumber(true);
    pc->SetPageNumberInformation(QStringLiteral("หน้า"), baRight, 0.5, QStringLiteral("AngsanaUPC"), 14,
                                 fsPlain, 0xC0C0C0);
    pc->BeginDoc();
    for (int n = 1; n <= pages; ++n) {
        // BeginDoc has already opened page 1, so a new page is needed only from the second on.
        // Without the test there would be one page too many.
        if (n > 1)
            pc->NewPage();
        pc->SetFont(QStringLiteral("AngsanaUPC"), 16, fsBold, 0);
        pc->SetY(1.0);
        pc->WriteLineCenter(kTitle);
        pc->NewLine();
        pc->SetFont(QStringLiteral("AngsanaUPC"), 14, fsPlain, 0);
        pc->WriteLine(QStringLiteral("แผ่นที่ %1 ผู้ใช้เงิน น้ำประปา ค่าไฟฟ้า").arg(n));
    }
    return pc;
}

} // namespace

TEST(PagePlacement, KeepsPlaceAndScalesOnlyUniformly)
{
    TPageGeometry a4;   // A4 with a quarter inch all round
    a4.paperWidth = 8.268;
    a4.paperHeight = 11.693;
    a4.left = a4.top = 0.25;
    // Half an inch is the two quarter-inch margins together, giving 7.768 by 11.193 inches.
    a4.printableWidth = 8.268 - 0.5;
    a4.printableHeight = 11.693 - 0.5;

    struct Case {
        const char *what;
        // QRectF takes left, top, width and height, so the letter case reaches to 0.25 + 8.0 =
        // 8.25 on the right.
        QRectF sheet;          // what the sheet can print, inches
        QPointF origin;
        double scale;
    };
    const Case cases[] = {
        {"same sheet", QRectF(0.25, 0.25, 7.768, 11.193), {0.25, 0.25}, 1.0},
        {"whole sheet printable", QRectF(0, 0, 8.268, 11.693), {0.25, 0.25}, 1.0},
        {"narrower hardware margins", QRectF(0.17, 0.17, 7.928, 11.353), {0.25, 0.25}, 1.0},
        // Letter is wider but shorter: shrunk by the height ratio in both directions.
        {"letter", QRectF(0.25, 0.25, 8.0, 10.5), {0.25, 0.25}, 10.5 / 11.193},
        // Bigger hardware margin, same size: moved in, never stretched.
        {"wider left margin", QRectF(0.4, 0.25, 7.868, 11.193), {0.4, 0.25}, 1.0},
    };
    for (const Case &c : cases) {
        const TPlacement p = PlacePage(a4, c.sheet);
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(p.scale, c.scale, 1e-9);
        EXPECT_NEAR(p.origin.x(), c.origin.x(), 1e-9);
        EXPECT_NEAR(p.origin.y(), c.origin.y(), 1e-9);
        // Whatever happens, the page stays inside what the sheet can print.
        EXPECT_LE(p.origin.x() + a4.printableWidth * p.scale, c.sheet.right() + 0.005);
        // The letter case ends exactly on the limit: 0.25 + 11.193 * (10.5 / 11.193) = 10.75. The
        // tolerance keeps floating-point rounding from failing it.
        EXPECT_LE(p.origin.y() + a4.printableHeight * p.scale, c.sheet.bottom() + 0.005);
    }
}

TEST(PdfOutput, WritesEveryPageWithItsThaiText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto pc = document(2);
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    ASSERT_TRUE(WritePdf(pc->Pages(), path, &error)) << error.toStdString();
    EXPECT_EQ(PdfPageCount(path), 2);
    const QSizeF size = PdfPageSize(path, 1);
    // PDF sizes are in points, 72 to the inch: 8.268 * 72 is about 595.3 and 11.693 * 72 about
    // 841.9.
    EXPECT_NEAR(size.width(), 595.3, 1.0);
    EXPECT_NEAR(size.height(), 841.9, 1.0);

    const QString text = PdfText(path);
    const QString consonants = ThaiConsonants(text);
    // The title is written once on each of the two pages. Both sides pass through ThaiConsonants,
    // so like is compared with like.
    EXPECT_EQ(consonants.count(ThaiConsonants(kTitle)), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2"))) << text.toStdString();
    // Nothing left beside the file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.pdf")});
}

TEST(PdfOutput, HonoursOrientationPerPageAndRanges)
{
    QTemporaryDir dir;
    auto pc = document(1, poPortrait);
    // Page 1 is already open and stays portrait; the change shows from the next NewPage on.
    pc->SetOrientation(poLandscape);
    pc->NewPage();
    pc->WriteLine(kTitle);
    pc->NewPage();
    const QString path = dir.filePath(QStringLiteral("mixed.pdf"));
    ASSERT_TRUE(WritePdf(pc->Pages(), path));
    EXPECT_EQ(PdfPageCount(path), 3);
    EXPECT_LT(PdfPageSize(path, 1).width(), PdfPageSize(path, 1).height());
    EXPECT_NEAR(PdfPageSize(path, 2).width(), 841.9, 1.0);
    EXPECT_NEAR(PdfPageSize(path, 2).height(), 595.3, 1.0);

    const QString part = dir.filePath(QStringLiteral("part.pdf"));
    // Pages 2 and 3 of the document become pages 1 and 2 of this file, so its first page is a
    // landscape one.
    ASSERT_TRUE(WritePdf(pc->Pages(), part, nullptr, 2, 3));
    EXPECT_EQ(PdfPageCount(part), 2);
    EXPECT_GT(PdfPageSize(part, 1).width(), PdfPageSize(part, 1).height());
}

TEST(PdfOutput, UnwritablePathIsAClearError)
{
    QTemporaryDir dir;
    auto pc = document(1);
    const QString missingDir = dir.filePath(QStringLiteral("no/such/dir/report.pdf"));
    // Two ways to fail: a folder that does not exist, and a path that is itself a folder.
    for (const QString &path : {missingDir, dir.path()}) {
        // Declared inside the loop so that a message from the first path cannot satisfy the check
        // for the second.
        QString error;
        EXPECT_FALSE(WritePdf(pc->Pages(), path, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(missingDir));

    // A file already there stays as it was when there is nothing to write.
    const QString existing = dir.filePath(QStringLiteral("old.pdf"));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    // Closing flushes the text to disk, so WritePdf meets a file that really has content.
    f.close();
    TPageList empty;
    QString error;
    EXPECT_FALSE(WritePdf(empty, existing, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile again(existing);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("old"));
}

TEST(Printing, PrintRangeOntoADevice)
{
    struct Case {
        int from, to;
        int cancelAfter;
        int wantPages;        // -1: nothing printed at all
        bool wantCancelMessage;
    };
    const Case cases[] = {
        {3, 5, 0, 3, false},
        {1, 5, 0, 5, false},
        {4, 9, 0, 2, false},     // past the end: up to the last page
        {1, 5, 2, 2, true},      // cancelled while the second page goes out
        {0, 5, 0, -1, false},
        {6, 9, 0, -1, false},
        {3, 2, 0, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " cancel " << c.cancelAfter);
        QTemporaryDir dir;
        auto pc = document(5);
        QStringList messages;
        FakeProgress::Log log;
        pc->SetMessageHandler([&](const QString &m) { messages << m; });
        pc->SetProgressFactory([&] { return std::make_unique<FakeProgress>(&log, c.cancelAfter); });
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        {
            // The inner block destroys the writer before the file is examined below.
            QPdfWriter writer(path);
            pc->PrintRange(c.from, c.to, &writer);
        }
        if (c.wantPages < 0) {
            EXPECT_EQ(log.steps, -1);
            // A missing file and an empty one both count as nothing printed.
            EXPECT_FALSE(QFile::exists(path) && QFile(path).size() > 0);
            continue;
        }
        EXPECT_EQ(log.caption, "Prepare printing");
        // The announced total is the range cut to the five pages, so 4..9 gives 5 - 4 + 1 = 2.
        // Cancelling does not lower it: 1..5 stopped after two pages still announces 5, while
        // stepped is 2.
        EXPECT_EQ(log.steps, std::min(c.to, 5) - c.from + 1);
        EXPECT_EQ(log.stepped, c.wantPages);
        EXPECT_TRUE(log.finished);
        EXPECT_EQ(PdfPageCount(path), c.wantPages);
        EXPECT_EQ(messages, c.wantCancelMessage
                      ? QStringList{QStringLiteral("Printing query to be cancel!")}
                      : QStringList{});
    }
}

TEST(Printing, WithoutAPrinterNothingHappens)
{
    auto pc = document(2);
    FakeProgress::Log log;
    pc->SetProgressFactory([&] { return std::make_unique<FakeProgress>(&log, 0); });
    // Neither call names a device. The untouched step count shows progress was never started, and
    // the document keeps its two pages.
    pc->PrintAll();
    pc->PrintRange(1, 2);
    EXPECT_EQ(log.steps, -1);
    EXPECT_EQ(pc->PageCount(), 2);
}
