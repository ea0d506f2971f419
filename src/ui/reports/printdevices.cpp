/*
 * Wraps one QPrinter so that pages can be composed for it and printed on it, and fills the shared
 * window table with the preview, message, progress and device factories. Setup changes the printer
 * first and then reads the geometry back from it, so the metrics describe the state it ended up
 * in. The side object works on the same QPrinter, so what it sets shows in later measurements too.
 */
#include "printdevices.h"

#include "preview.h"
#include "printwindows.h"

#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

// m_side keeps a reference to the printer, so m_printer must stay declared before it: built first,
// destroyed last.
TSystemPrinter::TSystemPrinter()
    : m_printer(std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(),
                                           QPrinter::HighResolution)),
      m_side(std::make_unique<TQPrinterSide>(*m_printer))
{
}

// Defined here because the header only forward-declares QPrinter, and unique_ptr needs the
// complete type to delete it.
TSystemPrinter::~TSystemPrinter() = default;

QPagedPaintDevice *TSystemPrinter::Printer()
{
    return m_printer.get();
}

QStringList TSystemPrinter::PaperNames() const
{
    QStringList names;
    const QPrinterInfo info(*m_printer);
    for (const QPageSize &size : info.supportedPageSizes())
        names << size.name();
    return names;
}

QString TSystemPrinter::CurrentPaper() const
{
    return m_printer->pageLayout().pageSize().name();
}

// Returns false with m untouched, though the printer's own settings may already have changed by
// then.
bool TSystemPrinter::Setup(const QString &paper, TPrinterOrientation orientation,
                           const QString &title, TDeviceMetrics *m)
{
    if (!m_printer->isValid())
        return false;
    const QPrinterInfo info(*m_printer);
    // Names must match exactly; an unknown name keeps the current paper size.
    for (const QPageSize &size : info.supportedPageSizes()) {
        if (size.name() == paper)
            m_printer->setPageSize(size);
    }
    m_printer->setPageOrientation(LayoutOrientation(orientation));
    m_printer->setDocName(title);
    // With full page on, pageRect would equal paperRect and every offset below would be 0.
    m_printer->setFullPage(false);
    const int dpi = m_printer->resolution();
    const QRectF paperRect = m_printer->paperRect(QPrinter::DevicePixel);
    const QRectF pageRect = m_printer->pageRect(QPrinter::DevicePixel);
    if (dpi <= 0 || paperRect.isEmpty() || pageRect.isEmpty())
        return false;
    m->xdpi = m->ydpi = dpi;
    m->pageSize = m_printer->pageLayout().pageSize();
    m->orientation = m_printer->pageLayout().orientation();
    m->paperWidth = qRound(paperRect.width());
    m->paperHeight = qRound(paperRect.height());
    m->printableWidth = qRound(pageRect.width());
    m->printableHeight = qRound(pageRect.height());
    m->leftOffset = qRound(pageRect.left() - paperRect.left());
    m->topOffset = qRound(pageRect.top() - paperRect.top());
    // A paper 4960 wide with left offset 100 and printable width 4760 leaves 100 on the right; a
    // negative remainder becomes 0.
    m->rightOffset = std::max(0, m->paperWidth - m->leftOffset - m->printableWidth);
    m->bottomOffset = std::max(0, m->paperHeight - m->topOffset - m->printableHeight);
    return true;
}

void TQPrinterSide::SetDocName(const QString &name)
{
    m_printer.setDocName(name);
}

void TQPrinterSide::SetFullPage()
{
    m_printer.setFullPage(true);
}

bool TQPrinterSide::Aborted() const
{
    return m_printer.printerState() == QPrinter::Aborted;
}

void InstallPrintWindows()
{
    TPrintWindows &windows = PrintWindows();
    windows.preview = ShowPreviewWindow;
    windows.message = ShowPrintMessageBox;
    windows.progress = MakeProgressDialog;
    // Checked on each call, so null means no printer or no default at that moment.
    windows.device = []() -> std::unique_ptr<TPrintDevice> {
        if (!QPrinterInfo::availablePrinterNames().isEmpty() && !QPrinterInfo::defaultPrinter().isNull())
            return std::make_unique<TSystemPrinter>();
        return nullptr;
    };
}
