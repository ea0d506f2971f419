#pragma once
// Money of an activity handed to the parent agency for safekeeping (a deposit) and drawn
// back against one deposit (a withdrawal): entries of kind 4 and the register TB_GOVEN of
// what the parent agency holds.
//
// Rows an entry owns:
//   - a deposit: its TB_GOVEN row (RESERV = the deposit, the deposit's RESERV3), and the
//     withdrawals drawn on it (their RESERV3 = that row);
//   - either: its bank movement when the money leaves or enters an account (TB_DEPOSIT
//     with RESERV = the entry; the entry's FLAGX names the account, RESERV2 holds the kind
//     of what was deposited, not the movement).

#include "entrycommon.h"

#include <vector>

class TDatFrm;

enum AgencyKind { AgencyCash = 0, AgencyCheque = 1, AgencyDocuments = 2 };

struct AgencyDepositInput {
    QString billNo;
    QDate date;
    QString amountText;
    int bankId = 0;   // where the money comes from: 0 cash, else the account
    QString chequeNo;
    int kind = AgencyCash;
    QString script;
};

struct AgencyWithdrawalInput {
    int depositRowId = -1;   // the TB_GOVEN row drawn on
    QString billNo;
    QDate date;
    QString amountText;
    int bankId = 0;          // where the money goes: 0 cash, else the account
    QString chequeNo;
    QString script;
};

// One row of TB_GOVEN as the withdrawal dialog lists it.
struct GovenRow {
    int id = 0;
    QString billDate;
    QString billNo;
    Amount receive;
    Amount withdrawal;
    QString wdate;
    QString wnumb;
    int kind = 0;
    Amount remaining() const { return receive - withdrawal; }
};

namespace AgencyText {
inline const QString DepositCaption = QStringLiteral("บันทึกส่งฝากต้นสังกัด");
inline const QString WithdrawalCaption = QStringLiteral("บันทึกถอนคืนการส่งฝากต้นสังกัด");
inline const QString DepositQuestion = QStringLiteral("ต้องการบันทึกข้อมูลใช่หรือไม่ ?");
inline const QString WithdrawalQuestion = QStringLiteral("บันทึกการถอนการฝากจากต้นสังกัดใช่หรือไม่ ?");
inline const QString NoAmount = QStringLiteral("ยังไม่ได้กำหนดจำนวนเงิน");
inline const QString NotPositive = QStringLiteral("จำนวนเงินต้องมากกว่าศูนย์");
inline const QString BelowWithdrawn = QStringLiteral("จำนวนเงินส่งฝากน้อยกว่ายอดที่ถอนคืนไปแล้ว %1 บาท");
inline const QString BadWithdrawal =
    QStringLiteral("ยังไม่ได้ระบุจำนวนเงิน หรือยังไม่ได้เลือกรายการที่ถอน หรือจำนวนเงินมากกว่าส่งฝาก");
inline const QString NothingLeft = QStringLiteral("เป็นรายการที่ถอนคืนแล้ว ไม่มียอดคงเหลือค้างอยู่ ไม่สามารถถอนคืนได้");
inline const QString DepositGone = QStringLiteral("ไม่พบรายการส่งฝากที่เลือก อาจถูกลบไปแล้ว");
// "เงินสด", "เช็คธนาคาร", "เอกสาร/ตั๋วสัญญา/ตราสารอื่น"
QString KindName(int kind);
}

class AgencyDepositEntry {
public:
    AgencyDepositEntry(TDatFrm &dat, const EntryContext &context);

    AgencyDepositInput Load();
    // "ส่ง" + ("เงินสด" | "เช็คธนาคาร" | "เอกสารหรือตราสารอื่น") + "ฝากต้นสังกัด ตามเอกสารเลขที่ "
    // + number + " ลว." + short Thai date.
    static QString Description(int kind, const QString &billNo, const QDate &date);
    static QString StatusText(int entryId) { return QStringLiteral("Tag: 5, ID: %1").arg(entryId); }

    // Checks, then writes the deposit, its TB_GOVEN row and its movement as one operation.
    // An edit carries a changed amount or account into the movement and the balances, and
    // cannot lower the deposit below what was already withdrawn from it.
    SaveResult Save(const AgencyDepositInput &input);
    const EntryContext &Context() const { return m_ctx; }

private:
    TDatFrm &m_dat;
    EntryContext m_ctx;
};

class AgencyWithdrawalEntry {
public:
    AgencyWithdrawalEntry(TDatFrm &dat, const EntryContext &context);

    AgencyWithdrawalInput Load();
    // A new withdrawal: the activity's deposits, newest first; an edit: its own deposit.
    std::vector<GovenRow> Deposits();
    // "ถอนการฝากจากต้นสังกัด เอกสารเลขที่ " + number + " ลว." + short Thai date.
    static QString Description(const QString &billNo, const QDate &date);
    static QString StatusText(int entryId) { return QStringLiteral("Tag: 6, ID: %1").arg(entryId); }

    // Checks (the amount against what the deposit still holds, this withdrawal's own
    // amount counted back on an edit), then writes the withdrawal, the deposit row's
    // totals and the movement as one operation.
    SaveResult Save(const AgencyWithdrawalInput &input);
    const EntryContext &Context() const { return m_ctx; }

private:
    TDatFrm &m_dat;
    EntryContext m_ctx;
};
