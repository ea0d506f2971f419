/*
 * Loads and saves the transfer of money between an activity's cash and one of its bank accounts.
 * The entry row holds the amount and the direction, while the account is held only by the entry's
 * bank movement, so Load needs both rows. Save checks the input, describes the entry and its
 * movement, and passes the two together to SaveEntry.
 */
#include "banktransferentry.h"

#include "datfrm.h"
#include "format.h"
#include "inputrules.h"
#include "posting.h"
#include "receiptentry.h"

#include <QSqlQuery>

BankTransferEntry::BankTransferEntry(TDatFrm &dat, const EntryContext &context) : m_dat(dat), m_ctx(context) {}

QString BankTransferEntry::Description(int direction, const QString &accountText)
{
    return (direction == WithdrawFromBank ? QStringLiteral("ถอนเงินฝากจาก") : QStringLiteral("นำเงินฝากเข้า")) + QStringLiteral("บัญชี ") +
           accountText;
}

BankTransferInput BankTransferEntry::Load()
{
    BankTransferInput in;
    in.date = QDate::currentDate();
    if (m_ctx.isNew())
        return in;
    TDataUtil &db = m_dat.Util();
    QSqlQuery q = OpenEntryRow(db, m_ctx.entryId, QStringLiteral("BILLNO, BILLDATE, RESERV4, SCRIPT, RESERV1"));
    in.billNo = q.value(0).toString().trimmed();
    in.date = KeyToDate(q.value(1).toString());
    in.amountText = AmountFromDb(q.value(2)).toSqlText();
    in.script = q.value(3).toString().trimmed();
    in.direction = q.value(4).toInt() != 0 ? WithdrawFromBank : DepositToBank;
    q.finish();
    const QVariant bank = db.Scalar(QStringLiteral("SELECT FIRST 1 BKID FROM TB_DEPOSIT WHERE RESERV=? ORDER BY ID"), {m_ctx.entryId});
    // An account that no longer exists loads as 0, which Save refuses, so the user has to choose
    // again.
    if (bank.isValid())
        in.bankId = BankExists(m_dat, bank.toInt()) ? bank.toInt() : 0;
    return in;
}

SaveResult BankTransferEntry::Save(const BankTransferInput &in)
{
    if (const SaveResult typed = CheckEntryInput(m_dat, in.date, {{in.amountText, InputText::AmountName, Field::Amount}}); !typed.ok)
        return typed;
    const Amount amount = TextToAmount(in.amountText);
    if (amount.isZero())
        return SaveResult::refused(QStringLiteral("ยังไม่ได้ระบุจำนวนเงิน"), Field::Amount);
    const int bankId = in.bankId;
    const bool withdraw = in.direction == WithdrawFromBank;
    // Only a new withdrawal is compared with the balance: 500 from an account holding 300 is
    // refused, 300 is accepted. Without an account the limit is zero, so this refusal comes before
    // the one for the missing account.
    if (m_ctx.isNew() && withdraw && amount > (bankId > 0 ? BankBalance(m_dat, bankId) : Amount()))
        return SaveResult::refused(QStringLiteral("จำนวนเงินที่ถอนมากกว่ายอดคงเหลือในบัญชี"), Field::Amount);
    if (bankId <= 0)
        return SaveResult::refused(QStringLiteral("ยังไม่ได้ระบุบัญชีธนาคาร ต้องการเพิ่มบัญชีธนาคารก่อนหรือไม่ ?"), Field::Bank, true);
    SaveResult texts = CheckEntryTexts(in.billNo, in.script);
    if (!texts.ok)
        return texts;

    const QString date = DateToKey(in.date);
    // The movement is seen from the account: withdrawing 500 sets pay to 500 and RESERV1 to 1,
    // depositing 500 sets receive to 500 and RESERV1 to 0.
    WantedMovement want;
    want.wanted = true;
    want.bankId = bankId;
    want.billNo = in.billNo;
    want.billDate = date;
    want.script = in.script;
    (withdraw ? want.pay : want.receive) = amount;
    EntryRow row;
    row.kind = EntryKind::BankTransfer;
    row.billNo = in.billNo;
    row.billDate = date;
    row.script = in.script;
    row.reserv1 = withdraw ? 1 : 0;
    row.reserv4 = amount;
    return SaveEntry(m_dat, m_ctx, row, ColBill | ColReserv1 | ColReserv4, want);
}
