#pragma once
// The one database object of the program: the connection record, the year database
// (creation from the template and the schema script), statements, queries, metadata
// questions and the field-list writer. Every user operation runs inside a Transaction
// so that it is applied whole or not at all.

#include "amount.h"
#include "connectrecord.h"
#include "dberror.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class ProgressSink;

// A statement or commit that met another desk's uncommitted change of the same rows (an
// update conflict, a deadlock, a lock wait that ran out): the operation is rolled back
// whole and may be run again.
class ConcurrentUpdate : public DbError {
public:
    explicit ConcurrentUpdate(bool lockWaitRanOut = false);
    static const QString &Message();
    // The other desk held its change longer than a statement may wait: running the
    // operation again would only wait as long again.
    bool lockWaitRanOut() const { return m_lockWaitRanOut; }

private:
    bool m_lockWaitRanOut;
};
// Whether the engine's text reports such a conflict.
bool IsConcurrentUpdate(const QString &engineText);

class TDataUtil {
public:
    // appDir: the folder of the year databases, "checked.dxt" and "CONNECT.conf".
    // resourceDir: the installed program folder, where the template, the schema script
    // and "quillo.conf" are looked for when appDir has none (empty: same as appDir).
    explicit TDataUtil(const QString &appDir, const QString &resourceDir = QString());
    ~TDataUtil();
    TDataUtil(const TDataUtil &) = delete;
    TDataUtil &operator=(const TDataUtil &) = delete;

    // Folder with a trailing '/'.
    const QString &AppDir() const { return m_appDir; }
    // A resource file of the program folder: appDir's copy when there, else the installed one.
    QString ResourcePath(const QString &fileName) const;
    // A file of the installed program folder itself, whatever the data folder holds.
    QString ProgramPath(const QString &fileName) const { return m_resourceDir + fileName; }
    // The program's own "quillo.conf" (beside the resources in a build tree, in the
    // settings folder when installed); a data folder's copy is never this one.
    QString ProgramSettingsPath() const;
    // The "quillo.conf" of settings a data folder may change: its own when there.
    QString SettingsPath() const;

    // ---- connection ------------------------------------------------------
    void LoadConnectSettings(const QString &path);
    const ConnectRecord &Record() const { return m_record; }
    void SetRecord(const ConnectRecord &record);
    int ConnectKind() const { return m_record.connectKind; }
    void SetDatabaseName(const QString &name);
    const QString &DatabaseName() const { return m_record.databaseName; }
    bool ConnectDB();
    void Disconnect();
    bool Connected() const;
    bool DatabaseExists(const QString &name) const;
    void CreateDatabase(const QString &name);
    // Opens the year `name`. With `create`, a missing database is made and given the
    // script's tables; without, a database holding none of them (one whose making was cut
    // short) is refused, never made a year. Missing tables of an older year are added
    // either way.
    bool OpenDatabase(const QString &name, const QString &scriptFile, bool create);

    // ---- metadata --------------------------------------------------------
    bool TableExists(const QString &table);
    bool ColumnExists(const QString &table, const QString &column);
    QStringList Columns(const QString &table);   // in position order, upper case
    void AddColumn(const QString &table, const QString &column, const QString &type,
                   const QString &after = QString());
    // Returns the number of tables created.
    int CreateTablesFromScript(const QStringList &lines);
    // Creates each index of the script ("#I NAME [DESCENDING] COLUMNS" inside a table's
    // block) that the database lacks; returns how many.
    int CreateIndexesFromScript(const QStringList &lines);
    void ClearTable(const QString &table);
    void SetGenerator(const QString &table, qint64 value);
    // Moves the table's generator forward to at least `value` at once, inside an
    // operation too (generators are outside transactions): rows written with IDs up to
    // `value` and rolled back later leave only a gap, never a generator behind its rows.
    void AdvanceGenerator(const QString &table, qint64 value);
    // A table whose generator stands below its highest ID: the next insert would collide.
    struct GeneratorLag {
        QString table;
        qint64 generator = 0;
        qint64 maxId = 0;
    };
    std::vector<GeneratorLag> GeneratorsBehind();
    // The tables a schema script creates ("#N" lines), in its order.
    static QStringList ScriptTables(const QStringList &lines);
    qint64 LastID(const QString &table);

    // ---- statements and queries -----------------------------------------
    // Runs one statement; values are bound to its '?' placeholders in order.
    // Returns the number of rows affected.
    int QueryExecSQL(const QString &sql, const QVariantList &binds = {});
    // Runs an "INSERT ... RETURNING ID" and gives the new row's ID.
    int InsertReturningId(const QString &sql, const QVariantList &binds = {});
    // A forward-only query positioned before its first row. Decimals come as doubles
    // (the driver goes through a double either way); read them with AmountFromDb.
    QSqlQuery OpenQuery(const QString &sql, const QVariantList &binds = {});
    // A prepared statement to run many times (inside one operation).
    QSqlQuery Prepare(const QString &sql);
    void Exec(QSqlQuery &query, const char *operation = "QueryExecSQL");
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant Scalar(const QString &sql, const QVariantList &binds = {});
    bool HasRows(const QString &sql, const QVariantList &binds = {});
    // Runs `sql`, a statement giving one number, in a transaction of its own that commits at
    // once (outside an operation). On a server the statement is prepared once per connection
    // and run without the driver: its transaction, the statement and the commit are three
    // round trips.
    qint64 CommittedNumber(const QString &sql);
    void DeleteRecord(const QString &table, int id);
    // Rows of table whose column contains text, case-insensitively, ordered by column.
    QSqlQuery Search(const QString &table, const QString &text, const QString &column);
    // One "<part>..<part>" item per row (see ItemID): a name starting with '>' is literal
    // text, "-" adds " - ", any other name is a column's trimmed value.
    QStringList FillList(const QString &sql, const QStringList &names, const QVariantList &binds = {});

    // ---- field-list writer ----------------------------------------------
    void AddField(const QString &name, const QString &text);
    void AddFieldInt(const QString &name, qint64 value);
    void AddFieldCurr(const QString &name, Amount value);
    void AddFieldDate(const QString &name, const QDate &date);   // Gregorian "YYYYMMDD"
    // Insert (empty where) or update the listed fields. Every value is bound: texts as
    // they are, amounts and integers exactly; a text given for a numeric column must be
    // a number. Clears the field list. Returns the new row's ID after an insert into a
    // table with an ID column, else 0.
    int ExecuteData(const QString &table, const QString &where, const QVariantList &whereBinds = {});

    // ---- transactions ----------------------------------------------------
    // Scope of one user operation. Scopes nest: inner scopes join the outermost one,
    // which commits when commit() is called on it, and rolls back when it is destroyed
    // without commit (an exception left it) or when an inner scope was abandoned.
    class Transaction {
    public:
        explicit Transaction(TDataUtil &db);
        ~Transaction();
        void commit();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

    private:
        TDataUtil &m_db;
        bool m_done = false;
    };
    bool InTransaction() const { return m_txDepth > 0; }
    // Run once each time the outermost scope ends: true after its commit, false after a
    // rollback.
    std::function<void(bool committed)> OnTransactionEnd;
    // Run inside the outermost scope just before its commit (not before a rollback): its
    // statements are part of the operation.
    std::function<void()> BeforeCommit;

    // ---- callbacks -------------------------------------------------------
    std::function<void()> OnConnected;
    std::function<void(bool)> OnConnectStatus;
    std::function<void()> OnBeforeDisconnect;
    ProgressSink *progress = nullptr;   // shown while a schema script runs

    QSqlDatabase &Database() { return m_db; }
    // Full path of the current year file (on the server, the path the server knows it by).
    QString DatabasePath() const { return m_databasePath; }
    // The same for the year database `name` of this connection's place.
    QString YearPath(const QString &name) const { return databasePathFor(name); }
    // Where the year lives, for the user: the file, or the server and its path there.
    QString YearLocation() const;
    // The server's folder of the year files (the record's DatabaseName on a server kind).
    static const QString &DefaultServerFolder();

    // On a server, how long one statement may wait for a row another desk is changing
    // before the operation gives up (ConcurrentUpdate); the engine itself would wait as
    // long as the other desk's transaction lives. A Firebird 3 server acts on the cancel
    // of a lock wait only some seconds later (about 10 s measured here, whatever the
    // limit), so a short limit still ends a wait after those seconds.
    static constexpr int kDefaultLockWaitMs = 10000;
    void SetLockWait(int ms) { m_lockWaitMs = ms; }

    // The statement count since construction (benchmarks and tests).
    qint64 statementCount() const { return m_statements; }

    // ---- turns -----------------------------------------------------------
    // Desks on a server that post into one activity or bank account take turns instead of
    // meeting: an operation names what it posts into (TakeTurns) before it reads anything,
    // and its first statement waits until no other desk's operation holds any of it. It
    // reads only after that desk has committed, so it posts on top of that desk's change.
    // The wait is bounded by the lock wait (SetLockWait; the engine counts it in whole
    // seconds, so it may last up to a second more); a wait that runs out ends the operation
    // as a conflict whose wait ran out. Turns are held
    // until the operation ends, committed or not.
    // Named once the operation has read, a turn is taken only when it is free at once (a
    // wait then could meet a desk waiting for the rows this one has changed); the operation
    // goes on either way, and when it meets another desk's change RunRetried runs it again
    // with every turn it named taken before its first statement.
    // An embedded year has one program at a time: turns are neither taken nor needed.
    enum class TurnOn { Activity = 1, BankAccount = 2, Category = 3, Revenue = 4, ChangeLog = 5 };
    static int Turn(TurnOn on, int id);
    void TakeTurns(std::initializer_list<int> turns);
    void TakeTurns(const std::vector<int> &turns);
    // The turns the operation that ended last named are taken first by the next operation:
    // its run again after a conflict.
    void CarryTurns();
    // The turns this connection holds now (tests).
    std::vector<int> TurnsHeld() const;

private:
    struct ColumnInfo {
        QString name;
        bool text;
    };
    const std::vector<ColumnInfo> &columnInfo(const QString &table);
    void copyTemplate(const QString &target);
    // Refuses (and disconnects from) a database that holds tables of its own and none of
    // the script's: another program's file is never turned into a year.
    void refuseForeignDatabase(const QStringList &script, bool mayBeEmpty);
    QString databasePathFor(const QString &name) const;
    QString defaultPassword() const;
    void ensureLockFolder() const;
    QSqlQuery run(const char *operation, const QString &sql, const QVariantList &binds);
    [[noreturn]] void fail(const char *operation, const QSqlQuery &query, const QString &sql) const;
    // Runs a prepared statement, bounded by the lock watch on a server.
    bool execBounded(QSqlQuery &query);
    // Starts the outermost scope's transaction at its first statement, once the turns
    // named so far are taken.
    void ensureTx();
    void beginTx();
    void endTx(bool commit);
    void transactionEnded(bool committed);

    QString m_appDir;
    QString m_resourceDir;
    QString m_connectionName;
    QSqlDatabase m_db;
    ConnectRecord m_record;
    QString m_databasePath;
    QString m_serverFolder;   // the record's DatabaseName as read, for a server kind
    struct Field {
        QString name;
        QString text;          // AddField / AddFieldDate
        bool isAmount = false;
        Amount amount;         // AddFieldCurr
        bool isInt = false;
        qint64 integer = 0;    // AddFieldInt
    };
    std::vector<Field> m_fields;
    std::map<QString, std::vector<ColumnInfo>> m_columnCache;
    std::vector<ColumnInfo> m_emptyColumns;
    QStringList m_afterCommit;   // generator resets waiting for the commit
    int m_txDepth = 0;
    bool m_txStarted = false;   // the outermost scope's engine transaction is running
    bool m_txFailed = false;
    qint64 m_statements = 0;
    class LockWatch;
    std::unique_ptr<LockWatch> m_lockWatch;   // server connections only
    int m_lockWaitMs = kDefaultLockWaitMs;
    class Turns;
    std::unique_ptr<Turns> m_turns;   // server connections only
    std::set<int> m_turnsNamed;       // by the running operation
    std::set<int> m_turnsLastNamed;   // by the operation that ended last
    std::set<int> m_turnsCarried;     // for the next operation (CarryTurns)
};

// "VARNOKE" + the year as four digits.
QString YearDatabaseName(int year);

// What the user reads when the engine fails on a file for a cause the user can act on:
// a Thai sentence naming the cause (the disk is full, the folder or file cannot be
// written, another program has the file open, the file is no database) and the file,
// then the engine's own text as details. Empty when the engine's text names none of
// those causes.
QString FileFailureMessage(const QString &engineText, const QString &file);

// When file is a database written by an engine generation older than the one the program
// runs on (on-disk structure below 12, as Firebird 2 and older write it), the Thai
// sentence saying so and how to bring the year over; else empty. Only the file's header
// page is read: the file is never opened by the engine nor changed.
QString OldStructureMessage(const QString &file);

// What the user reads when a database server cannot be reached or refuses the login: a
// Thai sentence naming the server (and the user, for a refused login) and the cause, then
// the engine's own text as details. Empty when the engine's text names none of those causes.
QString ServerFailureMessage(const QString &engineText, const QString &server, const QString &user);
// The same for a failed connection to the server of a connection record; when the client
// only says it could not connect, the system's cause is looked up first.
QString ServerConnectFailure(const QString &engineText, const ConnectRecord &server);
