#pragma once
// What each kind of entry does to each kind of money, for the registers that list money
// coming into and going out of the unit (the cash book, the daily balance, the evidence
// registers). The fund effects are the ledger's own re-total rules (ApplyEntry), so a
// register can never disagree with the balances the ledger keeps.

#include "amount.h"
#include "posting.h"

struct TMoneyFlow {
    TFlowSide side = TFlowSide::None;
    // The money the entry brings in (side In) or takes out (side Out): the change of the
    // activity's cash + bank + parent-agency total, signed so that an ordinary entry
    // gives a positive amount. A negative entry keeps its side and gives a negative one.
    Amount amount;
    Funds funds;   // the change of each fund, as the ledger posts it
};

// The flow of one entry that is not an opening entry. Opening entries (kind 7) hold
// balances, not movements: they have no flow; registers start from them.
//
// kind                                   side   (amount = change of the activity's total)
// 1 receipt (fund 0..2)                  In
// 2 payment (DEBT, else MATCH)           Out
// 3 bank transfer, 4 agency transfer     None   (between the activity's own funds)
// 5 expense refund                       In     (unspent money comes back as cash)
// 6 loan repayment in cash (R1 0)        In;    settled by documents: None
// 11 guarantee received (R2 1)           In;    paid back (R2 4) and paid back from the
//                                               parent agency (R2 3 with R1 2): Out;
//                                               sent to / withdrawn into cash: None
// 12 state revenue received (R2 1)       In;    remitted (R2 4): Out; cash <-> bank: None
// 13 inter-activity in                   In
// 14 inter-activity out                  Out
// 8 and every other kind                 None   (moves no fund)
// An entry whose fund codes move no fund (a receipt into fund 3, say) has no flow.
TMoneyFlow MoneyFlowOf(const EntryEffect &entry);
