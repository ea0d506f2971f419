#pragma once
// One user operation as one transaction, with the refusal it may end in.

#include "refusal.h"

#include <functional>

class TDataUtil;

// Runs `op` inside one transaction scope and returns the ID it gives as saved. A Refused
// thrown inside rolls all of it back and comes back as the refusal; any other exception
// (DbError) rolls it back and passes on.
// When another desk's change of the same rows gets in the way (ConcurrentUpdate), the
// whole operation is rolled back and run again, a few times with a short random pause and
// with every turn it named taken first (TDataUtil::TakeTurns); the last conflict passes on with its Thai message, as does a statement that waited its
// whole limit (TDataUtil::SetLockWait) for the other desk. `op` must therefore keep its effects
// in the database until it returns: in-memory state is changed by the caller after a
// saved result, never inside `op`. Inside an enclosing operation the conflict passes on at
// once, for the outermost operation to run again.
SaveResult RunOperation(TDataUtil &db, const std::function<int()> &op);

// The same for an operation that opens its own transaction scope.
void RunRetried(TDataUtil &db, const std::function<void()> &op);

// The same for a save that opens its own transaction scope and gives its result (a refusal
// returned rolls back like one thrown).
SaveResult RunSave(TDataUtil &db, const std::function<SaveResult()> &save);

// How many times an operation is run before a conflict is given up.
constexpr int kOperationAttempts = 6;

// How many times, since the program started, an operation met another desk's change and
// was run again (for tests and benchmarks).
int OperationConflicts();
