#pragma once
// The repayment list (kind 20): the back page of a loan contract form, with one ruled row
// per repayment document of the loan TB_DEBT.ID = ReportRecordId and the rest of the table
// ruled for handwritten entries.

#include "reportparams.h"

void BuildRepaymentList(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);
