#pragma once
// Composed pages as display lists.
//
// A page is a plain sequence of drawing operations whose coordinates are inches from
// the corner of the page's printable area. Nothing is rasterised: replaying a page on
// any QPainter (preview widget, thumbnail image, printer, PDF writer) draws it at that
// device's own resolution, with text laid out at the size it was measured at during
// composition, so widths and line breaks come out the same everywhere.

#include <QColor>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QPainter;
class QFont;

// Font styles as a set of bits.
enum TFontStyle : uint8_t {
    fsPlain = 0,
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};

struct TFontDesc {
    QString family;       // as asked for by the report
    QString resolved;     // the installed family actually used
    double size = 10;     // points, as asked for
    double scale = 1;     // the stand-in family's size factor (FallbackSizeFactor)
    uint8_t style = fsPlain;
    QRgb color = 0xff000000;

    // The size text is measured and drawn at.
    double pointSize() const { return size * scale; }
    bool operator==(const TFontDesc &o) const
    {
        return family == o.family && resolved == o.resolved && size == o.size
            && scale == o.scale && style == o.style && color == o.color;
    }
    bool operator!=(const TFontDesc &o) const { return !(*this == o); }
    // The QFont to draw with; its point size is set by the caller for the device.
    QFont toFont() const;
};

// Where a page sits on its paper, in inches.
struct TPageGeometry {
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double paperWidth = 0, paperHeight = 0;        // as oriented
    double left = 0, top = 0;                      // printable area's corner
    double printableWidth = 0, printableHeight = 0;

    bool operator==(const TPageGeometry &o) const
    {
        return pageSize.isEquivalentTo(o.pageSize) && orientation == o.orientation
            && paperWidth == o.paperWidth && paperHeight == o.paperHeight && left == o.left
            && top == o.top && printableWidth == o.printableWidth
            && printableHeight == o.printableHeight;
    }
    bool operator!=(const TPageGeometry &o) const { return !(*this == o); }
};

enum class TOpKind : uint8_t {
    Text,     // text; (x1, y1) = top-left of its cell
    TextBox,  // text wrapped at word boundaries in (x1, y1)-(x2, y2), clipped to it
    Line,     // (x1, y1)-(x2, y2), pen width in inches
    Rect,     // outline of (x1, y1)-(x2, y2)
    Fill,     // solid fill of (x1, y1)-(x2, y2)
};

enum TPenStyle : uint8_t { psSolid = 0, psDot = 1 };
// Horizontal alignment inside a text box.
enum TBoxAlign : uint8_t { baLeft = 0, baRight = 1, baCenter = 2 };

struct TPageOp {
    TOpKind kind = TOpKind::Text;
    uint8_t style = 0;     // TPenStyle for lines and rectangles, TBoxAlign for text boxes
    uint16_t font = 0;     // index into the document's font table (text kinds)
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    float penWidth = 0;    // inches
    QRgb color = 0xff000000;
    QString text;
};

struct TPage {
    TPageGeometry geometry;
    std::vector<TPageOp> ops;
};

// The pages of one document with the fonts their text uses. Pages are numbered from 1.
class TPageList {
public:
    int Count() const { return int(m_pages.size()); }
    bool IsEmpty() const { return m_pages.empty(); }
    // n is 1-based.
    const TPage &Page(int n) const { return m_pages.at(size_t(n - 1)); }
    TPage &Page(int n) { return m_pages.at(size_t(n - 1)); }
    TPage &Append(const TPageGeometry &geometry);
    void Clear();

    // The index of a font in the table, adding it when new.
    uint16_t FontIndex(const TFontDesc &font);
    const TFontDesc &Font(uint16_t index) const { return m_fonts.at(index); }
    int FontCount() const { return int(m_fonts.size()); }

    // The resolution the text was measured at; replays lay text out at this size.
    int Resolution() const { return m_resolution; }
    void SetResolution(int dpi) { m_resolution = dpi; }

    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }

private:
    std::vector<TPage> m_pages;
    std::vector<TFontDesc> m_fonts;
    int m_resolution = 600;
    QString m_title;
};

// Draws page n on a painter. origin is where the corner of the page's printable area
// goes, in painter coordinates; xScale and yScale are painter units per inch. Drawing is
// clipped to the printable area. The painter's state is restored afterwards.
void ReplayPage(const TPageList &doc, int n, QPainter &painter, const QPointF &origin,
                double xScale, double yScale);

// A readable listing of page n: one line per operation, coordinates in inches with three
// decimals. Used to compare composed pages with expected ones.
QString DumpPage(const TPageList &doc, int n);
