/*
 * Routes the composer's windows and default device through one program-wide set of callbacks,
 * looked up at each call, with a fallback for an empty one.
 */
#include "printwindows.h"

#include "printcontrol.h"
#include "printoutput.h"

#include <QtGlobal>

TPrintWindows &PrintWindows()
{
    static TPrintWindows windows;
    return windows;
}

void RunPreview(TPrintControl &control)
{
    if (PrintWindows().preview)
        PrintWindows().preview(control);
    else
        qWarning("print preview needs a widget application");
}

void ShowPrintMessage(const QString &text)
{
    if (PrintWindows().message)
        PrintWindows().message(text);
    else
        qWarning("%s", qPrintable(text));
}

std::unique_ptr<TPrintProgress> MakeProgressWindow()
{
    return PrintWindows().progress ? PrintWindows().progress() : nullptr;
}

std::unique_ptr<TPrintDevice> DefaultPrintDevice()
{
    // The callback may itself return null; the virtual page then serves as if none were installed.
    if (PrintWindows().device)
        if (std::unique_ptr<TPrintDevice> device = PrintWindows().device())
            return device;
    return std::make_unique<TVirtualPage>();
}
