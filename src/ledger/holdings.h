#pragma once
// What an activity or a bank account can give on a day without running below zero on
// that day or on any later one: the least of its stored running balances from that day
// on. A draw dated early in the year is tested against the money it leaves for later
// days, not only against the balance at the year's end.

#include "posting.h"

#include <QDate>

class TDataUtil;

// The least cash, bank and parent-agency money of activity (r1, r2) after its last row
// dated on or before `day` and after every later row (0 for a fund before any row).
Funds LeastFundsFrom(TDataUtil &db, int r1, int r2, const QDate &day);
// The same for a bank account's running balance (its opening row stands first).
Amount LeastBankBalanceFrom(TDataUtil &db, int bankId, const QDate &day);
