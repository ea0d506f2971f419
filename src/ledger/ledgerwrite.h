#pragma once
// The one way an operation writes ledger rows (TB_BUDGET) and bank movements
// (TB_DEPOSIT): the column lists live here, every row an operation touches is noted as it
// was before its first change, and the balances are posted by difference once, after the
// last write. An entry class checks what was typed, describes the rows it wants and hands
// them over here.

#include "amount.h"
#include "changelog.h"
#include "entrykinds.h"
#include "operationlog.h"
#include "posting.h"
#include "refusal.h"

#include <QString>
#include <functional>
#include <set>

class TDatFrm;
class TDataUtil;

// The activity an entry dialog works on and the entry it edits (-1: a new entry).
struct EntryContext {
    int entryId = -1;
    int r1id = 0;
    int r2id = 0;
    bool isNew() const { return entryId < 0; }
};

// A ledger row as an operation wants it. A new row is written whole; an update writes the
// columns it names (EntryColumn).
struct EntryRow {
    int r1id = 0;
    int r2id = 0;
    EntryKind kind = EntryKind::Receipt;
    QString billNo;
    QString billDate;   // DateToKey
    QString script;
    Amount receive, debt, match;
    int mcode = 0;
    QString matName = QStringLiteral(" ");
    Amount cash, bank, goven;   // stored balances (opening entries)
    int reserv1 = 0;
    int reserv2 = 0;
    int reserv3 = 0;
    Amount reserv4;
    int flagx = 0;
};

// The columns an update writes.
enum EntryColumn : unsigned {
    ColActivity = 1u << 0,   // R1ID, R2ID
    ColBill = 1u << 1,       // BILLNO, BILLDATE, SCRIPT
    ColReceive = 1u << 2,
    ColDebt = 1u << 3,
    ColMatch = 1u << 4,
    ColCategory = 1u << 5,   // MCODE, MATNAME
    ColReserv1 = 1u << 6,
    ColReserv2 = 1u << 7,
    ColReserv3 = 1u << 8,
    ColReserv4 = 1u << 9,
    ColFlagx = 1u << 10,
    ColFunds = 1u << 11,     // CASH, BANK, GOVEN
};

// The movement an entry wants in a bank account: none, or one row in `bankId`.
struct WantedMovement {
    bool wanted = false;
    int bankId = 0;
    QString billNo;
    QString billDate;
    QString script;
    Amount receive;
    Amount pay;
    bool writeCheque = false;   // receipts by transfer and cheque payments keep a cheque number
    QString chequeNo;
    bool linkEntry = true;      // the entry's RESERV2 names its movement (not so for kind 4)
};

// A bank movement row (TB_DEPOSIT) as an operation writes it whole.
struct MovementRow {
    int bankId = 0;
    int r1id = 0;
    int r2id = 0;
    QString billNo;
    QString billDate;
    QString script;
    Amount receive, pay;
    int reserv = 0;   // the ledger row it belongs to
    QString chequeNo = QStringLiteral(" ");
};

// The columns of a movement an update writes.
enum MovementColumn : unsigned {
    MoveAccount = 1u << 0,   // BKID
    MoveBill = 1u << 1,      // BILLNO, BILLDATE, SCRIPT
    MoveAmounts = 1u << 2,   // RECEIVE, PAY
    MoveEntry = 1u << 3,     // RESERV
};

// The loan register row (TB_DEBT) a loan payment makes, as the payment wants it: the
// borrower in SCRIPT, the loan's own number in BILLNO2, RESERV the payment.
struct LoanRegisterRow {
    int r1id = 0;
    int r2id = 0;
    QString billNo;
    QString loanNo;
    QString billDate;   // DateToKey
    QString borrower;
    Amount amount;
    int reserv = 0;
};

// The writes of one operation. It joins the caller's transaction; post() brings the
// balances in line with everything written and appends the operation's row to the change
// log (TB_CHANGELOG), named `operation`, with every ledger row, movement, loan, loan
// contract form, certificate and setting it touched and their columns before and after.
class LedgerWrite {
public:
    explicit LedgerWrite(TDatFrm &dat, const QString &operation = DefaultOperation());
    static QString DefaultOperation() { return QStringLiteral("บันทึกรายการ"); }
    void setOperation(const QString &operation) { m_operation = operation; }

    TDataUtil &db() { return m_db; }
    Ledger &ledger() { return m_ledger; }

    // Rows about to be changed or removed by something other than this writer (a side
    // register's own deletion, say): noted as they are now. A row this writer inserted is
    // posted as new, whatever is written to it afterwards.
    void entryBefore(int id);
    void movementBefore(int id);

    // A new ledger row; returns its ID.
    int insertEntry(const EntryRow &row);
    // Writes the named columns of row `id`.
    void updateEntry(int id, const EntryRow &row, unsigned columns);
    void deleteEntry(int id);
    // Adds `delta` to the named amount columns (RECEIVE, DEBT, MATCH, RESERV4) of row `id`,
    // whatever they hold now.
    void addToEntry(int id, unsigned columns, Amount delta);

    // Brings one bank movement (its ID, 0 for none) in line with `want`: updated in place,
    // created, or removed when none is wanted; RESERV names entry `reserv`. Returns its ID,
    // 0 when none.
    int syncMovement(int existing, const WantedMovement &want, int r1id, int r2id, int reserv);
    // The same for the movements of entry `entryId` (TB_DEPOSIT.RESERV): the first one is
    // kept and brought in line, any other goes; the entry's RESERV2 names the movement
    // when want.linkEntry.
    int syncEntryMovement(int entryId, int r1id, int r2id, const WantedMovement &want);

    // A bank movement written as it is given (RESERV names its entry), changed or removed
    // (a removed movement of an account that is gone posts no account).
    int insertMovement(const MovementRow &row);
    void updateMovement(int id, const MovementRow &row, unsigned columns);
    void deleteMovement(int id);
    // Adds `delta` to the movement's RECEIVE (money in) or PAY.
    void addToMovement(int id, bool receive, Amount delta);

    // Spending charged to (or, negative, taken off) an expense category.
    void chargeCategory(int mcode, Amount amount);

    // The loan register row of a loan payment: a new one (its ID), the named columns an
    // edit writes (number, date, borrower, amount, loan number), or one removed.
    int insertLoan(const LoanRegisterRow &row);
    void updateLoan(int id, const LoanRegisterRow &row);
    void deleteLoan(int id);

    // Rows of the side registers and settings of the year the operation changes with its
    // own statements, noted as they are now for its log row: a loan contract form
    // (TB_8500), a withholding-tax certificate (TB_TAX), a setting (TB_CONFIG).
    void formBefore(int id);
    void certificateBefore(int id);
    void settingBefore(const QString &sector, const QString &item);

    // Posts the balances of every movement and ledger row written; `selectId` is the row
    // the window shows afterwards. Each appends the log row of what was written since the
    // last one (none when nothing changed).
    void post(int selectId);
    void postMovements();
    // Appends the log row of what was written since the last one, for an operation that
    // posts its balances itself (none when nothing changed).
    void logChanges();

private:
    TDatFrm &m_dat;
    TDataUtil &m_db;
    Ledger m_ledger;
    EntryChangeSet m_entries;
    MovementChangeSet m_moves;
    std::set<int> m_newEntries;
    std::set<int> m_newMoves;
    QString m_operation;
    ChangeLogRows m_logEntries;
    ChangeLogRows m_logMoves;
    ChangeLogRows m_logLoans;
    ChangeLogRows m_logForms;
    ChangeLogRows m_logCertificates;
    SettingLogRows m_logSettings;
    QStringList m_logTouched;
    QStringList m_logLines;

    void describeChanges();
    void appendLog();
};

// The name of an entry kind in the change log, and of a save of it ("บันทึก..." for a new
// entry, "แก้ไข..." for an edit).
QString KindLogName(EntryKind kind);
QString SaveLogName(const EntryContext &ctx, EntryKind kind);
// The kind names for reading the log (a stored FLAGS value).
QString KindLogNameOf(int flags);
// The log lines of a ledger row or a bank movement written whole ("B12 เพิ่ม" and each
// column it holds), the same as EntryLogRows / MovementLogRows give for the row read back:
// for a writer that inserts rows in bulk without reading them (the sample year).
void DescribeNewEntry(int id, const EntryRow &row, QStringList &touched, QStringList &lines);
void DescribeNewMovement(int id, const MovementRow &row, QStringList &touched, QStringList &lines);
// The ledger rows and the bank movements of an operation, with the columns the log shows.
ChangeLogRows EntryLogRows(TDataUtil &db);
ChangeLogRows MovementLogRows(TDataUtil &db);
// The same for loans (N, TB_DEBT), loan contract forms (L, TB_8500) and withholding-tax
// certificates (T, TB_TAX).
ChangeLogRows LoanLogRows(TDataUtil &db);
ChangeLogRows LoanFormLogRows(TDataUtil &db);
ChangeLogRows CertificateLogRows(TDataUtil &db);

// One save of a simple entry and its bank movement, as one operation: the account of a
// wanted movement must still exist (else a refusal pointing at the bank input), an edited
// entry and the activity must still exist; the row is inserted whole (a new entry) or its
// `updateColumns` written; the movement is brought in line with `want`, the activity
// re-totalled and, once all of it is committed, the window told once. Updates ctx.entryId.
SaveResult SaveEntry(TDatFrm &dat, EntryContext &ctx, const EntryRow &row, unsigned updateColumns,
                     const WantedMovement &want);

// An account's balance typed in its master list (`balance`: what it holds now). Without
// other movements that is its opening amount; with movements already posted, the opening
// amount is what is left after taking them out, so that the running balances still add
// up: its opening row (RESERV -1, "ยอดยกมา", dated openingDateKey) is written, changed or removed and the
// running balances follow.
void SetAccountHolding(TDataUtil &db, int bankId, Amount balance, const QString &openingDateKey);

// Marks a cheque's movement as cleared by the bank (or not), for the reconciliation.
void MarkChequeCleared(TDataUtil &db, int movementId, bool cleared);
