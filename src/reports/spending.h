#pragma once
// What an entry spends, as every register of payments counts it: one signed value per
// entry kind, so that the registers of one activity, of payment evidence and of
// vouchers add up to the same spending for the same entries.

#include "amount.h"
#include "entrykinds.h"


// The columns of a ledger row that decide what it spends.
struct TSpendingRow {
    int flags = 0;     // EntryKind
    int reserv2 = 0;   // the movement of a guarantee or revenue entry (4: paid out)
    Amount reserv4, debt, match;
};

// Which entries the payment and voucher registers list: IsListedPayment and its SQL twin
// ListedPaymentSql (the kind table).

// The signed value spent: the entry's amount (RESERV4) for a listed payment, minus it
// for a refund (the money comes back); 0 for every other entry.
Amount SpentAmount(const TSpendingRow &row);
// The part of it lent out (a loan payment, a payment to another activity): DEBT of a
// payment or of a payment to another activity; 0 otherwise.
Amount LentAmount(const TSpendingRow &row);
// The payment total of a ledger row: DEBT when it is set, else MATCH, for payments,
// refunds and payments to another activity; DEBT + MATCH for a loan repayment (a
// repayment in cash lowers the loan, one settled by documents nets to 0); 0 otherwise.
Amount PaymentTotal(const TSpendingRow &row);
