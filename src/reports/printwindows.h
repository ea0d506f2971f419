#pragma once
// The windows the composer opens: the preview, the progress window while printing and
// its information messages. Declared here without widget headers; they are built with
// widgets in preview.cpp.

#include <QString>
#include <memory>

class TPrintControl;
class TPrintProgress;

// Shows the preview window over the control's pages, modally; used by
// TPrintControl::Preview. Does nothing without a widget application.
void RunPreview(TPrintControl &control);
// An information message box (a warning on the console without a widget application).
void ShowPrintMessage(const QString &text);
// A QProgressDialog-based progress window; null without a widget application.
std::unique_ptr<TPrintProgress> MakeProgressWindow();
