/*
 * Composes report pages as a list of drawing operations and sends them to a preview or a printer.
 * BeginDoc reads the paper's measurements from the print device and opens the first page; the
 * Write and Draw calls then add operations to the current page, and EndDoc closes it, shows or
 * prints the pages and clears them. Callers work in inches from the sheet's corner, positions are
 * rounded to device pixels, and operations are stored in inches from the printable area's corner.
 * The current position, font, margins and columns are shared by the writing methods, so the order
 * of calls matters.
 */
#include "printcontrol.h"

#include "printoutput.h"
#include "printwindows.h"
#include "reportfont.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

// ---- Thai marks ---------------------------------------------------------------

bool IsThaiMark(char32_t c)
{
    switch (c) {
    case 0x0E31: case 0x0E34: case 0x0E35: case 0x0E37: case 0x0E38: case 0x0E39:
    case 0x0E3A: case 0x0E47: case 0x0E48: case 0x0E49: case 0x0E4A: case 0x0E4B:
    case 0x0E4C: case 0x0E4D:
        return true;
    default:
        return false;
    }
}

// textWidthPx measures the stripped text, while the text recorded for output keeps its marks.
QString StripThaiMarks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Every mark is in the Basic Multilingual Plane, so surrogates pass through.
        if (!IsThaiMark(c.unicode()))
            out.append(c);
    }
    return out;
}

// ---- devices ------------------------------------------------------------------

namespace {

struct PaperName {
    const char *name;
    QPageSize::PageSizeId id;
};

// Names are matched exactly, case included, and PaperNames lists them in this order.
const PaperName kPapers[] = {
    {"A4", QPageSize::A4},         {"A3", QPageSize::A3},         {"A5", QPageSize::A5},
    {"B5", QPageSize::B5},         {"Letter", QPageSize::Letter}, {"Legal", QPageSize::Legal},
    {"Folio", QPageSize::Folio},
};

} // namespace

QPageLayout::Orientation LayoutOrientation(TPrinterOrientation o)
{
    // Qt has no reversed orientations; the sheet's shape is what composition needs.
    return (o == poLandscape || o == poReverseLandscape) ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait;
}

TVirtualPage::TVirtualPage(int dpi, double marginInches)
    : m_dpi(dpi), m_margin(marginInches), m_paper(QStringLiteral("A4"))
{
}

QStringList TVirtualPage::PaperNames() const
{
    QStringList names;
    for (const PaperName &p : kPapers)
        names << QLatin1String(p.name);
    return names;
}

bool TVirtualPage::Setup(const QString &paper, TPrinterOrientation orientation,
                         const QString &, TDeviceMetrics *m)
{
    // An unlisted name gives A4 and leaves m_paper as it was.
    QPageSize::PageSizeId id = QPageSize::A4;
    for (const PaperName &p : kPapers) {
        if (paper == QLatin1String(p.name)) {
            id = p.id;
            m_paper = paper;
        }
    }
    const QPageSize size(id);
    // The definition's own units: the rounded inch sizes Qt gives for ISO papers are
    // a few pixels off at printer resolutions.
    QSizeF inches = size.definitionSize();
    if (size.definitionUnits() == QPageSize::Millimeter)
        inches /= 25.4;
    else if (size.definitionUnits() != QPageSize::Inch)
        inches = size.size(QPageSize::Inch);
    m->orientation = LayoutOrientation(orientation);
    // The sides are swapped before the pixel sizes are taken, so paperWidth is the width of the
    // sheet as it will be read.
    if (m->orientation == QPageLayout::Landscape)
        inches.transpose();
    m->xdpi = m->ydpi = m_dpi;
    m->pageSize = size;
    // A4 at 300 dpi: 210 mm / 25.4 * 300 gives 2480 pixels, and 297 mm gives 3508.
    m->paperWidth = qRound(inches.width() * m_dpi);
    m->paperHeight = qRound(inches.height() * m_dpi);
    const int margin = qRound(m_margin * m_dpi);
    // One margin serves all four sides. With 0.25 inch at 300 dpi it is 75 pixels, leaving 2480 -
    // 150 = 2330 printable across.
    m->leftOffset = m->topOffset = m->rightOffset = m->bottomOffset = margin;
    m->printableWidth = m->paperWidth - 2 * margin;
    m->printableHeight = m->paperHeight - 2 * margin;
    return true;
}

// ---- composition ----------------------------------------------------------------

TPrintControl::TPrintControl(std::unique_ptr<TPrintDevice> device)
    : m_device(device ? std::move(device) : DefaultPrintDevice())
{
    // The paper and both fonts must be in place before printerSetup, which asks the device about
    // that paper and sets up the text font.
    m_paperSize = m_device->CurrentPaper();
    m_font.family = QStringLiteral("Courier New");
    m_font.size = 10;
    m_pnFont.family = QStringLiteral("Arial");
    m_pnFont.size = 10;
    printerSetup();
}

TPrintControl::~TPrintControl() = default;

// A change takes effect at once through printerSetup, which returns to portrait if the device
// gives no usable answer.
void TPrintControl::SetOrientation(TPrinterOrientation value)
{
    if (value == m_orientation)
        return;
    m_orientation = value;
    printerSetup();
}

void TPrintControl::SetTitle(const QString &value)
{
    m_title = value;
    m_pages.SetTitle(value);
}

// A name the device does not list is reported and the present paper stays in use.
void TPrintControl::SetPaperSize(const QString &value)
{
    if (value == m_paperSize)
        return;
    if (!m_device->PaperNames().contains(value)) {
        message(QStringLiteral("Paper ") + value + QStringLiteral(" not support."));
        return;
    }
    m_paperSize = value;
    printerSetup();
}

// Asks the device for the sheet's measurements and derives from them the sizes in inches, the line
// unit, the measuring image and the margins. It runs at construction, on a change of paper or
// orientation, and again in BeginDoc.
void TPrintControl::printerSetup()
{
    TDeviceMetrics m;
    if (!m_device->Setup(m_paperSize, m_orientation, m_title, &m) || m.xdpi <= 0
        || m.ydpi <= 0 || m.paperWidth <= 0 || m.paperHeight <= 0) {
        // The device cannot tell: a Letter sheet at 300 dpi, all of it printable.
        m = TDeviceMetrics();
        m.xdpi = m.ydpi = 300;
        // 2550 x 3300 pixels at 300 dpi are 8.5 x 11 inches. The offsets keep the defaults of a
        // fresh TDeviceMetrics.
        m.paperWidth = m.printableWidth = 2550;
        m.paperHeight = m.printableHeight = 3300;
        m.pageSize = QPageSize(QPageSize::Letter);
        m.orientation = QPageLayout::Portrait;
        m_orientation = poPortrait;
    }
    m_metrics = m;
    m_paperWidthInch = double(m.paperWidth) / m.xdpi;
    m_paperHeightInch = double(m.paperHeight) / m.ydpi;
    // Thinnest pen in pixels: 2 at 600 dpi, and 1 below 300, where the division gives 0.
    m_lineWidthUnit = std::max(1, m.ydpi / 300);

    if (m_measureDevice.isNull() || m_measureDevice.logicalDpiX() != m.xdpi
        || m_measureDevice.logicalDpiY() != m.ydpi) {
        m_measureDevice = QImage(1, 1, QImage::Format_RGB32);
        m_measureDevice.setDotsPerMeterX(qRound(m.xdpi / 0.0254));
        m_measureDevice.setDotsPerMeterY(qRound(m.ydpi / 0.0254));
        // The page list holds a single resolution, the vertical one. widthPx scales for devices
        // whose horizontal resolution differs.
        m_pages.SetResolution(m.ydpi);
    }
    setFontDesc(m_font);

    // Margins can only grow here, up to what the new device cannot print on. Smaller ones come
    // back through applyMargins.
    m_marginLeft = std::max(m_marginLeft, m.leftOffset);
    m_marginTop = std::max(m_marginTop, m.topOffset);
    m_marginRight = std::max(m_marginRight, m.rightOffset);
    m_marginBottom = std::max(m_marginBottom, m.bottomOffset);
    m_topMarginInch = double(m_marginTop) / m.ydpi;
    // Measured from the top of the sheet, like m_y, so the two can be compared directly.
    m_lowerLimit = m_paperHeightInch - double(m_marginBottom) / m.ydpi;
}

// The wishes are stored as asked, because BeginDoc applies them again to the measurements of that
// moment.
void TPrintControl::SetMargins(double top, double bottom, double left, double right)
{
    m_askTop = top;
    m_askBottom = bottom;
    m_askLeft = left;
    m_askRight = right;
    applyMargins();
}

// Turns the requested margins into pixels for the current sheet, putting the device's own
// unprintable edge in place of requests that cannot be met.
void TPrintControl::applyMargins()
{
    const TDeviceMetrics &m = m_metrics;
    const double offLeft = double(m.leftOffset) / m.xdpi;
    const double offRight = double(m.rightOffset) / m.xdpi;
    const double offTop = double(m.topOffset) / m.ydpi;
    const double offBottom = double(m.bottomOffset) / m.ydpi;
    double left = m_askLeft, right = m_askRight, top = m_askTop, bottom = m_askBottom;
    // Margins that leave no width are both dropped: 5 and 4 inches on a sheet 8.27 wide fall back
    // to the device's offsets. Height is treated likewise.
    if (left + right >= m_paperWidthInch) {
        left = offLeft;
        right = offRight;
    }
    if (top + bottom >= m_paperHeightInch) {
        top = offTop;
        bottom = offBottom;
    }
    // Zero or less asks for the device's own edge.
    if (left <= 0) left = offLeft;
    if (right <= 0) right = offRight;
    if (top <= 0) top = offTop;
    if (bottom <= 0) bottom = offBottom;
    // A margin smaller than the unprintable edge is widened to it, so text placed at the margin is
    // not cut off.
    m_marginLeft = std::max(toDevX(left), m.leftOffset);
    m_marginRight = std::max(toDevX(right), m.rightOffset);
    m_marginTop = std::max(toDevY(top), m.topOffset);
    m_marginBottom = std::max(toDevY(bottom), m.bottomOffset);
    m_topMarginInch = double(m_marginTop) / m.ydpi;
    m_lowerLimit = m_paperHeightInch - double(m_marginBottom) / m.ydpi;
    // Writing returns to the top margin, so a call in the middle of a page moves the position back
    // up.
    m_y = m_topMarginInch;
}

// Every change of the text font goes through here. It resolves the family to an installed one with
// its size factor, then refreshes the metrics that line heights and text widths are taken from.
void TPrintControl::setFontDesc(const TFontDesc &desc)
{
    TFontDesc resolved = desc;
    resolved.resolved = ResolveFontFamily(desc.family);
    resolved.scale = FallbackSizeFactor(desc.family);
    // Compared before m_font is overwritten below; afterwards the two would be equal in each case.
    const bool sameFont = m_metricsF && resolved == m_font;
    // m_fontIndex is the font's place in the page list. The next text looks it up again, so a run
    // of texts in one font costs a single lookup.
    if (resolved != m_font)
        m_fontIndexValid = false;
    m_font = resolved;
    if (sameFont)
        return;
    QFont font = m_font.toFont();
    font.setPointSizeF(m_font.pointSize());
    m_metricsF = std::make_unique<QFontMetricsF>(font, &m_measureDevice);
    // Heights are whole pixels, and a negative leading counts as none, so lines do not move closer
    // than the font's own height.
    m_cellHeight = qRound(m_metricsF->ascent() + m_metricsF->descent());
    m_externalLeading = std::max(0, qRound(m_metricsF->leading()));
}

void TPrintControl::SetFont(const QString &name, int size, uint8_t style, QRgb color)
{
    TFontDesc desc;
    desc.family = name;
    desc.size = size;
    desc.style = style;
    // Forces the colour opaque: 0x0000FF becomes 0xFF0000FF. Without the alpha bits a plain RGB
    // value would be fully transparent.
    desc.color = color | 0xff000000;
    setFontDesc(desc);
}

void TPrintControl::SetFontStyle(uint8_t style)
{
    SetFont(m_font.family, int(m_font.size), style, m_font.color);
}

// Just stores the settings. They are used when a page is left, so the values in force at that
// moment are the ones printed.
void TPrintControl::SetPageNumberInformation(const QString &text, TBoxAlign alignment, double y,
                                             const QString &fontName, int size,
                                             uint8_t style, QRgb color)
{
    m_pnText = text;
    m_pnAlignment = alignment;
    m_pnY = y;
    m_pnFont.family = fontName;
    m_pnFont.size = size;
    m_pnFont.style = style;
    m_pnFont.color = color | 0xff000000;
}

// ---- document -------------------------------------------------------------------

void TPrintControl::BeginDoc()
{
    // The pointer refers to a page in the list, so it is dropped before the list is emptied.
    m_page = nullptr;
    m_pages.Clear();
    m_pages.SetTitle(m_title);
    // Clearing the list also cleared its fonts, so the remembered index no longer means anything.
    m_fontIndexValid = false;
    printerSetup();
    applyMargins();
    m_x = m_y = 0;
    // Must come before NewPage, which does nothing while the document is closed.
    m_open = true;
    NewPage();
}

// Stamps the number on the page being left, then appends one with the sheet's present measurements
// in inches. The horizontal position and the font carry over.
void TPrintControl::NewPage()
{
    if (!m_open)
        return;
    if (m_page)
        stampPageNumber();
    TPageGeometry g;
    g.pageSize = m_metrics.pageSize;
    g.orientation = m_metrics.orientation;
    g.paperWidth = m_paperWidthInch;
    g.paperHeight = m_paperHeightInch;
    g.left = double(m_metrics.leftOffset) / m_metrics.xdpi;
    g.top = double(m_metrics.topOffset) / m_metrics.ydpi;
    g.printableWidth = double(m_metrics.printableWidth) / m_metrics.xdpi;
    g.printableHeight = double(m_metrics.printableHeight) / m_metrics.ydpi;
    // Writing goes to the newest page alone, so the pointer is replaced with each Append and the
    // earlier one is not used again.
    m_page = &m_pages.Append(g);
    m_y = m_topMarginInch;
}

// Writes the page number with the ordinary line methods, borrowing their font and position. The
// font and paging flag are put back; m_y is not, because NewPage sets it anew.
void TPrintControl::stampPageNumber()
{
    if (!m_pageNumber || !m_page)
        return;
    // The current page is the last in the list, so the count is its number: text "Page" on the
    // third page gives "Page 3".
    const QString text = m_pnText + QLatin1Char(' ') + QString::number(PageCount());
    const TFontDesc saved = m_font;
    const bool autoPaging = m_autoPaging;
    setFontDesc(m_pnFont);
    m_autoPaging = false;
    m_y = m_pnY;
    if (m_pnAlignment == baRight)
        WriteLineRight(text);
    else if (m_pnAlignment == baCenter)
        WriteLineCenter(text);
    else
        WriteLine(text);
    setFontDesc(saved);
    m_autoPaging = autoPaging;
}

// Dropping the pointer makes a second call do nothing. Preview closes the page again after EndDoc
// has done so, and the number is still stamped once.
void TPrintControl::closePage()
{
    stampPageNumber();
    m_page = nullptr;
}

// The pages are cleared as soon as printing or the preview returns, so a preview handler must be
// done with them by then.
void TPrintControl::EndDoc()
{
    closePage();
    if (m_printMode == tdPrinter)
        PrintAll();
    else
        Preview();
    m_pages.Clear();
    m_fontIndexValid = false;
    m_open = false;
}

// ---- measurement ------------------------------------------------------------------

int TPrintControl::toDevX(double inches) const
{
    return int(std::lround(inches * m_metrics.xdpi));
}

int TPrintControl::toDevY(double inches) const
{
    return int(std::lround(inches * m_metrics.ydpi));
}

double TPrintControl::widthPx(const QString &text) const
{
    if (text.isEmpty())
        return 0;
    // Metrics are taken at the vertical resolution; widths are wanted in X pixels.
    return m_metricsF->horizontalAdvance(text) * m_metrics.xdpi / m_metrics.ydpi;
}

int TPrintControl::textWidthPx(const QString &text) const
{
    // Rounds up to whole pixels. The small subtraction keeps a width such as 120.0000001 at 120
    // instead of 121.
    return int(std::ceil(widthPx(StripThaiMarks(text)) - 1e-6));
}

double TPrintControl::LineHeight() const
{
    // In inches: a cell of 40 pixels with a leading of 2 at 300 dpi gives 42 / 300 = 0.14.
    return double(m_cellHeight + m_externalLeading) / m_metrics.ydpi;
}

double TPrintControl::TextWidth(const QString &text) const
{
    return double(textWidthPx(text)) / m_metrics.xdpi;
}

// Measures the text with its Thai marks, unlike TextWidth. The box methods use it to estimate how
// many rows a text needs.
double TPrintControl::PlainTextWidth(const QString &text) const
{
    return std::ceil(widthPx(text) - 1e-6) / m_metrics.xdpi;
}

double TPrintControl::LeftMargin() const
{
    return double(m_marginLeft) / m_metrics.xdpi;
}

double TPrintControl::RightLimit() const
{
    return m_paperWidthInch - double(m_marginRight) / m_metrics.xdpi;
}

bool TPrintControl::IsPastBottom() const
{
    // Keeps the top margin's height and 0.2 inch in reserve above the bottom limit: with a limit
    // of 11.19 and a top margin of 0.5, positions past 10.49 count as past the bottom.
    return m_y > BottomLimit() - TopMargin() - 0.2;
}

QString TPrintControl::FillText(const QString &ch, double width) const
{
    if (ch.isEmpty())
        return QString();
    const double one = TextWidth(ch);
    if (one <= 0)
        return QString();   // marks alone never reach any width
    // Starts from an estimate and adds until the width is reached, so the result may overshoot.
    // For a width of 1.0 and a character of 0.3 it starts with 3 and, at 0.9, adds a fourth.
    QString s = ch.repeated(std::max(1, int(width / one)));
    while (TextWidth(s) < width)
        s += ch;
    return s;
}

// ---- writing --------------------------------------------------------------------

bool TPrintControl::canWrite(const QString &text) const
{
    return m_open && m_page && !text.isEmpty();
}

// The caller must have checked that a page is open. The reference is good only until the next
// operation is added, as the list may then move.
TPageOp &TPrintControl::addOp(TOpKind kind)
{
    m_page->ops.emplace_back();
    TPageOp &op = m_page->ops.back();
    op.kind = kind;
    return op;
}

// Takes pixels from the sheet's corner and stores inches from the printable corner: 100 pixels
// with an offset of 75 at 300 dpi become 25 / 300. A position in the unprintable edge is moved to
// its border.
void TPrintControl::recordText(const QString &text, int dx, int dy)
{
    if (!m_fontIndexValid) {
        m_fontIndex = m_pages.FontIndex(m_font);
        m_fontIndexValid = true;
    }
    TPageOp &op = addOp(TOpKind::Text);
    op.font = m_fontIndex;
    op.color = m_font.color;
    op.x1 = float(double(std::max(0, dx - m_metrics.leftOffset)) / m_metrics.xdpi);
    op.y1 = float(double(std::max(0, dy - m_metrics.topOffset)) / m_metrics.ydpi);
    op.text = text;
}

// Leaves m_x just past the text and m_y unchanged. An empty text changes neither, which
// WriteLabelValue has to allow for.
void TPrintControl::WriteText(const QString &text, double x, double y)
{
    if (!canWrite(text))
        return;
    recordText(text, toDevX(x), toDevY(y));
    m_x = x + TextWidth(text) + 0.001;
}

// The current position moves to (x, y) even when the text is empty and nothing is written.
void TPrintControl::WriteAt(const QString &text, double x, double y)
{
    SetXY(x, y);
    WriteText(text, x, y);
}

void TPrintControl::WriteLine(const QString &text)
{
    WriteText(text, LeftMargin(), m_y);
}

void TPrintControl::WriteLineCenter(const QString &text)
{
    if (!canWrite(text))
        return;
    // Centres between the margins, not on the sheet. With paper 2550, left margin 150 and right
    // margin 90 the middle is 1305, so a text 300 wide starts at 1155.
    const int dx = (m_metrics.paperWidth - m_marginRight + m_marginLeft) / 2
        - textWidthPx(text) / 2;
    WriteText(text, double(dx) / m_metrics.xdpi, m_y);
}

void TPrintControl::WriteLineRight(const QString &text)
{
    if (!canWrite(text))
        return;
    const int dx = m_metrics.paperWidth - m_marginRight - textWidthPx(text);
    WriteText(text, double(dx) / m_metrics.xdpi, m_y);
}

void TPrintControl::WriteColumn(int col, const QString &text)
{
    WriteText(text, ColumnLeft(col), m_y);
}

void TPrintControl::WriteColumnRight(int col, const QString &text)
{
    if (!canWrite(text))
        return;
    // The one placement that counts the marks as well.
    const int full = int(std::ceil(widthPx(text) - 1e-6));
    // Ends the text 0.01 inch short of the column's edge, which keeps it off a rule drawn there.
    const int dx = toDevX(ColumnRight(col) - 0.01) - full;
    WriteText(text, double(dx) / m_metrics.xdpi, m_y);
}

void TPrintControl::WriteColumnCenter(int col, const QString &text)
{
    if (!canWrite(text))
        return;
    // Half the column's width added to its left edge gives the middle; half the text's width is
    // then taken off.
    const int dx = toDevX(ColumnRight(col) - ColumnLeft(col)) / 2 + toDevX(ColumnLeft(col))
        - textWidthPx(text) / 2;
    WriteText(text, double(dx) / m_metrics.xdpi, m_y);
}

// Writes a text into a box of the given width that grows downwards with its rows. An unbroken text
// becomes one operation, placed as a line if it fits and wrapped by the output if not; a text with
// explicit breaks is written segment by segment. An empty text leaves the position alone.
void TPrintControl::WriteBox(const QString &text, TBoxAlign alignment, double x, double y,
                             double width, bool keepY)
{
    if (!canWrite(text))
        return;
    // The break is a backslash followed by the letter n, two characters in the text, not a newline
    // character.
    const QStringList segments = text.split(QStringLiteral("\\n"));
    const double left = x + 0.03;
    const double top = y + 0.075;
    const double right = left + width;

    double widest = 0;
    for (const QString &s : segments)
        widest = std::max(widest, PlainTextWidth(s));
    int rows = 0;
    // A text 5 inches wide in a width of 2 needs 3 rows. The 1e-9 keeps an exact multiple from
    // gaining a row, and a width of zero or less counts as one.
    if (widest > 0)
        rows = width > 0 ? std::max(1, int(std::ceil(widest / width - 1e-9))) : 1;
    if (segments.size() == 1 && rows > 1) {
        // Lines break at word boundaries, which can take more lines than the width
        // alone: the box holds them all and the next row starts below the last.
        const double boxPx = double(toDevX(right) - toDevX(left)) * m_metrics.ydpi / m_metrics.xdpi;
        rows = std::max(rows, wrappedLines(text, boxPx));
    }
    // One line more than the rows need, which makes room for the 0.075 inch that the text starts
    // below y. Two rows of 0.14 give a bottom at y + 0.42.
    const double bottom = y + LineHeight() * (rows + 1);

    const double yBefore = m_y;
    m_y = y;
    if (segments.size() == 1) {
        const double l = double(toDevX(left) - m_metrics.leftOffset) / m_metrics.xdpi;
        const double r = double(toDevX(right) - m_metrics.leftOffset) / m_metrics.xdpi;
        const double t = double(toDevY(top) - m_metrics.topOffset) / m_metrics.ydpi;
        const double b = double(toDevY(bottom) - m_metrics.topOffset) / m_metrics.ydpi;
        const double w = widthPx(text) / m_metrics.xdpi;
        const uint8_t align = alignment;
        if (!m_fontIndexValid) {
            m_fontIndex = m_pages.FontIndex(m_font);
            m_fontIndexValid = true;
        }
        TPageOp &op = addOp(TOpKind::Text);
        op.font = m_fontIndex;
        op.color = m_font.color;
        op.text = text;
        if (w <= r - l && b > t) {
            // One line that fits: placed here, which is what wrapping would give.
            op.x1 = float(align == baRight ? r - w : align == baCenter ? (l + r - w) / 2 : l);
            op.y1 = float(t);
        } else {
            // Too wide for one line: the operation added above becomes a box, and the replay wraps
            // and aligns the text inside these corners.
            op.kind = TOpKind::TextBox;
            op.style = align;
            op.x1 = float(l);
            op.y1 = float(t);
            op.x2 = float(r);
            op.y2 = float(b);
        }
    } else {
        const double centre = (left + right) / 2;
        for (const QString &s : segments) {
            // Segments are centred on the box whatever alignment was asked for. NewLine may turn
            // the page between them when automatic paging is on.
            WriteText(s, centre - TextWidth(s) / 2, m_y);
            NewLine();
        }
    }
    // The advance counts from the position held before the call, not from y. PrintColumnArray
    // passes the same value for both.
    m_y = keepY ? yBefore : yBefore + LineHeight() * rows;
}

// Counts lines by laying the text out without drawing it. widthPx is in pixels of the vertical
// resolution, the one the font is measured at. The cast is there because QTextLayout wants a
// non-const device.
int TPrintControl::wrappedLines(const QString &text, double widthPx) const
{
    // The layout the outputs give a text box: the font at the composing resolution,
    // wrapped at word boundaries (ReplayPage draws boxes with Qt::TextWordWrap).
    QFont font = m_font.toFont();
    font.setPointSizeF(m_font.pointSize());
    QTextLayout layout(text, font, const_cast<QImage *>(&m_measureDevice));
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(widthPx);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// Tells beforehand how many rows WriteBox would count for this text and width, by the same
// estimate and word wrapping, and adds nothing to the page.
int TPrintControl::WrappedRows(const QString &text, double width) const
{
    if (text.isEmpty() || !m_metricsF)
        return 0;
    int rows = 0;
    for (const QString &s : text.split(QStringLiteral("\\n")))
        rows = std::max(rows, width > 0 ? std::max(1, int(std::ceil(PlainTextWidth(s) / width - 1e-9))) : 1);
    if (rows > 1 && !text.contains(QStringLiteral("\\n")))
        rows = std::max(rows, wrappedLines(text, width * m_metrics.ydpi));
    return rows;
}

// Prints one table row: each cell starts at the same height and the position ends below the
// tallest. Lists of unequal length throw before anything is written, but a column number that is
// too high throws when its turn comes, after the earlier cells.
void TPrintControl::PrintColumnArray(const std::vector<int> &columns,
                                     const std::vector<TBoxAlign> &aligns, const QStringList &texts)
{
    if (columns.size() != aligns.size() || columns.size() != size_t(texts.size()))
        throw TPrintError(QStringLiteral("PrintColumnArray: Column count not match"));
    const double startY = m_y;
    double lowest = startY;
    for (size_t i = 0; i < columns.size(); ++i) {
        const int col = columns[i];
        if (col > m_columnCount)
            throw TPrintError(QStringLiteral("PrintColumnArray: Define invalid column (%1/%2)")
                                  .arg(col)
                                  .arg(m_columnCount));
        const TBoxAlign align = aligns[i];
        // Keeps right-aligned text 0.05 inch further from the column's right edge.
        const double narrowing = align == baRight ? 0.05 : 0;
        const QString &text = texts.at(int(i));
        if (!text.isEmpty()) {
            // WriteBox moved the position down for the cell before, so it is set back to the row's
            // top.
            m_y = startY;
            WriteBox(text, align, ColumnLeft(col), startY,
                     ColumnRight(col) - ColumnLeft(col) - narrowing, false);
        }
        lowest = std::max(lowest, m_y);
    }
    m_y = lowest;
}

namespace {

// A font with ballot-box glyphs, or empty when none is installed.
QString checkBoxFamily()
{
    // Worked out once per run of the program, so a font installed later is not noticed until the
    // next start.
    static const QString family = [] {
        const QString candidate = QStringLiteral("DejaVu Sans");
        // A different resolved name means the family is absent and another would take its place,
        // possibly without the two box glyphs tested below.
        if (ResolveFontFamily(candidate).compare(candidate, Qt::CaseInsensitive) != 0)
            return QString();
        QFont f(candidate);
        QFontMetricsF fm(f);
        return fm.inFontUcs4(0x2610) && fm.inFontUcs4(0x2611) ? candidate : QString();
    }();
    return family;
}

} // namespace

// Writes a box and then its text, which starts 0.25 inch right of x. The box comes from a font if
// one has it and is drawn with lines otherwise. The caller's font is restored before the text is
// written.
void TPrintControl::WriteCheckBox(const QString &text, bool checked, double x, double y)
{
    const TFontDesc saved = m_font;
    const QString family = checkBoxFamily();
    if (!family.isEmpty()) {
        // The box stands in the middle of the text's line: the box face is taller than
        // the text's, and its box drawn from the line's top would reach above the line.
        const double line = double(m_cellHeight) / m_metrics.ydpi;
        SetFont(family, qRound(m_font.pointSize()), fsPlain, 0xff000000);   // the size the text beside it is drawn at
        const QString box = checked ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
        const QRectF ink = m_metricsF->tightBoundingRect(box);
        // ink is measured from the baseline, so ascent plus its centre is the depth of the box's
        // middle below the line's top. With a line of 0.2 inch, an ascent of 40 and a centre of
        // -12 at 300 dpi, the box moves down by 0.1 - 28 / 300, about 0.007.
        WriteAt(box, x, y + line / 2 - (m_metricsF->ascent() + ink.center().y()) / m_metrics.ydpi);
    } else if (m_open && m_page) {
        // No font to take the box from: draw it, a square on the text's x-height.
        const double side = m_font.pointSize() / 72.0 * 0.55;
        // Centres the square on the line. The 0.05 taken off cancels what drawLine adds to each
        // height.
        const double top = y + (double(m_cellHeight) / m_metrics.ydpi - side) / 2 - 0.05;
        const double w = 1;
        drawLine(w, x, top, x + side, top, psSolid);
        drawLine(w, x + side, top, x + side, top + side, psSolid);
        drawLine(w, x + side, top + side, x, top + side, psSolid);
        drawLine(w, x, top + side, x, top, psSolid);
        if (checked) {
            drawLine(2, x + side * 0.2, top + side * 0.5, x + side * 0.45, top + side * 0.8, psSolid);
            drawLine(2, x + side * 0.45, top + side * 0.8, x + side * 0.85, top + side * 0.15, psSolid);
        }
    }
    setFontDesc(saved);
    WriteAt(text, x + 0.25, y);
}

// Writes a bold label and, after it, a plain value within a field of the given width. A value
// wider than its field is not cut: aligned right it runs back over the label, aligned left it runs
// on past the end.
void TPrintControl::WriteLabelValue(const QString &label, const QString &value, double x,
                                    double y, double width, TBoxAlign alignment, bool underline)
{
    const TFontDesc saved = m_font;
    SetFontStyle(fsBold);
    // WriteText does not move m_x for an empty label, so the field would otherwise start wherever
    // the last text ended.
    if (label.isEmpty())
        m_x = x;
    WriteText(label, x, y);
    SetFontStyle(fsPlain);
    const double start = m_x + 0.01;
    const double w = TextWidth(value);
    double vx = start + 0.04;
    // In a field of 1.0 inch, a value 0.4 wide starts 0.6 in when aligned right and 0.3 when
    // centred.
    if (alignment == baRight)
        vx = start + width - w;
    else if (alignment == baCenter)
        vx = start + width / 2 - w / 2;
    WriteText(value, vx, y);
    if (underline)
        drawLine(1, start + 0.01, y + LineHeight() * 3 / 4, start + width + 0.01,
                 y + LineHeight() * 3 / 4, psDot);
    // Leaves the position at the field's end whatever the value's length, so that a following
    // label can start from m_x.
    m_x = start + width;
    setFontDesc(saved);
}

// ---- line advance ------------------------------------------------------------------

void TPrintControl::NewLine()
{
    m_x = LeftMargin();
    m_y += LineHeight();
    // The check comes after the advance, so a page is turned as soon as the next line would start
    // too low.
    if (m_autoPaging && IsPastBottom())
        NewPage();
}

void TPrintControl::NewLineAndHalf()
{
    NewLine();
    // If NewLine has just turned the page, the half line is added at the top of the new one.
    m_y += LineHeight() / 2;
    if (m_autoPaging && IsPastBottom())
        NewPage();
}

void TPrintControl::NewLines(int n)
{
    for (int i = 0; i < n; ++i)
        NewLine();
}

// ---- columns and rules ---------------------------------------------------------------

void TPrintControl::CreateColumns(const std::vector<double> &widths)
{
    // Widths beyond kMaxColumns are ignored. Columns are numbered from 1: with a left margin of
    // 0.5, widths 1.0 and 2.0 start at 0.5 and 1.5.
    m_columnCount = std::min(int(widths.size()), kMaxColumns);
    double left = LeftMargin();
    for (int i = 1; i <= m_columnCount; ++i) {
        m_columns[i].left = left;
        m_columns[i].width = widths[size_t(i - 1)];
        left += m_columns[i].width;
    }
}

void TPrintControl::SetColumn(int index, double width)
{
    if (index < 1 || index > kMaxColumns)
        return;
    // The left edge comes from the column before, so columns must be set in ascending order;
    // changing one later does not move those after it.
    m_columns[index].left = index == 1
        ? LeftMargin()
        : m_columns[index - 1].left + m_columns[index - 1].width;
    m_columns[index].width = width;
    // After this call all kMaxColumns columns are accepted, those not yet set included.
    m_columnCount = kMaxColumns;
}

// A number outside the defined columns gives 0, the sheet's left edge, without an error;
// ColumnRight does the same.
double TPrintControl::ColumnLeft(int index) const
{
    if (index < 1 || index > m_columnCount)
        return 0;
    return m_columns[index].left;
}

double TPrintControl::ColumnRight(int index) const
{
    if (index < 1 || index > m_columnCount)
        return 0;
    return m_columns[index].left + m_columns[index].width;
}

// Records a rule between two points given in inches from the sheet's corner. Nothing happens while
// no page is open.
void TPrintControl::drawLine(double width, double x1, double y1, double x2, double y2,
                             uint8_t style)
{
    if (!m_open || !m_page)
        return;
    TPageOp &op = addOp(TOpKind::Line);
    op.style = style;
    op.color = m_lineColor;
    // width counts thinnest pens, not pixels: 1 at 600 dpi is 2 pixels, or about 0.0033 inch.
    op.penWidth = float(width * m_lineWidthUnit / m_metrics.ydpi);
    op.x1 = float(double(toDevX(x1) - m_metrics.leftOffset) / m_metrics.xdpi);
    // Rules are set 0.05 inch below the height asked for, at both ends alike, so a caller needing
    // an exact height has to subtract it, as WriteCheckBox does.
    op.y1 = float(double(toDevY(y1 + 0.05) - m_metrics.topOffset) / m_metrics.ydpi);
    op.x2 = float(double(toDevX(x2) - m_metrics.leftOffset) / m_metrics.xdpi);
    op.y2 = float(double(toDevY(y2 + 0.05) - m_metrics.topOffset) / m_metrics.ydpi);
}

void TPrintControl::DrawLine(double width, double x1, double y1, double x2, double y2)
{
    drawLine(width, x1, y1, x2, y2, psSolid);
}

// Draws the upright rules of a table from topY down to the current position, so it is called after
// the rows are written. Each column gives its left edge and the last one its right edge too. The
// returned height can serve as the next topY.
double TPrintControl::DrawColumnLines(int fromCol, int toCol, double topY, bool bottomLine)
{
    toCol = std::min(toCol, m_columnCount);
    for (int c = fromCol; c <= toCol; ++c)
        DrawLine(1, ColumnLeft(c), topY, ColumnLeft(c), m_y);
    DrawLine(1, ColumnRight(toCol), topY, ColumnRight(toCol), m_y);
    if (bottomLine)
        DrawLine(1, ColumnLeft(fromCol), m_y, ColumnRight(toCol), m_y);
    return m_y;
}

// ---- output ----------------------------------------------------------------------------

void TPrintControl::SetPreviewHandler(std::function<void(TPrintControl &)> handler)
{
    m_previewHandler = std::move(handler);
}

void TPrintControl::SetProgressFactory(std::function<std::unique_ptr<TPrintProgress>()> factory)
{
    m_progressFactory = std::move(factory);
}

void TPrintControl::SetMessageHandler(std::function<void(const QString &)> handler)
{
    m_messageHandler = std::move(handler);
}

void TPrintControl::message(const QString &text)
{
    if (m_messageHandler)
        m_messageHandler(text);
    else
        ShowPrintMessage(text);
}

void TPrintControl::PrintAll()
{
    PrintRange(1, PageCount());
}

void TPrintControl::PrintRange(int from, int to)
{
    PrintRange(from, to, m_device->Printer(), m_device->PrinterSide());
}

// Sends pages from..to to a device and returns false when there is no device or it refuses a page.
// An empty document or a start outside it counts as success with nothing sent, and an end past the
// last page is cut back.
bool TPrintControl::PrintRange(int from, int to, QPagedPaintDevice *device, TPrinterSide *printer)
{
    if (!device)
        return false;
    if (m_pages.IsEmpty() || from < 1 || from > PageCount())
        return true;
    to = std::min(to, PageCount());
    if (to < from)
        return true;
    if (printer)
        printer->SetDocName(m_title);

    std::unique_ptr<TPrintProgress> progress;
    if (m_showProgress)
        progress = m_progressFactory ? m_progressFactory() : MakeProgressWindow();
    if (progress)
        progress->Start(QStringLiteral("Prepare printing"), to - from + 1);

    // A printer keeps the paper it was set up with; anything else (a PDF writer) takes
    // each page's own.
    TPageSink sink(device, printer == nullptr, printer);
    bool taken = true;
    for (int n = from; n <= to && !m_cancel; ++n) {
        // Lets the progress window repaint and take a click on cancel while the loop runs; other
        // waiting events are handled here as well.
        QCoreApplication::processEvents();
        if (progress) {
            progress->Step();
            if (progress->Cancelled())
                m_cancel = true;
        }
        if (!sink.Add(m_pages, n)) {
            taken = false;
            break;
        }
    }
    if (progress)
        progress->Finish();
    // Finish is called after a cancelled or refused page too, and its own failure also counts.
    if (!sink.Finish())
        taken = false;
    // Cancelling is reported by message and does not by itself change the result. The flag is
    // cleared so that the next print does not stop at once.
    if (m_cancel) {
        message(QStringLiteral("Printing query to be cancel!"));
        m_cancel = false;
    }
    return taken;
}

void TPrintControl::Preview()
{
    // Gives the last page its number when a preview is asked for while that page is still open.
    closePage();
    if (m_previewHandler)
        m_previewHandler(*this);
    else
        RunPreview(*this);
}
