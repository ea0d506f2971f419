#include "operation.h"

#include "datautil.h"

SaveResult RunOperation(TDataUtil &db, const std::function<int()> &op)
{
    try {
        TDataUtil::Transaction tx(db);
        const int id = op();
        tx.commit();
        return SaveResult::saved(id);
    } catch (const Refused &refused) {
        return SaveResult::refused(refused.refusal());
    }
}
