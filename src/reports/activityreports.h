#pragma once
// The money of one activity outside the state budget: its register (every entry with
// what it received, lent and spent and the running balances after it, by month and
// since 1 October), its spending by expense category, and the year's spending of every
// category.

#include "amount.h"
#include "posting.h"
#include "reportparams.h"

#include <QDate>
#include <QString>
#include <vector>

class TDataUtil;

// ---- the register of one activity ----------------------------------------------------

struct TRegisterRow {
    int id = 0;
    int flags = 0;
    QDate date;
    QString billNo, script;
    QString remark;   // a loan payment's contract number
    Amount receive, debt, match, total;
    Funds after;      // the running balances after the entry
};

// Sums of the four movement columns and the balances after the latest entry counted.
struct TRegisterSums {
    Amount receive, debt, match, total;
    Funds balances;
    void Add(const TRegisterRow &row);
    // Whether any of the seven figures is not 0 (a negative balance counts).
    bool Any() const;
};

struct TRegisterMonth {
    int year = 0, month = 0;   // Gregorian
    size_t first = 0, count = 0;   // its rows in TActivityRegister::rows
    TRegisterSums sums;    // the month's entries within the period
    TRegisterSums toDate;  // since 1 October, up to the month's last entry
};

struct TActivityRegister {
    TActivityRef activity;
    QString name;   // main activity, " - " and the sub-activity when there is one
    // From 1 October to the day before the period; balances after the last entry
    // before the period (the opening entry's when there is none).
    TRegisterSums before;
    std::vector<TRegisterRow> rows;   // the period, by date then ID
    std::vector<TRegisterMonth> months;
};

// The register of the activity over start..end (both included).
TActivityRegister ComputeActivityRegister(TDataUtil &db, TActivityRef activity, const QDate &start,
                                          const QDate &end);

// Kinds 100 to 9999 (and any activity given in the parameters).
void BuildActivityRegister(TPrintControl &pc, const ReportParams &params, TDatFrm &dat,
                           ProgressSink *progress);

// ---- the spending of one activity by expense category -----------------------------------

struct TCategoryColumn {
    int id = 0;
    QString name;
};

struct TCategoryEntry {
    int id = 0;
    QDate date;
    QString billNo, script;
    size_t column = 0;   // index into the categories
    Amount amount;       // what the entry spends from its category (a refund negative)
};

struct TCategoryMonth {
    int year = 0, month = 0;
    size_t first = 0, count = 0;
    std::vector<Amount> sums;     // per category, the month's entries within the period
    std::vector<Amount> toDate;   // per category, since 1 October
};

struct TActivityCategories {
    TActivityRef activity;
    QString name;
    std::vector<TCategoryColumn> categories;   // TB_MATH in ID order
    std::vector<Amount> before;                // per category, 1 October to the day before the period
    std::vector<TCategoryEntry> entries;       // the period's entries that move a category
    std::vector<TCategoryMonth> months;
    std::vector<Amount> toDate;                // per category, 1 October to the end of the period
};

// What the activity spent by category: entries that move a category (payments, refunds,
// repayments settled by documents) with their MATCH.
TActivityCategories ComputeActivityCategories(TDataUtil &db, TActivityRef activity, const QDate &start,
                                              const QDate &end);

// Kinds 22 to 99 and from 10000 (and any activity given in the parameters).
void BuildActivityCategories(TPrintControl &pc, const ReportParams &params, TDatFrm &dat,
                             ProgressSink *progress);

// ---- the year's spending by category (kind 16) ---------------------------------------------

struct TCategoryTotal {
    int id = 0;
    QString name;
    Amount amount;
};

// Every category with what the year's entries spent from it (the entries that move a
// category, whatever their date): the same figure the category's stored total holds.
std::vector<TCategoryTotal> YearCategoryTotals(TDataUtil &db);

void BuildYearCategorySummary(TPrintControl &pc, const ReportParams &params, TDatFrm &dat,
                              ProgressSink *progress);
