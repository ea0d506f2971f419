#pragma once
// The master lists as the dialogs read them: rows of IDs, names and balances.

#include "listrows.h"

#include <optional>
#include <vector>

class TDataUtil;

// The bank accounts by account number.
std::vector<BankRow> BankRows(TDataUtil &db);
// One account; none when it is gone.
std::optional<BankRow> FindBank(TDataUtil &db, int bankId);
// The expense categories by ID.
std::vector<NamedRow> CategoryRows(TDataUtil &db);
// The name of an activity (level 1: main, 2: sub-activity); empty for ID 0 or a missing one.
QString ActivityName(TDataUtil &db, int level, int id);
