#pragma once
// Removing a ledger entry with everything that hangs on it, then bringing the balances
// back in line. One operation: all of it or nothing.

#include <QString>

class TDatFrm;

// The confirmation the window asks before deleting: the popup caption + " ใช่หรือไม่ ?".
QString DeleteQuestion(const QString &billNo);

// Deletes entry `entryId`. Throws DbError with a clear message when the entry is gone.
void DeleteEntry(TDatFrm &dat, int entryId);
