// Paper through the system's print service: a report composed on a generated year is
// printed from its preview's print command onto the default printer of a CUPS scheduler
// of the tests' own (a PDF queue), and what the queue wrote is compared with the composed
// pages. Without any printer the print command says so.

#include "cupsserver.h"
#include "generate.h"
#include "pdftools.h"
#include "preview.h"
#include "printcontrol.h"
#include "printdevices.h"
#include "printreport.h"
#include "reportfixture.h"
#include "tempyear.h"

#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A year with a register long enough for a page range in its middle.
struct GeneratedYear {
    GeneratedYear()
    {
        GenerateOptions g;
        g.entries = 400;
        g.seed = 11;
        GenerateSampleYear(year.dat(), g);
    }
    TempYear year;
};

TempYear &year()
{
    static GeneratedYear y;
    return y.year;
}

// The voucher register of the year (portrait, several pages).
constexpr int kKind = 15;

// Composes the report on the paper and runs `use` with its preview open over the pages,
// as the program shows them.
void withPreview(const QString &paper, const std::function<void(TPrintControl &, TPreview &)> &use)
{
    ReportParams params;
    const auto [start, end] = FiscalYearDates(year().year());
    params.StartDate = start;
    params.EndDate = end;
    TReportHost host;
    host.device = [] { return std::make_unique<TVirtualPage>(600, 0.25); };
    host.paper = paper;
    bool shown = false;
    host.output = [&](TPrintControl &pc) {
        TPreview preview(&pc);
        preview.show();
        QCoreApplication::processEvents();
        use(pc, preview);
        shown = true;
    };
    const TReportResult r = PrintReport(kKind, params, year().dat(), host);
    ASSERT_EQ(r.status, TReportResult::Printed) << r.message.toStdString();
    ASSERT_TRUE(shown);
}

void clickPrint(TPreview &preview)
{
    QPushButton *print = preview.findChild<QPushButton *>(QStringLiteral("PrintBtn"));
    ASSERT_NE(print, nullptr);
    QTest::mouseClick(print, Qt::LeftButton);
}

// What of a text survives the print service's PDF: the Thai consonants. A printer's PDF
// (Qt's writer) stores a tone mark, and the consonants ญ and ฐ before a lower vowel, as the
// font's positioned variants, which extract as private-use characters; the queue's
// PostScript step draws some figures as glyph pictures without their characters.
QString core(const QString &text)
{
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0E01 && u <= 0x0E2E && u != 0x0E0D && u != 0x0E10)
            out.append(c);
    }
    return out;
}

// The runs of a composed page whose consonants and digits the extracted page lacks.
QStringList missingRuns(const TPageList &doc, int page, const QString &extracted)
{
    const QString text = core(extracted);
    QStringList missing;
    for (const QString &run : PageTexts(doc, page)) {
        const QString wanted = core(run);
        if (!wanted.isEmpty() && !text.contains(wanted))
            missing << run;
    }
    return missing;
}

} // namespace

TEST(SystemPrint, WithoutAnyPrinterThePrintCommandSaysSo)
{
    // A print service without a queue, or none at all: no printer either way.
    if (CupsServer *server = CupsServer::instance())
        server->removeQueue();
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().isEmpty());
    InstallPrintWindows();
    withPreview(QStringLiteral("A4"), [](TPrintControl &, TPreview &preview) {
        bool dialog = false;
        QStringList messages;
        preview.SetPrintDialogHook([&](QPrinter &) { return dialog = true; });
        preview.SetMessageHook([&](const QString &m) { messages << m; });
        clickPrint(preview);
        EXPECT_FALSE(dialog) << "the print dialog opened without a printer";
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().contains(QStringLiteral("ไม่พบเครื่องพิมพ์"))) << messages.first().toStdString();
        EXPECT_TRUE(preview.isVisible());
    });
}

// Pages 2 to 3 in two copies, on A4 and on Letter: the queue's file holds the range twice,
// a whole set after the other, on the report's paper, with the text of the composed pages.
TEST(SystemPrint, ARangeInTwoCopiesComesOutOfTheDefaultQueue)
{
    REQUIRE_CUPS_SERVER(server);
    QString why;
    ASSERT_TRUE(server->addPdfQueue(&why)) << why.toStdString();
    ASSERT_EQ(QPrinterInfo::defaultPrinterName(), server->queue());
    InstallPrintWindows();
    struct Case { const char *paper; QSizeF points; };
    const Case cases[] = {{"A4", {595.3, 841.9}}, {"Letter", {612, 792}}};
    int files = int(server->writtenFiles().size());
    for (const Case &c : cases) {
        const QString paper = QString::fromLatin1(c.paper);
        SCOPED_TRACE(c.paper);
        TPageList pages;
        withPreview(paper, [&](TPrintControl &pc, TPreview &preview) {
            ASSERT_GE(pc.PageCount(), 3);
            pages = pc.Pages();
            QStringList messages;
            bool dialog = false;
            preview.SetMessageHook([&](const QString &m) { messages << m; });
            preview.SetPrintDialogHook([&](QPrinter &printer) {
                dialog = true;
                // The dialog opens on the default printer, with the report's paper.
                EXPECT_EQ(printer.outputFormat(), QPrinter::NativeFormat);
                EXPECT_EQ(printer.printerName(), server->queue());
                EXPECT_EQ(printer.pageLayout().pageSize().id(), pages.Page(1).geometry.pageSize.id());
                printer.setPrintRange(QPrinter::PageRange);
                printer.setFromTo(2, 3);
                printer.setCopyCount(2);
                return true;
            });
            clickPrint(preview);
            EXPECT_TRUE(dialog);
            EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
        });
        if (pages.Count() < 3)
            continue;
        ASSERT_TRUE(server->waitForFiles(++files, 180)) << "the queue wrote no file:\n" << server->logTail().toStdString();
        const QString file = server->writtenFiles().last();
        ASSERT_EQ(PdfPageCount(file), 4) << file.toStdString();
        const QStringList texts = PdfRawText(file).split(QLatin1Char('\f'));
        ASSERT_GE(texts.size(), 4);
        for (int sheet = 1; sheet <= 4; ++sheet) {
            SCOPED_TRACE(sheet);
            const QSizeF size = PdfPageSize(file, sheet);
            EXPECT_NEAR(size.width(), c.points.width(), 1.0);
            EXPECT_NEAR(size.height(), c.points.height(), 1.0);
            const int page = sheet % 2 == 1 ? 2 : 3;   // 2, 3, 2, 3
            const QStringList missing = missingRuns(pages, page, texts[sheet - 1]);
            EXPECT_TRUE(missing.isEmpty()) << "page " << page << " lacks: "
                                           << missing.join(QStringLiteral(" | ")).toStdString();
            // ... and is not the other page of the range.
            EXPECT_FALSE(missingRuns(pages, 5 - page, texts[sheet - 1]).isEmpty());
        }
    }
    server->removeQueue();
}

// The print dialog's choice of a file instead of the printer (and its cancel button).
TEST(SystemPrint, PrintsAllPagesOrARangeOnTheChosenPrinter)
{
    REQUIRE_CUPS_SERVER(server);
    QString why;
    ASSERT_TRUE(server->addPdfQueue(&why)) << why.toStdString();
    InstallPrintWindows();
    withPreview(QStringLiteral("A4"), [&](TPrintControl &pc, TPreview &preview) {
        const int count = pc.PageCount();
        ASSERT_GE(count, 3);
        QTemporaryDir dir;
        struct Case { bool accept; bool range; int from, to; int wantPages; const char *folder; };
        const Case cases[] = {{true, true, 2, 3, 2, ""}, {true, false, 0, 0, count, ""},
                              {false, true, 2, 3, -1, ""}, {true, false, 0, 0, -1, "missing/"}};
        int n = 0;
        QStringList messages;
        preview.SetMessageHook([&](const QString &m) { messages << m; });
        for (const Case &c : cases) {
            messages.clear();
            const QString path = dir.filePath(QStringLiteral("%1print%2.pdf").arg(QLatin1String(c.folder)).arg(++n));
            preview.SetPrintDialogHook([&](QPrinter &printer) {
                // The dialog opens on all pages, 1 to the page count.
                EXPECT_EQ(printer.fromPage(), 1);
                EXPECT_EQ(printer.toPage(), count);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(path);
                if (c.range) {
                    printer.setPrintRange(QPrinter::PageRange);
                    printer.setFromTo(c.from, c.to);
                }
                return c.accept;
            });
            clickPrint(preview);
            SCOPED_TRACE(n);
            if (c.wantPages < 0) {
                EXPECT_FALSE(QFile::exists(path));
            } else {
                EXPECT_EQ(PdfPageCount(path), c.wantPages);
                EXPECT_NEAR(PdfPageSize(path).width(), 595.3, 1.0);
            }
            // A file that cannot be written is named in a message; nothing else is said.
            if (c.accept && *c.folder) {
                ASSERT_EQ(messages.size(), 1);
                EXPECT_TRUE(messages.first().contains(QStringLiteral("พิมพ์ไม่สำเร็จ"))) << messages.first().toStdString();
                EXPECT_TRUE(messages.first().contains(path)) << messages.first().toStdString();
            } else {
                EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
            }
            EXPECT_TRUE(preview.isVisible());
        }
    });
    server->removeQueue();
}

// The test program talks only to its own print service, from its first call on.
int main(int argc, char **argv)
{
    UseTestPrintService();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
