#pragma once
// Unspent expense money coming back (entry kind 5): the refund lowers the spending of its
// expense category and raises the activity's cash. It is picked against one of the
// activity's expense payments but keeps no link to it.

#include "entrycommon.h"

#include <vector>

class TDatFrm;

struct RefundInput {
    int paymentId = -1;   // the ticked row: a payment (new) or the refund itself (edit)
    QString billNo;
    QDate date;
    QString amountText;
    int categoryId = 0;
    QString script;
};

// A row of the refund dialog's list: an expense payment (or, on an edit, the refund).
struct RefundRow {
    int id = 0;
    QString billDate;
    QString billNo;
    QString script;
    QString matName;
    int mcode = 0;
    Amount amount;   // MATCH of a payment, RESERV4 of any other row
};

namespace RefundText {
inline const QString Caption = QStringLiteral("รับคืนเงินจ่ายไม่หมด");
inline const QString Question = QStringLiteral("บันทึกรับคืนเงินจ่ายไม่หมดใช่หรือไม่ ?");
inline const QString NoAmount = QStringLiteral("ยังไม่ได้ระบุจำนวนเงิน");
inline const QString NoPayment = QStringLiteral("ยังไม่ได้เลือกรายการจ่ายที่ต้องการส่งคืนเงิน");
inline const QString NoCategory = QStringLiteral("ยังไม่ได้เลือกหมวดรายจ่าย ต้องการเพิ่มหมวดรายจ่ายก่อนหรือไม่ ?");
inline const QString CategoryGone = QStringLiteral("ไม่พบหมวดรายจ่ายที่เลือก อาจถูกลบไปแล้ว เลือกหมวดใหม่");
inline const QString PaymentGone = QStringLiteral("ไม่พบรายการจ่ายที่เลือก อาจถูกลบไปแล้ว");
}

class RefundEntry {
public:
    RefundEntry(TDatFrm &dat, const EntryContext &context);

    RefundInput Load();
    // A new refund: the activity's expense payments (MATCH not 0), oldest first; an edit:
    // the refund itself.
    std::vector<RefundRow> Rows();
    // "คืนเงินจ่ายไม่หมดจากเอกสารเลขที่ " + number + " ลว." + short Thai date of the row.
    static QString Description(const RefundRow &row);
    static QString StatusText(int entryId) { return QStringLiteral("Tag: 7, ID: %1").arg(entryId); }

    // Checks (an amount, a payment picked, a category that exists), then writes the refund
    // and moves the category as one operation. An edit keeps the description typed.
    SaveResult Save(const RefundInput &input);
    const EntryContext &Context() const { return m_ctx; }

private:
    TDatFrm &m_dat;
    EntryContext m_ctx;
};
