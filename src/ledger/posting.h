#pragma once
// Keeping the stored balances in line with the entries: running balances of the ledger
// rows and activity totals, bank accounts and their movements, expense categories and
// state revenue. Each primitive is one operation (it joins the caller's transaction or
// runs in its own); it reads a whole set in one query, computes in memory and writes
// only the rows whose stored value changes.

#include "amount.h"
#include "entrykinds.h"

#include <QString>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <vector>

class TDatFrm;
class TDataUtil;

// A ledger row as the re-total reads it.
struct LedgerRow {
    int id = 0;
    int r2id = 0;
    EntryEffect effect;
    Funds stored;
    bool storedNull = false;
    unsigned nullColumns = 0;   // which of CASH, BANK, GOVEN (bits 0, 1, 2) are empty
};

// The columns LedgerRowAt reads, in its order.
inline constexpr const char *kLedgerColumns =
    "ID, R2ID, FLAGS, RESERV1, RESERV2, RESERV4, RECEIVE, DEBT, MATCH, FLAGX, CASH, BANK, GOVEN";
class QSqlQuery;
LedgerRow LedgerRowAt(const QSqlQuery &q);
// Which of three fund columns starting at `cashColumn` (cash, bank, parent agency) are
// empty: bits 0, 1, 2.
unsigned FundNullColumns(const QSqlQuery &q, int cashColumn);

// Reads the entries of a main activity (optionally of one sub-activity), oldest first
// (date, then ID).
std::vector<LedgerRow> ReadLedgerRows(TDataUtil &db, int r1id, int r2id = -1);
// Running balances over rows of one activity: the opening entry (the first kind-7 row)
// is the start; every other row gets the balances after it in `running` (same order).
Funds RunActivity(const std::vector<const LedgerRow *> &rows, std::vector<Funds> *running);

// An amount as a bound statement parameter: write "CAST(? AS BIGINT)*0.0001" in the SQL
// and bind AmountParam(x). Exact for every value (a decimal bound as text or double is not).
inline constexpr const char *kAmountSql = "CAST(? AS BIGINT)*0.0001";
inline qint64 AmountParam(Amount a) { return a.units(); }

// Where a ledger row stands in its activity and what it does there. Read before an
// operation changes or deletes the row, it lets the posting move the running balances
// by the difference instead of re-walking the activity.
struct EntryPlace {
    int id = 0;
    bool exists = false;
    int r1id = 0;
    int r2id = 0;
    QString billDate;
    EntryEffect effect;
    Funds stored;
    bool storedNull = false;
};
// The row as it is now (exists is false when there is no such row).
EntryPlace ReadEntryPlace(TDataUtil &db, int entryId);

// The same for a bank movement: its account, its place and its net amount.
struct MovementPlace {
    int id = 0;
    bool exists = false;
    int bkid = 0;
    int reserv = 0;
    QString billDate;
    Amount net;   // RECEIVE - PAY
    Amount balance;
    bool balanceNull = false;
};
MovementPlace ReadMovementPlace(TDataUtil &db, int movementId);

class Ledger {
public:
    explicit Ledger(TDatFrm &dat);

    Funds RetotalActivity(int r1id, int r2id);
    // Re-totals the main activity (every sub-activity of it when r2id is not 0) and, once
    // the outermost operation is committed, asks the window to refresh.
    void RecalcActivity(int r1id, int r2id, int selectId);
    // The same from rows already read: every row of main activity r1id, oldest first.
    void RecalcMainFromRows(int r1id, bool perSubActivity, const std::vector<LedgerRow> &rows);
    void PostBankMovement(int bkid, Amount delta);
    // Rebuilds the running balances of an account whose rows changed without changing
    // its balance (a movement re-dated, say).
    void RefreshBankMovements(int bkid);
    void PostCategoryAmount(int mcode, Amount delta);
    void RecalcRevenue(int rid);
    void LinkLastDeposit(int entryId);

    // Posts the change of one ledger row by difference: `before` is the row as it was
    // (not existing for a new row), the row as it is now is read (gone after a delete).
    // Rows after the old place move back by the old effect, rows after the new place on
    // by the new one, the row takes its balances from its predecessor, and the activity
    // totals move by the difference. An opening entry, or stored balances the difference
    // cannot start from, fall back to RecalcActivity of that activity. The window is
    // asked to refresh once the outermost operation is committed.
    void PostEntryChange(const EntryPlace &before, int entryId, int selectId);
    // The same for one bank movement: the newer movements of its account move by the
    // difference and the account balance with them. Opening rows (RESERV < 0) and
    // balances the difference cannot start from fall back to PostBankMovement.
    void PostMovementChange(const MovementPlace &before, int movementId);

    // The same for several rows written by one operation: `before` holds the rows as they
    // were (those that existed), `entryIds` the rows written (new ones; the IDs in `before`
    // are read again too). Each range of rows moves once by the sum of the differences.
    void PostEntryChanges(const std::vector<EntryPlace> &before, const std::vector<int> &entryIds, int selectId);
    void PostMovementChanges(const std::vector<MovementPlace> &before, const std::vector<int> &movementIds);

    // Number of ledger rows written by the last re-totals (benchmarks and tests).
    qint64 rowsWritten = 0;

    Funds retotalRows(const std::vector<const LedgerRow *> &rows);
private:
    void requireRow(const char *table, int id, const QString &what);
    void postBank(int bkid, Amount delta);
    void shiftEntries(const EntryPlace &from, const EntryPlace *to, const Funds &by);
    bool moveTotals(int r1id, int r2id, const Funds &by);
    bool placeEntry(const EntryPlace &place);
    void shiftMovements(const MovementPlace &from, const MovementPlace *to, Amount by);
    bool placeMovement(const MovementPlace &place);

    TDatFrm &m_dat;
    TDataUtil &m_db;
};

// Sets amount columns of many rows by ID, many rows to a statement, inside the caller's
// transaction. Rows are sent when a statement's worth is gathered and by flush(), which
// the caller must call before it relies on the rows (nothing is sent on destruction).
class RowUpdates {
public:
    RowUpdates(TDataUtil &db, const QString &table, const QStringList &columns, const char *operation);
    // values in the order of the columns
    void add(int id, std::initializer_list<Amount> values);
    void flush();
    // rows per statement; the engine allows a statement at most 255 tables' worth of
    // UPDATEs (contexts)
    static constexpr int kRows = 128;
private:
    void send(int rows);

    TDataUtil &m_db;
    QString m_table;
    QStringList m_columns;
    const char *m_operation;
    std::vector<qint64> m_pending;   // per row: the values, then the ID
    std::map<int, QSqlQuery> m_statements;   // by number of rows
};

// The IDs a query selects (its first column), read to the end before anything is written.
std::vector<int> SelectIds(TDataUtil &db, const QString &sql, const QVariantList &binds);

// The ledger rows or bank movements one operation writes, read before it writes them,
// then posted together by difference.
template <class Place, Place (*Read)(TDataUtil &, int)>
class ChangeSet {
public:
    explicit ChangeSet(TDataUtil &db) : m_db(db) {}
    // A row about to be changed or deleted (nothing for 0 or a row already noted).
    void before(int id)
    {
        if (id <= 0 || std::any_of(m_before.begin(), m_before.end(), [&](const Place &p) { return p.id == id; }))
            return;
        m_before.push_back(Read(m_db, id));
    }
    // Every row the query selects (the ID first) is about to be changed or deleted.
    void beforeEach(const QString &sql, const QVariantList &binds)
    {
        for (int id : SelectIds(m_db, sql, binds))
            before(id);
    }
    // A row written by the operation (a new one, say).
    void written(int id)
    {
        if (id > 0)
            m_written.push_back(id);
    }
    // Forgets every row noted (after they were posted).
    void clear()
    {
        m_before.clear();
        m_written.clear();
    }
protected:
    TDataUtil &m_db;
    std::vector<Place> m_before;
    std::vector<int> m_written;
};

class EntryChangeSet : public ChangeSet<EntryPlace, ReadEntryPlace> {
public:
    using ChangeSet::ChangeSet;
    void post(Ledger &ledger, int selectId) const { ledger.PostEntryChanges(m_before, m_written, selectId); }
};

class MovementChangeSet : public ChangeSet<MovementPlace, ReadMovementPlace> {
public:
    using ChangeSet::ChangeSet;
    void post(Ledger &ledger) const { ledger.PostMovementChanges(m_before, m_written); }
};

// Cash and bank effect of state-revenue entries (their RESERV1, RESERV2 and RESERV4).
struct RevenueRow {
    int bd1 = 0;
    int bd2 = 0;
    Amount r4;
};
Funds RevenueFunds(const std::vector<RevenueRow> &rows);
