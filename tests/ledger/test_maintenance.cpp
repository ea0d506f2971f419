// Rebuilding every balance, the drift check, emptying the year and removing junk rows.
#include "deletion.h"
#include "generate.h"
#include "maintenance.h"
#include "progress.h"
#include "tempyear.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The tests compare the exact number of step() calls and the titles in order, so reporting
// progress more or less finely changes their expected values.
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
    // Each query yields four columns, padded with 0 where a table has fewer balances, so one loop
    // can read them all. ORDER BY ID keeps the text the same from run to run. The IDs are part of
    // it, so two years compare equal only when their rows are numbered alike.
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

// Some values are kept on purpose. An opening row has RESERV -1 and holds the opening amount in
// BALANCE, which is an input to the rebuild; once zeroed it could not be worked out from anything
// else. Rows with FLAGS 7 are left as they are too. The NULL in TB_REGIS2 makes the rebuild
// replace a null as well as zeros.
void zeroEverything(TDataUtil &db)
{
    for (const char *sql : {"UPDATE TB_BUDGET SET CASH=0, BANK=0, GOVEN=0 WHERE FLAGS<>7", "UPDATE TB_REGIS1 SET CASH=0, BANK=0, GOVEN=0",
                            "UPDATE TB_REGIS2 SET CASH=0, BANK=0, GOVEN=NULL", "UPDATE TB_DEPOSIT SET BALANCE=0 WHERE RESERV>=0",
                            "UPDATE TB_BANK SET BALANCE=0", "UPDATE TB_RDETAIL SET BALANCE=0, SBALANCE=0", "UPDATE TB_RREWD SET BALANCE=0",
                            "UPDATE TB_MATH SET BALANCE=0"})
        db.QueryExecSQL(QLatin1String(sql));
}

// A sample year of the given size in y.
GenerateResult generate(TempYear &y, int entries, unsigned seed = 1)
{
    GenerateOptions o;
    o.entries = entries;
    o.seed = seed;
    return GenerateSampleYear(y.dat(), o);
}

}  // namespace

// Takes the balances of a fresh year as the reference, wipes them, and expects the rebuild to give
// the same text, value by value. That ties the generator, the check and the rebuild to the same
// arithmetic.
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
    // Without this the comparison after the rebuild would prove little, since a wipe that changed
    // nothing would pass it as well.
    EXPECT_GT(drifts.size(), 600u);
    Counter progress;
    // The arguments 1, 0, 0 rebuild the whole year; another test passes 0, 2, 0 to rebuild
    // activity 2 alone.
    RecalculateBalances(y.dat(), 1, 0, 0, &progress);
    EXPECT_EQ(balances(y.db()), good);
    EXPECT_EQ(progress.titles.mid(0, 3), QStringList({QStringLiteral("กำลังคำนวณ - ข้อมูลหลัก"), QStringLiteral("กำลังคำนวณ - เงินฝากธนาคาร"),
                                                       QStringLiteral("กำลังคำนวณ - เงินรายได้แผ่นดิน")}));
    // The count grows with the data, one step for each bank account and each revenue movement on
    // top of the fixed 14 and 3. With 4 accounts and 30 revenue movements it would be 14 + 4 + 3 +
    // 30 = 51.
    EXPECT_EQ(progress.steps, 14 + r.bankAccounts + 3 + r.revenueMovements);
    EXPECT_TRUE(CheckBalances(y.dat()).empty());

    // the same seed gives the same year
    TempYear again;
    GenerateSampleYear(again.dat(), o);
    EXPECT_EQ(balances(again.db()), good);
}

// The sample year writes each ledger row and bank movement with the balances it ends with,
// as the entry screens do (a row written with zeros and filled in later grows on a full
// page and is split onto a second one). Left without its rebuild, only totals drift.
TEST(Maintenance, GeneratedRowsCarryTheirFinalBalancesFromTheStart)
{
    TempYear y;
    GenerateOptions o;
    o.entries = 900;
    o.seed = 11;
    o.rebuildTotals = false;
    GenerateSampleYear(y.dat(), o);
    // A set, because one table can drift in many rows and the question is just which tables
    // appear.
    std::set<QString> drifted;
    for (const Drift &d : CheckBalances(y.dat()))
        drifted.insert(d.table);
    // Shows that the check does see this year's drift; otherwise the two zero counts below could
    // pass without meaning anything.
    EXPECT_FALSE(drifted.empty());   // the totals were left unset
    EXPECT_EQ(drifted.count(QStringLiteral("TB_BUDGET")), 0u);
    EXPECT_EQ(drifted.count(QStringLiteral("TB_DEPOSIT")), 0u);
}

// One damaged row must give one drift. The expected value comes from the amounts of the entries
// and not from stored balances, so 99.99 in the row does not make the activity's total look wrong
// as well.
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
    // Fatal, since the lines below index drifts[0], which must not be touched when the list is
    // empty.
    ASSERT_EQ(drifts.size(), 1u);
    EXPECT_EQ(drifts[0].table, "TB_BUDGET");
    EXPECT_EQ(drifts[0].id, id);
    EXPECT_EQ(drifts[0].column, "CASH");
    EXPECT_EQ(drifts[0].stored, Baht(99.99));
    EXPECT_EQ(drifts[0].expected, Baht(100));
}

// Damages one stored revenue value at a time. Later rows must not be reported along with it, so
// the check may not carry a damaged balance forward from row to row.
TEST(Maintenance, CheckFindsADamagedRevenueBalanceAndRecalcRepairsIt)
{
    struct Case { const char *table; const char *column; const char *pick; };
    const Case cases[] = {
        {"TB_RDETAIL", "BALANCE", "SELECT MIN(ID) FROM TB_RDETAIL"},
        {"TB_RDETAIL", "SBALANCE", "SELECT MAX(ID) FROM TB_RDETAIL"},
        {"TB_RREWD", "BALANCE", "SELECT MIN(ID) FROM TB_RREWD"},
    };
    for (const Case &c : cases) {
        // A new year for each case, so that one case's damage cannot reach the next.
        TempYear y;
        GenerateOptions o;
        o.entries = 80;
        o.revenueMovements = 20;
        GenerateSampleYear(y.dat(), o);
        const QString good = balances(y.db());
        const int id = int(ScalarInt(y.db(), QLatin1String(c.pick)));
        // The correct value is read before the damage. Table and column names are put into the
        // text because an SQL parameter can stand for a value only.
        const Amount right = ScalarAmount(y.db(), QStringLiteral("SELECT %1 FROM %2 WHERE ID=?").arg(c.column, c.table), {id});
        // A difference of 0.01 is enough: 120.00 stored as 120.01 must already count as drift.
        y.db().QueryExecSQL(QStringLiteral("UPDATE %1 SET %2=%2+0.01 WHERE ID=?").arg(c.table, c.column), {id});
        const auto drifts = CheckBalances(y.dat());
        ASSERT_EQ(drifts.size(), 1u) << c.table << "." << c.column;
        EXPECT_EQ(drifts[0].table, c.table);
        EXPECT_EQ(drifts[0].id, id);
        EXPECT_EQ(drifts[0].column, c.column);
        EXPECT_EQ(drifts[0].expected, right);
        RecalculateBalances(y.dat(), 1, 0, 0);
        EXPECT_EQ(balances(y.db()), good) << c.table << "." << c.column;
    }
}

TEST(Maintenance, BankStartsFromItsOpeningRowAndCategoriesNetRefunds)
{
    TempYear y;
    TDataUtil &db = y.db();
    const int withOpening = InsertBank(db, "A");
    // The opening row moves no money; its 500 stands in the balance, and RESERV -1 marks it. The
    // rebuild starts there and adds the 20, giving 520.
    InsertMovement(db, withOpening, "25671001", Amount(), Amount(), -1, Baht(500));
    InsertMovement(db, withOpening, "25671005", Baht(20), Amount(), 1);
    // This account has no opening row, so the 777 stored with it has nothing behind it. The
    // rebuild drops it and counts from zero: 20 - 5 = 15.
    const int without = InsertBank(db, "B", Baht(777));
    InsertMovement(db, without, "25671005", Baht(20), Baht(5), 1);
    for (double m : {100.0, 100.0, -30.0}) {
        TestEntry e{};
        // The sign picks the kind: 100 becomes a payment with FLAGS 2, -30 a refund with FLAGS 5.
        // Category 3 ends at 100 + 100 - 30 = 170, and the activity's cash at -170, as nothing was
        // received.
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

// Category 7 must come to 100 - 30 + 40 = 110. The remittance also has mcode 7 and a match of 50,
// so a sum taken by mcode without looking at the kind would give 160.
TEST(Maintenance, OnlySpendingKindsMoveACategory)
{
    TempYear y;
    TDataUtil &db = y.db();
    struct Case { int flags; double match; int reserv2; };
    // a payment, a refund, a repayment settled by documents, and a state-revenue
    // remittance, which shows MCODE 7 and its amount but spends from no category
    int remittance = 0;
    for (const Case &c : {Case{2, 100, 0}, Case{5, -30, 0}, Case{6, 40, 0}, Case{12, 50, 4}}) {
        TestEntry e{};
        e.r1 = c.flags == 12 ? y.dat().Settings.Reward : 1;
        e.flags = c.flags;
        e.match = Baht(c.match);
        e.r4 = Baht(c.match > 0 ? c.match : -c.match);
        e.mcode = 7;
        e.reserv1 = 1;
        e.reserv2 = c.reserv2;
        const int id = InsertEntry(db, e);
        if (c.flags == 12)
            remittance = id;
    }
    RecalculateBalances(y.dat(), 1, 0, 0);
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_MATH WHERE ID=7"), Baht(110));
    EXPECT_TRUE(CheckBalances(y.dat()).empty());
    // Deleting has to follow the same rule as the rebuild. Taking the remittance's 50 off a
    // category that never received it would leave 60.
    DeleteEntry(y.dat(), remittance);
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_MATH WHERE ID=7"), Baht(110));
    EXPECT_TRUE(CheckBalances(y.dat()).empty());
}

TEST(Maintenance, BankOpeningRowCountsWhereverItStands)
{
    TempYear y;
    TDataUtil &db = y.db();
    // the opening amount typed after a movement of the same date: its row comes later
    const int bk = InsertBank(db, "A", Baht(600));
    // The stored 600 already includes the opening 500, although the opening row is inserted after
    // this one and gets the higher ID. Date and ID order alone would not find the opening amount
    // in time.
    InsertMovement(db, bk, "25671001", Baht(100), Amount(), 1, Baht(600));
    InsertMovement(db, bk, "25671001", Amount(), Amount(), -1, Baht(500));
    EXPECT_TRUE(CheckBalances(y.dat()).empty());
    RecalculateBalances(y.dat(), 1, 0, 0);
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {bk}), Baht(600));
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_DEPOSIT WHERE RESERV=-1"), Baht(500));
    // a first row without money in or out that is no opening row starts nothing
    const int other = InsertBank(db, "B", Baht(20));
    // RESERV is 5 here, not -1, so the 999 is an ordinary stored balance and is ignored. Taking it
    // as an opening amount would end at 1019 instead of 20.
    InsertMovement(db, other, "25671001", Amount(), Amount(), 5, Baht(999));
    InsertMovement(db, other, "25671002", Baht(20), Amount(), 6, Baht(20));
    RecalculateBalances(y.dat(), 1, 0, 0);
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {other}), Baht(20));
}

// Entries, movements and the records that hang on them go, while activities and bank accounts stay
// with their balances at zero.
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
    // Accounts must still exist, or the next count would be zero for the wrong reason.
    EXPECT_GT(ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK"), 0);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BANK WHERE BALANCE<>0"), 0);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_REGIS1 WHERE CASH<>0 OR BANK<>0 OR GOVEN<>0"), 0);
    EXPECT_EQ(InsertEntry(db, TestEntry{}), 1);   // numbering starts again
}

// Three rows have lost their parent: an entry whose sub-activity is deleted, an entry whose main
// activity is deleted, and a movement on account 42, which was never created. The first entry has
// r2 = 0, meaning no sub-activity, and must not be taken for an orphan.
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
    // The parents are removed after their entries are in, by plain SQL, so nothing cleans up the
    // entries before JunkCheck runs.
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
    // The same entry is inserted again with another activity, so both hold 40 and differ in
    // nothing but r1.
    e.r1 = 2;
    InsertEntry(y.db(), e);
    RecalculateBalances(y.dat(), 0, 2, 0);
    EXPECT_EQ(ScalarAmount(y.db(), "SELECT CASH FROM TB_REGIS1 WHERE ID=2"), Baht(40));
    // Activity 1 has an entry of 40 as well. Its total staying at zero shows that the rebuild left
    // it alone.
    EXPECT_TRUE(ScalarAmount(y.db(), "SELECT CASH FROM TB_REGIS1 WHERE ID=1").isZero());
}

TEST(Maintenance, OpeningReTotalsTheActivityItsSeedMovedEntriesOnto)
{
    // the data module alone, as the command-line tool opens a year: no window hooks
    TempYear y;
    TDataUtil &db = y.db();
    const int tax = y.dat().Settings.TaxID;
    TestEntry e{};
    e.r1 = tax;
    e.receive = e.r4 = Baht(250);
    InsertEntry(db, e);
    Ledger(y.dat()).RecalcActivity(tax, 0, -1);
    // Gives the tax activity a sub-activity with zero balances while its entry still sits on the
    // main activity. Reopening the year then has an entry to move.
    db.QueryExecSQL("INSERT INTO TB_REGIS2 (R1ID, RNAME, CASH, BANK, GOVEN, FLAGS) VALUES (?, 'ย่อย', 0, 0, 0, 0)", {tax});
    const int sub = int(db.LastID("TB_REGIS2"));
    y.reopen();
    // If nothing was moved, the balances below would say nothing about totals after a move, so the
    // test stops here.
    ASSERT_EQ(y.dat().LastOpen.seed.movedTaxEntries, 1);
    EXPECT_EQ(ScalarAmount(db, "SELECT CASH FROM TB_REGIS2 WHERE ID=?", {sub}), Baht(250));
    EXPECT_TRUE(CheckBalances(y.dat()).empty());
}

TEST(Maintenance, AGeneratorBehindItsRowsIsReportedAndRepairedOnOpening)
{
    TempYear y;
    generate(y, 50);
    TDataUtil &db = y.db();
    EXPECT_TRUE(db.GeneratorsBehind().empty());
    const qint64 highest = ScalarInt(db, "SELECT MAX(ID) FROM TB_BUDGET");
    // Puts the counter far below the IDs in use. The next insert would get 4, a number that a year
    // of 50 entries has already passed.
    db.QueryExecSQL("SET GENERATOR GEN_BUDGET_ID TO 3");
    const auto behind = db.GeneratorsBehind();
    ASSERT_EQ(behind.size(), 1u);
    EXPECT_EQ(behind[0].table, "TB_BUDGET");
    EXPECT_EQ(behind[0].maxId, highest);
    y.reopen();
    ASSERT_EQ(y.dat().LastOpen.repairedGenerators.size(), 1u);
    EXPECT_TRUE(db.GeneratorsBehind().empty());
    // db was taken before the reopening and is still used here, so reopen() has to keep the same
    // TDataUtil object.
    EXPECT_EQ(InsertEntry(db, TestEntry{}), highest + 1);
}

TEST(Maintenance, GeneratedYearKeepsEveryBankBahtWithAnActivity)
{
    TempYear y;
    generate(y, 300, 3);
    TDataUtil &db = y.db();
    // Money in the bank is counted twice, by activity and by account, and the two sums must agree.
    EXPECT_EQ(ScalarAmount(db, "SELECT SUM(BANK) FROM TB_REGIS1"), ScalarAmount(db, "SELECT SUM(BALANCE) FROM TB_BANK"));
    // revenue rows say where their money is, as the revenue register writes them
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_RDETAIL WHERE RESERV2<>1"), 0);
    const YearCheck c = CheckYear(y.dat());
    EXPECT_TRUE(c.clean()) << c.faults.join('\n').toStdString();
    EXPECT_TRUE(c.warnings.isEmpty()) << c.warnings.join('\n').toStdString();

    // an account opening amount that no activity holds is a warning, not a fault
    const int bk = InsertBank(db, "X", Baht(500));
    InsertMovement(db, bk, "25671001", Amount(), Amount(), -1, Baht(500));
    const YearCheck warned = CheckYear(y.dat());
    EXPECT_TRUE(warned.clean());
    ASSERT_EQ(warned.warnings.size(), 1);
    EXPECT_TRUE(warned.warnings[0].contains(QStringLiteral("อยู่ 500.00 บาท"))) << warned.warnings[0].toStdString();
}

// Each change breaks the agreement between two records. The rebuild takes the stored amounts as
// they are, so a movement whose PAY is 1 too high just gives balances that fit the wrong amount.
// CheckBalances then finds nothing, and CheckYear has to notice.
TEST(Maintenance, CheckFindsBrokenLinksThatRecalculationCannotRepair)
{
    TempYear y;
    generate(y, 300);
    TDataUtil &db = y.db();
    // RESERV>0 leaves out opening rows, which belong to no entry, and MIN(ID) makes the choice
    // repeatable.
    const qint64 move = ScalarInt(db, "SELECT MIN(ID) FROM TB_DEPOSIT WHERE PAY>0 AND RESERV>0");
    const qint64 detail = ScalarInt(db, "SELECT MIN(ID) FROM TB_RDETAIL WHERE RECEIVE>0");
    const qint64 bankPayment = ScalarInt(db, "SELECT MIN(ID) FROM TB_BUDGET WHERE FLAGS=2 AND RESERV1=1");
    struct Case { QString change, undo; };
    const Case cases[] = {
        {"UPDATE TB_DEPOSIT SET PAY=PAY+1 WHERE ID=?", "UPDATE TB_DEPOSIT SET PAY=PAY-1 WHERE ID=?"},
        {"UPDATE TB_RDETAIL SET RECEIVE=RECEIVE+1 WHERE ID=?", "UPDATE TB_RDETAIL SET RECEIVE=RECEIVE-1 WHERE ID=?"},
        {"UPDATE TB_DEPOSIT SET RESERV=RESERV+1000000 WHERE ID=?", "UPDATE TB_DEPOSIT SET RESERV=RESERV-1000000 WHERE ID=?"},
        {"UPDATE TB_RDETAIL SET RESERV1=RESERV1+1000000 WHERE ID=?", "UPDATE TB_RDETAIL SET RESERV1=RESERV1-1000000 WHERE ID=?"},
        {"UPDATE TB_BUDGET SET RESERV2=RESERV2+1 WHERE ID=?", "UPDATE TB_BUDGET SET RESERV2=RESERV2-1 WHERE ID=?"},
    };
    // Runs parallel to cases: ids[i] fills the parameter of both change and undo in cases[i]. A
    // new case needs its ID at the same position.
    const qint64 ids[] = {move, detail, move, detail, bankPayment};
    ASSERT_TRUE(CheckYear(y.dat()).clean());
    for (size_t i = 0; i < std::size(cases); ++i) {
        db.QueryExecSQL(cases[i].change, {ids[i]});
        // Rebuilding first removes any drift the change caused, so a fault reported afterwards
        // comes from the broken link or amount itself.
        RecalculateBalances(y.dat(), 1, 0, 0);
        EXPECT_TRUE(CheckBalances(y.dat()).empty()) << cases[i].change.toStdString();
        EXPECT_FALSE(CheckYear(y.dat()).faults.isEmpty()) << cases[i].change.toStdString();
        // Each undo is the exact reverse of its change. The rebuild and the clean check after it
        // make sure the next case starts from a sound year.
        db.QueryExecSQL(cases[i].undo, {ids[i]});
        RecalculateBalances(y.dat(), 1, 0, 0);
        EXPECT_TRUE(CheckYear(y.dat()).clean()) << cases[i].undo.toStdString();
    }
}

TEST(Maintenance, AFailedGenerationLeavesNoGeneratorBehindItsRows)
{
    TempYear y;
    TDataUtil &db = y.db();
    // the rebuild at the end of the generation fails: everything it wrote is rolled back
    db.QueryExecSQL("CREATE EXCEPTION E_NO_MATH 'no'");
    // The trigger fires on updates of TB_MATH, so the entries are written first and the failure
    // comes late, when there is much to roll back.
    db.QueryExecSQL("CREATE TRIGGER TR_NO_MATH FOR TB_MATH BEFORE UPDATE AS BEGIN EXCEPTION E_NO_MATH; END");
    GenerateOptions o;
    o.entries = 100;
    EXPECT_THROW(GenerateSampleYear(y.dat(), o), DbError);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET"), 0);
    // Firebird generators stand outside transactions, so the rollback empties the table but does
    // not give the numbers back. LastID reads the generator, which is why it can be 100 or more
    // with no rows left.
    EXPECT_GE(db.LastID("TB_BUDGET"), 100);   // a gap, not a generator behind
    EXPECT_TRUE(db.GeneratorsBehind().empty());
}
