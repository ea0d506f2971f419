#pragma once
// One-record forms: the loan contract form 8500 (kind 19) of a TB_8500 row and the
// withholding-tax certificate (kind 21) of a TB_TAX row, both by ReportRecordId.

#include "reportparams.h"

void BuildLoanContractForm(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);
void BuildTaxCertificate(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress);
