// The cash book (kind 13) and the daily balance report (kind 7): their computations on
// small years that show each rule, the printed pages, the sheets read back, and the
// cross-checks against the ledger on a generated year.
#include "balancereports.h"
#include "cashbook.h"
#include "dailybalance.h"
#include "datfrm.h"
#include "format.h"
#include "generate.h"
#include "maintenance.h"
#include "moneyflow.h"
#include "readback.h"
#include "reportfixture.h"
#include "sheets.h"
#include "tempyear.h"
#include "printcontrol.h"
#include "xlsworkbook.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// These are the IDs of two main activities that SetUp creates and stores in Settings.Reward and
// Settings.Insure. They are unrelated to entry kinds 7 and 8 in the flags field: an opening entry
// on the revenue activity has r1 = 7 and flags = 7 for two different reasons.
constexpr int kRevenue = 7;
constexpr int kGuarantee = 8;

// ---- what each kind does to each kind of money -------------------------------------------

TEST(MoneyFlow, EachKindStandsOnItsSideWithTheLedgersAmount)
{
    // One entry and the flow expected from it. Here r1 and r2 are copied to reserv1 and reserv2,
    // which select the fund or the step of a guarantee or revenue entry; they are not activity and
    // sub-activity numbers as in TestEntry.
    struct Case {
        const char *what;
        int flags, r1, r2;
        double receive, debt, match, r4;
        TFlowSide side;
        double amount;
    };
    // The amount is expected as a size with its side, so a refund stored as match -20 comes out as
    // In 20. The negative receipt is the exception: it stays on the In side with -5. Rows with
    // side None expect 0 even where r4 carries 40 or 60, because r4 alone doesn't make a movement.
    const Case cases[] = {
        {"cash receipt", 1, 0, 0, 100, 0, 0, 100, TFlowSide::In, 100},
        {"receipt with the parent agency", 1, 2, 0, 70, 0, 0, 70, TFlowSide::In, 70},
        {"receipt into no fund", 1, 3, 0, 100, 0, 0, 100, TFlowSide::None, 0},
        {"negative receipt", 1, 1, 0, -5, 0, 0, -5, TFlowSide::In, -5},
        {"expense from the bank", 2, 1, 0, 0, 0, 50, 50, TFlowSide::Out, 50},
        {"loan payment (DEBT)", 2, 0, 0, 0, 30, 0, 30, TFlowSide::Out, 30},
        {"cash into the bank", 3, 0, 0, 0, 0, 0, 40, TFlowSide::None, 0},
        {"deposit with the parent agency", 4, 0, 0, 0, 0, 0, 40, TFlowSide::None, 0},
        {"refund of unspent money", 5, 0, 0, 0, 0, -20, 20, TFlowSide::In, 20},
        {"loan repaid in cash", 6, 0, 0, 0, -10, 0, 10, TFlowSide::In, 10},
        {"loan settled by documents", 6, 1, 0, 0, -10, 10, 10, TFlowSide::None, 0},
        {"opening entry", 7, 0, 0, 0, 0, 0, 0, TFlowSide::None, 0},
        {"kind 8", 8, 0, 0, 90, 0, 0, 90, TFlowSide::None, 0},
        {"guarantee received with the agency", 11, 2, 1, 60, 0, 0, 60, TFlowSide::In, 60},
        {"guarantee sent to the agency", 11, 1, 2, 0, 0, 0, 60, TFlowSide::None, 0},
        {"guarantee withdrawn into cash", 11, 1, 3, 0, 0, 0, 60, TFlowSide::None, 0},
        {"guarantee paid back from the agency", 11, 2, 3, 0, 0, 0, 60, TFlowSide::Out, 60},
        {"guarantee paid back in cash", 11, 1, 4, 0, 0, 0, 60, TFlowSide::Out, 60},
        {"revenue received in the bank", 12, 2, 1, 25, 0, 0, 25, TFlowSide::In, 25},
        {"revenue cash into the bank", 12, 0, 2, 0, 0, 0, 25, TFlowSide::None, 0},
        {"revenue remitted", 12, 1, 4, 0, 0, 25, 25, TFlowSide::Out, 25},
        {"borrowed from another activity", 13, 1, 0, 15, 0, 0, 15, TFlowSide::In, 15},
        {"lent to another activity", 14, 0, 0, 0, 15, 0, 15, TFlowSide::Out, 15},
    };
    // All cases run in one test with non-fatal checks, so a failing row doesn't hide the ones
    // after it; the text in what tells them apart in the output.
    for (const Case &c : cases) {
        EntryEffect e;
        e.flags = c.flags;
        e.reserv1 = c.r1;
        e.reserv2 = c.r2;
        e.receive = Baht(c.receive);
        e.debt = Baht(c.debt);
        e.match = Baht(c.match);
        e.reserv4 = Baht(c.r4);
        const TMoneyFlow flow = MoneyFlowOf(e);
        // The enum values are compared as ints so that a failure shows plain numbers.
        EXPECT_EQ(int(flow.side), int(c.side)) << c.what;
        EXPECT_EQ(flow.amount, Baht(c.amount)) << c.what;
        // The amount is always the change of the activity's money, as the ledger posts it.
        const Amount signedAmount = flow.side == TFlowSide::Out ? -flow.amount : flow.amount;
        // This ties the book to the ledger: the signed flow must equal the sum of the changes to
        // the funds. A transfer of 40 from cash to the bank has to sum to 0 and so match None,
        // while lending 15 has to sum to -15 and match Out 15.
        EXPECT_EQ(signedAmount, flow.funds.total()) << c.what;
    }
}

// ---- small years ---------------------------------------------------------------------------

TestEntry entry(int r1, int flags, const QString &date, double amount, int reserv1 = 0, int reserv2 = 0,
                const QString &billNo = QStringLiteral("T"))
{
    // Builds an entry as the program would store it, but without running balances; tests that need
    // those call recalc() afterwards. The sub-activity isn't a parameter, so a test that wants one
    // sets r2 on the result.
    TestEntry e;
    e.r1 = r1;
    e.flags = flags;
    e.date = date;
    e.billNo = billNo;
    e.reserv1 = reserv1;
    e.reserv2 = reserv2;
    // The amount goes into r4 for each kind, and the branches below add the column that the kind
    // uses as well. Kinds 3 and 8, and kinds 11 and 12 with reserv2 other than 1, match no branch
    // and carry it in r4 alone. A refund (5) is given as a positive amount and stored as a
    // negative match.
    e.r4 = Baht(amount);
    if (flags == 1 || flags == 13 || ((flags == 11 || flags == 12) && reserv2 == 1))
        e.receive = Baht(amount);
    else if (flags == 2)
        e.match = Baht(amount);
    else if (flags == 14)
        e.debt = Baht(amount);
    else if (flags == 5)
        e.match = Baht(-amount);
    return e;
}

// An opening entry states its amounts directly in the cash, bank and goven balances, not in
// receive or match. That is why it counts towards what is brought forward and never appears as a
// receipt line in these tests.
TestEntry opening(int r1, int r2, const QString &date, double cash, double bank = 0, double goven = 0)
{
    TestEntry e;
    e.r1 = r1;
    e.r2 = r2;
    e.flags = 7;
    e.date = date;
    e.cash = Baht(cash);
    e.bank = Baht(bank);
    e.goven = Baht(goven);
    return e;
}

// Fixture with five main activities and no entries. A test inserts its entries, calls recalc() if
// it reads stored balances, and then computes a report. The fixture is built anew for each test,
// so IDs and entries can't leak from one to the next.
class SmallYear : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tables are emptied first so that line counts and totals come only from the rows a
        // test adds, and so that the explicit IDs inserted here and in the tests can't collide
        // with rows already there.
        TDataUtil &db = year.db();
        for (const char *table : {"TB_REGIS2", "TB_REGIS1", "TB_BUDGET", "TB_RDETAIL", "TB_RREWD"})
            db.QueryExecSQL(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // The IDs leave a gap between 3 and 7 on purpose of the checks below: printed line numbers
        // count the lines, so the activity with ID 8 can be number 2 on a report.
        main(1, QStringLiteral("เงินอุดหนุนรายหัว"));
        main(2, QStringLiteral("เงินอาหารกลางวัน"));
        main(3, QStringLiteral("เงินรายได้สถานศึกษา"));
        main(kRevenue, QStringLiteral("เงินรายได้แผ่นดิน"));
        main(kGuarantee, QStringLiteral("เงินรับฝากประกันสัญญา"));
        YearSettings &s = year.dat().Settings;
        // The daily balance learns the revenue activity from these settings, while book() passes
        // kRevenue to the cash book itself. Both must name the same activity, or the two reports
        // would split the same entries differently.
        s.Reward = kRevenue;
        s.Insure = kGuarantee;
        s.Company = QStringLiteral("โรงเรียนบ้านหนองบัว");
        s.Owner = QStringLiteral("สำนักงานเขตพื้นที่การศึกษา");
        s.BossName = QStringLiteral("นายสมชาย ใจดี");
        s.Position = QStringLiteral("ผู้อำนวยการโรงเรียน");
    }
    // A member function, not the program's entry point. It adds a main activity with all three
    // balances at 0; they hold real figures only after recalc().
    void main(int id, const QString &name)
    {
        year.db().QueryExecSQL(QStringLiteral("INSERT INTO TB_REGIS1 (ID, RNAME, CASH, BANK, GOVEN, FLAGS) VALUES (?, ?, 0, 0, 0, 0)"),
                               {id, name});
    }
    // The sub-activity's own ID comes first and its parent second. Entries on it need both: r1 =
    // parent and r2 = id.
    void sub(int id, int r1, const QString &name)
    {
        year.db().QueryExecSQL(QStringLiteral("INSERT INTO TB_REGIS2 (ID, R1ID, RNAME, CASH, BANK, GOVEN, FLAGS) VALUES (?, ?, ?, 0, 0, 0, 0)"),
                               {id, r1, name});
    }
    // Every stored balance rebuilt from the entries, as the program keeps them.
    void recalc() { RecalculateBalances(year.dat(), 1, 0, 0); }
    // Adds up the main activities only, because a main activity's row already contains its
    // sub-activities; adding TB_REGIS2 would count that money twice. Without a recalc() after the
    // last insert it would add up the zeros that main() wrote.
    Amount ledgerTotal()
    {
        return ScalarAmount(year.db(), QStringLiteral("SELECT SUM(CASH+BANK+GOVEN) FROM TB_REGIS1"));
    }
    // Days() has to run before Opening() and Closing() are read, and this helper keeps that order.
    // Either pointer may be null when a test has no use for that balance.
    std::vector<TCashBookDay> book(const QDate &from, const QDate &to, Amount *opening = nullptr, Amount *closing = nullptr)
    {
        TCashBook b(year.db(), kRevenue, from, to);
        auto days = b.Days();
        if (opening)
            *opening = b.Opening();
        if (closing)
            *closing = b.Closing();
        return days;
    }

    TempYear year;
};

// The first and last day of the fiscal year 2568. Entries are dated by keys in the Buddhist era,
// which is 543 years ahead, so 1 October 2024 is written 25671001 and 30 September 2025 is
// 25680930.
const QDate kOct1(2024, 10, 1);
const QDate kOct31(2024, 10, 31);
const QDate kSep30(2025, 9, 30);

// A day block adds up, and each day starts from what the one before carried.
void expectChained(const std::vector<TCashBookDay> &days, Amount opening, Amount closing)
{
    // With no days at all the loop is skipped, and the final check then requires the closing
    // balance to equal the opening one.
    Amount carried = opening;
    for (const TCashBookDay &d : days) {
        EXPECT_EQ(d.broughtForward, carried) << d.dateKey.toStdString();
        Amount in, out;
        for (const TCashBookLine &l : d.receipts)
            in += l.amount;
        for (const TCashBookLine &l : d.payments)
            out += l.amount;
        // The lines alone must explain the day's change: receipts of 15 and payments of 50 must
        // leave the carried balance 35 lower. The two checks after it require the revenue and
        // external columns to split those same sums, without the balance brought forward.
        EXPECT_EQ(in - out, d.carriedForward() - d.broughtForward) << d.dateKey.toStdString();
        EXPECT_EQ(d.debitRevenue + d.debitExternal, in);
        EXPECT_EQ(d.creditRevenue + d.creditExternal, out);
        carried = d.carriedForward();
    }
    EXPECT_EQ(carried, closing);
}

// The opening balance is 1000 + 500 + 250 = 1750, including the 250 dated 3 October, after the
// first movement. The receipt of 100 makes 1850 on the debit side and the expense of 40 leaves
// 1810. There are two day blocks, not three, since 3 October has only an opening entry.
TEST_F(SmallYear, CashBookBringsForwardOpeningEntriesDatedInsideThePeriod)
{
    TDataUtil &db = year.db();
    InsertEntry(db, opening(1, 0, QStringLiteral("25671001"), 1000, 500));
    InsertEntry(db, opening(2, 0, QStringLiteral("25671003"), 0, 0, 250));   // dated later by the officer
    InsertEntry(db, entry(1, 1, QStringLiteral("25671001"), 100));
    InsertEntry(db, entry(1, 2, QStringLiteral("25671002"), 40, 1));
    Amount opening, closing;
    const auto days = book(kOct1, kOct31, &opening, &closing);
    EXPECT_EQ(opening, Baht(1750));
    ASSERT_EQ(days.size(), 2u);
    EXPECT_TRUE(days[0].hasBroughtForward);
    EXPECT_EQ(days[0].broughtForward, Baht(1750));
    ASSERT_EQ(days[0].receipts.size(), 1u);   // the opening entries are not movements
    EXPECT_EQ(days[0].debitCash, Baht(1850));
    EXPECT_EQ(closing, Baht(1810));
    expectChained(days, opening, closing);
    // The book above was computed from the entries before this call. The activity rows need
    // rebuilding before the ledger's total can be compared with it.
    recalc();
    EXPECT_EQ(closing, ledgerTotal());
}

// Trace of the November book: 5900 brought forward, then 25 in and 1000 out on the 1st gives 4925,
// 15 in and 50 out on the 2nd gives 4890, and 70 borrowed against 70 lent on the 3rd leaves 4890.
TEST_F(SmallYear, CashBookListsEveryMovementOnItsSideAndAgreesWithTheLedger)
{
    TDataUtil &db = year.db();
    sub(1, 3, QStringLiteral("บริจาค"));
    InsertEntry(db, opening(1, 0, QStringLiteral("25671001"), 500, 2000));
    InsertEntry(db, opening(kGuarantee, 0, QStringLiteral("25671001"), 0, 0, 3000));
    InsertEntry(db, opening(kRevenue, 0, QStringLiteral("25671001"), 80));
    // Before the period (October), then inside it (November).
    InsertEntry(db, entry(1, 1, QStringLiteral("25671010"), 300, 1));
    InsertEntry(db, entry(kRevenue, 1, QStringLiteral("25671011"), 20));   // revenue money, also before the period
    InsertEntry(db, entry(1, 5, QStringLiteral("25671101"), 25, 0, 0, QStringLiteral("refund")));
    InsertEntry(db, entry(kGuarantee, 11, QStringLiteral("25671101"), 1000, 2, 3, QStringLiteral("guarantee")));
    InsertEntry(db, entry(1, 8, QStringLiteral("25671101"), 999));
    InsertEntry(db, entry(1, 3, QStringLiteral("25671101"), 100));
    InsertEntry(db, entry(kRevenue, 1, QStringLiteral("25671102"), 15, 0, 0, QStringLiteral("revenue")));
    InsertEntry(db, entry(kRevenue, 12, QStringLiteral("25671102"), 50, 1, 4, QStringLiteral("remit")));
    // Borrowing and lending are two entries on two activities. They cancel in the total but still
    // have to appear as one receipt and one payment, so the 3rd gets a day block of its own.
    TestEntry onSub = entry(3, 13, QStringLiteral("25671103"), 70, 0, 0, QStringLiteral("borrowed"));
    onSub.r2 = 1;
    InsertEntry(db, onSub);
    InsertEntry(db, entry(1, 14, QStringLiteral("25671103"), 70, 1, 0, QStringLiteral("lent")));

    Amount opening, closing;
    const auto days = book(QDate(2024, 11, 1), QDate(2024, 11, 30), &opening, &closing);
    // All three funds count, and so do the October movements before the period, among them the 20
    // received on the revenue activity.
    EXPECT_EQ(opening, Baht(500 + 2000 + 3000 + 80 + 300 + 20));
    ASSERT_EQ(days.size(), 3u);
    // 1 November: the refund is money in; the guarantee paid back from the agency is
    // money out; kind 8 and the bank transfer move no money.
    ASSERT_EQ(days[0].receipts.size(), 1u);
    EXPECT_EQ(days[0].receipts[0].billNo, QStringLiteral("refund"));
    EXPECT_EQ(days[0].receipts[0].amount, Baht(25));
    ASSERT_EQ(days[0].payments.size(), 1u);
    EXPECT_EQ(days[0].payments[0].billNo, QStringLiteral("guarantee"));
    EXPECT_FALSE(days[0].payments[0].revenue);
    // 2 November: a receipt on the revenue activity is revenue money, as is its remittance.
    ASSERT_EQ(days[1].receipts.size(), 1u);
    EXPECT_TRUE(days[1].receipts[0].revenue);
    EXPECT_EQ(days[1].debitRevenue, Baht(15));
    EXPECT_EQ(days[1].creditRevenue, Baht(50));
    EXPECT_EQ(days[1].debitExternal, Amount());
    expectChained(days, opening, closing);
    recalc();
    EXPECT_EQ(closing, ledgerTotal());

    // Two books that meet in the middle agree where they meet.
    Amount firstClose, secondOpen, secondClose;
    // The first book ends on 1 November at 4925 and the second must open there. The second runs to
    // the end of the year, yet closes on the same 4890 as the November book, because no entry is
    // dated after 3 November.
    book(kOct1, QDate(2024, 11, 1), nullptr, &firstClose);
    book(QDate(2024, 11, 2), kSep30, &secondOpen, &secondClose);
    EXPECT_EQ(firstClose, secondOpen);
    EXPECT_EQ(secondClose, closing);
}

// No opening entry and no earlier movement means the flag for a brought-forward line must be off,
// which differs from bringing forward a zero. The carried balance may go below 0: it is -60 here.
TEST_F(SmallYear, CashBookWithNothingBeforeItWritesNoBroughtForward)
{
    InsertEntry(year.db(), entry(2, 2, QStringLiteral("25671005"), 60));
    const auto days = book(kOct1, kOct31);
    ASSERT_EQ(days.size(), 1u);
    EXPECT_FALSE(days[0].hasBroughtForward);
    EXPECT_TRUE(days[0].receipts.empty());   // a day of payments only
    EXPECT_EQ(days[0].carriedForward(), Baht(-60));
}

// ---- the printed cash book -----------------------------------------------------------------

struct Placed {
    // A piece of printed text and where it starts. The vertical position comes before the
    // horizontal one, and textsOf() fills the fields by position, so reordering them would swap
    // the coordinates without a compile error.
    QString text;
    double y;
    double x;
};
// Collects single-line and boxed texts of one page in drawing order, leaving out other drawing
// operations, whose text and position would mean nothing to the callers.
std::vector<Placed> textsOf(const TPageList &doc, int page)
{
    std::vector<Placed> out;
    for (const TPageOp &op : doc.Page(page).ops) {
        if (op.kind == TOpKind::Text || op.kind == TOpKind::TextBox)
            out.push_back({op.text, op.y1, op.x1});
    }
    return out;
}

TEST_F(SmallYear, PrintedCashBookKeepsPairedLinesOnOneRowAcrossPages)
{
    TDataUtil &db = year.db();
    InsertEntry(db, opening(1, 0, QStringLiteral("25671001"), 100000));
    // One long day: 70 receipts and 60 payments, more than a page holds.
    for (int i = 0; i < 70; ++i)
        InsertEntry(db, entry(1, 1, QStringLiteral("25671002"), 10 + i, 0, 0, QStringLiteral("R%1").arg(i)));
    // Ten receipts more than payments, so the last rows of the day have a receipt with nothing
    // opposite it.
    for (int i = 0; i < 60; ++i)
        InsertEntry(db, entry(kRevenue, 12, QStringLiteral("25671002"), 5 + i, 1, 4, QStringLiteral("P%1").arg(i)));
    InsertEntry(db, entry(1, 1, QStringLiteral("25671003"), 7, 0, 0, QStringLiteral("last")));
    ReportParams params;
    params.StartDate = kOct1;
    params.EndDate = kOct31;
    for (const QString &paper : {QStringLiteral("A4"), QStringLiteral("Letter")}) {
        const Composed c = ComposeReport(year.dat(), 13, params, paper);
        ASSERT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
        ASSERT_GE(c.pages.Count(), 2);
        EXPECT_EQ(OutsideMargins(c), QStringList()) << paper.toStdString();
        for (int p = 1; p <= c.pages.Count(); ++p) {
            EXPECT_EQ(CountText(c.pages, p, QStringLiteral("สมุดเงินสด")), 1) << p;   // the head on every page
            EXPECT_EQ(CountText(c.pages, p, QStringLiteral("เดบิต")), 2) << p;
            // Receipt i and payment i stand on the same page at the same height.
            const auto texts = textsOf(c.pages, p);
            for (const Placed &r : texts) {
                // Keeps the document numbers R0 to R69, which are at most three characters long,
                // and skips other texts that happen to start with the same letter.
                if (!r.text.startsWith(QLatin1Char('R')) || r.text.size() > 3)
                    continue;
                const QString pay = QLatin1Char('P') + r.text.mid(1);
                for (const Placed &q : texts) {
                    // Receipts R60 to R69 find no partner and are passed over. A pair split over
                    // two pages wouldn't be caught by this comparison, which looks at one page at
                    // a time.
                    if (q.text == pay) {
                        EXPECT_NEAR(q.y, r.y, 1e-6) << r.text.toStdString();
                    }
                }
            }
        }
        const QStringList all = PageTexts(c.pages);
        EXPECT_EQ(all.count(QStringLiteral("R0")), 1);
        EXPECT_EQ(all.count(QStringLiteral("P59")), 1);
        // Two day blocks give two carried-forward and two brought-forward lines, and a total on
        // each side of each day makes four. A page break inside the first day must therefore add
        // none of these.
        EXPECT_EQ(all.count(QStringLiteral("ยอดยกไป")), 2);
        EXPECT_EQ(all.count(QStringLiteral("ยอดยกมา")), 2);
        EXPECT_EQ(all.count(QStringLiteral("รวมเงิน")), 4);
        // The first day carries forward what came in less what went out.
        Amount in, out;
        for (int i = 0; i < 70; ++i)
            in += Baht(10 + i);
        for (int i = 0; i < 60; ++i)
            out += Baht(5 + i);
        // In figures: 100,000 + 3,115 received - 2,070 paid = 101,045.00.
        EXPECT_TRUE(all.contains(MoneyText(Baht(100000) + in - out)));
    }
}

// ---- the daily balance ------------------------------------------------------------------

TEST_F(SmallYear, DailyBalanceTakesTheLastMovementNotALateOpeningRow)
{
    // The order of insertion matters here: the receipt gets the earlier date and is entered first,
    // so neither the date nor the entry order alone marks the opening entry as the start.
    TDataUtil &db = year.db();
    // Activity 1's receipt of 5 October was entered before its opening entry, which is
    // dated 15 October; on the 20th it holds the receipt's running balance.
    TestEntry early = entry(1, 1, QStringLiteral("25671005"), 500);
    InsertEntry(db, early);
    InsertEntry(db, opening(1, 0, QStringLiteral("25671015"), 1000, 200));
    recalc();
    // The last argument chooses the lines: false lists those that hold money, true lists every
    // activity.
    const TDailyBalance d = ComputeDailyBalance(db, year.dat().Settings, QDate(2024, 10, 20), false);
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0].cash, Baht(1500));
    EXPECT_EQ(d.lines[0].bank, Baht(200));
    // Before its first movement it holds the opening balances.
    const TDailyBalance before = ComputeDailyBalance(db, year.dat().Settings, QDate(2024, 10, 1), false);
    ASSERT_EQ(before.lines.size(), 1u);
    EXPECT_EQ(before.lines[0].cash, Baht(1000));
}

// Without zero lines, activity 3 becomes number 1 and its second sub-activity 1.1, because nothing
// is printed for activities 1 and 2 or for the empty first sub-activity. The total of 1100 is 400
// + 700 and leaves out the unlisted -50.
TEST_F(SmallYear, DailyBalanceNumbersOnlyTheLinesItPrints)
{
    TDataUtil &db = year.db();
    sub(1, 3, QStringLiteral("บริจาค"));
    sub(2, 3, QStringLiteral("ระดมทรัพยากร"));
    InsertEntry(db, opening(1, 0, QStringLiteral("25671001"), -50));    // below 0: not listed
    InsertEntry(db, opening(2, 0, QStringLiteral("25671001"), 0));      // nothing
    TestEntry s1 = opening(3, 1, QStringLiteral("25671001"), 0, 0, 0);
    InsertEntry(db, s1);
    TestEntry s2 = opening(3, 2, QStringLiteral("25671001"), 300, 100);
    InsertEntry(db, s2);
    InsertEntry(db, opening(kGuarantee, 0, QStringLiteral("25671001"), 0, 0, 700));
    recalc();

    const TDailyBalance d = ComputeDailyBalance(db, year.dat().Settings, QDate(2024, 10, 2), false);
    ASSERT_EQ(d.lines.size(), 3u);
    EXPECT_EQ(d.lines[0].Label(QString()), QStringLiteral("1.   เงินรายได้สถานศึกษา"));
    EXPECT_EQ(d.lines[1].Label(QStringLiteral("  ")), QStringLiteral("  1.1   ระดมทรัพยากร"));
    EXPECT_EQ(d.lines[2].Label(QString()), QStringLiteral("2.   เงินรับฝากประกันสัญญา"));
    // The total counts main activities once: the 400 of activity 3 and the 400 of its sub-activity
    // line are the same money.
    EXPECT_EQ(d.total(), Baht(1100));

    // All lines: every activity, numbered in turn; the grand total counts them all.
    const TDailyBalance all = ComputeDailyBalance(db, year.dat().Settings, QDate(2024, 10, 2), true);
    // Five main activities and two sub-activities make seven lines; the revenue activity adds none
    // under it because TB_RREWD is empty. The total now includes the activity below 0: -50 + 400 +
    // 700 = 1050, which is why only this form is compared with the ledger.
    ASSERT_EQ(all.lines.size(), 7u);
    EXPECT_EQ(all.lines[2].Label(QString()), QStringLiteral("3.   เงินรายได้สถานศึกษา"));
    EXPECT_EQ(all.lines[4].Label(QString()), QStringLiteral("3.2   ระดมทรัพยากร"));
    EXPECT_EQ(all.total(), Baht(1050));
    EXPECT_EQ(all.total(), ledgerTotal());
}

TEST_F(SmallYear, DailyBalanceCountsCarriedRevenueAndEachTypesOwnAmounts)
{
    TDataUtil &db = year.db();
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_RREWD (ID, RNAME, BALANCE, FLAGS) VALUES (1, 'ค่าปรับ', 0, 0)"));
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_RREWD (ID, RNAME, BALANCE, FLAGS) VALUES (2, 'ดอกเบี้ย', 0, 0)"));
    // Adds one revenue detail row of type rid. RESERV1 links it to the budget entry by ID, and
    // reserv2 names the fund: 1 for cash, 2 for the bank. The entry must therefore be inserted
    // first and its ID passed in.
    const auto detail = [&](int rid, const QString &date, double receive, double pay, int entryId, int reserv2, int flags) {
        db.QueryExecSQL(QStringLiteral("INSERT INTO TB_RDETAIL (RID, RNAME, BILLDATE, BILLNO, SCRIPT, RECEIVE, PAY, RESERV1, "
                                       "RESERV2, FLAGS) VALUES (?, 'x', ?, 'D', 'x', %1, %2, ?, ?, ?)")
                            .arg(Baht(receive).toSqlText(), Baht(pay).toSqlText()),
                        {rid, date, entryId, reserv2, flags});
    };
    // Carried from last year: 300 of type 1 in cash, 120 of type 2 in the bank.
    const int open = InsertEntry(db, opening(kRevenue, 0, QStringLiteral("25671001"), 300, 120));
    detail(1, QStringLiteral("25671001"), 300, 0, open, 1, 7);
    detail(2, QStringLiteral("25671001"), 120, 0, open, 2, 7);
    // Received: 200 of type 2 in cash.
    const int rec = InsertEntry(db, entry(kRevenue, 12, QStringLiteral("25671005"), 200, 1, 1));
    detail(2, QStringLiteral("25671005"), 200, 0, rec, 1, 0);
    // Remitted from cash in one entry: 100 of type 1 and 50 of type 2.
    const int remit = InsertEntry(db, entry(kRevenue, 12, QStringLiteral("25671010"), 150, 1, 4));
    detail(1, QStringLiteral("25671010"), 0, 100, remit, 1, 0);
    detail(2, QStringLiteral("25671010"), 0, 50, remit, 1, 0);
    recalc();

    const TDailyBalance d = ComputeDailyBalance(db, year.dat().Settings, QDate(2024, 10, 31), false);
    // Type 1 holds 300 - 100 = 200 in cash. Type 2 holds 200 - 50 = 150 in cash and the carried
    // 120 in the bank. The revenue line above them holds 350 and 120, the sums of the two.
    ASSERT_EQ(d.lines.size(), 3u);
    EXPECT_EQ(d.lines[0].cash, Baht(350));
    EXPECT_EQ(d.lines[0].bank, Baht(120));
    EXPECT_FALSE(d.lines[0].hasGoven);
    EXPECT_EQ(d.lines[1].Label(QString()), QStringLiteral("1.1   ค่าปรับ"));
    EXPECT_EQ(d.lines[1].cash, Baht(200));
    EXPECT_EQ(d.lines[2].cash, Baht(150));
    EXPECT_EQ(d.lines[2].bank, Baht(120));
    EXPECT_EQ(d.lines[1].total() + d.lines[2].total(), d.lines[0].total());
    EXPECT_EQ(d.total(), ledgerTotal());
}

// A type holding less than nothing (a file written before draws were tested by date) is
// listed like any other, and the revenue line is the sum of the lines under it.
TEST_F(SmallYear, DailyBalanceRevenueLinesAddUpWhenATypeHoldsLessThanNothing)
{
    TDataUtil &db = year.db();
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_RREWD (ID, RNAME, BALANCE, FLAGS) VALUES (1, 'ค่าปรับ', 0, 0)"));
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_RREWD (ID, RNAME, BALANCE, FLAGS) VALUES (2, 'ดอกเบี้ย', 0, 0)"));
    // A shorter form of the detail row: the date, cash as the fund and flags 0 are fixed, since
    // both rows here are cash movements on the same day.
    const auto detail = [&](int rid, double receive, double pay, int entryId) {
        db.QueryExecSQL(QStringLiteral("INSERT INTO TB_RDETAIL (RID, RNAME, BILLDATE, BILLNO, SCRIPT, RECEIVE, PAY, RESERV1, "
                                       "RESERV2, FLAGS) VALUES (?, 'x', '25671005', 'D', 'x', %1, %2, ?, 1, 0)")
                            .arg(Baht(receive).toSqlText(), Baht(pay).toSqlText()),
                        {rid, entryId});
    };
    // The entry is inserted inside the argument list so that the detail row can carry its ID.
    detail(1, 3241.37, 0, InsertEntry(db, entry(kRevenue, 12, QStringLiteral("25671005"), 3241.37, 1, 1)));
    detail(2, 0, 8888.61, InsertEntry(db, entry(kRevenue, 12, QStringLiteral("25671005"), 8888.61, 1, 4)));
    recalc();
    const TDailyBalance d = ComputeDailyBalance(db, year.dat().Settings, QDate(2024, 10, 31), false);
    // The revenue line is listed although 3,241.37 - 8,888.61 = -5,647.24 is below 0 and lines
    // without money are switched off. An ordinary activity below 0 is dropped in the same mode;
    // dropping a type here would make the lines under the revenue line disagree with it.
    ASSERT_EQ(d.lines.size(), 3u);
    EXPECT_EQ(d.lines[0].cash, Baht(-5647.24));
    EXPECT_EQ(d.lines[1].cash, Baht(3241.37));
    EXPECT_EQ(d.lines[2].cash, Baht(-8888.61));
    EXPECT_EQ(d.lines[1].total() + d.lines[2].total(), d.lines[0].total());
    EXPECT_EQ(d.total(), ledgerTotal());
}

TEST_F(SmallYear, PrintedDailyBalanceKeepsTheSignaturesTogether)
{
    TDataUtil &db = year.db();
    // The signer's name is read from the year's configuration, so it has to be written before the
    // report is composed.
    year.dat().Config().WriteString(QStringLiteral("SYSTEM"), QStringLiteral("PEOPLE1"), QStringLiteral("นางสาวหนึ่ง"));
    InsertEntry(db, opening(1, 0, QStringLiteral("25671001"), 1234.5, -20));
    recalc();
    ReportParams params;
    params.StartDate = params.EndDate = QDate(2024, 10, 2);
    params.DailyZeros = 1;
    Composed c = ComposeReport(year.dat(), 7, params);
    ASSERT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
    EXPECT_EQ(c.pages.Count(), 1);
    EXPECT_EQ(OutsideMargins(c), QStringList());
    const QStringList texts = PageTexts(c.pages);
    EXPECT_TRUE(texts.contains(QStringLiteral("1.   เงินอุดหนุนรายหัว")));
    EXPECT_TRUE(texts.contains(QStringLiteral("-20.00")));   // a minus sign, not parentheses
    EXPECT_TRUE(texts.contains(QStringLiteral("( นางสาวหนึ่ง )")));
    for (const Placed &t : textsOf(c.pages, 1)) {
        if (t.text == QStringLiteral("รวมทั้งสิ้น")) {
            // Positions on the page are counted from the top margin, so the margin is added to get
            // the place on the paper. The small allowance absorbs floating-point rounding.
            EXPECT_GE(t.y + c.pages.Page(1).geometry.top, 6.3 - 1e-6);
        }
    }

    // Enough activities to fill the first page but for the signature block: the block
    // goes whole to the next page, and never alone: the last three rows and the total go
    // over with it, the totals so far closing the first page.
    for (int i = 0; i < 26; ++i) {
        // IDs 20 to 45 sort after the fixture's own activities. With every activity listed the
        // report has 5 + 26 = 31 lines, and the last three are the ones named 23, 24 and 25.
        main(20 + i, QStringLiteral("กิจกรรมที่ %1").arg(i));
        InsertEntry(db, opening(20 + i, 0, QStringLiteral("25671001"), 10 + i));
    }
    // The balances were last rebuilt before these opening entries existed, so they must be rebuilt
    // again before composing.
    recalc();
    params.DailyLines = 1;
    c = ComposeReport(year.dat(), 7, params, QStringLiteral("Letter"));
    ASSERT_EQ(c.result.status, TReportResult::Printed);
    EXPECT_EQ(OutsideMargins(c), QStringList());
    ASSERT_EQ(c.pages.Count(), 2);
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("รวมทั้งสิ้น")), 0);
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("ยอดยกไป")), 1);
    const QStringList second = PageTexts(c.pages, 2);
    EXPECT_EQ(CountText(c.pages, 2, QStringLiteral("รวมทั้งสิ้น")), 1);
    const QStringList rows = second.filter(QStringLiteral("กิจกรรมที่ "));
    // Three rows exactly: fewer would leave the total and signatures with too little above them,
    // and more would mean that the first page was closed too early.
    EXPECT_EQ(rows.size(), 3) << rows.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(rows.last().endsWith(QStringLiteral("กิจกรรมที่ 25"))) << rows.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("ลงชื่อ..................................................ผู้จัดทำรายงาน")));
    EXPECT_TRUE(second.contains(QStringLiteral("( นางสาวหนึ่ง )")));
    EXPECT_TRUE(second.contains(QStringLiteral("ลงชื่อ..................................................ผู้จ่ายเงิน")));
    EXPECT_FALSE(PageTexts(c.pages, 1).contains(QStringLiteral("( นางสาวหนึ่ง )")));

    // A day outside the open year is refused: it would show the opening balances as held
    // before the year began.
    ReportParams outside = params;
    // A copy is changed, so params keeps its day inside the year for the last part of the test.
    outside.StartDate = outside.EndDate = QDate(2024, 9, 30);
    const Composed refused = ComposeReport(year.dat(), 7, outside);
    EXPECT_EQ(refused.result.status, TReportResult::Failed);
    EXPECT_EQ(refused.result.message, ReportText::OutsideYear(outside.StartDate, year.dat().FiscalYear));

    // More lines than a page holds: the totals so far close the first page.
    for (int i = 26; i < 40; ++i)
        main(20 + i, QStringLiteral("กิจกรรมที่ %1").arg(i));
    c = ComposeReport(year.dat(), 7, params, QStringLiteral("Letter"));
    ASSERT_EQ(c.result.status, TReportResult::Printed);
    EXPECT_EQ(OutsideMargins(c), QStringList());
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("ยอดยกไป")), 1);
    EXPECT_EQ(CountText(c.pages, 2, QStringLiteral("รายการ")), 1);   // the head again
}

TEST_F(SmallYear, DailyBalanceAsksItsTwoOptionsAndTheSigners)
{
    InsertEntry(year.db(), opening(1, 0, QStringLiteral("25671001"), 100));
    InsertEntry(year.db(), opening(2, 0, QStringLiteral("25671001"), 0));
    recalc();
    // The first pass cancels at the second question and the second answers both, so the two paths
    // run on the same data.
    for (const bool cancel : {true, false}) {
        QStringList asked;
        int signers = 0;
        TReportHost host;
        host.device = [] { return std::make_unique<TVirtualPage>(600, 0.25); };
        // The report covers one day, so it must ask for a single date and not a range; start and
        // end are both set to that day.
        host.askPeriod = [](bool range, QDate &start, QDate &end) {
            EXPECT_FALSE(range);
            start = end = QDate(2024, 10, 3);
            return true;
        };
        host.askOption = [&](const QString &caption, const QString &, const QString &, int &index) {
            asked << caption;
            // The caption is appended first, so a size of 2 means this is the second question. An
            // index of -1 with a false result stands for cancelling; otherwise option 1 is chosen
            // both times.
            index = cancel && asked.size() == 2 ? -1 : 1;
            return index >= 0;
        };
        host.editSigners = [&] { ++signers; };
        TPageList pages;
        // The pages are kept in a local variable so that they can be examined after ReportClick
        // has returned.
        host.output = [&](TPrintControl &pc) { pages = pc.Pages(); };
        ReportParams params;
        const TReportResult r = ReportClick(7, params, year.dat(), host);
        // Both questions must have been asked, in this order, in either pass. After a cancelled
        // one the signers must not be offered for editing.
        EXPECT_EQ(asked, (QStringList{QStringLiteral("เลือกรูปแบบข้อมูล"), QStringLiteral("กรณีจำนวนเงินเป็น 0 (ศูนย์)")}));
        if (cancel) {
            EXPECT_EQ(r.status, TReportResult::Cancelled);
            EXPECT_EQ(signers, 0);
            continue;
        }
        ASSERT_EQ(r.status, TReportResult::Printed);
        EXPECT_EQ(signers, 1);
        // Every activity is listed (option 1), a zero as an empty cell.
        const QStringList texts = PageTexts(pages);
        EXPECT_TRUE(texts.contains(QStringLiteral("2.   เงินอาหารกลางวัน")));
        EXPECT_FALSE(texts.contains(QStringLiteral("0.00")));
        EXPECT_TRUE(texts.contains(QStringLiteral("ประจำวันที่  ") + ThaiDateText(false, QDate(2024, 10, 3))));
    }
}

// ---- the sheets ----------------------------------------------------------------------------

QJsonArray sheetRows(const QString &path, const QString &sheet)
{
    // Reads the workbook back and returns the cells of its first sheet. The check on the names
    // also requires that there is no other sheet, so it doesn't suit a report that runs on into a
    // second one.
    QString error;
    const QJsonObject r = readBack(path, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(r["problems"].toArray(), QJsonArray());
    EXPECT_EQ(r["sheet_names"].toArray(), QJsonArray{sheet});
    return r["values"].toArray();
}

// Row and column count from 0. A cell that is missing or holds text reads as 0, so checks are
// better made against values other than 0.
double number(const QJsonArray &rows, int row, int column)
{
    return rows[row].toArray()[column].toDouble();
}

// A blank, missing or numeric cell reads as an empty string, which is how the test below
// recognises an empty receipt side.
QString text(const QJsonArray &rows, int row, int column)
{
    return rows[row].toArray()[column].toString();
}

TEST_F(SmallYear, SheetsHoldThePrintedNumbers)
{
    REQUIRE_XLRD();
    TDataUtil &db = year.db();
    InsertEntry(db, opening(1, 0, QStringLiteral("25671001"), 1000, 500));
    InsertEntry(db, opening(kRevenue, 0, QStringLiteral("25671001"), 30));
    InsertEntry(db, entry(1, 1, QStringLiteral("25671002"), 100.25, 0, 0, QStringLiteral("a")));
    InsertEntry(db, entry(1, 2, QStringLiteral("25671002"), 40, 1, 0, QStringLiteral("b")));
    InsertEntry(db, entry(1, 2, QStringLiteral("25671002"), 60, 1, 0, QStringLiteral("c")));
    InsertEntry(db, entry(kRevenue, 12, QStringLiteral("25671004"), 12, 1, 1, QStringLiteral("d")));
    recalc();
    QTemporaryDir dir;

    SheetParams sheet;
    sheet.StartDate = kOct1;
    sheet.EndDate = kOct31;
    const QString cashPath = dir.filePath(QStringLiteral("cash.xls"));
    ASSERT_EQ(ExportSheet(QStringLiteral("cashbook"), sheet, year.dat(), cashPath), QString());
    const QJsonArray c = sheetRows(cashPath, QStringLiteral("CashBook"));
    EXPECT_EQ(text(c, 0, 0), QStringLiteral("สมุดเงินสด"));
    EXPECT_EQ(text(c, 4, 11), QStringLiteral("เงินงบประมาณ"));
    // Day 2 October: brought forward, two paired rows, totals, carried forward.
    EXPECT_EQ(text(c, 5, 2), QStringLiteral("ยอดยกมา"));
    // Rows 0 to 4 are the head. The first day takes rows 5 to 9 and the second rows 10 to 13. The
    // 1530 is 1000 + 500 + 30 from the opening entries.
    EXPECT_DOUBLE_EQ(number(c, 5, 3), 1530);
    EXPECT_EQ(text(c, 6, 1), QStringLiteral("a"));
    EXPECT_EQ(text(c, 6, 8), QStringLiteral("b"));
    EXPECT_EQ(text(c, 7, 8), QStringLiteral("c"));
    EXPECT_EQ(text(c, 7, 1), QString());
    EXPECT_EQ(text(c, 8, 2), QStringLiteral("รวมเงิน"));
    // The debit total includes the balance brought forward: 1530 + 100.25 = 1630.25. Less the
    // payments of 40 and 60 this carries 1530.25, which must reappear as the first row of the next
    // day.
    EXPECT_DOUBLE_EQ(number(c, 8, 3), 1630.25);
    EXPECT_DOUBLE_EQ(number(c, 8, 10), 100);
    EXPECT_EQ(text(c, 9, 9), QStringLiteral("ยอดยกไป"));
    EXPECT_DOUBLE_EQ(number(c, 9, 10), 1530.25);
    // Day 4 October: revenue money in its own column.
    EXPECT_DOUBLE_EQ(number(c, 10, 3), 1530.25);
    EXPECT_DOUBLE_EQ(number(c, 11, 5), 12);
    EXPECT_DOUBLE_EQ(number(c, 13, 10), 1542.25);

    sheet.StartDate = sheet.EndDate = QDate(2024, 10, 31);
    const QString dailyPath = dir.filePath(QStringLiteral("daily.xls"));
    ASSERT_EQ(ExportSheet(QStringLiteral("daily"), sheet, year.dat(), dailyPath), QString());
    const QJsonArray d = sheetRows(dailyPath, QStringLiteral("Daily"));
    EXPECT_EQ(text(d, 3, 3), QStringLiteral("ส่วนราชการ"));
    const TDailyBalance printed = ComputeDailyBalance(db, year.dat().Settings, QDate(2024, 10, 31), false);
    // Activity 1 holds 1500.25 and the revenue activity 30 + 12 = 42. The total of 1542.25 is also
    // what the cash book carried forward above.
    ASSERT_EQ(printed.lines.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(text(d, 4 + i, 0), printed.lines[i].Label(QString()));
        // An Amount counts in ten-thousandths, so 1542.25 is 15,422,500 units; the sheet stores
        // the plain number.
        EXPECT_DOUBLE_EQ(number(d, 4 + i, 1), printed.lines[i].cash.units() / 10000.0);
        EXPECT_DOUBLE_EQ(number(d, 4 + i, 4), printed.lines[i].total().units() / 10000.0);
    }
    EXPECT_EQ(text(d, 6, 0), QStringLiteral("รวมทั้งสิ้น"));
    EXPECT_DOUBLE_EQ(number(d, 6, 4), printed.total().units() / 10000.0);
    EXPECT_DOUBLE_EQ(number(d, 6, 4), 1542.25);
}

// A period of more rows than a sheet holds goes on in a further sheet under the same head,
// every line in its order and nothing lost at the seam.
TEST_F(SmallYear, CashBookSheetPastTheRowsOfOneSheetGoesOnInAnother)
{
    REQUIRE_XLRD();
    constexpr int kLines = 66000;   // one day: five head rows, the lines, its total and carried rows
    // The database makes the rows itself in one Firebird block, which avoids sending 66,000
    // separate inserts. Each row is a receipt of 1 on the same day, so the day's total must equal
    // the number of lines. The stored balances aren't rebuilt because the cash book doesn't need
    // them.
    year.db().QueryExecSQL(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
        "INSERT INTO TB_BUDGET (R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, DEBT, MCODE, MATCH, CASH, BANK, GOVEN, "
        "RESERV1, RESERV2, RESERV3, RESERV4, MATNAME, TID, FLAGX, FLAGS) VALUES (1, 0, 'R' || :i, '25671002', 'x', 1, 0, 0, 0, "
        "1, 0, 0, 0, 0, 0, 1, ' ', 0, 0, 1); i = i + 1; END END").arg(kLines));
    QTemporaryDir dir;
    SheetParams sheet;
    sheet.StartDate = kOct1;
    sheet.EndDate = kOct31;
    const QString path = dir.filePath(QStringLiteral("cash.xls"));
    ASSERT_EQ(ExportSheet(QStringLiteral("cashbook"), sheet, year.dat(), path), QString());

    QString error;
    const QJsonObject r = readBack(path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(r["problems"].toArray(), QJsonArray());
    EXPECT_EQ(r["sheet_names"].toArray(), (QJsonArray{"CashBook", "CashBook 2"}));
    const QJsonArray first = r["values"].toArray();
    const QJsonObject further = r["further_sheets"].toArray()[0].toObject();
    const QJsonArray second = further["values"].toArray();
    ASSERT_EQ(first.size(), XlsWorkbook::kMaxRows);
    // With the 65,536 rows of an .xls sheet, the five head rows leave 65,531 lines on the first
    // and 469 on the second. The second then has 5 + 469 + 2 = 476 rows, the last two being the
    // total and the carried balance.
    const int onFirst = XlsWorkbook::kMaxRows - 5, onSecond = kLines - onFirst;
    ASSERT_EQ(second.size(), 5 + onSecond + 2);
    // the head again, with its merged titles
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(second[row], first[row]) << row;
    EXPECT_EQ(further["merged"].toArray().size(), r["merged"].toArray().size());
    EXPECT_EQ(further["column_widths"], r["column_widths"]);
    // the lines in their order across the seam (documents R0, R1, ... in ID order)
    EXPECT_EQ(text(first, 5, 1), QStringLiteral("R0"));
    EXPECT_EQ(text(first, XlsWorkbook::kMaxRows - 1, 1), QStringLiteral("R%1").arg(onFirst - 1));
    EXPECT_EQ(text(second, 5, 1), QStringLiteral("R%1").arg(onFirst));
    EXPECT_EQ(text(second, 5 + onSecond - 1, 1), QStringLiteral("R%1").arg(kLines - 1));
    EXPECT_EQ(text(second, 5 + onSecond, 2), QStringLiteral("รวมเงิน"));
    EXPECT_DOUBLE_EQ(number(second, 5 + onSecond, 3), kLines);
    EXPECT_EQ(text(second, 5 + onSecond + 1, 9), QStringLiteral("ยอดยกไป"));
    EXPECT_DOUBLE_EQ(number(second, 5 + onSecond + 1, 10), kLines);
}

// ---- cross-checks on a generated year -----------------------------------------------------

TEST(GeneratedYear, CashBookAndDailyBalanceAgreeWithTheLedger)
{
    TempYear year;
    GenerateOptions options;
    options.entries = 800;
    // The seed is fixed so that each run works on the same generated entries.
    options.seed = 17;
    GenerateSampleYear(year.dat(), options);
    TDataUtil &db = year.db();
    // A generated year chooses its own revenue activity, so the ID comes from the settings and not
    // from kRevenue.
    const int reward = year.dat().Settings.Reward;
    const Amount ledger = ScalarAmount(db, QStringLiteral("SELECT SUM(CASH+BANK+GOVEN) FROM TB_REGIS1"));

    TCashBook whole(db, reward, kOct1, kSep30);
    const auto days = whole.Days();
    // Guards against a generated year too thin for the chain of days to prove anything.
    ASSERT_GT(days.size(), 100u);
    expectChained(days, whole.Opening(), whole.Closing());
    EXPECT_EQ(whole.Closing(), ledger);

    TCashBook first(db, reward, kOct1, QDate(2025, 3, 15));
    // The result isn't needed, but the days have to be worked out before Closing() is read below.
    first.Days();
    TCashBook second(db, reward, QDate(2025, 3, 16), QDate(2025, 3, 31));
    const auto march = second.Days();
    ASSERT_FALSE(march.empty());
    EXPECT_EQ(second.Opening(), first.Closing());
    EXPECT_EQ(march.front().broughtForward, first.Closing());

    // On the last day every main activity's line holds its balances.
    const TDailyBalance last = ComputeDailyBalance(db, year.dat().Settings, kSep30, true);
    // The daily report is computed with every activity listed, so each row of this query must find
    // its line, even one that holds nothing.
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, CASH, BANK, GOVEN FROM TB_REGIS1 ORDER BY ID"));
    size_t mains = 0;
    while (q.next()) {
        const auto line = std::find_if(last.lines.begin(), last.lines.end(), [&](const TDailyLine &l) {
            // The level has to be tested as well as the ID, because the lines under a main
            // activity belong to the same r1id.
            return l.level == TDailyLine::Main && l.r1id == q.value(0).toInt();
        });
        ASSERT_NE(line, last.lines.end());
        EXPECT_EQ(line->cash, AmountFromDb(q.value(1))) << line->name.toStdString();
        EXPECT_EQ(line->bank, AmountFromDb(q.value(2))) << line->name.toStdString();
        EXPECT_EQ(line->goven, AmountFromDb(q.value(3))) << line->name.toStdString();
        ++mains;
    }
    // Makes sure the loop above compared a fair number of activities and didn't pass on an empty
    // result.
    EXPECT_GT(mains, 10u);
    EXPECT_EQ(last.total(), ledger);   // the balance summary's grand total

    // Mid-year, the cash held equals the safekeeping record of that day.
    const QDate day(2025, 2, 14);
    const TDailyBalance mid = ComputeDailyBalance(db, year.dat().Settings, day, true);
    Amount safekept;
    for (const TCashLine &l : SafekeepingLines(db, DateToKey(day))) {
        // Lines with a sub-activity repeat money that is already in their main line, so only the
        // main lines are added.
        if (l.r2id == 0)
            safekept += l.cash;
    }
    EXPECT_EQ(mid.cash, safekept);
    // And the cash book of the year so far ends on what the daily report holds.
    TCashBook toDay(db, reward, kOct1, day);
    toDay.Days();
    // This compares all three funds, whereas the safekeeping check above covers cash alone.
    EXPECT_EQ(toDay.Closing(), mid.total());
}

} // namespace
