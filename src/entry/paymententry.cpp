#include "paymententry.h"

#include "datfrm.h"
#include "format.h"
#include "inputrules.h"
#include "operation.h"
#include "paymentrows.h"
#include "posting.h"
#include "receiptentry.h"

#include <QSqlQuery>
#include <map>
#include <set>

namespace {

// The cheque of a payment, or of its withheld tax: money out of the account.
WantedMovement chequeOut(bool wanted, int bankId, const QString &billNo, const QString &date, const QString &script, Amount amount,
                         const QString &chequeNo)
{
    WantedMovement want;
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

// The stored payment as the save needs it.
struct StoredPayment {
    int mode = 0;
    int mcode = 0;
    Amount match;
    int reserv2 = 0;
    int reserv3 = 0;
    int flagx = 0;
    bool loan = false;
};

StoredPayment readStored(TDataUtil &db, int id)
{
    QSqlQuery q = OpenEntryRow(db, id, QStringLiteral("RESERV1, MCODE, MATCH, RESERV2, RESERV3, FLAGX, DEBT, FLAGS"));
    StoredPayment s;
    s.mode = q.value(0).toInt();
    s.mcode = q.value(1).toInt();
    s.match = AmountFromDb(q.value(2));
    s.reserv2 = q.value(3).toInt();
    s.reserv3 = q.value(4).toInt();
    s.flagx = q.value(5).toInt();
    s.loan = s.reserv3 != 0 || !AmountFromDb(q.value(6)).isZero();
    if (q.value(7).toInt() != int(EntryKind::Payment))
        throw DbError(QStringLiteral("รายการรหัส %1 ไม่ใช่รายการจ่ายเงิน").arg(id));
    return s;
}

SaveResult checkLength(const QString &what, const QString &text, int limit, Field field)
{
    const QString m = TooLongMessage(what, text, limit);
    return m.isEmpty() ? SaveResult::saved(0) : SaveResult::refused(m, field);
}

// What a payment's save writes, once its input has been checked.
struct CheckedPayment {
    bool loan = false;
    bool cheque = false;
    bool withTax = false;
    bool holding = false;   // the withheld tax is held in an activity of the unit
    Amount tax;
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
    if (!loan && in.taxWithheld) {
        tax = TextToAmount(in.taxText);
        if (tax.isNegative())
            return SaveResult::refused(PaymentText::NegativeTax, Field::Tax);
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
    if (ctx.isNew() && cheque && BankBalance(dat, in.bankId) < net + tax)
        return SaveResult::refused(PaymentText::OverBalance, Field::Amount);
    if (loan && in.borrower.trimmed().isEmpty())
        return SaveResult::refused(PaymentText::NoBorrower, Field::Borrower);
    if (in.categoryId < 1)
        return SaveResult::refused(PaymentText::NoCategory, Field::Category, true);
    const QVariant catName = db.Scalar(QStringLiteral("SELECT MNAME FROM TB_MATH WHERE ID=?"), {in.categoryId});
    if (!catName.isValid())
        return SaveResult::refused(PaymentText::CategoryGone, Field::Category);
    p.matName = catName.toString().trimmed().left(150);
    p.holding = p.withTax && in.holding;
    const bool holding = p.holding;
    if (holding && (in.holdR1 < 1 || !db.HasRows(QStringLiteral("SELECT 1 FROM TB_REGIS1 WHERE ID=?"), {in.holdR1}) ||
                    (in.holdR2 != 0 && !db.HasRows(QStringLiteral("SELECT 1 FROM TB_REGIS2 WHERE ID=? AND R1ID=?"), {in.holdR2, in.holdR1}))))
        return SaveResult::refused(PaymentText::HoldingGone, Field::Holding);
    if (holding && in.holdR2 == 0 && db.HasRows(QStringLiteral("SELECT 1 FROM TB_REGIS2 WHERE R1ID=?"), {in.holdR1}))
        return SaveResult::refused(PaymentText::HoldingSub, Field::Holding);
    for (const SaveResult &r : {CheckEntryTexts(in.billNo, in.script),
                                checkLength(QStringLiteral("เลขเช็ค"), in.chequeNo.trimmed(), 20, Field::Cheque),
                                checkLength(QStringLiteral("เลขใบยืม"), in.loanNo.trimmed(), 20, Field::Number),
                                checkLength(QStringLiteral("ชื่อผู้ยืม"), in.borrower.trimmed(), 200, Field::Borrower),
                                checkLength(QStringLiteral("เลขเช็คภาษี"), in.taxChequeNo.trimmed(), 20, Field::TaxCheque)})
        if (!r.ok)
            return r;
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
    in.holdR1 = m_dat.Settings.TaxID;
    if (m_ctx.isNew()) {
        in.loanNo = QString::number(m_dat.Settings.BudNo + 1);
        return in;
    }
    TDataUtil &db = m_dat.Util();
    QSqlQuery q = OpenEntryRow(db, m_ctx.entryId, QStringLiteral("BILLNO, RESERV4, SCRIPT, BILLDATE, RESERV1, RESERV3, MCODE, RESERV2, FLAGX, DEBT"));
    in.billNo = q.value(0).toString().trimmed();
    const Amount net = AmountFromDb(q.value(1));
    in.script = q.value(2).toString().trimmed();
    in.date = KeyToDate(q.value(3).toString());
    in.mode = q.value(4).toInt() == PayCheque ? PayCheque : PayCash;
    const int loanId = q.value(5).toInt();
    in.type = loanId != 0 || !AmountFromDb(q.value(9)).isZero() ? PayLoan : PayExpense;
    in.categoryId = q.value(6).toInt();
    const int moveId = q.value(7).toInt();
    const int flagx = q.value(8).toInt();
    q.finish();

    Amount tax;
    if (in.mode == PayCheque) {
        QSqlQuery m = db.OpenQuery(QStringLiteral("SELECT BKID, CHECKNO FROM TB_DEPOSIT WHERE ID=? AND RESERV=?"), {moveId, m_ctx.entryId});
        if (m.next()) {
            in.bankId = m.value(0).toInt();
            in.chequeNo = m.value(1).toString().trimmed();
        }
    }
    if (in.type == PayLoan) {
        QSqlQuery l = db.OpenQuery(QStringLiteral("SELECT SCRIPT, BILLNO2 FROM TB_DEBT WHERE ID=?"), {loanId});
        if (l.next()) {
            in.borrower = l.value(0).toString().trimmed();
            in.loanNo = l.value(1).toString().trimmed();
        }
    } else {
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
    in.amountText = (net + tax).toSqlText();
    return in;
}

SaveResult PaymentEntry::Save(const PaymentInput &input)
{
    const SaveResult typed = CheckEntryInput(m_dat, input.date, {{input.amountText, InputText::AmountName, Field::Amount},
                                                                  {input.taxWithheld ? input.taxText : QString(), PaymentText::TaxName, Field::Tax}});
    if (!typed.ok)
        return typed;
    int taxHolder = 0;
    const SaveResult result = RunSave(m_dat.Util(), [&] {
        taxHolder = 0;
        return saveOnce(input, taxHolder);
    });
    if (result.ok) {
        m_ctx.entryId = result.id;
        if (taxHolder > 0)
            m_dat.Settings.TaxID = taxHolder;
    }
    return result;
}

SaveResult PaymentEntry::saveOnce(const PaymentInput &input, int &taxHolder)
{
    TDataUtil &db = m_dat.Util();
    PaymentInput in = input;
    TDataUtil::Transaction tx(db);
    // waits here, before anything is read, for a desk posting into the same rows
    db.TakeTurns({TDataUtil::Turn(TDataUtil::TurnOn::Activity, m_ctx.r1id),
                  TDataUtil::Turn(TDataUtil::TurnOn::BankAccount, in.bankId),
                  TDataUtil::Turn(TDataUtil::TurnOn::Category, in.categoryId),
                  in.holding ? TDataUtil::Turn(TDataUtil::TurnOn::Activity, in.holdR1) : 0});

    StoredPayment old;
    if (!m_ctx.isNew()) {
        // an edit keeps what the payment is and how it was paid
        old = readStored(db, m_ctx.entryId);
        in.type = old.loan ? PayLoan : PayExpense;
        in.mode = old.mode == PayCheque ? PayCheque : PayCash;
    }
    CheckedPayment p;
    if (const SaveResult checked = checkPayment(m_dat, m_ctx, in, p); !checked.ok)
        return checked;
    const bool loan = p.loan, cheque = p.cheque, withTax = p.withTax, holding = p.holding;
    const Amount tax = p.tax, net = p.net;
    const QString &matName = p.matName;

    const QString date = DateToKey(in.date);
    const int r1 = m_ctx.r1id, r2 = m_ctx.r2id;
    LedgerWrite write(m_dat, SaveLogName(m_ctx, EntryKind::Payment));
    // the rows as they were, so that the save posts by difference
    const PaymentTaxRows rows = FindPaymentTaxRows(db, m_ctx.entryId, m_ctx.isNew() ? 0 : old.flagx);
    write.entryBefore(m_ctx.entryId);
    write.entryBefore(rows.remittance);
    write.entryBefore(rows.holding);
    write.movementBefore(rows.taxMovement);

    // the payment row, and the category it is charged to
    EntryRow payment;
    payment.r1id = r1;
    payment.r2id = r2;
    payment.kind = EntryKind::Payment;
    payment.billNo = in.billNo;
    payment.billDate = date;
    payment.script = in.script;
    payment.debt = loan ? net : Amount();
    payment.match = loan ? Amount() : net;
    payment.mcode = in.categoryId;
    payment.matName = matName;
    payment.reserv1 = in.mode;
    payment.reserv4 = net;
    int id = m_ctx.entryId;
    if (id < 0) {
        id = write.insertEntry(payment);
    } else {
        write.chargeCategory(old.mcode, -old.match);
        write.updateEntry(id, payment, ColBill | ColDebt | ColMatch | ColCategory | ColReserv1 | ColReserv4);
    }
    if (!loan)
        write.chargeCategory(in.categoryId, net);

    // the cheque
    payment.reserv2 = write.syncMovement(m_ctx.isNew() ? 0 : old.reserv2,
                                         chequeOut(cheque, in.bankId, in.billNo, date, in.script, net, in.chequeNo), r1, r2, id);
    write.updateEntry(id, payment, ColReserv2);

    // the loan
    if (loan) {
        int loanId = m_ctx.isNew() ? 0 : old.reserv3;
        if (loanId > 0 && !db.HasRows(QStringLiteral("SELECT 1 FROM TB_DEBT WHERE ID=?"), {loanId}))
            loanId = 0;
        LoanRegisterRow row;
        row.r1id = r1;
        row.r2id = r2;
        row.billNo = in.billNo;
        row.loanNo = in.loanNo.trimmed();
        row.billDate = date;
        row.borrower = in.borrower.trimmed();
        row.amount = net;
        row.reserv = id;
        if (loanId > 0) {
            write.updateLoan(loanId, row);
        } else {
            loanId = write.insertLoan(row);
            payment.reserv3 = loanId;
            write.updateEntry(id, payment, ColReserv3);
        }
        if (in.formId > 0) {
            write.formBefore(in.formId);
            db.QueryExecSQL(QStringLiteral("UPDATE TB_8500 SET BDID=?, R1ID=?, R2ID=? WHERE ID=?"), {id, r1, r2, in.formId});
        }
    } else {
        // an expense has no loan contract form, neither one linked nor one saved just now
        for (int form : SelectIds(db, QStringLiteral("SELECT ID FROM TB_8500 WHERE BDID=?"), {id}))
            write.formBefore(form);
        write.formBefore(in.formId);
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_8500 WHERE BDID=?"), {id});
        if (in.formId > 0)
            db.QueryExecSQL(QStringLiteral("DELETE FROM TB_8500 WHERE ID=? AND BDID<=0"), {in.formId});
    }

    // the tax: one remittance, one tax cheque or one holding receipt
    if (!withTax) {
        std::map<int, Amount> accounts;   // the writer posts them
        RemovePaymentTaxRows(m_dat, id, rows, accounts);
        payment.flagx = 0;
        write.updateEntry(id, payment, ColFlagx);
        write.certificateBefore(in.certificateId);
        if (in.certificateId > 0)
            db.QueryExecSQL(QStringLiteral("DELETE FROM TB_TAX WHERE ID=? AND BDID<=0"), {in.certificateId});
    } else {
        EntryRow remittance;
        remittance.r1id = r1;
        remittance.r2id = r2;
        remittance.kind = EntryKind::Payment;
        remittance.billNo = in.billNo;
        remittance.billDate = date;
        remittance.script = PaymentText::RemitScript;
        remittance.match = tax;
        remittance.mcode = in.categoryId;
        remittance.matName = matName;
        remittance.reserv1 = in.mode;
        remittance.reserv4 = tax;
        remittance.flagx = id;
        int remit = rows.remittance;
        if (remit > 0) {
            QSqlQuery t = db.OpenQuery(QStringLiteral("SELECT MCODE, MATCH FROM TB_BUDGET WHERE ID=?"), {remit});
            t.next();
            const int mcode = t.value(0).toInt();
            const Amount match = AmountFromDb(t.value(1));
            t.finish();
            write.chargeCategory(mcode, -match);
            write.updateEntry(remit, remittance, ColActivity | ColBill | ColMatch | ColCategory | ColReserv1 | ColReserv4 | ColFlagx);
        } else {
            remit = write.insertEntry(remittance);
        }
        payment.flagx = remit;
        write.updateEntry(id, payment, ColFlagx);
        // the remittance is charged to the category as the rebuild counts it
        write.chargeCategory(in.categoryId, tax);

        remittance.reserv2 = write.syncMovement(rows.taxMovement,
                                                chequeOut(cheque && !holding, in.bankId, in.billNo, date, PaymentText::TaxChequeScript,
                                                          tax, in.taxChequeNo),
                                                r1, r2, id);
        write.updateEntry(remit, remittance, ColReserv2);

        if (holding) {
            EntryRow held;
            held.r1id = in.holdR1;
            held.r2id = in.holdR2;
            held.kind = EntryKind::Receipt;
            held.billNo = in.billNo;
            held.billDate = date;
            held.script = PaymentText::HoldScript;
            held.receive = tax;
            held.reserv1 = in.mode;
            held.reserv4 = tax;
            held.flagx = id;
            if (rows.holding > 0)
                write.updateEntry(rows.holding, held, ColActivity | ColBill | ColReceive | ColReserv1 | ColReserv4);
            else
                write.insertEntry(held);
            taxHolder = in.holdR1;
            // the activity holding withheld tax is remembered with the payment: a run
            // again after a conflict writes it again, a refusal leaves it as it was
            write.settingBefore(QStringLiteral("System"), QStringLiteral("TaxID"));
            m_dat.Config().WriteInteger(QStringLiteral("System"), QStringLiteral("TaxID"), taxHolder);
        } else {
            write.deleteEntry(rows.holding);
        }
        write.certificateBefore(in.certificateId);
        if (in.certificateId > 0)
            db.QueryExecSQL(QStringLiteral("UPDATE TB_TAX SET BDID=?, R1ID=?, R2ID=? WHERE ID=?"), {id, r1, r2, in.certificateId});
    }

    write.post(id);
    tx.commit();
    return SaveResult::saved(id);
}

void PaymentEntry::DiscardUnlinked(int formId, int certificateId)
{
    TDataUtil &db = m_dat.Util();
    TDataUtil::Transaction tx(db);
    if (formId > 0)
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_8500 WHERE ID=? AND BDID<=0"), {formId});
    if (certificateId > 0)
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_TAX WHERE ID=? AND BDID<=0"), {certificateId});
    tx.commit();
}
