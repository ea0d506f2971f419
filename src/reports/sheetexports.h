#pragma once
// Writing the cash book and the daily balance report as .xls files: the sheet filled from
// the report's own computation, saved through a temporary file so a failed save leaves an
// existing file as it was.

#include <QDate>
#include <QString>

class TDatFrm;

// The spreadsheet file filter of the save dialogs.
QString SheetFileFilter();
// "บันทึกข้อมูลใน "<path>" เสร็จแล้ว", said when a sheet is written.
QString SheetSavedText(const QString &path);

// Each returns false with the reason in *error when the file cannot be written.
bool ExportCashBook(TDatFrm &dat, const QDate &start, const QDate &end, const QString &path, QString *error);
bool ExportDailyBalance(TDatFrm &dat, const QDate &day, const QString &path, QString *error);
