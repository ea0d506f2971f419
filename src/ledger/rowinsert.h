#pragma once
// The one INSERT of a whole ledger row (TB_BUDGET) and of a whole bank movement
// (TB_DEPOSIT), with the parameters of a row for it: the ledger writer inserts a row and
// takes its ID back, the sample year prepares the statement once and writes many rows
// under IDs it takes itself.

#include "ledgerwrite.h"

#include <QString>
#include <QVariantList>

struct RowInsert {
    QString sql;
    QVariantList binds;
};

// `id` > 0: the row is written under that ID; else the statement returns the new ID. A
// ledger row keeps the running balances its CASH, BANK and GOVEN are given.
RowInsert EntryInsert(const EntryRow &row, int id = 0);
// `balance`: the account's running balance after the movement (0 for one posted afterwards).
RowInsert MovementInsert(const MovementRow &row, int id = 0, Amount balance = Amount());
