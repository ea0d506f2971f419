#pragma once
// The windows the composer opens: the preview, the progress window while printing and
// its information messages; and the device pages are composed for when a report names
// none. A program with a display installs its own (InstallPrintWindows, printdevices.h);
// without them the preview does nothing, messages go to the console, there is no
// progress window and pages are composed for the virtual A4 sheet.

#include <QString>
#include <functional>
#include <memory>

class TPrintControl;
class TPrintDevice;
class TPrintProgress;

struct TPrintWindows {
    std::function<void(TPrintControl &)> preview;
    std::function<void(const QString &)> message;
    std::function<std::unique_ptr<TPrintProgress>()> progress;
    std::function<std::unique_ptr<TPrintDevice>()> device;
};

// The windows in use, for the whole program.
TPrintWindows &PrintWindows();

// Shows the preview window over the control's pages, modally; used by
// TPrintControl::Preview.
void RunPreview(TPrintControl &control);
// An information message box (a warning on the console without one).
void ShowPrintMessage(const QString &text);
// The progress window while printing; null without one.
std::unique_ptr<TPrintProgress> MakeProgressWindow();
// The device of the program (the system printer when there is one), else the virtual
// A4 sheet.
std::unique_ptr<TPrintDevice> DefaultPrintDevice();
