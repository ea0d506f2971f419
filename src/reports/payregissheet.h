#pragma once
// The voucher register as the spreadsheet "PayRegis": the same rows as its printed form
// (kind 15), one per payment of the period, with no totals.

#include <QDate>
#include <QString>

class TDatFrm;
class XlsWorkbook;
struct SheetParams;
struct TEvidenceRegister;

// Fills a workbook (made with the sheet name "PayRegis") with the register's payments.
void FillPayRegisSheet(XlsWorkbook &book, const TEvidenceRegister &reg, const TDatFrm &dat, int fiscalYear);
// The sheet of the period's payments (the row "payregis" of the spreadsheet exports).
void BuildPayRegisSheet(XlsWorkbook &book, const SheetParams &params, TDatFrm &dat);
