// Opening entries against the real engine: what a save writes, that a second save
// updates the side rows in place (IDs, repayments and withdrawals kept), the balances
// that follow, and the rows that must never be touched.
#include "changelog.h"
#include "guaranteeregister.h"
#include "maintenance.h"
#include "openingentries.h"
#include "inputrules.h"
#include "tempyear.h"
#include "yearcyclefixture.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>

namespace {

// Looks a budget row up by its activity and sub-activity pair and returns a reference into
// d.budget, so callers can write to the row through it. The reference lasts only while that vector
// is not resized or replaced. A pair that is not there throws, which fails the test instead of
// letting it edit some other row.
OpeningBudgetRow &Row(OpeningData &d, int r1, int r2)
{
    for (OpeningBudgetRow &r : d.budget)
        if (r.r1 == r1 && r.r2 == r2)
            return r;
    throw std::runtime_error("no such budget row");
}

// A year's opening as an officer would type it: two activities with bank parts (one of
// them +100 cash and -100 bank), a sub-activity with a parent-agency deposit, state
// revenue in a bank and in cash, guarantees of every status and a loan.
struct OpeningFixture {
    // Declaration order matters: members are initialised from top to bottom, and the entries
    // object, both accounts, the revenue type and the sub-activity lookup each read from this
    // year. Moving it below any of them would use it before it exists.
    TempYear y;
    OpeningEntries ope{y.dat()};
    int bankA = InsertBank(y.db(), "111-1");
    int bankB = InsertBank(y.db(), "222-2");
    int revenueType = AddRevenueType(y.db(), "ค่าขายของเก่า");
    // Takes the lowest ID the database holds under activity 11, so the tests do not depend on how
    // the sub-activities are numbered.
    int sub = int(ScalarInt(y.db(), "SELECT MIN(ID) FROM TB_REGIS2 WHERE R1ID=11"));

    OpeningData typed()
    {
        // Starts from a loaded opening because Row can only find budget rows that Load has listed.
        // Rows not named below keep the zeros they were loaded with.
        OpeningData d = ope.Load();
        d.header.billNo = "ยก 1/2568";
        d.header.date = QDate(2024, 10, 1);
        d.header.script = Opening::Description(d.header.billNo, d.header.date);
        Row(d, 1, 0).cash = Baht(1000);
        Row(d, 1, 0).bank = Baht(5000);
        Row(d, 1, 0).bankId = bankA;
        // The two parts add up to 0 on purpose. A save that judged the row by its total would take
        // it for empty and skip it, along with the -100 that account B needs.
        Row(d, 2, 0).cash = Baht(100);
        Row(d, 2, 0).bank = Baht(-100);
        Row(d, 2, 0).bankId = bankB;
        // The last field is the account that holds the money, and 0 there means cash. RevenueFunds
        // splits on it: 1,000 goes to bank and 200 to cash, while the revenue type collects both,
        // 1,200.
        d.revenue = {{0, QDate(2024, 9, 30), "ร1", revenueType, "รายได้ในธนาคาร", Baht(1000), bankA},
                     {0, QDate(2024, 9, 30), "ร2", revenueType, "รายได้เงินสด", Baht(200), 0}};
        // The last number is the status: 1 is held in cash, 2 is with the parent agency, 3 is
        // withdrawn. The three rows thus give 3,000 cash and 5,000 at the agency, and the 700
        // counts in neither.
        d.guarantees = {{0, QDate(2024, 5, 1), "ป1", "หจก. หนึ่ง", Baht(5000), QDate(2026, 5, 1), 1, 2},
                        {0, QDate(2024, 6, 1), "ป2", "ร้านสอง", Baht(3000), QDate(2026, 6, 1), 3, 1},
                        {0, QDate(2024, 7, 1), "ป3", "ร้านสาม", Baht(700), QDate(2025, 7, 1), 1, 3}};
        d.loans = {{0, QDate(2024, 9, 1), "ย1", "ครูสมชาย", Baht(2000), 1, 0}};
        d.deposits = {{0, QDate(2024, 8, 1), "ฝ1", "ฝากเช็ค", Baht(300), 1, 11, sub}};
        // The budget rows of activities 7, 8 and 11 are filled from the side lists here, before
        // the save. A test that changes a list afterwards has to change the matching budget row as
        // well, or the two will disagree.
        const Funds revenue = ope.RevenueFunds(d.revenue);
        Row(d, 7, 0).cash = revenue.cash;
        Row(d, 7, 0).bank = revenue.bank;
        const Funds guarantees = ope.GuaranteeFunds(d.guarantees);
        Row(d, 8, 0).cash = guarantees.cash;
        Row(d, 8, 0).goven = guarantees.goven;
        // The totals are keyed by activity and sub-activity. The single deposit yields one entry,
        // (11, sub) with 300, which lands in the parent-agency part of that sub-activity's row.
        for (const auto &[key, total] : ope.DepositTotals(d.deposits))
            Row(d, key.first, key.second).goven = total;
        return d;
    }
};

}  // namespace

TEST(OpeningEntries, EmptyYearLoadsEveryActivityAndADayOfTheYear)
{
    TempYear y;
    OpeningEntries ope(y.dat());
    const OpeningData d = ope.Load();
    // today when it lies in the open year, else the year's nearest day
    const auto [first, last] = FiscalYearBounds(y.dat().FiscalYear);
    // The expected date is computed with the same clamp rule, so the test gives the same verdict
    // on whatever day it runs, inside the open year or outside it.
    EXPECT_EQ(d.header.date, std::clamp(QDate::currentDate(), first, last));
    EXPECT_EQ(d.header.script, Opening::Description(QString(), d.header.date));
    // 13 main activities without sub-activities, activity 11 as a header row with its 16
    ASSERT_EQ(d.budget.size(), 30u);
    int headers = 0;
    for (const OpeningBudgetRow &r : d.budget) {
        // The comparison adds 1 for a heading row and 0 for the others. A heading carries -1 as
        // its sub-activity, while an activity without sub-activities carries 0, which is why the
        // other tests look those up with 0.
        headers += r.r2 == -1;
        EXPECT_TRUE(r.cash.isZero() && r.bank.isZero() && r.goven.isZero());
    }
    EXPECT_EQ(headers, 1);
    EXPECT_TRUE(d.revenue.empty() && d.guarantees.empty() && d.loans.empty() && d.deposits.empty());
}

TEST(OpeningEntries, TotalsTheBudgetTabTakesFromTheOtherTabs)
{
    OpeningFixture f;
    // Nothing is saved in this test. The figures come from RevenueFunds and GuaranteeFunds, which
    // typed() has already called to fill the rows of activities 7 and 8.
    OpeningData d = f.typed();
    // state revenue: 1,000 in a bank, 200 in cash
    EXPECT_EQ(Row(d, 7, 0).cash, Baht(200));
    EXPECT_EQ(Row(d, 7, 0).bank, Baht(1000));
    // guarantees: held 3,000 in cash, 5,000 with the parent agency, the withdrawn one nowhere
    EXPECT_EQ(Row(d, 8, 0).cash, Baht(3000));
    EXPECT_EQ(Row(d, 8, 0).goven, Baht(5000));
}

TEST(OpeningEntries, GridDatesKeepTheChristianYearAndShowTheBuddhistOne)
{
    // The typed year is Buddhist and the stored key is Christian, 543 years lower: 2556 becomes
    // 2013.
    EXPECT_EQ(Opening::GridDateKey(Opening::GridTextToDate("15/10/2556")), "20131015");
    EXPECT_EQ(Opening::GridDateText("20131015"), "15/10/2556");
    // A key whose year is already Buddhist is shown as it stands. Adding 543 to it again would
    // give 3099.
    EXPECT_EQ(Opening::GridDateText("25561015"), "15/10/2556");
    EXPECT_EQ(Opening::GridDateText(""), "");
}

TEST(OpeningEntries, SaveWritesEntriesSideRowsAndBalances)
{
    OpeningFixture f;
    TDataUtil &db = f.y.db();
    ASSERT_TRUE(f.ope.Save(f.typed()).ok);

    // +100 cash and -100 bank is an opening balance, not nothing
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS=7"), 5);
    // The five opening entries counted above belong to activities 1, 2, 7, 8 and the sub-activity
    // of 11. Each holds its funds as cash, bank and parent agency, in that order.
    EXPECT_EQ(ActivityFunds(db, 1, 0), (Funds{Baht(1000), Baht(5000), Amount()}));
    EXPECT_EQ(ActivityFunds(db, 2, 0), (Funds{Baht(100), Baht(-100), Amount()}));
    EXPECT_EQ(ActivityFunds(db, 7, 0), (Funds{Baht(200), Baht(1000), Amount()}));
    EXPECT_EQ(ActivityFunds(db, 8, 0), (Funds{Baht(3000), Amount(), Baht(5000)}));
    EXPECT_EQ(ActivityFunds(db, 11, f.sub), (Funds{Amount(), Amount(), Baht(300)}));
    // Account A gets 5,000 from activity 1 and 1,000 from the state revenue, so its balance has to
    // combine two different opening entries.
    EXPECT_EQ(BankBalance(db, f.bankA), Baht(6000));
    EXPECT_EQ(BankBalance(db, f.bankB), Baht(-100));
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_RREWD WHERE ID=?", {f.revenueType}), Baht(1200));
    EXPECT_EQ(ScalarText(db, "SELECT BILLDATE FROM TB_INSURE WHERE BILLNO='ป1'"), "20240501");
    // The withdrawn guarantee is written as well, although it adds nothing to the funds of
    // activity 8. A RESERV2 of 7 marks the guarantee rows that came from the opening.
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_INSURE WHERE RESERV2=7"), 3);
    // Side rows point back to their opening entry: a guarantee through BID to the entry of
    // activity 8, and the deposit below through RESERV to the entry of its own sub-activity.
    EXPECT_EQ(ScalarInt(db, "SELECT BID FROM TB_INSURE WHERE BILLNO='ป1'"),
              ScalarInt(db, "SELECT ID FROM TB_BUDGET WHERE FLAGS=7 AND R1ID=8"));
    EXPECT_EQ(ScalarInt(db, "SELECT RESERV FROM TB_GOVEN WHERE FLAGS2=7"),
              ScalarInt(db, "SELECT ID FROM TB_BUDGET WHERE FLAGS=7 AND R1ID=11 AND R2ID=?", {f.sub}));
    ExpectCleanYear(f.y.dat());
    // the change log holds the typed opening funds, not the running balances
    const int first = int(ScalarInt(db, "SELECT ID FROM TB_BUDGET WHERE FLAGS=7 AND R1ID=1"));
    const auto log = ReadChangeLog(db);
    const auto saved = std::find_if(log.begin(), log.end(), [](const ChangeLogRow &r) { return r.operation == QStringLiteral("บันทึกยอดยกมา"); });
    // Has to be an ASSERT, because the next line dereferences the iterator and the end of the log
    // cannot be dereferenced.
    ASSERT_NE(saved, log.end());
    const QStringList lines = saved->changes.split('\n');
    // Finds the line that announces the added budget row, named B plus its ID. The checks below
    // compare whole lines from there on, so the two leading spaces and the empty old value before
    // the arrow are part of what must match.
    const int at = int(lines.indexOf(QStringLiteral("B%1 เพิ่ม").arg(first)));
    ASSERT_GE(at, 0) << saved->changes.toStdString();
    EXPECT_TRUE(lines.mid(at).contains(QStringLiteral("  CASH:  → 1000"))) << saved->changes.toStdString();
    EXPECT_TRUE(lines.mid(at).contains(QStringLiteral("  BANK:  → 5000"))) << saved->changes.toStdString();
    EXPECT_TRUE(CheckChangeLog(db).isEmpty());
}

TEST(OpeningEntries, SavedAgainUpdatesRowsInPlaceAndKeepsWhatHangsOnThem)
{
    OpeningFixture f;
    TDataUtil &db = f.y.db();
    ASSERT_TRUE(f.ope.Save(f.typed()).ok);
    // The IDs are noted before the second save. Deleting and reinserting the rows would give the
    // same bill numbers and amounts, so only the IDs can show that a row was updated in place.
    const qint64 revenueId = ScalarInt(db, "SELECT ID FROM TB_RDETAIL WHERE BILLNO='ร1'");
    const qint64 guaranteeId = ScalarInt(db, "SELECT ID FROM TB_INSURE WHERE BILLNO='ป2'");
    const qint64 loanId = ScalarInt(db, "SELECT ID FROM TB_DEBT WHERE BILLNO='ย1'");
    const qint64 depositId = ScalarInt(db, "SELECT ID FROM TB_GOVEN WHERE BILLNO='ฝ1'");
    // what later entries record on the carried rows
    db.QueryExecSQL("UPDATE TB_DEBT SET CASH=500 WHERE ID=?", {loanId});
    // The repayment and the withdrawal are written straight into the tables. The opening data
    // typed by the officer does not set them, so a save that rewrote whole rows would wipe them
    // out.
    db.QueryExecSQL("UPDATE TB_GOVEN SET WITHDRAWAL=100 WHERE ID=?", {depositId});

    // reopened unchanged and saved: the same rows and balances
    f.y.reopen();
    // A new object on the reopened year makes Load read what the database holds, not something the
    // first object might still remember.
    OpeningEntries again(f.y.dat());
    OpeningData d = again.Load();
    EXPECT_EQ(d.header.billNo, "ยก 1/2568");
    EXPECT_EQ(d.header.date, QDate(2024, 10, 1));
    EXPECT_EQ(Row(d, 1, 0).bankId, f.bankA);
    ASSERT_EQ(d.revenue.size(), 2u);
    EXPECT_EQ(d.revenue[0].bankId, f.bankA);
    EXPECT_EQ(d.revenue[1].bankId, 0);
    ASSERT_EQ(d.guarantees.size(), 3u);
    ASSERT_EQ(d.loans.size(), 1u);
    ASSERT_EQ(d.deposits.size(), 1u);
    EXPECT_EQ(d.deposits[0].r2, f.sub);
    ASSERT_TRUE(again.Save(d).ok);
    // Still 6,000 after the second save. Had the opening been booked again on top of the first,
    // the account would show 12,000.
    EXPECT_EQ(BankBalance(db, f.bankA), Baht(6000));
    EXPECT_EQ(BankBalance(db, f.bankB), Baht(-100));
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_RREWD WHERE ID=?", {f.revenueType}), Baht(1200));

    // changed: less in the bank of activity 1, the revenue moved to the other account,
    // a bigger loan, a guarantee removed
    d = again.Load();
    Row(d, 1, 0).bank = Baht(4000);
    d.revenue[0].bankId = f.bankB;
    d.revenue[0].amount = Baht(900);
    d.loans[0].amount = Baht(2500);
    d.guarantees.erase(d.guarantees.begin());   // ป1
    // The revenue list and the first guarantee were changed above, so their budget rows follow by
    // hand: 900 in the bank for activity 7 and nothing at the parent agency for activity 8,
    // because the removed guarantee was the only one there.
    Row(d, 7, 0).bank = Baht(900);
    Row(d, 8, 0).goven = Amount();
    ASSERT_TRUE(again.Save(d).ok);

    EXPECT_EQ(ActivityFunds(db, 1, 0), (Funds{Baht(1000), Baht(4000), Amount()}));
    EXPECT_EQ(BankBalance(db, f.bankA), Baht(4000));
    // Account B holds the -100 of activity 2 and now also the moved revenue, -100 + 900 = 800.
    // Account A keeps only the 4,000 of activity 1, so the move must leave nothing behind there.
    EXPECT_EQ(BankBalance(db, f.bankB), Baht(800));
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_RREWD WHERE ID=?", {f.revenueType}), Baht(1100));
    EXPECT_EQ(ScalarInt(db, "SELECT ID FROM TB_RDETAIL WHERE BILLNO='ร1'"), revenueId);
    EXPECT_EQ(ScalarInt(db, "SELECT ID FROM TB_INSURE WHERE BILLNO='ป2'"), guaranteeId);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_INSURE WHERE BILLNO='ป1'"), 0);
    EXPECT_EQ(ScalarInt(db, "SELECT ID FROM TB_DEBT WHERE BILLNO='ย1'"), loanId);
    // The loan's amount is in RECEIVE and what was repaid is in CASH. The save has to raise the
    // first to 2,500 and leave the 500 in the second alone.
    EXPECT_EQ(ScalarAmount(db, "SELECT RECEIVE FROM TB_DEBT WHERE ID=?", {loanId}), Baht(2500));
    EXPECT_EQ(ScalarAmount(db, "SELECT CASH FROM TB_DEBT WHERE ID=?", {loanId}), Baht(500));
    EXPECT_EQ(ScalarInt(db, "SELECT ID FROM TB_GOVEN WHERE BILLNO='ฝ1'"), depositId);
    EXPECT_EQ(ScalarAmount(db, "SELECT WITHDRAWAL FROM TB_GOVEN WHERE ID=?", {depositId}), Baht(100));
    ExpectCleanYear(f.y.dat());
}

TEST(OpeningEntries, ClearedActivityLosesItsOpeningBalanceAndMovement)
{
    OpeningFixture f;
    ASSERT_TRUE(f.ope.Save(f.typed()).ok);
    OpeningData d = f.ope.Load();
    // Both parts go to zero, unlike the +100 and -100 typed before. That makes the row empty, so
    // its earlier opening has to disappear and account B has to return from -100 to 0.
    Row(d, 2, 0).cash = Amount();
    Row(d, 2, 0).bank = Amount();
    ASSERT_TRUE(f.ope.Save(d).ok);
    EXPECT_EQ(ActivityFunds(f.y.db(), 2, 0), Funds());
    EXPECT_EQ(BankBalance(f.y.db(), f.bankB), Amount());
    ExpectCleanYear(f.y.dat());
}

TEST(OpeningEntries, LoanPaidOutByEntrySevenIsNoOpeningLoan)
{
    OpeningFixture f;
    TDataUtil &db = f.y.db();
    // entries 1..6, then payment 7 that lends 900: its loan row carries RESERV 7 too
    for (int i = 0; i < 6; ++i)
        InsertEntry(db, {9, 0, 1, "25671002", "R", Baht(100), {}, {}, Baht(100)});
    // The loan is added before its payment, because the payment stores the loan's ID in reserv3.
    // The six receipts above use up IDs 1 to 6 so that the payment gets 7, the same number that
    // marks opening rows elsewhere.
    const int loan = AddLoan(db, 9, 0, "ยืม7", Baht(900), 7);
    TestEntry pay{9, 0, 2, "25671003", "P", {}, Baht(900), {}, Baht(900)};
    pay.reserv3 = loan;
    ASSERT_EQ(InsertEntry(db, pay), 7);
    // RESERV alone cannot tell this loan from a carried one. If Load went by the 7 only, the loan
    // would appear in the opening, and the removal further down would delete it.
    EXPECT_TRUE(f.ope.Load().loans.empty());
    ASSERT_TRUE(f.ope.Save(f.typed()).ok);
    OpeningData d = f.ope.Load();
    ASSERT_EQ(d.loans.size(), 1u);
    d.loans.clear();   // the carried loan removed again
    ASSERT_TRUE(f.ope.Save(d).ok);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_DEBT WHERE ID=?", {loan}), 1);
    // Only the loan of payment 7 may be left. The carried loan was removed by the second save, and
    // the count over the whole table shows that it is gone.
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_DEBT"), 1);
}

TEST(OpeningEntries, RefusalsWriteNothing)
{
    OpeningFixture f;
    TDataUtil &db = f.y.db();
    OpeningData d = f.typed();
    // Activity 1 still has 5,000 in the bank but no account to hold it. The save is refused with
    // the bank field named, and not even the valid rows of the other activities are written.
    Row(d, 1, 0).bankId = 0;
    const SaveResult r = f.ope.Save(d);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.refusal.message, OpeningEntries::NoBankMessage());
    EXPECT_EQ(r.refusal.field, Field::Bank);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET"), 0);

    // a carried loan with repayments cannot be removed: the whole save is undone
    ASSERT_TRUE(f.ope.Save(f.typed()).ok);
    const qint64 loan = ScalarInt(db, "SELECT ID FROM TB_DEBT");
    // The DID of this row ties a repayment of 100 to the loan, leaving 1,900 of the 2,000. That
    // tie is what makes the loan impossible to remove.
    db.QueryExecSQL("INSERT INTO TB_DOCUMENT (BID, DID, BILLDATE, BILLNO, SCRIPT, RECEIVE, BALANCE, FLAGS) "
                    "VALUES (0, ?, '25671015', 'ส1', 'x', 100, 1900, 0)", {loan});
    d = f.ope.Load();
    d.loans.clear();
    // A harmless change goes along with the forbidden removal. Activity 1 must still hold 1,000
    // afterwards, which shows that the refusal undoes the valid part too.
    Row(d, 1, 0).cash = Baht(1);
    EXPECT_FALSE(f.ope.Save(d).ok);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_DEBT WHERE ID=?", {loan}), 1);
    EXPECT_EQ(ActivityFunds(db, 1, 0).cash, Baht(1000));
}

namespace {

// The officer's reopening of the dialog: rows as loaded, the guarantee activity's
// opening taken from the guarantee tab as the dialog takes it.
SaveResult SaveWithGuarantees(OpeningEntries &ope, OpeningData d)
{
    // The data is taken by value, so the two budget figures are set on a copy and the caller's own
    // data stays as it was.
    const Funds g = ope.GuaranteeFunds(d.guarantees);
    Row(d, 8, 0).cash = g.cash;
    Row(d, 8, 0).goven = g.goven;
    return ope.Save(d);
}

template <class Rows>
void Drop(Rows &rows, const QString &billNo)
{
    // Works for any list whose rows have a billNo. A number that is not found removes nothing and
    // raises no error, so a mistyped one would leave the list unchanged.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const auto &r) { return r.billNo == billNo; }), rows.end());
}

// In the year: 1,000 of the held 3,000 (ป2) paid back, the 5,000 at the parent agency
// (ป1) withdrawn to cash.
bool MoveCarriedGuarantees(OpeningFixture &f, GuaranteeRegister &reg)
{
    TDataUtil &db = f.y.db();
    const int held = int(ScalarInt(db, "SELECT ID FROM TB_INSURE WHERE BILLNO='ป2'"));
    const int sent = int(ScalarInt(db, "SELECT ID FROM TB_INSURE WHERE BILLNO='ป1'"));
    // The second move runs only when the first succeeded. Together they take activity 8 from 3,000
    // cash and 5,000 at the agency to 3,000 - 1,000 + 5,000 = 7,000 cash and nothing at the
    // agency.
    return reg.PayBack(held, {"ถ1", QDate(2024, 11, 1), "1000"}).ok && reg.SendOrWithdraw(sent).ok;
}

OpeningGuaranteeRow &Guarantee(OpeningData &d, const QString &billNo)
{
    for (OpeningGuaranteeRow &r : d.guarantees)
        if (r.billNo == billNo)
            return r;
    throw std::runtime_error("no such guarantee");
}

}  // namespace

TEST(OpeningEntries, GuaranteeOpeningKeepsWhatTheRegisterMovedSince)
{
    OpeningFixture f;
    TDataUtil &db = f.y.db();
    ASSERT_TRUE(f.ope.Save(f.typed()).ok);
    GuaranteeRegister reg(f.y.dat());
    ASSERT_TRUE(MoveCarriedGuarantees(f, reg));
    ASSERT_EQ(ActivityFunds(db, 8, 0), (Funds{Baht(7000), Amount(), Amount()}));

    // a forgotten guarantee of 2,000 added to the opening in December
    OpeningData d = f.ope.Load();
    // Status 1 means held in cash, so this guarantee should raise the opening cash of activity 8
    // by its full 2,000 and leave the agency part alone.
    d.guarantees.push_back({0, QDate(2024, 8, 1), "ป4", "ร้านสี่", Baht(2000), QDate(2026, 8, 1), 1, 1});
    ASSERT_TRUE(SaveWithGuarantees(f.ope, d).ok);
    // The opening entry keeps the state at the start of the year, 3,000 + 2,000 in cash and 5,000
    // at the agency. The payback and the withdrawal stay separate movements on top: 5,000 - 1,000
    // + 5,000 = 9,000 cash.
    EXPECT_EQ(ScalarAmount(db, "SELECT CASH FROM TB_BUDGET WHERE FLAGS=7 AND R1ID=8"), Baht(5000));
    EXPECT_EQ(ScalarAmount(db, "SELECT GOVEN FROM TB_BUDGET WHERE FLAGS=7 AND R1ID=8"), Baht(5000));
    // the activity holds exactly its open guarantees: 2,000 + 5,000 + 2,000 in cash
    EXPECT_EQ(ActivityFunds(db, 8, 0), (Funds{Baht(9000), Amount(), Amount()}));
    const GuaranteeRegister::Held open = reg.OpenSums();
    EXPECT_EQ(open.cash, Baht(9000));
    EXPECT_TRUE(open.goven.isZero());

    // saved again unchanged: nothing moves
    ASSERT_TRUE(SaveWithGuarantees(f.ope, f.ope.Load()).ok);
    EXPECT_EQ(ActivityFunds(db, 8, 0), (Funds{Baht(9000), Amount(), Amount()}));
}

TEST(OpeningEntries, CarriedRowsOthersReferToCannotBeRemovedOrChanged)
{
    OpeningFixture f;
    TDataUtil &db = f.y.db();
    ASSERT_TRUE(f.ope.Save(f.typed()).ok);
    GuaranteeRegister reg(f.y.dat());
    ASSERT_TRUE(MoveCarriedGuarantees(f, reg));
    // 1,000 of the 1,200 revenue sent on
    db.QueryExecSQL("INSERT INTO TB_RDETAIL (RID, RNAME, BILLDATE, BILLNO, SCRIPT, RECEIVE, PAY, RESERV1, RESERV2, RESERV3, RESERV4, FLAGS) "
                    "VALUES (?, 'x', '20241115', 'น1', 'นำส่ง', 0, 1000, 0, 1, 0, 0, 0)", {f.revenueType});
    // The payment was inserted by SQL, so the stored balance has to be recalculated: 1,200 - 1,000
    // = 200. The two revenue cases below would leave 200 or 700 of revenue against the 1,000
    // already sent on.
    Ledger(f.y.dat()).RecalcRevenue(f.revenueType);
    const Funds before = ActivityFunds(db, 8, 0);

    const struct {
        const char *name;
        std::function<void(OpeningData &)> change;
    } refused[] = {
        {"guarantee partly paid back removed", [](OpeningData &d) { Drop(d.guarantees, "ป2"); }},
        {"guarantee withdrawn removed", [](OpeningData &d) { Drop(d.guarantees, "ป1"); }},
        {"guarantee cleared", [](OpeningData &d) {
             // Blanks the identifying fields but leaves the row in the list. This is another way
             // of removing a guarantee and must be refused just like dropping the row.
             OpeningGuaranteeRow &r = Guarantee(d, "ป2");
             r.billNo.clear();
             r.date = QDate();
         }},
        {"amount changed", [](OpeningData &d) { Guarantee(d, "ป2").amount = Baht(3000); }},
        {"status changed", [](OpeningData &d) { Guarantee(d, "ป1").status = 2; }},
        {"revenue row below what was sent on", [](OpeningData &d) { d.revenue.erase(d.revenue.begin()); }},
        {"revenue row lowered", [](OpeningData &d) { d.revenue[0].amount = Baht(500); }},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new load, so one case's change cannot leak into the next and be
        // the real cause of its refusal.
        OpeningData d = f.ope.Load();
        c.change(d);
        d.guarantees.push_back({0, QDate(2024, 8, 1), "ป4", "ร้านสี่", Baht(2000), QDate(2026, 8, 1), 1, 1});
        const SaveResult r = SaveWithGuarantees(f.ope, d);
        ASSERT_FALSE(r.ok);
        EXPECT_FALSE(r.refusal.message.isEmpty());
        // The added fourth guarantee would be fine by itself. A count of 3 therefore shows that
        // the whole save was rolled back and not just the offending row.
        EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_INSURE WHERE RESERV2=7"), 3);
        EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_RDETAIL WHERE FLAGS=7"), 2);
        EXPECT_EQ(ActivityFunds(db, 8, 0), before);
        EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_RREWD WHERE ID=?", {f.revenueType}), Baht(200));
    }

    // what nothing refers to still goes: the withdrawn guarantee and the cash revenue row
    OpeningData d = f.ope.Load();
    Drop(d.guarantees, "ป3");
    Drop(d.revenue, "ร2");
    // The cash part of activity 7 was the dropped revenue row of 200, so it goes too. The 1,000
    // that remains equals what was sent on, the lowest the revenue may fall to, and the balance
    // ends at exactly 0.
    Row(d, 7, 0).cash = Amount();
    ASSERT_TRUE(SaveWithGuarantees(f.ope, d).ok);
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_INSURE WHERE BILLNO='ป3'"), 0);
    EXPECT_TRUE(ScalarAmount(db, "SELECT BALANCE FROM TB_RREWD WHERE ID=?", {f.revenueType}).isZero());
    EXPECT_EQ(ActivityFunds(db, 8, 0), before);
}
