/*
 * Saves a payment together with the rows that hang on it (cheque movement, loan, contract form,
 * tax remittance, tax cheque, holding receipt), and takes those tax rows away again when an entry
 * is deleted. The rows are tied by ids stored in each other: a payment's FLAGX names its
 * remittance and the remittance's FLAGX names the payment back. Lookup and removal both rely on
 * that two-way link, so a save has to write both ends. A save takes its turns first, then reads
 * the stored state, records the rows as they were, writes, posts the differences and commits, in
 * that order.
 */
#include "paymentrows.h"

#include "datfrm.h"
#include "posting.h"

#include <QSqlQuery>

namespace {
// Section and key of the setting in which SavePayment keeps the activity that holds withheld tax.
const QString kSystem = QStringLiteral("System");
const QString kTaxHolder = QStringLiteral("TaxID");
}

// Follows the links from a payment to its tax rows and leaves an id at its default when a link
// does not hold. The caller passes the payment's stored FLAGX, or 0 when it has none.
PaymentTaxRows FindPaymentTaxRows(TDataUtil &db, int paymentId, int flagx)
{
    PaymentTaxRows rows;
    if (paymentId <= 0)
        return rows;
    if (flagx > 0) {
        // The candidate must be a payment that points back: for payment 40 with FLAGX 41, row 41
        // counts as the remittance if its own FLAGX is 40.
        QSqlQuery t = db.OpenQuery(QStringLiteral("SELECT RESERV2 FROM TB_BUDGET WHERE ID=? AND FLAGS=2 AND FLAGX=?"), {flagx, paymentId});
        if (t.next()) {
            rows.remittance = flagx;
            const int move = t.value(0).toInt();
            t.finish();
            // The tax movement hangs on the remittance through RESERV2 but carries the payment's
            // id in RESERV, so a movement belonging to another entry is not picked up.
            if (move > 0 && db.HasRows(QStringLiteral("SELECT 1 FROM TB_DEPOSIT WHERE ID=? AND RESERV=?"), {move, paymentId}))
                rows.taxMovement = move;
        }
    }
    // The holding receipt is found by its FLAGX alone, so it turns up even when the payment has no
    // remittance. With several, the lowest ID is returned.
    const QVariant h = db.Scalar(QStringLiteral("SELECT FIRST 1 ID FROM TB_BUDGET WHERE FLAGS=1 AND FLAGX=? ORDER BY ID"), {paymentId});
    if (h.isValid())
        rows.holding = h.toInt();
    return rows;
}

// Deletes the tax rows named in rows and undoes the remittance's category charge at once. The bank
// effect is only added to bankPosts, and the caller decides how the accounts are posted.
void RemovePaymentTaxRows(TDatFrm &dat, int paymentId, const PaymentTaxRows &rows, std::map<int, Amount> &bankPosts)
{
    TDataUtil &db = dat.Util();
    Ledger ledger(dat);
    if (rows.taxMovement > 0) {
        QSqlQuery m = db.OpenQuery(QStringLiteral("SELECT BKID, RECEIVE, PAY FROM TB_DEPOSIT WHERE ID=?"), {rows.taxMovement});
        // Takes the movement's net effect back out: one with RECEIVE 0 and PAY 150 counted as
        // -150, so the account gets +150. This must be read before the row is deleted.
        if (m.next())
            bankPosts[m.value(0).toInt()] -= AmountFromDb(m.value(1)) - AmountFromDb(m.value(2));
        m.finish();
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_DEPOSIT WHERE ID=?"), {rows.taxMovement});
    }
    if (rows.remittance > 0) {
        QSqlQuery t = db.OpenQuery(QStringLiteral("SELECT MCODE, MATCH FROM TB_BUDGET WHERE ID=?"), {rows.remittance});
        if (t.next() && !AmountFromDb(t.value(1)).isZero())
            ledger.PostCategoryAmount(t.value(0).toInt(), -AmountFromDb(t.value(1)));
        t.finish();
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_BUDGET WHERE ID=?"), {rows.remittance});
    }
    // Clears every holding receipt of the payment, not just the one the lookup returned.
    if (rows.holding > 0)
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_BUDGET WHERE FLAGS=1 AND FLAGX=?"), {paymentId});
}

// Prepares the deletion of either half of a payment and remittance pair; the entry's own row stays
// for the caller to delete. Activities of the removed holding receipts are added to touched. Does
// nothing if the entry is missing or is not a payment.
void RemovePaymentOwnedRows(TDatFrm &dat, int entryId, std::set<std::pair<int, int>> &touched)
{
    TDataUtil &db = dat.Util();
    QSqlQuery e = db.OpenQuery(QStringLiteral("SELECT FLAGX FROM TB_BUDGET WHERE ID=? AND FLAGS=2"), {entryId});
    if (!e.next())
        return;
    const int partner = e.value(0).toInt();
    e.finish();
    // which of the pair is the payment: the remittance is always written after it
    const bool partnered = partner > 0 && db.HasRows(QStringLiteral("SELECT 1 FROM TB_BUDGET WHERE ID=? AND FLAGS=2 AND FLAGX=?"), {partner, entryId});
    // With payment 40 and remittance 41, deleting 41 finds partner 40, which is lower, so 41 is
    // the remittance; deleting 40 finds 41 and is the payment.
    const bool isRemittance = partnered && partner < entryId;
    const int paymentId = isRemittance ? partner : entryId;
    PaymentTaxRows rows = FindPaymentTaxRows(db, paymentId, isRemittance ? entryId : partner);
    if (isRemittance)
        rows.remittance = 0;   // the entry itself goes through the ordinary deletion
    // Read before the removal below, which deletes these rows and with them the activities they
    // name.
    QSqlQuery h = db.OpenQuery(QStringLiteral("SELECT R1ID, R2ID FROM TB_BUDGET WHERE FLAGS=1 AND FLAGX=?"), {paymentId});
    while (h.next())
        touched.insert({h.value(0).toInt(), h.value(1).toInt()});
    h.finish();

    // The movement's place has to be captured while the row still exists; PostMovementChange then
    // works from it after the deletion.
    const MovementPlace taxMovement = ReadMovementPlace(db, rows.taxMovement);
    std::map<int, Amount> posts;   // the tax cheque is posted by difference below
    RemovePaymentTaxRows(dat, paymentId, rows, posts);
    if (taxMovement.exists)
        Ledger(dat).PostMovementChange(taxMovement, taxMovement.id);
    // The surviving payment must stop naming a remittance that is about to go. When the payment
    // itself goes, its tax certificates go with it.
    if (isRemittance)
        db.QueryExecSQL(QStringLiteral("UPDATE TB_BUDGET SET FLAGX=0 WHERE ID=?"), {paymentId});
    else
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_TAX WHERE BDID=?"), {entryId});
}

// Reads what a save needs to undo or reuse. Throws if the row is gone or is not a payment, so an
// edit never continues on a wrong entry.
StoredPayment ReadStoredPayment(TDataUtil &db, int id)
{
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT RESERV1, MCODE, MATCH, RESERV2, RESERV3, FLAGX, DEBT, FLAGS FROM TB_BUDGET WHERE ID=?"),
                               {id});
    if (!q.next())
        throw DbError(QStringLiteral("ไม่พบรายการที่แก้ไข (รหัส %1) อาจถูกลบไปแล้ว").arg(id));
    StoredPayment s;
    s.mode = q.value(0).toInt();
    s.mcode = q.value(1).toInt();
    s.match = AmountFromDb(q.value(2));
    s.reserv2 = q.value(3).toInt();
    s.reserv3 = q.value(4).toInt();
    s.flagx = q.value(5).toInt();
    // Either a linked loan row or a non-zero DEBT marks the payment as a loan.
    s.loan = s.reserv3 != 0 || !AmountFromDb(q.value(6)).isZero();
    if (q.value(7).toInt() != int(EntryKind::Payment))
        throw DbError(QStringLiteral("รายการรหัส %1 ไม่ใช่รายการจ่ายเงิน").arg(id));
    return s;
}

// Writes a new or edited payment as one transaction. The describe callback receives the stored
// payment, or null for a new one, and fills in what is wanted; if it refuses, its result is
// returned before anything is written or committed here.
SaveResult SavePayment(TDatFrm &dat, const EntryContext &ctx, const PaymentTurns &turns, const DescribePayment &describe)
{
    TDataUtil &db = dat.Util();
    TDataUtil::Transaction tx(db);
    // waits here, before anything is read, for a desk posting into the same rows
    db.TakeTurns({TDataUtil::Turn(TDataUtil::TurnOn::Activity, ctx.r1id),
                  TDataUtil::Turn(TDataUtil::TurnOn::BankAccount, turns.bankId),
                  TDataUtil::Turn(TDataUtil::TurnOn::Category, turns.categoryId),
                  turns.holdR1 > 0 ? TDataUtil::Turn(TDataUtil::TurnOn::Activity, turns.holdR1) : 0});

    const bool isNew = ctx.isNew();
    StoredPayment old;
    if (!isNew)
        old = ReadStoredPayment(db, ctx.entryId);
    WantedPayment want;
    if (const SaveResult described = describe(isNew ? nullptr : &old, want); !described.ok)
        return described;

    const int r1 = ctx.r1id, r2 = ctx.r2id;
    LedgerWrite write(dat, SaveLogName(ctx, EntryKind::Payment));
    // the rows as they were, so that the save posts by difference
    const PaymentTaxRows rows = FindPaymentTaxRows(db, ctx.entryId, isNew ? 0 : old.flagx);
    // Each row is recorded before its first change, since the difference cannot be worked out once
    // the old values are overwritten.
    write.entryBefore(ctx.entryId);
    write.entryBefore(rows.remittance);
    write.entryBefore(rows.holding);
    write.movementBefore(rows.taxMovement);

    // the payment row, and the category it is charged to
    EntryRow payment = want.payment;
    payment.r1id = r1;
    payment.r2id = r2;
    payment.kind = EntryKind::Payment;
    // The links start at zero and are filled in as each side row gets its id. The update below
    // leaves these three columns out, so stored links stay until their own step.
    payment.reserv2 = payment.reserv3 = payment.flagx = 0;
    int id = ctx.entryId;
    if (isNew) {
        id = write.insertEntry(payment);
    } else {
        // Takes the old charge back before the new one is made: changing 500 in category 3 to 700
        // in category 5 gives -500 on 3 and +700 on 5. With the category unchanged, the net is
        // +200.
        write.chargeCategory(old.mcode, -old.match);
        write.updateEntry(id, payment, ColBill | ColDebt | ColMatch | ColCategory | ColReserv1 | ColReserv4);
    }
    if (!want.loan)
        write.chargeCategory(payment.mcode, payment.match);

    // the cheque
    payment.reserv2 = write.syncMovement(isNew ? 0 : old.reserv2, want.cheque, r1, r2, id);
    write.updateEntry(id, payment, ColReserv2);

    // the loan
    if (want.loan) {
        int loanId = isNew ? 0 : old.reserv3;
        // A stored link to a loan row that no longer exists is dropped, so a new loan is inserted
        // and RESERV3 rewritten.
        if (loanId > 0 && !db.HasRows(QStringLiteral("SELECT 1 FROM TB_DEBT WHERE ID=?"), {loanId}))
            loanId = 0;
        LoanRegisterRow loan = want.loanRow;
        loan.r1id = r1;
        loan.r2id = r2;
        loan.reserv = id;
        if (loanId > 0) {
            write.updateLoan(loanId, loan);
        } else {
            payment.reserv3 = write.insertLoan(loan);
            write.updateEntry(id, payment, ColReserv3);
        }
        if (want.formId > 0) {
            write.formBefore(want.formId);
            db.QueryExecSQL(QStringLiteral("UPDATE TB_8500 SET BDID=?, R1ID=?, R2ID=? WHERE ID=?"), {id, r1, r2, want.formId});
        }
    } else {
        // an expense has no loan contract form, neither one linked nor one saved just now
        for (int form : SelectIds(db, QStringLiteral("SELECT ID FROM TB_8500 WHERE BDID=?"), {id}))
            write.formBefore(form);
        write.formBefore(want.formId);
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_8500 WHERE BDID=?"), {id});
        // A form not yet attached to an entry has BDID 0 or less; the condition spares one that
        // belongs to another payment.
        if (want.formId > 0)
            db.QueryExecSQL(QStringLiteral("DELETE FROM TB_8500 WHERE ID=? AND BDID<=0"), {want.formId});
    }

    // the tax: one remittance, one tax cheque or one holding receipt
    write.certificateBefore(want.certificateId);
    if (!want.withTax) {
        std::map<int, Amount> accounts;   // the writer posts them
        RemovePaymentTaxRows(dat, id, rows, accounts);
        payment.flagx = 0;
        write.updateEntry(id, payment, ColFlagx);
        if (want.certificateId > 0)
            db.QueryExecSQL(QStringLiteral("DELETE FROM TB_TAX WHERE ID=? AND BDID<=0"), {want.certificateId});
    } else {
        EntryRow remittance = want.remittance;
        remittance.r1id = r1;
        remittance.r2id = r2;
        remittance.kind = EntryKind::Payment;
        remittance.reserv2 = 0;
        remittance.flagx = id;
        int remit = rows.remittance;
        if (remit > 0) {
            // The charge to undo comes from the stored remittance, because old describes the
            // payment and not this row.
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
        // Completes the two-way link: the remittance already carries the payment's id, and without
        // this half FindPaymentTaxRows would not find it on the next edit.
        payment.flagx = remit;
        write.updateEntry(id, payment, ColFlagx);
        // the remittance is charged to the category as the rebuild counts it
        write.chargeCategory(remittance.mcode, remittance.match);

        // Given the payment's id, not the remittance's, to match the RESERV test in
        // FindPaymentTaxRows.
        remittance.reserv2 = write.syncMovement(rows.taxMovement, want.taxCheque, r1, r2, id);
        write.updateEntry(remit, remittance, ColReserv2);

        if (want.holding) {
            // Unlike the other rows, the receipt keeps the activity describe gave it, which can
            // differ from the payment's.
            EntryRow held = want.held;
            held.kind = EntryKind::Receipt;
            held.flagx = id;
            if (rows.holding > 0)
                write.updateEntry(rows.holding, held, ColActivity | ColBill | ColReceive | ColReserv1 | ColReserv4);
            else
                write.insertEntry(held);
        } else {
            write.deleteEntry(rows.holding);
        }
        if (want.certificateId > 0)
            db.QueryExecSQL(QStringLiteral("UPDATE TB_TAX SET BDID=?, R1ID=?, R2ID=? WHERE ID=?"), {id, r1, r2, want.certificateId});
    }
    if (want.taxHolder > 0) {
        // the activity holding withheld tax is remembered with the payment: a run again
        // after a conflict writes it again, a refusal leaves it as it was
        write.settingBefore(kSystem, kTaxHolder);
        dat.Config().WriteInteger(kSystem, kTaxHolder, want.taxHolder);
    }

    // Posting happens inside the transaction, after all rows are in their final state, so rows and
    // balances are committed together.
    write.post(id);
    tx.commit();
    return SaveResult::saved(id);
}
