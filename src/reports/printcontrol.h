#pragma once
// Page composition for every printed report.
//
// A report builder begins a document, places text, lines and table rows with a small
// set of operations measured in inches from the paper's top-left corner, and ends the
// document; the pages are recorded as display lists (pagelist.h) and then previewed or
// printed. Text is measured with the fonts at the resolution of the device the pages
// are composed for, so what is measured is what is printed.

#include "pagelist.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QFontMetricsF;
class QPagedPaintDevice;
class TPrinterSide;
class TPrintProgress;

enum TDestination { tdPrinter, tdPreview };
enum TPrinterOrientation { poPortrait, poLandscape, poReverseLandscape, poReversePortrait };

// Raised by composition operations a report cannot go on after (a table row that does
// not match its columns).
class TPrintError : public std::runtime_error {
public:
    explicit TPrintError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// What the device tells the composer. Sizes in device pixels.
struct TDeviceMetrics {
    int xdpi = 0, ydpi = 0;
    int paperWidth = 0, paperHeight = 0;          // physical paper, as oriented
    int printableWidth = 0, printableHeight = 0;
    int leftOffset = 0, topOffset = 0;            // corner of the printable area
    int rightOffset = 0, bottomOffset = 0;
    QPageSize pageSize;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

// The device pages are composed for: its papers, resolution and printable area, and the
// printer to print on when there is one.
class TPrintDevice {
public:
    virtual ~TPrintDevice() = default;
    virtual QStringList PaperNames() const = 0;
    virtual QString CurrentPaper() const = 0;
    // Selects the paper and orientation, names the job, and reads the metrics. False
    // when the device cannot tell.
    virtual bool Setup(const QString &paper, TPrinterOrientation orientation,
                       const QString &title, TDeviceMetrics *metrics) = 0;
    // The printer pages are printed on and its printer side; null when there is none.
    virtual QPagedPaintDevice *Printer() = 0;
    virtual TPrinterSide *PrinterSide() { return nullptr; }
};

// A sheet with no printer behind it, for when none is installed (and for PDF files):
// common papers, A4 by default, at a fixed resolution, with a margin all round that any
// printer can print into.
class TVirtualPage : public TPrintDevice {
public:
    explicit TVirtualPage(int dpi = 600, double marginInches = 0.25);
    QStringList PaperNames() const override;
    QString CurrentPaper() const override { return m_paper; }
    bool Setup(const QString &paper, TPrinterOrientation orientation, const QString &title,
               TDeviceMetrics *metrics) override;
    QPagedPaintDevice *Printer() override { return nullptr; }

private:
    int m_dpi;
    double m_margin;
    QString m_paper;
};

// Portrait or landscape, as a page layout knows them.
QPageLayout::Orientation LayoutOrientation(TPrinterOrientation orientation);

class TPrintControl {
public:
    // Without a device the program's default one is used (DefaultPrintDevice).
    explicit TPrintControl(std::unique_ptr<TPrintDevice> device = nullptr);
    ~TPrintControl();
    TPrintControl(const TPrintControl &) = delete;
    TPrintControl &operator=(const TPrintControl &) = delete;

    // ---- properties
    bool AutoPaging() const { return m_autoPaging; }
    void SetAutoPaging(bool value) { m_autoPaging = value; }
    TDestination PrintMode() const { return m_printMode; }
    void SetPrintMode(TDestination value) { m_printMode = value; }
    TPrinterOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TPrinterOrientation value);
    QString Title() const { return m_title; }
    void SetTitle(const QString &value);
    bool PageNumber() const { return m_pageNumber; }
    void SetPageNumber(bool value) { m_pageNumber = value; }
    bool ShowProgress() const { return m_showProgress; }
    void SetShowProgress(bool value) { m_showProgress = value; }
    QString PaperSize() const { return m_paperSize; }
    void SetPaperSize(const QString &value);

    // ---- document and page
    void BeginDoc();
    void NewPage();
    void EndDoc();
    int PageCount() const { return m_pages.Count(); }
    void SetMargins(double top, double bottom, double left, double right);
    void SetFont(const QString &name, int size, uint8_t style, QRgb color);
    void SetFontStyle(uint8_t style);
    void SetPageNumberInformation(const QString &text, TBoxAlign alignment, double y,
                                  const QString &fontName, int size, uint8_t style,
                                  QRgb color);
    bool IsOpen() const { return m_open; }
    // The current font, with the installed family it resolved to.
    const TFontDesc &Font() const { return m_font; }

    // ---- position and measurement, inches
    double GetX() const { return m_x; }
    double GetY() const { return m_y; }
    void SetY(double y) { m_y = y; }
    void SetXY(double x, double y) { m_x = x; m_y = y; }
    double LineHeight() const;
    // Width of the text without the Thai marks written above or below a consonant.
    double TextWidth(const QString &text) const;
    // Width of the whole text, marks included.
    double PlainTextWidth(const QString &text) const;
    // The rows WriteBox gives the text in a box this wide, with the current font.
    int WrappedRows(const QString &text, double width) const;
    double LeftMargin() const;
    double TopMargin() const { return m_topMarginInch; }
    double BottomLimit() const { return m_lowerLimit; }
    double RightLimit() const;
    bool IsPastBottom() const;
    QString FillText(const QString &ch, double width) const;

    // ---- writing text
    void WriteText(const QString &text, double x, double y);
    void WriteAt(const QString &text, double x, double y);
    void WriteLine(const QString &text);
    void WriteLineCenter(const QString &text);
    void WriteLineRight(const QString &text);
    void WriteColumn(int col, const QString &text);
    void WriteColumnRight(int col, const QString &text);
    void WriteColumnCenter(int col, const QString &text);
    // "\n" (backslash, n) splits lines.
    void WriteBox(const QString &text, TBoxAlign alignment, double x, double y, double width,
                  bool keepY);
    // One table row: cell i in column columns[i], aligned by aligns[i] (a right-aligned
    // cell keeps 0.05 inch from the column's right edge). Throws TPrintError on lists
    // that do not match or a column not defined.
    void PrintColumnArray(const std::vector<int> &columns, const std::vector<TBoxAlign> &aligns,
                          const QStringList &texts);
    void WriteCheckBox(const QString &text, bool checked, double x, double y);
    void WriteLabelValue(const QString &label, const QString &value, double x, double y,
                         double width, TBoxAlign alignment, bool underline);

    // ---- line advance
    void NewLine();
    void NewLineAndHalf();
    void NewLines(int n);

    // ---- columns and rules
    static constexpr int kMaxColumns = 50;
    void CreateColumns(const std::vector<double> &widths);
    void SetColumn(int index, double width);
    double ColumnLeft(int index) const;
    double ColumnRight(int index) const;
    int ColumnCount() const { return m_columnCount; }
    void DrawLine(double width, double x1, double y1, double x2, double y2);
    double DrawColumnLines(int fromCol, int toCol, double topY, bool bottomLine);

    // ---- output
    // Onto the device's printer; nothing when there is none.
    void PrintAll();
    void PrintRange(int from, int to);
    // Onto a given printer or PDF writer (the one chosen in the print dialog). False when
    // the device refused the pages (a printer that cannot be opened, a file that cannot be
    // written); a range outside the document or a cancelled job is no refusal.
    bool PrintRange(int from, int to, QPagedPaintDevice *device, TPrinterSide *printer = nullptr);
    // Shows the preview window over the pages and returns when it is closed.
    void Preview();
    const TPageList &Pages() const { return m_pages; }

    // ---- device metrics
    int XDPI() const { return m_metrics.xdpi; }
    int YDPI() const { return m_metrics.ydpi; }
    int PaperWidthPx() const { return m_metrics.paperWidth; }
    int PaperHeightPx() const { return m_metrics.paperHeight; }
    int PrintableWidthPx() const { return m_metrics.printableWidth; }
    int PrintableHeightPx() const { return m_metrics.printableHeight; }
    int LeftOffsetPx() const { return m_metrics.leftOffset; }
    int TopOffsetPx() const { return m_metrics.topOffset; }
    double PaperWidth() const { return m_paperWidthInch; }
    double PaperHeight() const { return m_paperHeightInch; }
    int LineWidthUnit() const { return m_lineWidthUnit; }

    // ---- seams for the shell and for tests
    // Replaces the preview window (EndDoc in preview mode hands the pages to it).
    void SetPreviewHandler(std::function<void(TPrintControl &)> handler);
    // Replaces the progress window shown while printing.
    void SetProgressFactory(std::function<std::unique_ptr<TPrintProgress>()> factory);
    // Replaces the message box for the component's information messages.
    void SetMessageHandler(std::function<void(const QString &)> handler);

private:
    void printerSetup();
    void applyMargins();
    void setFontDesc(const TFontDesc &desc);
    void closePage();
    void stampPageNumber();
    void message(const QString &text);
    bool canWrite(const QString &text) const;
    // Records text with the top of its cell at device position (dx, dy), clamped to
    // the printable area's corner. Returns nothing; widths are the caller's.
    void recordText(const QString &text, int dx, int dy);
    double widthPx(const QString &text) const;   // fractional device pixels, marks included
    int textWidthPx(const QString &text) const;  // rounded up, marks left out
    int wrappedLines(const QString &text, double widthPx) const;   // word-wrapped lines
    int toDevX(double inches) const;
    int toDevY(double inches) const;
    TPageOp &addOp(TOpKind kind);
    void drawLine(double width, double x1, double y1, double x2, double y2, uint8_t style);
    void printPages(int from, int to, QPagedPaintDevice *device);

    std::unique_ptr<TPrintDevice> m_device;
    TDeviceMetrics m_metrics;
    double m_paperWidthInch = 0, m_paperHeightInch = 0;
    int m_lineWidthUnit = 1;

    bool m_autoPaging = true;
    TDestination m_printMode = tdPreview;
    TPrinterOrientation m_orientation = poPortrait;
    QString m_title;
    bool m_pageNumber = false;
    bool m_showProgress = true;
    QString m_paperSize;

    TPageList m_pages;
    TPage *m_page = nullptr;   // the page being drawn
    bool m_open = false;
    bool m_cancel = false;

    // Margins as asked for, inches (0 = the printable offset), and as applied, pixels.
    double m_askTop = 0, m_askBottom = 0, m_askLeft = 0, m_askRight = 0;
    int m_marginTop = 0, m_marginBottom = 0, m_marginLeft = 0, m_marginRight = 0;
    double m_topMarginInch = 0, m_lowerLimit = 0;

    double m_x = 0, m_y = 0;
    TFontDesc m_font;
    uint16_t m_fontIndex = 0;
    bool m_fontIndexValid = false;
    std::unique_ptr<QFontMetricsF> m_metricsF;
    int m_cellHeight = 0, m_externalLeading = 0;
    QRgb m_lineColor = 0xff000000;
    TFontDesc m_savedFont;

    struct Column { double left = 0, width = 0; };
    Column m_columns[kMaxColumns + 1];
    int m_columnCount = 0;

    QString m_pnText;
    TBoxAlign m_pnAlignment = baRight;
    double m_pnY = 0;
    TFontDesc m_pnFont;

    // Stands in for the device when measuring: an image with the device's resolution.
    QImage m_measureDevice;

    std::function<void(TPrintControl &)> m_previewHandler;
    std::function<std::unique_ptr<TPrintProgress>()> m_progressFactory;
    std::function<void(const QString &)> m_messageHandler;
};

// True for the fourteen Thai marks written above or below a consonant (vowel signs,
// tone marks and the like), which take no width of their own.
bool IsThaiMark(char32_t c);
// The text with those marks removed.
QString StripThaiMarks(const QString &text);
