#pragma once
// The links between entries and the side registers of parent-agency deposits (TB_GOVEN),
// loans with their repayment documents (TB_DEBT, TB_DOCUMENT) and borrowing between
// activities (TB_BDDEBT), guarantees (TB_INSURE) with the guarantee activity's money, and
// the bank movements of state-revenue rows: each fault found is added as a line. Reads only.

#include <QStringList>

class TDataUtil;

void CheckSideRegisters(TDataUtil &db, int guaranteeActivity, QStringList &faults);
