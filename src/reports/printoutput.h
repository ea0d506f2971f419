#pragma once
// Putting composed pages on paper: onto a printer or into a PDF file.

#include "pagelist.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>

class QPagedPaintDevice;
class QPainter;

// Where a page goes on a sheet. origin: the corner of the page's printable area, in
// inches from the sheet's corner; scale: one factor for both directions, at most 1.
struct TPlacement {
    QPointF origin;
    double scale = 1;
};

// A page keeps its place and size when its printable area fits into what the sheet can
// print; otherwise it is shrunk by one factor, so it is never stretched differently in
// width and height, and kept inside the sheet's printable area. sheetPrintable is in
// inches from the sheet's corner.
TPlacement PlacePage(const TPageGeometry &page, const QRectF &sheetPrintable);

// What a printer adds to its paged device (a QPrinter). The printing UI gives one, so
// that composing and PDF output link no printer code.
class TPrinterSide {
public:
    virtual ~TPrinterSide() = default;
    virtual void SetDocName(const QString &name) = 0;
    virtual void SetFullPage() = 0;
    virtual bool Aborted() const = 0;
};

// Sends pages one by one to a printer (QPrinter) or a PDF writer (QPdfWriter).
class TPageSink {
public:
    // usePagePaper: give each sheet the page's own paper and orientation (PDF files);
    // otherwise the device keeps the paper it was set up with and only takes the
    // page's orientation (printers). printer: the device's printer side, if it is one.
    TPageSink(QPagedPaintDevice *device, bool usePagePaper, TPrinterSide *printer = nullptr);
    ~TPageSink();
    TPageSink(const TPageSink &) = delete;
    TPageSink &operator=(const TPageSink &) = delete;

    // Starts the job with the first page, a new sheet for each later one, and draws
    // page n of doc. False when the device refused.
    bool Add(const TPageList &doc, int n);
    // Ends the job; a job that was never started is not an error.
    bool Finish();
    // True when the device reports the job aborted (a printer).
    bool Aborted() const;
    int PagesAdded() const { return m_added; }

private:
    void applyLayout(const TPageGeometry &geometry);

    QPagedPaintDevice *m_device;
    bool m_usePagePaper;
    TPrinterSide *m_printer;
    std::unique_ptr<QPainter> m_painter;
    int m_added = 0;
    bool m_haveGeometry = false;
    TPageGeometry m_lastGeometry;
};

// Why a PDF cannot be written at path, or empty when it can: a target that exists and is
// not a regular file (a device, a pipe, a folder) is never replaced by one, and a file in a
// folder that does not exist is refused before anything is composed.
QString PdfTargetRefusal(const QString &path);

// How a PDF file is drawn. Text: every run shaped and stored with the characters it
// came from, so the file's text can be searched and copied (the program's PDFs).
// Painter: the pages replayed on Qt's PDF writer as on a printer; Thai marks come out as
// the font's private-use variants (kept to compare pages and speed with).
enum class TPdfRenderer { Text, Painter };

// Writes pages from..to (1-based; to = 0 means the last) of doc to a PDF file. The file
// is written next to its final name and renamed into place when complete, so a failed
// write leaves no half file. On failure returns false with a message in *error; a target
// PdfTargetRefusal refuses is left as it is.
bool WritePdf(const TPageList &doc, const QString &path, QString *error = nullptr,
              int from = 1, int to = 0, TPdfRenderer renderer = TPdfRenderer::Text);

// The progress window shown while pages are printed.
class TPrintProgress {
public:
    virtual ~TPrintProgress() = default;
    virtual void Start(const QString &caption, int steps) = 0;
    virtual void Step() = 0;
    // True once the user asked to stop.
    virtual bool Cancelled() const = 0;
    virtual void Finish() = 0;
};
