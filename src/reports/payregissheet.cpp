/*
 * Lays out a payment register as a worksheet: styles are registered first, then three merged title
 * lines, a two-row heading, one row per payment, and a closing rule. BuildPayRegisSheet computes
 * the register for the period and passes it to FillPayRegisSheet, which reads the register and the
 * settings and writes to the workbook. Rows and columns are counted from zero, so payments start
 * at row 5.
 */
#include "payregissheet.h"

#include "datfrm.h"
#include "evidencereports.h"
#include "format.h"
#include "sheetparams.h"
#include "xlsworkbook.h"

void FillPayRegisSheet(XlsWorkbook &book, const TEvidenceRegister &reg, const TDatFrm &dat, int fiscalYear)
{
    using S = XlsCellStyle;
    S title;
    title.bold = true;
    title.hAlign = S::HAlign::Center;
    const int titleStyle = book.addStyle(title);
    S head = title;
    head.vAlign = S::VAlign::Center;
    head.setBorders(S::Line::Thin);
    const int headStyle = book.addStyle(head);
    S cell;
    cell.left = cell.right = S::Line::Thin;
    const int textStyle = book.addStyle(cell);
    S centred = cell;
    centred.hAlign = S::HAlign::Center;
    const int centredStyle = book.addStyle(centred);
    S money = cell;
    money.numberFormat = QString::fromLatin1(kMoneyFormat);
    const int moneyStyle = book.addStyle(money);
    S closing;
    closing.top = S::Line::Thin;
    const int closingStyle = book.addStyle(closing);

    const QString lines[] = {QStringLiteral("ทะเบียนคุมใบสำคัญคู่จ่าย"),
                             QStringLiteral("หน่วย ") + dat.Settings.Company + QStringLiteral("  สังกัด ") + dat.Settings.Owner,
                             QStringLiteral("ปีงบประมาณ ") + QString::number(fiscalYear)};
    for (int r = 0; r < 3; ++r) {
        book.setText(r, 0, lines[r], titleStyle);
        book.mergeCells(r, 0, r, 5);
    }
    book.setText(3, 0, QStringLiteral("วันที่"), headStyle);
    book.setText(3, 1, QStringLiteral("ใบสำคัญคู่จ่าย"), headStyle);
    book.setBlank(3, 2, headStyle);
    book.setText(3, 3, QStringLiteral("รายการ"), headStyle);
    book.setText(3, 4, QStringLiteral("จำนวนเงิน"), headStyle);
    book.setText(3, 5, QStringLiteral("หมายเหตุ"), headStyle);
    book.setText(4, 1, QStringLiteral("บค."), headStyle);
    book.setText(4, 2, QStringLiteral("บจ."), headStyle);
    book.mergeCells(3, 1, 3, 2);
    // These headings span both heading rows. The covered lower cell gets the heading style too, so
    // the border runs round the whole merged cell.
    for (int c : {0, 3, 4, 5}) {
        book.setBlank(4, c, headStyle);
        book.mergeCells(3, c, 4, c);
    }
    book.setColumnWidth(3, 40);

    int r = 5;
    for (const TEvidenceRow &p : reg.rows) {
        book.setText(r, 0, ThaiDateText(true, p.date), centredStyle);
        // VoucherColumn chooses within the pair: 0 gives column 1, 1 gives column 2. The other one
        // is blanked with the same style so that its side borders still show.
        const int voucher = 1 + VoucherColumn(p.billNo);
        book.setText(r, voucher, p.billNo, centredStyle);
        book.setBlank(r, voucher == 1 ? 2 : 1, centredStyle);
        book.setText(r, 3, p.script, textStyle);
        if (p.spent.isZero())
            book.setBlank(r, 4, moneyStyle);
        else
            book.setNumber(r, 4, p.spent, moneyStyle);
        book.setText(r, 5, p.contract, textStyle);
        ++r;
    }
    // r is now one past the last payment; with no payments it is row 5, directly under the
    // heading.
    for (int c = 0; c <= 5; ++c)
        book.setBlank(r, c, closingStyle);
}

void BuildPayRegisSheet(XlsWorkbook &book, const SheetParams &params, TDatFrm &dat)
{
    const TEvidenceRegister reg = ComputePaymentRegister(dat.Util(), params.StartDate, params.EndDate);
    // The start date alone decides the year in the title, even when the period runs into another
    // fiscal year.
    FillPayRegisSheet(book, reg, dat, FiscalYearOf(params.StartDate));
}
