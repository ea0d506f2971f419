/*
 * Fills a workbook from the cash book or the daily balance and saves it to a path; both exports go
 * through save, which creates, fills and writes in that order.
 */
#include "sheetexports.h"

#include "cashbook.h"
#include "dailybalance.h"
#include "xlsworkbook.h"

#include <functional>

QString SheetFileFilter()
{
    return QStringLiteral("Spread Sheet File(s). (*.xls);;All File(s). (*.*)");
}

QString SheetSavedText(const QString &path)
{
    return QStringLiteral("บันทึกข้อมูลใน \"%1\" เสร็จแล้ว").arg(path);
}

namespace {

bool save(const char *sheet, const std::function<void(XlsWorkbook &)> &fill, const QString &path, QString *error)
{
    // The sheet name is read as Latin-1. When fill throws, book.save is not reached and nothing is
    // written at path.
    XlsWorkbook book(QString::fromLatin1(sheet));
    fill(book);
    if (book.save(path))
        return true;
    if (error)
        *error = book.errorString();
    return false;
}

} // namespace

bool ExportCashBook(TDatFrm &dat, const QDate &start, const QDate &end, const QString &path, QString *error)
{
    return save(kCashBookSheet, [&](XlsWorkbook &book) { FillCashBookSheet(book, dat, start, end); }, path, error);
}

bool ExportDailyBalance(TDatFrm &dat, const QDate &day, const QString &path, QString *error)
{
    return save(kDailySheet, [&](XlsWorkbook &book) { FillDailySheet(book, dat, day); }, path, error);
}
