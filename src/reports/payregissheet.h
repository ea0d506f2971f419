#pragma once
// The voucher register as the spreadsheet "PayRegis": the same rows as its printed form
// (kind 15), one per payment of the period, with no totals.

#include <QDate>
#include <QString>

class TDatFrm;
class XlsWorkbook;
struct TEvidenceRegister;

inline constexpr const char *kPayRegisSheet = "PayRegis";

// Fills a workbook (made with the sheet name kPayRegisSheet) with the register's payments.
void FillPayRegisSheet(XlsWorkbook &book, const TEvidenceRegister &reg, const TDatFrm &dat, int fiscalYear);
// Computes the register of start..end and writes it to path; false with *error when the
// file cannot be written.
bool WritePayRegisSheet(TDatFrm &dat, const QDate &start, const QDate &end, const QString &path, QString *error);
