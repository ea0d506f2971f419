#include "moneyflow.h"

namespace {

TFlowSide sideOf(const EntryEffect &e)
{
    switch (KindOf(e)) {
    case EntryKind::Receipt:
    case EntryKind::ExpenseRefund:
    case EntryKind::InterActivityIn:
        return TFlowSide::In;
    case EntryKind::Payment:
    case EntryKind::InterActivityOut:
        return TFlowSide::Out;
    case EntryKind::LoanRepayment:
        return e.reserv1 == 0 ? TFlowSide::In : TFlowSide::None;
    case EntryKind::GuaranteeMovement:
        if (e.reserv2 == 1)
            return TFlowSide::In;
        if (e.reserv2 == 4 || (e.reserv2 == 3 && e.reserv1 != 1))
            return TFlowSide::Out;
        return TFlowSide::None;
    case EntryKind::RevenueMovement:
        if (e.reserv2 == 1)
            return TFlowSide::In;
        if (e.reserv2 == 4)
            return TFlowSide::Out;
        return TFlowSide::None;
    default:
        return TFlowSide::None;
    }
}

} // namespace

TMoneyFlow MoneyFlowOf(const EntryEffect &entry)
{
    TMoneyFlow flow;
    if (KindOf(entry) == EntryKind::OpeningEntry)
        return flow;
    ApplyEntry(flow.funds, entry);
    const Amount total = flow.funds.total();
    flow.side = total.isZero() ? TFlowSide::None : sideOf(entry);
    if (flow.side == TFlowSide::In)
        flow.amount = total;
    else if (flow.side == TFlowSide::Out)
        flow.amount = Amount() - total;
    return flow;
}
