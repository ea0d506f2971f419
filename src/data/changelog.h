#pragma once
// The change log of a year (TB_CHANGELOG): one row per committed operation, written in
// the operation's own transaction, so an operation rolled back leaves none. Each row
// carries the SHA-256 of its content and of the row before it (a chain): a row changed,
// removed or slipped in from outside the program breaks the chain and `check` finds it.
// Rows are appended one desk after another: an append locks the last row first, so two
// desks never chain onto the same row (the later one meets the earlier one's lock, and
// its operation is run again on top of it, holding the log's turn from its start).

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

class QSqlQuery;
class TDatFrm;
class TDataUtil;

struct ChangeLogRow {
    qint64 id = 0;
    QDateTime at;          // the engine's time of the append
    QString desk;          // host name
    QString osUser;        // operating-system user
    QString appUser;       // how the officer signed in to the program (empty: not signed in)
    QString operation;     // the operation's name, as auditors read it
    QString touched;       // the rows it touched: "B12 D7" (B: ledger row, D: bank movement,
                           // A: main activity, S: sub-activity, K: bank account, M: expense
                           // category, R: state revenue type, C: setting of the year, V: payee,
                           // T: withholding-tax certificate, L: loan contract form,
                           // Q: item of a bank reconciliation, N: loan to a borrower)
    QString changes;       // per row and changed column: the value before and after
    QString prevHash;
    QString hash;

    // The SHA-256 (hex) of the row's content and prevHash.
    QString computeHash() const;
};

// How the officer signed in to this program ("รหัสผ่าน", "รหัสหลัก"; empty: not signed
// in), written into every row this program appends.
void SetChangeLogUser(const QString &how);
QString ChangeLogUser();

// Whether operations append their rows (always, but for benchmarks that measure what the
// log itself costs a save: the program never turns it off).
void SetChangeLogKept(bool on);
bool ChangeLogKept();

// The name of the operation that starts the chain of a year.
QString ChangeLogStartName();
// The name of the row an append writes before its own when rows this desk committed are
// no longer in the log (see ChangeLogTip).
QString ChangeLogGapName();

// Appends a row in the caller's transaction and returns its ID. A year whose log is empty
// gets its first row (ChangeLogStartName, saying how many entries the year held already)
// before it; a log missing rows this desk committed, a row saying so (ChangeLogGapName).
qint64 AppendChangeLog(TDatFrm &dat, const QString &operation, const QString &touched, const QString &changes);

// The rows of several operations run in one transaction by a writer of many of them at
// once (the sample year), appended as AppendChangeLog would append them one after another:
// the first through it, the others chained onto it under IDs taken together, with its time.
struct ChangeLogOperation {
    QString operation, touched, changes;
};
void AppendChangeLogRows(TDatFrm &dat, const std::vector<ChangeLogOperation> &operations);

// The last row this desk has committed to a year's log, kept outside the year (in the
// user's data folder, one small file per year file, or per year on a server): rows cut
// off the end of the log leave the chain whole, and only this finds them. Written after
// the commit of every operation that appended rows, so a program's own later appends (a
// restore's, a year made again by a closing) move it on with the log.
struct ChangeLogTip {
    qint64 id = -1;
    QString hash;
    QString first;   // the hash of the chain's first row: another chain (a year made anew in
                     // the same place) is not held against this one
    bool valid() const { return id >= 0; }
};
void RememberChangeLogTip(TDataUtil &db, const ChangeLogTip &tip);
ChangeLogTip RememberedChangeLogTip(TDataUtil &db);

struct ChangeLogFilter {
    QDate from, to;        // invalid: open
    int entryId = 0;       // 0: every row; else rows that touched ledger row entryId
};
std::vector<ChangeLogRow> ReadChangeLog(TDataUtil &db, const ChangeLogFilter &filter = {});

// The faults of the chain in Thai: rows changed or slipped in (their hash does not match
// their content), rows removed or slipped in before a row (its link does not match the
// row before it), and the last row this desk committed missing or changed (rows cut off
// the end, or the year put back from an older copy outside the program). Empty when the
// chain holds.
QStringList CheckChangeLog(TDataUtil &db);

// The rows of one table an operation touches, as they were before its first change and
// as they are when it ends, written as change lines for the log.
class ChangeLogRows {
public:
    // tag: the letter naming the table in the log; columns: those the log shows (an
    // expression "... AS NAME" shows as NAME).
    ChangeLogRows(TDataUtil &db, QChar tag, const QString &table, const QStringList &columns);
    // A row about to be changed or removed (the first call notes it as it is).
    void before(int id);
    // A row the operation inserted.
    void inserted(int id);
    bool empty() const { return m_order.empty(); }
    // Appends the touched rows ("B12") and the change lines of every row that differs.
    void describe(QStringList &touched, QStringList &lines);
    void clear();

private:
    using Values = std::vector<QString>;
    bool read(int id, Values &values);
    void valuesAt(const QSqlQuery &q, int first, Values &values) const;

    TDataUtil &m_db;
    QChar m_tag;
    QString m_select;
    QString m_selectMany;   // the rows of an ID list, each led by its ID
    QStringList m_columns;
    std::vector<int> m_order;
    std::map<int, std::pair<bool, Values>> m_before;   // exists, values
};
