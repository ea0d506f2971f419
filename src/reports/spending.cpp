/*
 * Turns one ledger row into signed amounts according to its entry kind; each function works from
 * the row alone, so the same row can count in one total and be 0 in another.
 */
#include "spending.h"

#include "posting.h"

Amount SpentAmount(const TSpendingRow &row)
{
    if (!IsListedPayment(row.flags, row.reserv2))
        return Amount();
    return EntryKind(row.flags) == EntryKind::ExpenseRefund ? Amount() - row.reserv4 : row.reserv4;
}

Amount LentAmount(const TSpendingRow &row)
{
    const EntryKind kind = EntryKind(row.flags);
    return kind == EntryKind::Payment || kind == EntryKind::InterActivityOut ? row.debt : Amount();
}

Amount PaymentTotal(const TSpendingRow &row)
{
    switch (EntryKind(row.flags)) {
    case EntryKind::Payment:
    case EntryKind::ExpenseRefund:
    case EntryKind::InterActivityOut:
        // A zero DEBT counts as not set: debt 0 with match 500 gives 500, debt 300 with match 500
        // gives 300.
        return row.debt != Amount() ? row.debt : row.match;
    case EntryKind::LoanRepayment:
        return row.debt + row.match;
    default:
        return Amount();
    }
}
