// Rebuilding every balance, the drift check, emptying the year and removing junk rows.
#include "generate.h"
#include "maintenance.h"
#include "progress.h"
#include "tempyear.h"

#include <gtest/gtest.h>

namespace {

struct Counter : ProgressSink {
    QStringList titles;
    int steps = 0;
    void setTitle(const QString &t) override { titles << t; }
    void setMax(int) override {}
    void step() override { ++steps; }
};

// Every stored balance of the year, as one text.
QString balances(TDataUtil &db)
{
    QString out;
    for (const char *sql : {"SELECT ID, CASH, BANK, GOVEN FROM TB_BUDGET ORDER BY ID", "SELECT ID, CASH, BANK, GOVEN FROM TB_REGIS1 ORDER BY ID",
                            "SELECT ID, CASH, BANK, GOVEN FROM TB_REGIS2 ORDER BY ID", "SELECT ID, BALANCE, 0, 0 FROM TB_DEPOSIT ORDER BY ID",
                            "SELECT ID, BALANCE, 0, 0 FROM TB_BANK ORDER BY ID", "SELECT ID, BALANCE, SBALANCE, 0 FROM TB_RDETAIL ORDER BY ID",
                            "SELECT ID, BALANCE, 0, 0 FROM TB_RREWD ORDER BY ID", "SELECT ID, BALANCE, 0, 0 FROM TB_MATH ORDER BY ID"}) {
        QSqlQuery q = db.OpenQuery(QLatin1String(sql));
        while (q.next())
            out += QStringLiteral("%1:%2/%3/%4 ").arg(q.value(0).toInt()).arg(AmountFromDb(q.value(1)).toSqlText(),
                                                     AmountFromDb(q.value(2)).toSqlText(), AmountFromDb(q.value(3)).toSqlText());
        out += '\n';
    }
    return out;
}

void zeroEverything(TDataUtil &db)
{
    for (const char *sql : {"UPDATE TB_BUDGET SET CASH=0, BANK=0, GOVEN=0 WHERE FLAGS<>7", "UPDATE TB_REGIS1 SET CASH=0, BANK=0, GOVEN=0",
                            "UPDATE TB_REGIS2 SET CASH=0, BANK=0, GOVEN=NULL", "UPDATE TB_DEPOSIT SET BALANCE=0 WHERE RESERV>=0",
                            "UPDATE TB_BANK SET BALANCE=0", "UPDATE TB_RDETAIL SET BALANCE=0, SBALANCE=0", "UPDATE TB_RREWD SET BALANCE=0",
                            "UPDATE TB_MATH SET BALANCE=0"})
        db.QueryExecSQL(QLatin1String(sql));
}

}  // namespace

TEST(Maintenance, GeneratedYearIsConsistentAndRebuildReproducesIt)
{
    TempYear y;
    GenerateOptions o;
    o.entries = 600;
    o.seed = 7;
    const GenerateResult r = GenerateSampleYear(y.dat(), o);
    EXPECT_EQ(r.entries, 600);
    EXPECT_GT(r.bankMovements, 100);
    EXPECT_GT(r.revenueMovements, 10);
    EXPECT_TRUE(CheckBalances(y.dat()).empty());
    const QString good = balances(y.db());

    zeroEverything(y.db());
    const auto drifts = CheckBalances(y.dat());
    EXPECT_GT(drifts.size(), 600u);
    Counter progress;
    RecalculateBalances(y.dat(), 1, 0, 0, &progress);
    EXPECT_EQ(balances(y.db()), good);
    EXPECT_EQ(progress.titles.mid(0, 3), QStringList({QStringLiteral("กำลังคำนวณ - ข้อมูลหลัก"), QStringLiteral("กำลังคำนวณ - เงินฝากธนาคาร"),
                                                       QStringLiteral("กำลังคำนวณ - เงินรายได้แผ่นดิน")}));
    EXPECT_EQ(progress.steps, 14 + r.bankAccounts + 3 + r.revenueMovements);
    EXPECT_TRUE(CheckBalances(y.dat()).empty());

    // the same seed gives the same year
    TempYear again;
    GenerateSampleYear(again.dat(), o);
    EXPECT_EQ(balances(again.db()), good);
}

TEST(Maintenance, CheckNamesEachDriftedValue)
{
    TempYear y;
    TestEntry e{};
    e.receive = e.r4 = Baht(100);
    const int id = InsertEntry(y.db(), e);
    Ledger(y.dat()).RecalcActivity(1, 0, -1);
    EXPECT_TRUE(CheckBalances(y.dat()).empty());
    y.db().QueryExecSQL("UPDATE TB_BUDGET SET CASH=99.99 WHERE ID=?", {id});
    const auto drifts = CheckBalances(y.dat());
    ASSERT_EQ(drifts.size(), 1u);
    EXPECT_EQ(drifts[0].table, "TB_BUDGET");
    EXPECT_EQ(drifts[0].id, id);
    EXPECT_EQ(drifts[0].column, "CASH");
    EXPECT_EQ(drifts[0].stored, Baht(99.99));
    EXPECT_EQ(drifts[0].expected, Baht(100));
}

TEST(Maintenance, BankStartsFromItsOpeningRowAndCategoriesNetRefunds)
{
    TempYear y;
    TDataUtil &db = y.db();
    const int withOpening = InsertBank(db, "A");
    InsertMovement(db, withOpening, "25671001", Amount(), Amount(), -1, Baht(500));
    InsertMovement(db, withOpening, "25671005", Baht(20), Amount(), 1);
    const int without = InsertBank(db, "B", Baht(777));
    InsertMovement(db, without, "25671005", Baht(20), Baht(5), 1);
    for (double m : {100.0, 100.0, -30.0}) {
        TestEntry e{};
        e.flags = m > 0 ? 2 : 5;
        e.match = Baht(m);
        e.r4 = Baht(m > 0 ? m : -m);
        e.mcode = 3;
        InsertEntry(db, e);
    }
    RecalculateBalances(y.dat(), 1, 0, 0);
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {withOpening}), Baht(520));
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {without}), Baht(15));
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_MATH WHERE ID=3"), Baht(170));
    EXPECT_EQ(ScalarAmount(db, "SELECT CASH FROM TB_REGIS1 WHERE ID=1"), -Baht(170));
}

TEST(Maintenance, CancelAllDataEmptiesTheLedgerButKeepsTheLists)
{
    TempYear y;
    GenerateOptions o;
    o.entries = 100;
    GenerateSampleYear(y.dat(), o);
    Counter progress;
    CancelAllData(y.dat(), &progress);
    EXPECT_EQ(progress.steps, 13);
    TDataUtil &db = y.db();
    for (const char *t : {"TB_BUDGET", "TB_DEPOSIT", "TB_RDETAIL", "TB_DEBT", "TB_GOVEN", "TB_DOCUMENT", "TB_INSURE"})
        EXPECT_EQ(ScalarInt(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t))), 0) << t;
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_REGIS1"), 14);
    EXPECT_GT(ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK"), 0);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK WHERE BALANCE<>0"), 0);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_REGIS1 WHERE CASH<>0 OR BANK<>0 OR GOVEN<>0"), 0);
    EXPECT_EQ(InsertEntry(db, TestEntry{}), 1);   // numbering starts again
}

TEST(Maintenance, JunkCheckRemovesRowsOfVanishedActivitiesAndAccounts)
{
    TempYear y;
    TDataUtil &db = y.db();
    TestEntry keep{};
    InsertEntry(db, keep);                    // main activity 1, no sub-activity
    TestEntry goneSub{};
    goneSub.r1 = 11;
    goneSub.r2 = 16;
    InsertEntry(db, goneSub);
    TestEntry goneMain{};
    goneMain.r1 = 14;
    InsertEntry(db, goneMain);
    const int bank = InsertBank(db, "A");
    InsertMovement(db, bank, "25671001", Baht(1), Amount(), 1);
    InsertMovement(db, 42, "25671001", Baht(1), Amount(), 2);
    db.QueryExecSQL("DELETE FROM TB_REGIS2 WHERE ID=16");
    db.QueryExecSQL("DELETE FROM TB_REGIS1 WHERE ID=14");
    EXPECT_EQ(JunkCheck(y.dat()), 3);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET"), 1);
    EXPECT_EQ(ScalarInt(db, "SELECT R1ID FROM TB_BUDGET"), 1);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_DEPOSIT"), 1);
}

TEST(Maintenance, RecalcOfTheSelectedActivityOnly)
{
    TempYear y;
    TestEntry e{};
    e.receive = e.r4 = Baht(40);
    InsertEntry(y.db(), e);
    e.r1 = 2;
    InsertEntry(y.db(), e);
    RecalculateBalances(y.dat(), 0, 2, 0);
    EXPECT_EQ(ScalarAmount(y.db(), "SELECT CASH FROM TB_REGIS1 WHERE ID=2"), Baht(40));
    EXPECT_TRUE(ScalarAmount(y.db(), "SELECT CASH FROM TB_REGIS1 WHERE ID=1").isZero());
}
