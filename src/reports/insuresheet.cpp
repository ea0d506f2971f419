/*
 * Loads the guarantee rows and writes them to a worksheet under a heading. The cell styles are
 * registered with the book first, because each cell names its style by the number addStyle
 * returned.
 */
#include "insuresheet.h"

#include "datfrm.h"
#include "format.h"
#include "guaranteeregister.h"
#include "sheetparams.h"
#include "xlsworkbook.h"

void BuildInsureSheet(XlsWorkbook &book, const SheetParams &, TDatFrm &dat)
{
    const std::vector<GuaranteeRow> rows = GuaranteeRegister(dat).Load();
    XlsCellStyle bold;
    bold.bold = true;
    const int title = book.addStyle(bold);
    // Copying the title style keeps the column titles bold; the data cells start from a blank
    // style and take only the borders.
    XlsCellStyle head = bold;
    head.hAlign = XlsCellStyle::HAlign::Center;
    head.setBorders(XlsCellStyle::Line::Thin);
    const int headStyle = book.addStyle(head);
    XlsCellStyle cell;
    cell.setBorders(XlsCellStyle::Line::Thin);
    const int cellStyle = book.addStyle(cell);
    XlsCellStyle money = cell;
    money.numberFormat = QString::fromLatin1(kMoneyFormat);
    const int moneyStyle = book.addStyle(money);

    book.setText(0, 0, GuaranteeText::ListPage, title);
    book.setText(1, 0, QStringLiteral("หน่วย ") + dat.Settings.Company + QStringLiteral("  สังกัด ") + dat.Settings.Owner, title);
    const QStringList titles = {QStringLiteral("วันที่"),   QStringLiteral("เลขสัญญา"),  QStringLiteral("เจ้าของสัญญา"),
                                QStringLiteral("จำนวนเงิน"), QStringLiteral("วันครบกำหนด"), QStringLiteral("เลขใบถอน"),
                                QStringLiteral("วันที่ถอน"),  QStringLiteral("ประเภท"),     QStringLiteral("สถานะ")};
    // One width per title, in the same order: the loop below runs to titles.size(), so a title
    // added without a width would read past this array.
    const double widths[] = {12, 14, 36, 16, 12, 12, 12, 16, 14};
    for (int c = 0; c < titles.size(); ++c) {
        book.setText(2, c, titles[c], headStyle);
        book.setColumnWidth(c, widths[c]);
    }
    // Rows count from 0: two heading lines and the column titles fill 0 to 2. An empty register
    // leaves the sheet at that.
    int r = 3;
    for (const GuaranteeRow &g : rows) {
        book.setText(r, 0, KeyToThaiDate(g.billDate), cellStyle);
        book.setText(r, 1, g.billNo, cellStyle);
        book.setText(r, 2, g.script, cellStyle);
        // Written as a number, not text, so that the money format applies.
        book.setNumber(r, 3, g.receive, moneyStyle);
        book.setText(r, 4, KeyToThaiDate(g.edate), cellStyle);
        book.setText(r, 5, g.withNo, cellStyle);
        book.setText(r, 6, KeyToThaiDate(g.withDate), cellStyle);
        book.setText(r, 7, GuaranteeRegister::KindLabel(g.kind), cellStyle);
        book.setText(r, 8, GuaranteeRegister::StatusLabel(g.status), cellStyle);
        ++r;
    }
}
