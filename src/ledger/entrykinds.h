#pragma once
// What each kind of ledger entry (TB_BUDGET.FLAGS) is and does, in one table: its effect
// on the three funds, whether it moves an expense category, its side in the cash book,
// the evidence registers that list it, whether it owns a bank movement, the register
// that owns and deletes it, and the dialog that edits it. Every rule that asks "which
// kinds" reads this table, and every SQL condition on kinds is made from it, so a kind
// is described once.

#include "amount.h"

#include <QString>
#include <functional>
#include <vector>

// Entry kinds (TB_BUDGET.FLAGS).
enum class EntryKind : int {
    Receipt = 1,
    Payment = 2,
    BankTransfer = 3,
    AgencyTransfer = 4,
    ExpenseRefund = 5,
    LoanRepayment = 6,
    OpeningEntry = 7,
    CountedReceipt = 8,   // no dialog writes it; older files may hold it: listed as a receipt, moves no fund
    GuaranteeMovement = 11,
    RevenueMovement = 12,
    InterActivityIn = 13,
    InterActivityOut = 14,
};

struct Funds {
    Amount cash;
    Amount bank;
    Amount goven;
    Funds &operator+=(const Funds &o) { cash += o.cash; bank += o.bank; goven += o.goven; return *this; }
    bool operator==(const Funds &o) const { return cash == o.cash && bank == o.bank && goven == o.goven; }
    bool operator!=(const Funds &o) const { return !(*this == o); }
    Amount total() const { return cash + bank + goven; }
};

// The columns of a ledger row that move the funds.
struct EntryEffect {
    int flags = 0;   // the stored EntryKind
    int reserv1 = 0;
    int reserv2 = 0;
    Amount reserv4;
    Amount receive;
    Amount debt;
    Amount match;
    int flagx = 0;
};

// The kind of an entry as stored (its FLAGS).
inline EntryKind KindOf(const EntryEffect &e) { return EntryKind(e.flags); }

// Which side of a register of money in and out an entry stands on.
enum class TFlowSide {
    None,   // moves money between the unit's own funds, or moves nothing
    In,     // money comes into the unit (receipts, refunds, repayments in cash, ...)
    Out,    // money leaves the unit (payments, guarantees paid back, remittances, ...)
};

// Which rows of a kind a register lists: none, all, or those whose movement (RESERV2 of a
// guarantee or revenue entry) lies in [from, to].
struct KindRows {
    enum Which { None, All, Movements } which = None;
    int from = 0;
    int to = 0;
    bool has(int reserv2) const { return which == All || (which == Movements && reserv2 >= from && reserv2 <= to); }
};

// Who owns the rows of a kind, and so where they are deleted.
enum class KindOwner {
    Ledger,              // its entry dialog; deleted from the ledger grid
    Borrowing,           // borrowing between activities: deleted from the grid, both sides at once
    OpeningEntries,      // the opening entries of the year
    GuaranteeRegister,   // the guarantee register alone deletes it
    RevenueRegister,     // the state revenue register alone deletes it
    Nobody,              // no writer (an older file's row)
};

// The dialog that edits an entry, opened from the ledger grid.
enum class EntryDialog {
    None,
    Receipt,
    BankInterest,
    Payment,
    BankTransfer,
    AgencyDeposit,
    AgencyWithdrawal,
    ExpenseRefund,
    LoanRepayment,
};

struct EntryKindInfo {
    EntryKind kind;
    const char *name;
    // What the entry does to the running funds of its activity.
    void (*effect)(Funds &funds, const EntryEffect &e);
    // Whether it moves its expense category (MATCH under MCODE).
    bool movesCategory;
    // Its side in the cash book (for an entry that moves its funds' total).
    TFlowSide (*side)(const EntryEffect &e);
    // The rows the receipt evidence register lists, and the payment and voucher registers.
    KindRows receiptRegister;
    KindRows paymentRegister;
    // Whether its bank effect is carried by bank movements of its own (TB_DEPOSIT.RESERV),
    // and whether its RESERV2 names that movement.
    bool bankMovements;
    bool namesMovement;
    KindOwner owner;
    // The dialog that edits it (a receipt of bank interest, an agency withdrawal: see DialogFor).
    EntryDialog dialog;
};

// Every kind the stored files hold, in the order of their numbers.
const std::vector<EntryKindInfo> &EntryKinds();
// The row of a kind; nullptr for a number no kind has.
const EntryKindInfo *FindKind(int flags);

// What one entry does to the running funds of its activity.
void ApplyEntry(Funds &funds, const EntryEffect &e);

// Whether an entry of this kind moves its expense category: payments spend from it,
// refunds (negative MATCH) give back to it, and repayments settled by documents spend
// from it. A state-revenue remittance carries MCODE and MATCH only to show in the
// ledger; it moves no category.
bool MovesCategory(EntryKind kind);
inline bool MovesCategory(int flags) { return MovesCategory(EntryKind(flags)); }

// The cash-book side of an entry by its kind (before looking at whether it moves money).
TFlowSide FlowSideOf(const EntryEffect &e);

// Whether the evidence registers list the entry.
bool IsListedReceipt(int flags, int reserv2);
bool IsListedPayment(int flags, int reserv2);

// Whether the entry's bank effect is carried by its own bank movements, and whether its
// RESERV2 names that movement.
bool HasBankMovements(int flags);
bool NamesBankMovement(int flags);

// Who owns and deletes the rows of a kind.
KindOwner OwnerOf(int flags);

// The dialog that edits the entry: by kind, then by its columns (a receipt with RESERV3
// and RESERV4 set is bank interest; an agency transfer with RESERV1 set is a withdrawal).
EntryDialog DialogFor(int flags, int reserv1, int reserv3, const Amount &reserv4);

// SQL conditions on TB_BUDGET made from the table (with `alias.` before the columns when
// alias is given), each selecting the same rows as its C++ twin above.
QString CategoryKindsSql(const QString &alias = QString());          // MovesCategory
QString ListedReceiptSql(const QString &alias = QString());          // IsListedReceipt
QString ListedPaymentSql(const QString &alias = QString());          // IsListedPayment
QString BankMovementKindsSql(const QString &alias = QString());      // HasBankMovements
// The condition "the row is of kind `kind`" (FLAGS=n), and "it is not" (FLAGS<>n).
QString KindIsSql(EntryKind kind, const QString &alias = QString());
QString KindIsNotSql(EntryKind kind, const QString &alias = QString());
// The condition "the kind is one of those `pick` keeps" (FLAGS IN (...)).
QString KindsSql(const std::function<bool(const EntryKindInfo &)> &pick, const QString &alias = QString());
