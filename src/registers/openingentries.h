#pragma once
// What a fiscal year starts with: the opening balance of every activity in its three
// funds (with the bank account of the bank part), and the state revenue, contract
// guarantees, loans and parent-agency deposits held at the start of the year. Loaded
// into plain rows, saved back as one operation. Side rows keep their IDs across saves
// (a row carries its ID; 0 is a new row), so the repayments, withdrawals and links
// recorded on them stay with them.

#include "amount.h"
#include "posting.h"
#include "refusal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

class TDatFrm;
class TDataUtil;

namespace Opening {

// Value lists with fixed numbering ("<number>..<label>").
QString GuaranteeKindLabel(int kind);      // 0 "ไม่ได้ระบุ", 1 "เงินสด", 2 "ตั๋วสัญญาใช้เงิน", 3 "เช็คธนาคาร"
QString GuaranteeStatusLabel(int status);  // 0 "ไม่ทราบ", 1 "ถืออยู่", 2 "ฝากต้นสังกัด", 3 "ถอนแล้ว"
QString DepositKindLabel(int kind);        // 0 "เงินสด", 1 "เช็คธนาคาร", 2 "เอกสาร/ตั๋วสัญญา/ตราสารอื่น"
QStringList GuaranteeKindItems();          // "1..เงินสด" .. "3..เช็คธนาคาร"
QStringList GuaranteeStatusItems();        // "0..ไม่ทราบ" .. "3..ถอนแล้ว"
QStringList DepositKindItems();            // "0..เงินสด" .. "2..เอกสาร/ตั๋วสัญญา/ตราสารอื่น"

// Dates of the side rows are stored with the Christian-era year ("20131015" for
// 15/10/2556); a key with a year below 2500 reads as Christian era.
QString GridDateKey(const QDate &date);
// "DD/MM/YYYY" with the Buddhist-era year; "" for an empty key.
QString GridDateText(const QString &key);
QDate GridTextToDate(const QString &text);   // null when not a date

// "บันทึกยอดยกมาตามเอกสารเลขที่ <no> ลว.<short Thai date>"
QString Description(const QString &billNo, const QDate &date);

// SQL condition that picks the loans carried into the year (RESERV 7) and not a loan
// paid out by the entry whose ID happens to be 7.
QString OpeningLoanSql();

}  // namespace Opening

struct OpeningHeader {
    QString billNo;
    QDate date;
    QString script;
};

// A line of the budget tab. r2 -1: the header row of a main activity with sub-activities
// (never carries amounts).
struct OpeningBudgetRow {
    int r1 = 0;
    int r2 = 0;
    QString name;
    Amount cash, bank, goven;
    int bankId = 0;   // account of the bank part; 0 none
    QString key() const { return QStringLiteral("%1:%2").arg(r1).arg(r2); }
};

struct OpeningRevenueRow {
    int id = 0;   // TB_RDETAIL.ID; 0 new
    QDate date;
    QString billNo;
    int typeId = 0;
    QString script;
    Amount amount;
    int bankId = 0;
    bool carriedBank = false;   // in the bank since the closing: held in the accounts' carried balances, no movement
};

struct OpeningGuaranteeRow {
    int id = 0;   // TB_INSURE.ID
    QDate date;
    QString billNo;
    QString owner;
    Amount amount;
    QDate endDate;
    int kind = 0;
    int status = 0;
};

struct OpeningLoanRow {
    int id = 0;   // TB_DEBT.ID
    QDate date;
    QString billNo;
    QString borrower;
    Amount amount;
    int r1 = 0, r2 = 0;
};

struct OpeningDepositRow {
    int id = 0;   // TB_GOVEN.ID
    QDate date;
    QString billNo;
    QString script;
    Amount amount;
    int kind = 0;
    int r1 = 0, r2 = 0;
};

struct OpeningData {
    OpeningHeader header;
    std::vector<OpeningBudgetRow> budget;
    std::vector<OpeningRevenueRow> revenue;
    std::vector<OpeningGuaranteeRow> guarantees;
    std::vector<OpeningLoanRow> loans;
    std::vector<OpeningDepositRow> deposits;
};

class OpeningEntries {
public:
    explicit OpeningEntries(TDatFrm &dat);

    // The saved opening data; without any, today's date, the description of an empty
    // document number and every activity with empty amounts.
    OpeningData Load();
    // Writes everything as one operation; refused with the message of a bank amount
    // without an account (nothing written).
    SaveResult Save(const OpeningData &data);

    // The totals the budget tab takes from the other tabs.
    Funds RevenueFunds(const std::vector<OpeningRevenueRow> &rows) const;     // cash, bank
    // cash, goven: the saved opening changed by what the rows change from the carried
    // guarantees as they are now (the register's movements since stay counted once)
    Funds GuaranteeFunds(const std::vector<OpeningGuaranteeRow> &rows) const;
    std::map<std::pair<int, int>, Amount> DepositTotals(const std::vector<OpeningDepositRow> &rows) const;

    // Pick lists: "<ID>..<BACC> :: <BNAME>" by account number, revenue types, main
    // activities and sub-activities as "<ID>..<RNAME>".
    QStringList BankItems();
    QStringList RevenueTypeItems();
    QStringList MainItems();
    QStringList SubItems();
    bool HasSubActivities(int r1);

    static QString NoBankMessage();
    static QString SavedMessage() { return QStringLiteral("บันทึกรายการเปิดบัญชีเสร็จแล้ว"); }
    static QString SaveQuestion() { return QStringLiteral("ยืนยันบันทึกรายการเปิดบัญชีใช่หรือไม่ ?"); }

private:
    int write(const OpeningData &data);
    int openingEntryOf(int r1, int r2);

    TDatFrm &m_dat;
    TDataUtil &m_db;
};
