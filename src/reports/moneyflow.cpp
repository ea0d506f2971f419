/*
 * Posts one entry to fresh funds through ApplyEntry, so their total is that entry's change; an
 * outflow of -500 is reported as 500.
 */
#include "moneyflow.h"

TMoneyFlow MoneyFlowOf(const EntryEffect &entry)
{
    TMoneyFlow flow;
    if (KindOf(entry) == EntryKind::OpeningEntry)
        return flow;
    ApplyEntry(flow.funds, entry);
    const Amount total = flow.funds.total();
    flow.side = total.isZero() ? TFlowSide::None : FlowSideOf(entry);
    if (flow.side == TFlowSide::In)
        flow.amount = total;
    else if (flow.side == TFlowSide::Out)
        flow.amount = Amount() - total;
    return flow;
}
