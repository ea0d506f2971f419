#pragma once
// The registers kept beside the ledger, printed on one construction: the movements of one
// bank account (kind 1), the deposits with the parent agency (kind 2), the loan debtors
// with their repayments (kind 3), the contract guarantee money (kind 9), the state
// revenue by revenue type (kind 11) and the borrowing between activities (kind 14).
//
// Each has a title block, a two-level ruled table head repeated on every page, rows that
// go on a new page when the page is full, and closing rules; closing blocks (totals) are
// kept whole on a page with their rules.

#include "amount.h"
#include "reportparams.h"

#include <QDate>
#include <QString>
#include <vector>

class TDataUtil;
class TPrintControl;

void BuildBankMovements(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);
void BuildAgencyDeposits(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);
void BuildLoanDebtors(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);
void BuildGuaranteeRegister(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);
void BuildRevenueRegister(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);
void BuildActivityBorrowing(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);

// ---- the two-level table head -------------------------------------------------------

struct THeadCaption {
    int column = 0;
    QString text;
};

// Two rows of captions over the table. The upper set of columns carries the captions over
// groups of sub-columns (ruled under) and those that stand across both rows; the lower
// set the captions of the sub-columns. Both sets are equally wide; the lower set is the
// one the rows are written in.
struct TTwoLevelHead {
    std::vector<double> upper, lower;
    std::vector<THeadCaption> groups;   // upper columns with sub-columns
    std::vector<THeadCaption> across;   // upper columns that span both rows
    std::vector<THeadCaption> below;    // lower columns
    std::vector<THeadCaption> upperRow; // upper columns, upper row only, not ruled under
};

// Writes the head at the current Y in the current font, leaving the lower set of columns
// in place. A caption wider than its column is written in a smaller size of the font
// that fits it, so no caption runs over a column rule. Returns the Y the body starts at.
double WriteTwoLevelHead(TPrintControl &pc, const TTwoLevelHead &head);

// ---- what the registers select -------------------------------------------------------

// A date key of either form (Buddhist-Era or Gregorian year) as a date; a null date for an
// empty or unreadable key.
QDate SideDate(const QString &key);
// The short Thai date of a key, empty for an empty or unreadable key.
QString SideDateText(const QString &key);

// The deposits with the parent agency kind 2 lists: those dated in the period, and the
// deposits carried from last year (FLAGS2 7, dated before the year) still held, first.
struct TAgencyDeposit {
    int id = 0, r1id = 0, r2id = 0;
    QDate date;
    QString billNo, script, wNumb, wDate;
    Amount receive, withdrawal;
    int kind = 0, status = 0;
    bool Withdrawn() const;   // marked withdrawn, or all of it drawn back
};
std::vector<TAgencyDeposit> AgencyDeposits(TDataUtil &db, const QDate &start, const QDate &end);

// The loans kind 3 lists, with the repayment documents dated up to the period's end: the
// loans made in the period and those made before it that were still owed at its start.
struct TLoanDocument {
    QDate date;
    QString billNo;
    Amount amount, balance;
    bool cash = true;
};
struct TLoan {
    int id = 0;
    QDate date;
    QString contractNo, billNo, script;
    Amount receive;
    std::vector<TLoanDocument> documents;
    Amount Outstanding() const;   // what the last document left, or the whole loan
};
std::vector<TLoan> LoanDebtors(TDataUtil &db, const QDate &start, const QDate &end);
