#pragma once
// A loan to a borrower (TB_DEBT) and its repayment documents (TB_DOCUMENT): the loan's
// settled totals and each document's balance always follow from the documents, on top
// of what a loan carried from last year had already settled then.

#include "amount.h"

class TDataUtil;

// The mark a loan carried from the previous year has in TB_DEBT.RESERV (not an entry ID).
inline constexpr int kCarriedLoanMark = 7;

// Cash and documents a loan had settled before its documents of this year: nothing for a
// loan paid this year, the carried-over part for one brought from last year.
struct LoanCarried {
    Amount cash;
    Amount docu;
};
LoanCarried CarriedSettlement(TDataUtil &db, int loanId);

// Rewrites each document's BALANCE (in date, then ID order) and the loan's CASH, DOCU and
// the number and date of its latest cash and document settlement (a kind without
// documents keeps the number and date carried from last year, or names none). Runs in the caller's transaction.
void RecomputeLoan(TDataUtil &db, int loanId, const LoanCarried &carried);

// The payment entry that made the loan: the payment whose ID is the loan's RESERV (when
// that is 7, the payment must also name the loan in its RESERV3: a carried loan's RESERV
// is the mark 7 even when an entry 7 exists); 0 when there is none.
int LoanPaymentOf(TDataUtil &db, int loanId);
