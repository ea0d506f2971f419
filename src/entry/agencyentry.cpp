/*
 * Saves and reloads the ledger entries for money deposited with the parent agency and later
 * withdrawn from it. A deposit owns one TB_GOVEN row, which holds the amount put in and the
 * running total drawn back; its ledger entry and every withdrawal from it point to that row
 * through RESERV3. Both Save methods check the typed input first, then run one operation that
 * reads the stored rows, writes the entry, adjusts TB_GOVEN, syncs the bank movement and posts. A
 * successful save puts the entry's id into the context, so the next Save on the same object edits
 * that entry instead of inserting another.
 */
#include "agencyentry.h"

#include "datfrm.h"
#include "format.h"
#include "inputrules.h"
#include "operation.h"
#include "posting.h"
#include "receiptentry.h"

#include <QSqlQuery>

namespace {

const QString kBankGone = QStringLiteral("ไม่พบบัญชีธนาคารที่เลือก อาจถูกลบไปแล้ว เลือกบัญชีใหม่");

// The texts every kind-4 entry checks.
SaveResult checkTexts(const QString &billNo, const QString &script, const QString &chequeNo)
{
    const SaveResult r = CheckEntryTexts(billNo, script);
    if (!r.ok)
        return r;
    // Measured after trimming, as movementFor also trims the number before it is stored, so
    // surrounding blanks don't count towards the 20.
    const QString m = TooLongMessage(QStringLiteral("เลขเช็ค"), chequeNo.trimmed(), 20);
    return m.isEmpty() ? r : SaveResult::refused(m, Field::Cheque);
}

// The typed amount, or the refusal of one that is 0 (or not a number) or below 0.
SaveResult checkAmount(const QString &text, const QString &zeroMessage, Amount *amount)
{
    *amount = TextToAmount(text);
    if (amount->isZero())
        return SaveResult::refused(zeroMessage, Field::Amount);
    if (amount->isNegative())
        return SaveResult::refused(AgencyText::NotPositive, Field::Amount);
    // The 0 is no row id; callers look only at ok and take the value from *amount.
    return SaveResult::saved(0);
}

// The ledger row of a kind-4 entry: a deposit (direction 0) or a withdrawal (1) of what
// was deposited (`kind`), on the cash side or the account `bankId`.
EntryRow transferRow(const EntryContext &ctx, const QString &billNo, const QString &date, const QString &script, int direction, int kind,
                     Amount amount, int bankId)
{
    // reserv3, the TB_GOVEN row id, is not set here: a new deposit learns it only after its own
    // insert, and a withdrawal sets it itself.
    EntryRow row;
    row.r1id = ctx.r1id;
    row.r2id = ctx.r2id;
    row.kind = EntryKind::AgencyTransfer;
    row.billNo = billNo;
    row.billDate = date;
    row.script = script;
    row.reserv1 = direction;
    row.reserv2 = kind;
    row.reserv4 = amount;
    // 0 stands for the cash side, with no bank account involved.
    row.flagx = bankId;
    return row;
}

// The movement of a kind-4 entry: money out of (deposit) or into (withdrawal) an account.
WantedMovement movementFor(int bankId, bool out, Amount amount, const QString &billNo, const QString &date, const QString &script,
                           const QString &chequeNo)
{
    WantedMovement want;
    // With no account chosen the request still goes to syncEntryMovement, but with wanted false,
    // so an entry switched from bank to cash passes through the same call.
    want.wanted = bankId > 0;
    want.bankId = bankId;
    want.billNo = billNo;
    want.billDate = date;
    want.script = script;
    (out ? want.pay : want.receive) = amount;
    want.writeCheque = true;
    want.chequeNo = chequeNo.trimmed();
    want.linkEntry = false;
    return want;
}

// The stored kind-4 entry being edited; refuses any other kind.
struct StoredTransfer {
    // RESERV1 is the direction (0 deposit, otherwise withdrawal) and RESERV3 the TB_GOVEN row the
    // entry belongs to.
    int reserv1 = 0;
    int reserv3 = 0;
    Amount amount;
};
// The direction is checked along with the kind, because deposits and withdrawals share one FLAGS
// value: a withdrawal's id given to the deposit form throws instead of being overwritten as a
// deposit.
StoredTransfer readTransfer(TDataUtil &db, int id, bool withdrawal)
{
    QSqlQuery q = OpenEntryRow(db, id, QStringLiteral("FLAGS, RESERV1, RESERV3, RESERV4"));
    if (q.value(0).toInt() != int(EntryKind::AgencyTransfer) || (q.value(1).toInt() != 0) != withdrawal)
        throw DbError(QStringLiteral("รายการรหัส %1 ไม่ใช่รายการ%2").arg(id).arg(withdrawal ? QStringLiteral("ถอนคืนจากต้นสังกัด")
                                                                                          : QStringLiteral("ส่งฝากต้นสังกัด")));
    return {q.value(1).toInt(), q.value(2).toInt(), AmountFromDb(q.value(3))};
}

// The account comes from the entry's first TB_DEPOSIT movement, and from the entry's own FLAGX
// only when it has none. An account that no longer exists becomes 0, so the form opens on the cash
// side rather than on a dead id.
int bankOfEntry(TDatFrm &dat, int entryId, int flagx)
{
    const QVariant bank = dat.Util().Scalar(QStringLiteral("SELECT FIRST 1 BKID FROM TB_DEPOSIT WHERE RESERV=? ORDER BY ID"), {entryId});
    const int id = bank.isValid() ? bank.toInt() : flagx;
    return BankExists(dat, id) ? id : 0;
}

// Picks the same first movement as bankOfEntry, so the cheque number and the account shown belong
// together.
QString chequeOfEntry(TDataUtil &db, int entryId)
{
    return db.Scalar(QStringLiteral("SELECT FIRST 1 CHECKNO FROM TB_DEPOSIT WHERE RESERV=? ORDER BY ID"), {entryId}).toString().trimmed();
}

// The texts, amount, date and account of a stored kind-4 entry; returns its RESERV2 and
// RESERV3.
template <class Input>
std::pair<int, int> loadTransfer(TDatFrm &dat, int entryId, Input &in)
{
    QSqlQuery q = OpenEntryRow(dat.Util(), entryId, QStringLiteral("BILLNO, RESERV4, SCRIPT, BILLDATE, RESERV2, RESERV3, FLAGX"));
    in.billNo = q.value(0).toString().trimmed();
    in.amountText = AmountFromDb(q.value(1)).toSqlText();
    in.script = q.value(2).toString().trimmed();
    in.date = KeyToDate(q.value(3).toString());
    const std::pair<int, int> reserv{q.value(4).toInt(), q.value(5).toInt()};
    const int flagx = q.value(6).toInt();
    // Every value has been copied out by now; the query is closed before the lookups below run
    // their own.
    q.finish();
    in.bankId = bankOfEntry(dat, entryId, flagx);
    // Without an account the cheque number stays as the input had it.
    if (in.bankId > 0)
        in.chequeNo = chequeOfEntry(dat.Util(), entryId);
    return reserv;
}

// Reads by position, so the indexes must follow the column order in kGovenColumns; a column added
// or moved there has to be changed here as well.
GovenRow govenAt(const QSqlQuery &q)
{
    GovenRow g;
    g.id = q.value(0).toInt();
    g.billDate = q.value(1).toString().trimmed();
    g.billNo = q.value(2).toString().trimmed();
    g.receive = AmountFromDb(q.value(3));
    g.withdrawal = AmountFromDb(q.value(4));
    g.wdate = q.value(5).toString().trimmed();
    g.wnumb = q.value(6).toString().trimmed();
    g.kind = q.value(7).toInt();
    return g;
}
const char *const kGovenColumns = "ID, BILLDATE, BILLNO, RECEIVE, WITHDRAWAL, WDATE, WNUMB, FLAGS1";

}  // namespace

QString AgencyText::KindName(int kind)
{
    // Any value other than the two named kinds reads as cash, the same fallback Description uses.
    switch (kind) {
    case AgencyCheque:
        return QStringLiteral("เช็คธนาคาร");
    case AgencyDocuments:
        return QStringLiteral("เอกสาร/ตั๋วสัญญา/ตราสารอื่น");
    default:
        return QStringLiteral("เงินสด");
    }
}

// ---- deposit --------------------------------------------------------------

AgencyDepositEntry::AgencyDepositEntry(TDatFrm &dat, const EntryContext &context) : m_dat(dat), m_ctx(context) {}

QString AgencyDepositEntry::Description(int kind, const QString &billNo, const QDate &date)
{
    const QString what = kind == AgencyCheque      ? QStringLiteral("เช็คธนาคาร")
                         : kind == AgencyDocuments ? QStringLiteral("เอกสารหรือตราสารอื่น")
                                                   : QStringLiteral("เงินสด");
    return QStringLiteral("ส่ง") + what + QStringLiteral("ฝากต้นสังกัด ตามเอกสารเลขที่ ") + billNo + QStringLiteral(" ลว.") +
           ThaiDateText(true, date);
}

AgencyDepositInput AgencyDepositEntry::Load()
{
    AgencyDepositInput in;
    in.date = QDate::currentDate();
    if (m_ctx.isNew())
        return in;
    // loadTransfer fills the other fields as it runs and hands back RESERV2 first. A stored value
    // outside 0..2 is clamped to the nearer end, so 7 loads as 2.
    in.kind = qBound(0, loadTransfer(m_dat, m_ctx.entryId, in).first, 2);
    return in;
}

SaveResult AgencyDepositEntry::Save(const AgencyDepositInput &in)
{
    if (const SaveResult typed = CheckEntryInput(m_dat, in.date, {{in.amountText, InputText::AmountName, Field::Amount}}); !typed.ok)
        return typed;
    Amount amount;
    const SaveResult typed = checkAmount(in.amountText, AgencyText::NoAmount, &amount);
    if (!typed.ok)
        return typed;
    const SaveResult texts = checkTexts(in.billNo, in.script, in.chequeNo);
    if (!texts.ok)
        return texts;
    // An unknown kind is saved as cash rather than refused.
    const int kind = in.kind >= AgencyCash && in.kind <= AgencyDocuments ? in.kind : AgencyCash;
    const QString date = DateToKey(in.date);
    TDataUtil &db = m_dat.Util();

    const SaveResult r = RunOperation(db, [&] {
        // Checked inside the operation, since the account may have been deleted after the form was
        // filled in.
        if (in.bankId > 0 && !BankExists(m_dat, in.bankId))
            throw Refused(kBankGone, Field::Bank);
        LedgerWrite write(m_dat);
        EntryRow deposit = transferRow(m_ctx, in.billNo, date, in.script, 0, kind, amount, in.bankId);
        int id = m_ctx.entryId;
        if (id < 0) {
            // The two rows refer to each other, so it takes three steps: insert the entry to get
            // its id, insert the TB_GOVEN row with that id in RESERV, then write the new row's id
            // back into the entry's RESERV3.
            id = write.insertEntry(deposit);
            const int row = db.InsertReturningId(QStringLiteral("INSERT INTO TB_GOVEN (R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, WITHDRAWAL, "
                                                                "WNUMB, WDATE, FLAGS1, FLAGS2, RESERV) "
                                                                "VALUES (?, ?, ?, ?, ?, %1, 0, '', '', ?, 0, ?) RETURNING ID")
                                                     .arg(QLatin1String(kAmountSql)),
                                                 {m_ctx.r1id, m_ctx.r2id, in.billNo, date, in.script, AmountParam(amount), kind, id});
            deposit.reserv3 = row;
            write.updateEntry(id, deposit, ColReserv3);
        } else {
            const StoredTransfer old = readTransfer(db, id, false);
            // Matching RESERV as well as ID proves the link in both directions before the row is
            // changed.
            QSqlQuery g = db.OpenQuery(QStringLiteral("SELECT WITHDRAWAL FROM TB_GOVEN WHERE ID=? AND RESERV=?"), {old.reserv3, id});
            if (!g.next())
                throw DbError(QStringLiteral("ไม่พบทะเบียนส่งฝากต้นสังกัดของรายการรหัส %1").arg(id));
            const Amount withdrawn = AmountFromDb(g.value(0));
            g.finish();
            // A deposit can't shrink below what has already been drawn from it: with 300
            // withdrawn, 250 is refused and 300 is accepted, leaving nothing to draw.
            if (amount < withdrawn)
                throw Refused(AgencyText::BelowWithdrawn.arg(MoneyText(withdrawn)), Field::Amount);
            // ColReserv3 is left out on purpose: deposit.reserv3 was not filled in on this path,
            // and the stored link must stay.
            write.updateEntry(id, deposit, ColBill | ColReserv2 | ColReserv4 | ColFlagx);
            db.QueryExecSQL(QStringLiteral("UPDATE TB_GOVEN SET BILLNO=?, BILLDATE=?, SCRIPT=?, RECEIVE=%1, FLAGS1=? WHERE ID=?")
                                .arg(QLatin1String(kAmountSql)),
                            {in.billNo, date, in.script, AmountParam(amount), kind, old.reserv3});
            // the withdrawals carry the kind of what they draw back
            EntryRow drawn;
            drawn.reserv2 = kind;
            // The deposit's own entry has the same RESERV3, so RESERV1<>0 keeps it out and leaves
            // just the withdrawals. Only ColReserv2 is written, so the blank fields of `drawn`
            // reach no row.
            for (int w : SelectIds(db, QStringLiteral("SELECT ID FROM TB_BUDGET WHERE RESERV3=? AND FLAGS=? AND RESERV1<>0"),
                                   {old.reserv3, int(EntryKind::AgencyTransfer)}))
                write.updateEntry(w, drawn, ColReserv2);
        }
        write.syncEntryMovement(id, m_ctx.r1id, m_ctx.r2id, movementFor(in.bankId, true, amount, in.billNo, date, in.script, in.chequeNo));
        write.post(id);
        return id;
    });
    if (r.ok)
        m_ctx.entryId = r.id;
    return r;
}

// ---- withdrawal -----------------------------------------------------------

AgencyWithdrawalEntry::AgencyWithdrawalEntry(TDatFrm &dat, const EntryContext &context) : m_dat(dat), m_ctx(context) {}

QString AgencyWithdrawalEntry::Description(const QString &billNo, const QDate &date)
{
    return QStringLiteral("ถอนการฝากจากต้นสังกัด เอกสารเลขที่ ") + billNo + QStringLiteral(" ลว.") + ThaiDateText(true, date);
}

AgencyWithdrawalInput AgencyWithdrawalEntry::Load()
{
    AgencyWithdrawalInput in;
    in.date = QDate::currentDate();
    if (m_ctx.isNew())
        return in;
    // The second value is RESERV3, the deposit row this withdrawal draws on.
    in.depositRowId = loadTransfer(m_dat, m_ctx.entryId, in).second;
    return in;
}

// A new withdrawal may choose among the deposits of its own R1ID and R2ID, newest first, including
// those already fully drawn. An existing one is offered just the deposit it was made against, as
// Save won't move it to another.
std::vector<GovenRow> AgencyWithdrawalEntry::Deposits()
{
    TDataUtil &db = m_dat.Util();
    std::vector<GovenRow> rows;
    QSqlQuery q;
    if (m_ctx.isNew()) {
        q = db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_GOVEN WHERE R1ID=? AND R2ID=? ORDER BY ID DESC").arg(QLatin1String(kGovenColumns)),
                         {m_ctx.r1id, m_ctx.r2id});
    } else {
        const QVariant row = db.Scalar(QStringLiteral("SELECT RESERV3 FROM TB_BUDGET WHERE ID=?"), {m_ctx.entryId});
        q = db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_GOVEN WHERE ID=?").arg(QLatin1String(kGovenColumns)), {row.toInt()});
    }
    while (q.next())
        rows.push_back(govenAt(q));
    return rows;
}

SaveResult AgencyWithdrawalEntry::Save(const AgencyWithdrawalInput &in)
{
    if (const SaveResult typed = CheckEntryInput(m_dat, in.date, {{in.amountText, InputText::AmountName, Field::Amount}}); !typed.ok)
        return typed;
    Amount amount;
    const SaveResult typed = checkAmount(in.amountText, AgencyText::BadWithdrawal, &amount);
    if (!typed.ok)
        return typed;
    // Needed for a new entry only; an edit ignores depositRowId and takes the row from the stored
    // entry.
    if (m_ctx.isNew() && in.depositRowId < 1)
        return SaveResult::refused(AgencyText::BadWithdrawal, Field::Rows);
    const SaveResult texts = checkTexts(in.billNo, in.script, in.chequeNo);
    if (!texts.ok)
        return texts;
    const QString date = DateToKey(in.date);
    TDataUtil &db = m_dat.Util();

    const SaveResult r = RunOperation(db, [&] {
        if (in.bankId > 0 && !BankExists(m_dat, in.bankId))
            throw Refused(kBankGone, Field::Bank);
        LedgerWrite write(m_dat);
        int id = m_ctx.entryId;
        write.entryBefore(id);
        // Stays at its defaults for a new withdrawal, so the sums below can use old.amount in both
        // cases.
        StoredTransfer old;
        int row = in.depositRowId;
        if (id >= 0) {
            old = readTransfer(db, id, true);
            row = old.reserv3;   // an edit stays on its deposit
        }
        QSqlQuery g = db.OpenQuery(QStringLiteral("SELECT RECEIVE, WITHDRAWAL, FLAGS1, R1ID, R2ID FROM TB_GOVEN WHERE ID=?"), {row});
        // A new withdrawal must also match the deposit's R1ID and R2ID; an edit needs only that
        // the row still exists.
        if (!g.next() || (id < 0 && (g.value(3).toInt() != m_ctx.r1id || g.value(4).toInt() != m_ctx.r2id)))
            throw Refused(AgencyText::DepositGone, Field::Rows);
        // What may be drawn counts this entry's earlier amount as given back. With 1000 deposited
        // and 400 withdrawn, 150 of it by this entry, the limit is 1000 - 400 + 150 = 750.
        const Amount held = AmountFromDb(g.value(0)) - AmountFromDb(g.value(1)) + old.amount;
        const int kind = g.value(2).toInt();
        g.finish();
        if (amount > held)
            throw Refused(AgencyText::BadWithdrawal, Field::Amount);
        EntryRow withdrawal = transferRow(m_ctx, in.billNo, date, in.script, 1, kind, amount, in.bankId);
        withdrawal.reserv3 = row;
        if (id < 0)
            id = write.insertEntry(withdrawal);
        else
            write.updateEntry(id, withdrawal, ColBill | ColReserv2 | ColReserv4 | ColFlagx);
        // Adds only the difference, so the total keeps the other withdrawals: changing 150 to 200
        // adds 50 and turns 400 into 450, and a reduction adds a negative amount. WNUMB and WDATE
        // hold the number and date of the withdrawal saved last, whichever that is.
        db.QueryExecSQL(QStringLiteral("UPDATE TB_GOVEN SET WITHDRAWAL=WITHDRAWAL+%1, WNUMB=?, WDATE=? WHERE ID=?").arg(QLatin1String(kAmountSql)),
                        {AmountParam(amount - old.amount), in.billNo, date, row});
        // Runs after the insert because the movement needs the entry's id; `false` makes it money
        // into the account.
        write.syncEntryMovement(id, m_ctx.r1id, m_ctx.r2id, movementFor(in.bankId, false, amount, in.billNo, date, in.script, in.chequeNo));
        write.post(id);
        return id;
    });
    if (r.ok)
        m_ctx.entryId = r.id;
    return r;
}
