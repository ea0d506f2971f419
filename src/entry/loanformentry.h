#pragma once
// The loan contract form (form 8500) of a loan payment: loads the form the payment has,
// or a new one proposed from the payment's loan number, borrower and the unit's name;
// saves it as one TB_8500 row, inserted once and updated after.

#include "entrycommon.h"
#include "loanformrow.h"

class TDatFrm;

// What the payment dialog hands over.
struct LoanFormSeed {
    int bdid = -1;       // the payment (-1 while it is new)
    int formId = -1;     // a form saved earlier from the same payment dialog
    int r1id = 0;
    int r2id = 0;
    QString loanNo;
    QString borrower;
};

namespace LoanFormText {
inline const QString Caption = QStringLiteral("รายละเอียดใบยืมเงิน");
inline const QString Question = QStringLiteral("ต้องการบันทึกและพิมพ์ใช่หรือไม่ ?");
}

class LoanFormEntry {
public:
    LoanFormEntry(TDatFrm &dat, const LoanFormSeed &seed);

    // The stored form, or a new one: five lines (four described), 15 days, the unit as lender.
    LoanFormRow Load();
    // Checks the lengths and saves; remembers the loan number as setting BudNo. The row's
    // ID is set on the first save.
    SaveResult Save(LoanFormRow &row);
    static QString StatusText(int bdid, int formId) { return QStringLiteral("[BD:%1, XD:%2]").arg(bdid).arg(formId); }

private:
    TDatFrm &m_dat;
    LoanFormSeed m_seed;
};
