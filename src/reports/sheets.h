#pragma once
// Spreadsheet exports. Each sheet is built by a function of the year, from the same
// computation as its printed report, into a workbook that is saved whole or not at all:
// a failed save leaves whatever was at the path untouched. The window asks for the file
// (sheetdialog.h); the command line names the sheet (`quillo-cli export NAME`).
//
// A new sheet is one row of the table in sheets.cpp: its command-line name, the sheet's
// own name, what period it takes, its builder and which further parameters it reads.

#include "reportkinds.h"
#include "sheetparams.h"

#include <QDate>
#include <QString>
#include <vector>

class TDatFrm;
class XlsWorkbook;

struct TSheetKind {
    QString name;        // on the command line: "insure", "cashbook", ...
    QString sheetName;   // the sheet inside the file: "Insure data", "CashBook", ...
    TPeriodKind period = TPeriodKind::None;
    SheetBuilder build = nullptr;
    bool takesTab = false;      // reads SheetParams::Tab
    bool takesRecord = false;   // reads SheetParams::RecordId
};

const std::vector<TSheetKind> &SheetKinds();
// The sheet of that command-line name; null when there is none.
const TSheetKind *SheetKindFor(const QString &name);

// The filter of the save dialog of every spreadsheet export.
QString SheetFileFilter();

// Why nothing can be written at path ("" when it can be tried): a folder, a device.
QString SheetTargetRefusal(const QString &path);
// Saves the workbook at path: "" when written, else the reason in Thai (nothing changed at
// path then).
QString SaveSheetFile(XlsWorkbook &book, const QString &path);
// Builds sheet `name` for the open year and saves it at path: "" or the reason in Thai.
// Throws DbError when the year cannot be read.
QString ExportSheet(const QString &name, const SheetParams &params, TDatFrm &dat, const QString &path);

namespace SheetText {
// The messages after a sheet was written: the registers' wording ("บันทึกลง ...") and the
// reports' wording ("บันทึกข้อมูลใน ...").
QString SavedTo(const QString &path);
QString SavedIn(const QString &path);
QString UnknownSheet(const QString &name);
}
