/*
 * Turns typed receipts into ledger rows and bank movements, and stored ones back into inputs, for
 * transfers and for bank interest. Both kinds take the same path: Save checks the inputs one by
 * one and returns the first refusal, then receiptRow builds the TB_BUDGET row, a WantedMovement
 * describes the bank side, and SaveEntry gets both together with the context. In the ledger the
 * two kinds are told apart by RESERV3. CheckEntryTexts also serves the refund and repayment
 * entries.
 */
#include "receiptentry.h"

#include "datfrm.h"
#include "format.h"
#include "inputrules.h"
#include "posting.h"
#include "readlists.h"

#include <QSqlQuery>

namespace {

const QString kNoAmount = QStringLiteral("ยังไม่ได้กำหนดจำนวนเงิน");

// Inserts the ledger row of a receipt; returns its ID.
// A receipt's ledger row: the amount in RECEIVE and RESERV4, the fund in RESERV1,
// RESERV3 marking bank interest.
EntryRow receiptRow(const QString &billNo, const QString &date, const QString &script, Amount amount, int fund, int interestMark)
{
    // The activity ids stay unset here, so the row is not complete by itself; SaveEntry receives
    // it along with the context, which carries them.
    EntryRow row;
    row.kind = EntryKind::Receipt;
    row.billNo = billNo;
    row.billDate = date;
    row.script = script;
    row.receive = amount;
    row.reserv4 = amount;
    row.reserv1 = fund;
    row.reserv3 = interestMark;
    return row;
}

// Takes the first movement of the entry by ID. When there is none, *bankId is left untouched, so
// the caller must set it beforehand.
QString chequeOf(TDataUtil &db, int entryId, int *bankId)
{
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT CHECKNO, BKID FROM TB_DEPOSIT WHERE RESERV=? ORDER BY ID"), {entryId});
    if (!q.next())
        return QString();
    *bankId = q.value(1).toInt();
    return q.value(0).toString().trimmed();
}

}  // namespace

// The document number is checked before the description and the first text that is too long
// decides the refusal. The 0 in saved(0) is no row ID: callers look at ok alone and carry on with
// their own checks.
SaveResult CheckEntryTexts(const QString &billNo, const QString &script)
{
    QString m = TooLongMessage(QStringLiteral("ที่เอกสาร"), billNo, 20);
    if (!m.isEmpty())
        return SaveResult::refused(m, Field::BillNo);
    m = TooLongMessage(QStringLiteral("คำอธิบาย"), script, 200);
    if (!m.isEmpty())
        return SaveResult::refused(m, Field::Script);
    return SaveResult::saved(0);
}

// ---- transfer receipt ----------------------------------------------------

ReceiptEntry::ReceiptEntry(TDatFrm &dat, const EntryContext &context) : m_dat(dat), m_ctx(context) {}

// The order of the words must follow ReceiptFund, because the fund is used as the index. A fund
// outside 0 to 2 falls back to cash: 1 gives the bank wording, 5 gives the same as 0.
QString ReceiptEntry::Description(int fund, const QString &billNo, const QDate &date)
{
    static const char *const words[] = {"สด", "ฝากธนาคาร", "ฝากต้นสังกัด"};
    const QString word = QString::fromUtf8(words[fund >= 0 && fund <= 2 ? fund : 0]);
    return QStringLiteral("รับโอนเงิน") + word + QStringLiteral(" ตามเอกสารเลขที่ ") + billNo + QStringLiteral(" ลว.") +
           ThaiDateText(true, date);
}

ReceiptInput ReceiptEntry::Load()
{
    ReceiptInput in;
    in.date = QDate::currentDate();
    if (m_ctx.isNew())
        return in;
    TDataUtil &db = m_dat.Util();
    QSqlQuery q = OpenEntryRow(db, m_ctx.entryId, QStringLiteral("BILLNO, RECEIVE, SCRIPT, BILLDATE, RESERV1"));
    in.billNo = q.value(0).toString().trimmed();
    in.amountText = AmountFromDb(q.value(1)).toSqlText();
    in.script = q.value(2).toString().trimmed();
    in.date = KeyToDate(q.value(3).toString());
    in.fund = q.value(4).toInt();
    q.finish();
    if (in.fund == FundBank) {
        int bankId = 0;
        in.chequeNo = chequeOf(db, m_ctx.entryId, &bankId);
        // An account that has since been deleted is loaded as 0, none chosen, and Save then
        // refuses a bank receipt until another account is picked.
        in.bankId = BankExists(m_dat, bankId) ? bankId : 0;
    }
    return in;
}

SaveResult ReceiptEntry::Save(const ReceiptInput &in)
{
    if (const SaveResult typed = CheckEntryInput(m_dat, in.date, {{in.amountText, InputText::AmountName, Field::Amount}}); !typed.ok)
        return typed;
    const Amount amount = TextToAmount(in.amountText);
    if (amount.isZero())
        return SaveResult::refused(kNoAmount, Field::Amount);
    // Any value other than bank or agency is stored as cash, in line with the fallback in
    // Description.
    const int fund = in.fund == FundBank || in.fund == FundAgency ? in.fund : FundCash;
    const int bankId = in.bankId;
    // The extra true goes with refusals whose message offers to add the missing record first.
    if (fund == FundBank && bankId < 1)
        return SaveResult::refused(QStringLiteral("ยังไม่ได้ระบุบัญชีธนาคาร ต้องการเพิ่มบัญชีธนาคารก่อนหรือไม่ ?"), Field::Bank, true);
    SaveResult texts = CheckEntryTexts(in.billNo, in.script);
    if (!texts.ok)
        return texts;
    if (fund == FundBank) {
        const QString m = TooLongMessage(QStringLiteral("เลขที่เช็ค"), in.chequeNo, 20);
        if (!m.isEmpty())
            return SaveResult::refused(m, Field::Cheque);
    }

    const QString date = DateToKey(in.date);
    WantedMovement want;
    // The other fields are filled in for every fund; this flag alone says whether the receipt has
    // a bank movement.
    want.wanted = fund == FundBank;
    want.bankId = bankId;
    want.billNo = in.billNo;
    want.billDate = date;
    want.script = in.script;
    want.receive = amount;
    want.writeCheque = true;
    want.chequeNo = in.chequeNo;
    // ColReserv1 is in the mask because an edit may change the fund. Interest leaves it out, as
    // its fund is FundBank on every save.
    return SaveEntry(m_dat, m_ctx, receiptRow(in.billNo, date, in.script, amount, fund, 0),
                     ColBill | ColReserv4 | ColReceive | ColReserv1, want);
}

// ---- bank interest -------------------------------------------------------

InterestEntry::InterestEntry(TDatFrm &dat, const EntryContext &context) : m_dat(dat), m_ctx(context) {}

QString InterestEntry::Description(const QString &accountText)
{
    return QStringLiteral("รับดอกเบี้ยเงินฝากจากบัญชี ") + accountText + QStringLiteral(" เข้าบัญชี");
}

// Reads the bank movement rather than the ledger row, because the account is stored there. If the
// movement or its account is missing, bankId stays 0, and Save will not accept that.
InterestInput InterestEntry::Load()
{
    InterestInput in;
    in.date = QDate::currentDate();
    if (m_ctx.isNew())
        return in;
    TDataUtil &db = m_dat.Util();
    std::optional<BankRow> bank;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT BILLNO, RECEIVE, SCRIPT, BKID, BILLDATE FROM TB_DEPOSIT WHERE RESERV=? ORDER BY ID"),
                               {m_ctx.entryId});
    if (q.next()) {
        in.billNo = q.value(0).toString().trimmed();
        in.amountText = AmountFromDb(q.value(1)).toSqlText();
        bank = FindBank(db, q.value(3).toInt());
        in.date = KeyToDate(q.value(4).toString());
    } else {
        // an interest entry that lost its movement: show what the ledger holds
        q = OpenEntryRow(db, m_ctx.entryId, QStringLiteral("BILLNO, RECEIVE, SCRIPT, BILLDATE"));
        in.billNo = q.value(0).toString().trimmed();
        in.amountText = AmountFromDb(q.value(1)).toSqlText();
        in.date = KeyToDate(q.value(3).toString());
    }
    in.bankId = bank ? bank->id : 0;
    // Built from the account as it is named now, with an empty account text when no account was
    // found.
    in.script = Description(bank ? AccountText(*bank) : QString());
    return in;
}

SaveResult InterestEntry::Save(const InterestInput &in)
{
    if (const SaveResult typed = CheckEntryInput(m_dat, in.date, {{in.amountText, InputText::AmountName, Field::Amount}}); !typed.ok)
        return typed;
    const int bankId = in.bankId;
    if (bankId == 0)
        return SaveResult::refused(QStringLiteral("ยังไม่ได้กำหนดบัญชีธนาคาร ต้องการเพิ่มบัญชีธนาคารก่อนหรือไม่ ?"), Field::Bank, true);
    const Amount amount = TextToAmount(in.amountText);
    if (amount.isZero())
        return SaveResult::refused(kNoAmount, Field::Amount);
    SaveResult texts = CheckEntryTexts(in.billNo, in.script);
    if (!texts.ok)
        return texts;

    const QString date = DateToKey(in.date);
    WantedMovement want;
    want.wanted = true;
    want.bankId = bankId;
    want.billNo = in.billNo;
    want.billDate = date;
    want.script = in.script;
    want.receive = amount;
    // The 1 marks the row as interest; a transfer receipt passes 0.
    return SaveEntry(m_dat, m_ctx, receiptRow(in.billNo, date, in.script, amount, FundBank, 1), ColBill | ColReceive | ColReserv4,
                     want);
}
