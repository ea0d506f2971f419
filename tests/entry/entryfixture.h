/*
 * Sets up a temporary year with three bank accounts and reads stored values back for comparison.
 * The constructor inserts the accounts through db, which refers into the TempYear member, so a new
 * object starts with its own books. Tests save through entry classes given dat, then query the
 * same database with these helpers.
 */
#pragma once
// A year with three bank accounts, and helpers to read what the entries wrote.
#include "datfrm.h"
#include "format.h"
#include "maintenance.h"
#include "posting.h"
#include "readlists.h"
#include "tempyear.h"

#include <gtest/gtest.h>

struct EntryBooks {
    TempYear y;
    // Both references point into y, so y must stay declared before them.
    TDataUtil &db = y.db();
    TDatFrm &dat = y.dat();
    EntryBooks()
    {
        InsertBank(db, "111-1");
        InsertBank(db, "222-2");
        InsertBank(db, "333-3");
    }
    // The account's text as descriptions name it.
    QString account(int id)
    {
        const std::optional<BankRow> bank = FindBank(db, id);
        return bank ? AccountText(*bank) : QString();
    }
    // A nonzero r2 reads the sub-activity from TB_REGIS2 and r1 is then not used.
    Funds activity(int r1, int r2 = 0)
    {
        QSqlQuery q = r2 == 0 ? db.OpenQuery("SELECT CASH, BANK, GOVEN FROM TB_REGIS1 WHERE ID=?", {r1})
                              : db.OpenQuery("SELECT CASH, BANK, GOVEN FROM TB_REGIS2 WHERE ID=?", {r2});
        EXPECT_TRUE(q.next());
        return {AmountFromDb(q.value(0)), AmountFromDb(q.value(1)), AmountFromDb(q.value(2))};
    }
    Amount balance(int bankId) { return ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {bankId}); }
    int movements(int entryId) { return int(ScalarInt(db, "SELECT COUNT(*) FROM TB_DEPOSIT WHERE RESERV=?", {entryId})); }
    // A table name cannot be a bound value, so it is put into the SQL text.
    int count(const char *table) { return int(ScalarInt(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))); }
    void expectClean()
    {
        for (const Drift &d : CheckBalances(dat))
            ADD_FAILURE() << d.describe().toStdString();
    }
};

inline void PrintTo(const Funds &f, std::ostream *os)
{
    *os << "(" << f.cash.toSqlText().toStdString() << ", " << f.bank.toSqlText().toStdString() << ", "
        << f.goven.toSqlText().toStdString() << ")";
}
