// Upgrading older year databases and seeding the default master data.
#include "changelog.h"
#include "tempyear.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// A year as an older version of the program made it: several tables and columns missing,
// and the cheque number column added without its two companions.
const char *const kOldScript = R"(
#NTB_CONFIG
SECTOR VARCHAR(50)
ITEMS VARCHAR(50)
VALS VARCHAR(1000)
#E
#NTB_REGIS1
RNAME VARCHAR(200)
CASH DECIMAL(10,4)
BANK DECIMAL(10,4)
GOVEN DECIMAL(10,4)
FLAGS INTEGER
#E
#NTB_REGIS2
R1ID INTEGER
RNAME VARCHAR(200)
CASH DECIMAL(10,4)
BANK DECIMAL(10,4)
GOVEN DECIMAL(10,4)
FLAGS INTEGER
#E
#NTB_BUDGET
R1ID INTEGER
R2ID INTEGER
BILLNO VARCHAR(20)
BILLDATE VARCHAR(8)
SCRIPT VARCHAR(200)
RECEIVE DECIMAL(10,4)
DEBT DECIMAL(10,4)
MCODE INTEGER
MATCH DECIMAL(10,4)
CASH DECIMAL(10,4)
BANK DECIMAL(10,4)
GOVEN DECIMAL(10,4)
RESERV1 INTEGER
RESERV2 INTEGER
RESERV3 INTEGER
RESERV4 DECIMAL(10,4)
FLAGS INTEGER
#E
#NTB_DEPOSIT
BKID INTEGER
R1ID INTEGER
R2ID INTEGER
BILLNO VARCHAR(20)
BILLDATE VARCHAR(8)
SCRIPT VARCHAR(200)
RECEIVE DECIMAL(10,4)
PAY DECIMAL(10,4)
BALANCE DECIMAL(10,4)
RESERV INTEGER
CHECKNO VARCHAR(20)
#E
#NTB_RDETAIL
RID INTEGER
RNAME VARCHAR(100)
BILLDATE VARCHAR(8)
BILLNO VARCHAR(20)
SCRIPT VARCHAR(200)
RECEIVE DECIMAL(10,4)
PAY DECIMAL(10,4)
BALANCE DECIMAL(10,4)
FLAGS INTEGER
#E
#NTB_DEBT
R1ID INTEGER
R2ID INTEGER
BILLNO VARCHAR(20)
BILLDATE VARCHAR(8)
#E
#NTB_MATH
MNAME VARCHAR(150)
BALANCE DECIMAL(10,4)
FLAGS INTEGER
#E
#NTB_INSURE
R1ID INTEGER
R2ID INTEGER
#E
#NTB_GOVEN
R1ID INTEGER
R2ID INTEGER
#E
#NTB_CASH
R2ID INTEGER
#E
)";

// Puts the old script where the year's folder is searched for it, so it must be called before the
// year is opened. `dir` has to end with a slash, because the name is simply appended. A failed
// ASSERT returns from this helper only, not from the calling test.
void writeOldScript(const QString &dir)
{
    QFile f(dir + "QUILLO.inc");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kOldScript);
}

}  // namespace

TEST(Upgrade, AddsWhatOlderYearsLackInOneRun)
{
    // The year is not opened by the constructor; otherwise it would be built from the current
    // script before the old one is in place.
    TempYear y(2555, false);
    writeOldScript(y.dir());
    y.open();
    TDataUtil &db = y.db();
    // The year is created from the old script and upgraded within this one opening, so the changes
    // are counted already.
    EXPECT_GT(y.dat().LastOpen.upgradeChanges, 0);
    // This and the next checks name columns that the old script leaves out of tables it does
    // create.
    EXPECT_TRUE(db.ColumnExists("TB_BUDGET", "MATNAME"));
    EXPECT_TRUE(db.ColumnExists("TB_BUDGET", "FLAGX"));
    EXPECT_TRUE(db.ColumnExists("TB_BUDGET", "TID"));
    for (const char *c : {"SBALANCE", "RESERV1", "RESERV2", "RESERV3", "RESERV4"})
        EXPECT_TRUE(db.ColumnExists("TB_RDETAIL", c)) << c;
    EXPECT_TRUE(db.ColumnExists("TB_DEBT", "BILLNO2"));
    // guarded by CHECKNO alone: a year that has it is not given the other two
    EXPECT_FALSE(db.ColumnExists("TB_DEPOSIT", "USECHECK"));
    // CHECKNO is in the old script, so the guard finds it and skips the whole group of three.
    EXPECT_FALSE(db.ColumnExists("TB_DEPOSIT", "PAYCHECK"));
    // created in step 3, completed in step 12 of the same run
    const QStringList bd = db.Columns("TB_BDDEBT");
    EXPECT_EQ(bd.first(), "ID");
    // New columns go to the end of a table, so BD3ID and BD4ID after FLAGS show that they were
    // added once the table existed.
    EXPECT_EQ(bd.mid(bd.size() - 3), QStringList({"FLAGS", "BD3ID", "BD4ID"}));
    EXPECT_TRUE(bd.contains("BD1ID"));
    for (const char *t : {"TB_CHEQUE", "TB_8500", "TB_VENDOR", "TB_TAX"})
        EXPECT_TRUE(db.TableExists(t)) << t;
    EXPECT_TRUE(db.ColumnExists("TB_8500", "XDAY"));
    // 0 and not -1: the table came with its generator, though no row has been added.
    EXPECT_EQ(db.LastID("TB_TAX"), 0);
    // the change log, with the same columns a new year's script gives it
    const QStringList logColumns{"ID", "LOGTIME", "DESK", "OSUSER", "APPUSER", "OPERATION", "TOUCHED", "CHANGES", "PREVHASH", "ROWHASH"};
    // The comparison covers the order of the columns as well as their names.
    EXPECT_EQ(db.Columns("TB_CHANGELOG"), logColumns);
    TempYear fresh;
    // The upgrade and the new-year script each define this table. A column changed in one of them
    // must be changed in the other, or this fails.
    EXPECT_EQ(fresh.db().Columns("TB_CHANGELOG"), logColumns);
    // new tables take rows with generated IDs
    db.QueryExecSQL("INSERT INTO TB_BDDEBT (CASH, FLAGS, BD3ID) VALUES (1, 0, 5)");
    EXPECT_EQ(db.LastID("TB_BDDEBT"), 1);

    y.reopen();
    // A second opening must find nothing to do, which holds only if each step checks for its own
    // result first.
    EXPECT_EQ(y.dat().LastOpen.upgradeChanges, 0);
    EXPECT_FALSE(db.ColumnExists("TB_DEPOSIT", "USECHECK"));
}

TEST(Upgrade, AnOlderYearsChangeLogStartsWithTheEntriesItHeld)
{
    TempYear y;
    // These three entries are the ones the log's opening row has to report later.
    for (int i = 0; i < 3; ++i)
        InsertEntry(y.db(), TestEntry{});
    // the year as a version without the change log left it
    y.db().QueryExecSQL("DROP TABLE TB_CHANGELOG");
    // A generator is an object of its own and outlives its table, so it must be dropped too for
    // the year to look as if it never had a log.
    y.db().QueryExecSQL("DROP GENERATOR GEN_CHANGELOG_ID");
    y.reopen();
    TDataUtil &db = y.db();
    ASSERT_TRUE(db.TableExists("TB_CHANGELOG"));
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME='TB_CHANGELOG_LAST'"), 1);
    // The upgrade makes the table but writes no row; the opening row waits for the first logged
    // operation.
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_CHANGELOG"), 0);
    // the first operation after the upgrade, which adds an entry, opens the chain with what
    // the year held before it
    const int added = InsertEntry(db, TestEntry{});
    // The new entry is already stored, so the year holds four entries by now. The opening row must
    // still say 3, leaving out the entry this operation reports as added.
    AppendChangeLog(y.dat(), QStringLiteral("บันทึกรับเงิน"), QStringLiteral("B%1").arg(added), QStringLiteral("B%1 เพิ่ม").arg(added));
    const auto log = ReadChangeLog(db);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].operation, ChangeLogStartName());
    EXPECT_EQ(log[0].changes, QStringLiteral("ปีนี้มีรายการอยู่ก่อนเริ่มบันทึก 3 รายการ"));
    // Each row carries the hash of the row before it, so the operation's row must point at the
    // opening row.
    EXPECT_EQ(log[1].prevHash, log[0].hash);
    // An empty result means the check found no break in the chain.
    EXPECT_TRUE(CheckChangeLog(db).isEmpty());
}

TEST(Upgrade, UpToDateYearRunsNoChangeStatement)
{
    TempYear y;
    const QStringList before = y.db().Columns("TB_BUDGET");
    y.reopen();
    EXPECT_EQ(y.dat().LastOpen.upgradeChanges, 0);
    EXPECT_EQ(y.db().Columns("TB_BUDGET"), before);
    // Calling the upgrade directly on an open year gives the number of changes, again none.
    EXPECT_EQ(UpgradeSchema(y.db()), 0);
}

TEST(Upgrade, AYearWithoutTheLookupIndexesGetsThemOnOpening)
{
    TempYear y;
    // Counts by name on each call, so the same check serves before the drop and after every
    // reopening.
    auto indexes = [&] {
        return ScalarInt(y.db(), "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN "
                                 "('TB_BUDGET_PLACE', 'TB_BUDGET_ORDER', 'TB_BUDGET_PARTNER', 'TB_DEPOSIT_PLACE', 'TB_DEPOSIT_ENTRY', "
                                 "'TB_RDETAIL_PLACE')");
    };
    // Shows that a new year has all six, so the later count proves they were rebuilt and not
    // merely missed by the query.
    EXPECT_EQ(indexes(), 6);
    for (const char *name : {"TB_BUDGET_PLACE", "TB_BUDGET_ORDER", "TB_BUDGET_PARTNER", "TB_DEPOSIT_PLACE", "TB_DEPOSIT_ENTRY",
                             "TB_RDETAIL_PLACE"})
        y.db().QueryExecSQL(QStringLiteral("DROP INDEX %1").arg(QLatin1String(name)));
    y.reopen();
    EXPECT_EQ(indexes(), 6);
    // The count would not notice an index rebuilt in the wrong direction, so the type is checked
    // too.
    EXPECT_EQ(ScalarInt(y.db(), "SELECT RDB$INDEX_TYPE FROM RDB$INDICES WHERE RDB$INDEX_NAME='TB_BUDGET_PLACE'"), 1);   // descending
    y.reopen();   // and nothing more the next time
    EXPECT_EQ(indexes(), 6);
}

TEST(Upgrade, RepairsNullSubActivities)
{
    TempYear y;
    // R2ID is not listed, and a plain insert does not fill it in as `ExecuteData` would, so it is
    // stored as null.
    y.db().QueryExecSQL("INSERT INTO TB_BUDGET (R1ID, BILLNO, FLAGS) VALUES (1, 'A', 1)");
    y.db().QueryExecSQL("INSERT INTO TB_CASH (R1ID) VALUES (1)");
    y.reopen();
    // In SQL a null is not equal to 0, so without the repair this query would count no row.
    EXPECT_EQ(ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_BUDGET WHERE R2ID=0"), 1);
    EXPECT_EQ(ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_CASH WHERE R2ID=0"), 1);
}

TEST(Seed, NewYearGetsTheDefaultsOnce)
{
    TempYear y;
    TDataUtil &db = y.db();
    EXPECT_EQ(y.dat().LastOpen.seed.mainActivities, 14);
    EXPECT_EQ(y.dat().LastOpen.seed.subActivities, 16);
    EXPECT_EQ(y.dat().LastOpen.seed.categories, 7);
    const QStringList mains = db.FillList("SELECT ID, RNAME FROM TB_REGIS1 ORDER BY ID", {"ID", "RNAME"});
    ASSERT_EQ(mains.size(), 14);
    // The list counts from 0 and the IDs from 1, so index 6 is ID 7. The order of the defaults
    // matters because main activities are addressed by ID: 10 for withholding tax, 11 for school
    // income.
    EXPECT_EQ(mains[6], QStringLiteral("7..เงินรายได้แผ่นดิน"));
    EXPECT_EQ(mains[7], QStringLiteral("8..เงินรับฝากประกันสัญญา"));
    EXPECT_EQ(mains[9], QStringLiteral("10..เงินภาษีหัก ณ ที่จ่าย"));
    EXPECT_EQ(mains[10], QStringLiteral("11..เงินรายได้สถานศึกษา"));
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_REGIS2 WHERE R1ID=11"), 16);
    EXPECT_EQ(ScalarText(db, "SELECT RNAME FROM TB_REGIS2 WHERE ID=16"), QStringLiteral("เงินอื่น ๆ"));
    // Any single non-zero column would make a row count, so 0 means that all balances and flags
    // start at zero.
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_REGIS1 WHERE CASH<>0 OR BANK<>0 OR GOVEN<>0 OR FLAGS<>0"), 0);

    y.reopen();
    EXPECT_EQ(y.dat().LastOpen.seed.mainActivities + y.dat().LastOpen.seed.subActivities +
                  y.dat().LastOpen.seed.categories, 0);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_REGIS1"), 14);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_REGIS2"), 16);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_MATH"), 7);
}

TEST(Seed, WithholdingTaxEntriesMoveToTheFirstSubActivity)
{
    TempYear y;
    TDataUtil &db = y.db();
    // Two entries with different FLAGS under main activity 10, to show that both kinds move; the
    // entry under 3 must stay where it is.
    db.QueryExecSQL("INSERT INTO TB_BUDGET (R1ID, R2ID, BILLNO, FLAGS) VALUES (10, 0, 'T1', 1)");
    db.QueryExecSQL("INSERT INTO TB_BUDGET (R1ID, R2ID, BILLNO, FLAGS) VALUES (10, 0, 'T2', 2)");
    db.QueryExecSQL("INSERT INTO TB_BUDGET (R1ID, R2ID, BILLNO, FLAGS) VALUES (3, 0, 'X', 1)");
    y.reopen();
    EXPECT_EQ(y.dat().LastOpen.seed.movedTaxEntries, 0);   // no sub-activity yet: nothing moves
    db.QueryExecSQL("INSERT INTO TB_REGIS2 (R1ID, RNAME, CASH, BANK, GOVEN, FLAGS) VALUES (10, 'B', 0, 0, 0, 0)");
    // Read before the next insert, so it holds the ID of B. B comes first by ID but last by name,
    // which shows that the target is chosen by ID.
    const qint64 second = db.LastID("TB_REGIS2");
    db.QueryExecSQL("INSERT INTO TB_REGIS2 (R1ID, RNAME, CASH, BANK, GOVEN, FLAGS) VALUES (10, 'A', 0, 0, 0, 0)");
    SeedResult seen;
    // Set before reopening because seeding runs during the opening and reports its result there.
    y.dat().AfterSeed = [&](const SeedResult &r) { seen = r; };
    y.reopen();
    EXPECT_EQ(y.dat().LastOpen.seed.movedTaxEntries, 2);
    EXPECT_EQ(seen.taxSubActivity, second);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE R1ID=10 AND R2ID=?", {second}), 2);
    // Entries of other main activities keep R2ID 0 even though they have no sub-activity either.
    EXPECT_EQ(ScalarInt(db, "SELECT R2ID FROM TB_BUDGET WHERE BILLNO='X'"), 0);
}

TEST(Seed, ExistingYearWithoutSubActivitiesGetsThemUnderSchoolIncomeOnlyWhenFree)
{
    {
        TempYear y;
        y.db().QueryExecSQL("DELETE FROM TB_REGIS2");
        y.reopen();
        EXPECT_EQ(y.dat().LastOpen.seed.subActivities, 16);
        // Counted by parent and not by ID, because deleting the old rows does not set the
        // generator back.
        EXPECT_EQ(ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_REGIS2 WHERE R1ID=11"), 16);
    }
    {
        TempYear y;
        y.db().QueryExecSQL("DELETE FROM TB_REGIS2");
        // An entry booked directly under school income, with R2ID 0, is enough to hold the
        // defaults back.
        y.db().QueryExecSQL("INSERT INTO TB_BUDGET (R1ID, R2ID, BILLNO, FLAGS) VALUES (11, 0, 'own', 1)");
        y.reopen();
        EXPECT_EQ(y.dat().LastOpen.seed.subActivities, 0);
        EXPECT_EQ(ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_REGIS2"), 0);
    }
}

TEST(Upgrade, AnotherProgramsDatabaseIsRefusedAndLeftAlone)
{
    TempYear y(2555, false);
    const QString file = y.dir() + "VARNOKE2555.FDB";
    ASSERT_TRUE(QFile::copy(TempYear::programDir() + "/VARNOKE.FD_", file));
    // `QFile::copy` carries over the template's permissions, so write access is given explicitly
    // before the table is created.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        // A bare connection skips the upgrade and seeding that opening a year runs, so the file
        // holds only the foreign table.
        TDataUtil other(y.dir(), TempYear::programDir());
        other.OpenDatabase("VARNOKE2555", QString(), false);
        other.QueryExecSQL("CREATE TABLE PAYROLL (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(50))");
        other.QueryExecSQL("INSERT INTO PAYROLL (ID, NAME) VALUES (1, 'ครู')");
        // Closes this connection before the year is opened on the same file.
        other.Disconnect();
    }
    try {
        y.open();
        // `ADD_FAILURE()` does not return, so the checks below still show what a wrongly accepted
        // file would have received.
        ADD_FAILURE() << "a payroll database was opened as a year";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.message().contains("VARNOKE2555.FDB")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("PAYROLL")) << e.message().toStdString();
    }
    TDataUtil check(y.dir(), TempYear::programDir());
    check.OpenDatabase("VARNOKE2555", QString(), false);
    // The refusal has to come before the script creates its first table; a later one would leave
    // year tables in the foreign file.
    EXPECT_FALSE(check.TableExists("TB_REGIS1"));
    EXPECT_FALSE(check.TableExists("TB_CONFIG"));
    EXPECT_EQ(ScalarInt(check, "SELECT COUNT(*) FROM PAYROLL"), 1);
}
