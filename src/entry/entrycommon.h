#pragma once
// What every entry kind shares: the outcome of a save, the checks of typed input, and
// keeping an entry's bank movement in line with the entry (through the ledger's writer).

#include "amount.h"
#include "ledgerwrite.h"
#include "refusal.h"

#include <QDate>
#include <QString>
#include <functional>

class TDatFrm;
class TDataUtil;
class QSqlQuery;

namespace EntryText {
inline const QString Saved = QStringLiteral("บันทึกข้อมูลเสร็จแล้ว");
}

// A refusal when a typed text is longer than its column, else an empty message.
QString TooLongMessage(const QString &what, const QString &text, int limit);

// The ledger row of an entry being edited, positioned on it (columns as asked); throws
// a clear message when the entry is gone.
QSqlQuery OpenEntryRow(TDataUtil &db, int entryId, const QString &columns);

// True when a bank account with this ID exists.
bool BankExists(TDatFrm &dat, int bankId);
// The account's stored balance.
Amount BankBalance(TDatFrm &dat, int bankId);
