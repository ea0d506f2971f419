// A generated sample year is a school's year: no activity, account or revenue type below
// zero at any row, no amount with a part of a satang, and `check` clean. Faults planted
// one at a time into it are each listed by `check`; what a rebuild can set right, it does.
#include "registerfixture.h"

#include "generate.h"
#include "generatepayments.h"
#include "generateregisters.h"
#include "generateside.h"

#include <cstdlib>

namespace {

// Every part of the sample year, in the order the command line adds them.
void GenerateWholeSample(TDatFrm &dat, int entries, unsigned seed)
{
    GenerateOptions o;
    o.entries = entries;
    o.seed = seed;
    GenerateSampleYear(dat, o);
    // The other parts scale with the entries but stay within bounds: 800 entries give 32, 16 and
    // 40 for the three calls, while 5000 would give 200, 100 and 250 and are held to 120, 60 and
    // 150.
    GeneratePayments(dat, seed, std::clamp(entries / 25, 8, 120));
    GenerateRegisters(dat, seed, std::clamp(entries / 50, 8, 60));
    GenerateSideEntries(dat, seed, std::clamp(entries / 20, 10, 150));
}

// What makes a year unlike a school's: a holding below zero at any row, a fraction of a
// satang, anything `check` lists.
QStringList Unsound(TDatFrm &dat)
{
    TDataUtil &db = dat.Util();
    QStringList out;
    // A NULL fund does not satisfy any of these comparisons, so an empty column is not found here;
    // that is left to CheckYear below. Ordering by date, then ID, puts the earliest bad row first
    // in the output.
    QSqlQuery q = db.OpenQuery("SELECT ID, R1ID, R2ID, BILLDATE, CASH, BANK, GOVEN FROM TB_BUDGET "
                               "WHERE CASH<0 OR BANK<0 OR GOVEN<0 ORDER BY BILLDATE, ID");
    while (q.next())
        out << QStringLiteral("activity %1/%2 below zero on %3 (row %4): %5 %6 %7")
                   .arg(q.value(1).toInt()).arg(q.value(2).toInt()).arg(q.value(3).toString()).arg(q.value(0).toInt())
                   .arg(q.value(4).toString(), q.value(5).toString(), q.value(6).toString());
    q = db.OpenQuery("SELECT ID, BKID, BILLDATE, BALANCE FROM TB_DEPOSIT WHERE BALANCE<0 ORDER BY BILLDATE, ID");
    while (q.next())
        out << QStringLiteral("account %1 overdrawn on %2 (movement %3): %4")
                   .arg(q.value(1).toInt()).arg(q.value(2).toString()).arg(q.value(0).toInt()).arg(q.value(3).toString());
    // Releases the last result set before the register and the year check run their own queries on
    // the same database.
    q.finish();
    RevenueRegister reg(dat);
    std::set<int> types;
    for (const RevenueType &t : reg.Types())
        types.insert(t.id);
    // Revenue is tested over all types at once and yields at most one finding, the first
    // shortfall; a rid of 0 means there was none.
    const RevenueShortfall s = reg.FirstShortfall(types);
    if (s.rid != 0)
        out << QStringLiteral("revenue type %1 short on %2 by %3").arg(s.name, s.day, s.held.toSqlText());
    const YearCheck c = CheckYear(dat);
    for (const Drift &d : c.drifts)
        out << d.describe();
    out << c.faults;
    // Warnings do not make a year unsound in general. Only those whose text mentions satang are
    // taken, while drifts and faults are taken whole.
    for (const QString &w : c.warnings)
        if (w.contains(QStringLiteral("สตางค์")))
            out << w;
    return out;
}

TEST(SampleYear, NoHoldingBelowZeroNoFractionOfASatangAndCheckClean)
{
    // QUILLO_SAMPLE_ENTRIES runs the same on a larger year (5000 as a newcomer's)
    const char *env = std::getenv("QUILLO_SAMPLE_ENTRIES");
    const int entries = env ? std::atoi(env) : 800;
    // Two seeds, each in a year of its own, so a finding in one cannot come from the rows of the
    // other.
    for (unsigned seed : {1u, 7u}) {
        TempYear y;
        GenerateWholeSample(y.dat(), entries, seed);
        const QStringList unsound = Unsound(y.dat());
        EXPECT_TRUE(unsound.isEmpty()) << "seed " << seed << ": " << unsound.size() << " findings, first: "
                                       << unsound.mid(0, 5).join(" | ").toStdString();
        // the sample has every side register to check
        for (const char *table : {"TB_INSURE", "TB_GOVEN", "TB_DEBT", "TB_DOCUMENT", "TB_BDDEBT", "TB_RDETAIL"})
            EXPECT_GT(ScalarInt(y.db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))), 0) << table;
        // RESERV4 of a revenue row holds the ID of its bank movement, so this demands at least one
        // revenue row that went through a bank.
        EXPECT_GT(ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_RDETAIL WHERE RESERV4>0"), 0);
    }
}

// One generated year for every planted fault; each case runs in a transaction that is
// rolled back, so the next one starts from the sound year.
class PlantedFaults : public ::testing::Test {
protected:
    // Runs once for the whole suite, since the year is costly to build and shared through s_year.
    // A test that writes outside a rolled-back transaction would spoil it for the tests after it.
    static void SetUpTestSuite()
    {
        s_year = new TempYear;
        GenerateWholeSample(s_year->dat(), 500, 3);
    }
    static void TearDownTestSuite()
    {
        delete s_year;
        s_year = nullptr;
    }
    TDatFrm &dat() { return s_year->dat(); }
    TDataUtil &db() { return s_year->db(); }
    // Looks up the row a fault is planted in. A result of zero or less fails with the SQL shown,
    // so a sample lacking such a row is not mistaken for a fault that check missed. The failure
    // does not stop the test.
    int id(const char *sql)
    {
        const int v = int(ScalarInt(db(), QString::fromUtf8(sql)));
        EXPECT_GT(v, 0) << "nothing in the sample for: " << sql;
        return v;
    }
    static TempYear *s_year;
};
TempYear *PlantedFaults::s_year = nullptr;

struct Planted {
    const char *what;
    // The ID lookup is passed in because these functions are built without access to the fixture.
    std::function<void(TDataUtil &, std::function<int(const char *)>)> plant;
    const char *listed;     // a part of the fault line (or of the drift) check gives
    bool rebuilt = false;   // a recalculation sets it right
};

TEST_F(PlantedFaults, CheckListsEachFaultAndARebuildRepairsWhatItCan)
{
    // The sound start is asserted, as a fault already in the year could satisfy a case that
    // planted nothing.
    ASSERT_TRUE(Unsound(dat()).isEmpty()) << Unsound(dat()).join(" | ").toStdString();
    const Planted cases[] = {
        {"a loan settled beyond its amount",
         [](TDataUtil &db, auto id) {
             const int doc = id("SELECT MIN(ID) FROM TB_DOCUMENT WHERE FLAGS<>1");
             const int entry = int(ScalarInt(db, "SELECT BID FROM TB_DOCUMENT WHERE ID=?", {doc}));
             const int loan = int(ScalarInt(db, "SELECT DID FROM TB_DOCUMENT WHERE ID=?", {doc}));
             // The loan's whole RECEIVE is added to what is settled: with 400 settled of 1,000 the
             // total becomes 1,400. The document, its entry and the loan's CASH all rise by the
             // same sum, so they still agree with each other and only the excess is wrong.
             const Amount more = ScalarAmount(db, "SELECT RECEIVE FROM TB_DEBT WHERE ID=?", {loan});
             db.QueryExecSQL(QStringLiteral("UPDATE TB_DOCUMENT SET RECEIVE=RECEIVE+%1 WHERE ID=?").arg(more.toSqlText()), {doc});
             db.QueryExecSQL(QStringLiteral("UPDATE TB_BUDGET SET RESERV4=RESERV4+%1 WHERE ID=?").arg(more.toSqlText()), {entry});
             db.QueryExecSQL(QStringLiteral("UPDATE TB_DEBT SET CASH=CASH+%1 WHERE ID=?").arg(more.toSqlText()), {loan});
         },
         "มากกว่าจำนวนที่ยืม"},
        {"a parent-agency deposit with more drawn than deposited",
         [](TDataUtil &db, auto id) {
             // the deposit, its entry and its movement all lowered below what was drawn
             const int row = id("SELECT MIN(ID) FROM TB_GOVEN WHERE WITHDRAWAL>1");
             const int entry = int(ScalarInt(db, "SELECT RESERV FROM TB_GOVEN WHERE ID=?", {row}));
             // The lookup asks for WITHDRAWAL above 1 so that the lowered deposit stays positive:
             // 500 drawn leaves 499 deposited.
             db.QueryExecSQL("UPDATE TB_GOVEN SET RECEIVE=WITHDRAWAL-1 WHERE ID=?", {row});
             const QString lowered = ScalarAmount(db, "SELECT RECEIVE FROM TB_GOVEN WHERE ID=?", {row}).toSqlText();
             db.QueryExecSQL(QStringLiteral("UPDATE TB_BUDGET SET RESERV4=%1 WHERE ID=?").arg(lowered), {entry});
             // PAY<>0 limits the change to the movement that took the money out of the bank
             // account, leaving other movements tied to the entry as they are.
             db.QueryExecSQL(QStringLiteral("UPDATE TB_DEPOSIT SET PAY=%1 WHERE RESERV=? AND PAY<>0").arg(lowered), {entry});
         },
         "มากกว่าที่ฝากไว้"},
        {"a repayment document with a wrong balance",
         [](TDataUtil &db, auto id) { db.QueryExecSQL("UPDATE TB_DOCUMENT SET BALANCE=BALANCE+1 WHERE ID=?", {id("SELECT MIN(ID) FROM TB_DOCUMENT")}); },
         "TB_DOCUMENT ID", true},
        {"a guarantee marked paid back with no entry",
         [](TDataUtil &db, auto id) {
             // Only the guarantee row changes, so no pay-back entry stands behind it and the fault
             // line reports their sum as 0.00.
             db.QueryExecSQL("UPDATE TB_INSURE SET RESERV=3, PAY=RECEIVE WHERE ID=?",
                             {id("SELECT MIN(ID) FROM TB_INSURE WHERE RESERV=1 AND RESERV2=1")});
         },
         "แต่รายการคืนเงินประกันรวม 0.00"},
        {"the guarantee activity holding other than its guarantees",
         [](TDataUtil &db, auto id) {
             // The activity's own entries stay as they were, so the open guarantees now add up to
             // 100 more than it holds.
             db.QueryExecSQL("UPDATE TB_INSURE SET RECEIVE=RECEIVE+100 WHERE ID=?", {id("SELECT MIN(ID) FROM TB_INSURE WHERE RESERV=1")});
         },
         "กิจกรรมเงินประกันสัญญา"},
        {"a guarantee entry naming a missing guarantee",
         [](TDataUtil &db, auto id) { db.QueryExecSQL("UPDATE TB_BUDGET SET RESERV3=999999 WHERE ID=?", {id("SELECT MAX(ID) FROM TB_BUDGET WHERE FLAGS=11")}); },
         "อ้างถึงเงินประกันสัญญา ID 999999"},
        {"a guarantee naming a missing entry",
         [](TDataUtil &db, auto id) { db.QueryExecSQL("UPDATE TB_INSURE SET BID=999999 WHERE ID=?", {id("SELECT MIN(ID) FROM TB_INSURE WHERE BID>0")}); },
         "อ้างถึงรายการรับ ID 999999"},
        {"a revenue row that lost its bank movement",
         [](TDataUtil &db, auto id) { db.QueryExecSQL("UPDATE TB_RDETAIL SET RESERV4=0 WHERE ID=?", {id("SELECT MIN(ID) FROM TB_RDETAIL WHERE RESERV4>0")}); },
         "ไม่ได้ชี้ไปที่รายการเงินฝากธนาคาร"},
        {"a revenue row's movement in another account",
         [](TDataUtil &db, auto id) {
             // Picks the highest account ID other than the movement's own, so the sample needs at
             // least two accounts. The amount stays the same and only the account disagrees with
             // the revenue row.
             db.QueryExecSQL("UPDATE TB_DEPOSIT SET BKID=(SELECT MAX(ID) FROM TB_BANK WHERE ID<>TB_DEPOSIT.BKID) WHERE ID=?",
                             {id("SELECT MIN(RESERV4) FROM TB_RDETAIL WHERE RESERV4>0")});
         },
         "แต่รายการเงินฝากธนาคาร ID"},
        {"a parent-agency movement in another account than its entry names",
         [](TDataUtil &db, auto id) {
             db.QueryExecSQL("UPDATE TB_DEPOSIT SET BKID=(SELECT MAX(ID) FROM TB_BANK WHERE ID<>TB_DEPOSIT.BKID) WHERE ID=?",
                             {id("SELECT MIN(d.ID) FROM TB_DEPOSIT d JOIN TB_BUDGET b ON b.ID=d.RESERV WHERE b.FLAGS=4")});
         },
         "(ประเภท 4) ระบุบัญชี"},
        {"a loan on another activity than the payment that made it",
         [](TDataUtil &db, auto id) {
             // The join accepts only a loan and payment that name each other, so the links stay
             // whole and the activity is the one thing that differs.
             db.QueryExecSQL("UPDATE TB_DEBT SET R1ID=R1ID+1 WHERE ID=?",
                             {id("SELECT MIN(d.ID) FROM TB_DEBT d JOIN TB_BUDGET b ON b.ID=d.RESERV WHERE b.FLAGS=2 AND b.RESERV3=d.ID")});
         },
         "แต่รายการจ่าย ID"},
    };
    for (const Planted &c : cases) {
        // Goes out of scope uncommitted at the end of each pass, which takes back the fault and
        // any recalculation made after it.
        TDataUtil::Transaction tx(db());
        c.plant(db(), [this](const char *sql) { return id(sql); });
        // For a lasting fault the rebuild comes first, which clears balances that merely followed
        // from the change. A repairable one must be checked before its rebuild, or there would be
        // nothing left to list.
        if (!c.rebuilt)
            RecalculateBalances(dat(), 1, 0, 0);   // a rebuild does not hide it
        const YearCheck check = CheckYear(dat());
        // Faults and drifts are searched as one text, because a wrong stored balance may be listed
        // as a drift rather than a fault.
        QStringList listed = check.faults;
        for (const Drift &d : check.drifts)
            listed << d.describe();
        EXPECT_FALSE(check.clean()) << c.what;
        EXPECT_TRUE(listed.join("\n").contains(QString::fromUtf8(c.listed))) << c.what << ":\n" << listed.join("\n").toStdString();
        if (c.rebuilt) {
            RecalculateBalances(dat(), 1, 0, 0);
            EXPECT_TRUE(CheckYear(dat()).clean()) << c.what;
        }
    }
    // Shows that the rollbacks left the shared year as sound as it began.
    EXPECT_TRUE(Unsound(dat()).isEmpty());
}

// A fault line prints each stored value as it is: one empty fund column as empty, the
// others with their values, a sum of zero as 0.00.
TEST_F(PlantedFaults, CheckPrintsWhatIsStored)
{
    TDataUtil::Transaction tx(db());
    // Both funds must be non-zero: emptying BANK then loses a real value, and CASH stays filled
    // and must not be listed as a second drift.
    const int main = id("SELECT MIN(ID) FROM TB_REGIS1 WHERE BANK<>0 AND CASH<>0");
    db().QueryExecSQL("UPDATE TB_REGIS1 SET BANK=NULL WHERE ID=?", {main});
    const int entry = id("SELECT MIN(RESERV1) FROM TB_RDETAIL WHERE RESERV1>0 AND FLAGS<>7");
    // Removes all the revenue rows of the entry, not just the one that led to it, so its sum is
    // taken over no rows.
    db().QueryExecSQL("DELETE FROM TB_RDETAIL WHERE RESERV1=?", {entry});
    const YearCheck c = CheckYear(dat());
    std::vector<Drift> ofMain;
    for (const Drift &d : c.drifts)
        if (d.table == "TB_REGIS1" && d.id == main)
            ofMain.push_back(d);
    // Asserted rather than expected, because the lines below index the first element.
    ASSERT_EQ(ofMain.size(), 1u);
    EXPECT_EQ(ofMain[0].column, "BANK");
    EXPECT_TRUE(ofMain[0].describe().contains("(ว่าง)"));
    // value(0) gives an empty string when no fault matches, so a missing line fails the next
    // expectation instead of reading past the list.
    const QString line = c.faults.filter(QStringLiteral("รายการ ID %1 (ประเภท 12)").arg(entry)).value(0);
    EXPECT_TRUE(line.contains("รวม 0.00 (ไม่มีรายการ)")) << line.toStdString();
}

}  // namespace
