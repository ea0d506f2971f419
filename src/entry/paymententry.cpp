/*
 * Turns the payment dialog's input into a payment with the rows it owns, and reads a stored
 * payment back into that input. Save first checks date and amounts, then, inside RunSave, saveOnce
 * hands SavePayment a callback that checks the rest and describes the wanted rows through
 * describePayment. The typed amount includes the withheld tax: the ledger keeps net and tax apart,
 * and Load adds them up again. A successful Save moves the object on to the saved entry.
 * DiscardUnlinked clears forms and certificates saved ahead of a payment that never came.
 */
#include "paymententry.h"

#include "datfrm.h"
#include "format.h"
#include "inputrules.h"
#include "operation.h"
#include "operationlog.h"
#include "paymentrows.h"
#include "posting.h"
#include "receiptentry.h"

#include <QSqlQuery>

namespace {

// The cheque of a payment, or of its withheld tax: money out of the account.
WantedMovement chequeOut(bool wanted, int bankId, const QString &billNo, const QString &date, const QString &script, Amount amount,
                         const QString &chequeNo)
{
    WantedMovement want;
    // The other fields are filled in either way; this flag alone says whether the payment should
    // have the movement.
    want.wanted = wanted;
    want.bankId = bankId;
    want.billNo = billNo;
    want.billDate = date;
    want.script = script;
    want.pay = amount;
    want.writeCheque = true;
    want.chequeNo = chequeNo.trimmed();
    return want;
}

SaveResult checkLength(const QString &what, const QString &text, int limit, Field field)
{
    const QString m = TooLongMessage(what, text, limit);
    // saved(0) just means the check passed; no row stands behind the 0.
    return m.isEmpty() ? SaveResult::saved(0) : SaveResult::refused(m, field);
}

// What a payment's save writes, once its input has been checked.
struct CheckedPayment {
    bool loan = false;
    bool cheque = false;
    bool withTax = false;
    bool holding = false;   // the withheld tax is held in an activity of the unit
    // Stays zero for a loan and when the tax box is not ticked.
    Amount tax;
    // What the payee receives: the typed amount less the tax.
    Amount net;
    QString matName;        // the category's name as the ledger row keeps it
};

// Checks a payment's input against the year as it is now (the bank and its balance, the
// category, the activity holding the tax, the lengths of the texts). A refusal writes
// nothing.
SaveResult checkPayment(TDatFrm &dat, const EntryContext &ctx, const PaymentInput &in, CheckedPayment &p)
{
    TDataUtil &db = dat.Util();
    p.loan = in.type == PayLoan;
    p.cheque = in.mode == PayCheque;
    const bool loan = p.loan, cheque = p.cheque;

    const Amount amount = TextToAmount(in.amountText);
    if (amount.isZero())
        return SaveResult::refused(PaymentText::NoAmount, Field::Amount);
    if (amount.isNegative())
        return SaveResult::refused(PaymentText::NegativeAmount, Field::Amount);
    Amount tax;
    // A loan carries no withheld tax, so tax input left over from another type is ignored rather
    // than refused.
    if (!loan && in.taxWithheld) {
        tax = TextToAmount(in.taxText);
        if (tax.isNegative())
            return SaveResult::refused(PaymentText::NegativeTax, Field::Tax);
        // A tax equal to the amount is refused too, since nothing would be left to pay: of
        // 1,000.00 at most 999.99 can be withheld.
        if (tax >= amount)
            return SaveResult::refused(PaymentText::TaxTooLarge, Field::Tax);
    }
    p.withTax = !tax.isZero();   // a tax box left with no tax counts as unticked
    p.tax = tax;
    p.net = amount - tax;
    const Amount net = p.net;

    if (cheque && in.bankId < 1)
        return SaveResult::refused(PaymentText::NoBank, Field::Bank, true);
    if (cheque && !BankExists(dat, in.bankId))
        return SaveResult::refused(QStringLiteral("ไม่พบบัญชีธนาคารที่เลือก อาจถูกลบไปแล้ว เลือกบัญชีใหม่"), Field::Bank);
    // Asked of new payments, not of edits. net + tax is the whole typed amount, so tax that will
    // be held in the unit also has to be covered: 10,000 with 100 tax needs 10,000 in the account.
    if (ctx.isNew() && cheque && BankBalance(dat, in.bankId) < net + tax)
        return SaveResult::refused(PaymentText::OverBalance, Field::Amount);
    if (loan && in.borrower.trimmed().isEmpty())
        return SaveResult::refused(PaymentText::NoBorrower, Field::Borrower);
    if (in.categoryId < 1)
        return SaveResult::refused(PaymentText::NoCategory, Field::Category, true);
    const QVariant catName = db.Scalar(QStringLiteral("SELECT MNAME FROM TB_MATH WHERE ID=?"), {in.categoryId});
    if (!catName.isValid())
        return SaveResult::refused(PaymentText::CategoryGone, Field::Category);
    // The name is copied into the ledger row and cut to 150 characters instead of being refused.
    p.matName = catName.toString().trimmed().left(150);
    p.holding = p.withTax && in.holding;
    const bool holding = p.holding;
    // The main activity must exist, and a sub-activity, when given, must belong to that main
    // activity and not merely exist.
    if (holding && (in.holdR1 < 1 || !db.HasRows(QStringLiteral("SELECT 1 FROM TB_REGIS1 WHERE ID=?"), {in.holdR1}) ||
                    (in.holdR2 != 0 && !db.HasRows(QStringLiteral("SELECT 1 FROM TB_REGIS2 WHERE ID=? AND R1ID=?"), {in.holdR2, in.holdR1}))))
        return SaveResult::refused(PaymentText::HoldingGone, Field::Holding);
    // A main activity with sub-activities cannot hold the tax itself; one of them has to be
    // chosen.
    if (holding && in.holdR2 == 0 && db.HasRows(QStringLiteral("SELECT 1 FROM TB_REGIS2 WHERE R1ID=?"), {in.holdR1}))
        return SaveResult::refused(PaymentText::HoldingSub, Field::Holding);
    // The braces build the five results first, and the earliest refusal in the list is the one
    // shown. The cheque and loan numbers are measured even when the payment's mode or type does
    // not use them.
    for (const SaveResult &r : {CheckEntryTexts(in.billNo, in.script),
                                checkLength(QStringLiteral("เลขเช็ค"), in.chequeNo.trimmed(), 20, Field::Cheque),
                                checkLength(QStringLiteral("เลขใบยืม"), in.loanNo.trimmed(), 20, Field::Number),
                                checkLength(QStringLiteral("ชื่อผู้ยืม"), in.borrower.trimmed(), 200, Field::Borrower),
                                checkLength(QStringLiteral("เลขเช็คภาษี"), in.taxChequeNo.trimmed(), 20, Field::TaxCheque)})
        if (!r.ok)
            return r;
    return SaveResult::saved(0);
}

// The payment and the rows it owns as the checked input wants them, from the stored
// payment of an edit (null: a new one), or the refusal of what was typed. An edit keeps
// what the payment is and how it was paid.
SaveResult describePayment(TDatFrm &dat, const EntryContext &ctx, const PaymentInput &input, const StoredPayment *stored,
                           WantedPayment &want)
{
    PaymentInput in = input;
    // The stored type and mode replace the typed ones before the check, so an edit is judged by
    // the rules of what it already is. A stored mode other than cheque counts as cash.
    if (stored) {
        in.type = stored->loan ? PayLoan : PayExpense;
        in.mode = stored->mode == PayCheque ? PayCheque : PayCash;
    }
    CheckedPayment p;
    if (const SaveResult checked = checkPayment(dat, ctx, in, p); !checked.ok)
        return checked;
    const QString date = DateToKey(in.date);

    EntryRow &payment = want.payment;
    payment.billNo = in.billNo;
    payment.billDate = date;
    payment.script = in.script;
    // A loan's net goes to debt, an expense's to match, and reserv4 keeps it in both cases. An
    // expense of 10,000 with 100 tax has match and reserv4 of 9,900, and the remittance row below
    // carries the other 100.
    payment.debt = p.loan ? p.net : Amount();
    payment.match = p.loan ? Amount() : p.net;
    payment.mcode = in.categoryId;
    payment.matName = p.matName;
    payment.reserv1 = in.mode;
    payment.reserv4 = p.net;
    // This cheque is for the net; tax paid at once by cheque gets one of its own further down.
    want.cheque = chequeOut(p.cheque, in.bankId, in.billNo, date, in.script, p.net, in.chequeNo);

    want.loan = p.loan;
    want.loanRow.billNo = in.billNo;
    want.loanRow.loanNo = in.loanNo.trimmed();
    want.loanRow.billDate = date;
    want.loanRow.borrower = in.borrower.trimmed();
    want.loanRow.amount = p.net;
    want.formId = in.formId;

    want.withTax = p.withTax;
    // The tax paid out as a ledger row of its own, in the payment's category and mode. It is
    // described even without tax; withTax says whether it is wanted.
    EntryRow &remittance = want.remittance;
    remittance.billNo = in.billNo;
    remittance.billDate = date;
    remittance.script = PaymentText::RemitScript;
    remittance.match = p.tax;
    remittance.mcode = in.categoryId;
    remittance.matName = p.matName;
    remittance.reserv1 = in.mode;
    remittance.reserv4 = p.tax;
    // Tax that is held stays in the account, so a tax cheque is wanted only for a cheque payment
    // whose tax is not held.
    want.taxCheque = chequeOut(p.cheque && !p.holding, in.bankId, in.billNo, date, PaymentText::TaxChequeScript, p.tax, in.taxChequeNo);

    want.holding = p.holding;
    // The held tax enters the chosen activity as money received, on the payment's date and bill
    // number.
    EntryRow &held = want.held;
    held.r1id = in.holdR1;
    held.r2id = in.holdR2;
    held.billNo = in.billNo;
    held.billDate = date;
    held.script = PaymentText::HoldScript;
    held.receive = p.tax;
    held.reserv1 = in.mode;
    held.reserv4 = p.tax;
    // Zero when nothing is held, which tells Save to leave the remembered holding activity alone.
    want.taxHolder = p.holding ? in.holdR1 : 0;
    want.certificateId = in.certificateId;
    return SaveResult::saved(0);
}

}  // namespace

PaymentEntry::PaymentEntry(TDatFrm &dat, const EntryContext &context) : m_dat(dat), m_ctx(context) {}

Amount PaymentEntry::TaxFor(Amount amount, Amount ratePercent)
{
    // amount × rate / 100, to the satang by the program's one rounding rule
    return ShareToSatang(amount, ratePercent.units(), 100 * Amount::kScale);
}

QString PaymentEntry::Breakdown(Amount net, Amount tax)
{
    auto money = [](Amount a) { return a.isZero() ? QStringLiteral("0.00") : FormatMoney(QLatin1String(kMoneyFormat), a); };
    return QStringLiteral("(") + money(net) + QStringLiteral("+") + money(tax) + QStringLiteral(")");
}

QString PaymentEntry::Description(int type, int mode, const QString &billNo, const QDate &date)
{
    return QStringLiteral("จ่าย") + (type == PayLoan ? QStringLiteral("เงินยืม") : QStringLiteral("ค่าใช้จ่าย")) + QStringLiteral("เป็นเงิน") +
           (mode == PayCheque ? QStringLiteral("ฝากธนาคาร") : QStringLiteral("สด")) + QStringLiteral(" ตามเอกสารเลขที่ ") + billNo +
           QStringLiteral(" ลว.") + ThaiDateText(true, date);
}

PaymentInput PaymentEntry::Load()
{
    PaymentInput in;
    in.date = QDate::currentDate();
    // Proposes the remembered holding activity; a stored holding row replaces it below.
    in.holdR1 = m_dat.Settings.TaxID;
    if (m_ctx.isNew()) {
        // Just a proposal: BudNo moves on when a loan form is saved, not here.
        in.loanNo = QString::number(m_dat.Settings.BudNo + 1);
        return in;
    }
    TDataUtil &db = m_dat.Util();
    // The values below are read by position, so a change to this column list must be carried
    // through to the indexes.
    QSqlQuery q = OpenEntryRow(db, m_ctx.entryId, QStringLiteral("BILLNO, RESERV4, SCRIPT, BILLDATE, RESERV1, RESERV3, MCODE, RESERV2, FLAGX, DEBT"));
    in.billNo = q.value(0).toString().trimmed();
    const Amount net = AmountFromDb(q.value(1));
    in.script = q.value(2).toString().trimmed();
    in.date = KeyToDate(q.value(3).toString());
    in.mode = q.value(4).toInt() == PayCheque ? PayCheque : PayCash;
    const int loanId = q.value(5).toInt();
    // Either sign makes it a loan: a linked loan row in RESERV3, or an amount in DEBT.
    in.type = loanId != 0 || !AmountFromDb(q.value(9)).isZero() ? PayLoan : PayExpense;
    in.categoryId = q.value(6).toInt();
    const int moveId = q.value(7).toInt();
    const int flagx = q.value(8).toInt();
    q.finish();

    Amount tax;
    if (in.mode == PayCheque) {
        // The movement must also name this entry in RESERV; one that belongs to another entry is
        // not taken, and bank and cheque number then stay unset.
        QSqlQuery m = db.OpenQuery(QStringLiteral("SELECT BKID, CHECKNO FROM TB_DEPOSIT WHERE ID=? AND RESERV=?"), {moveId, m_ctx.entryId});
        if (m.next()) {
            in.bankId = m.value(0).toInt();
            in.chequeNo = m.value(1).toString().trimmed();
        }
    }
    if (in.type == PayLoan) {
        // In TB_DEBT the borrower is kept in SCRIPT and the loan number in BILLNO2.
        QSqlQuery l = db.OpenQuery(QStringLiteral("SELECT SCRIPT, BILLNO2 FROM TB_DEBT WHERE ID=?"), {loanId});
        if (l.next()) {
            in.borrower = l.value(0).toString().trimmed();
            in.loanNo = l.value(1).toString().trimmed();
        }
    } else {
        // The tax rows are separate ledger and bank rows; an ID above 0 means that row was found,
        // and each is read independently of the others.
        const PaymentTaxRows rows = FindPaymentTaxRows(db, m_ctx.entryId, flagx);
        if (rows.remittance > 0) {
            tax = AmountFromDb(db.Scalar(QStringLiteral("SELECT RESERV4 FROM TB_BUDGET WHERE ID=?"), {rows.remittance}));
            in.taxWithheld = !tax.isZero();
            in.taxText = tax.toSqlText();
        }
        if (rows.holding > 0) {
            in.holding = true;
            QSqlQuery h = db.OpenQuery(QStringLiteral("SELECT R1ID, R2ID FROM TB_BUDGET WHERE ID=?"), {rows.holding});
            if (h.next()) {
                in.holdR1 = h.value(0).toInt();
                in.holdR2 = h.value(1).toInt();
            }
        }
        if (rows.taxMovement > 0)
            in.taxChequeNo = db.Scalar(QStringLiteral("SELECT CHECKNO FROM TB_DEPOSIT WHERE ID=?"), {rows.taxMovement}).toString().trimmed();
    }
    // Gives back the amount as it was typed: a stored net of 9,900 and tax of 100 show as 10,000,
    // so saving an unchanged edit splits it the same way again.
    in.amountText = (net + tax).toSqlText();
    return in;
}

SaveResult PaymentEntry::Save(const PaymentInput &input)
{
    // The tax text is passed on only when the box is ticked, so leftovers in an unticked field
    // cannot refuse the save.
    const SaveResult typed = CheckEntryInput(m_dat, input.date, {{input.amountText, InputText::AmountName, Field::Amount},
                                                                  {input.taxWithheld ? input.taxText : QString(), PaymentText::TaxName, Field::Tax}});
    if (!typed.ok)
        return typed;
    int taxHolder = 0;
    const SaveResult result = RunSave(m_dat.Util(), [&] {
        // Cleared at the start of each run of this function, so a value from a run that did not
        // succeed cannot reach the settings.
        taxHolder = 0;
        return saveOnce(input, taxHolder);
    });
    if (result.ok) {
        // From here on the object stands for the saved entry, and a later Save works on that row.
        m_ctx.entryId = result.id;
        // The activity that held the tax becomes the one proposed for the next payment, once the
        // save has succeeded.
        if (taxHolder > 0)
            m_dat.Settings.TaxID = taxHolder;
    }
    return result;
}

SaveResult PaymentEntry::saveOnce(const PaymentInput &input, int &taxHolder)
{
    const PaymentTurns turns{input.bankId, input.categoryId, input.holding ? input.holdR1 : 0};
    // stored is null for a new payment. The description is made inside SavePayment's callback, so
    // an edit is built from the payment SavePayment hands over and not from what Load read
    // earlier.
    return SavePayment(m_dat, m_ctx, turns, [&](const StoredPayment *stored, WantedPayment &want) {
        const SaveResult described = describePayment(m_dat, m_ctx, input, stored, want);
        taxHolder = want.taxHolder;
        return described;
    });
}

// Meant for the time after a payment was given up or refused. The BDID<=0 condition protects a
// form or certificate that already belongs to a payment, even when its ID is passed in; an ID of 0
// or less deletes nothing.
void PaymentEntry::DiscardUnlinked(int formId, int certificateId)
{
    TDataUtil &db = m_dat.Util();
    TDataUtil::Transaction tx(db);
    ChangeLogRows forms = LoanFormLogRows(db), certificates = CertificateLogRows(db);
    // The rows are read for the log before the deletes, while they still exist.
    forms.before(formId);
    certificates.before(certificateId);
    if (formId > 0)
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_8500 WHERE ID=? AND BDID<=0"), {formId});
    if (certificateId > 0)
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_TAX WHERE ID=? AND BDID<=0"), {certificateId});
    // a row only when something went: a form or certificate a payment took stays
    AppendRowsLog(m_dat, PaymentText::DiscardLogName, {&forms, &certificates});
    tx.commit();
}
