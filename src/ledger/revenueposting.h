#pragma once
// The state revenue rows (TB_RDETAIL) post by difference, as the ledger rows do: BALANCE
// runs over every row by date then ID, SBALANCE over the rows of one revenue type, and the
// type's TB_RREWD.BALANCE is the type's total. A row changed, added or removed moves the
// rows after its old place back by its old amount and the rows after its new place on by
// its new one (of its old and new type for SBALANCE); the row takes its balances from its
// predecessors. Ledger::RecalcRevenue stays the full walk.

#include "amount.h"
#include "posting.h"

#include <QString>
#include <vector>

class TDatFrm;
class TDataUtil;

// Where a revenue row stands and what it moves: RECEIVE - PAY.
struct RevenuePlace {
    int id = 0;
    bool exists = false;
    int rid = 0;
    QString billDate;
    Amount net;
};
RevenuePlace ReadRevenuePlace(TDataUtil &db, int rowId);

// Posts the rows one operation wrote: `before` as they were (those that existed), `rowIds`
// the new ones. Every type touched has its total row written, moved or not. A balance the
// difference cannot start from (not stored) falls back to the full walk.
void PostRevenueChanges(TDatFrm &dat, const std::vector<RevenuePlace> &before, const std::vector<int> &rowIds);

class RevenueChangeSet : public ChangeSet<RevenuePlace, ReadRevenuePlace> {
public:
    using ChangeSet::ChangeSet;
    void post(TDatFrm &dat) const { PostRevenueChanges(dat, m_before, m_written); }
};
