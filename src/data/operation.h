#pragma once
// One user operation as one transaction, with the refusal it may end in.

#include "refusal.h"

#include <functional>

class TDataUtil;

// Runs `op` inside one transaction scope and returns the ID it gives as saved. A Refused
// thrown inside rolls all of it back and comes back as the refusal; any other exception
// (DbError) rolls it back and passes on.
SaveResult RunOperation(TDataUtil &db, const std::function<int()> &op);
