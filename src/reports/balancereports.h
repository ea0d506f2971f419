#pragma once
// Reports that state balances rather than movements: bank account balances (kind 0),
// spending by expense category (kind 4), the balance summary of every activity (kind 8),
// the opening entries of the year (kind 10) and the record of cash taken into
// safekeeping on one date (kind 12).

#include "amount.h"
#include "reportparams.h"

#include <QString>
#include <map>
#include <utility>
#include <vector>

class TDataUtil;

void BuildBankBalances(TPrintControl &pc, const ReportParams &params, TDatFrm &dat,
                       ProgressSink *progress);
void BuildCategorySpending(TPrintControl &pc, const ReportParams &params, TDatFrm &dat,
                           ProgressSink *progress);
void BuildBalanceSummary(TPrintControl &pc, const ReportParams &params, TDatFrm &dat,
                         ProgressSink *progress);
void BuildOpeningEntries(TPrintControl &pc, const ReportParams &params, TDatFrm &dat,
                         ProgressSink *progress);
void BuildSafekeepingRecord(TPrintControl &pc, const ReportParams &params, TDatFrm &dat,
                            ProgressSink *progress);

// ---- what the safekeeping record lists ----------------------------------------------

struct TCashLine {
    int r1id = 0;
    int r2id = 0;          // 0 on a main activity's line
    QString name;
    Amount cash;
};

// Cash of every activity as of a date key: the running CASH of its last entry dated on
// or before the key that is not an opening entry, or the opening entry's CASH when it
// has none. Keyed by (R1ID, R2ID).
std::map<std::pair<int, int>, Amount> CashAsOf(TDataUtil &db, const QString &dateKey);

// The lines of the record in print order: each main activity (its cash, or the sum of
// its sub-activities' cash) followed by its sub-activities. Lines whose cash is 0 are
// left out; a main activity is kept while any of its sub-activities is.
std::vector<TCashLine> SafekeepingLines(TDataUtil &db, const QString &dateKey);
