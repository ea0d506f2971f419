#pragma once
// The cash book (report kind 13, sheet "CashBook"): every day of a period as a block of
// the balance brought forward, the day's receipts (left) and payments (right), the
// day's totals and the balance carried forward. TCashBook computes the blocks; the
// printed book and the sheet only lay them out, so they cannot disagree.

#include "amount.h"
#include "reportparams.h"

#include <QDate>
#include <QString>
#include <functional>
#include <vector>

class TDataUtil;
class XlsWorkbook;

struct TCashBookLine {
    int entryId = 0;
    QString dateKey;
    QString billNo;
    QString script;
    Amount amount;
    bool revenue = false;   // state-revenue money (else budget-external money)
};

struct TCashBookDay {
    QString dateKey;
    bool hasBroughtForward = false;   // no money came or went before: no "ยอดยกมา" row
    Amount broughtForward;
    std::vector<TCashBookLine> receipts;
    std::vector<TCashBookLine> payments;
    // The totals row: the debit (receipt) side's cash is the balance brought forward
    // plus the day's receipts; every other figure is the day's alone.
    Amount debitCash, debitRevenue, debitExternal;
    Amount creditCash, creditRevenue, creditExternal;
    Amount carriedForward() const { return debitCash - creditCash; }
    // Rows of paired lines: receipt i and payment i stand on one row.
    size_t lineRows() const { return std::max(receipts.size(), payments.size()); }
};

class TCashBook {
public:
    // rewardId: the state-revenue activity (setting Reward), whose money is state revenue.
    TCashBook(TDataUtil &db, int rewardId, const QDate &start, const QDate &end);

    // Walks the period and hands over each day that has a receipt or a payment, in date
    // order. The balance brought forward into the period holds every activity's opening
    // entry (whatever its date) and every movement dated before the period.
    void ForEachDay(const std::function<void(const TCashBookDay &)> &day);
    std::vector<TCashBookDay> Days();

    // After ForEachDay: the balance brought forward into the period and carried forward
    // out of it (equal when the period has no movement).
    Amount Opening() const { return m_opening; }
    Amount Closing() const { return m_closing; }

private:
    TDataUtil &m_db;
    int m_reward;
    QString m_startKey, m_endKey;
    Amount m_opening, m_closing;
};

void BuildCashBook(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);

// Fills the sheet "CashBook" of the period from the same computation.
struct SheetParams;
void FillCashBookSheet(XlsWorkbook &book, const SheetParams &params, TDatFrm &dat);
