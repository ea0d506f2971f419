#pragma once
// The window side of the spreadsheet exports: the save dialog (".xls", the spreadsheet
// filter, a question before an existing file is replaced), the save, and the message
// after it. Through Prompts(), so widget tests answer from a script.

#include <QString>

class QWidget;
class XlsWorkbook;

// The chosen file, ".xls" added to a name typed without an extension; empty when cancelled.
QString AskSheetPath(QWidget *parent, const QString &suggested = QString());

// Saves the workbook at path and shows doneText (SheetText::SavedTo or SavedIn of the
// path) or why it was not written. True when written.
bool SaveSheetAndTell(QWidget *parent, XlsWorkbook &book, const QString &path, const QString &doneText);
