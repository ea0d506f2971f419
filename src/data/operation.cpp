#include "operation.h"

#include "datautil.h"

#include <QRandomGenerator>
#include <QThread>
#include <atomic>

namespace {

std::atomic<int> g_conflicts{0};

// A pause that grows with the attempts and differs between desks, so two desks that met
// once do not meet again at the same moment.
void pauseBeforeRetry(int attempt)
{
    const int ms = 10 * attempt + int(QRandomGenerator::global()->bounded(40 * attempt));
    QThread::msleep(ms);
}

}  // namespace

void RunRetried(TDataUtil &db, const std::function<void()> &op)
{
    for (int attempt = 1;; ++attempt) {
        try {
            op();
            return;
        } catch (const ConcurrentUpdate &conflict) {
            ++g_conflicts;
            if (db.InTransaction() || conflict.lockWaitRanOut() || attempt >= kOperationAttempts)
                throw;
            // run again with every turn it named taken before it reads: it waits for the
            // desk it met instead of meeting it again
            db.CarryTurns();
            pauseBeforeRetry(attempt);
        }
    }
}

SaveResult RunSave(TDataUtil &db, const std::function<SaveResult()> &save)
{
    SaveResult result;
    RunRetried(db, [&] { result = save(); });
    return result;
}

SaveResult RunOperation(TDataUtil &db, const std::function<int()> &op)
{
    SaveResult result;
    RunRetried(db, [&] {
        try {
            TDataUtil::Transaction tx(db);
            const int id = op();
            tx.commit();
            result = SaveResult::saved(id);
        } catch (const Refused &refused) {
            result = SaveResult::refused(refused.refusal());
        }
    });
    return result;
}

int OperationConflicts()
{
    return g_conflicts.load();
}
