// Posting primitives: the effect of each entry kind, re-totals, bank running balances,
// categories and state revenue.
#include "format.h"
#include "ledgerwrite.h"
#include "maintenance.h"
#include "readlists.h"
#include "tempyear.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

// The order is cash, bank, agency, as in the members cash, bank and goven, so funds(-25, 25, 0)
// reads as 25 baht going from cash into the bank.
Funds funds(double c, double b, double g) { return {Baht(c), Baht(b), Baht(g)}; }

// Reads the stored balances of one row in the ledger or in an activity table, which share the
// column names CASH, BANK and GOVEN. The table name is spliced into the text because SQL cannot
// bind an identifier, while the ID is bound. A missing row is reported through EXPECT_TRUE, which
// does not stop the calling test.
Funds storedRow(TDataUtil &db, const char *table, int id)
{
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT CASH, BANK, GOVEN FROM %1 WHERE ID=?").arg(QLatin1String(table)), {id});
    EXPECT_TRUE(q.next());
    return {AmountFromDb(q.value(0)), AmountFromDb(q.value(1)), AmountFromDb(q.value(2))};
}

}  // namespace

// GoogleTest finds this printer by argument-dependent lookup on Funds. It therefore stands outside
// the unnamed namespace above, whose names that lookup does not see; moved in there, a failed
// comparison would no longer show the three amounts as text.
void PrintTo(const Funds &f, std::ostream *os)
{
    *os << "(" << f.cash.toSqlText().toStdString() << ", " << f.bank.toSqlText().toStdString() << ", "
        << f.goven.toSqlText().toStdString() << ")";
}

// Table test of ApplyEntry alone, with no database behind it. The kind in flags decides how the
// other fields are read, so a new kind or a changed code needs its own row here.
TEST(ApplyEntry, EveryKindMovesItsFunds)
{
    struct Case { const char *what; EntryEffect e; Funds expected; };
    // The arguments follow the order kind, reserv1, reserv2, reserv4, then the amounts that
    // default to zero, then flagx. Mind the last three amounts: eff(2, 0, 0, 40, 0, 0, 40) sets
    // match, whereas eff(2, 1, 0, 40, 0, 40, 0) sets debt.
    auto eff = [](int flags, int r1, int r2, double r4, double receive = 0, double debt = 0, double match = 0, int flagx = 0) {
        EntryEffect e;
        e.flags = flags; e.reserv1 = r1; e.reserv2 = r2; e.reserv4 = Baht(r4);
        e.receive = Baht(receive); e.debt = Baht(debt); e.match = Baht(match); e.flagx = flagx;
        return e;
    };
    // The place codes differ by kind. In kinds 1 to 3, reserv1 0 is cash and 1 is bank; in kinds
    // 11 and 12, reserv1 1 is cash and reserv2 is the step. A payment takes its amount from debt,
    // or from match when debt is under one baht: debt 0.5 with match 30 moves 30, even though
    // reserv4 is 0. A loan repayment whose match cancels its debt, -9 against 9, moves no money.
    const Case cases[] = {
        {"receipt cash", eff(1, 0, 0, 100, 100), funds(100, 0, 0)},
        {"receipt bank", eff(1, 1, 0, 100, 100), funds(0, 100, 0)},
        {"receipt agency", eff(1, 2, 0, 100, 100), funds(0, 0, 100)},
        {"receipt other fund", eff(1, 3, 0, 100, 100), funds(0, 0, 0)},
        {"payment expense cash", eff(2, 0, 0, 40, 0, 0, 40), funds(-40, 0, 0)},
        {"payment loan bank", eff(2, 1, 0, 40, 0, 40, 0), funds(0, -40, 0)},
        {"payment debt below one baht uses match", eff(2, 0, 0, 0, 0, 0.5, 30), funds(-30, 0, 0)},
        {"payment other fund", eff(2, 5, 0, 40, 0, 0, 40), funds(0, 0, 0)},
        {"cash into bank", eff(3, 0, 0, 25), funds(-25, 25, 0)},
        {"bank to cash", eff(3, 1, 0, 25), funds(25, -25, 0)},
        {"deposit with agency from cash", eff(4, 0, 0, 10), funds(-10, 0, 10)},
        {"withdrawal from agency to bank", eff(4, 1, 0, 10, 0, 0, 0, 3), funds(0, 10, -10)},
        {"refund", eff(5, 0, 0, 7, 0, 0, -7), funds(7, 0, 0)},
        {"loan repaid in cash", eff(6, 0, 0, 9, 0, -9), funds(9, 0, 0)},
        {"loan settled by documents", eff(6, 1, 0, 9, 0, -9, 9), funds(0, 0, 0)},
        {"guarantee received in cash", eff(11, 1, 1, 5), funds(5, 0, 0)},
        {"guarantee received at agency", eff(11, 2, 1, 5), funds(0, 0, 5)},
        {"guarantee sent to agency", eff(11, 1, 2, 5), funds(-5, 0, 5)},
        {"guarantee withdrawn to cash", eff(11, 1, 3, 5), funds(5, 0, -5)},
        {"guarantee withdrawn elsewhere", eff(11, 2, 3, 5), funds(0, 0, -5)},
        {"guarantee paid back", eff(11, 1, 4, 5), funds(-5, 0, 0)},
        {"revenue received in bank", eff(12, 2, 1, 6), funds(0, 6, 0)},
        {"revenue cash into bank", eff(12, 1, 2, 6), funds(-6, 6, 0)},
        {"revenue bank to cash", eff(12, 1, 3, 6), funds(6, -6, 0)},
        {"revenue remitted from bank", eff(12, 2, 4, 6), funds(0, -6, 0)},
        {"revenue unknown step", eff(12, 1, 9, 6), funds(0, 0, 0)},
        {"borrowed into bank", eff(13, 1, 0, 8), funds(0, 8, 0)},
        {"lent from cash", eff(14, 0, 0, 8), funds(-8, 0, 0)},
        {"kind 8 moves nothing", eff(8, 0, 0, 8, 8), funds(0, 0, 0)},
    };
    for (const Case &c : cases) {
        // A fresh Funds for each case keeps the effects from adding up across rows, so the
        // comparison shows what that one entry does.
        Funds f;
        ApplyEntry(f, c.e);
        EXPECT_EQ(f, c.expected) << c.what;
    }
}

// Rows are inserted out of date order on purpose, so that a walk by ID or by insertion would give
// other running balances than the ones expected here.
TEST(Retotal, StartsFromTheOpeningEntryAndOrdersByDateThenId)
{
    TempYear y;
    TDataUtil &db = y.db();
    TestEntry open{};
    // Kind 7 is the opening entry: its cash and bank fields are the starting balances, not a
    // movement to add through receive or match.
    open.flags = 7;
    open.cash = Baht(1000);
    open.bank = Baht(500);
    open.date = "25681001";   // an opening entry counts first whatever its date
    const int o = InsertEntry(db, open);
    Ledger ledger(y.dat());
    EXPECT_EQ(ledger.RetotalActivity(1, 0), funds(1000, 500, 0));
    // The opening row already holds the totals the walk arrives at, and rowsWritten counts rows
    // whose stored balances had to change, so it stays at zero.
    EXPECT_EQ(ledger.rowsWritten, 0);

    // The defaults of TestEntry make this a cash receipt in main activity 1 without a
    // sub-activity, which is why RetotalActivity(1, 0) picks it up. It gets the lowest ID of the
    // three new rows but the latest date.
    TestEntry later{};
    later.date = "25671005";
    later.receive = later.r4 = Baht(10);
    const int a = InsertEntry(db, later);
    TestEntry pay{};
    pay.flags = 2;
    pay.date = "25671003";
    pay.match = pay.r4 = Baht(100.25);
    const int b = InsertEntry(db, pay);
    TestEntry sameDay = pay;   // same date, higher ID: applied after b
    // The smallest step of four decimals: a walk that rounded to satang would lose it and give
    // 899.75 instead of 899.7499.
    sameDay.match = sameDay.r4 = Baht(0.0001);
    const int c = InsertEntry(db, sameDay);
    // The walk goes 1000, less 100.25 is 899.75, less 0.0001 is 899.7499, plus 10 is 909.7499. The
    // return value is the balance after the last row, and the checks below read the intermediate
    // ones from the rows themselves.
    EXPECT_EQ(ledger.RetotalActivity(1, 0), funds(909.7499, 500, 0));
    EXPECT_EQ(storedRow(db, "TB_BUDGET", b), funds(899.75, 500, 0));
    EXPECT_EQ(storedRow(db, "TB_BUDGET", c), funds(899.7499, 500, 0));
    EXPECT_EQ(storedRow(db, "TB_BUDGET", a), funds(909.7499, 500, 0));
    EXPECT_EQ(storedRow(db, "TB_BUDGET", o), funds(1000, 500, 0));
    // a second re-total finds nothing to write
    ledger.rowsWritten = 0;
    ledger.RetotalActivity(1, 0);
    EXPECT_EQ(ledger.rowsWritten, 0);
}

// A main activity with sub-activities gets its totals by adding theirs up, and the Changed
// callback receives the entry the window should select afterwards.
TEST(Recalc, SubActivitiesAddUpToTheMainActivityAndTheWindowIsTold)
{
    TempYear y;
    TDataUtil &db = y.db();
    // main activity 11 carries the sixteen seeded sub-activities 1..16
    TestEntry e{};
    // InsertEntry stores the row without posting it, so the 300 in sub-activity 2 is still absent
    // from the activity totals when RecalcActivity is called for sub-activity 5.
    e.r1 = 11;
    e.r2 = 2;
    e.receive = e.r4 = Baht(300);
    InsertEntry(db, e);
    e.r2 = 5;
    e.reserv1 = 1;   // into the bank
    e.receive = e.r4 = Baht(200);
    const int last = InsertEntry(db, e);
    // A start value that is neither an entry ID nor the -1 used elsewhere as the selection, so a
    // callback that did not run cannot pass for one that did.
    int refreshed = -100;
    y.dat().Changed = [&](const ChangeNotice &n) { refreshed = n.selectId; };
    Ledger(y.dat()).RecalcActivity(11, 5, last);
    EXPECT_EQ(refreshed, last);
    EXPECT_EQ(storedRow(db, "TB_REGIS2", 2), funds(300, 0, 0));   // re-totalled though not named
    EXPECT_EQ(storedRow(db, "TB_REGIS2", 5), funds(0, 200, 0));
    // Cash 300 from sub-activity 2 and bank 200 from sub-activity 5 meet in the main row, while
    // the sub-activities without entries add nothing.
    EXPECT_EQ(storedRow(db, "TB_REGIS1", 11), funds(300, 200, 0));
}

// Posting to a row that does not exist must throw rather than update zero rows and go on, since an
// UPDATE without a match is no error in SQL.
TEST(Recalc, MissingActivityIsAClearErrorAndWritesNothing)
{
    TempYear y;
    TDataUtil &db = y.db();
    TestEntry e{};
    // The entry exists but its main activity does not, so the re-total has a row it could write
    // before it finds that the totals row is missing.
    e.r1 = 99;
    e.receive = e.r4 = Baht(1);
    InsertEntry(db, e);
    Ledger ledger(y.dat());
    EXPECT_THROW(ledger.RecalcActivity(99, 0, -1), DbError);
    // Here the main activity is real and the sub-activity is not, so both levels must be looked
    // up.
    EXPECT_THROW(ledger.RecalcActivity(11, 999, -1), DbError);
    EXPECT_THROW(ledger.PostBankMovement(77, Baht(5)), DbError);
    EXPECT_THROW(ledger.PostCategoryAmount(77, Baht(5)), DbError);
    EXPECT_THROW(ledger.RecalcRevenue(77), DbError);
    // Had a failed call left its work behind, the entry of 1 baht would hold CASH 1 and be counted
    // here.
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_BUDGET WHERE CASH IS NOT NULL AND CASH<>0"), 0);
}

// The account's balance is the fixed point: PostBankMovement adds the amount to it and then walks
// back from the newest movement, undoing each one to get the balance before it.
TEST(BankPosting, RunningBalancesAreRebuiltNewestFirst)
{
    TempYear y;
    TDataUtil &db = y.db();
    const int bk = InsertBank(db, "001", Baht(1000));
    const int m1 = InsertMovement(db, bk, "25671002", Baht(1000), Amount(), 1, Baht(1000));
    // The movement is stored without a balance and TB_BANK still says 1000. Writing a movement and
    // posting its amount are separate steps, and the caller has to do both.
    const int m2 = InsertMovement(db, bk, "25671010", Amount(), Baht(300), 2);
    Ledger ledger(y.dat());
    // A zero amount returns without a walk: the balance of m2 stays zero, where a walk would have
    // filled it in.
    ledger.PostBankMovement(bk, Amount());   // nothing at all
    EXPECT_TRUE(ScalarAmount(db, "SELECT BALANCE FROM TB_DEPOSIT WHERE ID=?", {m2}).isZero());
    // The account goes from 1000 to 700, so m2 stores 700. Undoing its payment of 300 gives 1000
    // for m1, and undoing the receipt of 1000 leaves 0, which needs no opening row.
    ledger.PostBankMovement(bk, -Baht(300));
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {bk}), Baht(700));
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_DEPOSIT WHERE ID=?", {m2}), Baht(700));
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_DEPOSIT WHERE ID=?", {m1}), Baht(1000));
    // movements sum exactly to the balance: no opening row
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_DEPOSIT WHERE RESERV<0"), 0);
}

// When the walk back ends on something other than zero, that remainder is kept in a row with a
// negative RESERV. Later postings must reuse the row instead of adding another.
TEST(BankPosting, OpeningRowCarriesWhatTheMovementsDoNotExplain)
{
    TempYear y;
    TDataUtil &db = y.db();
    const int bk = InsertBank(db, "001");
    Ledger ledger(y.dat());
    InsertMovement(db, bk, "25671002", Baht(100), Amount(), 1);
    // The account now holds 600 and the movement explains 100, so the movement stores 600 and the
    // remaining 500 goes into the opening row.
    ledger.PostBankMovement(bk, Baht(600));   // 500 more than the movements explain
    // Repeated so that a posting which added its own opening row would show up as a count of 4.
    // The remainder stays 500 each time, because the account and the movements grow by the same
    // 10.
    for (int i = 0; i < 3; ++i) {
        InsertMovement(db, bk, "25671005", Baht(10), Amount(), 2);
        ledger.PostBankMovement(bk, Baht(10));
    }
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_DEPOSIT WHERE RESERV<0"), 1);
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_DEPOSIT WHERE RESERV<0"), Baht(500));
    EXPECT_EQ(ScalarText(db, "SELECT BILLDATE FROM TB_DEPOSIT WHERE RESERV<0"), "25671001");
    EXPECT_EQ(ScalarText(db, "SELECT SCRIPT FROM TB_DEPOSIT WHERE RESERV<0"), QStringLiteral("ยอดยกมา"));
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {bk}), Baht(630));

    // once the movements explain the whole balance, the opening row goes away
    ledger.PostBankMovement(bk, -Baht(500));
    // 630 less 500 is 130, exactly 100 plus three times 10, so the remainder is zero and the
    // opening row is deleted.
    EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_DEPOSIT WHERE RESERV<0"), 0);
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {bk}), Baht(130));
}

// The opening row stands before every movement whatever its date and ID: an account whose
// opening row was written after one of its movements (later date, higher ID) re-walks
// to the same rows every time, by the posting and by the whole-year rebuild.
TEST(BankPosting, AnOpeningRowWrittenAfterAMovementStaysTheOnlyOneAcrossReWalks)
{
    TempYear y;
    TDataUtil &db = y.db();
    const int bk = InsertBank(db, "001", Baht(600));
    const int move = InsertMovement(db, bk, "25671002", Baht(100), Amount(), 1, Baht(600));
    // The opening row has neither receipt nor payment; its 500 lives in BALANCE alone. Sorted by
    // date it would come after the movement, and the walk would again find 500 unexplained before
    // the movement and could add a second opening row.
    const int opening = InsertMovement(db, bk, "25671005", Amount(), Amount(), -1, Baht(500));
    // The case depends on the opening row having the higher ID, so the test stops here if the
    // insert order no longer gives that.
    ASSERT_GT(opening, move);
    Ledger ledger(y.dat());
    // Shared by the three ways of recomputing. It checks the exact amounts as well as
    // CheckBalances, since a walk and a rebuild that were wrong in the same way would still agree
    // with each other.
    auto expectOneOpeningAndNoDrift = [&](const char *after) {
        EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_DEPOSIT WHERE BKID=? AND RESERV<0", {bk}), 1) << after;
        EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_DEPOSIT WHERE ID=?", {opening}), Baht(500)) << after;
        EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_DEPOSIT WHERE ID=?", {move}), Baht(600)) << after;
        EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {bk}), Baht(600)) << after;
        EXPECT_TRUE(CheckBalances(y.dat()).empty()) << after;
    };
    for (const char *walk : {"first re-walk", "second re-walk"}) {
        ledger.PostBankMovement(bk, Amount());
        expectOneOpeningAndNoDrift(walk);
    }
    // This takes no amount and works from the stored balance: 600 after the movement, 500 before
    // it, which is what the opening row already holds.
    ledger.RefreshBankMovements(bk);
    expectOneOpeningAndNoDrift("refresh");
    RecalculateBalances(y.dat(), 1, 0, 0);
    expectOneOpeningAndNoDrift("rebuild");
}

// A category keeps one total that deltas are added to, while state revenue keeps two running
// balances per row: BALANCE over all revenue types and SBALANCE within the row's own type.
TEST(CategoriesAndRevenue, CategoryDeltasAndRevenueRunningBalances)
{
    TempYear y;
    TDataUtil &db = y.db();
    Ledger ledger(y.dat());
    ledger.PostCategoryAmount(3, Baht(100));
    ledger.PostCategoryAmount(3, -Baht(30.5));
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_MATH WHERE ID=3"), Baht(69.5));

    db.QueryExecSQL("INSERT INTO TB_RREWD (RNAME, BALANCE, FLAGS) VALUES ('A', 0, 0)");
    db.QueryExecSQL("INSERT INTO TB_RREWD (RNAME, BALANCE, FLAGS) VALUES ('B', 0, 0)");
    // Amounts go in as SQL text, the type and date as bound values. SBALANCE starts at 999, which
    // no calculation here produces, so a row that was left alone can be told from one that was
    // recomputed.
    auto detail = [&](int rid, const char *date, double in, double out) {
        db.QueryExecSQL(QStringLiteral("INSERT INTO TB_RDETAIL (RID, BILLDATE, RECEIVE, PAY, SBALANCE) VALUES (?, ?, %1, %2, 999)")
                            .arg(Baht(in).toSqlText(), Baht(out).toSqlText()), {rid, QString::fromLatin1(date)});
        return int(db.LastID("TB_RDETAIL"));
    };
    const int a1 = detail(1, "25671005", 100, 0);
    const int b1 = detail(2, "25671001", 40, 0);
    // Type 1 is dated the 5th and the 9th and type 2 the 1st, so the order by date differs from
    // the order of insertion.
    const int a2 = detail(1, "25671009", 0, 30);
    // By date BALANCE runs 40, 140, 110 across both types. SBALANCE follows type 1 alone, 100 then
    // 70, and that last figure becomes the balance of the type in TB_RREWD.
    ledger.RecalcRevenue(1);
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_RDETAIL WHERE ID=?", {b1}), Baht(40));
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_RDETAIL WHERE ID=?", {a1}), Baht(140));
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_RDETAIL WHERE ID=?", {a2}), Baht(110));
    EXPECT_EQ(ScalarAmount(db, "SELECT SBALANCE FROM TB_RDETAIL WHERE ID=?", {a2}), Baht(70));
    EXPECT_EQ(ScalarAmount(db, "SELECT SBALANCE FROM TB_RDETAIL WHERE ID=?", {b1}), Baht(999));   // other type untouched
    EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_RREWD WHERE ID=1"), Baht(70));

    // The triples hold the place, the step and the amount, coded as in kind 12 above. Cash gets 10
    // and gives 3 to the bank, leaving 7; the bank gets 5 and 3 and remits 1, also 7.
    const Funds f = RevenueFunds({{1, 1, Baht(10)}, {2, 1, Baht(5)}, {1, 2, Baht(3)}, {2, 4, Baht(1)}});
    EXPECT_EQ(f, funds(7, 7, 0));
}

// Covers the read side used by lists, and the link from an entry to its bank movement.
TEST(ListRows, BanksCategoriesAndActivityNames)
{
    TempYear y;
    TDataUtil &db = y.db();
    Ledger ledger(y.dat());
    InsertBank(db, "900-1", Baht(1234.5));
    InsertBank(db, "100-2");
    const std::vector<BankRow> banks = BankRows(db);   // by account number
    // The size is asserted, not merely expected, because the lines below index into the vector.
    ASSERT_EQ(banks.size(), 2u);
    // The account inserted second comes first, since "100-2" sorts before "900-1"; list position
    // and ID must not be mixed up.
    EXPECT_EQ(banks[0].id, 2);
    EXPECT_EQ(banks[0].account, "100-2");
    EXPECT_EQ(banks[1].id, 1);
    EXPECT_EQ(banks[1].balance, Baht(1234.5));
    EXPECT_EQ(AccountText(banks[1]), QStringLiteral("900-1 :: ธนาคาร"));
    ASSERT_TRUE(FindBank(db, 1).has_value());
    EXPECT_EQ(FindBank(db, 1)->balance, Baht(1234.5));
    EXPECT_FALSE(FindBank(db, 3).has_value());
    EXPECT_EQ(ActivityName(db, 1, 7), QStringLiteral("เงินรายได้แผ่นดิน"));
    // ID 0 is how an entry says it has no sub-activity, so its name is empty rather than an error.
    EXPECT_EQ(ActivityName(db, 2, 0), "");
    EXPECT_EQ(CategoryRows(db).size(), 7u);
    const int entry = InsertEntry(db, TestEntry{});
    InsertMovement(db, 1, "25671001", Baht(1), Amount(), entry);
    // Takes the newest row of TB_DEPOSIT and stores its ID in the entry's RESERV2, so it has to
    // follow the movement's insert with no other movement written in between.
    ledger.LinkLastDeposit(entry);
    EXPECT_EQ(ScalarInt(db, "SELECT RESERV2 FROM TB_BUDGET WHERE ID=?", {entry}), db.LastID("TB_DEPOSIT"));
}

namespace {

// Every stored balance of the year equals the full rebuild.
void expectRebuildAgrees(TDatFrm &dat, const char *step)
{
    // ADD_FAILURE does not end the test, so one run reports every drifting balance along with the
    // step that caused it.
    for (const Drift &d : CheckBalances(dat))
        ADD_FAILURE() << step << ": " << d.describe().toStdString();
}

}  // namespace

// PostEntryChange corrects stored balances from the difference a change makes instead of walking
// the activity again. After each change the result is compared with the full rebuild, so an error
// is pinned to the step that introduced it.
TEST(PostingByDifference, EntryChangesAnywhereEqualTheRewalk)
{
    TempYear y;
    TDataUtil &db = y.db();
    Ledger ledger(y.dat());
    // main activity 1 starts from an opening entry dated after some rows (it still counts
    // first); sub-activities 2 and 5 of main activity 11 have none
    TestEntry open{};
    open.flags = 7;
    open.cash = Baht(1000);
    open.bank = Baht(500);
    open.date = "25671003";
    InsertEntry(db, open);
    TestEntry e{};
    // The dates put one row before the opening entry, one on its day and two after it, the last in
    // the next calendar year. As year, month and day in fixed width, the texts sort in date order.
    for (const char *date : {"25671002", "25671003", "25671010", "25680105"}) {
        e.date = date;
        e.receive = e.r4 = Baht(10);
        InsertEntry(db, e);
    }
    // The rows above were inserted without posting. Posting by difference builds on the balances
    // of neighbouring rows, so these must be right before the first change.
    RecalculateBalances(y.dat(), 1, 0, 0);
    expectRebuildAgrees(y.dat(), "setup");

    // a change: write the row (new when id is 0, deleted when remove), then post it
    auto change = [&](int id, const char *step, const std::function<int()> &write) {
        // The old place has to be read before the write, because afterwards a moved row shows its
        // new place and a deleted one shows none. A default EntryPlace says that the row did not
        // exist before.
        const EntryPlace before = id > 0 ? ReadEntryPlace(db, id) : EntryPlace();
        const int now = write();
        ledger.PostEntryChange(before, now, now);
        expectRebuildAgrees(y.dat(), step);
        return now;
    };
    // A payment keeps its amount in match and the other kinds in receive, while reserv4 gets it in
    // both cases, so one helper can build rows that ApplyEntry reads correctly.
    auto insert = [&](int r1, int r2, const char *date, double amount, int flags = 1, int reserv1 = 0) {
        TestEntry n{};
        n.r1 = r1;
        n.r2 = r2;
        n.flags = flags;
        n.reserv1 = reserv1;
        n.date = date;
        (flags == 2 ? n.match : n.receive) = Baht(amount);
        n.r4 = Baht(amount);
        return InsertEntry(db, n);
    };
    // Dated before the other rows but still counted after the opening entry: this row stores 1007
    // in cash and the rows behind it all rise by 7.
    const int first = change(0, "before every row", [&] { return insert(1, 0, "25671001", 7); });
    change(0, "right after the opening entry", [&] { return insert(1, 0, "25671003", 5, 1, 1); });
    const int last = change(0, "at the end", [&] { return insert(1, 0, "25680930", 3); });
    change(0, "a payment in the middle", [&] { return insert(1, 0, "25671010", 2, 2); });
    // The place stays and the amount goes from 7 to 70, so this row and those after it rise by the
    // difference of 63.
    change(first, "amount changed in place", [&] {
        db.QueryExecSQL("UPDATE TB_BUDGET SET RECEIVE=70, RESERV4=70 WHERE ID=?", {first});
        return first;
    });
    // Now on the same date as the first row, it comes after it by its higher ID, and the rows it
    // jumped over each gain its 3 baht.
    change(last, "re-dated to the start", [&] {
        db.QueryExecSQL("UPDATE TB_BUDGET SET BILLDATE='25671001' WHERE ID=?", {last});
        return last;
    });
    const int sub = change(0, "into a sub-activity", [&] { return insert(11, 2, "25671105", 40); });
    change(0, "another sub-activity", [&] { return insert(11, 5, "25671101", 60, 1, 1); });
    // Two sub-activities change at once, while main activity 11 keeps its total of 40 in cash and
    // 60 in the bank.
    change(sub, "moved to the other sub-activity and re-dated", [&] {
        db.QueryExecSQL("UPDATE TB_BUDGET SET R2ID=5, BILLDATE='25671001' WHERE ID=?", {sub});
        return sub;
    });
    // Both the main activity left and the one entered need new totals: 11 drops to 60 in the bank
    // and 2 gains 40 in cash.
    change(sub, "moved to another main activity", [&] {
        db.QueryExecSQL("UPDATE TB_BUDGET SET R1ID=2, R2ID=0 WHERE ID=?", {sub});
        return sub;
    });
    // The ID is returned although its row is gone, so the posting has to work from the place read
    // beforehand.
    change(first, "deleted", [&] {
        db.QueryExecSQL("DELETE FROM TB_BUDGET WHERE ID=?", {first});
        return first;
    });
    // a predecessor whose balances were lost: the activity is re-walked instead
    db.QueryExecSQL("UPDATE TB_BUDGET SET CASH=NULL WHERE ID=?", {last});
    // The new row shares the date of the damaged one and has a higher ID, so it lands directly
    // behind it and finds no usable balance to start from.
    change(0, "after a damaged row", [&] { return insert(1, 0, "25671001", 1); });
    // an opening entry changed: re-walked
    change(0, "a second opening entry", [&] { return insert(1, 0, "25671001", 0, 7); });
    // appending writes one ledger row
    ledger.rowsWritten = 0;
    // Nothing comes after the new row, so its own balances are the one ledger write. This guards
    // the gain over a re-walk, which the comparison of balances alone would not notice.
    change(0, "appended", [&] { return insert(1, 0, "25680930", 9); });
    EXPECT_EQ(ledger.rowsWritten, 1);
}

// Rows changed together can be each other's neighbours, so posting them one by one could start
// from a balance that is itself out of date. EntryChangeSet gathers the changes and posts them
// together.
TEST(PostingByDifference, SeveralRowsOfOneOperationEqualTheRewalk)
{
    TempYear y;
    TDataUtil &db = y.db();
    Ledger ledger(y.dat());
    auto insert = [&](int r1, const char *date, double amount, int flags = 1) {
        TestEntry n{};
        n.r1 = r1;
        n.flags = flags;
        n.date = date;
        (flags == 2 ? n.match : n.receive) = Baht(amount);
        n.r4 = Baht(amount);
        return InsertEntry(db, n);
    };
    std::vector<int> rows;
    for (const char *date : {"25671002", "25671005", "25671010", "25671020", "25680105"})
        rows.push_back(insert(1, date, 10));
    const int elsewhere = insert(2, "25671015", 4);
    RecalculateBalances(y.dat(), 1, 0, 0);

    // each step changes several rows at once: `touched` are read before the writes, the
    // writes return the rows they created
    struct Step {
        const char *what;
        std::vector<int> touched;
        std::function<std::vector<int>()> write;
    };
    // The steps build on one another: the second works on the order the first left behind. The
    // lists of touched rows are copied here, but the inserts and updates run when write is called.
    const std::vector<Step> steps = {
        {"two rows trade places", {rows[1], rows[3]}, [&] {
             // The row of the 5th goes to the 20th and grows to 11, while the row of the 20th
             // takes the 5th, so the rows between them shift by the difference of the two amounts.
             db.QueryExecSQL("UPDATE TB_BUDGET SET BILLDATE='25671020', RECEIVE=11, RESERV4=11 WHERE ID=?", {rows[1]});
             db.QueryExecSQL("UPDATE TB_BUDGET SET BILLDATE='25671005' WHERE ID=?", {rows[3]});
             return std::vector<int>{};
         }},
        {"one goes, two come, one changes", {rows[0], rows[2]}, [&] {
             // Afterwards activity 1 runs -3, 7, 37, 43, 54, 64: the payment dated the 1st opens
             // it below zero, and the new receipt of 6 follows the changed row of the same day.
             db.QueryExecSQL("DELETE FROM TB_BUDGET WHERE ID=?", {rows[0]});
             db.QueryExecSQL("UPDATE TB_BUDGET SET RECEIVE=30, RESERV4=30 WHERE ID=?", {rows[2]});
             return std::vector<int>{insert(1, "25671001", 3, 2), insert(1, "25671010", 6)};
         }},
        {"a row moves to another activity past a new one there", {rows[4], elsewhere}, [&] {
             // Activity 2 then runs 10, 8, 16: the arriving row, the new payment of 2, then the
             // row raised from 4 to 8. Activity 1 loses its last row and ends at 54.
             db.QueryExecSQL("UPDATE TB_BUDGET SET R1ID=2, BILLDATE='25671001' WHERE ID=?", {rows[4]});
             db.QueryExecSQL("UPDATE TB_BUDGET SET RECEIVE=8, RESERV4=8 WHERE ID=?", {elsewhere});
             return std::vector<int>{insert(2, "25671003", 2, 2)};
         }},
    };
    for (const Step &step : steps) {
        // The order matters: before() for the rows about to change, then the writes, then
        // written() for the new IDs, then one post(). A row registered after its update would give
        // its new place as the old one.
        EntryChangeSet changes(db);
        for (int id : step.touched)
            changes.before(id);
        for (int id : step.write())
            changes.written(id);
        changes.post(ledger, -1);
        expectRebuildAgrees(y.dat(), step.what);
    }
}

TEST(PostingByDifference, MovementChangesAnywhereEqualTheRewalk)
{
    // the account starts with money, or overdrawn, by baht or by less than one
    for (const double opening : {500.0, -500.0, 0.5, -0.5}) {
        SCOPED_TRACE(opening);
        TempYear y;
        TDataUtil &db = y.db();
        Ledger ledger(y.dat());
        const int bk = InsertBank(db, "001");
        const int other = InsertBank(db, "002");
        InsertMovement(db, bk, "25671002", Baht(100), Amount(), 1);
        InsertMovement(db, bk, "25671010", Amount(), Baht(30), 2);
        // The two movements come to 100 less 30, which is 70, so adding the opening amount leaves
        // exactly that amount unexplained: with -0.5 the account holds 69.5.
        ledger.PostBankMovement(bk, Baht(70 + opening));   // an opening row carries the rest
        EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_DEPOSIT WHERE BKID=? AND RESERV<0", {bk}), Baht(opening));
        RecalculateBalances(y.dat(), 1, 0, 0);
        expectRebuildAgrees(y.dat(), "setup");
        // The ID is kept to show at the end that the same row survived; a row deleted and written
        // again would pass a mere count.
        const qint64 openingRow = ScalarInt(db, "SELECT ID FROM TB_DEPOSIT WHERE BKID=? AND RESERV<0", {bk});

        // PostMovementChange gets no amount: it has to find the effect from the old place and the
        // row as it now stands, for both accounts when the movement changed hands.
        auto change = [&](int id, const char *step, const std::function<int()> &write) {
            const MovementPlace before = id > 0 ? ReadMovementPlace(db, id) : MovementPlace();
            const int now = write();
            ledger.PostMovementChange(before, now);
            expectRebuildAgrees(y.dat(), step);
            return now;
        };
        const int a = change(0, "before every movement", [&] { return InsertMovement(db, bk, "25671001", Baht(20), Amount(), 3); });
        const int b = change(0, "at the end", [&] { return InsertMovement(db, bk, "25680930", Amount(), Baht(5), 4); });
        change(0, "same day as another", [&] { return InsertMovement(db, bk, "25671010", Baht(1), Amount(), 5); });
        // Date and amount change in one posting, 20 to 25, and the new date still lies before the
        // last movement, so that one shifts too.
        change(a, "re-dated to the end with a new amount", [&] {
            db.QueryExecSQL("UPDATE TB_DEPOSIT SET BILLDATE='25680920', RECEIVE=25 WHERE ID=?", {a});
            return a;
        });
        change(a, "re-dated back to the start", [&] {
            db.QueryExecSQL("UPDATE TB_DEPOSIT SET BILLDATE='25671001' WHERE ID=?", {a});
            return a;
        });
        change(b, "moved to another account", [&] {
            db.QueryExecSQL("UPDATE TB_DEPOSIT SET BKID=? WHERE ID=?", {other, b});
            return b;
        });
        change(a, "deleted", [&] {
            db.QueryExecSQL("DELETE FROM TB_DEPOSIT WHERE ID=?", {a});
            return a;
        });
        // From 70: plus 20, less 5, plus 1, plus 5 for the new amount, plus 5 when the payment
        // leaves, less 25 for the deletion, which makes 71.
        EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {bk}), Baht(71 + opening));
        EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_BANK WHERE ID=?", {other}), -Baht(5));
        // the start is carried by the same single opening row throughout, a full walk too
        ledger.RefreshBankMovements(bk);
        // A posting with no movement behind it, so the extra baht can only go to the opening row.
        // For the four starts it becomes 501, -499, 1.5 and 0.5, none of them zero, so the row
        // must remain.
        ledger.PostBankMovement(bk, Baht(1));
        EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_DEPOSIT WHERE BKID=? AND RESERV<0", {bk}), 1);
        EXPECT_EQ(ScalarInt(db, "SELECT ID FROM TB_DEPOSIT WHERE BKID=? AND RESERV<0", {bk}), openingRow);
        EXPECT_EQ(ScalarAmount(db, "SELECT BALANCE FROM TB_DEPOSIT WHERE ID=?", {openingRow}), Baht(1 + opening));
    }
}

// Two desks on one year: desk A re-dates a row, which changes no total, while desk B's
// operation, begun before A's commit, posts into the same activity or account. Their
// operations must meet on the totals row, so that B fails with a conflict (and is run
// again) instead of storing balances that miss A's move.
TEST(PostingByDifference, ReDatingMeetsAnotherDeskOnTheTotalsRow)
{
    auto insertEntry = [](TDataUtil &db, const char *date) {
        TestEntry e{};
        e.date = date;
        e.receive = e.r4 = Baht(10);
        return InsertEntry(db, e);
    };
    auto entrySetup = [&](TDatFrm &dat) {
        const int x = insertEntry(dat.Util(), "25671001");
        RecalculateBalances(dat, 1, 0, 0);
        return x;
    };
    // The new row is dated between the old and the new date of the row desk A moves. Without that
    // move it would store 20, with it 10, so a missed move leaves a wrong balance although the
    // total is the same.
    auto entryPost = [&](TDatFrm &dat) {
        TDataUtil::Transaction tx(dat.Util());
        const int n = insertEntry(dat.Util(), "25671015");
        Ledger(dat).PostEntryChange(EntryPlace(), n, n);
        tx.commit();
    };
    auto movementSetup = [](TDatFrm &dat) {
        const int bk = InsertBank(dat.Util(), "001");
        const int m = InsertMovement(dat.Util(), bk, "25671001", Baht(10), Amount(), 1);
        Ledger(dat).PostBankMovement(bk, Baht(10));
        return m;
    };
    auto movementPost = [](TDatFrm &dat) {
        TDataUtil::Transaction tx(dat.Util());
        // The setup hands back the movement's ID and not the account's, so the account is looked
        // up; the year of this test has just one.
        const int bk = int(ScalarInt(dat.Util(), "SELECT MIN(ID) FROM TB_BANK"));
        const int n = InsertMovement(dat.Util(), bk, "25671015", Baht(5), Amount(), 2);
        Ledger(dat).PostMovementChange(MovementPlace(), n);
        tx.commit();
    };
    // A's re-dating, posted by difference or by a re-walk as the registers do
    auto reDate = [](const char *table, bool byDifference) {
        // Captured by value, since this function runs after reDate has returned and its parameters
        // are gone.
        return [=](TDatFrm &dat, int id) {
            TDataUtil &db = dat.Util();
            TDataUtil::Transaction tx(db);
            const bool entry = QLatin1String(table) == QLatin1String("TB_BUDGET");
            // Read ahead of the UPDATE, as the old date is lost after it. The place for the other
            // table stays empty, because the ID would mean a different row there.
            const EntryPlace entryBefore = entry ? ReadEntryPlace(db, id) : EntryPlace();
            const MovementPlace movementBefore = entry ? MovementPlace() : ReadMovementPlace(db, id);
            db.QueryExecSQL(QStringLiteral("UPDATE %1 SET BILLDATE='25671020' WHERE ID=?").arg(QLatin1String(table)), {id});
            Ledger ledger(dat);
            if (entry && byDifference)
                ledger.PostEntryChange(entryBefore, id, id);
            else if (entry)
                ledger.RecalcActivity(1, 0, id);
            else if (byDifference)
                ledger.PostMovementChange(movementBefore, id);
            else
                ledger.RefreshBankMovements(movementBefore.bkid);
            tx.commit();
        };
    };
    struct Case {
        const char *what;
        std::function<int(TDatFrm &)> setup;   // returns the row desk A re-dates
        std::function<void(TDatFrm &, int)> reDate;
        std::function<void(TDatFrm &)> postNew;
    };
    const std::vector<Case> cases = {
        {"ledger row by difference", entrySetup, reDate("TB_BUDGET", true), entryPost},
        {"ledger row re-walked", entrySetup, reDate("TB_BUDGET", false), entryPost},
        {"bank movement by difference", movementSetup, reDate("TB_DEPOSIT", true), movementPost},
        {"bank movement re-walked", movementSetup, reDate("TB_DEPOSIT", false), movementPost},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempYear y;
        const int row = c.setup(y.dat());
        // A second TDatFrm on the same directory stands for the other desk, with a transaction of
        // its own on the same data.
        TDatFrm deskB(y.dir(), TempYear::programDir());
        deskB.OpenYear(y.year());
        {
            // B's operation starts (its snapshot is taken) before A commits
            TDataUtil::Transaction b(deskB.Util());
            ScalarInt(deskB.Util(), "SELECT COUNT(*) FROM TB_BUDGET");   // a transaction begins at its first statement
            c.reDate(y.dat(), row);
            // Desk A has committed by now, but B still reads from its earlier snapshot. Both write
            // the same totals row, and that is where the database refuses B.
            EXPECT_THROW(c.postNew(deskB), DbError);
        }
        // The failed operation and the outer transaction both ended without a commit, so desk B
        // must be free to start again from a new snapshot.
        EXPECT_FALSE(deskB.Util().InTransaction());
        // run again, B's operation sees A's move and the balances hold
        c.postNew(deskB);
        expectRebuildAgrees(y.dat(), c.what);
    }
}

// The ledger's writer: every row an operation writes, changes, adds to or removes, in
// entries and bank movements, is posted once at the end and agrees with the rebuild; a
// new row holds every column it was given.
TEST(LedgerWriter, OneOperationOfEveryKindOfWriteEqualsTheRewalk)
{
    TempYear y;
    TDataUtil &db = y.db();
    const int bank1 = InsertBank(db, "111", Baht(0));
    const int bank2 = InsertBank(db, "222", Baht(0));
    TestEntry e{};
    e.receive = e.r4 = Baht(100);
    e.date = "25671005";
    const int kept = InsertEntry(db, e);
    e.date = "25671006";
    const int gone = InsertEntry(db, e);
    RecalculateBalances(y.dat(), 1, 0, 0);
    expectRebuildAgrees(y.dat(), "setup");

    // The transaction is opened before the first write and committed after post(), so rows and
    // balances reach the other desks together.
    TDataUtil::Transaction tx(db);
    LedgerWrite write(y.dat());
    EntryRow row;
    row.r1id = 1;
    row.kind = EntryKind::Receipt;
    row.billNo = QStringLiteral("บร.1");
    row.billDate = QStringLiteral("25671004");
    row.script = QStringLiteral("รับเงินเข้าบัญชี");
    row.receive = row.reserv4 = Baht(250.25);
    row.reserv1 = 1;
    row.reserv3 = 3;
    row.mcode = 4;
    row.matName = QStringLiteral("หมวด");
    row.flagx = 8;
    const int fresh = write.insertEntry(row);
    // The mask names the column to write, so FLAGX goes from 8 to 9 while the rest of the row
    // stays as inserted.
    row.flagx = 9;
    write.updateEntry(fresh, row, ColFlagx);   // a row written again after its insert still posts as new
    // Describes the movement the entry should have; syncEntryMovement creates, changes or removes
    // the stored one to match and returns its ID.
    WantedMovement in;
    in.wanted = true;
    in.bankId = bank1;
    in.billNo = row.billNo;
    in.billDate = row.billDate;
    in.script = row.script;
    in.receive = row.receive;
    in.writeCheque = true;
    in.chequeNo = QStringLiteral("C-1");
    const int movement = write.syncEntryMovement(fresh, 1, 0, in);
    // the kept row moves earlier and grows; the other goes
    EntryRow moved;
    // Only number, date and text are filled in here. ColBill keeps the update to those, otherwise
    // the empty amounts of this row would overwrite the 100 baht already stored.
    moved.billNo = QStringLiteral("บร.2");
    moved.billDate = QStringLiteral("25671001");
    moved.script = QStringLiteral("แก้ไข");
    write.updateEntry(kept, moved, ColBill);
    // Adds to the stored value instead of replacing it, 100 plus 50 giving 150. Both columns get
    // the same amount so that a receipt's receive and reserv4 stay equal.
    write.addToEntry(kept, ColReceive | ColReserv4, Baht(50));
    write.deleteEntry(gone);
    write.post(fresh);
    tx.commit();
    expectRebuildAgrees(y.dat(), "one operation");

    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, RESERV1, RESERV2, RESERV3, RESERV4, "
                                              "MCODE, MATNAME, FLAGX, FLAGS FROM TB_BUDGET WHERE ID=?"),
                               {fresh});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 0);
    // Text is trimmed before comparing, so padding in a fixed-width column does not matter.
    EXPECT_EQ(q.value(2).toString().trimmed(), row.billNo);
    EXPECT_EQ(q.value(3).toString(), row.billDate);
    EXPECT_EQ(q.value(4).toString().trimmed(), row.script);
    EXPECT_EQ(AmountFromDb(q.value(5)), Baht(250.25));
    EXPECT_EQ(q.value(6).toInt(), 1);
    EXPECT_EQ(q.value(7).toInt(), movement);   // the entry names its movement
    EXPECT_EQ(q.value(8).toInt(), 3);
    EXPECT_EQ(AmountFromDb(q.value(9)), Baht(250.25));
    EXPECT_EQ(q.value(10).toInt(), 4);
    EXPECT_EQ(q.value(11).toString().trimmed(), row.matName);
    EXPECT_EQ(q.value(12).toInt(), 9);
    EXPECT_EQ(q.value(13).toInt(), 1);
    q.finish();
    EXPECT_EQ(ScalarAmount(db, QStringLiteral("SELECT RECEIVE FROM TB_BUDGET WHERE ID=?"), {kept}), Baht(150));
    EXPECT_EQ(ScalarInt(db, QStringLiteral("SELECT COUNT(*) FROM TB_BUDGET WHERE ID=?"), {gone}), 0);
    EXPECT_EQ(ScalarAmount(db, QStringLiteral("SELECT BALANCE FROM TB_BANK WHERE ID=?"), {bank1}), Baht(250.25));
    EXPECT_EQ(ScalarText(db, QStringLiteral("SELECT CHECKNO FROM TB_DEPOSIT WHERE ID=?"), {movement}).trimmed(), "C-1");

    // a second operation moves the movement to another account and then drops it
    {
        TDataUtil::Transaction tx2(db);
        LedgerWrite again(y.dat());
        in.bankId = bank2;
        // The same ID comes back, so the entry's link stays valid while the 250.25 leaves the
        // first account and enters the second.
        EXPECT_EQ(again.syncEntryMovement(fresh, 1, 0, in), movement);   // moved in place
        again.post(fresh);
        tx2.commit();
    }
    expectRebuildAgrees(y.dat(), "moved to another account");
    EXPECT_EQ(ScalarAmount(db, QStringLiteral("SELECT BALANCE FROM TB_BANK WHERE ID=?"), {bank1}), Amount());
    EXPECT_EQ(ScalarAmount(db, QStringLiteral("SELECT BALANCE FROM TB_BANK WHERE ID=?"), {bank2}), Baht(250.25));
    {
        TDataUtil::Transaction tx3(db);
        LedgerWrite again(y.dat());
        // With reserv1 at 0 the receipt counts as cash, so entry and movement must change in the
        // same operation; otherwise the bank would still hold money the ledger shows as cash.
        row.reserv1 = 0;   // now a receipt in cash: no movement
        again.updateEntry(fresh, row, ColReserv1);
        in.wanted = false;
        // Zero stands for no movement, and the entry's RESERV2 is reset to it as well, so the
        // entry does not keep pointing at a deleted row.
        EXPECT_EQ(again.syncEntryMovement(fresh, 1, 0, in), 0);
        again.post(fresh);
        tx3.commit();
    }
    expectRebuildAgrees(y.dat(), "movement dropped");
    EXPECT_EQ(ScalarAmount(db, QStringLiteral("SELECT BALANCE FROM TB_BANK WHERE ID=?"), {bank2}), Amount());
    EXPECT_EQ(ScalarInt(db, QStringLiteral("SELECT RESERV2 FROM TB_BUDGET WHERE ID=?"), {fresh}), 0);
}
