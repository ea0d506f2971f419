#pragma once
// A loan contract form (form 8500) as one TB_8500 row: the borrower's particulars, the
// cost lines and their total. The cost lines are kept in DETAIL as
// "description;amount|description;amount"; a ';', '|' or '\' typed in a description is
// stored behind a '\' so that it reads back as typed.

#include "amount.h"

#include <QDate>
#include <QString>
#include <vector>

class TDataUtil;

struct LoanFormLine {
    QString description;
    QString amountText;
};

struct LoanFormRow {
    int id = -1;
    int bdid = 0;
    int r1id = 0;
    int r2id = 0;
    QString loanNo;         // BLNO, an integer
    QDate date;             // XDATE
    QDate dueDate;          // EDATE
    QString name;
    QString position;
    QString unit;
    QString province;
    QString lender;         // PURPOSE
    QString purpose;        // FORTHAT
    QString days;           // XDAY, an integer
    Amount total;           // PRICE
    std::vector<LoanFormLine> lines;
};

// Lines with a description, joined as DETAIL.
QString EncodeLoanFormLines(const std::vector<LoanFormLine> &lines);
std::vector<LoanFormLine> DecodeLoanFormLines(const QString &detail);
// The sum of the lines' amounts (an amount that does not parse counts 0).
Amount LoanFormTotal(const std::vector<LoanFormLine> &lines);

// The row with this ID; false when there is none.
bool ReadLoanForm(TDataUtil &db, int id, LoanFormRow *row);
// The first form of a payment; false when it has none.
bool ReadLoanFormOfPayment(TDataUtil &db, int bdid, LoanFormRow *row);
