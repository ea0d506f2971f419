#pragma once
// The registers an auditor traces document by document: receipt evidence (kind 5),
// payment evidence (kind 6, and kind 17 in the layout of the 2515 regulations) and the
// voucher register (kind 15, also written as the sheet "PayRegis"). One computation per
// register gives its rows and sums; the page layouts and the sheet only write them.

#include "amount.h"
#include "posting.h"
#include "reportparams.h"

#include <QDate>
#include <QString>
#include <vector>

class TDataUtil;

struct TEvidenceRow {
    int id = 0;
    int flags = 0;
    QDate date;
    QString billNo, script;
    int r1 = 0, r2 = 0, mcode = 0;
    // Receipts: what the entry moved in each fund (cash, bank, parent agency).
    Funds funds;
    // Payments: the part lent out and the signed value spent (a refund negative).
    Amount lent, spent;
    QString contract;   // a loan payment's contract number
};

struct TEvidenceMonth {
    int year = 0, month = 0;   // Gregorian
    size_t first = 0, count = 0;
    Funds funds;               // receipts: the month's sums per fund
    Amount lent, spent;        // payments: the month's sums
};

struct TEvidenceRegister {
    std::vector<TEvidenceRow> rows;   // the period, by date then ID
    std::vector<TEvidenceMonth> months;
    // From 1 October to the day before the period: what "since the start of the year"
    // adds before the period's first row.
    Funds fundsBefore;
    Amount lentBefore, spentBefore;
};

// The entries that bring money in or move it between the funds: receipts (the parent
// agency's in its own column), transfers between cash, bank and the agency, loan
// repayments, opening entries, guarantee and revenue money received or moved, money
// received from another activity (IsListedReceipt of the kind table).
TEvidenceRegister ComputeReceiptRegister(TDataUtil &db, const QDate &start, const QDate &end);
// The payments (IsListedPayment) of the period, with what each spends.
TEvidenceRegister ComputePaymentRegister(TDataUtil &db, const QDate &start, const QDate &end);

// The voucher number's column: 1 for "บจ" numbers (บจ.), 0 for every other (บค.).
int VoucherColumn(const QString &billNo);

void BuildReceiptRegister(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);
void BuildPaymentRegister(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);
void BuildPaymentRegister2515(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);
void BuildVoucherRegister(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);
