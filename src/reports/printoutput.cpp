/*
 * Fits recorded pages onto sheets of paper and sends them to a printer or into a PDF. PlacePage
 * works out scale and position in inches, and TPageSink uses it while replaying pages through one
 * painter that lives from the first successful Add to Finish. WritePdf checks the target and the
 * page range, then either drives a sink over a PDF writer or hands the pages to the text renderer.
 * Both routes write to a save file, so the target changes only at the final commit.
 */
#include "printoutput.h"

#include "pdftext.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>

// Shrinks a page that is too large and otherwise leaves the scale at its default. An 8 x 10 inch
// page on a 6 x 9 inch printable area gets min(0.75, 0.9) = 0.75 and becomes 6 x 7.5.
TPlacement PlacePage(const TPageGeometry &page, const QRectF &sheetPrintable)
{
    TPlacement placement;
    const double w = page.printableWidth;
    const double h = page.printableHeight;
    // A hair of tolerance: sizes come from device pixels and unit conversions.
    const double slack = 0.005;
    if (w > 0 && h > 0
        && (w > sheetPrintable.width() + slack || h > sheetPrintable.height() + slack)) {
        placement.scale = std::min(sheetPrintable.width() / w, sheetPrintable.height() / h);
    }
    const double sw = w * placement.scale;
    const double sh = h * placement.scale;
    // Stay where the page was composed to be, moved only as far as needed to lie
    // within the sheet's printable area.
    const double x = std::clamp(page.left, sheetPrintable.left(),
                                std::max(sheetPrintable.left(), sheetPrintable.right() - sw));
    // A page within the slack can be slightly larger than the area, putting right or bottom minus
    // its size below the near edge. The max keeps the clamp's bounds in order, as std::clamp
    // requires.
    const double y = std::clamp(page.top, sheetPrintable.top(),
                                std::max(sheetPrintable.top(), sheetPrintable.bottom() - sh));
    placement.origin = QPointF(x, y);
    return placement;
}

TPageSink::TPageSink(QPagedPaintDevice *device, bool usePagePaper, TPrinterSide *printer)
    : m_device(device), m_usePagePaper(usePagePaper), m_printer(printer)
{
}

TPageSink::~TPageSink()
{
    Finish();
}

void TPageSink::applyLayout(const TPageGeometry &geometry)
{
    if (m_haveGeometry && geometry == m_lastGeometry)
        return;
    // Without the page's own paper the device keeps its current size, and PlacePage fits the page
    // to that.
    QPageSize size = m_usePagePaper ? geometry.pageSize : m_device->pageLayout().pageSize();
    QPageLayout layout(size, geometry.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    layout.setMode(QPageLayout::FullPageMode);
    if (m_printer)
        m_printer->SetFullPage();
    m_device->setPageLayout(layout);
    m_lastGeometry = geometry;
    m_haveGeometry = true;
}

bool TPageSink::Add(const TPageList &doc, int n)
{
    if (!m_device || n < 1 || n > doc.Count())
        return false;
    const TPage &page = doc.Page(n);
    // The layout must be set before the painter begins or newPage is called, because a page
    // already started keeps its old one.
    applyLayout(page.geometry);
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_device)) {
            m_painter.reset();
            return false;
        }
    } else if (!m_device->newPage()) {
        return false;
    }

    // The painter's origin is the sheet's corner (full-page mode); what the device can
    // actually print is the sheet less its hardware margins.
    QPageLayout layout = m_device->pageLayout();
    // minimumMargins answers in the layout's own units, so these must be inches before it is
    // subtracted from the inch rectangle.
    layout.setUnits(QPageLayout::Inch);
    const QRectF full = layout.fullRect(QPageLayout::Inch);
    const QMarginsF hard = layout.minimumMargins();
    const QRectF printable = full.marginsRemoved(hard);
    const TPlacement placement = PlacePage(page.geometry, printable);

    const double dpiX = m_device->logicalDpiX();
    const double dpiY = m_device->logicalDpiY();
    // The scale is folded into the resolution but not into the origin, which is already in sheet
    // inches. At 600 dpi and scale 0.75, a page inch takes 450 device pixels, while an origin of
    // 0.25 inch stays at 150.
    ReplayPage(doc, n, *m_painter,
               QPointF(placement.origin.x() * dpiX, placement.origin.y() * dpiY),
               dpiX * placement.scale, dpiY * placement.scale);
    ++m_added;
    return true;
}

// Add does not look at this, so a caller printing several pages has to ask between them.
bool TPageSink::Aborted() const
{
    return m_printer && m_printer->Aborted();
}

// Returns true when no painter is active, so a second call, such as the destructor's, is harmless.
// An aborted job also returns true: cancelling is not reported as a device failure.
bool TPageSink::Finish()
{
    if (!m_painter)
        return true;
    bool ok = true;
    if (!Aborted())
        ok = m_painter->end();
    m_painter.reset();
    return ok;
}

// An empty result means the path is acceptable; otherwise it is the message for the user.
QString PdfTargetRefusal(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        // Refused before anything is composed or stored: a report cannot be written there.
        const QFileInfo folder(info.absolutePath());
        if (!folder.isDir())
            return QStringLiteral("ไม่พบโฟลเดอร์ที่จะบันทึกแฟ้ม \"%1\": เลือกที่เก็บแฟ้มอื่น").arg(info.absoluteFilePath());
        return QString();
    }
    if (info.isFile())
        return QString();
    return QStringLiteral("\"%1\" ไม่ใช่แฟ้มธรรมดา (เป็นอุปกรณ์ ท่อ หรือโฟลเดอร์) จะไม่บันทึกทับ: เลือกชื่อแฟ้มอื่น")
        .arg(info.absoluteFilePath());
}

bool WritePdf(const TPageList &doc, const QString &path, QString *error, int from, int to,
              TPdfRenderer renderer)
{
    auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    const QString refused = PdfTargetRefusal(path);
    if (!refused.isEmpty())
        return fail(refused);
    // A last page of zero or beyond the end means the whole rest of the document. With 5 pages, 0
    // to 0 becomes 1 to 5, while 7 to 9 becomes 7 to 5 and is refused below.
    if (to <= 0 || to > doc.Count())
        to = doc.Count();
    if (from < 1)
        from = 1;
    if (doc.IsEmpty() || from > to)
        return fail(QStringLiteral("ไม่มีหน้าที่จะบันทึก"));

    // Output goes to a temporary file until commit, so a failure on the way leaves an existing
    // report as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("บันทึกไฟล์ %1 ไม่ได้: %2")
                        .arg(QFileInfo(path).absoluteFilePath(), file.errorString()));
    if (renderer == TPdfRenderer::Text) {
        QString reason;
        const auto write = [&file](const char *data, size_t size) {
            // A short write counts as a failure.
            return file.write(data, qint64(size)) == qint64(size);
        };
        if (!WriteTextPdf(doc, from, to, write, QCoreApplication::applicationName(), &reason)) {
            file.cancelWriting();
            return fail(QStringLiteral("เขียนไฟล์ %1 ไม่สำเร็จ: %2").arg(path, reason));
        }
    } else {
        QPdfWriter writer(&file);
        writer.setResolution(doc.Resolution());
        writer.setTitle(doc.Title());
        writer.setCreator(QCoreApplication::applicationName());
        // Declared after the writer so that it is destroyed first: on an early return its painter
        // ends while the writer and file still exist.
        TPageSink sink(&writer, true);
        for (int n = from; n <= to; ++n) {
            if (!sink.Add(doc, n)) {
                file.cancelWriting();
                return fail(QStringLiteral("เขียนหน้า %1 ลงไฟล์ %2 ไม่ได้").arg(n).arg(path));
            }
        }
        // Ending the painter completes the PDF, so it has to succeed before the file is committed.
        if (!sink.Finish()) {
            file.cancelWriting();
            return fail(QStringLiteral("เขียนไฟล์ %1 ไม่สำเร็จ").arg(path));
        }
    }
    if (!file.commit())
        return fail(QStringLiteral("บันทึกไฟล์ %1 ไม่ได้: %2")
                        .arg(QFileInfo(path).absoluteFilePath(), file.errorString()));
    return true;
}
