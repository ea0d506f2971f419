#pragma once
// The monthly bank reconciliation of one account: the working list of items in TB_CHEQUE
// (seeded from the account's movements of the month, marked by who has recorded them,
// completed by hand with what only the bank knows), the register and statement balances
// kept in the year's settings, and the statement that explains their difference. Nothing
// here touches the ledger or any balance. Each change is one operation.

#include "amount.h"
#include "refusal.h"

#include <QDate>
#include <QString>
#include <vector>

class TDatFrm;
class TDataUtil;

// Who has recorded an item (TB_CHEQUE.XFLAGS).
enum class Recorded { BankOnly = 0, UnitOnly = 1, Both = 2 };

// One account's list for one statement month; year is the Buddhist-Era year as typed.
struct ReconcileKey {
    int accountId = 0;
    int month = 0;
    int year = 0;
};

struct ChequeItem {
    int id = 0;
    int dpid = 0;          // the movement it was seeded from; 0 for an item added by hand
    QString billNo;
    QString billDate;      // date key
    QString chequeNo;
    QString script;
    Amount price;          // always positive
    bool receipt = true;   // money into the account (FLAGS 0), else out of it (FLAGS 1)
    int xflags = 1;        // Recorded as stored
};

struct ChequeInput {
    QString billNo;
    QDate date;
    QString chequeNo;
    QString amountText;
    bool receipt = false;
    int recorded = 0;      // Recorded; any other value is stored as Both
    QString script;
};

// What the dialog shows for a key.
struct ReconcileView {
    std::vector<ChequeItem> items;   // in the order of the list and the statement
    int seeded = 0;                  // items this load added: carried over or from new movements
    QString bankName;
    QString registerText;            // plain decimal text
    QString statementText;           // plain decimal text, empty when never stored
};

// The statement of a list: the four groups and the balances.
struct StatementGroup {
    QString caption;
    QString sign;                    // "หัก" / "บวก" written before the caption, or empty
    bool subtract = false;
    std::vector<const ChequeItem *> items;
    Amount sum;
};
struct ReconcileStatement {
    Amount statement;                // on the bank statement
    std::vector<StatementGroup> groups;
    Amount adjusted;                 // the statement's balance after the groups
    Amount registerBalance;
};

namespace ReconcileText {
QString RecordedText(int xflags);    // the grid's "บันทึก" column
QString NoAccount();
QString AccountGone();
QString BadYear();
QString NoItemAmount();
QString NegativeItemAmount();
QString BadItemAmount(const QString &text);
QString NoStatement();
QString BadStatement(const QString &text);
QString NoRegister();
QString BadRegister(const QString &text);
QString ItemGone();
QString NoMovements(int month, int year);
QString DeleteQuestion(const QString &chequeNo);
}

class Reconciliation {
public:
    explicit Reconciliation(TDatFrm &dat);

    // The year typed in the dialog once it is complete: four characters or more and a
    // number other than 0; else 0.
    static int YearOf(const QString &text);
    // The first and last date keys of the key's month.
    static QString FirstKey(int month, int year);
    static QString LastKey(int month, int year);
    // The settings sector of an account: "Check<ID>"; items of a month: "M<mm><year>_1" / "_2".
    static QString Sector(int accountId);
    static QString BalanceItem(int month, int year, int which);
    // Amount text the way balances and amounts are typed: separators left out, empty or not
    // a number is false.
    static bool ParseTyped(const QString &text, Amount *out);

    bool AccountExists(int accountId);
    // The account's balance after its last movement dated on or before the month's end
    // (its opening amount with every movement up to then).
    Amount BalanceAtMonthEnd(const ReconcileKey &key);

    // Starts a month's list that has no items yet with the items of the month before that
    // only the unit had recorded, adds the month's movements not yet in the list (one
    // operation), then reads the list, the bank name and both balances. Refused when the
    // account does not exist.
    SaveResult Load(const ReconcileKey &key, ReconcileView *view);
    // The list as it stands, without adding anything.
    std::vector<ChequeItem> Items(const ReconcileKey &key);
    // Inserts (currentId -1) or updates an item; a seeded item marked as recorded by both
    // sides marks its movement as presented (PAYCHECK 1).
    SaveResult Save(const ReconcileKey &key, int currentId, const ChequeInput &input);
    // Takes an item off the list. An item seeded from a movement stays in the table marked
    // as dismissed, so that the movement is not added again at the next load.
    SaveResult Delete(int id);
    // Empties the month's list and seeds it anew from the movements.
    SaveResult Reset(const ReconcileKey &key, ReconcileView *view);
    // What printing stores first: the bank name and both balances of the month; a balance
    // that is empty or not a number is refused and nothing is written.
    SaveResult StoreBalances(const ReconcileKey &key, const QString &bankName, const QString &registerText,
                             const QString &statementText);
    // The stored balances of the month; false when the statement balance was never stored.
    bool StoredBalances(const ReconcileKey &key, Amount *registerBalance, Amount *statement);

    static ReconcileStatement Compose(const std::vector<ChequeItem> &items, Amount statement, Amount registerBalance);

private:
    // A new item of the key's list.
    void insertItem(const ReconcileKey &key, const ChequeItem &c);
    int carry(const ReconcileKey &key);
    int seed(const ReconcileKey &key);
    SaveResult checkKey(const ReconcileKey &key);

    TDatFrm &m_dat;
    TDataUtil &m_db;
};
