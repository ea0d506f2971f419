#pragma once
// One activity borrowing from another and paying it back (entry kinds 13 and 14): each
// event is two entries, one in each activity, paired by one TB_BDDEBT row whose
// BD1ID/BD2ID name the loan's entries and BD3ID/BD4ID the repayment's; the entries'
// RESERV2 names the row. There is no edit: a loan is recorded, and later repaid whole.

#include "entrycommon.h"
#include "posting.h"

#include <vector>

class TDatFrm;

enum BorrowMode { BorrowNew = 0, BorrowRepay = 1 };
enum BorrowFund { BorrowCash = 0, BorrowBank = 1 };

struct BorrowInput {
    int mode = BorrowNew;
    int lenderR1 = 0;    // borrowing: the lending activity
    int lenderR2 = 0;
    int loanRowId = -1;  // repaying: the TB_BDDEBT row
    QString billNo;
    QDate date;
    QString amountText;  // a repayment always returns the whole loan
    int fund = BorrowCash;
    QString script;
};

// A TB_BDDEBT row as the dialog lists it.
struct BorrowRow {
    int id = 0;
    int lenderR1 = 0, lenderR2 = 0;
    QString lenderName, lenderSubName;
    QString billDate, billNo, script;
    Amount amount;
    QString payDate, payNo;
    int fund = BorrowCash;
    bool repaid = false;
};

namespace BorrowText {
inline const QString Caption = QStringLiteral("ยืม/รับคืนเงินจากกิจกรรมอื่น");
inline const QString Question = QStringLiteral("บันทึกข้อมูลใช่หรือไม่ ?");
inline const QString NotPositive = QStringLiteral("จำนวนเงินต้องมากกว่าศูนย์");
inline const QString NoLender = QStringLiteral("ยังไม่ได้เลือกกิจกรรมที่ให้ยืม");
inline const QString LenderSub = QStringLiteral("กิจกรรมที่ให้ยืมมีกิจกรรมย่อย ให้เลือกกิจกรรมย่อยที่ให้ยืม");
inline const QString Itself = QStringLiteral("กิจกรรมไม่สามารถยืมเงินจากตัวเองได้");
inline const QString NoLoan = QStringLiteral("ยังไม่ได้เลือกรายการยืมที่จะส่งคืน");
inline const QString Repaid = QStringLiteral("รายการยืมนี้ส่งคืนแล้ว");
// "เงินที่ยืม "<money>" มากกว่าในทะเบียน ไม่สามารถทำรายการได้"
QString OverFund(Amount amount);
// "บันทึกยืมจากกิจกรรม" + main name (+ " (" + sub name + ")")
QString BorrowDescription(const QString &mainName, const QString &subName);
// "บันทึกคืนเงินยืมจากกิจกรรม" + main name (+ " (" + sub name + ")")
QString RepayDescription(const QString &mainName, const QString &subName);
}

// The activity's loans from other activities, oldest first.
std::vector<BorrowRow> BorrowRowsOf(TDataUtil &db, int r1id, int r2id);

class BorrowEntry {
public:
    BorrowEntry(TDatFrm &dat, const EntryContext &context);

    // The CASH and BANK of an activity (its sub-activity's row when r2 is not 0).
    Funds FundsOf(int r1, int r2);

    // Checks, then writes the register row and both entries and re-totals both activities
    // as one operation; returns the TB_BDDEBT row's ID.
    SaveResult Save(const BorrowInput &input);
    const EntryContext &Context() const { return m_ctx; }

private:
    TDatFrm &m_dat;
    EntryContext m_ctx;
};
