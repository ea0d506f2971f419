#pragma once
// The printer side of printing: the system's default printer as a device pages are
// composed for, a QPrinter as the sink's printer, and the windows the composer opens in a
// program with a display.

#include "printcontrol.h"
#include "printoutput.h"

#include <memory>

class QPrinter;

// The system's default printer.
class TSystemPrinter : public TPrintDevice {
public:
    TSystemPrinter();
    ~TSystemPrinter() override;
    QStringList PaperNames() const override;
    QString CurrentPaper() const override;
    bool Setup(const QString &paper, TPrinterOrientation orientation, const QString &title,
               TDeviceMetrics *metrics) override;
    QPagedPaintDevice *Printer() override;
    TPrinterSide *PrinterSide() override { return m_side.get(); }

private:
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<TPrinterSide> m_side;
};

// What a QPrinter adds to its paged device.
class TQPrinterSide : public TPrinterSide {
public:
    explicit TQPrinterSide(QPrinter &printer) : m_printer(printer) {}
    void SetDocName(const QString &name) override;
    void SetFullPage() override;
    bool Aborted() const override;

private:
    QPrinter &m_printer;
};

// Gives the composer its preview window, message box, progress window and the system
// printer (when one is installed). Called once by a program with a display.
void InstallPrintWindows();
