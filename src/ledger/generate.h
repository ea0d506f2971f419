#pragma once
// A realistic, reproducible sample year: bank accounts with opening balances, receipts,
// payments, bank movements, refunds, interest and state revenue spread over the fiscal
// year, most of them on one large subsidy activity. Stored balances are consistent.

#include <QString>

class TDatFrm;
class ProgressSink;

struct GenerateOptions {
    int entries = 1000;          // ledger entries to add (revenue movements included)
    unsigned seed = 1;
    int bankAccounts = 0;        // 0: 3 for small years, 10 from 10,000 entries
    double bigActivityShare = 0.4;   // share of entries on the per-head subsidy activity
    int revenueMovements = -1;   // -1: 4 % of the entries
    // Ledger rows and bank movements are written with the balances they end with, as the
    // entry screens write them; the totals (and the state-revenue rows) are then rebuilt.
    // Without the rebuild the totals are left unset: only to see what the rows carry.
    bool rebuildTotals = true;
};

struct GenerateResult {
    int entries = 0;
    int bankMovements = 0;
    int revenueMovements = 0;
    int bankAccounts = 0;
};

GenerateResult GenerateSampleYear(TDatFrm &dat, const GenerateOptions &options, ProgressSink *progress = nullptr);
