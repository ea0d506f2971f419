/*
 * Records unspent expense money as a negative expense and keeps the category's spending in step
 * with it. Rows offers the payments to pick from, Load fills the inputs of a stored refund, and
 * Save writes. After its input checks, Save does everything inside one RunOperation: look up the
 * category, insert or update the row, charge the category, post. An edit first takes the old
 * refund out of its old category, so amount and category can both change in one save.
 */
#include "refundentry.h"

#include "datfrm.h"
#include "format.h"
#include "inputrules.h"
#include "operation.h"
#include "posting.h"
#include "receiptentry.h"

#include <QSqlQuery>

RefundEntry::RefundEntry(TDatFrm &dat, const EntryContext &context) : m_dat(dat), m_ctx(context) {}

QString RefundEntry::Description(const RefundRow &row)
{
    return QStringLiteral("คืนเงินจ่ายไม่หมดจากเอกสารเลขที่ ") + row.billNo + QStringLiteral(" ลว.") + ThaiDateText(true, KeyToDate(row.billDate));
}

RefundInput RefundEntry::Load()
{
    RefundInput in;
    in.date = QDate::currentDate();
    if (m_ctx.isNew())
        return in;
    QSqlQuery q = OpenEntryRow(m_dat.Util(), m_ctx.entryId, QStringLiteral("BILLNO, RESERV4, SCRIPT, MCODE, BILLDATE"));
    // On an edit the list holds the refund itself, so its own ID stands as the picked row and
    // passes Save's check that something is picked.
    in.paymentId = m_ctx.entryId;
    in.billNo = q.value(0).toString().trimmed();
    // RESERV4 holds the amount as typed, while MATCH holds it negated: a refund of 250 has RESERV4
    // 250 and MATCH -250.
    in.amountText = AmountFromDb(q.value(1)).toSqlText();
    in.script = q.value(2).toString().trimmed();
    in.categoryId = q.value(3).toInt();
    in.date = KeyToDate(q.value(4).toString());
    return in;
}

std::vector<RefundRow> RefundEntry::Rows()
{
    TDataUtil &db = m_dat.Util();
    // Both queries must list the same columns in the same order, since the loop below reads them
    // by position.
    QSqlQuery q = m_ctx.isNew()
                      ? db.OpenQuery(QStringLiteral("SELECT ID, BILLDATE, BILLNO, SCRIPT, MATNAME, MCODE, MATCH, RESERV4, FLAGS FROM TB_BUDGET "
                                                    "WHERE R1ID=? AND R2ID=? AND FLAGS=? AND MATCH<>0 ORDER BY BILLDATE ASC, ID ASC"),
                                     {m_ctx.r1id, m_ctx.r2id, int(EntryKind::Payment)})
                      : db.OpenQuery(QStringLiteral("SELECT ID, BILLDATE, BILLNO, SCRIPT, MATNAME, MCODE, MATCH, RESERV4, FLAGS FROM TB_BUDGET "
                                                    "WHERE ID=?"),
                                     {m_ctx.entryId});
    std::vector<RefundRow> rows;
    while (q.next()) {
        RefundRow r;
        r.id = q.value(0).toInt();
        r.billDate = q.value(1).toString().trimmed();
        r.billNo = q.value(2).toString().trimmed();
        r.script = q.value(3).toString().trimmed();
        r.matName = q.value(4).toString().trimmed();
        r.mcode = q.value(5).toInt();
        // Column 8 is FLAGS. A payment shows MATCH, column 6; a refund shows RESERV4, column 7,
        // because its MATCH is negative.
        r.amount = AmountFromDb(q.value(q.value(8).toInt() == int(EntryKind::Payment) ? 6 : 7));
        rows.push_back(r);
    }
    return rows;
}

SaveResult RefundEntry::Save(const RefundInput &in)
{
    if (const SaveResult typed = CheckEntryInput(m_dat, in.date, {{in.amountText, InputText::AmountName, Field::Amount}}); !typed.ok)
        return typed;
    const Amount amount = TextToAmount(in.amountText);
    if (amount.isZero())
        return SaveResult::refused(RefundText::NoAmount, Field::Amount);
    if (in.paymentId < 1)
        return SaveResult::refused(RefundText::NoPayment, Field::Rows);
    if (in.categoryId < 1)
        return SaveResult::refused(RefundText::NoCategory, Field::Category, true);
    const SaveResult texts = CheckEntryTexts(in.billNo, in.script);
    if (!texts.ok)
        return texts;
    const QString date = DateToKey(in.date);
    TDataUtil &db = m_dat.Util();

    const SaveResult r = RunOperation(db, [&] {
        const QVariant name = db.Scalar(QStringLiteral("SELECT MNAME FROM TB_MATH WHERE ID=?"), {in.categoryId});
        if (!name.isValid())
            throw Refused(RefundText::CategoryGone, Field::Category);
        // The ledger row keeps its own copy of the category name, cut to 150 characters.
        const QString matName = name.toString().trimmed().left(150);
        LedgerWrite write(m_dat);
        EntryRow refund;
        refund.r1id = m_ctx.r1id;
        refund.r2id = m_ctx.r2id;
        refund.kind = EntryKind::ExpenseRefund;
        refund.billNo = in.billNo;
        refund.billDate = date;
        refund.script = in.script;
        refund.match = -amount;   // a refund is a negative expense
        refund.reserv4 = amount;
        refund.mcode = in.categoryId;
        refund.matName = matName;
        int id = m_ctx.entryId;
        if (id < 0) {
            // The payment may have been deleted or changed since the list was read, so it is
            // looked up again within the operation, with the same conditions as in Rows. An edit
            // skips this, as its paymentId is the refund.
            if (!db.HasRows(QStringLiteral("SELECT 1 FROM TB_BUDGET WHERE ID=? AND R1ID=? AND R2ID=? AND FLAGS=? AND MATCH<>0"),
                            {in.paymentId, m_ctx.r1id, m_ctx.r2id, int(EntryKind::Payment)}))
                throw Refused(RefundText::PaymentGone, Field::Rows);
            id = write.insertEntry(refund);
        } else {
            QSqlQuery q = OpenEntryRow(db, id, QStringLiteral("FLAGS, MCODE, MATCH"));
            if (q.value(0).toInt() != int(EntryKind::ExpenseRefund))
                throw DbError(QStringLiteral("รายการรหัส %1 ไม่ใช่รายการรับคืนเงินจ่ายไม่หมด").arg(id));
            const int oldCategory = q.value(1).toInt();
            const Amount oldMatch = AmountFromDb(q.value(2));
            q.finish();
            // the previous refund goes back to its category
            if (db.HasRows(QStringLiteral("SELECT 1 FROM TB_MATH WHERE ID=?"), {oldCategory}))
                write.chargeCategory(oldCategory, -oldMatch);
            write.updateEntry(id, refund, ColBill | ColMatch | ColReserv4 | ColCategory);
        }
        write.chargeCategory(in.categoryId, -amount);
        write.post(id);
        return id;
    });
    // Remembered only after success, so that saving again updates this row instead of inserting a
    // second refund.
    if (r.ok)
        m_ctx.entryId = r.id;
    return r;
}
