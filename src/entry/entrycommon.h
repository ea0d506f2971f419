#pragma once
// What every entry kind shares: the outcome of a save, the checks of typed input, and
// keeping an entry's bank movement in line with the entry.

#include "amount.h"
#include "refusal.h"

#include <QDate>
#include <QString>
#include <functional>

class TDatFrm;
class TDataUtil;
class QSqlQuery;

// The activity an entry dialog works on and the entry it edits (-1: a new entry).
struct EntryContext {
    int entryId = -1;
    int r1id = 0;
    int r2id = 0;
    bool isNew() const { return entryId < 0; }
};

namespace EntryText {
inline const QString Saved = QStringLiteral("บันทึกข้อมูลเสร็จแล้ว");
}

// A refusal when a typed text is longer than its column, else an empty message.
QString TooLongMessage(const QString &what, const QString &text, int limit);

// The movement an entry wants in a bank account: none, or one row in `bankId`.
struct WantedMovement {
    bool wanted = false;
    int bankId = 0;
    QString billNo;
    QString billDate;
    QString script;
    Amount receive;
    Amount pay;
    bool writeCheque = false;   // receipts by transfer keep a cheque number
    QString chequeNo;
    bool linkEntry = true;      // the entry's RESERV2 names its movement (not so for kind 4)
};

// Makes the bank movements of entry `entryId` match `want`: creates, updates, moves to
// another account or removes the row, posts every account whose balance changes, and
// keeps the entry's RESERV2 pointing at its movement (when want.linkEntry). Runs in the
// caller's transaction.
// Returns the movement's ID, 0 when there is none.
int SyncMovement(TDatFrm &dat, int entryId, int r1id, int r2id, const WantedMovement &want);

// The ledger row of an entry being edited, positioned on it (columns as asked); throws
// a clear message when the entry is gone.
QSqlQuery OpenEntryRow(TDataUtil &db, int entryId, const QString &columns);

// True when a bank account with this ID exists.
bool BankExists(TDatFrm &dat, int bankId);
// The account's stored balance.
Amount BankBalance(TDatFrm &dat, int bankId);

// One save of an entry and its bank movement, as one operation: the account of a wanted
// movement must still exist (else a refusal pointing at the bank input), an edited entry
// must still exist; writeRow writes the ledger row (it gets the entry's ID, -1 for a new
// one, and returns the ID); then the movement is brought in line with `want` (its
// billDate, billNo and script as the row's), the activity re-totalled and, once all of it
// is committed, the window told once. Updates ctx.entryId.
SaveResult SaveEntryWithMovement(TDatFrm &dat, EntryContext &ctx, const WantedMovement &want,
                                 const std::function<int(TDataUtil &db, int entryId)> &writeRow);
