/*
 * Recomputes, checks and clears the stored data of a whole year. Rebuild replays the rows behind
 * each stored balance and either stores the differences or lists them as Drift records, so
 * recalculation and checking share one set of rules. CheckYear joins that list with tests of the
 * links between ledger rows, bank movements and revenue rows, of the ID generators, of the change
 * log and of fractional amounts. CancelAllData and JunkCheck delete rows. The operations that
 * write do so in a transaction and append their change log row before committing, so the log and
 * the data stand or fall together.
 */
#include "maintenance.h"
#include "sidelinks.h"

#include "changelog.h"
#include "datfrm.h"
#include "format.h"
#include "ledgerwrite.h"
#include "loanrows.h"
#include "operation.h"
#include "operationlog.h"
#include "posting.h"
#include "progress.h"

#include <QSqlQuery>
#include <memory>
#include <array>
#include <map>
#include <set>

namespace {

// The sink may be null: this and step() then do nothing, and the callers need no test of their
// own.
void setTitle(ProgressSink *p, const QString &title, int max)
{
    if (p) {
        p->setTitle(title);
        p->setMax(max);
    }
}

void step(ProgressSink *p)
{
    if (p)
        p->step();
}

Amount amountAt(const QSqlQuery &q, int column)
{
    return AmountFromDb(q.value(column));
}

// Rebuilds every balance of the year from its rows. With `write` it stores what differs,
// without it it lists the differences.
class Rebuild {
public:
    // One object serves one run: the drifts, the changed rows and the batched writers gather in
    // its members and are not reset. `write` decides in put() and putFunds() alone; the five
    // passes are the same in both modes.
    Rebuild(TDatFrm &dat, bool write, ProgressSink *progress)
        : m_dat(dat), m_db(dat.Util()), m_write(write), m_progress(progress) {}

    // The passes do not use each other's results; each derives its balances from rows it reads
    // itself. The writers collect rows, so they must be flushed before the commit or the last
    // updates would be left out. The drift list is moved out, so a second call would not return it
    // again.
    std::vector<Drift> run()
    {
        TDataUtil::Transaction tx(m_db);
        activities();
        banks();
        revenue();
        categories();
        loanDocuments();
        for (auto &u : m_updates)
            u.second->flush();
        tx.commit();
        return std::move(m_drifts);
    }

    // The rows whose stored balances the run changed (written only).
    size_t changedRows() const
    {
        size_t n = 0;
        for (const auto &t : m_changed)
            n += t.second.size();
        return n;
    }
    // "TB_BUDGET 12, TB_REGIS1 2"
    QString changedTables() const
    {
        QStringList parts;
        for (const auto &[table, ids] : m_changed)
            parts << QStringLiteral("%1 %2").arg(table).arg(ids.size());
        return parts.join(QStringLiteral(", "));
    }

private:
    // Compares and, when writing, stores one amount column of one row.
    void put(const char *table, int id, const char *column, Amount stored, bool storedNull, Amount expected)
    {
        if (!storedNull && stored == expected)
            return;
        if (!m_write) {
            m_drifts.push_back({QLatin1String(table), id, QLatin1String(column), stored, expected, storedNull});
            return;
        }
        m_changed[QLatin1String(table)].insert(id);
        updates(table, column).add(id, {expected});
    }

    // nullColumns: which stored columns are empty (bits 0-2: cash, bank, parent agency)
    void putFunds(const char *table, int id, const Funds &stored, unsigned nullColumns, const Funds &expected)
    {
        if (nullColumns == 0 && stored == expected)
            return;
        if (!m_write) {
            // each column as it is stored: an empty one as empty, a value as its value
            const Amount Funds::*columns[] = {&Funds::cash, &Funds::bank, &Funds::goven};
            const char *names[] = {"CASH", "BANK", "GOVEN"};
            for (int i = 0; i < 3; ++i) {
                const bool empty = (nullColumns >> i) & 1u;
                if (empty || stored.*columns[i] != expected.*columns[i])
                    m_drifts.push_back({QLatin1String(table), id, QLatin1String(names[i]), stored.*columns[i], expected.*columns[i], empty});
            }
            return;
        }
        m_changed[QLatin1String(table)].insert(id);
        updates(table, kFundColumns).add(id, {expected.cash, expected.bank, expected.goven});
    }

    // The batched writer of these columns of the table (rows many to a statement), looked
    // up once per row written: the names are the callers' literals, the key their addresses.
    static constexpr const char *kFundColumns = "CASH,BANK,GOVEN";
    RowUpdates &updates(const char *table, const char *columns)
    {
        // The same text at two addresses would give two writers, which is harmless: both sit in
        // m_updates and both are flushed by run().
        const std::pair<const char *, const char *> key{table, columns};
        auto it = m_updates.find(key);
        if (it == m_updates.end())
            it = m_updates
                     .emplace(key, std::make_unique<RowUpdates>(m_db, QLatin1String(table), QString::fromLatin1(columns).split(QLatin1Char(',')),
                                                                "RecalculateBalances"))
                     .first;
        return *it->second;
    }

    // Runs the rows of one activity or sub-activity in the order given and returns the closing
    // funds. Opening entries take part in the running total but are not compared: their stored
    // balances are what they bring in, so there is nothing to derive them from.
    Funds runRows(const std::vector<const LedgerRow *> &rows)
    {
        std::vector<Funds> running;
        const Funds total = RunActivity(rows, &running);
        for (size_t i = 0; i < rows.size(); ++i)
            if (KindOf(rows[i]->effect) != EntryKind::OpeningEntry)
                putFunds("TB_BUDGET", rows[i]->id, rows[i]->stored, rows[i]->nullColumns, running[i]);
        return total;
    }

    // Rebuilds the running funds of the ledger rows, then the closing funds of each sub-activity
    // and activity. The rows are read once in date and ID order, and that order survives the
    // bucketing, which the running balances depend on.
    void activities()
    {
        // every ledger row in one read, bucketed by activity
        std::map<int, std::vector<LedgerRow>> byMain;
        {
            QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID FROM TB_REGIS1 ORDER BY ID ASC"));
            while (q.next())
                m_mains.push_back(q.value(0).toInt());
        }
        // Gives each activity a bucket, even one without rows, so that its stored funds are still
        // compared with zero. A row whose R1ID has no bucket is passed over below.
        for (int id : m_mains)
            byMain[id];
        {
            QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT %1, R1ID FROM TB_BUDGET ORDER BY BILLDATE ASC, ID ASC")
                                             .arg(QLatin1String(kLedgerColumns)));
            while (q.next()) {
                // Column 13 is R1ID, selected behind the columns of kLedgerColumns; a change in
                // the length of that list moves it.
                auto it = byMain.find(q.value(13).toInt());
                if (it != byMain.end())
                    it->second.push_back(LedgerRowAt(q));
            }
        }
        struct Stored { Funds funds; unsigned nullColumns; int r1id; };
        std::map<int, Stored> mains, subs;
        std::map<int, std::vector<int>> subsOf;
        {
            QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, CASH, BANK, GOVEN FROM TB_REGIS1"));
            while (q.next())
                mains[q.value(0).toInt()] = {{amountAt(q, 1), amountAt(q, 2), amountAt(q, 3)}, FundNullColumns(q, 1), 0};
            q = m_db.OpenQuery(QStringLiteral("SELECT ID, R1ID, CASH, BANK, GOVEN FROM TB_REGIS2 ORDER BY ID ASC"));
            while (q.next()) {
                const int id = q.value(0).toInt(), r1 = q.value(1).toInt();
                subs[id] = {{amountAt(q, 2), amountAt(q, 3), amountAt(q, 4)}, FundNullColumns(q, 2), r1};
                subsOf[r1].push_back(id);
            }
        }
        setTitle(m_progress, QStringLiteral("กำลังคำนวณ - ข้อมูลหลัก"), int(m_mains.size()));
        for (int r1 : m_mains) {
            // The buckets hold pointers into byMain[r1], which is complete by now and must not
            // grow while they are in use.
            std::map<int, std::vector<const LedgerRow *>> bySub;
            for (const LedgerRow &r : byMain[r1])
                bySub[r.r2id].push_back(&r);
            Funds total;
            // An activity with sub-activities is the sum of their closing funds: subs closing at
            // 100 and 250 in cash give 350. One without them runs its rows with R2ID 0 directly.
            // Rows with any other R2ID are not run and add nothing to the total.
            auto subIt = subsOf.find(r1);
            if (subIt != subsOf.end()) {
                for (int sub : subIt->second) {
                    const Funds f = runRows(bySub[sub]);
                    putFunds("TB_REGIS2", sub, subs[sub].funds, subs[sub].nullColumns, f);
                    total += f;
                }
            } else {
                total = runRows(bySub[0]);
            }
            putFunds("TB_REGIS1", r1, mains[r1].funds, mains[r1].nullColumns, total);
            step(m_progress);
        }
    }

    // Rebuilds the running balance of each account's movements and the account's own balance,
    // which is the last running value. An account without movements is expected to hold zero.
    void banks()
    {
        struct Move { int id; int reserv; Amount receive, pay, balance; bool isNull; };
        std::map<int, std::vector<Move>> moves;
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, BKID, RESERV, RECEIVE, PAY, BALANCE FROM TB_DEPOSIT "
                                                    "ORDER BY BILLDATE ASC, ID ASC"));
        while (q.next())
            moves[q.value(1).toInt()].push_back({q.value(0).toInt(), q.value(2).toInt(), amountAt(q, 3), amountAt(q, 4),
                                                 amountAt(q, 5), q.value(5).isNull()});
        struct Account { int id; Amount balance; bool isNull; };
        std::vector<Account> accounts;
        q = m_db.OpenQuery(QStringLiteral("SELECT ID, BALANCE FROM TB_BANK ORDER BY ID ASC"));
        while (q.next())
            accounts.push_back({q.value(0).toInt(), amountAt(q, 1), q.value(1).isNull()});
        q.finish();
        setTitle(m_progress, QStringLiteral("กำลังคำนวณ - เงินฝากธนาคาร"), int(accounts.size()));
        for (const Account &a : accounts) {
            // operator[] gives an empty list for an account that has no movements, so the steps
            // below need no special case.
            const std::vector<Move> &list = moves[a.id];
            // the opening row (RESERV < 0) holds the amount the account starts with, wherever
            // it stands among the movements; it keeps that amount
            const Move *opening = nullptr;
            for (const Move &m : list)
                if (m.reserv < 0) {
                    opening = &m;
                    break;
                }
            // With an opening balance of 1000, a receipt of 200 and a payment of 50 the movements
            // are expected to hold 1200 and 1150, and the account 1150. Only the first row with a
            // negative RESERV counts as the opening; it is skipped in the loop so that its amount
            // is not added twice.
            Amount running = opening ? opening->balance : Amount();
            for (const Move &m : list) {
                if (&m == opening)
                    continue;
                running += m.receive - m.pay;
                put("TB_DEPOSIT", m.id, "BALANCE", m.balance, m.isNull, running);
            }
            put("TB_BANK", a.id, "BALANCE", a.balance, a.isNull, running);
            step(m_progress);
        }
    }

    // Each revenue row carries two running balances: SBALANCE within its own type and BALANCE over
    // all types. If type 1 receives 100 and type 2 then receives 50, the second row is expected to
    // hold SBALANCE 50 and BALANCE 150.
    void revenue()
    {
        struct Row { int id, rid; Amount in, out, balance, sbalance; bool balanceNull, sbalanceNull; };
        std::vector<Row> rows;
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, RID, RECEIVE, PAY, BALANCE, SBALANCE FROM TB_RDETAIL ORDER BY BILLDATE ASC, ID ASC"));
        while (q.next())
            rows.push_back({q.value(0).toInt(), q.value(1).toInt(), amountAt(q, 2), amountAt(q, 3), amountAt(q, 4), amountAt(q, 5),
                            q.value(4).isNull(), q.value(5).isNull()});
        struct Type { int id; Amount balance; bool isNull; };
        std::vector<Type> types;
        q = m_db.OpenQuery(QStringLiteral("SELECT ID, BALANCE FROM TB_RREWD ORDER BY ID ASC"));
        while (q.next())
            types.push_back({q.value(0).toInt(), amountAt(q, 1), q.value(1).isNull()});
        q.finish();
        setTitle(m_progress, QStringLiteral("กำลังคำนวณ - เงินรายได้แผ่นดิน"), int(types.size()));
        for (const Type &t : types) {
            Amount running;
            for (const Row &r : rows) {
                if (r.rid != t.id)
                    continue;
                running += r.in - r.out;
                put("TB_RDETAIL", r.id, "SBALANCE", r.sbalance, r.sbalanceNull, running);
            }
            put("TB_RREWD", t.id, "BALANCE", t.balance, t.isNull, running);
            step(m_progress);
        }
        setTitle(m_progress, QStringLiteral("กำลังคำนวณ - เงินรายได้แผ่นดิน"), int(rows.size()));
        // This pass takes in every row in date order, including one whose RID names no type, which
        // the pass above leaves alone.
        Amount all;
        for (const Row &r : rows) {
            all += r.in - r.out;
            put("TB_RDETAIL", r.id, "BALANCE", r.balance, r.balanceNull, all);
            step(m_progress);
        }
    }

    // A category's balance is the sum of MATCH over the ledger kinds that CategoryKindsSql()
    // selects. A category nobody charged is absent from the sums; spent[] then gives zero, so an
    // old balance on it is still found.
    void categories()
    {
        std::map<int, Amount> spent;
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT MCODE, SUM(MATCH) FROM TB_BUDGET WHERE MATCH<>0 AND %1 GROUP BY MCODE")
                                         .arg(CategoryKindsSql()));
        while (q.next())
            spent[q.value(0).toInt()] = amountAt(q, 1);
        q = m_db.OpenQuery(QStringLiteral("SELECT ID, BALANCE FROM TB_MATH ORDER BY ID ASC"));
        std::vector<std::pair<int, std::pair<Amount, bool>>> cats;
        while (q.next())
            cats.push_back({q.value(0).toInt(), {amountAt(q, 1), q.value(1).isNull()}});
        q.finish();
        for (const auto &c : cats)
            put("TB_MATH", c.first, "BALANCE", c.second.first, c.second.second, spent[c.first]);
    }

    // Each repayment document's BALANCE: what its loan still owes after it, documents in
    // date then ID order, from the loan's amount less what a loan carried from last year
    // had settled before this year's documents.
    void loanDocuments()
    {
        struct Doc { int id; int loan; Amount receive, balance; bool isNull; bool docs; };
        std::map<int, std::vector<Doc>> docsOf;
        QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT ID, DID, RECEIVE, BALANCE, FLAGS FROM TB_DOCUMENT ORDER BY BILLDATE ASC, ID ASC"));
        while (q.next())
            docsOf[q.value(1).toInt()].push_back({q.value(0).toInt(), q.value(1).toInt(), amountAt(q, 2), amountAt(q, 3),
                                                  q.value(3).isNull(), q.value(4).toInt() == 1});
        struct Loan { int id; Amount receive, cash, docu; bool carried; };
        std::vector<Loan> loans;
        q = m_db.OpenQuery(QStringLiteral("SELECT ID, RECEIVE, CASH, DOCU, RESERV FROM TB_DEBT ORDER BY ID"));
        while (q.next())
            loans.push_back({q.value(0).toInt(), amountAt(q, 1), amountAt(q, 2), amountAt(q, 3), q.value(4).toInt() == kCarriedLoanMark});
        q.finish();
        for (const Loan &l : loans) {
            const std::vector<Doc> &docs = docsOf[l.id];
            Amount running = l.receive;
            // The mark alone does not settle it, since an entry can have that number as its ID;
            // LoanPaymentOf is asked only for loans that bear the mark.
            if (l.carried && LoanPaymentOf(m_db, l.id) == 0) {
                // settled last year: what the loan's totals hold beyond this year's documents
                Amount cash = l.cash, docu = l.docu;
                for (const Doc &d : docs)
                    (d.docs ? docu : cash) -= d.receive;
                // A carried loan of 1000 with CASH 500 and one cash document of 200 had settled
                // 300 before, so the run starts at 700 and the document is expected to hold 500.
                running -= cash + docu;
            }
            for (const Doc &d : docs) {
                running -= d.receive;
                put("TB_DOCUMENT", d.id, "BALANCE", d.balance, d.isNull, running);
            }
        }
    }

    TDatFrm &m_dat;
    TDataUtil &m_db;
    bool m_write;
    ProgressSink *m_progress;
    std::vector<int> m_mains;
    std::vector<Drift> m_drifts;
    std::map<std::pair<const char *, const char *>, std::unique_ptr<RowUpdates>> m_updates;
    std::map<QString, std::set<int>> m_changed;
};

}  // namespace

QString Drift::describe() const
{
    // The last three values go into one arg() call, which fills their markers in a single pass, so
    // a value is never searched for markers itself.
    return QStringLiteral("%1 ID %2 %3: เก็บไว้ %4 ควรเป็น %5")
        .arg(table)
        .arg(id)
        .arg(column, storedNull ? QStringLiteral("(ว่าง)") : stored.toSqlText(), expected.toSqlText());
}

// Choice 0 recalculates the selected activity and leaves `progress` unused; any other choice
// rebuilds the whole year. The work sits in a function given to RunRetried, so everything it
// counts or notes must be created inside that function and start afresh on each attempt.
void RecalculateBalances(TDatFrm &dat, int choice, int selectedMain, int selectedSub, ProgressSink *progress)
{
    if (choice == 0) {
        RunRetried(dat.Util(), [&] {
            TDataUtil::Transaction tx(dat.Util());
            // the activity's totals before and after, when they moved
            ChangeLogRows main(dat.Util(), QLatin1Char('A'), QStringLiteral("TB_REGIS1"), {"CASH", "BANK", "GOVEN"});
            ChangeLogRows sub(dat.Util(), QLatin1Char('S'), QStringLiteral("TB_REGIS2"), {"CASH", "BANK", "GOVEN"});
            // Both rows have to be noted before RecalcActivity changes them, because the log
            // compares the columns before with those after.
            main.before(selectedMain);
            sub.before(selectedSub);
            Ledger(dat).RecalcActivity(selectedMain, selectedSub, -1);
            AppendRowsLog(dat, QStringLiteral("คำนวณยอดใหม่เฉพาะกิจกรรม"), {&main, &sub});
            tx.commit();
        });
        return;
    }
    // the change is noted inside the operation, so that other desks hear of it too
    RunRetried(dat.Util(), [&] {
        TDataUtil::Transaction tx(dat.Util());
        // Read ahead of the rebuild: once it has run, the old totals can no longer be obtained for
        // the log.
        const YearTotals before = YearTotals::Read(dat.Util());
        Rebuild rebuild(dat, true, progress);
        rebuild.run();
        // the log row: how many rows' balances changed and the year's totals before and
        // after (none when every balance already stood)
        if (const size_t changed = rebuild.changedRows()) {
            QStringList lines{QStringLiteral("ยอดคงเหลือที่เปลี่ยน %1 แถว (%2)").arg(changed).arg(rebuild.changedTables())};
            lines += YearTotals::Lines(before, YearTotals::Read(dat.Util()));
            AppendChangeLog(dat, RecalculateLogName(), QString(), lines.join(QLatin1Char('\n')));
        }
        dat.NoteChange(-1);
        tx.commit();
    });
}

// The same run as a recalculation with writing off: the balances stay as stored and each differing
// column comes back as one Drift.
std::vector<Drift> CheckBalances(TDatFrm &dat, ProgressSink *progress)
{
    return Rebuild(dat, false, progress).run();
}

namespace {

// An amount in a fault line: zero as "0.00", never blank.
QString money(Amount a)
{
    return a.isZero() ? QStringLiteral("0.00") : FormatMoney(QString::fromLatin1(kMoneyFormat), a);
}

// Bank movements (TB_DEPOSIT.RESERV) and revenue rows (TB_RDETAIL.RESERV1) against the
// entries they name. A payment's withheld tax is paired with it: the remittance (kind 2,
// FLAGX and the payment's FLAGX naming each other, the later ID of the two) owns the tax
// cheque that names the payment in its RESERV and the remittance in its RESERV2; a tax
// held in the withholding-tax activity moves no account (the remittance and the holding
// receipt, kind 1 with FLAGX = the payment, cancel out in the same fund).
void checkLinks(TDataUtil &db, QStringList &faults)
{
    // What the link tests need of one ledger row: its kind, the rows it names, and what its
    // movements and revenue rows should add up to.
    struct Entry { int flags = 0; int reserv2 = 0; int flagx = 0; Amount bankEffect; Amount revenueEffect; bool bankSide = false; };
    std::map<int, Entry> entries;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, FLAGS, RESERV1, RESERV2, RESERV4, RECEIVE, DEBT, MATCH, FLAGX, BANK "
                                                  "FROM TB_BUDGET"));
        while (q.next()) {
            EntryEffect e;
            e.flags = q.value(1).toInt();
            e.reserv1 = q.value(2).toInt();
            e.reserv2 = q.value(3).toInt();
            e.reserv4 = amountAt(q, 4);
            e.receive = amountAt(q, 5);
            e.debt = amountAt(q, 6);
            e.match = amountAt(q, 7);
            e.flagx = q.value(8).toInt();
            Entry &entry = entries[q.value(0).toInt()];
            entry.flags = e.flags;
            entry.reserv2 = e.reserv2;
            entry.flagx = e.flagx;
            // the kinds that write a bank movement for their bank side
            entry.bankSide = HasBankMovements(e.flags);
            if (e.flags == 7) {
                // an opening entry's bank part, less what a closing carried in the
                // accounts' own opening balances (its RESERV4), which has no movement
                entry.bankEffect = amountAt(q, 9) - amountAt(q, 4);
            } else {
                Funds f;
                // Any other entry is applied to empty funds, so f.bank is the effect of this entry
                // alone, positive for money in and negative for money out.
                ApplyEntry(f, e);
                entry.bankEffect = f.bank;
            }
            if (e.flags == 12)
                entry.revenueEffect = e.reserv2 == 1 ? e.reserv4 : e.reserv2 == 4 ? -e.reserv4 : Amount();
        }
    }
    // Kind 0 stands for an ID with no entry. Testing it first also keeps entries[...] from adding
    // an empty entry while the map is being walked.
    const auto kindOf = [&](int id) {
        const auto it = entries.find(id);
        return it == entries.end() ? 0 : it->second.flags;
    };
    std::map<int, int> remittanceOfMovement;   // tax cheque movement -> its remittance
    std::map<int, int> holdingOfPayment;       // payment -> its holding receipt
    for (const auto &[id, e] : entries) {
        // The larger ID of a mutual pair is the remittance. If payment 10 and entry 12 name each
        // other in FLAGX, 12 passes because 10 < 12, while 10 fails the same test.
        if (e.flags == 2 && e.flagx > 0 && e.flagx < id && kindOf(e.flagx) == 2 && entries[e.flagx].flagx == id
            && e.reserv2 > 0)
            remittanceOfMovement[e.reserv2] = id;
        if (e.flags == 1 && e.flagx > 0 && kindOf(e.flagx) == 2)
            holdingOfPayment[e.flagx] = id;
    }
    // the remittance and the holding receipt of a held tax: checked as a pair
    std::set<int> heldPair;
    // A held tax should leave the bank as it was: a remittance of -30 needs a holding receipt of
    // +30. Both are remembered whether or not they balance, so that an unbalanced pair is reported
    // once here and not again for each entry below.
    for (const auto &[payment, holding] : holdingOfPayment) {
        const int remittance = entries[payment].flagx;
        if (remittance > payment && kindOf(remittance) == 2 && entries[remittance].flagx == payment) {
            heldPair.insert(remittance);
            heldPair.insert(holding);
            if (entries[remittance].bankEffect + entries[holding].bankEffect != Amount())
                faults << QStringLiteral("ภาษีที่เก็บไว้ของรายการ ID %1: รายการนำส่ง ID %2 และรายการรับไว้ ID %3 มีผลต่อเงินฝากธนาคารไม่หักล้างกัน")
                              .arg(payment).arg(remittance).arg(holding);
        }
    }
    std::map<int, Amount> moved;
    std::map<int, std::set<int>> movementsOf;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, RESERV, RECEIVE, PAY FROM TB_DEPOSIT WHERE RESERV>0 ORDER BY ID"));
        while (q.next()) {
            const int id = q.value(0).toInt();
            int entry = q.value(1).toInt();
            // A movement of an entry that does not exist is reported and then left out of the
            // sums, since there is no entry to compare it with.
            if (!entries.count(entry)) {
                faults << QStringLiteral("รายการเงินฝากธนาคาร ID %1 อ้างถึงรายการ ID %2 ที่ไม่มีอยู่").arg(id).arg(entry);
                continue;
            }
            const auto remittance = remittanceOfMovement.find(id);
            // The tax cheque names the payment in RESERV, but its amount belongs to the
            // remittance. Movements of -970 and -30 that both name payment 10 count as -970 for 10
            // and, if the second is the tax cheque, -30 for remittance 12. Without this step both
            // entries would show a wrong sum.
            if (remittance != remittanceOfMovement.end() && entries[remittance->second].flagx == entry)
                entry = remittance->second;   // a tax cheque: the remittance's movement
            moved[entry] += amountAt(q, 2) - amountAt(q, 3);
            movementsOf[entry].insert(id);
        }
    }
    std::map<int, Amount> held;
    std::set<int> withRows;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, RESERV1, RECEIVE, PAY FROM TB_RDETAIL WHERE RESERV1>0 ORDER BY ID"));
        while (q.next()) {
            const int id = q.value(0).toInt(), entry = q.value(1).toInt();
            if (!entries.count(entry)) {
                faults << QStringLiteral("รายการเงินรายได้แผ่นดิน ID %1 อ้างถึงรายการ ID %2 ที่ไม่มีอยู่").arg(id).arg(entry);
                continue;
            }
            held[entry] += amountAt(q, 2) - amountAt(q, 3);
            withRows.insert(entry);
        }
    }
    // The two sides meet here: the effect worked out from each entry against the sum of the rows
    // that name it. An entry without rows reads as zero from the maps.
    for (const auto &[id, e] : entries) {
        // A held pair has no movements, although each half has a bank effect of its own. If a
        // movement is booked on one of them after all, that entry gets the ordinary tests.
        if (heldPair.count(id) && moved[id].isZero())
            continue;
        if (e.bankSide && moved[id] != e.bankEffect)
            faults << QStringLiteral("รายการ ID %1 (ประเภท %2) มีผลต่อเงินฝากธนาคาร %3 แต่รายการเงินฝากธนาคารของรายการนี้รวม %4")
                          .arg(id).arg(e.flags).arg(money(e.bankEffect), money(moved[id]));
        // The movement named in RESERV2 must be one of those counted for this entry, with tax
        // cheques already moved to their remittance. An entry without a bank effect needs no
        // movement, so its RESERV2 is not looked at.
        const bool linksMovement = NamesBankMovement(e.flags) && !e.bankEffect.isZero();
        if (linksMovement && !movementsOf[id].count(e.reserv2))
            faults << QStringLiteral("รายการ ID %1 (ประเภท %2) ชี้ไปที่รายการเงินฝากธนาคาร ID %3 ซึ่งไม่ใช่รายการเงินฝากของรายการนี้")
                          .arg(id).arg(e.flags).arg(e.reserv2);
        // A kind 12 entry needs at least one revenue row even when its effect is zero; the sum
        // alone could not tell a missing row from rows that cancel out.
        if (e.flags == 12 && (!withRows.count(id) || held[id] != e.revenueEffect))
            faults << QStringLiteral("รายการ ID %1 (ประเภท 12) มีผลต่อเงินรายได้แผ่นดิน %2 แต่รายการเงินรายได้แผ่นดินของรายการนี้รวม %3%4")
                          .arg(id).arg(money(e.revenueEffect), money(held[id]),
                               withRows.count(id) ? QString() : QStringLiteral(" (ไม่มีรายการ)"));
    }
}

// Money is whole satang; amounts stored with a part of a satang (by an earlier version, or
// written from outside) are named per column: every money column of the year's tables
// (their scale is four decimals), with how many rows and the first of them.
void fractionsOfSatang(TDataUtil &db, QStringList &warnings)
{
    std::vector<std::pair<QString, QString>> columns;
    // Firebird keeps a column's scale as a negative number of decimals, so a scale below -2 means
    // more than two. The table must also have an ID column, because the count below names a row by
    // it.
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT TRIM(rf.RDB$RELATION_NAME), TRIM(rf.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS rf "
                                              "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME=rf.RDB$FIELD_SOURCE "
                                              "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME=rf.RDB$RELATION_NAME "
                                              "WHERE f.RDB$FIELD_SCALE<-2 AND COALESCE(r.RDB$SYSTEM_FLAG, 0)=0 "
                                              "AND EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS i WHERE i.RDB$RELATION_NAME=rf.RDB$RELATION_NAME "
                                              "AND TRIM(i.RDB$FIELD_NAME)='ID') "
                                              "ORDER BY rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION"));
    while (q.next())
        columns.push_back({q.value(0).toString(), q.value(1).toString()});
    q.finish();
    for (const auto &[table, column] : columns) {
        // Scaled by 10000, whole satang are multiples of 100: 12.34 gives 123400 with remainder 0,
        // while 12.345 gives 123450 with remainder 50 and is counted. Empty amounts are not
        // counted. Identifiers cannot be bound as parameters, so the names are put into the text.
        QSqlQuery c = db.OpenQuery(QStringLiteral("SELECT COUNT(*), MIN(ID) FROM %1 WHERE MOD(CAST(%2*10000 AS BIGINT), 100)<>0")
                                       .arg(table, column));
        if (c.next() && c.value(0).toInt() > 0)
            warnings << QStringLiteral("%1.%2 มีจำนวนเงินที่มีเศษของสตางค์ (ทศนิยมเกิน 2 ตำแหน่ง) %3 รายการ เช่น ID %4")
                            .arg(table, column).arg(c.value(0).toInt()).arg(c.value(1).toInt());
    }
}

}  // namespace

// Gathers the results of the separate checks in one transaction. Drifts are balances that do not
// follow from their rows, faults are broken links, generators or log rows, and warnings are
// findings that are reported without being counted among the faults.
YearCheck CheckYear(TDatFrm &dat, ProgressSink *progress)
{
    TDataUtil &db = dat.Util();
    YearCheck c;
    TDataUtil::Transaction tx(db);
    c.drifts = CheckBalances(dat, progress);
    checkLinks(db, c.faults);
    CheckSideRegisters(db, dat.Settings.Insure, c.faults);
    // A generator below the highest ID of its table could hand out an ID that is already taken.
    // Those already repaired on opening are listed as well, with a note, because rows may have
    // been written while the generator lagged.
    auto generatorLine = [](const TDataUtil::GeneratorLag &lag, bool repaired) {
        return QStringLiteral("ตัวนับรหัสของ %1 อยู่ที่ %2 ต่ำกว่ารหัสสูงสุด %3%4")
            .arg(lag.table).arg(lag.generator).arg(lag.maxId)
            .arg(repaired ? QStringLiteral(" (แก้ไขแล้วเมื่อเปิดแฟ้ม)") : QString());
    };
    for (const TDataUtil::GeneratorLag &lag : dat.LastOpen.repairedGenerators)
        c.faults << generatorLine(lag, true);
    for (const TDataUtil::GeneratorLag &lag : db.GeneratorsBehind())
        c.faults << generatorLine(lag, false);
    // the change log: rows changed, removed or slipped in from outside the program
    c.faults += CheckChangeLog(db);
    fractionsOfSatang(db, c.warnings);
    // Activities and accounts describe the same bank money from two sides. With 5000 in the
    // activities and 4800 in the accounts the warning gives a difference of 200, printed as a
    // positive amount whichever side is larger. COALESCE makes an empty table count as zero.
    const Amount funds = AmountFromDb(db.Scalar(QStringLiteral("SELECT COALESCE(SUM(BANK), 0) FROM TB_REGIS1")));
    const Amount accounts = AmountFromDb(db.Scalar(QStringLiteral("SELECT COALESCE(SUM(BALANCE), 0) FROM TB_BANK")));
    if (funds != accounts)
        c.warnings << QStringLiteral("เงินฝากธนาคารของกิจกรรมรวม %1 ต่างจากยอดคงเหลือของบัญชีธนาคารรวม %2 อยู่ %3 บาท")
                          .arg(money(funds), money(accounts), money(funds > accounts ? funds - accounts : accounts - funds));
    tx.commit();
    return c;
}

// Empties the tables of entries and registers but keeps the activities, categories, accounts and
// revenue types, whose balances are set to zero.
void CancelAllData(TDatFrm &dat, ProgressSink *progress)
{
    TDataUtil &db = dat.Util();
    // The 13 steps are the five balance updates and the eight tables cleared below; a change to
    // either list changes this number.
    setTitle(progress, QStringLiteral("ยกเลิกข้อมูล"), 13);
    {
        TDataUtil::Transaction tx(db);
        // the log row: how many rows of each table went and the totals they held
        const YearTotals before = YearTotals::Read(db);
        QStringList removed;
        // Counted before anything is deleted, and only tables that hold rows are named. The list
        // has to match the one cleared below, or the log would leave out what was removed.
        for (const char *table : {"TB_BUDGET", "TB_INSURE", "TB_DEPOSIT", "TB_DEBT", "TB_GOVEN", "TB_ACCOUNT", "TB_RDETAIL", "TB_DOCUMENT"})
            if (const qint64 n = db.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toLongLong())
                removed << QStringLiteral("%1 %2").arg(QLatin1String(table)).arg(n);
        for (const char *sql : {"UPDATE TB_REGIS1 SET CASH=0, BANK=0, GOVEN=0", "UPDATE TB_REGIS2 SET CASH=0, BANK=0, GOVEN=0",
                                "UPDATE TB_MATH SET BALANCE=0", "UPDATE TB_BANK SET BALANCE=0", "UPDATE TB_RREWD SET BALANCE=0"}) {
            step(progress);
            db.QueryExecSQL(QLatin1String(sql));
        }
        for (const char *table : {"TB_BUDGET", "TB_INSURE", "TB_DEPOSIT", "TB_DEBT", "TB_GOVEN", "TB_ACCOUNT", "TB_RDETAIL",
                                  "TB_DOCUMENT"}) {
            step(progress);
            db.ClearTable(QLatin1String(table));
        }
        QStringList lines{QStringLiteral("ลบรายการทั้งหมด: %1").arg(removed.isEmpty() ? QStringLiteral("ไม่มี") : removed.join(QStringLiteral(", ")))};
        lines += YearTotals::Lines(before, YearTotals::Read(db));
        AppendChangeLog(dat, QStringLiteral("ยกเลิกข้อมูลทั้งหมด"), QString(), lines.join(QLatin1Char('\n')));
        dat.NoteChange(-1);
        tx.commit();
    }
}

// Deletes ledger rows whose activity or sub-activity is gone and movements whose account is gone,
// and returns how many rows went. Finding, noting for the log and deleting are separate steps
// within one transaction. It posts no balances itself.
int JunkCheck(TDatFrm &dat, ProgressSink *progress)
{
    TDataUtil &db = dat.Util();
    int removed = 0;
    TDataUtil::Transaction tx(db);
    std::set<int> mains, subs, banks;
    // The IDs that exist are loaded into sets first, so the tests below need no query for each
    // row.
    for (auto [sql, set] : {std::pair<const char *, std::set<int> *>{"SELECT ID FROM TB_REGIS1", &mains},
                            {"SELECT ID FROM TB_REGIS2", &subs},
                            {"SELECT ID FROM TB_BANK", &banks}}) {
        QSqlQuery q = db.OpenQuery(QLatin1String(sql));
        while (q.next())
            set->insert(q.value(0).toInt());
    }
    std::vector<int> junkEntries, junkMoves;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, R1ID, R2ID FROM TB_BUDGET ORDER BY ID"));
        std::vector<std::array<int, 3>> rows;
        while (q.next())
            rows.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
        setTitle(progress, QStringLiteral("บัญชีงบประมาณ"), int(rows.size()));
        for (const auto &r : rows) {
            // R2ID 0 means no sub-activity and is valid. With activity 3 present and no
            // sub-activity 9, a row with R1ID 3 and R2ID 0 stays, while one with R1ID 3 and R2ID 9
            // is junk. Whether the sub-activity belongs to that activity is not tested.
            if (!mains.count(r[1]) || (r[2] != 0 && !subs.count(r[2])))
                junkEntries.push_back(r[0]);
            step(progress);
        }
    }
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, BKID FROM TB_DEPOSIT ORDER BY ID"));
        std::vector<std::pair<int, int>> rows;
        while (q.next())
            rows.push_back({q.value(0).toInt(), q.value(1).toInt()});
        setTitle(progress, QStringLiteral("บัญชีเงินฝากธนาคาร"), int(rows.size()));
        for (const auto &r : rows) {
            if (!banks.count(r.second))
                junkMoves.push_back(r.first);
            step(progress);
        }
    }
    // the rows removed, as the log shows a deletion
    ChangeLogRows loggedEntries = EntryLogRows(db), loggedMoves = MovementLogRows(db);
    for (int id : junkEntries)
        loggedEntries.before(id);
    for (int id : junkMoves)
        loggedMoves.before(id);
    // Prepared once and run for each ID with a fresh value bound; the movements below are deleted
    // in the same way.
    QSqlQuery delEntry = db.Prepare(QStringLiteral("DELETE FROM TB_BUDGET WHERE ID=?"));
    for (int id : junkEntries) {
        delEntry.addBindValue(id);
        db.Exec(delEntry, "JunkCheck");
        ++removed;
    }
    QSqlQuery delMove = db.Prepare(QStringLiteral("DELETE FROM TB_DEPOSIT WHERE ID=?"));
    for (int id : junkMoves) {
        delMove.addBindValue(id);
        db.Exec(delMove, "JunkCheck");
        ++removed;
    }
    AppendRowsLog(dat, QStringLiteral("ลบข้อมูลขยะ"), {&loggedEntries, &loggedMoves});
    tx.commit();
    return removed;
}
