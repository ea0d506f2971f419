#pragma once
// The daily balance report (report kind 7, sheet "Daily"): what every activity holds on
// one date in cash, in the bank and with the parent agency, the state revenue by type,
// the grand totals and the safekeeping committee's certificate. ComputeDailyBalance
// gives the numbered lines and totals; the printed report and the sheet lay them out.

#include "amount.h"
#include "reportparams.h"

#include <QDate>
#include <QString>
#include <map>
#include <vector>

class TDataUtil;
class XlsWorkbook;
struct YearSettings;

struct TDailyLine {
    enum Level { Main, Sub, RevenueType };
    Level level = Main;
    int number = 0;        // n of the main line
    int subNumber = 0;     // m of a sub-activity or revenue-type line under it
    QString name;
    int r1id = 0, r2id = 0, revenueType = 0;
    Amount cash, bank, goven;
    bool hasGoven = true;  // state-revenue lines leave the parent-agency cell empty
    Amount total() const { return cash + bank + goven; }
    // "n.   name", or indent + "n.m   name" on a line under a main line.
    QString Label(const QString &indent) const;
};

struct TDailyBalance {
    std::vector<TDailyLine> lines;   // the lines printed, in order, numbered
    Amount cash, bank, goven;        // grand totals over the main lines printed
    Amount total() const { return cash + bank + goven; }
};

// The lines as of date `day`: an activity's holding is the running balance of its last
// entry on or before the day that is not an opening entry, else its opening entry's
// balances. allLines lists every activity and sub-activity; otherwise only lines whose
// total is above 0 (a main line stays while a line under it is listed). Numbers are
// given to the lines listed only.
TDailyBalance ComputeDailyBalance(TDataUtil &db, const YearSettings &settings, const QDate &day, bool allLines);

// Cash, bank and parent-agency holdings of every activity (R1ID, R2ID) as of a date key.
struct TDailyFunds {
    Amount cash, bank, goven;
};
std::map<std::pair<int, int>, TDailyFunds> FundsAsOf(TDataUtil &db, const QString &dateKey);

void BuildDailyBalance(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);

// Fills the sheet "Daily" of one date, StartDate (lines above 0, zero cells empty).
struct SheetParams;
void FillDailySheet(XlsWorkbook &book, const SheetParams &params, TDatFrm &dat);
