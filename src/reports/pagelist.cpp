/*
 * Stores composed pages and gives them back in two ways: ReplayPage draws a page on a painter, and
 * DumpPage lists it as text. Pages and fonts are filled through Append and FontIndex, and text
 * operations refer to the shared font table by index. Both readers walk a page's operations in
 * stored order, so when drawing, a later operation paints over an earlier one. Neither changes the
 * document.
 */
#include "pagelist.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <optional>

QFont TFontDesc::toFont() const
{
    QFont font(resolved.isEmpty() ? family : resolved);
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setUnderline(style & fsUnderline);
    font.setStrikeOut(style & fsStrikeOut);
    // Unhinted outlines give fractional advances that do not depend on the pixel size,
    // so a text measures the same while composing and on every output.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

TPage &TPageList::Append(const TPageGeometry &geometry)
{
    // The reference returned points into the vector, so a later Append may move the pages and
    // leave it dangling.
    m_pages.emplace_back();
    m_pages.back().geometry = geometry;
    return m_pages.back();
}

void TPageList::Clear()
{
    // The swap gives the pages' storage back, which clear() alone would keep. The fonts can go
    // too, since the operations holding their indexes are gone; title and resolution stay.
    std::vector<TPage>().swap(m_pages);
    m_fonts.clear();
}

uint16_t TPageList::FontIndex(const TFontDesc &font)
{
    // Reports use a handful of fonts; a linear search from the most recent one is enough.
    for (size_t i = m_fonts.size(); i-- > 0;) {
        if (m_fonts[i] == font)
            return uint16_t(i);
    }
    // Fonts are only added at the end, so indexes already stored in operations stay valid until
    // Clear. Colour takes part in the comparison, so one face in two colours takes two entries.
    // The index is 16 bits wide, which limits the table to 65536 fonts.
    m_fonts.push_back(font);
    return uint16_t(m_fonts.size() - 1);
}

namespace {

// Diameter of the dots of a dotted line, inches.
constexpr double kDotSize = 0.006;

struct ReplayFont {
    QFont font;
    double ascent = 0;
};

Qt::Alignment boxAlignment(uint8_t style)
{
    switch (style) {
    case baRight: return Qt::AlignRight;
    case baCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

} // namespace

void ReplayPage(const TPageList &doc, int n, QPainter &painter, const QPointF &origin,
                double xScale, double yScale)
{
    if (n < 1 || n > doc.Count())
        return;
    const TPage &page = doc.Page(n);
    // Drawing units: the composing resolution, so fonts get the pixel size they were
    // measured at and the painter's transform maps them onto the device.
    const double unit = doc.Resolution();
    QPaintDevice *device = painter.device();
    const double deviceDpiY = device ? device->logicalDpiY() : 96;

    painter.save();
    // The move comes before the scaling, so origin is read in the caller's units. With xScale 96
    // and a resolution of 600, one drawing unit then covers 0.16 painter units.
    painter.translate(origin);
    painter.scale(xScale / unit, yScale / unit);
    // Intersecting keeps a clip the caller has already set, where replacing it would let the page
    // draw outside.
    painter.setClipRect(QRectF(0, 0, page.geometry.printableWidth * unit,
                               page.geometry.printableHeight * unit),
                        Qt::IntersectClip);
    painter.setBrush(Qt::NoBrush);

    // Sized once and filled on first use, so references to its entries hold for the whole replay
    // and fonts this page does not use are never built.
    std::vector<std::optional<ReplayFont>> fonts(size_t(doc.FontCount()));
    auto fontFor = [&](uint16_t index) -> const ReplayFont & {
        std::optional<ReplayFont> &slot = fonts.at(index);
        if (!slot) {
            const TFontDesc &desc = doc.Font(index);
            ReplayFont f;
            f.font = desc.toFont();
            // Qt turns points into pixels with the device's own dpi, so that dpi is divided out
            // here. For 12 points at resolution 600 on a 96 dpi device this sets 75 points, which
            // Qt makes 100 pixels: 12/72 inch at 600 per inch.
            f.font.setPointSizeF(desc.pointSize() * unit / deviceDpiY);
            f.ascent = device ? QFontMetricsF(f.font, device).ascent()
                              : QFontMetricsF(f.font).ascent();
            slot = f;
        }
        return *slot;
    };
    // No 16-bit index equals -1, so the first text operation always sets its font.
    int currentFont = -1;
    auto useFont = [&](uint16_t index) -> const ReplayFont & {
        const ReplayFont &f = fontFor(index);
        if (currentFont != index) {
            painter.setFont(f.font);
            currentFont = index;
        }
        return f;
    };

    for (const TPageOp &op : page.ops) {
        switch (op.kind) {
        case TOpKind::Text: {
            const ReplayFont &f = useFont(op.font);
            painter.setPen(QColor::fromRgb(op.color));
            // drawText at a point places the baseline there, while y1 is the top of the cell, so
            // the ascent is added.
            painter.drawText(QPointF(op.x1 * unit, op.y1 * unit + f.ascent), op.text);
            break;
        }
        case TOpKind::TextBox: {
            useFont(op.font);
            painter.setPen(QColor::fromRgb(op.color));
            const QRectF box(QPointF(op.x1 * unit, op.y1 * unit),
                             QPointF(op.x2 * unit, op.y2 * unit));
            painter.drawText(box, int(boxAlignment(op.style) | Qt::AlignTop | Qt::TextWordWrap),
                             op.text);
            break;
        }
        case TOpKind::Line:
        case TOpKind::Rect: {
            QPen pen(QColor::fromRgb(op.color), op.penWidth * unit, Qt::SolidLine);
            if (op.style == psDot) {
                // Dots the size of a printed leader dot, whatever the pen's hairline
                // width at the composing resolution.
                pen.setWidthF(std::max<double>(op.penWidth, kDotSize) * unit);
                pen.setCapStyle(Qt::RoundCap);
                // Dash lengths count in pen widths. A dash of 0.01 is almost nothing, so the round
                // caps turn it into a dot; at 0.006 inch the dots repeat about every 0.015 inch.
                pen.setDashPattern({0.01, 2.5});
            }
            painter.setPen(pen);
            if (op.kind == TOpKind::Line)
                painter.drawLine(QPointF(op.x1 * unit, op.y1 * unit),
                                 QPointF(op.x2 * unit, op.y2 * unit));
            else
                painter.drawRect(QRectF(QPointF(op.x1 * unit, op.y1 * unit),
                                        QPointF(op.x2 * unit, op.y2 * unit)));
            break;
        }
        case TOpKind::Fill:
            painter.fillRect(QRectF(QPointF(op.x1 * unit, op.y1 * unit),
                                    QPointF(op.x2 * unit, op.y2 * unit)),
                             QColor::fromRgb(op.color));
            break;
        }
    }
    painter.restore();
}

namespace {

QString inch(double v)
{
    return QString::number(v, 'f', 3);
}

QString colorText(QRgb c)
{
    // The mask drops the alpha byte and the padding keeps six digits: 0xff0000ff gives #0000ff.
    return QStringLiteral("#%1").arg(c & 0xffffff, 6, 16, QLatin1Char('0'));
}

QString fontText(const TFontDesc &f)
{
    QString s = f.resolved.isEmpty() ? f.family : f.resolved;
    s += QLatin1Char(' ') + QString::number(f.pointSize());
    if (f.style & fsBold) s += QStringLiteral(" bold");
    if (f.style & fsItalic) s += QStringLiteral(" italic");
    if (f.style & fsUnderline) s += QStringLiteral(" underline");
    if (f.style & fsStrikeOut) s += QStringLiteral(" strikeout");
    // Black is left unsaid, so a colour appears only where it differs.
    if ((f.color & 0xffffff) != 0) s += QLatin1Char(' ') + colorText(f.color);
    return s;
}

QString quoted(const QString &text)
{
    QString s = text;
    // Backslashes are doubled first; done after the quotes, this would also double the ones added
    // to escape them.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

QString DumpPage(const TPageList &doc, int n)
{
    if (n < 1 || n > doc.Count())
        return QString();
    const TPage &page = doc.Page(n);
    const TPageGeometry &g = page.geometry;
    QStringList lines;
    lines << QStringLiteral("page %1 paper %2 x %3 printable %4,%5 %6 x %7 %8")
                 .arg(n)
                 .arg(inch(g.paperWidth), inch(g.paperHeight), inch(g.left), inch(g.top),
                      inch(g.printableWidth), inch(g.printableHeight),
                      g.orientation == QPageLayout::Landscape ? QStringLiteral("landscape")
                                                              : QStringLiteral("portrait"));
    for (const TPageOp &op : page.ops) {
        switch (op.kind) {
        case TOpKind::Text:
            // The strings go in through a single arg call, so a %1 inside the report's text is not
            // taken for a placeholder.
            lines << QStringLiteral("text %1 %2 [%3] %4")
                         .arg(inch(op.x1), inch(op.y1), fontText(doc.Font(op.font)),
                              quoted(op.text));
            break;
        case TOpKind::TextBox: {
            // The order follows the TBoxAlign values, and a style beyond them is listed as left,
            // just as boxAlignment draws it.
            static const char *const aligns[] = {"left", "right", "center"};
            lines << QStringLiteral("box %1 %2 %3 %4 %5 [%6] %7")
                         .arg(inch(op.x1), inch(op.y1), inch(op.x2), inch(op.y2),
                              QLatin1String(aligns[op.style < 3 ? op.style : 0]),
                              fontText(doc.Font(op.font)), quoted(op.text));
            break;
        }
        case TOpKind::Line:
        case TOpKind::Rect: {
            // Pen widths get four decimals because thin lines would blur at three: 1/600 inch
            // shows as 0.0017. The stored width is listed, not the one ReplayPage widens for
            // dotted lines.
            QString s = QStringLiteral("%1 %2 %3 %4 %5 w%6")
                            .arg(op.kind == TOpKind::Line ? QStringLiteral("line")
                                                          : QStringLiteral("rect"),
                                 inch(op.x1), inch(op.y1), inch(op.x2), inch(op.y2),
                                 QString::number(op.penWidth, 'f', 4));
            if (op.style == psDot) s += QStringLiteral(" dot");
            if ((op.color & 0xffffff) != 0) s += QLatin1Char(' ') + colorText(op.color);
            lines << s;
            break;
        }
        case TOpKind::Fill:
            lines << QStringLiteral("fill %1 %2 %3 %4 %5")
                         .arg(inch(op.x1), inch(op.y1), inch(op.x2), inch(op.y2),
                              colorText(op.color));
            break;
        }
    }
    // A page without operations still gives its heading line, so an empty result means the page
    // number was out of range.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
