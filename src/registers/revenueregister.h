#pragma once
// The state revenue register: revenue the unit collects for the state until it is
// remitted to the treasury. Each movement is a TB_RDETAIL row of one revenue type
// (TB_RREWD) linked (RESERV1) to a revenue movement entry (kind 12) on the state revenue
// activity (setting Reward, sub-activity 0) and, when an account is involved, to its
// bank movement (RESERV4, in account RESERV3; the movement's RESERV names the entry).
//
//   receipt      entry RESERV2 1, RESERV1 1 cash / 2 bank; the row's RECEIVE; row RESERV2 1/2
//   deposit      entry RESERV2 2 (cash to bank); row RESERV2 2; the account gets RECEIVE
//   withdrawal   entry RESERV2 3 (bank to cash); row RESERV2 1; the account pays
//   remittance   entry RESERV2 4, RESERV1 1 cash / 2 bank, MATCH; the rows' PAY
//
// A deposit or a withdrawal writes one entry and one bank movement per revenue type, so
// that each type's amount is kept and a row removed takes exactly its own money back. A
// remittance has one entry per fund for all its types (the rows carry their own PAY);
// removing one type's row lowers that entry and its movement by the row's amount.
// Opening rows (FLAGS 7) belong to the opening entries: this register neither edits nor
// removes them, but counts their money (RESERV2 2 in a bank, else cash).

#include "amount.h"
#include "refusal.h"

#include <QDate>
#include <QString>
#include <set>
#include <vector>

class TDatFrm;
class TDataUtil;
struct RevenueChanges;

struct RevenueDetail {
    int id = 0;
    int rid = 0;
    QString rname;
    QString billNo;
    QString billDate;
    QString script;
    Amount receive, pay, balance, sbalance;
    int entry = 0;      // RESERV1
    int holding = 0;    // RESERV2
    int bankId = 0;     // RESERV3
    int movement = 0;   // RESERV4
    int flags = 0;
    bool opening() const { return flags == 7; }
};

struct RevenueType {
    int id = 0;
    QString name;
    Amount balance;
};

// What one revenue type holds now, in cash and in banks.
struct RevenueHeld {
    int rid = 0;
    QString name;
    Amount cash, bank;
};

// The first day a revenue type would hold less than nothing (rid 0: none).
struct RevenueShortfall {
    int rid = 0;
    QString name;
    QString day;    // date key
    Amount held;    // below zero
    bool bank = false;
};

struct RevenueReceiptInput {
    QString billNo;
    QDate date;
    int typeId = 0;
    QString amountText;
    QString script;
    bool bank = false;
    int bankId = 0;
};

struct RevenueLine {
    int rid = 0;
    QString amountText;
    bool cash = false;   // remittance: sent from cash (ticked), else from the bank
};

struct RevenueTransferInput {
    bool deposit = true;   // cash into a bank; false: from a bank into cash
    QString billNo;
    QDate date;
    QString script;
    int bankId = 0;
    std::vector<RevenueLine> lines;
};

struct RemittanceInput {
    QString billNo;
    QDate date;
    QString script;
    int bankId = 0;
    std::vector<RevenueLine> lines;
};

namespace RevenueText {
inline const QString Caption = QStringLiteral("บัญชีเงินรายได้แผ่นดิน");
inline const QString AllTypes = QStringLiteral("0..แสดงทั้งหมดทุกรายการ");
inline const QString NoAmount = QStringLiteral("ยังไม่ได้ระบุจำนวนเงิน");
inline const QString NoTotal = QStringLiteral("ยังไม่ได้กำหนดจำนวนเงิน");
inline const QString NoType =
    QStringLiteral("ยังไม่ได้เลือกประเภทของเงินรายได้แผ่นดิน ต้องการเพิ่มประเภทเงินรายได้แผ่นดินหรือไม่ ?");
inline const QString NoBank = QStringLiteral("ยังไม่ได้เลือกบัญชีธนาคาร ต้องการเพิ่มบัญชีธนาคารก่อนหรือไม่ ?");
inline const QString RemitNoBank = QStringLiteral("มียอดส่งจากธนาคาร และยังไม่ได้ระบุบัญชีธนาคาร");
inline const QString NoCash = QStringLiteral("ไม่มีเงินในมือส่งฝากธนาคารได้");
inline const QString NoDeposit = QStringLiteral("ไม่มีเงินฝากให้ถอนได้");
inline const QString RemitOver = QStringLiteral("จำนวนส่งคลังของ \"%1\" มากกว่าเงินที่ถืออยู่ (%2 บาท)");
inline const QString Negative = QStringLiteral("จำนวนเงินต้องมากกว่าศูนย์");
inline const QString BadNumber = QStringLiteral("จำนวนเงิน \"%1\" ไม่ใช่ตัวเลข");
inline const QString TypeGone = QStringLiteral("ไม่พบประเภทเงินรายได้แผ่นดินที่เลือก อาจถูกลบไปแล้ว");
inline const QString BankGone = QStringLiteral("ไม่พบบัญชีธนาคารที่เลือก อาจถูกลบไปแล้ว เลือกบัญชีใหม่");
inline const QString RowGone = QStringLiteral("ไม่พบรายการที่เลือก อาจถูกลบไปแล้ว");
inline const QString OpeningRow =
    QStringLiteral("รายการนี้ยกมาจากปีงบประมาณก่อน แก้ไขหรือลบได้ที่ \"สร้างรายการเปิดบัญชี\" เท่านั้น");
inline const QString NotReceipt = QStringLiteral("แก้ไขได้เฉพาะรายการรับเงิน รายการฝาก ถอน หรือส่งคลังให้ลบแล้วบันทึกใหม่");
// "%1" the type, "%2" the day, "%3" cash or bank, "%4" how much is missing
inline const QString ShortOn = QStringLiteral("เงินรายได้แผ่นดินประเภท \"%1\" ไม่พอในวันที่ %2: %3ที่ถืออยู่จะขาดไป %4 บาท "
                                              "(ฝาก ถอน หรือส่งคลังเกินกว่าที่รับไว้ถึงวันนั้น) จึงบันทึกไม่ได้");
inline const QString InCash = QStringLiteral("เงินสด");
inline const QString InBank = QStringLiteral("เงินฝากธนาคาร");
inline const QString MatName = QStringLiteral("เงินรายได้แผ่นดิน");
inline const QString NoActivity = QStringLiteral("ไม่พบกิจกรรมเงินรายได้แผ่นดิน ตรวจสอบการตั้งค่ากิจกรรมเงินรายได้แผ่นดิน");
}

class RevenueRegister {
public:
    explicit RevenueRegister(TDatFrm &dat);

    int Activity() const;
    QString ActivityText();
    static QString StatusText(int id) { return QStringLiteral("Tag: 10, ID: %1").arg(id); }
    // "เงินสด" / "ธนาคาร" / "ส่งคืนคลัง" of a row's RESERV2.
    static QString HoldingLabel(int holding);

    static QString ReceiptScript(const QString &typeName, bool bank, const QString &billNo, const QDate &date);
    static QString TransferScript(bool deposit, const QString &account, const QString &billNo, const QDate &date);
    static QString RemitScript(const QString &billNo, const QDate &date);

    std::vector<RevenueType> Types();
    // The rows of one type (0: all), by date then ID.
    std::vector<RevenueDetail> Load(int typeId = 0);
    RevenueDetail Find(int id);   // id 0 when gone
    // CASH + BANK + GOVEN of the activity (typeId 0) or the type's balance.
    Amount Balance(int typeId = 0);
    // Cash and bank held by every type, in ID order.
    std::vector<RevenueHeld> Held();
    // The same for the given types only.
    std::vector<RevenueHeld> Held(const std::set<int> &types);
    // What each type can give on this day without running short then or later: the least
    // it holds in cash and in the banks at the end of this day and of every later one.
    std::vector<RevenueHeld> Drawable(const QDate &day);
    // The first day, in date order, at whose end one of the types holds less than nothing
    // in cash or in the banks.
    RevenueShortfall FirstShortfall(const std::set<int> &types);

    // A new receipt (currentId -1), or the changes to a receipt: type, amount, cash or bank,
    // account. One operation; a refusal writes nothing.
    SaveResult Receive(int currentId, const RevenueReceiptInput &input);
    SaveResult Transfer(const RevenueTransferInput &input);
    SaveResult Remit(const RemittanceInput &input);
    SaveResult Delete(int id);

private:
    // The document number and the description fit their columns.
    SaveResult checkTexts(const QString &billNo, const QString &script);
    // The date lies in the open year and every line's amount is whole satang.
    SaveResult checkLines(const QDate &date, const std::vector<RevenueLine> &lines);
    void requireActivity();
    int insertEntry(RevenueChanges &changes, const QString &billNo, const QString &dateKey, const QString &script, int reserv1, int reserv2, Amount amount,
                    Amount receive, bool remittance);
    int insertMovement(RevenueChanges &changes, int bankId, const QString &billNo, const QString &dateKey, const QString &script, Amount receive, Amount pay,
                       int entry);
    std::vector<RevenueHeld> held(const std::set<int> *types, RevenueShortfall *shortfall, const QString *from);
    // Refuses the operation when a type it touched would hold less than nothing, then posts
    // what it wrote by difference.
    void finish(RevenueChanges &changes, const std::set<int> &types, int entryId);

    TDatFrm &m_dat;
    TDataUtil &m_db;
};
