#pragma once
// The withholding-tax rows a payment owns besides its own movement and loan: the tax
// remittance entry (kind 2, paired with the payment through FLAGX both ways, always
// written after the payment), the tax cheque movement (the remittance's RESERV2; its
// RESERV is the payment's ID) and the holding receipt in the withholding-tax activity
// (kind 1 with FLAGX = the payment's ID).

#include "amount.h"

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
