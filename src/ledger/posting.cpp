/*
 * Keeps stored running balances and totals in step with the ledger entries, bank movements and
 * state revenue rows behind them. There are two ways: a full walk recomputes the balances from the
 * rows, while posting by difference shifts only the rows after a changed one and then places the
 * changed row itself. For a difference the caller reads a row's place, writes its change, and
 * hands over the old place with the ID; the new state is read back here. Where an opening row is
 * involved or a stored balance is missing, the difference falls back to the full walk. The
 * database is the only state the two ways share, so a stored balance left wrong by one becomes the
 * starting point of the next.
 */
#include "posting.h"

#include "datfrm.h"
#include "format.h"
#include "placeorder.h"

#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

Amount amountAt(const QSqlQuery &q, int column)
{
    return AmountFromDb(q.value(column));
}

// Opening a year re-totals the activity its seed moved entries onto, whoever opens it.
[[maybe_unused]] const bool g_openingRetotalInstalled = [] {
    // Runs while the program's static objects are set up, so no call is needed to install it. It
    // passes -1 as the selected entry, since a re-total made on opening a year has no entry of its
    // own to select.
    TDatFrm::SetActivityRetotal([](TDatFrm &dat, int r1id, int r2id) { Ledger(dat).RecalcActivity(r1id, r2id, -1); });
    return true;
}();

}  // namespace

// Bit i stands for the i-th of three neighbouring columns starting at `cashColumn`, in the order
// cash, bank, state funds: with the first and third null the mask is 1 + 4 = 5, and 0 means that
// all three are stored.
unsigned FundNullColumns(const QSqlQuery &q, int cashColumn)
{
    unsigned mask = 0;
    for (int i = 0; i < 3; ++i)
        if (q.value(cashColumn + i).isNull())
            mask |= 1u << i;
    return mask;
}

// Reads by position, so the query must select kLedgerColumns first and in that order. A column
// added to that list shifts the positions here and also the two that ReadEntryPlace reads behind
// it.
LedgerRow LedgerRowAt(const QSqlQuery &q)
{
    LedgerRow r;
    r.id = q.value(0).toInt();
    r.r2id = q.value(1).toInt();
    r.effect.flags = q.value(2).toInt();
    r.effect.reserv1 = q.value(3).toInt();
    r.effect.reserv2 = q.value(4).toInt();
    r.effect.reserv4 = amountAt(q, 5);
    r.effect.receive = amountAt(q, 6);
    r.effect.debt = amountAt(q, 7);
    r.effect.match = amountAt(q, 8);
    r.effect.flagx = q.value(9).toInt();
    r.stored = {amountAt(q, 10), amountAt(q, 11), amountAt(q, 12)};
    r.nullColumns = FundNullColumns(q, 10);
    r.storedNull = r.nullColumns != 0;
    return r;
}

// A negative `r2id` reads the rows of the main activity and all its sub-activities mixed together
// in date order; 0 reads only the rows booked on the main activity itself. RunActivity relies on
// the date and ID order given here.
std::vector<LedgerRow> ReadLedgerRows(TDataUtil &db, int r1id, int r2id)
{
    QString sql = QStringLiteral("SELECT %1 FROM TB_BUDGET WHERE R1ID=?").arg(QLatin1String(kLedgerColumns));
    QVariantList binds{r1id};
    if (r2id >= 0) {
        sql += QStringLiteral(" AND R2ID=?");
        binds << r2id;
    }
    sql += QStringLiteral(" ORDER BY BILLDATE ASC, ID ASC");
    QSqlQuery q = db.OpenQuery(sql, binds);
    std::vector<LedgerRow> rows;
    while (q.next())
        rows.push_back(LedgerRowAt(q));
    return rows;
}

// Walks the rows in the order given, which must be date then ID. With an opening row storing 100
// cash, an entry adding 50 and one taking 30, `running` becomes 100, 150, 120 and the result is
// 120. Without an opening row the walk starts from empty funds.
Funds RunActivity(const std::vector<const LedgerRow *> &rows, std::vector<Funds> *running)
{
    Funds f;
    const LedgerRow *opening = nullptr;
    // The opening row with the lowest ID gives the start wherever its date puts it in the list;
    // further opening rows do not add to the balance.
    for (const LedgerRow *r : rows)
        if (KindOf(r->effect) == EntryKind::OpeningEntry && (!opening || r->id < opening->id))
            opening = r;
    if (opening)
        f = opening->stored;
    if (running)
        running->assign(rows.size(), Funds());
    for (size_t i = 0; i < rows.size(); ++i) {
        const LedgerRow *r = rows[i];
        if (KindOf(r->effect) == EntryKind::OpeningEntry) {
            if (running)
                (*running)[i] = r->stored;   // opening rows hold the opening balances themselves
            continue;
        }
        ApplyEntry(f, r->effect);
        if (running)
            (*running)[i] = f;
    }
    return f;
}

// Each row is dressed as a revenue entry's effect so that ApplyEntry, the rule used for ledger
// entries, also decides which fund a revenue row moves. The order of the rows is not looked at, as
// only the sum is returned.
Funds RevenueFunds(const std::vector<RevenueRow> &rows)
{
    Funds f;
    for (const RevenueRow &r : rows) {
        EntryEffect e;
        e.flags = int(EntryKind::RevenueMovement);
        e.reserv1 = r.bd1;
        e.reserv2 = r.bd2;
        e.reserv4 = r.r4;
        ApplyEntry(f, e);
    }
    return f;
}

Ledger::Ledger(TDatFrm &dat) : m_dat(dat), m_db(dat.Util()) {}

// The table name goes into the SQL text itself while the ID is bound, so callers pass fixed names.
// Throwing here ends the caller's operation before its own tx.commit() is reached.
void Ledger::requireRow(const char *table, int id, const QString &what)
{
    if (!m_db.HasRows(QStringLiteral("SELECT 1 FROM %1 WHERE ID=?").arg(QLatin1String(table)), {id}))
        throw DbError(QStringLiteral("ไม่พบ%1 รหัส %2 (อาจถูกลบไปแล้ว)").arg(what).arg(id));
}

// Expects the rows of one activity in walking order and returns its closing funds. Storing those
// as the activity's total is left to the caller.
Funds Ledger::retotalRows(const std::vector<const LedgerRow *> &rows)
{
    std::vector<Funds> running;
    const Funds total = RunActivity(rows, &running);
    RowUpdates update(m_db, QStringLiteral("TB_BUDGET"), {QStringLiteral("CASH"), QStringLiteral("BANK"), QStringLiteral("GOVEN")},
                      "RetotalActivity");
    for (size_t i = 0; i < rows.size(); ++i) {
        const LedgerRow *r = rows[i];
        // Opening rows are the source of the start and are never rewritten. A row with a null
        // balance is written even if the value read for it equals the computed one, since
        // otherwise the null would stay and later postings could not start from it.
        if (KindOf(r->effect) == EntryKind::OpeningEntry || (!r->storedNull && r->stored == running[i]))
            continue;
        update.add(r->id, {running[i].cash, running[i].bank, running[i].goven});
        ++rowsWritten;
    }
    // add() sends only full batches, so the last rows wait in memory until this call.
    update.flush();
    return total;
}

// Rewrites the balances of the entries only: the totals in TB_REGIS1 and TB_REGIS2 stay as they
// are and no turn is taken here. `r2id` should name one activity, because a negative value would
// run all sub-activities as a single balance.
Funds Ledger::RetotalActivity(int r1id, int r2id)
{
    TDataUtil::Transaction tx(m_db);
    const std::vector<LedgerRow> rows = ReadLedgerRows(m_db, r1id, r2id);
    std::vector<const LedgerRow *> ptrs;
    ptrs.reserve(rows.size());
    for (const LedgerRow &r : rows)
        ptrs.push_back(&r);
    const Funds f = retotalRows(ptrs);
    tx.commit();
    return f;
}

// With a sub-activity given, all sub-activities of the main one are walked, because the main total
// is the sum of theirs and cannot be built from one alone. With `r2id` 0 only the rows booked on
// the main activity are read and their closing funds become its total.
void Ledger::RecalcActivity(int r1id, int r2id, int selectId)
{
    TDataUtil::Transaction tx(m_db);
    // The turn comes before the rows are read; a walk over rows read earlier could write balances
    // that miss an entry posted in between.
    m_db.TakeTurns({TDataUtil::Turn(TDataUtil::TurnOn::Activity, r1id)});
    // the main activity's row is written first, changed or not: two desks re-walking or
    // posting into one activity meet on it (see moveTotals)
    if (m_db.QueryExecSQL(QStringLiteral("UPDATE TB_REGIS1 SET CASH=CASH WHERE ID=?"), {r1id}) != 1)
        throw DbError(QStringLiteral("ไม่พบกิจกรรมหลัก รหัส %1 (อาจถูกลบไปแล้ว)").arg(r1id));
    if (r2id != 0)
        requireRow("TB_REGIS2", r2id, QStringLiteral("กิจกรรมย่อย"));
    RecalcMainFromRows(r1id, r2id != 0, ReadLedgerRows(m_db, r1id, r2id != 0 ? -1 : 0));
    m_dat.NoteChange(selectId);
    tx.commit();
}

// `rows` must match the mode: every row of the main activity when walking per sub-activity, only
// those with R2ID 0 otherwise. Per sub-activity, rows whose R2ID has no TB_REGIS2 row under this
// main activity count in no total.
void Ledger::RecalcMainFromRows(int r1id, bool perSubActivity, const std::vector<LedgerRow> &rows)
{
    TDataUtil::Transaction tx(m_db);
    QSqlQuery main = m_db.OpenQuery(QStringLiteral("SELECT CASH, BANK, GOVEN FROM TB_REGIS1 WHERE ID=?"), {r1id});
    if (!main.next())
        throw DbError(QStringLiteral("ไม่พบกิจกรรมหลัก รหัส %1 (อาจถูกลบไปแล้ว)").arg(r1id));
    const Funds storedMain{amountAt(main, 0), amountAt(main, 1), amountAt(main, 2)};
    const bool mainNull = main.value(0).isNull() || main.value(1).isNull() || main.value(2).isNull();
    main.finish();

    // Splitting the list keeps the order of the rows within each sub-activity, so the combined
    // read needs no second sort. The pointers refer to the caller's `rows`, which has to outlive
    // the walk.
    std::map<int, std::vector<const LedgerRow *>> bySub;
    for (const LedgerRow &r : rows)
        bySub[r.r2id].push_back(&r);
    Funds totals;
    if (perSubActivity) {
        QSqlQuery subs = m_db.OpenQuery(QStringLiteral("SELECT ID, CASH, BANK, GOVEN FROM TB_REGIS2 WHERE R1ID=? ORDER BY ID ASC"),
                                        {r1id});
        struct Sub { int id; Funds stored; bool isNull; };
        std::vector<Sub> list;
        while (subs.next())
            list.push_back({subs.value(0).toInt(), {amountAt(subs, 1), amountAt(subs, 2), amountAt(subs, 3)},
                            subs.value(1).isNull() || subs.value(2).isNull() || subs.value(3).isNull()});
        subs.finish();
        QSqlQuery update;
        bool prepared = false;
        for (const Sub &s : list) {
            // A sub-activity without rows gets an empty list here and so closes at zero; a total
            // left over from entries since deleted is thereby cleared.
            const Funds f = retotalRows(bySub[s.id]);
            totals += f;
            if (!s.isNull && f == s.stored)
                continue;
            if (!prepared) {
                // arg() fills every %1 with the same amount expression, so the three columns need
                // three bound values, followed by the ID. The statement is prepared at the first
                // sub-activity that differs and then reused.
                update = m_db.Prepare(QStringLiteral("UPDATE TB_REGIS2 SET CASH=%1, BANK=%1, GOVEN=%1 WHERE ID=?")
                                          .arg(QLatin1String(kAmountSql)));
                prepared = true;
            }
            update.addBindValue(AmountParam(f.cash));
            update.addBindValue(AmountParam(f.bank));
            update.addBindValue(AmountParam(f.goven));
            update.addBindValue(s.id);
            m_db.Exec(update, "RecalcActivity");
        }
    } else {
        totals = retotalRows(bySub[0]);
    }
    // Sub-activities closing at 100 and 250 give the main activity 350. The row is left alone when
    // it already holds that sum, and written when any of its three columns is null.
    if (mainNull || totals != storedMain) {
        m_db.QueryExecSQL(QStringLiteral("UPDATE TB_REGIS1 SET CASH=%1, BANK=%1, GOVEN=%1 WHERE ID=?").arg(QLatin1String(kAmountSql)),
                          {AmountParam(totals.cash), AmountParam(totals.bank), AmountParam(totals.goven), r1id});
    }
    tx.commit();
}

// A zero amount leaves the account untouched and unwalked. To have the movements walked without
// moving the balance, RefreshBankMovements is the one to call.
void Ledger::PostBankMovement(int bkid, Amount delta)
{
    if (!delta.isZero())
        postBank(bkid, delta);
}

void Ledger::RefreshBankMovements(int bkid)
{
    postBank(bkid, Amount());
}

// Here the account's own balance is the fixed point and the movements are fitted to it, the
// reverse of the ledger walk. The movement behind `delta` must already be inserted, changed or
// deleted in TB_DEPOSIT, or the difference ends up in the account's opening row.
void Ledger::postBank(int bkid, Amount delta)
{
    TDataUtil::Transaction tx(m_db);
    m_db.TakeTurns({TDataUtil::Turn(TDataUtil::TurnOn::BankAccount, bkid)});
    QSqlQuery acc = m_db.OpenQuery(QStringLiteral("SELECT BALANCE FROM TB_BANK WHERE ID=?"), {bkid});
    if (!acc.next())
        throw DbError(QStringLiteral("ไม่พบบัญชีธนาคาร รหัส %1 (อาจถูกลบไปแล้ว)").arg(bkid));
    const Amount newBalance = amountAt(acc, 0) + delta;
    acc.finish();
    // written even when unchanged, so that two desks re-walking one account meet here
    m_db.QueryExecSQL(QStringLiteral("UPDATE TB_BANK SET BALANCE=%1 WHERE ID=?").arg(QLatin1String(kAmountSql)),
                      {AmountParam(newBalance), bkid});

    struct Move { int id; int reserv; Amount receive, pay, balance; bool isNull; };
    std::vector<Move> moves;
    // newest first; the opening row stands before every movement, whatever its date and ID
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, RESERV, RECEIVE, PAY, BALANCE FROM TB_DEPOSIT WHERE BKID=? "
                                                "ORDER BY CASE WHEN RESERV<0 THEN 1 ELSE 0 END, BILLDATE DESC, ID DESC"),
                                 {bkid});
    while (q.next())
        moves.push_back({q.value(0).toInt(), q.value(1).toInt(), amountAt(q, 2), amountAt(q, 3), amountAt(q, 4),
                         q.value(4).isNull()});
    q.finish();

    // the movements run back from the balance to the account's start; any start but zero
    // is carried by exactly one opening row (the oldest), which keeps its ID and is written
    // only when its amount changes
    QSqlQuery update = m_db.Prepare(QStringLiteral("UPDATE TB_DEPOSIT SET BALANCE=%1 WHERE ID=?").arg(QLatin1String(kAmountSql)));
    auto setBalance = [&](const Move &m, Amount balance) {
        if (!m.isNull && m.balance == balance)
            return;
        update.addBindValue(AmountParam(balance));
        update.addBindValue(m.id);
        m_db.Exec(update, "PostBankMovement");
    };
    // Going back in time, each movement is given the balance after it and then undone. With a new
    // balance of 1200, the newest movement, 200 received, stores 1200 and leaves 1000; the one
    // before, 300 paid, stores 1000 and leaves 1300, which is the account's start.
    Amount running = newBalance;
    for (const Move &m : moves)
        if (m.reserv >= 0) {
            setBalance(m, running);
            running = running - m.receive + m.pay;
        }
    // The query put the opening rows at the end, newest first, so the list is read backwards to
    // meet the oldest first. A start of zero deletes them all. A row inserted below gets RESERV
    // -1, which makes the next walk take it for an opening row, and is dated the first of October
    // of the year before FiscalYear.
    bool openingKept = false;
    // from the end: the opening rows, oldest first
    for (auto m = moves.rbegin(); m != moves.rend() && m->reserv < 0; ++m) {
        if (running.isZero() || openingKept) {
            m_db.QueryExecSQL(QStringLiteral("DELETE FROM TB_DEPOSIT WHERE ID=?"), {m->id});
            continue;
        }
        setBalance(*m, running);
        openingKept = true;
    }
    // a start no opening row carries yet (an overdraft, say) gets one
    if (!running.isZero() && !openingKept)
        m_db.QueryExecSQL(QStringLiteral("INSERT INTO TB_DEPOSIT (BKID, R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, "
                                         "BALANCE, RESERV, CHECKNO, USECHECK, PAYCHECK) "
                                         "VALUES (?, 0, 0, ' ', ?, ?, 0, 0, %1, -1, ' ', 0, 0)").arg(QLatin1String(kAmountSql)),
                          {bkid, QStringLiteral("%1").arg(m_dat.FiscalYear - 1, 4, 10, QLatin1Char('0')) + QStringLiteral("1001"),
                           QStringLiteral("ยอดยกมา"), AmountParam(running)});
    tx.commit();
}

// Adds to the stored balance rather than recomputing it, so the same amount posted twice counts
// twice; a negative `delta` takes an amount back. The category must exist even when the amount is
// zero.
void Ledger::PostCategoryAmount(int mcode, Amount delta)
{
    TDataUtil::Transaction tx(m_db);
    m_db.TakeTurns({TDataUtil::Turn(TDataUtil::TurnOn::Category, mcode)});
    requireRow("TB_MATH", mcode, QStringLiteral("หมวดรายจ่าย"));
    if (!delta.isZero())
        m_db.QueryExecSQL(QStringLiteral("UPDATE TB_MATH SET BALANCE=BALANCE+%1 WHERE ID=?").arg(QLatin1String(kAmountSql)),
                          {AmountParam(delta), mcode});
    tx.commit();
}

// One pass keeps two running balances: BALANCE over all revenue rows and SBALANCE over those of
// type `rid`. With 100 received for type 1, 40 for type 2 and 30 paid from type 1, recalculating
// type 1 gives BALANCE 100, 140, 110, SBALANCE 100 and 70 on its own two rows, and 70 as the
// type's balance.
void Ledger::RecalcRevenue(int rid)
{
    TDataUtil::Transaction tx(m_db);
    // every revenue row runs in one balance: the register is one turn
    m_db.TakeTurns({TDataUtil::Turn(TDataUtil::TurnOn::Revenue, 1)});
    requireRow("TB_RREWD", rid, QStringLiteral("ประเภทเงินรายได้แผ่นดิน"));
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, RID, RECEIVE, PAY, BALANCE, SBALANCE FROM TB_RDETAIL "
                                                "ORDER BY BILLDATE ASC, ID ASC"));
    struct Row { int id; int rid; Amount in, out, balance, sbalance; bool balanceNull, sbalanceNull; };
    std::vector<Row> rows;
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toInt(), amountAt(q, 2), amountAt(q, 3), amountAt(q, 4),
                        amountAt(q, 5), q.value(4).isNull(), q.value(5).isNull()});
    q.finish();
    Amount all, own;
    QSqlQuery setBoth = m_db.Prepare(QStringLiteral("UPDATE TB_RDETAIL SET BALANCE=%1, SBALANCE=%1 WHERE ID=?").arg(QLatin1String(kAmountSql)));
    // Rows of other types get this statement, which leaves their SBALANCE alone: only `own` of the
    // requested type is known in this pass.
    QSqlQuery setAll = m_db.Prepare(QStringLiteral("UPDATE TB_RDETAIL SET BALANCE=%1 WHERE ID=?").arg(QLatin1String(kAmountSql)));
    for (const Row &r : rows) {
        all += r.in - r.out;
        if (r.rid == rid) {
            own += r.in - r.out;
            if (r.balanceNull || r.sbalanceNull || r.balance != all || r.sbalance != own) {
                setBoth.addBindValue(AmountParam(all));
                setBoth.addBindValue(AmountParam(own));
                setBoth.addBindValue(r.id);
                m_db.Exec(setBoth, "RecalcRevenue");
            }
        } else if (r.balanceNull || r.balance != all) {
            setAll.addBindValue(AmountParam(all));
            setAll.addBindValue(r.id);
            m_db.Exec(setAll, "RecalcRevenue");
        }
    }
    m_db.QueryExecSQL(QStringLiteral("UPDATE TB_RREWD SET BALANCE=%1 WHERE ID=?").arg(QLatin1String(kAmountSql)),
                      {AmountParam(own), rid});
    tx.commit();
}

// Takes the first column of the query, in the query's order. A null there comes out as 0, since
// toInt() yields 0 for it.
std::vector<int> SelectIds(TDataUtil &db, const QString &sql, const QVariantList &binds)
{
    std::vector<int> ids;
    QSqlQuery q = db.OpenQuery(sql, binds);
    while (q.next())
        ids.push_back(q.value(0).toInt());
    return ids;
}

// The movement is not passed in but taken as the last ID of TB_DEPOSIT, so this belongs directly
// after its insert. Posting the account first could put another row in between, as postBank may
// insert an opening row.
void Ledger::LinkLastDeposit(int entryId)
{
    const qint64 id = m_db.LastID(QStringLiteral("TB_DEPOSIT"));
    m_db.QueryExecSQL(QStringLiteral("UPDATE TB_BUDGET SET RESERV2=? WHERE ID=?"), {id, entryId});
}

// ---- posting by difference ------------------------------------------------------

namespace {

// Applying the effect to empty funds gives the amount the entry moves. Posting by difference rests
// on this being the same whatever the balance before it, so a rule in ApplyEntry that looked at
// the current funds would break it.
Funds fundsOf(const EntryEffect &e)
{
    Funds f;
    ApplyEntry(f, e);
    return f;
}

Funds negated(const Funds &f)
{
    return {-f.cash, -f.bank, -f.goven};
}

// A place that does not exist still carries a default effect, so its kind may be looked at only
// after `exists`.
bool isOpening(const EntryPlace &p)
{
    return p.exists && KindOf(p.effect) == EntryKind::OpeningEntry;
}

using Activity = std::pair<int, int>;
Activity activityOf(const EntryPlace &p)
{
    return {p.r1id, p.r2id};
}

// "column=column+amount" for each fund that moves; the others are left out of the statement.
QStringList fundTerms(const Funds &by, QVariantList &binds)
{
    QStringList sets;
    const Amount Funds::*columns[] = {&Funds::cash, &Funds::bank, &Funds::goven};
    const char *names[] = {"CASH", "BANK", "GOVEN"};
    // The amounts are bound in the order of the terms, and callers add their own values behind
    // them. Cash +50 and state funds -50 give two terms and two values; BANK appears in neither.
    for (int i = 0; i < 3; ++i) {
        if ((by.*columns[i]).isZero())
            continue;
        sets << QStringLiteral("%1=%1+%2").arg(QLatin1String(names[i]), QLatin1String(kAmountSql));
        binds << AmountParam(by.*columns[i]);
    }
    return sets;
}

}  // namespace

// Serves both sides of a posting: callers use it before they change the row, and PostEntryChanges
// calls it again for the state afterwards. A missing row is not an error but a place with `exists`
// false, which is how an insert or a delete is recognised.
EntryPlace ReadEntryPlace(TDataUtil &db, int entryId)
{
    EntryPlace p;
    p.id = entryId;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT %1, R1ID, BILLDATE FROM TB_BUDGET WHERE ID=?").arg(QLatin1String(kLedgerColumns)),
                               {entryId});
    if (!q.next())
        return p;
    const LedgerRow row = LedgerRowAt(q);
    p.exists = true;
    p.r2id = row.r2id;
    p.effect = row.effect;
    p.stored = row.stored;
    p.storedNull = row.storedNull;
    // LedgerRowAt uses columns 0 to 12; these two were selected behind them.
    p.r1id = q.value(13).toInt();
    p.billDate = q.value(14).toString();
    return p;
}

MovementPlace ReadMovementPlace(TDataUtil &db, int movementId)
{
    MovementPlace p;
    p.id = movementId;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT BKID, RESERV, BILLDATE, RECEIVE, PAY, BALANCE FROM TB_DEPOSIT WHERE ID=?"),
                               {movementId});
    if (!q.next())
        return p;
    p.exists = true;
    p.bkid = q.value(0).toInt();
    p.reserv = q.value(1).toInt();
    p.billDate = q.value(2).toString();
    // Signed as the account sees it: 300 paid out and nothing received gives -300. Undoing a
    // movement is then just its negative.
    p.net = amountAt(q, 3) - amountAt(q, 4);
    p.balance = amountAt(q, 5);
    p.balanceNull = q.value(5).isNull();
    return p;
}

// Moves the running balances of the rows after `from`, up to the row before `to` when
// given (the moving row itself and opening rows aside), by `by`.
void Ledger::shiftEntries(const EntryPlace &from, const EntryPlace *to, const Funds &by)
{
    QVariantList binds;
    const QStringList sets = fundTerms(by, binds);
    // Without this the statement would have an empty SET list.
    if (sets.isEmpty())
        return;
    QString sql = QStringLiteral("UPDATE TB_BUDGET SET %1 WHERE R1ID=? AND R2ID=? AND FLAGS<>7 AND ID+0<>? AND %2")
                      .arg(sets.join(QStringLiteral(", ")), QLatin1String(kAfterPlaceSql));
    // The values follow the placeholders: the amounts of the SET list, the activity, the row
    // itself, then the place. With `from` at 5 January and ID 12, an entry of that day with ID 15
    // moves and one with ID 9 does not; later days move whatever their ID.
    binds << from.r1id << from.r2id << from.id << from.billDate << from.billDate << from.id;
    if (to) {
        sql += QStringLiteral(" AND ") + QLatin1String(kBeforePlaceSql);
        binds << to->billDate << to->billDate << to->id;
    }
    m_db.QueryExecSQL(sql, binds);
}

// Moves the totals of an activity (and of its main activity) by `by`. The rows are written
// even when nothing moves: another desk posting into the same activity then meets this
// operation on them and one of the two is refused, instead of both committing balances
// that miss the other's change. False when a total is not stored, so the difference has
// nothing to start from.
bool Ledger::moveTotals(int r1id, int r2id, const Funds &by)
{
    QVariantList amounts;
    QStringList sets = fundTerms(by, amounts);
    // Assigning the column to itself keeps the UPDATE valid and the row written when all three
    // amounts are zero.
    if (sets.isEmpty())
        sets << QStringLiteral("CASH=CASH");
    const QString set = sets.join(QStringLiteral(", "));
    // The condition makes a total with a null column match no row, so the row count tells that
    // case and a missing activity apart from success. The caller answers a false with a re-walk,
    // which also puts right a sub-activity total already moved before its main activity's update
    // failed.
    const QString notNull = QStringLiteral(" AND CASH IS NOT NULL AND BANK IS NOT NULL AND GOVEN IS NOT NULL");
    if (r2id != 0 &&
        m_db.QueryExecSQL(QStringLiteral("UPDATE TB_REGIS2 SET %1 WHERE ID=? AND R1ID=?").arg(set) + notNull,
                          QVariantList(amounts) << r2id << r1id) != 1)
        return false;
    return m_db.QueryExecSQL(QStringLiteral("UPDATE TB_REGIS1 SET %1 WHERE ID=?").arg(set) + notNull,
                             QVariantList(amounts) << r1id) == 1;
}

// Gives the row at `place` its running balances from the stored balances of the row
// before it (always written: the stretches may have moved it since it was read). False when the predecessor does not tell the running balances (an opening entry that
// is not the activity's start, a balance not stored).
bool Ledger::placeEntry(const EntryPlace &place)
{
    // Both queries below that look before the place have their placeholders in this same order, so
    // they share the list.
    const QVariantList scope{place.r1id, place.r2id, place.id, place.billDate, place.billDate, place.id};
    Funds before;
    QSqlQuery pred = m_db.OpenQuery(QStringLiteral("SELECT FIRST 1 FLAGS, CASH, BANK, GOVEN FROM TB_BUDGET "
                                                   "WHERE R1ID=? AND R2ID=? AND ID+0<>? AND %1 "
                                                   "ORDER BY R1ID DESC, R2ID DESC, BILLDATE DESC, ID DESC")
                                        .arg(QLatin1String(kBeforePlaceSql)),
                                    scope);
    const bool hasPred = pred.next();
    const bool predOpening = hasPred && pred.value(0).toInt() == int(EntryKind::OpeningEntry);
    // An ordinary entry directly before tells the balance by itself, openings further back being
    // already contained in it. This is why its stored value must be final by now, and why
    // PostEntryChanges places the rows oldest first.
    if (hasPred && !predOpening) {
        if (pred.value(1).isNull() || pred.value(2).isNull() || pred.value(3).isNull())
            return false;
        before = {amountAt(pred, 1), amountAt(pred, 2), amountAt(pred, 3)};
        pred.finish();
    } else {
        pred.finish();
        // only opening entries before it: the activity starts from its first opening entry
        if (predOpening && m_db.HasRows(QStringLiteral("SELECT FIRST 1 1 FROM TB_BUDGET WHERE R1ID=? AND R2ID=? AND ID+0<>? AND %1 "
                                                       "AND FLAGS<>7").arg(QLatin1String(kBeforePlaceSql)),
                                        scope))
            return false;
        // Picks the opening entry by lowest ID without regard to its date, as RunActivity does, so
        // that placing a row and walking the activity agree. It is also reached when nothing
        // stands before the row; with no opening entry at all, the row starts from empty funds.
        QSqlQuery start = m_db.OpenQuery(QStringLiteral("SELECT FIRST 1 CASH, BANK, GOVEN FROM TB_BUDGET "
                                                        "WHERE R1ID=? AND R2ID=? AND FLAGS=7 ORDER BY ID"),
                                         {place.r1id, place.r2id});
        if (start.next()) {
            if (start.value(0).isNull() || start.value(1).isNull() || start.value(2).isNull())
                return false;
            before = {amountAt(start, 0), amountAt(start, 1), amountAt(start, 2)};
        }
    }
    // With 500 cash stored on the predecessor and an entry adding 120, the row gets 620.
    Funds own = before;
    own += fundsOf(place.effect);
    m_db.QueryExecSQL(QStringLiteral("UPDATE TB_BUDGET SET CASH=%1, BANK=%1, GOVEN=%1 WHERE ID=?").arg(QLatin1String(kAmountSql)),
                      {AmountParam(own.cash), AmountParam(own.bank), AmountParam(own.goven), place.id});
    ++rowsWritten;
    return true;
}

// `before` is the row as read ahead of the change. For a new entry it has `exists` false; for a
// deleted one the read afterwards finds nothing, and only the old effect is taken off.
void Ledger::PostEntryChange(const EntryPlace &before, int entryId, int selectId)
{
    EntryPlace was = before;
    was.id = entryId;
    PostEntryChanges({was}, {entryId}, selectId);
}

// First every activity moves, stretch by stretch: rows after a written row's old place
// lose its old effect, rows after its new place gain the new one. Then each written row,
// oldest first, takes its balances from its predecessor, which is by then either
// untouched by the operation or already placed.
void Ledger::PostEntryChanges(const std::vector<EntryPlace> &before, const std::vector<int> &entryIds, int selectId)
{
    TDataUtil::Transaction tx(m_db);
    // The state after the change is read from the table, so the caller must have written its rows
    // already. An ID given more than once is posted once, with the first `before` found for it.
    const auto changes = readChanges(before, entryIds, [this](int id) { return ReadEntryPlace(m_db, id); });
    std::vector<int> turns;
    for (const auto &c : changes)
        for (const EntryPlace *p : {&c.was, &c.now})
            if (p->exists)
                turns.push_back(TDataUtil::Turn(TDataUtil::TurnOn::Activity, p->r1id));
    // An entry moved between activities needs the turns of both the one it left and the one it
    // joined, so they are requested together.
    m_db.TakeTurns(turns);
    // Opening entries hold the start of the balances rather than an amount moved, so changing one
    // cannot be expressed as a shift. Both its old and its new activity are then walked.
    std::set<Activity> rewalk;   // activities the difference cannot serve
    for (const auto &c : changes)
        if (isOpening(c.was) || isOpening(c.now))
            for (const EntryPlace *p : {&c.was, &c.now})
                if (p->exists)
                    rewalk.insert(activityOf(*p));
    auto differs = [&](const EntryPlace &p) { return p.exists && !rewalk.count(activityOf(p)); };

    std::map<Activity, Funds> totals;
    // The marks point into `changes`, which stays unmodified until the posting ends.
    std::map<Activity, std::vector<std::pair<const EntryPlace *, Funds>>> marks;
    // An entry corrected in place from 100 to 130 leaves marks of -100 and +130 at the same place;
    // shiftStretches adds them, later rows move by 30, and the activity's total moves by 30 as
    // well.
    for (const auto &c : changes) {
        if (differs(c.was)) {
            const Funds gone = negated(fundsOf(c.was.effect));
            marks[activityOf(c.was)].push_back({&c.was, gone});
            totals[activityOf(c.was)] += gone;
        }
        if (differs(c.now)) {
            const Funds come = fundsOf(c.now.effect);
            marks[activityOf(c.now)].push_back({&c.now, come});
            totals[activityOf(c.now)] += come;
        }
    }
    // An entry of 100 moved from 5 to 10 January lowers the rows between the two dates by 100;
    // behind the new place the marks cancel out and nothing is written.
    for (const auto &m : marks)
        shiftStretches(m.second, [this](const EntryPlace &from, const EntryPlace *to, const Funds &by) { shiftEntries(from, to, by); });
    // every activity the operation touched, re-walked ones too, has its totals written
    for (const auto &c : changes)
        for (const EntryPlace *p : {&c.was, &c.now})
            if (p->exists)
                totals[activityOf(*p)];
    // Activities already due for a re-walk come through here with zero amounts, so their rows are
    // written but not moved. `differs` looks at `rewalk` afresh on every call, so an activity
    // added here also drops out of the placing below.
    for (const auto &t : totals)
        if (!moveTotals(t.first.first, t.first.second, t.second))
            rewalk.insert(t.first);

    std::vector<const EntryPlace *> order;
    for (const auto &c : changes)
        if (differs(c.now))
            order.push_back(&c.now);
    // Two new entries of one activity show why the order matters: the later one reads the balance
    // stored on the earlier one, which is right only once that has been placed.
    std::sort(order.begin(), order.end(), [](const EntryPlace *a, const EntryPlace *b) {
        return std::tie(a->r1id, a->r2id, a->billDate, a->id) < std::tie(b->r1id, b->r2id, b->billDate, b->id);
    });
    // After one row of an activity could not be placed, its remaining rows are skipped, as the
    // re-walk will write them anyway.
    for (const EntryPlace *p : order) {
        const Activity a = activityOf(*p);
        if (!rewalk.count(a) && !placeEntry(*p))
            rewalk.insert(a);
    }
    // Runs last, so the walk finds all entries in their final state and overwrites whatever the
    // shifts left in these activities.
    for (const auto &a : rewalk) {
        // rows of an activity that is gone keep nothing in line
        if (m_db.HasRows(QStringLiteral("SELECT 1 FROM TB_REGIS1 WHERE ID=?"), {a.first}) &&
            (a.second == 0 || m_db.HasRows(QStringLiteral("SELECT 1 FROM TB_REGIS2 WHERE ID=?"), {a.second})))
            RecalcActivity(a.first, a.second, -1);
    }
    m_dat.NoteChange(selectId);
    tx.commit();
}

// Moves the balances of the account's movements newer than `from`, up to the one before
// `to` when given (openings and the moving movement aside), by `by`.
void Ledger::shiftMovements(const MovementPlace &from, const MovementPlace *to, Amount by)
{
    if (by.isZero())
        return;
    // Opening rows are kept out because they store the account's start, which an ordinary movement
    // does not alter. The excluded ID is that of the written movement, whose balance placeMovement
    // sets.
    QString sql = QStringLiteral("UPDATE TB_DEPOSIT SET BALANCE=BALANCE+%1 WHERE BKID=? AND RESERV+0>=0 AND ID+0<>? AND %2")
                      .arg(QLatin1String(kAmountSql), QLatin1String(kAfterPlaceSql));
    QVariantList binds{AmountParam(by), from.bkid, from.id, from.billDate, from.billDate, from.id};
    if (to) {
        sql += QStringLiteral(" AND ") + QLatin1String(kBeforePlaceSql);
        binds << to->billDate << to->billDate << to->id;
    }
    m_db.QueryExecSQL(sql, binds);
}

// Gives the movement its balance from the one before it (or the account's opening row),
// always written as for the ledger rows. False when that balance is not stored.
bool Ledger::placeMovement(const MovementPlace &place)
{
    Amount before;
    QSqlQuery pred = m_db.OpenQuery(QStringLiteral("SELECT FIRST 1 BALANCE FROM TB_DEPOSIT WHERE BKID=? AND RESERV+0>=0 AND ID+0<>? AND %1 "
                                                   "ORDER BY BKID DESC, BILLDATE DESC, ID DESC")
                                        .arg(QLatin1String(kBeforePlaceSql)),
                                    {place.bkid, place.id, place.billDate, place.billDate, place.id});
    // The nearest earlier movement gives the balance; failing one, the oldest opening row does,
    // the same one postBank would keep; failing both, the account starts from zero. With 1000
    // before it, a movement of net -300 gets 700.
    if (pred.next()) {
        if (pred.value(0).isNull())
            return false;
        before = amountAt(pred, 0);
    } else {
        pred.finish();
        QSqlQuery opening = m_db.OpenQuery(QStringLiteral("SELECT FIRST 1 BALANCE FROM TB_DEPOSIT WHERE BKID=? AND RESERV<0 "
                                                          "ORDER BY BILLDATE, ID"),
                                           {place.bkid});
        if (opening.next()) {
            if (opening.value(0).isNull())
                return false;
            before = amountAt(opening, 0);
        }
    }
    pred.finish();
    const Amount own = before + place.net;
    m_db.QueryExecSQL(QStringLiteral("UPDATE TB_DEPOSIT SET BALANCE=%1 WHERE ID=?").arg(QLatin1String(kAmountSql)),
                      {AmountParam(own), place.id});
    return true;
}

// The single-row form, used in the same way: `before` read ahead of the change, the movement
// already written or deleted when this is called.
void Ledger::PostMovementChange(const MovementPlace &before, int movementId)
{
    MovementPlace was = before;
    was.id = movementId;
    PostMovementChanges({was}, {movementId});
}

// As PostEntryChanges, per account. An opening row (RESERV < 0) moves the account's
// start: that account is walked from its balance instead.
void Ledger::PostMovementChanges(const std::vector<MovementPlace> &before, const std::vector<int> &movementIds)
{
    TDataUtil::Transaction tx(m_db);
    const auto changes = readChanges(before, movementIds, [this](int id) { return ReadMovementPlace(m_db, id); });
    std::vector<int> turns;
    for (const auto &c : changes)
        for (const MovementPlace *p : {&c.was, &c.now})
            if (p->exists)
                turns.push_back(TDataUtil::Turn(TDataUtil::TurnOn::BankAccount, p->bkid));
    m_db.TakeTurns(turns);
    // If the row is an opening before or after the change, both accounts it touches are walked,
    // even where it only moved from one to the other.
    std::set<int> walk;
    for (const auto &c : changes)
        for (const MovementPlace *p : {&c.was, &c.now})
            if (p->exists && ((c.was.exists && c.was.reserv < 0) || (c.now.exists && c.now.reserv < 0)))
                walk.insert(p->bkid);
    auto differs = [&](const MovementPlace &p) { return p.exists && !walk.count(p.bkid); };

    // `totals` holds what is added to the balances directly, `walked` what is left for postBank to
    // add. An account's amounts go into one of the two, never both, or they would count twice.
    std::map<int, Amount> totals, walked;
    std::map<int, std::vector<std::pair<const MovementPlace *, Amount>>> marks;
    for (const auto &c : changes) {
        if (c.was.exists) {
            (differs(c.was) ? totals : walked)[c.was.bkid] -= c.was.net;
            if (differs(c.was))
                marks[c.was.bkid].push_back({&c.was, -c.was.net});
        }
        if (c.now.exists) {
            (differs(c.now) ? totals : walked)[c.now.bkid] += c.now.net;
            if (differs(c.now))
                marks[c.now.bkid].push_back({&c.now, c.now.net});
        }
    }
    for (const auto &m : marks)
        shiftStretches(m.second, [this](const MovementPlace &from, const MovementPlace *to, Amount by) { shiftMovements(from, to, by); });
    // every account touched has its balance row written, even by nothing, as the activity
    // totals are (see moveTotals); walked accounts move in postBank. An account that is
    // not there fails the operation: nothing of it stays.
    for (int bk : walk)
        totals[bk];
    // Walked accounts stand in `totals` with zero, so this writes their row without moving it. The
    // row count also catches an account that does not exist.
    for (const auto &t : totals)
        if (m_db.QueryExecSQL(QStringLiteral("UPDATE TB_BANK SET BALANCE=BALANCE+%1 WHERE ID=?").arg(QLatin1String(kAmountSql)),
                              {AmountParam(t.second), t.first}) != 1)
            throw DbError(QStringLiteral("ไม่พบบัญชีธนาคาร รหัส %1 (อาจถูกลบไปแล้ว)").arg(t.first));

    std::vector<const MovementPlace *> order;
    for (const auto &c : changes)
        if (differs(c.now))
            order.push_back(&c.now);
    std::sort(order.begin(), order.end(), [](const MovementPlace *a, const MovementPlace *b) {
        return std::tie(a->bkid, a->billDate, a->id) < std::tie(b->bkid, b->billDate, b->id);
    });
    // As with the entries, the first movement that cannot be placed hands its whole account to a
    // walk.
    std::set<int> refresh;   // balances the difference could not start from
    for (const MovementPlace *p : order)
        if (!refresh.count(p->bkid) && !placeMovement(*p))
            refresh.insert(p->bkid);
    for (int bk : walk)
        postBank(bk, walked[bk]);
    // These balances were already moved through `totals`, so the walk gets a zero amount; passing
    // the difference again would post it twice.
    for (int bk : refresh)
        postBank(bk, Amount());
    tx.commit();
}

// ---- batched row updates -------------------------------------------------------------

RowUpdates::RowUpdates(TDataUtil &db, const QString &table, const QStringList &columns, const char *operation)
    : m_db(db), m_table(table), m_columns(columns), m_operation(operation)
{
}

// The values and then the ID are laid end to end, so `values` must hold exactly one amount per
// column, in column order. One too few would push every later value into the wrong parameter. With
// three columns a row takes four places.
void RowUpdates::add(int id, std::initializer_list<Amount> values)
{
    for (Amount v : values)
        m_pending.push_back(AmountParam(v));
    m_pending.push_back(id);
    const size_t perRow = size_t(m_columns.size()) + 1;
    if (m_pending.size() >= perRow * kRows)
        send(kRows);
}

// Sends what is left below a full batch; with nothing waiting no statement is run.
void RowUpdates::flush()
{
    const int rows = int(m_pending.size() / (size_t(m_columns.size()) + 1));
    if (rows > 0)
        send(rows);
}

// One EXECUTE BLOCK with the rows as its parameters. The block's variables are written
// quoted (:"V1") so that the driver does not take them for named placeholders.
void RowUpdates::send(int rows)
{
    // Statements are kept by their number of rows, so full batches reuse one and only a remainder
    // of a new size has to be prepared. A single row gets a plain UPDATE.
    auto it = m_statements.find(rows);
    if (it == m_statements.end() && rows == 1) {
        QStringList sets;
        for (const QString &c : m_columns)
            sets << c + QLatin1Char('=') + QLatin1String(kAmountSql);
        it = m_statements.emplace(1, m_db.Prepare(QStringLiteral("UPDATE %1 SET %2 WHERE ID=?").arg(m_table, sets.join(QStringLiteral(", ")))))
                 .first;
    } else if (it == m_statements.end()) {
        // The parameters are declared in the order in which add() stored the values: for two rows
        // of three columns V0_0, V0_1, V0_2, I0, V1_0, V1_1, V1_2, I1.
        QStringList params, updates;
        for (int r = 0; r < rows; ++r) {
            QStringList sets;
            for (int c = 0; c < m_columns.size(); ++c) {
                const QString v = QStringLiteral("V%1_%2").arg(r).arg(c);
                params << v + QStringLiteral(" BIGINT = ?");
                // The amount travels as a whole number of ten-thousandths and is scaled back in
                // the database: 125000 becomes 12.5.
                sets << QStringLiteral("%1=:\"%2\"*0.0001").arg(m_columns[c], v);
            }
            params << QStringLiteral("I%1 INTEGER = ?").arg(r);
            updates << QStringLiteral("UPDATE %1 SET %2 WHERE ID=:\"I%3\";").arg(m_table, sets.join(QStringLiteral(", "))).arg(r);
        }
        it = m_statements.emplace(rows, m_db.Prepare(QStringLiteral("EXECUTE BLOCK (%1) AS BEGIN\n%2\nEND")
                                                         .arg(params.join(QStringLiteral(", ")), updates.join(QLatin1Char('\n')))))
                 .first;
    }
    const size_t count = size_t(rows) * (size_t(m_columns.size()) + 1);
    for (size_t i = 0; i < count; ++i)
        it->second.addBindValue(m_pending[i]);
    m_db.Exec(it->second, m_operation);
    // The rows leave the list only after the statement has run, and only as many as were bound.
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(count));
}
