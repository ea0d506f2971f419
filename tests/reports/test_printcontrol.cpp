/*
 * Composes documents on a virtual 600 dpi sheet and checks the operations recorded for each page,
 * without a printer. A test normally calls begin, writes through the control, then reads the
 * operations back from the page list and compares them in inches. Recorded positions start at the
 * printable area's corner, so paperX and paperY add the offsets before comparing with paper
 * positions. Nothing is recorded unless a document is open, and EndDoc empties the pages, so they
 * are read before it or copied inside the preview handler. The final test compares a whole page's
 * text dump with a stored file.
 */
#include "pagelist.h"
#include "printcontrol.h"
#include "printoutput.h"

#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// About 0.0017 inch, the usual tolerance below; several checks that combine a position with a
// measured width allow two of these.
constexpr double kPx = 1.0 / 600;   // one device pixel of the virtual sheet, inches

// A sheet whose device cannot be asked anything.
class FailingDevice : public TPrintDevice {
public:
    QStringList PaperNames() const override { return {}; }
    QString CurrentPaper() const override { return QString(); }
    // Returns false without touching the metrics, which forces the control onto its own defaults.
    bool Setup(const QString &, TPrinterOrientation, const QString &, TDeviceMetrics *) override
    {
        return false;
    }
    QPagedPaintDevice *Printer() override { return nullptr; }
};

class Compose : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 600 dpi with a quarter inch unprintable on each side, that is 0.25 * 600 = 150 pixels of
        // offset.
        pc = std::make_unique<TPrintControl>(std::make_unique<TVirtualPage>(600, 0.25));
        pc->SetMessageHandler([this](const QString &m) { messages << m; });
        pc->SetShowProgress(false);
    }

    // Begins an A4 document with half-inch margins and the report font.
    void begin(int size = 14)
    {
        // SetMargins also moves Y to the top margin, so composition starts at 0.5 inch. BeginDoc
        // then opens page 1, and the font is set for everything that follows.
        pc->SetMargins(0.5, 0.5, 0.5, 0.5);
        pc->BeginDoc();
        pc->SetFont(QStringLiteral("AngsanaUPC"), size, fsPlain, 0);
    }

    // Collects the operations of one kind in recording order; page 0 stands for the last page. The
    // result holds copies, so it stays valid while the test goes on writing.
    std::vector<TPageOp> ops(TOpKind kind, int page = 0) const
    {
        std::vector<TPageOp> out;
        const TPageList &doc = pc->Pages();
        for (const TPageOp &op : doc.Page(page ? page : doc.Count()).ops) {
            if (op.kind == kind)
                out.push_back(op);
        }
        return out;
    }
    // Refers straight into the last page's list, which must hold at least one operation. Another
    // write may move the list's storage, so tests that need the operation for longer copy it.
    const TPageOp &lastOp() const
    {
        return pc->Pages().Page(pc->PageCount()).ops.back();
    }
    // Recorded positions are from the printable area's corner; these give the paper's.
    double paperX(double x) const { return x + pc->LeftOffsetPx() * kPx; }
    double paperY(double y) const { return y + pc->TopOffsetPx() * kPx; }
    // Width as laid out, marks included, unrounded.
    double exactWidth(const QString &text) const
    {
        return pc->PlainTextWidth(text);
    }

    std::unique_ptr<TPrintControl> pc;
    QStringList messages;
};

const QString kTitle = QStringLiteral("ทะเบียนคุมเงินนอกงบประมาณ");

} // namespace

// ---- device, paper and margins ---------------------------------------------------------

TEST_F(Compose, VirtualSheetIsA4WithItsPrintableArea)
{
    EXPECT_EQ(pc->XDPI(), 600);
    // 210 by 297 mm at 600 dpi: 210 / 25.4 * 600 = 4960.6 and 297 / 25.4 * 600 = 7015.7, rounded
    // to whole pixels.
    EXPECT_EQ(pc->PaperWidthPx(), 4961);
    EXPECT_EQ(pc->PaperHeightPx(), 7016);
    EXPECT_EQ(pc->LeftOffsetPx(), 150);
    EXPECT_EQ(pc->PrintableWidthPx(), 4961 - 300);
    // One unit of pen width is 2 pixels here, or 1/300 inch; RulesCarryTheirDownwardShift relies
    // on this.
    EXPECT_EQ(pc->LineWidthUnit(), 2);
    EXPECT_EQ(pc->PaperSize(), "A4");

    pc->SetOrientation(poLandscape);
    EXPECT_EQ(pc->PaperWidthPx(), 7016);
    EXPECT_EQ(pc->PaperHeightPx(), 4961);
    pc->SetPaperSize(QStringLiteral("Letter"));
    // Landscape set earlier survives the change of paper, so Letter comes out 11 wide by 8.5 high.
    EXPECT_NEAR(pc->PaperWidth(), 11.0, kPx);
    EXPECT_NEAR(pc->PaperHeight(), 8.5, kPx);
    pc->BeginDoc();
    EXPECT_EQ(pc->Pages().Page(1).geometry.orientation, QPageLayout::Landscape);

    pc->SetPaperSize(QStringLiteral("B4X"));
    // An unknown paper name raises one message and leaves the previous paper in force.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Paper B4X not support.")});
    EXPECT_EQ(pc->PaperSize(), "Letter");
}

TEST_F(Compose, DeviceThatCannotTellGivesLetterAt300Dpi)
{
    TPrintControl failing(std::make_unique<FailingDevice>());
    failing.SetOrientation(poLandscape);
    // With Setup failing, the change to landscape does not take hold and the orientation reads
    // portrait.
    EXPECT_EQ(failing.Orientation(), poPortrait);
    EXPECT_EQ(failing.XDPI(), 300);
    EXPECT_EQ(failing.YDPI(), 300);
    // Letter at the fallback resolution: 8.5 * 300 = 2550 and 11 * 300 = 3300. With no offsets
    // known, the whole width counts as printable.
    EXPECT_EQ(failing.PaperWidthPx(), 2550);
    EXPECT_EQ(failing.PaperHeightPx(), 3300);
    EXPECT_EQ(failing.PrintableWidthPx(), 2550);
    EXPECT_EQ(failing.LeftOffsetPx(), 0);
    // Composition still works.
    failing.BeginDoc();
    failing.WriteLine(kTitle);
    EXPECT_EQ(failing.Pages().Page(1).ops.size(), 1u);
}

TEST_F(Compose, MarginsFallBackToThePrintableOffsets)
{
    struct Case { double top, bottom, left, right; double wantTop, wantBottom, wantLeft, wantRight; };
    // The two axes are judged separately. Left 5 plus right 4 makes 9 inches, more than the 8.27
    // of the paper, so both side margins fall back to 0.25 while top and bottom keep 1.0; 6 plus 6
    // exceeds 11.69 in the same way.
    const double pw = 4961 * kPx, ph = 7016 * kPx;
    const Case cases[] = {
        {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5},
        {0, 0, 0, 0, 0.25, 0.25, 0.25, 0.25},                 // 0 is the offset
        {-1, -2, -1, -2, 0.25, 0.25, 0.25, 0.25},             // so is a negative margin
        {0.1, 1.0, 0.1, 1.0, 0.25, 1.0, 0.25, 1.0},           // never inside the offset
        {1.0, 1.0, 5.0, 4.0, 1.0, 1.0, 0.25, 0.25},           // wider than the paper
        {6.0, 6.0, 1.0, 1.0, 0.25, 0.25, 1.0, 1.0},           // taller than the paper
    };
    for (const Case &c : cases) {
        // A Y far off the sheet shows that SetMargins itself returns Y to the new top margin.
        pc->SetY(99);
        pc->SetMargins(c.top, c.bottom, c.left, c.right);
        SCOPED_TRACE(testing::Message() << c.top << " " << c.bottom << " " << c.left << " " << c.right);
        EXPECT_NEAR(pc->TopMargin(), c.wantTop, kPx);
        // BottomLimit and RightLimit are positions measured from the paper's top left corner, not
        // margin widths: a bottom margin of 0.5 gives 11.69 - 0.5 = 11.19.
        EXPECT_NEAR(pc->BottomLimit(), ph - c.wantBottom, kPx);
        EXPECT_NEAR(pc->LeftMargin(), c.wantLeft, kPx);
        EXPECT_NEAR(pc->RightLimit(), pw - c.wantRight, kPx);
        EXPECT_NEAR(pc->GetY(), c.wantTop, kPx);
    }
}

// ---- text placement ------------------------------------------------------------------------

TEST_F(Compose, TextIsPlacedInInchesFromThePaperCorner)
{
    begin();
    pc->WriteText(kTitle, 1.0, 2.0);
    const TPageOp op = lastOp();
    EXPECT_EQ(op.kind, TOpKind::Text);
    EXPECT_EQ(op.text, kTitle);
    EXPECT_NEAR(paperX(op.x1), 1.0, kPx);
    EXPECT_NEAR(paperY(op.y1), 2.0, kPx);
    // X ends just past the text, with a gap of 0.001 inch. The tight tolerance shows that the
    // cursor is not rounded to device pixels.
    EXPECT_NEAR(pc->GetX(), 1.0 + pc->TextWidth(kTitle) + 0.001, 1e-9);
    EXPECT_GT(pc->TextWidth(kTitle), 1.0);   // 14 point Thai, about 1.7 inches

    // A position outside the printable area is moved onto its corner.
    pc->WriteAt(QStringLiteral("x"), 0.1, 0.05);
    EXPECT_FLOAT_EQ(lastOp().x1, 0);
    EXPECT_FLOAT_EQ(lastOp().y1, 0);
    // Only the recorded position is moved onto the printable corner; the cursor keeps the 0.05
    // that was asked for.
    EXPECT_NEAR(pc->GetY(), 0.05, 1e-9);

    // An operation stores a font index into the page list's table, whose entry keeps both the
    // family asked for and the one it resolves to.
    const TFontDesc &font = pc->Pages().Font(op.font);
    EXPECT_EQ(font.family, "AngsanaUPC");
    EXPECT_EQ(font.resolved, "Laksaman");
    EXPECT_EQ(font.size, 14);
}

TEST_F(Compose, LinesAlignOnTheMargins)
{
    begin();
    pc->SetY(3.0);
    pc->WriteLine(kTitle);
    EXPECT_NEAR(paperX(lastOp().x1), 0.5, kPx);
    EXPECT_NEAR(paperY(lastOp().y1), 3.0, kPx);

    pc->WriteLineRight(kTitle);
    EXPECT_NEAR(paperX(lastOp().x1) + pc->TextWidth(kTitle), pc->RightLimit(), kPx);

    pc->WriteLineCenter(kTitle);
    // Centring is between the margins, not on the paper; with equal margins of 0.5 both give about
    // 4.13 inches.
    EXPECT_NEAR(paperX(lastOp().x1) + pc->TextWidth(kTitle) / 2,
                (pc->LeftMargin() + pc->RightLimit()) / 2, 2 * kPx);

    // Columns start at the left margin: column 2 runs from 0.5 + 1.0 = 1.5 to 3.5, so its centre
    // is 2.5.
    pc->CreateColumns({1.0, 2.0});
    pc->WriteColumn(2, kTitle);
    EXPECT_NEAR(paperX(lastOp().x1), 1.5, kPx);
    pc->WriteColumnCenter(2, kTitle);
    EXPECT_NEAR(paperX(lastOp().x1) + pc->TextWidth(kTitle) / 2, 2.5, 2 * kPx);
    // Right alignment in a column counts the marks too.
    const QString marked = QStringLiteral("ที่นี่ก็ได้");
    // Measured with PlainTextWidth, where the line tests above use TextWidth, which ignores the
    // marks. The text ends 0.01 inch inside the column's right edge at 3.5.
    pc->WriteColumnRight(2, marked);
    EXPECT_NEAR(paperX(lastOp().x1) + pc->PlainTextWidth(marked), 3.5 - 0.01, kPx);
}

TEST_F(Compose, ThaiMarksTakeNoWidth)
{
    const char32_t marks[] = {0x0E31, 0x0E34, 0x0E35, 0x0E37, 0x0E38, 0x0E39, 0x0E3A,
                              0x0E47, 0x0E48, 0x0E49, 0x0E4A, 0x0E4B, 0x0E4C, 0x0E4D};
    QString allMarks;
    for (char32_t m : marks)
        allMarks += QChar(char16_t(m));
    EXPECT_EQ(StripThaiMarks(allMarks), QString());
    // Vowels written beside a consonant keep their width.
    EXPECT_EQ(StripThaiMarks(QStringLiteral("เก็บน้ำ ะา")), QStringLiteral("เกบนำ ะา"));

    begin();
    // Text made up of marks alone measures exactly 0, a case FillText has to cope with when it
    // repeats a string.
    EXPECT_EQ(pc->TextWidth(allMarks), 0);
    EXPECT_EQ(pc->TextWidth(QStringLiteral("\u0E48\u0E49")), 0);
    EXPECT_EQ(pc->TextWidth(QStringLiteral("กิ่งไม้")), pc->TextWidth(QStringLiteral("กงไม")));
    EXPECT_GT(pc->TextWidth(QStringLiteral("กง")), 0);
}

TEST_F(Compose, FillTextReachesTheWidth)
{
    begin();
    const QString dots = pc->FillText(QStringLiteral("."), 2.0);
    // The result is the shortest run that reaches the width: with one dot fewer it falls below 2.0
    // inches.
    EXPECT_GE(pc->TextWidth(dots), 2.0);
    EXPECT_LT(pc->TextWidth(dots.chopped(1)), 2.0);
    // Repeating an empty string would never gain any width, so the result is empty.
    EXPECT_EQ(pc->FillText(QString(), 2.0), QString());
    // Marks alone never reach any width.
    EXPECT_EQ(pc->FillText(QStringLiteral("\u0E48"), 2.0), QString());
}

TEST_F(Compose, NothingIsWrittenWhileNoDocumentIsOpen)
{
    // The cursor can be moved without a document; the writes and the line after it must add no
    // page and leave X at 1.
    pc->SetXY(1, 1);
    pc->WriteText(kTitle, 2, 2);
    pc->WriteLine(kTitle);
    pc->DrawLine(1, 0, 0, 1, 1);
    EXPECT_EQ(pc->PageCount(), 0);
    EXPECT_EQ(pc->GetX(), 1);

    int previews = 0;
    // The handler runs inside EndDoc while both pages still exist; once EndDoc returns the count
    // is 0, so a preview has to do its work within this call.
    pc->SetPreviewHandler([&](TPrintControl &c) {
        ++previews;
        EXPECT_EQ(c.PageCount(), 2);
    });
    begin();
    pc->NewPage();
    pc->EndDoc();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(pc->PageCount(), 0);
    // After EndDoc the control is closed again, and NewPage does not reopen it.
    pc->WriteLine(kTitle);
    pc->NewPage();
    EXPECT_EQ(pc->PageCount(), 0);
}

TEST_F(Compose, EndDocOnPrinterWithoutOneDoesNothing)
{
    int previews = 0;
    pc->SetPreviewHandler([&](TPrintControl &) { ++previews; });
    // In this mode EndDoc does not go to the preview handler. On the virtual sheet the page is
    // simply dropped, and no message is raised.
    pc->SetPrintMode(tdPrinter);
    begin();
    pc->WriteLine(kTitle);
    pc->EndDoc();
    EXPECT_EQ(previews, 0);
    EXPECT_EQ(pc->PageCount(), 0);
    EXPECT_TRUE(messages.isEmpty());
}

// ---- boxes and table rows ------------------------------------------------------------------

TEST_F(Compose, WriteBoxPlacesOneLineByAlignment)
{
    begin();
    const QString text = QStringLiteral("ค่าวัสดุ");
    const double w = exactWidth(text);
    // The box starts 0.03 inch right of the X given and keeps its full width, so its centre is
    // 1.03 + 1.5 = 2.53. The text sits 0.075 below the Y given.
    struct Case { TBoxAlign alignment; double left; };
    // Box from 1.03 to 4.03 inches.
    const Case cases[] = {{baLeft, 1.03}, {baRight, 4.03 - w}, {baCenter, 2.53 - w / 2}};
    for (const Case &c : cases) {
        // Each call moves Y down one line, so it is put back before the next alignment.
        pc->SetY(2.0);
        pc->WriteBox(text, c.alignment, 1.0, 2.0, 3.0, false);
        SCOPED_TRACE(c.alignment);
        EXPECT_EQ(lastOp().kind, TOpKind::Text);
        EXPECT_NEAR(paperX(lastOp().x1), c.left, 2 * kPx);
        EXPECT_NEAR(paperY(lastOp().y1), 2.075, kPx);
        EXPECT_NEAR(pc->GetY(), 2.0 + pc->LineHeight(), 1e-9);
    }
    // KeepY puts Y back where it was before the call, not at the box.
    pc->SetY(5.0);
    pc->WriteBox(text, baLeft, 1.0, 2.0, 3.0, true);
    EXPECT_NEAR(pc->GetY(), 5.0, 1e-9);
    const size_t before = pc->Pages().Page(1).ops.size();
    // Empty text records nothing and leaves Y alone even with KeepY off: it remains 5.0, not the
    // 2.0 passed for the box.
    pc->WriteBox(QString(), baLeft, 1.0, 2.0, 3.0, false);
    EXPECT_EQ(pc->Pages().Page(1).ops.size(), before);
    EXPECT_NEAR(pc->GetY(), 5.0, 1e-9);
}

TEST_F(Compose, WriteBoxWrapsLongTextAndCountsRows)
{
    begin();
    QString text;
    // More than 2.2 inches of text in a box 1.0 wide needs at least 3 rows by width alone. The
    // assertion below checks this again, as trimming takes off the final space.
    while (exactWidth(text) <= 2.2)
        text += QStringLiteral("ค่าตอบแทนใช้สอยและวัสดุ ");
    text = text.trimmed();
    const int widthRows = int(std::ceil(exactWidth(text) / 1.0));
    ASSERT_GE(widthRows, 3);
    // Lines break at word boundaries: the outputs draw this text in more lines than its
    // width alone needs, and the box and the next row make room for every one of them.
    QImage device(1, 1, QImage::Format_RGB32);
    // Metrics are taken at the sheet's resolution, 600 / 0.0254 = 23622 dots per metre, so that
    // one inch equals 600 units in the measurement below.
    device.setDotsPerMeterX(qRound(600 / 0.0254));
    device.setDotsPerMeterY(qRound(600 / 0.0254));
    QFont font = pc->Font().toFont();
    font.setPointSizeF(pc->Font().size);
    const QFontMetricsF fm(font, &device);
    // 600 units is the box's 1.0 inch. The height of 1e6 is there only to be ample, so that
    // wrapping depends on the width alone.
    const QRectF drawn = fm.boundingRect(QRectF(0, 0, 600.0, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    const int rows = qRound(drawn.height() / fm.height());
    // Without this the test could not tell wrapping at words from simply dividing the width.
    ASSERT_GT(rows, widthRows);
    pc->SetY(2.0);
    pc->WriteBox(text, baLeft, 1.0, 2.0, 1.0, false);
    const TPageOp box = lastOp();
    ASSERT_EQ(box.kind, TOpKind::TextBox);
    EXPECT_EQ(pc->WrappedRows(text, 1.0), rows);
    EXPECT_NEAR(paperX(box.x1), 1.03, kPx);
    EXPECT_NEAR(paperX(box.x2), 2.03, kPx);
    EXPECT_NEAR(paperY(box.y1), 2.075, kPx);
    // The box reaches one line further than Y moves: with 4 rows its bottom is at 2.0 plus 5 line
    // heights, while Y advances by 4.
    EXPECT_NEAR(paperY(box.y2), 2.0 + pc->LineHeight() * (rows + 1), kPx);
    EXPECT_NEAR(pc->GetY(), 2.0 + pc->LineHeight() * rows, 1e-9);
}

TEST_F(Compose, WriteBoxCentresEachSegmentOnItsOwnLine)
{
    begin();
    const QString first = QStringLiteral("รวมเงิน");
    const QString second = QStringLiteral("ทั้งสิ้น");
    pc->SetY(2.0);
    // The separator is two characters, a backslash and the letter n, not a line break. It switches
    // to centred segments although baLeft is passed.
    pc->WriteBox(first + QStringLiteral("\\n") + second, baLeft, 1.0, 2.0, 3.0, false);
    const std::vector<TPageOp> texts = ops(TOpKind::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, first);
    EXPECT_EQ(texts[1].text, second);
    // Segments start at the given Y itself, without the 0.075 added for a single line.
    EXPECT_NEAR(paperY(texts[0].y1), 2.0, kPx);
    EXPECT_NEAR(paperY(texts[1].y1), 2.0 + pc->LineHeight(), kPx);
    EXPECT_NEAR(paperX(texts[0].x1) + pc->TextWidth(first) / 2, 2.53, 2 * kPx);
    EXPECT_NEAR(paperX(texts[1].x1) + pc->TextWidth(second) / 2, 2.53, 2 * kPx);
    // Y moves by the rows the widest segment needs (one), not by the segments.
    EXPECT_NEAR(pc->GetY(), 2.0 + pc->LineHeight(), 1e-9);
}

TEST_F(Compose, ColumnsFollowOneAnother)
{
    begin();
    pc->CreateColumns({1.0, 2.0, 1.5});
    EXPECT_EQ(pc->ColumnCount(), 3);
    EXPECT_NEAR(pc->ColumnLeft(1), 0.5, 1e-9);
    EXPECT_NEAR(pc->ColumnLeft(3), 3.5, 1e-9);
    EXPECT_NEAR(pc->ColumnRight(3), 5.0, 1e-9);
    // Columns are numbered from 1; a number outside the defined ones gives 0 rather than an error.
    EXPECT_EQ(pc->ColumnLeft(0), 0);
    EXPECT_EQ(pc->ColumnRight(4), 0);

    // SetColumn, unlike CreateColumns, raises the count to the maximum. Column 2 then starts at
    // 0.5 + 0.7 = 1.2 and ends at 2.4.
    pc->SetColumn(1, 0.7);
    pc->SetColumn(2, 1.2);
    EXPECT_EQ(pc->ColumnCount(), TPrintControl::kMaxColumns);
    EXPECT_NEAR(pc->ColumnLeft(2), 1.2, 1e-9);
    EXPECT_NEAR(pc->ColumnRight(2), 2.4, 1e-9);
}

TEST_F(Compose, TableRowGrowsToItsTallestCell)
{
    begin();
    pc->CreateColumns({1.0, 2.0, 1.5});
    QString tall;
    while (exactWidth(tall) <= 4.2)
        tall += QStringLiteral("ค่าตอบแทนใช้สอยและวัสดุ ");
    tall = tall.trimmed();
    // The row height expected below rests on this: over 4 and up to 6 inches of text in a column
    // 2.0 wide makes three rows by width.
    ASSERT_EQ(int(std::ceil(exactWidth(tall) / 2.0)), 3);
    pc->SetY(2.0);
    pc->PrintColumnArray({1, 2, 3}, {baLeft, baLeft, baRight}, {QStringLiteral("1"), tall, QStringLiteral("100.00")});
    // The tallest cell sets the height for the whole row; the two one-line cells do not move Y any
    // further.
    EXPECT_NEAR(pc->GetY(), 2.0 + 3 * pc->LineHeight(), 1e-9);
    // Every cell starts on the row's line.
    for (const TPageOp &op : pc->Pages().Page(1).ops)
        EXPECT_NEAR(paperY(op.y1), 2.075, kPx) << op.text.toStdString();

    pc->SetY(5.0);
    // A row with nothing in any cell takes up no height.
    pc->PrintColumnArray({1, 2}, {baLeft, baLeft}, {QString(), QString()});
    EXPECT_NEAR(pc->GetY(), 5.0, 1e-9);
}

TEST_F(Compose, TableCellAlignments)
{
    begin();
    pc->CreateColumns({1.0, 2.0});
    const QString text = QStringLiteral("1,250.00");
    const double w = exactWidth(text);
    // For w = 0.5 the expected left edges are 1.53, 1.53 + 1.0 - 0.25 = 2.28 and 1.53 + 1.95 - 0.5
    // = 2.98.
    struct Case { TBoxAlign align; double left; };
    // Column 2 spans 1.5 to 3.5; cells sit 0.03 in, the right-aligned one narrowed by 0.05.
    const Case cases[] = {{baLeft, 1.53}, {baCenter, 1.53 + 1.0 - w / 2}, {baRight, 1.53 + 1.95 - w}};
    for (const Case &c : cases) {
        pc->SetY(2.0);
        pc->PrintColumnArray({2}, {c.align}, {text});
        SCOPED_TRACE(c.align);
        EXPECT_NEAR(paperX(lastOp().x1), c.left, 2 * kPx);
    }
}

TEST_F(Compose, TableRowErrors)
{
    begin();
    // Eight columns, so column 9 in the second case is the first invalid number.
    pc->CreateColumns({1, 1, 1, 1, 1, 1, 0.5, 0.5});
    try {
        // Three columns and alignments but only two texts: the lengths must agree before the row
        // can be written.
        pc->PrintColumnArray({1, 2, 3}, {baLeft, baLeft, baLeft}, {QStringLiteral("a"), QStringLiteral("b")});
        FAIL() << "no error";
    } catch (const TPrintError &e) {
        EXPECT_EQ(e.Message(), "PrintColumnArray: Column count not match");
    }
    try {
        pc->PrintColumnArray({1, 9}, {baLeft, baLeft}, {QStringLiteral("a"), QStringLiteral("b")});
        FAIL() << "no error";
    } catch (const TPrintError &e) {
        // The message gives the offending column, then the number defined.
        EXPECT_EQ(e.Message(), "PrintColumnArray: Define invalid column (9/8)");
        EXPECT_TRUE(e.Message().endsWith("9/8)"));
    }
}

TEST_F(Compose, RulesCarryTheirDownwardShift)
{
    begin();
    pc->CreateColumns({1.0, 2.0, 1.5});
    pc->DrawLine(2, 1.0, 1.0, 3.0, 1.0);
    TPageOp line = lastOp();
    EXPECT_EQ(line.kind, TOpKind::Line);
    EXPECT_NEAR(paperX(line.x1), 1.0, kPx);
    // Every rule is recorded 0.05 inch below the Y asked for, so 1.0 becomes 1.05; X is not
    // shifted.
    EXPECT_NEAR(paperY(line.y1), 1.05, kPx);
    EXPECT_NEAR(paperX(line.x2), 3.0, kPx);
    // Two units of 2 pixels at 600 dpi, stored in inches: about 0.0067.
    EXPECT_NEAR(line.penWidth, 2.0 * 2 / 600, 1e-6);

    pc->SetY(3.0);
    const size_t before = pc->Pages().Page(1).ops.size();
    // The last column, 9, is cut back to the 3 that exist. Verticals run from the 2.0 passed down
    // to the current Y of 3.0, and the value returned is that Y without the 0.05 shift.
    EXPECT_NEAR(pc->DrawColumnLines(1, 9, 2.0, true), 3.0, 1e-9);
    const std::vector<TPageOp> &all = pc->Pages().Page(1).ops;
    ASSERT_EQ(all.size() - before, 5u);   // four verticals and the bottom rule
    // The left edge of each of the three columns, then the right edge of the last: 0.5, 0.5 + 1.0,
    // 1.5 + 2.0 and 3.5 + 1.5.
    const double xs[] = {0.5, 1.5, 3.5, 5.0};
    for (int i = 0; i < 4; ++i) {
        const TPageOp &v = all[before + size_t(i)];
        EXPECT_NEAR(paperX(v.x1), xs[i], kPx);
        EXPECT_NEAR(paperX(v.x2), xs[i], kPx);
        EXPECT_NEAR(paperY(v.y1), 2.05, kPx);
        EXPECT_NEAR(paperY(v.y2), 3.05, kPx);
    }
    const TPageOp &bottom = all.back();
    EXPECT_NEAR(paperX(bottom.x1), 0.5, kPx);
    EXPECT_NEAR(paperX(bottom.x2), 5.0, kPx);
    EXPECT_NEAR(paperY(bottom.y1), 3.05, kPx);
    EXPECT_NEAR(paperY(bottom.y2), 3.05, kPx);
}

// ---- check boxes and labelled values -------------------------------------------------------

TEST_F(Compose, CheckBoxIsABoxGlyphBeforeTheText)
{
    begin();
    pc->WriteCheckBox(QStringLiteral("เงินสด"), true, 1.0, 2.0);
    pc->WriteCheckBox(QStringLiteral("เช็ค"), false, 3.0, 2.0);
    const std::vector<TPageOp> texts = ops(TOpKind::Text);
    // Each call records two texts, the glyph and then its caption 0.25 inch to the right, so
    // indexes 0 and 2 are the boxes.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, QStringLiteral("\u2611"));
    EXPECT_EQ(texts[2].text, QStringLiteral("\u2610"));
    EXPECT_EQ(pc->Pages().Font(texts[0].font).resolved, "DejaVu Sans");
    EXPECT_NEAR(paperX(texts[0].x1), 1.0, kPx);
    EXPECT_NEAR(paperX(texts[1].x1), 1.25, kPx);
    EXPECT_NEAR(paperX(texts[3].x1), 3.25, kPx);
    EXPECT_EQ(pc->Pages().Font(texts[1].font).resolved, "Laksaman");
    // The glyph is drawn in another font, and the report font has to be current again afterwards.
    EXPECT_EQ(pc->Font().family, "AngsanaUPC");
}

TEST_F(Compose, LabelValueWritesBoldLabelAndDottedField)
{
    begin();
    const QString label = QStringLiteral("ชื่อ");
    const QString value = QStringLiteral("นายสมชาย");
    // The label is written in bold, so its width must be measured in bold; plain is set back
    // because the value is measured and written that way.
    pc->SetFontStyle(fsBold);
    const double labelWidth = pc->TextWidth(label);
    pc->SetFontStyle(fsPlain);
    // The field starts after the label, the 0.001 gap that writing text leaves, and a further
    // 0.01.
    const double start = 1.0 + labelWidth + 0.001 + 0.01;

    struct Case { TBoxAlign alignment; bool underline; };
    for (const Case c : {Case{baLeft, true}, Case{baRight, false}, Case{baCenter, false}}) {
        const size_t before = pc->Pages().Page(1).ops.size();
        pc->WriteLabelValue(label, value, 1.0, 2.0, 3.0, c.alignment, c.underline);
        const std::vector<TPageOp> &all = pc->Pages().Page(1).ops;
        ASSERT_EQ(all.size() - before, c.underline ? 3u : 2u);
        const TPageOp &l = all[before];
        const TPageOp &v = all[before + 1];
        EXPECT_EQ(l.text, label);
        EXPECT_TRUE(pc->Pages().Font(l.font).style & fsBold);
        EXPECT_FALSE(pc->Pages().Font(v.font).style & fsBold);
        const double vw = pc->TextWidth(value);
        // In the field of 3.0 inches, 1 sets the value flush right, 2 centres it at start + 1.5,
        // and otherwise it begins 0.04 inside the left edge.
        const double want = c.alignment == 1 ? start + 3.0 - vw
            : c.alignment == 2 ? start + 1.5 - vw / 2 : start + 0.04;
        EXPECT_NEAR(paperX(v.x1), want, 2 * kPx) << c.alignment;
        // The cursor ends at the field's right edge whatever the width or alignment of the value.
        EXPECT_NEAR(pc->GetX(), start + 3.0, 1e-6);
        if (c.underline) {
            const TPageOp &dots = all[before + 2];
            EXPECT_EQ(dots.kind, TOpKind::Line);
            EXPECT_EQ(dots.style, psDot);
            EXPECT_NEAR(paperX(dots.x1), start + 0.01, kPx);
            EXPECT_NEAR(paperX(dots.x2), start + 3.01, kPx);
            // The dotted rule lies three quarters of a line below Y, plus the 0.05 that every rule
            // is shifted down.
            EXPECT_NEAR(paperY(dots.y1), 2.0 + pc->LineHeight() * 3 / 4 + 0.05, kPx);
        }
    }
    EXPECT_EQ(pc->Font().style, fsPlain);
}

// ---- paging ---------------------------------------------------------------------------------

TEST_F(Compose, AutoPagingOpensANewPageBelowTheLimit)
{
    for (bool autoPaging : {true, false}) {
        SCOPED_TRACE(autoPaging);
        pc->SetAutoPaging(autoPaging);
        // The second pass begins again without EndDoc: BeginDoc discards the two pages of the
        // first, so the count starts from 1.
        begin();
        // The paging limit is measured short of the bottom margin: on A4 with these margins, 11.19
        // - 0.5 - 0.2 = 10.49 inches.
        const double limit = pc->BottomLimit() - pc->TopMargin() - 0.2;
        const double lh = pc->LineHeight();
        // The first NewLine ends 0.001 inch short of the limit and must stay on the page; the
        // second passes it by almost a full line.
        pc->SetY(limit - lh - 0.001);
        pc->NewLine();
        EXPECT_EQ(pc->PageCount(), 1);   // exactly on the limit is not past it
        EXPECT_NEAR(pc->GetX(), pc->LeftMargin(), 1e-9);
        pc->NewLine();
        if (autoPaging) {
            EXPECT_EQ(pc->PageCount(), 2);
            EXPECT_NEAR(pc->GetY(), pc->TopMargin(), 1e-9);
        } else {
            EXPECT_EQ(pc->PageCount(), 1);
            EXPECT_NEAR(pc->GetY(), limit - 0.001 + lh, 1e-9);
        }
    }
    // The loop leaves paging switched off, so it is turned on again for the spacing checks.
    pc->SetAutoPaging(true);
    begin();
    pc->SetY(2.0);
    pc->NewLineAndHalf();
    EXPECT_NEAR(pc->GetY(), 2.0 + 1.5 * pc->LineHeight(), 1e-9);
    pc->NewLines(3);
    EXPECT_NEAR(pc->GetY(), 2.0 + 4.5 * pc->LineHeight(), 1e-9);
}

TEST_F(Compose, PagesAreStampedWithTheirNumbers)
{
    struct Case { TBoxAlign alignment; int pages; };
    for (const Case c : {Case{baRight, 3}, Case{baCenter, 1}, Case{baLeft, 2}}) {
        SCOPED_TRACE(c.alignment);
        std::vector<std::vector<TPageOp>> stamped;
        pc->SetPageNumber(true);
        pc->SetPageNumberInformation(QStringLiteral("หน้า"), c.alignment, 0.5,
                                     QStringLiteral("AngsanaUPC"), 14, fsPlain, 0xC0C0C0);
        pc->SetPreviewHandler([&](TPrintControl &control) {
            // Copies each page's operations, because the control drops its pages as soon as EndDoc
            // is done.
            for (int n = 1; n <= control.PageCount(); ++n)
                stamped.push_back(control.Pages().Page(n).ops);
        });
        // Size 16 against the stamp's 14, so a font left over from stamping shows up in the check
        // after each new page.
        begin(16);
        for (int n = 2; n <= c.pages; ++n) {
            pc->NewPage();
            pc->WriteLine(kTitle);   // in the report's font again after the stamp
            EXPECT_EQ(pc->Pages().Font(lastOp().font).size, 16);
        }
        pc->EndDoc();
        ASSERT_EQ(int(stamped.size()), c.pages);
        // The stamps were written at size 14, and TextWidth measures in the current font; this
        // works although the document is already closed.
        pc->SetFont(QStringLiteral("AngsanaUPC"), 14, fsPlain, 0);   // to measure the stamps
        for (int n = 1; n <= c.pages; ++n) {
            // A page is stamped when it is finished, by NewPage or by EndDoc, so the stamp is its
            // last operation.
            const TPageOp &stamp = stamped[size_t(n - 1)].back();
            const QString text = QStringLiteral("หน้า %1").arg(n);
            EXPECT_EQ(stamp.text, text);
            // Only the low 24 bits, the colour itself, are compared.
            EXPECT_EQ(stamp.color & 0xffffff, 0xC0C0C0u);
            EXPECT_NEAR(paperY(stamp.y1), 0.5, kPx);
            const double x = paperX(stamp.x1);
            if (c.alignment == 1)
                EXPECT_NEAR(x + pc->TextWidth(text), pc->RightLimit(), 2 * kPx);
            else if (c.alignment == 2)
                EXPECT_NEAR(x + pc->TextWidth(text) / 2,
                            (pc->LeftMargin() + pc->RightLimit()) / 2, 2 * kPx);
            else
                EXPECT_NEAR(x, pc->LeftMargin(), kPx);
        }
    }
}

// ---- the text dump --------------------------------------------------------------------------

TEST_F(Compose, SmallPageDumpsAsExpected)
{
    begin();
    pc->SetFont(QStringLiteral("AngsanaUPC"), 16, fsBold, 0);
    pc->WriteLineCenter(QStringLiteral("ทะเบียนคุมเงินนอกงบประมาณ  ปีงบประมาณ  2567"));
    pc->NewLineAndHalf();
    pc->SetFont(QStringLiteral("AngsanaUPC"), 14, fsPlain, 0);
    pc->CreateColumns({0.6, 3.0, 1.4});
    // Taken before the heading row and used for both sets of lines, so the second set runs from
    // the top of the heading down past the data row.
    const double top = pc->GetY();
    pc->PrintColumnArray({1, 2, 3}, {baCenter, baCenter, baCenter},
                         {QStringLiteral("ที่"), QStringLiteral("รายการ"), QStringLiteral("จำนวนเงิน")});
    pc->DrawColumnLines(1, 3, top, true);
    pc->PrintColumnArray({1, 2, 3}, {baCenter, baLeft, baRight},
                         {QStringLiteral("1"), QStringLiteral("ค่าวัสดุสำนักงาน"),
                          QStringLiteral("1,250.00")});
    pc->DrawColumnLines(1, 3, top, true);
    pc->WriteCheckBox(QStringLiteral("ตรวจแล้ว"), true, 0.5, pc->GetY() + 0.1);

    QFile golden(QStringLiteral(REPORTS_TEST_DATA "/small_page.txt"));
    // The path is joined to a macro that the build has to define. If the file cannot be opened,
    // the test stops here instead of comparing with empty text.
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString expected = QString::fromUtf8(golden.readAll());
    // The whole dump has to match, so a change to spacing, fonts, operation order or the dump's
    // format calls for a new expected file.
    EXPECT_EQ(DumpPage(pc->Pages(), 1).toStdString(), expected.toStdString());
}
