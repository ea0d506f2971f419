#pragma once
// Payments of an activity: an expense charged to an expense category or a loan to a
// borrower, paid in cash or by cheque from a bank account. An expense may have income tax
// withheld: the tax is then remitted by an entry of its own (paired with the payment
// through FLAGX), either by a tax cheque from the same account at once or held as a
// receipt of the withholding-tax activity until it is sent.
//
// Rows a payment owns:
//   - its bank movement (cheque): TB_DEPOSIT with RESERV = payment, the payment's RESERV2;
//   - its loan: TB_DEBT with RESERV = payment, the payment's RESERV3;
//   - its tax remittance: TB_BUDGET kind 2, FLAGX = payment, the payment's FLAGX;
//   - the tax cheque movement: TB_DEPOSIT with RESERV = payment, the remittance's RESERV2;
//   - the holding receipt: TB_BUDGET kind 1 in the withholding-tax activity, FLAGX = payment;
//   - its loan contract form (TB_8500.BDID) and certificate (TB_TAX.BDID).

#include "entrycommon.h"

class TDatFrm;

enum PaymentMode { PayCash = 0, PayCheque = 1 };
enum PaymentType { PayExpense = 0, PayLoan = 1 };

struct PaymentInput {
    QString billNo;
    QDate date;
    QString amountText;     // the gross amount: goods and tax together
    int categoryId = 0;
    int mode = PayCash;
    int type = PayExpense;
    int bankId = 0;
    QString chequeNo;
    QString loanNo;
    QString borrower;
    bool taxWithheld = false;
    QString taxText;
    bool holding = false;   // the tax is held in the withholding-tax activity
    int holdR1 = 0;
    int holdR2 = 0;
    QString taxChequeNo;    // the tax cheque written at once (cheque, not held)
    QString script;
    int formId = -1;        // a loan contract form saved while the dialog is open
    int certificateId = -1; // a certificate saved while the dialog is open
};

namespace PaymentText {
inline const QString Caption = QStringLiteral("บันทึกการจ่ายเงิน");
inline const QString Question = QStringLiteral("ต้องการบันทึกข้อมูลใช่หรือไม่ ?");
inline const QString NoAmount = QStringLiteral("ไม่ได้ระบุจำนวนเงินที่จ่าย");
inline const QString TaxName = QStringLiteral("ภาษีหัก ณ ที่จ่าย");
inline const QString OverBalance = QStringLiteral("จำนวนเงินที่จ่ายมากกว่ายอดคงเหลือในทะเบียนบัญชีธนาคาร");
inline const QString NoBorrower = QStringLiteral("ไม่ได้ระบุชื่อผู้ยืม");
inline const QString NoBank = QStringLiteral("ยังไม่ได้ระบุบัญชีธนาคาร ต้องการเพิ่มบัญชีธนาคารก่อนหรือไม่ ?");
inline const QString NoCategory = QStringLiteral("ยังไม่ได้เลือกหมวดรายจ่าย ต้องการเพิ่มหมวดรายจ่ายก่อนหรือไม่ ?");
inline const QString TaxTooLarge = QStringLiteral("จำนวนเงินภาษีต้องน้อยกว่าจำนวนเงินที่จ่าย");
inline const QString NegativeAmount = QStringLiteral("จำนวนเงินที่จ่ายต้องมากกว่าศูนย์");
inline const QString NegativeTax = QStringLiteral("จำนวนเงินภาษีต้องไม่ติดลบ");
inline const QString CategoryGone = QStringLiteral("ไม่พบหมวดรายจ่ายที่เลือก อาจถูกลบไปแล้ว เลือกหมวดใหม่");
inline const QString HoldingGone = QStringLiteral("ไม่พบกิจกรรมภาษีหัก ณ ที่จ่ายที่เลือก เลือกกิจกรรมใหม่");
inline const QString HoldingSub = QStringLiteral("เลือกกิจกรรมย่อยของกิจกรรมภาษีหัก ณ ที่จ่ายที่จะรับภาษีไว้");
inline const QString RemitScript = QStringLiteral("จ่ายภาษีหัก ณ ที่จ่ายให้กรมสรรพากร");
inline const QString HoldScript = QStringLiteral("ภาษีหัก ณ ที่จ่ายรอนำส่งสรรพากร");
inline const QString TaxChequeScript = QStringLiteral("นำส่งภาษีหัก ณ ที่จ่ายให้กรมสรรพากร");
// the change log's name of DiscardUnlinked
inline const QString DiscardLogName = QStringLiteral("ลบใบยืมเงินและหนังสือรับรองที่ไม่ได้ใช้");
}

class PaymentEntry {
public:
    PaymentEntry(TDatFrm &dat, const EntryContext &context);

    // A new payment: today, cash, expense, the next loan number, the tax held in the
    // activity of setting TaxID. A stored one: its gross amount (net + the remittance's
    // tax), its tax, account, cheques, loan and the holding activity as its save wrote them.
    PaymentInput Load();

    // The withheld tax of an amount at a rate in percent, rounded half away from zero to
    // 1/10000.
    static Amount TaxFor(Amount amount, Amount ratePercent);
    // "(" + net + "+" + tax + ")", both as money with two decimals.
    static QString Breakdown(Amount net, Amount tax);
    // "จ่าย" + ("ค่าใช้จ่าย" | "เงินยืม") + "เป็นเงิน" + ("สด" | "ฝากธนาคาร") + " ตามเอกสารเลขที่ "
    // + number + " ลว." + short Thai date.
    static QString Description(int type, int mode, const QString &billNo, const QDate &date);
    static QString StatusText(int entryId) { return QStringLiteral("Tag: 3, ID: %1").arg(entryId); }

    // Checks, then writes the payment and every row it owns as one operation; a refusal
    // writes nothing. On an edit the payment keeps its type and mode.
    SaveResult Save(const PaymentInput &input);

    // Removes a loan contract form and a certificate saved from a dialog that was then
    // cancelled, when no payment took them, as one operation in the change log.
    void DiscardUnlinked(int formId, int certificateId);

    const EntryContext &Context() const { return m_ctx; }

private:
    // One attempt of Save in its own transaction (SavePayment, with what was typed checked
    // against the rows it reads); leaves the program's state alone and names the tax
    // holding activity to remember once the save is committed.
    SaveResult saveOnce(const PaymentInput &input, int &taxHolder);

    TDatFrm &m_dat;
    EntryContext m_ctx;
};
