/*
 * Replays the recorded pages of a document onto a cairo PDF surface whose output goes piece by
 * piece to a caller's function. WriteTextPdf opens the surface, sets each page's size and has a
 * single Replay draw it, so fonts and shaped texts found for one page serve the later ones. Qt
 * supplies the measurements and line breaks while pango shapes and draws the glyphs, which is why
 * each font is held in both forms. Recorded positions are inches, Qt's metrics are pixels at the
 * composing resolution, and drawing is done in points. A refused write is remembered in Stream and
 * ends the export.
 */
#include "pdftext.h"

#include "printoutput.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QImage>
#include <QTextLayout>
#include <QtMath>

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr double kPointsPerInch = 72;
// Diameter of the dots of a dotted line, inches (as the painter replay draws them).
constexpr double kDotSize = 0.006;

// Makes a stateless deleter from a C release function, so the handles below are freed on each way
// out, early returns included.
template <typename T, void (*Free)(T *)>
struct Deleter {
    void operator()(T *p) const { if (p) Free(p); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_t, cairo_surface_destroy>>;
using CairoPtr = std::unique_ptr<cairo_t, Deleter<cairo_t, cairo_destroy>>;
void unrefObject(void *p) { g_object_unref(p); }
// Pango contexts and layouts are GObjects: they are released by dropping a reference, not by a
// free function of their own type.
struct GObjectDeleter {
    void operator()(void *p) const { if (p) unrefObject(p); }
};
using ContextPtr = std::unique_ptr<PangoContext, GObjectDeleter>;
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectDeleter>;
using FontDescPtr = std::unique_ptr<PangoFontDescription, Deleter<PangoFontDescription, pango_font_description_free>>;
using AttrListPtr = std::unique_ptr<PangoAttrList, Deleter<PangoAttrList, pango_attr_list_unref>>;

// A font of the document as both toolkits see it: Qt measures (ascent, line breaks in
// text boxes) exactly as the painter replay does, pango shapes and draws.
struct TextFont {
    QFont qfont;              // point size for a device at the composing resolution
    double ascent = 0;        // composing-resolution pixels
    double leading = 0;
    FontDescPtr pango;
    AttrListPtr attributes;   // underline, strike-out
};

// Scales the 0..255 channels to cairo's 0..1, so 51 becomes 0.2. The colour stays set on the
// context until the next call.
void setColor(cairo_t *cr, QRgb c)
{
    cairo_set_source_rgba(cr, qRed(c) / 255.0, qGreen(c) / 255.0, qBlue(c) / 255.0,
                          qAlpha(c) / 255.0);
}

// Draws pages on a borrowed cairo context. The document and the context must both outlive it,
// since it keeps a reference and a bare pointer.
class Replay {
public:
    Replay(const TPageList &doc, cairo_t *cr) : m_doc(doc), m_cr(cr)
    {
        m_unit = doc.Resolution();
        m_measure = QImage(1, 1, QImage::Format_RGB32);
        // QImage takes dots per metre, so 600 per inch becomes 600 / 0.0254, rounded to 23622.
        // Fonts measured against this image then get their metrics in composing pixels.
        m_measure.setDotsPerMeterX(qRound(m_unit / 0.0254));
        m_measure.setDotsPerMeterY(qRound(m_unit / 0.0254));
        m_context.reset(pango_font_map_create_context(pango_cairo_font_map_get_default()));
        // Outlines unhinted and glyphs at fractional positions: the advances Qt measured
        // the runs with while composing.
        cairo_font_options_t *options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(m_context.get(), options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(m_context.get(), FALSE);
        m_layout.reset(pango_layout_new(m_context.get()));
        // All the slots are made here and the vector must not grow afterwards: shape() keys its
        // cache on the addresses of the fonts stored in it.
        m_fonts.resize(size_t(doc.FontCount()));
    }
    Replay(const Replay &) = delete;
    Replay &operator=(const Replay &) = delete;

    // Draws the operations in recorded order, so later ones cover earlier ones. The save and
    // restore around them keep this page's origin, scale and clip from adding to those of the next
    // page.
    void page(int n, const TPlacement &placement)
    {
        const TPage &page = m_doc.Page(n);
        cairo_t *cr = m_cr;
        cairo_save(cr);
        // User units: points from the printable area's corner.
        cairo_translate(cr, placement.origin.x() * kPointsPerInch,
                        placement.origin.y() * kPointsPerInch);
        cairo_scale(cr, placement.scale, placement.scale);
        // Has to follow the translate and scale, because pango takes the transformation in force
        // at the moment of this call.
        pango_cairo_update_context(cr, m_context.get());
        cairo_rectangle(cr, 0, 0, page.geometry.printableWidth * kPointsPerInch,
                        page.geometry.printableHeight * kPointsPerInch);
        // Nothing recorded outside the printable area reaches the sheet.
        cairo_clip(cr);
        for (const TPageOp &op : page.ops) {
            switch (op.kind) {
            case TOpKind::Text: {
                const TextFont &f = font(op.font);
                setColor(cr, op.color);
                // A text is recorded by its top left corner but drawn from its baseline, so the
                // ascent is added: 50 pixels at 600 per inch are 6 points.
                showText(f, op.text, op.x1 * kPointsPerInch,
                         op.y1 * kPointsPerInch + f.ascent * pointsPerUnit());
                break;
            }
            case TOpKind::TextBox:
                textBox(op);
                break;
            case TOpKind::Line:
            case TOpKind::Rect:
                stroke(op);
                break;
            case TOpKind::Fill:
                setColor(cr, op.color);
                // The two corners may be recorded in either order; the smaller coordinate and the
                // absolute difference give the same rectangle.
                cairo_rectangle(cr, std::min(op.x1, op.x2) * kPointsPerInch,
                                std::min(op.y1, op.y2) * kPointsPerInch,
                                std::abs(op.x2 - op.x1) * kPointsPerInch,
                                std::abs(op.y2 - op.y1) * kPointsPerInch);
                cairo_fill(cr);
                break;
            }
        }
        cairo_restore(cr);
    }

private:
    // Factor from composing pixels to points, for example 72 / 600 = 0.12.
    double pointsPerUnit() const { return kPointsPerInch / m_unit; }

    // Builds the font on first use and returns the stored one from then on. An index beyond the
    // document's font count makes at() throw.
    const TextFont &font(uint16_t index)
    {
        std::optional<TextFont> &slot = m_fonts.at(index);
        if (!slot) {
            const TFontDesc &desc = m_doc.Font(index);
            TextFont f;
            f.qfont = desc.toFont();
            f.qfont.setPointSizeF(desc.pointSize());
            const QFontMetricsF fm(f.qfont, &m_measure);
            f.ascent = fm.ascent();
            f.leading = fm.leading();
            f.pango.reset(pango_font_description_new());
            // The family found at composing time is preferred, so that the glyphs drawn are those
            // of the face the text was measured with; the requested name serves when none was
            // recorded.
            const QByteArray family = (desc.resolved.isEmpty() ? desc.family : desc.resolved).toUtf8();
            pango_font_description_set_family(f.pango.get(), family.constData());
            // The size Qt actually draws at: its font engine takes a whole pixel size
            // at the composing resolution, and the runs were measured with it.
            QTextLayout probe(QStringLiteral("M"), f.qfont, &m_measure);
            probe.beginLayout();
            probe.createLine();
            probe.endLayout();
            const QList<QGlyphRun> runs = probe.glyphRuns();
            // 10 points at 600 per inch are 83.33 pixels. If Qt's engine settles on 83, the drawn
            // size is 83 * 0.12 = 9.96 points, and that is what pango must use for the widths to
            // agree. The computed size stands in only when the probe gives no glyphs.
            const double pixelSize = runs.isEmpty() ? desc.pointSize() * m_unit / kPointsPerInch
                                                    : runs.front().rawFont().pixelSize();
            // An absolute size is taken in drawing units, which are points here, so pango applies
            // no screen resolution of its own.
            pango_font_description_set_absolute_size(f.pango.get(),
                                                     pixelSize * pointsPerUnit() * PANGO_SCALE);
            pango_font_description_set_weight(f.pango.get(), (desc.style & fsBold)
                                                  ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            pango_font_description_set_style(f.pango.get(), (desc.style & fsItalic)
                                                 ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
            // The list stays null for undecorated fonts, and showText takes that as the sign to
            // use the cached shaping.
            if (desc.style & (fsUnderline | fsStrikeOut)) {
                f.attributes.reset(pango_attr_list_new());
                if (desc.style & fsUnderline)
                    pango_attr_list_insert(f.attributes.get(),
                                           pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
                if (desc.style & fsStrikeOut)
                    pango_attr_list_insert(f.attributes.get(), pango_attr_strikethrough_new(TRUE));
            }
            slot = std::move(f);
        }
        return *slot;
    }

    // Draws text with its baseline's left end at (x, baseline), points.
    void showText(const TextFont &f, const QString &text, double x, double baseline)
    {
        if (text.isEmpty())
            return;
        const QByteArray utf8 = text.toUtf8();
        if (f.attributes) {
            // Underlined or struck out: pango lays the decoration out with the text.
            PangoLayout *layout = m_layout.get();
            pango_layout_set_font_description(layout, f.pango.get());
            pango_layout_set_attributes(layout, f.attributes.get());
            pango_layout_set_text(layout, utf8.constData(), utf8.size());
            cairo_move_to(m_cr, x, baseline);
            // No width is set on the layout, so nothing wraps and the first line is the one to
            // draw. Its baseline starts at the current point.
            pango_cairo_show_layout_line(m_cr, pango_layout_get_line_readonly(layout, 0));
            return;
        }
        // Items (runs of one script and font) shaped and drawn one after the other: no
        // line breaking to work out for a text that is one line. Reports repeat many
        // texts (dates, captions, descriptions): each is shaped once.
        const Shaped &shaped = shape(f, text, utf8);
        for (const auto &[item, glyphs] : shaped.items) {
            PangoGlyphItem glyphItem {item, glyphs};
            cairo_move_to(m_cr, x, baseline);
            pango_cairo_show_glyph_item(m_cr, shaped.utf8.constData(), &glyphItem);
            // Moves on to where the next item begins. Pango counts in units of 1/1024, so a width
            // of 10240 advances x by 10 points.
            x += double(pango_glyph_string_get_width(glyphs)) / PANGO_SCALE;
        }
    }

    // One shaped text with the items and glyph strings it owns. Copying is disabled because two
    // copies would free the same pointers. The bytes are kept along with them since the items
    // refer to the text by offset.
    struct Shaped {
        QByteArray utf8;
        std::vector<std::pair<PangoItem *, PangoGlyphString *>> items;
        Shaped() = default;
        Shaped(const Shaped &) = delete;
        Shaped &operator=(const Shaped &) = delete;
        ~Shaped()
        {
            for (auto &[item, glyphs] : items) {
                pango_item_free(item);
                pango_glyph_string_free(glyphs);
            }
        }
    };

    // Returns the cached shaping of a text, making it on first request. The reference holds until
    // a later call empties the full cache, so it must be used up before shaping anything else, as
    // showText does.
    const Shaped &shape(const TextFont &f, const QString &text, const QByteArray &utf8)
    {
        // The font's address is part of the key, so the same words in bold and in plain are two
        // entries.
        const auto key = std::make_pair(&f, text);
        auto it = m_shaped.find(key);
        if (it != m_shaped.end())
            return *it->second;
        // A bound on the memory a long document's unique texts take.
        if (m_shaped.size() >= 50000)
            m_shaped.clear();
        // Itemizing reads the font from the context. Remembering which one is set saves setting it
        // again for a run of texts in the same font.
        if (m_contextFont != &f) {
            pango_context_set_font_description(m_context.get(), f.pango.get());
            m_contextFont = &f;
        }
        auto shaped = std::make_unique<Shaped>();
        shaped->utf8 = utf8;
        GList *items = pango_itemize(m_context.get(), utf8.constData(), 0, utf8.size(), m_noAttributes.get(), nullptr);
        for (GList *i = items; i; i = i->next) {
            auto *item = static_cast<PangoItem *>(i->data);
            PangoGlyphString *glyphs = pango_glyph_string_new();
            // The whole text is passed along with the item's part of it, so that shaping at an
            // item's edge can take the neighbouring characters into account.
            pango_shape_with_flags(utf8.constData() + item->offset, item->length, utf8.constData(), utf8.size(),
                                   &item->analysis, glyphs, PANGO_SHAPE_NONE);
            // The item and glyphs now belong to shaped; g_list_free below releases just the list's
            // own links.
            shaped->items.emplace_back(item, glyphs);
        }
        g_list_free(items);
        return *m_shaped.emplace(key, std::move(shaped)).first->second;
    }

    // A text wrapped in its box: broken into lines by Qt as the painter replay breaks
    // it (word wrap, lines from the box's top, whole-pixel line positions), each line
    // drawn at its place, clipped to the box.
    void textBox(const TPageOp &op)
    {
        const TextFont &f = font(op.font);
        const double unit = m_unit;
        // The box is worked out in composing pixels, the unit of Qt's line breaking, and converted
        // to points only for drawing.
        const QRectF box(QPointF(op.x1 * unit, op.y1 * unit), QPointF(op.x2 * unit, op.y2 * unit));
        QString text = op.text;
        // QTextLayout breaks at a line separator but not at a newline. One character replaces one,
        // so the line offsets found by the layout still index text correctly.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(text, f.qfont, &m_measure);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        double height = -f.leading;
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(box.width());
            height += f.leading;
            height = qCeil(height);
            line.setPosition(QPointF(0, height));
            height += line.height();
            // The line that reaches the bottom edge is kept and clipped; those after it would be
            // out of sight and are not laid out.
            if (height >= box.height())
                break;
        }
        layout.endLayout();

        cairo_save(m_cr);
        const double k = pointsPerUnit();
        cairo_rectangle(m_cr, box.x() * k, box.y() * k, box.width() * k, box.height() * k);
        cairo_clip(m_cr);
        setColor(m_cr, op.color);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            const double advance = line.horizontalAdvance();
            double x = 0;
            if (op.style == baRight)
                x = box.width() - advance;
            else if (op.style == baCenter)
                x = (box.width() - advance) / 2;
            QString part = text.mid(line.textStart(), line.textLength());
            // Also drops the line separator that ended the line, since it counts as a space, so
            // pango gets no break character to handle.
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
            showText(f, part, (box.x() + x) * k, (box.y() + line.y() + line.ascent()) * k);
        }
        cairo_restore(m_cr);
    }

    // Strokes a line or a rectangle's outline. Pen widths are recorded in inches, and op.style
    // selects solid or dotted.
    void stroke(const TPageOp &op)
    {
        cairo_t *cr = m_cr;
        setColor(cr, op.color);
        // A pen of no width is the device's thinnest line, one composing pixel here.
        double width = std::max<double>(op.penWidth, 1.0 / m_unit);
        if (op.style == psDot) {
            width = std::max<double>(op.penWidth, kDotSize);
            // Very short dashes with round caps come out as dots. At the smallest width, 0.006
            // inch, the dash is 0.00432 points and the gap 1.08.
            const double dashes[] = {0.01 * width * kPointsPerInch, 2.5 * width * kPointsPerInch};
            cairo_set_dash(cr, dashes, 2, 0);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        } else {
            // The dash pattern stays on the context between operations, so a solid line has to
            // clear what a dotted one left.
            cairo_set_dash(cr, nullptr, 0, 0);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
        }
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
        cairo_set_line_width(cr, width * kPointsPerInch);
        if (op.kind == TOpKind::Line) {
            cairo_move_to(cr, op.x1 * kPointsPerInch, op.y1 * kPointsPerInch);
            cairo_line_to(cr, op.x2 * kPointsPerInch, op.y2 * kPointsPerInch);
        } else {
            cairo_rectangle(cr, std::min(op.x1, op.x2) * kPointsPerInch,
                            std::min(op.y1, op.y2) * kPointsPerInch,
                            std::abs(op.x2 - op.x1) * kPointsPerInch,
                            std::abs(op.y2 - op.y1) * kPointsPerInch);
        }
        cairo_stroke(cr);
    }

    const TPageList &m_doc;
    cairo_t *m_cr;
    double m_unit = 600;
    QImage m_measure;   // a device at the composing resolution, for Qt's metrics
    ContextPtr m_context;
    LayoutPtr m_layout;
    const TextFont *m_contextFont = nullptr;
    AttrListPtr m_noAttributes {pango_attr_list_new()};
    std::map<std::pair<const TextFont *, QString>, std::unique_ptr<Shaped>> m_shaped;
    std::vector<std::optional<TextFont>> m_fonts;
};

// Carries the caller's function through cairo's untyped closure pointer. failed stays set once a
// write is refused.
struct Stream {
    const std::function<bool(const char *, size_t)> *write;
    bool failed = false;
};

// Called by cairo with each piece of the file. After one refusal the caller's function is not
// called again, even if cairo still has data to hand over.
cairo_status_t writeStream(void *closure, const unsigned char *data, unsigned int length)
{
    auto *stream = static_cast<Stream *>(closure);
    if (stream->failed || !(*stream->write)(reinterpret_cast<const char *>(data), length)) {
        stream->failed = true;
        return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
}

// The paper of a page in points, as oriented.
QSizeF paperPoints(const TPageGeometry &g)
{
    // The page size is stored upright, so landscape swaps the sides: A4 goes from 595 x 842 points
    // to 842 x 595.
    QSizeF size = g.pageSize.sizePoints();
    if (g.orientation == QPageLayout::Landscape)
        size.transpose();
    return size;
}

} // namespace

bool WriteTextPdf(const TPageList &doc, int from, int to,
                  const std::function<bool(const char *, size_t)> &write,
                  const QString &creator, QString *error)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    // Declared before the surface and so destroyed after it: on an early return the surface's
    // release can still call writeStream with this object.
    Stream stream {&write};
    const QSizeF first = paperPoints(doc.Page(from).geometry);
    SurfacePtr surface(cairo_pdf_surface_create_for_stream(writeStream, &stream, first.width(),
                                                           first.height()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return fail(QString::fromUtf8(cairo_status_to_string(cairo_surface_status(surface.get()))));
    if (!doc.Title().isEmpty())
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE,
                                       doc.Title().toUtf8().constData());
    if (!creator.isEmpty())
        cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR,
                                       creator.toUtf8().constData());
    CairoPtr cr(cairo_create(surface.get()));
    {
        // The inner block ends the replay before the cairo context it draws on is released below.
        Replay replay(doc, cr.get());
        for (int n = from; n <= to; ++n) {
            const TPageGeometry &g = doc.Page(n).geometry;
            const QSizeF paper = paperPoints(g);
            // The size has to be set before anything is drawn on the page. This also lets pages of
            // different paper or orientation share one file.
            cairo_pdf_surface_set_size(surface.get(), paper.width(), paper.height());
            const QRectF sheet(0, 0, paper.width() / kPointsPerInch, paper.height() / kPointsPerInch);
            replay.page(n, PlacePage(g, sheet));
            cairo_show_page(cr.get());
            // Checked after each page so that a stopped export ends early. Cairo may hold data
            // back, so the number names the page where the failure was noticed.
            if (stream.failed || cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
                return fail(QStringLiteral("เขียนหน้า %1 ไม่ได้").arg(n));
        }
    }
    cr.reset();
    // Finishing writes out the rest of the file through writeStream, so success can be judged only
    // after this call.
    cairo_surface_finish(surface.get());
    if (stream.failed || cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return fail(QStringLiteral("เขียนแฟ้ม PDF ไม่สำเร็จ"));
    return true;
}
