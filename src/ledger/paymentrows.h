#pragma once
// The rows of a payment and their save. Besides its own cheque movement (its RESERV2) and
// loan (TB_DEBT, its RESERV3) a payment owns withholding-tax rows: the tax remittance
// entry (kind 2, paired with the payment through FLAGX both ways, always written after
// the payment), the tax cheque movement (the remittance's RESERV2; its RESERV is the
// payment's ID) and the holding receipt in the withholding-tax activity (kind 1 with
// FLAGX = the payment's ID); and the loan contract form (TB_8500.BDID) and certificate
// (TB_TAX.BDID) linked to it.

#include "amount.h"
#include "ledgerwrite.h"

#include <functional>
#include <map>
#include <set>
#include <utility>

class TDatFrm;
class TDataUtil;

struct PaymentTaxRows {
    int remittance = 0;
    int taxMovement = 0;
    int holding = 0;
};

// The tax rows of payment `paymentId` whose FLAGX is `flagx`; 0 for each one missing.
PaymentTaxRows FindPaymentTaxRows(TDataUtil &db, int paymentId, int flagx);

// Removes the remittance (taking its tax back off its category), the tax cheque movement
// and the holding receipt. Account changes are added to `bankPosts` for the caller to post.
void RemovePaymentTaxRows(TDatFrm &dat, int paymentId, const PaymentTaxRows &rows, std::map<int, Amount> &bankPosts);

// Before a kind-2 entry is deleted: a payment takes its tax rows and certificates with it;
// a remittance takes its tax cheque movement and the holding receipt, and its payment no
// longer points at it. Accounts are posted; activities whose entries went are added to
// `touched`. Runs in the caller's transaction.
void RemovePaymentOwnedRows(TDatFrm &dat, int entryId, std::set<std::pair<int, int>> &touched);

// A stored payment as its save reads it.
struct StoredPayment {
    int mode = 0;       // RESERV1: cash or cheque
    int mcode = 0;
    Amount match;
    int reserv2 = 0;    // its cheque movement
    int reserv3 = 0;    // its loan
    int flagx = 0;      // its tax remittance
    bool loan = false;
};

// Payment `id` as stored; a row gone or of another kind is an error.
StoredPayment ReadStoredPayment(TDataUtil &db, int id);

// A payment and every row it owns, as its save wants them. The rows' links (the payment's
// RESERV2, RESERV3 and FLAGX, the remittance's RESERV2) are the save's to write.
struct WantedPayment {
    EntryRow payment;           // kind 2, charged to its category unless it is a loan
    WantedMovement cheque;      // its cheque: wanted when paid by cheque
    bool loan = false;
    LoanRegisterRow loanRow;    // the loan of a loan payment (RESERV: the save's)
    int formId = -1;            // a loan contract form saved from the dialog: a loan takes it, an expense removes it
    bool withTax = false;
    EntryRow remittance;        // the tax remittance, charged to the payment's category
    WantedMovement taxCheque;   // the tax cheque: wanted when the tax is paid by cheque at once
    bool holding = false;
    EntryRow held;              // the receipt holding the tax in the withholding-tax activity
    int certificateId = -1;     // a certificate saved from the dialog: taken when tax is withheld, else removed
    int taxHolder = 0;          // the activity holding withheld tax, remembered as setting System/TaxID (0: none)
};

// The rows a payment's save waits for besides its activity's: the account's, the
// category's and those of the activity holding its tax (0: none).
struct PaymentTurns {
    int bankId = 0;
    int categoryId = 0;
    int holdR1 = 0;
};

// What the entry makes of its input against the year as it is once the turns are taken:
// the payment it wants, from the stored payment of an edit (null for a new payment), or a
// refusal.
using DescribePayment = std::function<SaveResult(const StoredPayment *stored, WantedPayment &want)>;

// One attempt of a payment's save, in its own transaction: the turns are taken before
// anything is read, the stored payment of an edit read, the wanted payment described, then
// the payment and every row it owns written as one operation (balances posted by
// difference, one row in the change log). A refusal writes nothing. `ctx` names the
// activity and the payment (-1: a new one); the result's ID is the payment's.
SaveResult SavePayment(TDatFrm &dat, const EntryContext &ctx, const PaymentTurns &turns, const DescribePayment &describe);
