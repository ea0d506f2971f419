#pragma once
// The contract guarantee register: the guarantee money contractors lodge with the unit.
// Each guarantee is a TB_INSURE row; every movement of its money is a guarantee movement
// entry (kind 11) on the guarantee activity (setting Insure, sub-activity 0) whose RESERV3
// names the guarantee:
//   - receipt (RESERV2 1; RESERV1 1 cash, 2 parent agency), named by the guarantee's BID;
//   - sent to the parent agency (RESERV2 2) and withdrawn back from it (RESERV2 3, RESERV1 1);
//   - paid back (RESERV1 2; RESERV2 3 from the parent agency, 4 from cash).
// A part paid back splits the guarantee: the paid part becomes a row of its own (status 3,
// RESERV3 = the original's ID) with the contract's details; the original stays open with
// the rest. Guarantees carried from the previous year (RESERV2 7) and the balancing row
// written when the activity holds more than its open guarantees have no receipt entry of
// their own: their money came in with the activity's opening entry.
//
// The activity's CASH + GOVEN always equals the sum of the open guarantees (status not 3),
// its GOVEN the sum of those with the parent agency (status 2).

#include "amount.h"
#include "refusal.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class TDatFrm;
class TDataUtil;
class LedgerWrite;
struct EntryRow;

enum GuaranteeStatus { GuaranteeUnknown = 0, GuaranteeHeld = 1, GuaranteeDeposited = 2, GuaranteePaidBack = 3 };

struct GuaranteeRow {
    int id = 0;
    int bid = 0;
    QString billNo;
    QString billDate;   // date keys
    QString script;     // the contractor
    Amount receive;
    Amount pay;
    QString sdate, edate, withDate;
    QString withNo;
    int kind = 0;       // TBILL
    int status = 0;     // RESERV
    int origin = 0;     // RESERV2: 1 entered here, 7 carried, 0 balancing or split
    int splitOf = 0;    // RESERV3: the guarantee a paid part was split from

    Amount balance() const { return receive - pay; }
    bool open() const { return status != GuaranteePaidBack; }
};

struct GuaranteeInput {
    QString billNo;
    QDate date;      // of the receipt
    QDate since;     // held since
    QDate end;       // contract end
    QString script;  // the contractor
    QString amountText;
    int kind = 1;
    int action = 1;  // 0 unknown, 1 held, 2 sent to the parent agency at once (new guarantees only)
};

struct PayBackInput {
    QString withNo;
    QDate date;
    QString amountText;
};

namespace GuaranteeText {
inline const QString Caption = QStringLiteral("บัญชีเงินประกันสัญญา");
inline const QString ListPage = QStringLiteral("ทะเบียนเงินประกันสัญญา");
inline const QString EditPage = QStringLiteral("เพิ่ม/แก้ไขข้อมูล");
inline const QString PayBackPage = QStringLiteral("ถอนประกันสัญญา");
inline const QString NoAmount = QStringLiteral("ยังไม่ใส่จำนวนเงิน");
inline const QString NegativeAmount = QStringLiteral("จำนวนเงินประกันสัญญาต้องมากกว่าศูนย์");
inline const QString NoNumber = QStringLiteral("ยังไม่ใส่เลขที่สัญญา");
inline const QString NoOwner = QStringLiteral("ยังไม่ใส่ชื่อคู่สัญญา");
inline const QString PayBackQuestion = QStringLiteral("บันทึกถอนสัญญาจากคู่สัญญาใช่หรือไม่ ?");
inline const QString PaidBack = QStringLiteral("บันทึกถอนแล้ว");
inline const QString PayBackZero = QStringLiteral("จำนวนเงินที่ถอนต้องมากกว่าศูนย์");
inline const QString PayBackOver = QStringLiteral("จำนวนเงินที่ถอนมากกว่าเงินประกันที่ถืออยู่ของสัญญานี้");
inline const QString AlreadyPaid = QStringLiteral("สัญญานี้ถอนคืนให้คู่สัญญาแล้ว");
inline const QString Gone = QStringLiteral("ไม่พบสัญญาที่เลือก อาจถูกลบไปแล้ว");
inline const QString CarriedAmount =
    QStringLiteral("จำนวนเงินของสัญญาที่ยกมาจากปีก่อนแก้ไขที่นี่ไม่ได้ (เงินรับเข้ามาพร้อมรายการเปิดบัญชี) แก้ไขได้เฉพาะรายละเอียดอื่น");
inline const QString SplitOfPaid =
    QStringLiteral("รายการนี้เป็นส่วนที่ถอนคืนของสัญญาที่ถอนคืนหมดแล้ว ลบได้โดยลบสัญญาเดิม");
inline const QString NoActivity = QStringLiteral("ไม่พบกิจกรรมเงินประกันสัญญา ตรวจสอบการตั้งค่ากิจกรรมเงินประกันสัญญา");
}

class GuaranteeRegister {
public:
    explicit GuaranteeRegister(TDatFrm &dat);

    int Activity() const;
    // "<ID>..<name>" of the guarantee activity.
    QString ActivityText();
    static QString StatusText(int id) { return QStringLiteral("Tag: 9, ID: %1").arg(id); }

    static QString KindLabel(int kind);
    static QString StatusLabel(int status);
    // "<fiscal year - 1>1001" and "ยอดยกมาจากปีงบประมาณ <fiscal year - 1>".
    QString OpeningKey() const;
    QString OpeningScript() const;
    // The entry texts; dateKey is the guarantee's date of receipt.
    static QString ReceiptScript(const QString &billNo, const QString &dateKey);
    static QString SentScript(const QString &billNo, const QString &dateKey);
    static QString WithdrawnScript(const QString &billNo, const QString &dateKey);
    static QString PaidBackScript(const QString &billNo, const QString &dateKey);

    // When the activity holds more than its open guarantees add up to (money that came in
    // with the opening entry, say), one balancing guarantee of the difference (status 2
    // when the activity has money with the parent agency, else 1). It moves no balance, so
    // a second opening finds the books in line and writes nothing. Returns the new row's
    // ID, 0 when none was needed. One operation.
    int Settle();

    // Every guarantee, by date of receipt then ID.
    std::vector<GuaranteeRow> Load();
    std::optional<GuaranteeRow> Find(int id);
    // The sums of the open guarantees: held in cash (status 0, 1) and with the parent
    // agency (status 2).
    struct Held {
        Amount cash, goven;
    };
    Held OpenSums();

    // A new guarantee (currentId -1) with its receipt entry, or the changes to one that is
    // still open; an amount changed after movements changes them with it. One operation;
    // a refusal writes nothing.
    SaveResult Save(int currentId, const GuaranteeInput &input);
    // Removes the guarantee, the parts paid back from it and every guarantee movement
    // entry of them. Removing a part paid back alone gives its money back to the open
    // guarantee it was split from.
    SaveResult Delete(int id);
    // Sends a held guarantee to the parent agency, or withdraws one from it.
    SaveResult SendOrWithdraw(int id);
    // Pays back the whole guarantee or a part of it (not more than it holds).
    SaveResult PayBack(int id, const PayBackInput &input);

private:
    // A ledger row of the guarantee activity (kind 11) for guarantee `guarantee`.
    EntryRow entryRow(const QString &billNo, const QString &dateKey, const QString &script, int reserv1, int reserv2,
                      int guarantee, Amount amount, Amount receive, Amount match);
    GuaranteeRow require(int id);
    void requireActivity();
    // Posts the ledger rows the operation wrote by difference.
    void finish(LedgerWrite &write, int entryId);

    TDatFrm &m_dat;
    TDataUtil &m_db;
};
