#pragma once
// A borrower settling a loan (entry kind 6), by returning cash or by handing in expense
// documents: each settlement is one repayment document (TB_DOCUMENT, BID = the entry,
// DID = the loan) and the loan's totals follow from its documents. A settlement by
// documents turns the lent money into an expense of the loan payment's category.

#include "entrycommon.h"

#include <optional>
#include <vector>

class TDatFrm;

enum RepaymentKind { RepayCash = 0, RepayDocuments = 1 };

struct RepaymentInput {
    int loanId = -1;
    QString billNo;
    QDate date;
    QString amountText;
    int kind = RepayDocuments;
    QString script;
};

// A loan (TB_DEBT) as the repayment dialog lists it.
struct LoanRow {
    int id = 0;
    int r1 = 0, r2 = 0;
    QString billNo;
    QString billDate;
    QString loanNo;
    QString borrower;
    Amount receive;
    Amount cash;
    Amount docu;
    Amount settled() const { return cash + docu; }
    Amount balance() const { return receive - settled(); }
};

// A repayment document (TB_DOCUMENT).
struct RepaymentDoc {
    int id = 0;
    int entryId = 0;
    QString billDate;
    QString billNo;
    QString script;
    Amount amount;
    Amount balance;
    int kind = RepayCash;
};

namespace RepaymentText {
inline const QString Caption = QStringLiteral("บันทึกส่งใช้เงินยืม");
inline const QString Question = QStringLiteral("บันทึกการส่งใช้เงินยืมใช่หรือไม่ ?");
inline const QString NoAmount = QStringLiteral("ยังไม่ได้ระบุจำนวนเงิน");
inline const QString NotPositive = QStringLiteral("จำนวนเงินต้องมากกว่าศูนย์");
inline const QString OverBalance = QStringLiteral("ล้างหนี้มากกว่ายอดคงเหลือ");
inline const QString NoLoan = QStringLiteral("ยังไม่ได้เลือกรายการเงินยืมที่ต้องการส่งใช้");
inline const QString LoanGone = QStringLiteral("ไม่พบรายการเงินยืมที่เลือก อาจถูกลบไปแล้ว");
inline const QString DeleteRefused =
    QStringLiteral("ไม่สามารถลบรายการนี้ได้ เนื่องจากมีรายการงบประมาณที่เกี่ยวข้องอยู่ หากต้องการลบให้กลับไปลบที่หน้าหลัก");
inline const QString PrintQuestion =
    QStringLiteral("ควรบันทึกการรับคืนให้ครบถ้วนก่อนพิมพ์ และพิมพ์ด้านหลังของใบยืม\nต้องการพิมพ์ใช่หรือไม่ ?");
inline const QString SearchTitle = QStringLiteral("ค้นหาลูกหนี้เงินยืม");
inline const QString SearchPrompt = QStringLiteral("ใส่ชื่อลูกหนี้");
// "เงินสด" for cash, "ใบสำคัญ" for documents
QString KindName(int kind);
// "ไม่พบ "<text>" ในฐานข้อมูล"
QString NotFound(const QString &text);
// "ลบ "ใบยืมเลขที่ <number>""
QString DeleteCaption(const QString &billNo);
}

// The loans of an activity, by document number.
std::vector<LoanRow> LoansOf(TDataUtil &db, int r1id, int r2id);
std::optional<LoanRow> FindLoan(TDataUtil &db, int loanId);
// The loan's repayment documents, by date then ID (the order of their balances).
std::vector<RepaymentDoc> DocumentsOf(TDataUtil &db, int loanId);
// The activity of the first loan (by borrower) whose borrower contains the text, any case.
std::optional<std::pair<int, int>> FindBorrower(TDataUtil &db, const QString &text);

class LoanRepaymentEntry {
public:
    LoanRepaymentEntry(TDatFrm &dat, const EntryContext &context);

    // A new settlement: today, documents; a stored one: its document's values and loan.
    RepaymentInput Load();
    // borrower + " ส่งใช้เงินยืมเป็น" + ("เงินสด" | "เอกสารล้างหนี้") + " ตามเอกสารเลขที่ " + number
    // + " ลว." + short Thai date.
    static QString Description(const QString &borrower, int kind, const QString &billNo, const QDate &date);
    static QString StatusText(int entryId) { return QStringLiteral("Tag: 8, ID: %1").arg(entryId); }

    // Checks (an amount above 0 and not above what is still owed, this settlement's own
    // amount counted back on an edit), then writes the entry, its document, the category
    // and the loan's totals as one operation.
    SaveResult Save(const RepaymentInput &input);

    // Deletes a loan whose payment entry is gone, with its documents and their entries, and
    // posts the balances back; refused while the payment exists.
    SaveResult DeleteLoan(int loanId);

    const EntryContext &Context() const { return m_ctx; }
    // The borrower search moves the dialog to another activity.
    void SetActivity(int r1id, int r2id) { m_ctx.r1id = r1id; m_ctx.r2id = r2id; }

private:
    TDatFrm &m_dat;
    EntryContext m_ctx;
};
