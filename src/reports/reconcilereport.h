#pragma once
// The bank reconciliation statement (kind 18) of one account and month: the balance on
// the bank statement, the items of the month's list that explain the difference, the
// adjusted balance and the balance of the account's register.
//
// Report parameters: ReportRecordId the account, StartDate any day of the statement
// month (its year in the Gregorian calendar), EndDate the statement date. The balances
// are those stored for the month (printing stores them first).

#include "reportparams.h"

#include <QDate>

struct ReconcileKey;

// The parameters that name a statement.
ReportParams ReconcileParams(const ReconcileKey &key, const QDate &statementDate);

void BuildReconciliationStatement(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);
