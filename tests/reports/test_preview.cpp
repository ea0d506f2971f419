/*
 * Drives the preview window the way a user would, with simulated clicks and keys, and checks the
 * page, zoom, grid and PDF results it reports. Each test first calls open, which composes a
 * document, leaves it open, and hands the control's raw pointer to a new preview. Widgets are then
 * reached by object name, so the strings used here must match the names set inside the window.
 * Messages the preview raises land in a list that the PDF test reads.
 */
#include "pdftools.h"
#include "preview.h"
#include "printcontrol.h"
#include "printdevices.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A control holding `pages` composed pages (the document left open, as the preview
// finds it).
std::unique_ptr<TPrintControl> composed(int pages, bool withText = true)
{
    auto pc = std::make_unique<TPrintControl>(std::make_unique<TVirtualPage>());
    pc->SetTitle(QStringLiteral("Quillobook"));
    pc->SetShowProgress(false);
    pc->SetMargins(0.5, 0.5, 0.5, 0.5);
    pc->BeginDoc();
    pc->SetFont(QStringLiteral("AngsanaUPC"), 16, fsBold, 0);
    for (int n = 1; n <= pages; ++n) {
        // BeginDoc has already opened page 1, so three pages take only two NewPage calls.
        if (n > 1)
            pc->NewPage();
        if (withText)
            pc->WriteLineCenter(QStringLiteral("ทะเบียนคุมเงิน หน้าที่ %1").arg(n));
    }
    // EndDoc must not be called here: it empties the page list once its handler returns, and the
    // preview would have nothing to show.
    return pc;
}

class PreviewTest : public ::testing::Test {
protected:
    void open(int pages, bool withText = true)
    {
        InstallPrintWindows();   // the program's progress window and messages
        pc = composed(pages, withText);
        preview = std::make_unique<TPreview>(pc.get());
        preview->SetMessageHook([this](const QString &m) { messages << m; });
        preview->show();
        // Delivers the pending show, layout and paint events, so viewport sizes and the first
        // thumbnails exist before a test looks at them.
        QCoreApplication::processEvents();
    }
    // Looks the widget up by object name and by type; T may be a base class, which is how click
    // and enabled serve push buttons and tool buttons alike. A failed lookup is reported with the
    // name that was searched for.
    template <class T> T *child(const char *name) const
    {
        T *w = preview->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char *button) { QTest::mouseClick(child<QAbstractButton>(button), Qt::LeftButton); }
    QString pageNum() const { return child<QLineEdit>("PageNum")->text(); }
    bool enabled(const char *button) const { return child<QAbstractButton>(button)->isEnabled(); }

    // Declared before the preview because members are destroyed in reverse order: the preview
    // holds a plain pointer to this control and has to go first.
    std::unique_ptr<TPrintControl> pc;
    std::unique_ptr<TPreview> preview;
    QStringList messages;
};

} // namespace

TEST_F(PreviewTest, OnePageDocumentOpensWithNavigationDisabled)
{
    open(1);
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("ภาพตัวอย่างก่อนพิมพ์ . . ."));
    EXPECT_EQ(preview->CurrentPage(), 1);
    // The only page is both first and last, so neither direction has anywhere to go.
    for (const char *b : {"FirstBtn", "PrevBtn", "NextBtn", "LastBtn"})
        EXPECT_FALSE(enabled(b)) << b;
    EXPECT_EQ(pageNum(), "1");
    EXPECT_EQ(child<QLabel>("PageCount")->text(), "of 1 page(s).");
    EXPECT_EQ(child<QPushButton>("PrintBtn")->text(), QStringLiteral("พิมพ์"));
    EXPECT_EQ(child<QPushButton>("CloseBtn")->text(), QStringLiteral("ยกเลิก"));
    EXPECT_FALSE(preview->Grid());
}

TEST_F(PreviewTest, BrowsesWithButtonsKeysAndThumbnails)
{
    open(5);
    EXPECT_EQ(child<QLabel>("PageCount")->text(), "of 5 page(s).");
    click("NextBtn");
    EXPECT_EQ(preview->CurrentPage(), 2);
    EXPECT_TRUE(enabled("PrevBtn"));
    click("LastBtn");
    EXPECT_EQ(preview->CurrentPage(), 5);
    EXPECT_EQ(pageNum(), "5");
    EXPECT_FALSE(enabled("NextBtn"));
    EXPECT_FALSE(enabled("LastBtn"));

    // The page keys have to work from the scroll area and from the page number field alike; at
    // page 5 of 5 a further PageDown changes nothing.
    QTest::keyClick(child<QScrollArea>("PreviewBox"), Qt::Key_PageDown);
    EXPECT_EQ(preview->CurrentPage(), 5);
    QTest::keyClick(child<QScrollArea>("PreviewBox"), Qt::Key_PageUp);
    EXPECT_EQ(preview->CurrentPage(), 4);
    QTest::keyClick(child<QLineEdit>("PageNum"), Qt::Key_PageDown);
    EXPECT_EQ(preview->CurrentPage(), 5);

    auto *thumb = child<QListView>("Thumb");
    QTest::keyClick(thumb, Qt::Key_Down);   // on the last page: stays
    EXPECT_EQ(preview->CurrentPage(), 5);
    QTest::keyClick(thumb, Qt::Key_Up);
    EXPECT_EQ(preview->CurrentPage(), 4);
    // Rows count from 0 and pages from 1, so page 4 is row 3.
    EXPECT_EQ(thumb->currentIndex().row(), 3);

    // Picking the third thumbnail.
    thumb->selectionModel()->setCurrentIndex(thumb->model()->index(2, 0),
                                             QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(preview->CurrentPage(), 3);
    EXPECT_EQ(pageNum(), "3");
    EXPECT_EQ(thumb->model()->index(2, 0).data().toString(), QStringLiteral("หน้า 3"));

    click("FirstBtn");
    EXPECT_EQ(preview->CurrentPage(), 1);
    EXPECT_FALSE(enabled("FirstBtn"));
}

TEST_F(PreviewTest, TypedPageIsKeptWithinTheDocument)
{
    open(5);
    struct Case { const char *typed; int page; };
    const Case cases[] = {{"abc", 1}, {"", 1}, {"0", 1}, {"-3", 1}, {"2.7", 2},
                          {" 4 ", 4}, {"999", 5}, {"3", 3}};
    auto *edit = child<QLineEdit>("PageNum");
    for (const Case &c : cases) {
        // Starting each case from page 5 shows that the typed text was acted on: had "abc" been
        // ignored, the page would still be 5 instead of 1.
        click("LastBtn");
        edit->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(preview->CurrentPage(), c.page) << c.typed;
        // The field is rewritten with the page actually reached, so "2.7" turns into "2" and "999"
        // into "5".
        EXPECT_EQ(edit->text(), QString::number(c.page)) << c.typed;
    }
}

TEST_F(PreviewTest, ThumbnailsAreDrawnOnlyWhenSeen)
{
    open(200);
    TThumbModel *model = preview->ThumbModel();
    EXPECT_EQ(model->rowCount(), 200);
    // A4 less a quarter inch all round, 160 pixels wide.
    EXPECT_EQ(model->ThumbSize(), QSize(160, int(160 * (6716.0 / 4661.0))));
    // The paint events handled in open have drawn the rows in view; staying under 20 of 200 shows
    // that the rest wait until they are scrolled to.
    EXPECT_GT(model->RenderedCount(), 0);
    EXPECT_LT(model->RenderedCount(), 20);
    child<QLineEdit>("PageNum")->setText(QStringLiteral("150"));
    QTest::keyClick(child<QLineEdit>("PageNum"), Qt::Key_Return);
    // The jump scrolls the list, but its rows are drawn only when paint events run. The higher
    // bound of 40 leaves room for a second screenful, not for the pages skipped between.
    QCoreApplication::processEvents();
    EXPECT_EQ(preview->CurrentPage(), 150);
    EXPECT_LT(model->RenderedCount(), 40);
}

TEST_F(PreviewTest, ZoomStepsAndLimits)
{
    open(2);
    click("FullBtn");
    const int viewportHeight = child<QScrollArea>("PreviewBox")->viewport()->height();
    QSize size = preview->PageSize();
    EXPECT_EQ(size.height(), viewportHeight - 30);
    EXPECT_NEAR(double(size.height()) / size.width(), 7016.0 / 4961.0, 0.01);

    QWidget *page = child<QWidget>("PreviewImg");
    // One step changes each side by int(side * 0.35) / 2, truncating twice: a width of 405 gives
    // int(141.75) = 141, then 70, so 475.
    QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(preview->PageSize(),
              QSize(size.width() + int(size.width() * 0.35) / 2,
                    size.height() + int(size.height() * 0.35) / 2));

    // Enlarging stops at four times the real size.
    const int maxWidth = int(4961.0 / 600 * preview->logicalDpiX() * TPreview::kMaxZoom);
    // Thirty steps of roughly 17 percent multiply the size more than a hundredfold, enough to run
    // into the limit. At 96 dpi and a factor of 4 that limit is int(8.268 * 96 * 4) = 3175 pixels.
    for (int i = 0; i < 30; ++i)
        preview->ZoomAt(QPoint(5, 5), true);
    EXPECT_EQ(preview->PageSize().width(), maxWidth);
    EXPECT_NEAR(double(preview->PageSize().height()) / preview->PageSize().width(),
                7016.0 / 4961.0, 0.01);

    // Reducing goes down by steps until a side of a few pixels stops shrinking.
    size = preview->PageSize();
    QTest::mouseClick(page, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(preview->PageSize(),
              QSize(size.width() - int(size.width() * 0.35) / 2,
                    size.height() - int(size.height() * 0.35) / 2));
    for (int i = 0; i < 80; ++i)
        preview->ZoomAt(QPoint(1, 1), false);
    size = preview->PageSize();
    // A width of 6 still loses int(2.1) / 2 = 1 pixel, but 5 loses int(1.75) / 2 = 0, so shrinking
    // comes to rest there and never reaches zero.
    EXPECT_LE(size.width(), 5);
    EXPECT_GT(size.width(), 0);
    preview->ZoomAt(QPoint(1, 1), false);
    EXPECT_EQ(preview->PageSize(), size);

    click("WidthBtn");
    EXPECT_EQ(preview->PageSize().width(),
              child<QScrollArea>("PreviewBox")->viewport()->width() - 30);
}

TEST_F(PreviewTest, GridMarksEveryWholeInch)
{
    // A page without text keeps glyph pixels out of the grey count.
    open(1, false);
    click("FullBtn");
    // Count the pixel columns and rows that are mostly the grid's grey.
    auto count = [&](bool columns) {
        const QImage image = child<QWidget>("PreviewImg")->grab().toImage();
        const QRgb grey = qRgb(0xC0, 0xC0, 0xC0);
        const int outer = columns ? image.width() : image.height();
        const int inner = columns ? image.height() : image.width();
        int lines = 0;
        for (int i = 0; i < outer; ++i) {
            int hits = 0;
            for (int j = 0; j < inner; ++j) {
                if ((columns ? image.pixel(i, j) : image.pixel(j, i)) == (grey | 0xff000000))
                    ++hits;
            }
            // A fifth of the length is enough to count as a line: a column between two vertical
            // rules meets grey only where horizontal rules cross it.
            if (hits > inner / 5)
                ++lines;
        }
        return lines;
    };
    EXPECT_EQ(count(true), 0);
    click("GridBtn");
    EXPECT_TRUE(preview->Grid());
    // A4 is 8.27 by 11.69 inches: 8 and 11 lines, plus the printable area's two edges.
    EXPECT_EQ(count(true), 8 + 2);
    EXPECT_EQ(count(false), 11 + 2);
}

// Printing from the preview needs a printer: tests/reports/test_systemprint.cpp prints
// onto a print service of its own.

TEST_F(PreviewTest, SavesThePagesAsPdf)
{
    open(3);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("ledger"));
    // The hook returns a name without an extension; saving adds ".pdf", as the next check expects.
    preview->SetSaveFileHook([&] { return base; });
    click("PdfBtn");
    EXPECT_EQ(PdfPageCount(base + QStringLiteral(".pdf")), 3);
    EXPECT_TRUE(messages.isEmpty());

    preview->SetSaveFileHook([&] { return dir.filePath(QStringLiteral("missing/dir/x.pdf")); });
    click("PdfBtn");
    // The folder does not exist, so writing fails and exactly one message, naming the file, is
    // raised.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains(QStringLiteral("x.pdf")));

    preview->SetSaveFileHook([] { return QString(); });   // cancelled
    click("PdfBtn");
    EXPECT_EQ(messages.size(), 1);
}
