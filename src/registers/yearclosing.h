#pragma once
// Closing the open fiscal year into the database of a following year: the activities
// with their balances as opening entries, and what is still open (state revenue held,
// guarantees not given back, loans not repaid, parent-agency deposits still held, bank
// accounts with their balances, borrowings between activities not settled), with the
// settings that name activities, the expense categories and the payees.
//
// The open year is only read. The new year is built under a working name beside its
// final one and renamed only when complete; a year file already at the final name is
// kept as "<name>.<yyyyMMdd-HHmmss>.bak" and the new year renamed over it. A failure or a
// killed process therefore leaves the final name holding nothing or the previous file
// untouched, and a replacement holds the previous year or the new one at every instant.

#include "amount.h"
#include "refusal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

class TDatFrm;
class ProgressSink;

struct ClosingHeader {
    QString billNo;
    QDate date;
    QString script;
    QString newYear;   // as typed
};

// What the closing will carry, as the dialog's read-only grids show it (cells formatted).
struct ClosingPreview {
    std::vector<QStringList> budget;      // key "<R1>:<R2>", name, cash, bank, goven
    std::vector<QStringList> revenue;     // ID, name, balance
    std::vector<QStringList> guarantees;  // ID, date, no, owner, amount, end date, kind, status
    std::vector<QStringList> loans;       // ID, date, no, borrower, amount, settled, owed, main, sub
    std::vector<QStringList> deposits;    // ID, date, no, details, held, kind, main, sub
    std::vector<QStringList> banks;       // account, name, balance
};

struct ClosingResult {
    bool ok = false;
    Refusal refusal;
    int newYear = 0;
    QString target;        // the new year's file
    QString replacedCopy;  // where an earlier file of that year was kept, else empty
    QStringList warnings;  // carried rows that had to be placed on a main activity
    int openingEntries = 0;
};

class YearClosing {
public:
    explicit YearClosing(TDatFrm &dat);

    ClosingPreview Load();
    int DefaultNewYear() const;
    QString DefaultScript() const { return ScriptFor(DefaultNewYear()); }
    // "ปิดบัญชีปี <open year> และยกยอดไปตั้งใหม่ในปี <new year>"
    QString ScriptFor(int newYear) const;

    // The new year typed, checked: a number after the open year (and after 2549).
    SaveResult CheckYear(const QString &text) const;
    QString TargetPath(int newYear) const;
    bool TargetExists(int newYear) const;
    // Refuses a target that exists and is not a regular file (a folder, a device).
    SaveResult CheckTarget(int newYear) const;
    // Refuses a document number or description longer than the columns that take them.
    SaveResult CheckTexts(const ClosingHeader &header) const;
    QString ConfirmQuestion(int newYear) const;
    static QString ExistsQuestion(int newYear);
    static QString DoneMessage() { return QStringLiteral("ปิดบัญชีเสร็จเรียบร้อยแล้ว"); }
    // The first operation in the new year's change log: what the closing carried into it
    // and from which year (the year closed is only read, so its own log gets no row).
    static QString CarriedLogName() { return QStringLiteral("ยกยอดจากการปิดบัญชีสิ้นปี"); }

    // Builds the new year. Refusals (a wrong year) come back in the result; database and
    // file failures are thrown as DbError after the working file is removed.
    ClosingResult Close(const ClosingHeader &header, ProgressSink *progress = nullptr,
                        const QDateTime &now = QDateTime::currentDateTime());

private:
    TDatFrm &m_dat;
};
