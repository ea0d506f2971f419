#include "paymentrows.h"

#include "datfrm.h"
#include "posting.h"

#include <QSqlQuery>

PaymentTaxRows FindPaymentTaxRows(TDataUtil &db, int paymentId, int flagx)
{
    PaymentTaxRows rows;
    if (paymentId <= 0)
        return rows;
    if (flagx > 0) {
        QSqlQuery t = db.OpenQuery(QStringLiteral("SELECT RESERV2 FROM TB_BUDGET WHERE ID=? AND FLAGS=2 AND FLAGX=?"), {flagx, paymentId});
        if (t.next()) {
            rows.remittance = flagx;
            const int move = t.value(0).toInt();
            t.finish();
            if (move > 0 && db.HasRows(QStringLiteral("SELECT 1 FROM TB_DEPOSIT WHERE ID=? AND RESERV=?"), {move, paymentId}))
                rows.taxMovement = move;
        }
    }
    const QVariant h = db.Scalar(QStringLiteral("SELECT FIRST 1 ID FROM TB_BUDGET WHERE FLAGS=1 AND FLAGX=? ORDER BY ID"), {paymentId});
    if (h.isValid())
        rows.holding = h.toInt();
    return rows;
}

void RemovePaymentTaxRows(TDatFrm &dat, int paymentId, const PaymentTaxRows &rows, std::map<int, Amount> &bankPosts)
{
    TDataUtil &db = dat.Util();
    Ledger ledger(dat);
    if (rows.taxMovement > 0) {
        QSqlQuery m = db.OpenQuery(QStringLiteral("SELECT BKID, RECEIVE, PAY FROM TB_DEPOSIT WHERE ID=?"), {rows.taxMovement});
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
    if (rows.holding > 0)
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_BUDGET WHERE FLAGS=1 AND FLAGX=?"), {paymentId});
}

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
    const bool isRemittance = partnered && partner < entryId;
    const int paymentId = isRemittance ? partner : entryId;
    PaymentTaxRows rows = FindPaymentTaxRows(db, paymentId, isRemittance ? entryId : partner);
    if (isRemittance)
        rows.remittance = 0;   // the entry itself goes through the ordinary deletion
    QSqlQuery h = db.OpenQuery(QStringLiteral("SELECT R1ID, R2ID FROM TB_BUDGET WHERE FLAGS=1 AND FLAGX=?"), {paymentId});
    while (h.next())
        touched.insert({h.value(0).toInt(), h.value(1).toInt()});
    h.finish();

    const MovementPlace taxMovement = ReadMovementPlace(db, rows.taxMovement);
    std::map<int, Amount> posts;   // the tax cheque is posted by difference below
    RemovePaymentTaxRows(dat, paymentId, rows, posts);
    if (taxMovement.exists)
        Ledger(dat).PostMovementChange(taxMovement, taxMovement.id);
    if (isRemittance)
        db.QueryExecSQL(QStringLiteral("UPDATE TB_BUDGET SET FLAGX=0 WHERE ID=?"), {paymentId});
    else
        db.QueryExecSQL(QStringLiteral("DELETE FROM TB_TAX WHERE BDID=?"), {entryId});
}
