/*
 * Keeps contract guarantees in TB_INSURE and writes a ledger entry for each movement of their
 * money. Changes run inside RunOperation, where the stored row is read afresh, Refused is thrown
 * if its state forbids the action, the row is changed, entries go through LedgerWrite and finish
 * posts them. An entry names its guarantee in RESERV3, while the row keeps its receiving entry in
 * BID. A part paid back becomes a row of its own that points to the original. Settle stands apart:
 * it adds a balancing row without an entry.
 */
#include "guaranteeregister.h"

#include "datfrm.h"
#include "format.h"
#include "inputrules.h"
#include "masterlists.h"
#include "operation.h"
#include "ledgerwrite.h"
#include "posting.h"

#include <QSqlQuery>

namespace {

// rowAt reads by position, so a column added or moved here has to move there too.
constexpr const char *kColumns =
    "ID, BID, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, SDATE, EDATE, WITHDATE, WITHNO, TBILL, RESERV, RESERV2, RESERV3";

// Null numbers and texts come out as 0 and empty, since toInt and toString convert them that way.
GuaranteeRow rowAt(const QSqlQuery &q)
{
    GuaranteeRow r;
    r.id = q.value(0).toInt();
    r.bid = q.value(1).toInt();
    r.billNo = q.value(2).toString().trimmed();
    r.billDate = q.value(3).toString().trimmed();
    r.script = q.value(4).toString().trimmed();
    r.receive = AmountFromDb(q.value(5));
    r.pay = AmountFromDb(q.value(6));
    r.sdate = q.value(7).toString().trimmed();
    r.edate = q.value(8).toString().trimmed();
    r.withDate = q.value(9).toString().trimmed();
    r.withNo = q.value(10).toString().trimmed();
    r.kind = q.value(11).toInt();
    r.status = q.value(12).toInt();
    r.origin = q.value(13).toInt();
    r.splitOf = q.value(14).toInt();
    return r;
}

// A key that gives no valid date yields empty text, so the scripts built from it keep their
// wording without a date.
QString shortDate(const QString &key)
{
    const QDate d = KeyToDate(key);
    return d.isValid() ? ThaiDateText(true, d) : QString();
}

// arg replaces each %1 in the statement, so one that holds two of them needs AmountParam twice
// among its values, as in PayBack.
QString amountSql(const char *sql)
{
    return QString::fromLatin1(sql).arg(QLatin1String(kAmountSql));
}

}  // namespace

GuaranteeRegister::GuaranteeRegister(TDatFrm &dat) : m_dat(dat), m_db(dat.Util()) {}

int GuaranteeRegister::Activity() const
{
    return m_dat.Settings.Insure;
}

QString GuaranteeRegister::ActivityText()
{
    const QVariant name = m_db.Scalar(QStringLiteral("SELECT RNAME FROM TB_REGIS1 WHERE ID=?"), {Activity()});
    return QStringLiteral("%1..%2").arg(Activity()).arg(name.toString().trimmed());
}

QString GuaranteeRegister::KindLabel(int kind)
{
    static const char *const labels[] = {"ไม่ได้ระบุ", "เงินสด", "ตั๋วสัญญาใช้เงิน", "เช็คธนาคาร"};
    // A code outside 0 to 3 falls back to the first label instead of reading past the array.
    return QString::fromUtf8(labels[kind >= 0 && kind <= 3 ? kind : 0]);
}

QString GuaranteeRegister::StatusLabel(int status)
{
    static const char *const labels[] = {"ไม่ทราบ", "ถืออยู่", "ฝากต้นสังกัด", "ถอนแล้ว"};
    return QString::fromUtf8(labels[status >= 0 && status <= 3 ? status : 0]);
}

// Date key of 1 October before the fiscal year: FiscalYear 2567 gives 25661001.
QString GuaranteeRegister::OpeningKey() const
{
    return QString::number(m_dat.FiscalYear - 1) + QStringLiteral("1001");
}

QString GuaranteeRegister::OpeningScript() const
{
    return QStringLiteral("ยอดยกมาจากปีงบประมาณ ") + QString::number(m_dat.FiscalYear - 1);
}

QString GuaranteeRegister::ReceiptScript(const QString &billNo, const QString &dateKey)
{
    return QStringLiteral("รับประกันสัญญา เลขที่ ") + billNo + QStringLiteral(" ลว.") + shortDate(dateKey);
}

QString GuaranteeRegister::SentScript(const QString &billNo, const QString &dateKey)
{
    return QStringLiteral("ส่งสัญญา เลขที่ ") + billNo + QStringLiteral(" ลว.") + shortDate(dateKey) + QStringLiteral(" ฝากต้นสังกัด");
}

QString GuaranteeRegister::WithdrawnScript(const QString &billNo, const QString &dateKey)
{
    return QStringLiteral("ถอนสัญญา เลขที่ ") + billNo + QStringLiteral(" ลว.") + shortDate(dateKey) + QStringLiteral(" จากต้นสังกัด");
}

QString GuaranteeRegister::PaidBackScript(const QString &billNo, const QString &dateKey)
{
    return QStringLiteral("ถอนสัญญา เลขที่ ") + billNo + QStringLiteral(" ลว.") + shortDate(dateKey);
}

std::vector<GuaranteeRow> GuaranteeRegister::Load()
{
    std::vector<GuaranteeRow> rows;
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_INSURE ORDER BY BILLDATE ASC, ID ASC").arg(QLatin1String(kColumns)));
    while (q.next())
        rows.push_back(rowAt(q));
    return rows;
}

std::optional<GuaranteeRow> GuaranteeRegister::Find(int id)
{
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_INSURE WHERE ID=?").arg(QLatin1String(kColumns)), {id});
    if (!q.next())
        return std::nullopt;
    return rowAt(q);
}

GuaranteeRegister::Held GuaranteeRegister::OpenSums()
{
    Held h;
    // In SQL, <> is not true for a null, so rows with a null RESERV are asked for separately.
    // toInt turns that null into 0, and the amount counts as cash.
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT RESERV, RECEIVE FROM TB_INSURE WHERE RESERV<>3 OR RESERV IS NULL"));
    while (q.next())
        (q.value(0).toInt() == GuaranteeDeposited ? h.goven : h.cash) += AmountFromDb(q.value(1));
    return h;
}

// Throws instead of returning a result, so a caller inside RunOperation can use the row at once.
GuaranteeRow GuaranteeRegister::require(int id)
{
    const std::optional<GuaranteeRow> row = Find(id);
    if (!row)
        throw Refused(GuaranteeText::Gone, Field::None);
    return *row;
}

// Adding, editing, sending, withdrawing and paying back ask for the activity's row first; Delete
// does without it.
void GuaranteeRegister::requireActivity()
{
    if (!m_db.HasRows(QStringLiteral("SELECT 1 FROM TB_REGIS1 WHERE ID=?"), {Activity()}))
        throw Refused(GuaranteeText::NoActivity, Field::None);
}

// RESERV1 and RESERV2 together name the movement: 1 or 2 with 1 is a receipt held in hand or at
// the agency, 0 with 2 a sending, 1 with 3 a withdrawal, and 2 with 3 or 4 a payment back out of
// the agency or out of hand. checkGuarantees reads the same pairs, so a new code must be known
// there too. Receipts fill receive and payments back fill match.
EntryRow GuaranteeRegister::entryRow(const QString &billNo, const QString &dateKey, const QString &script, int reserv1, int reserv2,
                                     int guarantee, Amount amount, Amount receive, Amount match)
{
    EntryRow row;
    row.r1id = Activity();
    row.kind = EntryKind::GuaranteeMovement;
    row.billNo = billNo;
    row.billDate = dateKey;
    row.script = script.left(200);
    row.receive = receive;
    row.match = match;
    row.reserv1 = reserv1;
    row.reserv2 = reserv2;
    row.reserv3 = guarantee;
    row.reserv4 = amount;
    return row;
}

// Last step of a change. entryId is -1 when there is no entry to name, as after a deletion.
void GuaranteeRegister::finish(LedgerWrite &write, int entryId)
{
    write.post(entryId);
    m_dat.NoteChange(entryId);
}

// Adds one guarantee row for money the activity holds beyond its open guarantees. Returns its ID,
// or 0 when nothing was added or the operation failed. With cash of 5000, no agency money and open
// guarantees of 4200, the row is for 800; on a second run the difference is zero and nothing is
// added.
int GuaranteeRegister::Settle()
{
    const SaveResult r = RunOperation(m_db, [&] {
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT CASH, GOVEN FROM TB_REGIS1 WHERE ID=?"), {Activity()});
        if (!q.next())
            return 0;
        const Amount cash = AmountFromDb(q.value(0)), goven = AmountFromDb(q.value(1));
        q.finish();
        const Held sums = OpenSums();
        const Amount missing = cash + goven - sums.cash - sums.goven;
        // Less held than the guarantees add up to cannot be made up by a guarantee row:
        // the check of the year reports it.
        if (missing.isZero() || missing.isNegative())
            return 0;
        const int opening = m_db.Scalar(QStringLiteral("SELECT FIRST 1 ID FROM TB_BUDGET WHERE R1ID=? AND R2ID=0 AND %1 ORDER BY ID").arg(KindIsSql(EntryKind::OpeningEntry)),
                                        {Activity()})
                                .toInt();
        return m_db.InsertReturningId(
            amountSql("INSERT INTO TB_INSURE (R1ID, R2ID, BID, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, SDATE, EDATE, WITHDATE, WITHNO, "
                      "TBILL, RESERV, RESERV2, RESERV3, RESERV4) VALUES (?, 0, ?, '', ?, ?, %1, 0, ?, '', '', '', 0, ?, 0, 0, 0) "
                      "RETURNING ID"),
            {Activity(), opening, OpeningKey(), OpeningScript(), AmountParam(missing), OpeningKey(),
             goven.isZero() ? GuaranteeHeld : GuaranteeDeposited});
    });
    return r.ok ? r.id : 0;
}

// Adds a guarantee when currentId is negative, otherwise edits that one. Typed fields are checked
// before the operation starts; what depends on stored rows is checked inside it.
SaveResult GuaranteeRegister::Save(int currentId, const GuaranteeInput &in)
{
    if (const SaveResult typed = CheckEntryInput(m_dat, in.date, {{in.amountText, InputText::AmountName, Field::Amount}}); !typed.ok)
        return typed;
    const Amount amount = TextToAmount(in.amountText);
    if (amount.isZero())
        return SaveResult::refused(GuaranteeText::NoAmount, Field::Amount);
    if (amount.isNegative())
        return SaveResult::refused(GuaranteeText::NegativeAmount, Field::Amount);
    if (in.billNo.trimmed().isEmpty())
        return SaveResult::refused(GuaranteeText::NoNumber, Field::BillNo);
    if (in.script.trimmed().isEmpty())
        return SaveResult::refused(GuaranteeText::NoOwner, Field::Name);
    // Both lengths are measured when the list is built, and the first failure in list order is
    // returned.
    for (const SaveResult &r : {CheckLength(m_db, QStringLiteral("TB_INSURE"), QStringLiteral("BILLNO"), QStringLiteral("ที่เอกสาร"),
                                            in.billNo, Field::BillNo),
                                CheckLength(m_db, QStringLiteral("TB_INSURE"), QStringLiteral("SCRIPT"), QStringLiteral("ชื่อคู่สัญญา"),
                                            in.script, Field::Name)})
        if (!r.ok)
            return r;
    const QString billNo = in.billNo.trimmed(), script = in.script.trimmed();
    const QString date = DateToKey(in.date), since = DateToKey(in.since), end = DateToKey(in.end);
    const int kind = in.kind >= 0 && in.kind <= 3 ? in.kind : 0;

    return RunOperation(m_db, [&] {
        requireActivity();
        if (currentId < 0) {
            // A code outside 0 to 2 becomes held, so a guarantee cannot be entered as already paid
            // back, which is 3.
            const int action = in.action >= 0 && in.action <= 2 ? in.action : GuaranteeHeld;
            // The entry needs the new guarantee's ID for RESERV3 and the row needs the entry's ID
            // for BID. So the row goes in with BID 0 and is updated once the entry exists. RESERV2
            // 1 marks it as entered here.
            const int id = m_db.InsertReturningId(
                amountSql("INSERT INTO TB_INSURE (R1ID, R2ID, BID, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, SDATE, EDATE, WITHDATE, "
                          "WITHNO, TBILL, RESERV, RESERV2, RESERV3, RESERV4) VALUES (?, 0, 0, ?, ?, ?, %1, 0, ?, ?, '', '', ?, ?, 1, 0, 0) "
                          "RETURNING ID"),
                {Activity(), billNo, date, script, AmountParam(amount), since, end, kind, action});
            // 2 records that the money went straight to the agency; checkGuarantees accepts that
            // in place of a sending entry.
            const int fund = action == GuaranteeDeposited ? 2 : 1;
            LedgerWrite write(m_dat, QStringLiteral("บันทึกเงินประกันสัญญา"));
            const int entry = write.insertEntry(entryRow(billNo, date, ReceiptScript(billNo, date), fund, 1, id, amount, amount, Amount()));
            m_db.QueryExecSQL(QStringLiteral("UPDATE TB_INSURE SET BID=? WHERE ID=?"), {entry, id});
            finish(write, entry);
            return id;
        }
        const GuaranteeRow old = require(currentId);
        if (!old.open())
            throw Refused(GuaranteeText::AlreadyPaid, Field::None);
        // the receipt entry of a guarantee entered here; carried and balancing rows came in
        // with the opening entry, which this register never changes
        const bool ownReceipt = old.bid > 0 && m_db.HasRows(QStringLiteral("SELECT 1 FROM TB_BUDGET WHERE ID=? AND %1 AND "
                                                                           "RESERV2=1 AND RESERV3=?").arg(KindIsSql(EntryKind::GuaranteeMovement)),
                                                            {old.bid, old.id});
        // Measured against what is still open, not against the sum first received. If 10000 came
        // in, 2500 was paid back and the open 7500 is changed to 8000, delta is 500: the row gets
        // 8000 and the receipt entry goes from 10000 to 10500.
        const Amount delta = amount - old.receive;
        // Without a receipt entry of its own there is no entry here to correct, so the amount has
        // to stay. The other details may still change.
        if (!ownReceipt && !delta.isZero())
            throw Refused(GuaranteeText::CarriedAmount, Field::Amount);
        m_db.QueryExecSQL(amountSql("UPDATE TB_INSURE SET BILLNO=?, BILLDATE=?, SCRIPT=?, SDATE=?, EDATE=?, RECEIVE=%1, TBILL=? WHERE ID=?"),
                          {billNo, date, script, since, end, AmountParam(amount), kind, old.id});
        LedgerWrite write(m_dat, QStringLiteral("แก้ไขเงินประกันสัญญา"));
        if (ownReceipt) {
            // The receipt took in the whole guarantee, parts paid back since included; the
            // sending and withdrawing entries moved what was open then: a changed amount
            // changes each of them by the same difference.
            EntryRow receipt;
            // Number, date and text are the fields set. The ColBill mask goes with them, so the
            // unset rest of receipt is not meant for the entry; the amounts follow by difference.
            receipt.billNo = billNo;
            receipt.billDate = date;
            receipt.script = ReceiptScript(billNo, date);
            write.updateEntry(old.bid, receipt, ColBill);
            write.addToEntry(old.bid, ColReserv4 | ColReceive, delta);
            // RESERV2 3 is shared by withdrawals and payments back out of the agency. Asking for
            // RESERV1 1 keeps the latter out, since what was paid back does not change with the
            // open amount.
            if (!delta.isZero())
                for (int moved : SelectIds(m_db, QStringLiteral("SELECT ID FROM TB_BUDGET WHERE %1 AND R1ID=? AND RESERV3=? AND "
                                                                  "(RESERV2=2 OR (RESERV2=3 AND RESERV1=1))").arg(KindIsSql(EntryKind::GuaranteeMovement)),
                                           {Activity(), old.id}))
                    write.addToEntry(moved, ColReserv4, delta);
        }
        finish(write, ownReceipt ? old.bid : -1);
        return old.id;
    });
}

// Removes a guarantee together with its movement entries and the parts split from it. Deleting a
// part alone returns its money to the original: 2500 added to an open 7500 makes 10000 again.
SaveResult GuaranteeRegister::Delete(int id)
{
    return RunOperation(m_db, [&] {
        const GuaranteeRow row = require(id);
        if (row.splitOf > 0 && row.splitOf != row.id) {
            // a part paid back: its money goes back to the guarantee it came from
            if (const std::optional<GuaranteeRow> origin = Find(row.splitOf)) {
                // The money can go back to an open guarantee alone; raising RECEIVE on a paid one
                // would part it from its PAY.
                if (!origin->open())
                    throw Refused(GuaranteeText::SplitOfPaid, Field::None);
                m_db.QueryExecSQL(amountSql("UPDATE TB_INSURE SET RECEIVE=RECEIVE+%1 WHERE ID=?"), {AmountParam(row.receive), origin->id});
            }
        }
        std::vector<int> ids{id};
        // Parts go with their original, as their RESERV3 would otherwise name a missing row. The
        // IDs are gathered before any row is deleted, and ID<>? keeps a row that names itself from
        // being listed twice.
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID FROM TB_INSURE WHERE RESERV3=? AND ID<>?"), {id, id});
        while (q.next())
            ids.push_back(q.value(0).toInt());
        q.finish();
        LedgerWrite write(m_dat, QStringLiteral("ลบเงินประกันสัญญา"));
        for (int g : ids) {
            // Limited to guarantee movements, so the opening entry behind a carried guarantee
            // stays in the ledger.
            for (int entry : SelectIds(m_db, QStringLiteral("SELECT ID FROM TB_BUDGET WHERE %1 AND R1ID=? AND RESERV3=?").arg(KindIsSql(EntryKind::GuaranteeMovement)), {Activity(), g}))
                write.deleteEntry(entry);
            m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_INSURE WHERE ID=?"), {g});
        }
        finish(write, -1);
        return id;
    });
}

// Switches an open guarantee between hand and agency: status 2 is withdrawn, and another open
// status is sent. The amount is what is open now, so after a part was paid back just the rest
// moves.
SaveResult GuaranteeRegister::SendOrWithdraw(int id)
{
    return RunOperation(m_db, [&] {
        requireActivity();
        const GuaranteeRow row = require(id);
        if (!row.open())
            throw Refused(GuaranteeText::AlreadyPaid, Field::None);
        LedgerWrite write(m_dat, QStringLiteral("นำส่ง/ถอนเงินประกันสัญญา"));
        int entry;
        if (row.status == GuaranteeDeposited) {
            m_db.QueryExecSQL(QStringLiteral("UPDATE TB_INSURE SET RESERV=1 WHERE ID=?"), {id});
            // receive and match are zero here and in the sending entry, because the money changes
            // its place without coming in or going out. The entry takes the guarantee's own number
            // and date.
            entry = write.insertEntry(entryRow(row.billNo, row.billDate, WithdrawnScript(row.billNo, row.billDate), 1, 3, id, row.receive,
                                               Amount(), Amount()));
        } else {
            m_db.QueryExecSQL(QStringLiteral("UPDATE TB_INSURE SET RESERV=2 WHERE ID=?"), {id});
            entry = write.insertEntry(
                entryRow(row.billNo, row.billDate, SentScript(row.billNo, row.billDate), 0, 2, id, row.receive, Amount(), Amount()));
        }
        finish(write, entry);
        return id;
    });
}

// Pays back the open amount in full or in part. The result names the row that stands for the paid
// money: the guarantee itself when paid in full, otherwise the new part.
SaveResult GuaranteeRegister::PayBack(int id, const PayBackInput &in)
{
    if (const SaveResult typed = CheckEntryInput(m_dat, in.date, {{in.amountText, InputText::AmountName, Field::Amount}}); !typed.ok)
        return typed;
    const Amount amount = TextToAmount(in.amountText);
    if (amount.isZero() || amount.isNegative())
        return SaveResult::refused(GuaranteeText::PayBackZero, Field::Amount);
    const SaveResult length = CheckLength(m_db, QStringLiteral("TB_INSURE"), QStringLiteral("WITHNO"), QStringLiteral("เลขเอกสารถอน"),
                                          in.withNo, Field::Number);
    if (!length.ok)
        return length;
    const QString withNo = in.withNo.trimmed(), date = DateToKey(in.date);
    return RunOperation(m_db, [&] {
        requireActivity();
        const GuaranteeRow row = require(id);
        if (!row.open())
            throw Refused(GuaranteeText::AlreadyPaid, Field::None);
        if (amount > row.receive)
            throw Refused(GuaranteeText::PayBackOver, Field::Amount);
        int paid = row.id;
        // Paying 2500 of 10000 lowers the original to 7500 and leaves its status alone. The new
        // row has RECEIVE and PAY of 2500, status 3 and the original's ID in RESERV3, which Delete
        // uses to undo the split.
        if (amount != row.receive) {
            // the rest stays open; the paid part keeps the contract's details
            m_db.QueryExecSQL(amountSql("UPDATE TB_INSURE SET RECEIVE=RECEIVE-%1 WHERE ID=?"), {AmountParam(amount), row.id});
            paid = m_db.InsertReturningId(
                amountSql("INSERT INTO TB_INSURE (R1ID, R2ID, BID, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, SDATE, EDATE, WITHDATE, WITHNO, "
                          "TBILL, RESERV, RESERV2, RESERV3, RESERV4) VALUES (?, 0, ?, ?, ?, ?, %1, %1, ?, ?, ?, ?, ?, 3, 0, ?, 0) "
                          "RETURNING ID"),
                {Activity(), row.bid, row.billNo, row.billDate, row.script, AmountParam(amount), AmountParam(amount), row.sdate,
                 row.edate, date, withNo, row.kind, row.id});
        } else {
            // The amount equals RECEIVE on this path, so PAY covers the row exactly and no second
            // row is needed.
            m_db.QueryExecSQL(amountSql("UPDATE TB_INSURE SET WITHDATE=?, PAY=%1, WITHNO=?, RESERV=3 WHERE ID=?"),
                              {date, AmountParam(amount), withNo, row.id});
        }
        LedgerWrite write(m_dat, QStringLiteral("คืนเงินประกันสัญญา"));
        // row was read before the update, so its status still tells where the money lay. The entry
        // names paid, not id, so that the amount agrees with the PAY of the row it belongs to, as
        // checkGuarantees expects.
        const int entry = write.insertEntry(entryRow(withNo, date, PaidBackScript(row.billNo, row.billDate), 2,
                                                     row.status == GuaranteeDeposited ? 3 : 4, paid, amount, Amount(), amount));
        finish(write, entry);
        return paid;
    });
}
