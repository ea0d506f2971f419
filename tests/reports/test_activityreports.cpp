// The money of one activity outside the state budget: its register, its spending by
// category and the year's spending summary, computed on small years whose figures are
// known and cross-checked with the stored balances of a generated year.
#include "activityreports.h"
#include "datfrm.h"
#include "format.h"
#include "generate.h"
#include "maintenance.h"
#include "reportfixture.h"
#include "spending.h"
#include "tempyear.h"

#include <gtest/gtest.h>

namespace {

// The fiscal year 2568 of the Buddhist era runs from October 2024 to September 2025. Entry dates
// are strings in that era, 543 years ahead: "25671001" is QDate(2024, 10, 1).
const QDate kYearStart(2024, 10, 1), kYearEnd(2025, 9, 30);

// The builders below start from this one and fill in the amounts their kind needs. An r2 of 0
// means the entry belongs to the main activity itself.
TestEntry entry(int flags, const QString &date, int r1 = 1, int r2 = 0)
{
    TestEntry e;
    e.r1 = r1;
    e.r2 = r2;
    e.flags = flags;
    e.date = date;
    return e;
}

// Kind 7 sets the three funds directly and leaves receive and match alone, so an opening raises
// the balances without counting as a receipt.
TestEntry opening(const QString &date, Amount cash, Amount bank = {}, Amount goven = {}, int r1 = 1, int r2 = 0)
{
    TestEntry e = entry(7, date, r1, r2);
    e.cash = cash;
    e.bank = bank;
    e.goven = goven;
    return e;
}

TestEntry cashReceipt(const QString &date, Amount amount, int r1 = 1, int r2 = 0)
{
    TestEntry e = entry(1, date, r1, r2);
    e.receive = e.r4 = amount;
    return e;
}

// The amount goes into both match and r4. A loan is built from this too, by moving the amount from
// match to debt.
TestEntry cashPayment(const QString &date, Amount amount, int mcode = 3, int r1 = 1, int r2 = 0)
{
    TestEntry e = entry(2, date, r1, r2);
    e.match = e.r4 = amount;
    e.mcode = mcode;
    return e;
}

// A refund of 10 is stored with match -10 and r4 +10: the sign that lowers spending is in match
// alone.
TestEntry refund(const QString &date, Amount amount, int mcode = 3, int r1 = 1, int r2 = 0)
{
    TestEntry e = entry(5, date, r1, r2);
    e.match = Amount() - amount;
    e.r4 = amount;
    e.mcode = mcode;
    return e;
}

// GoogleTest builds a new fixture for each test, so each one works on its own temporary year. The
// usual order is to add entries, call recalc, and only then compute or compose, because the checks
// compare against stored totals that recalc brings up to date.
class ActivityReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        year.dat().Settings.Company = QStringLiteral("โรงเรียนบ้านหนองบัว");
        year.dat().Settings.Owner = QStringLiteral("สำนักงานเขตพื้นที่การศึกษา");
    }

    int add(const TestEntry &e) { return InsertEntry(year.db(), e); }
    // The running balances and every stored total, as the program keeps them.
    void recalc() { RecalculateBalances(year.dat(), 1, 0, 0); }
    // Reads the funds kept in the activity's own row, as the independent side of the comparisons.
    // A sub-activity is found by r2 alone. The table name is put in with arg because a bound
    // parameter can stand only for a value, such as the ID.
    Funds stored(int r1, int r2)
    {
        const QString table = r2 == 0 ? QStringLiteral("TB_REGIS1") : QStringLiteral("TB_REGIS2");
        const int id = r2 == 0 ? r1 : r2;
        return {ScalarAmount(year.db(), QStringLiteral("SELECT CASH FROM %1 WHERE ID=?").arg(table), {id}),
                ScalarAmount(year.db(), QStringLiteral("SELECT BANK FROM %1 WHERE ID=?").arg(table), {id}),
                ScalarAmount(year.db(), QStringLiteral("SELECT GOVEN FROM %1 WHERE ID=?").arg(table), {id})};
    }
    // With the default activity the report kind decides which activity is printed; a given one
    // takes precedence over the kind.
    ReportParams period(const QDate &from, const QDate &to, TActivityRef activity = {})
    {
        ReportParams p;
        p.StartDate = from;
        p.EndDate = to;
        p.Activity = activity;
        return p;
    }

    TempYear year{2568};
};

} // namespace

// ---- what an entry spends -----------------------------------------------------------------

TEST(Spending, OneSignedValuePerEntryKind)
{
    // Two different amounts show which column a result came from. In the row with both set, DEBT
    // is 30 and MATCH is 100: 100 is spent, 30 is lent and the payment total is 30.
    const Amount a = Baht(100), d = Baht(30);
    const struct {
        int flags, reserv2;
        Amount debt, match;
        bool listed;
        Amount spent, lent, total;
    } cases[] = {
        {1, 0, {}, {}, false, {}, {}, {}},                    // receipt
        {2, 0, {}, a, true, a, {}, a},                         // expense
        {2, 0, a, {}, true, a, a, a},                          // loan
        {2, 0, d, a, true, a, d, d},                           // both set: DEBT, never 0
        {5, 0, {}, -a, true, -a, {}, -a},                      // refund lowers spending
        {6, 0, -a, {}, false, {}, {}, -a},                     // repaid in cash
        {6, 0, -a, a, false, {}, {}, {}},                      // settled by documents
        {11, 4, {}, {}, true, a, {}, {}},                      // guarantee paid back
        {11, 2, {}, {}, false, {}, {}, {}},                    // guarantee sent to the agency
        {12, 4, {}, a, true, a, {}, {}},                       // revenue remitted
        {12, 1, {}, {}, false, {}, {}, {}},                    // revenue received
        {13, 0, -a, {}, false, {}, {}, {}},                    // loan to another activity repaid
        {14, 0, a, {}, true, a, a, a},                         // lent to another activity
        {14, 0, {}, a, true, a, {}, a},                        // repaid to another activity
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 R2 %2 DEBT %3 MATCH %4").arg(c.flags).arg(c.reserv2)
                         .arg(c.debt.toSqlText(), c.match.toSqlText()).toStdString());
        // The third value is 100 in every row, whatever DEBT and MATCH hold. That is how the
        // guarantee paid back spends 100 with both columns empty, while the refund must still come
        // out as -100.
        const TSpendingRow row{c.flags, c.reserv2, a, c.debt, c.match};
        EXPECT_EQ(IsListedPayment(c.flags, c.reserv2), c.listed);
        EXPECT_EQ(SpentAmount(row), c.spent);
        EXPECT_EQ(LentAmount(row), c.lent);
        EXPECT_EQ(PaymentTotal(row), c.total);
    }
}

// ---- the register of one activity ------------------------------------------------------------

TEST_F(ActivityReports, RegisterCountsMonthsFromThePeriodAndTheYearFromOctober)
{
    add(opening(QStringLiteral("25671001"), Baht(1000), Baht(500)));
    add(cashReceipt(QStringLiteral("25671015"), Baht(200)));
    add(cashPayment(QStringLiteral("25671120"), Baht(50)));
    add(refund(QStringLiteral("25671125"), Baht(10)));
    add(cashPayment(QStringLiteral("25671203"), Baht(300)));
    recalc();

    // The period starts mid-November: the payment of the 20th is before it.
    const TActivityRegister reg = ComputeActivityRegister(year.db(), {1, 0}, QDate(2024, 11, 21), QDate(2024, 12, 31));
    // The opening of 1000 is not in receive, only in the balances: cash before the period is 1000
    // + 200 - 50 = 1150.
    EXPECT_EQ(reg.before.receive, Baht(200));
    EXPECT_EQ(reg.before.match, Baht(50));
    EXPECT_EQ(reg.before.total, Baht(50));
    EXPECT_EQ(reg.before.balances, (Funds{Baht(1150), Baht(500), {}}));
    // The two rows are the refund of 25 November and the payment of 3 December, one in each month.
    // The assertions stop the test here if the sizes differ, since the lines below index into the
    // months.
    ASSERT_EQ(reg.rows.size(), 2u);
    ASSERT_EQ(reg.months.size(), 2u);
    // November counts only the days in the period: the refund, which lowers spending.
    EXPECT_EQ(reg.months[0].sums.match, Baht(-10));
    EXPECT_EQ(reg.months[0].sums.total, Baht(-10));
    EXPECT_EQ(reg.months[0].sums.receive, Amount());
    // Since 1 October: everything before the period and the period so far.
    EXPECT_EQ(reg.months[0].toDate.match, Baht(40));
    EXPECT_EQ(reg.months[0].toDate.receive, Baht(200));
    EXPECT_EQ(reg.months[0].toDate.balances, (Funds{Baht(1160), Baht(500), {}}));
    // Paid since 1 October is 50 - 10 + 300 = 340. No entry follows December, so its closing
    // balances, 860 in cash and 500 in the bank, must equal the stored ones.
    EXPECT_EQ(reg.months[1].sums.total, Baht(300));
    EXPECT_EQ(reg.months[1].toDate.total, Baht(340));
    EXPECT_EQ(reg.months[1].toDate.balances, stored(1, 0));

    const Composed c = ComposeReport(year.dat(), RegisterKind(1, 0), period(QDate(2024, 11, 21), QDate(2024, 12, 31)));
    ASSERT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
    const QStringList texts = PageTexts(c.pages);
    // No month brought forward at the period's start, only the year so far.
    EXPECT_FALSE(texts.join(QLatin1Char('|')).contains(QStringLiteral("ยกมา|") + QStringLiteral("ยอดเดือน")));
    // The texts are compared whole, so each count stands for one printed label. The year to date
    // appears twice because it follows each of the two month totals.
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("ยอดแต่ต้นปียกมา")), 1);
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("ยอดเดือน พฤศจิกายน 2567 ยกมา")), 0);
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("รวมเดือน พฤศจิกายน 2567")), 1);
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("รวมเดือน ธันวาคม 2567")), 1);
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("รวมแต่ต้นปี")), 2);
    EXPECT_TRUE(texts.contains(QStringLiteral("(10.00)")));   // the refund's payment total
    EXPECT_TRUE(texts.contains(QStringLiteral("340.00")));    // paid since 1 October
    EXPECT_TRUE(OutsideMargins(c).isEmpty()) << OutsideMargins(c).join(QLatin1Char('\n')).toStdString();
}

TEST_F(ActivityReports, RegisterBringsForwardNegativeBalancesAndNamesTheLoanContract)
{
    add(opening(QStringLiteral("25671001"), Amount(), Amount(), Amount()));
    // With an opening of zero this payment leaves cash at -75 before November, which a test for
    // amounts above zero would miss.
    add(cashPayment(QStringLiteral("25671002"), Baht(75)));   // an overdrawn cash fund
    TestEntry loan = cashPayment(QStringLiteral("25671105"), Amount());
    loan.match = Amount();
    // The amount sits in debt and r4 while match stays zero, which makes this payment a loan.
    loan.debt = loan.r4 = Baht(40);
    // The loan row is written first because the entry refers to it by ID. BILLNO2 is left empty on
    // purpose, so that the remark has to fall back to BILLNO.
    year.db().QueryExecSQL(QStringLiteral("INSERT INTO TB_DEBT (R1ID, R2ID, BILLNO, BILLNO2, BILLDATE, SCRIPT, RECEIVE, CASH, "
                                          "DOCU, RESERV) VALUES (1, 0, 'L-7', '', '25671105', 'x', 40, 0, 0, 0)"));
    // The ID must be read before add puts in further rows.
    loan.reserv3 = int(year.db().LastID(QStringLiteral("TB_DEBT")));
    add(loan);
    recalc();

    const TActivityRegister reg = ComputeActivityRegister(year.db(), {1, 0}, QDate(2024, 11, 1), QDate(2024, 11, 30));
    EXPECT_EQ(reg.before.balances.cash, Baht(-75));
    // A negative balance counts as something to bring forward; the printed page below relies on it
    // for its first line.
    EXPECT_TRUE(reg.before.Any());
    ASSERT_EQ(reg.rows.size(), 1u);
    EXPECT_EQ(reg.rows[0].remark, QStringLiteral("L-7"));   // no contract number: the loan's number
    // The total of 40 comes from debt, as match is zero here.
    EXPECT_EQ(reg.rows[0].total, Baht(40));

    const Composed c = ComposeReport(year.dat(), RegisterKind(1, 0), period(QDate(2024, 11, 1), QDate(2024, 11, 30)));
    ASSERT_EQ(c.result.status, TReportResult::Printed);
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("ยอดแต่ต้นปียกมา")), 1);
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("(75.00)")), 1);
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("L-7")), 1);

    // An activity without entries prints its head and nothing to bring forward.
    const Composed empty = ComposeReport(year.dat(), RegisterKind(2, 0), period(kYearStart, kYearEnd));
    // Having no entries is a normal result and not a failure: one page is printed without any
    // totals.
    ASSERT_EQ(empty.result.status, TReportResult::Printed);
    EXPECT_EQ(empty.pages.Count(), 1);
    EXPECT_EQ(CountText(empty.pages, 1, QStringLiteral("ยอดแต่ต้นปียกมา")), 0);
    EXPECT_EQ(CountText(empty.pages, 1, QStringLiteral("รวมแต่ต้นปี")), 0);
}

TEST_F(ActivityReports, RegisterOfASubActivityWhoseIdTheKindCannotHold)
{
    // The ID is given explicitly because the test needs one above 99: 1*100 + 150 gives 250, the
    // same number as 2*100 + 50.
    year.db().QueryExecSQL(QStringLiteral("INSERT INTO TB_REGIS2 (ID, R1ID, RNAME, CASH, BANK, GOVEN, FLAGS) "
                                          "VALUES (150, 1, 'ย่อยร้อยห้าสิบ', 0, 0, 0, 0)"));
    add(opening(QStringLiteral("25671001"), Baht(5), {}, {}, 1, 150));
    add(cashReceipt(QStringLiteral("25671010"), Baht(1234), 1, 150));
    add(cashReceipt(QStringLiteral("25671010"), Baht(99), 2, 50));   // what 1*100+150 would name
    recalc();

    // The activity travels as IDs: kind 250 would be main activity 2, sub-activity 50.
    const Composed c = ComposeReport(year.dat(), RegisterKind(1, 0), period(kYearStart, kYearEnd, {1, 150}));
    ASSERT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
    // Joining the pages lets contains find parts of texts, which suits the name because it is
    // printed inside a longer heading.
    const QString all = PageTexts(c.pages).join(QLatin1Char('|'));
    EXPECT_TRUE(all.contains(QStringLiteral("ย่อยร้อยห้าสิบ")));
    EXPECT_TRUE(all.contains(QStringLiteral("1,234.00")));
    // The activity's own figures, 1,234.00 and the balance 1,239.00, do not contain "99.00", so a
    // hit could only come from the other activity's receipt.
    EXPECT_FALSE(all.contains(QStringLiteral("99.00")));
    // A sub-activity of another main activity is refused.
    EXPECT_EQ(ComposeReport(year.dat(), RegisterKind(1, 0), period(kYearStart, kYearEnd, {2, 150})).result.status,
              TReportResult::Failed);
}

TEST_F(ActivityReports, RegisterOverManyPagesCarriesTheMonthAndTheYear)
{
    // The large opening keeps every running balance above 100,000, so no balance can be mistaken
    // for a month's 500.00 or the year's 1,500.00 counted below.
    add(opening(QStringLiteral("25671001"), Baht(100000)));
    // 50 receipts a month for three months: several pages per month.
    for (int month : {10, 11, 12})
        for (int day = 1; day <= 25; ++day)
            for (int k = 0; k < 2; ++k)
                add(cashReceipt(QStringLiteral("2567%1%2").arg(month).arg(day, 2, 10, QLatin1Char('0')), Baht(10)));
    recalc();
    // The papers differ in size, so the page breaks fall at different rows of the same data.
    for (const QString &paper : {QStringLiteral("A4"), QStringLiteral("Letter")}) {
        SCOPED_TRACE(paper.toStdString());
        const Composed c = ComposeReport(year.dat(), RegisterKind(1, 0), period(kYearStart, QDate(2024, 12, 31)), paper);
        ASSERT_EQ(c.result.status, TReportResult::Printed);
        ASSERT_GE(c.pages.Count(), 4);
        EXPECT_TRUE(OutsideMargins(c).isEmpty()) << OutsideMargins(c).join(QLatin1Char('\n')).toStdString();
        // Counts the pages that end with a carried line and those that open with a month brought
        // forward, to be compared after the loop.
        int carried = 0, broughtMonth = 0;
        for (int p = 1; p <= c.pages.Count(); ++p) {
            // The head on every page.
            EXPECT_EQ(CountText(c.pages, p, QStringLiteral("ทะเบียนเงินนอกงบประมาณ  ") + QStringLiteral("เงินอุดหนุนการจัดการศึกษาขั้นพื้นฐาน - รายหัว  ปีงบประมาณ  2568")), 1) << p;
            EXPECT_EQ(CountText(c.pages, p, QStringLiteral("รายจ่าย")), 1) << p;
            carried += CountText(c.pages, p, QStringLiteral("ยอดแต่ต้นปียกไป"));
            for (const char *m : {"ตุลาคม", "พฤศจิกายน", "ธันวาคม"})
                broughtMonth += CountText(c.pages, p, QStringLiteral("ยอดเดือน %1 2567 ยกมา").arg(QString::fromUtf8(m)));
            if (p > 1) {   // every later page opens with the year so far
                EXPECT_EQ(CountText(c.pages, p, QStringLiteral("ยอดแต่ต้นปียกมา")), 1) << p;
            }
        }
        // Without this check the next one would also pass with 0 == 0, when no page is carried at
        // all.
        EXPECT_GE(carried, 1);
        EXPECT_EQ(broughtMonth, carried);   // each page carried within a month brings it on
        // Every month total is printed once; the year's ends with all 150 receipts.
        EXPECT_EQ(CountText(c.pages, 0, QStringLiteral("รวมเดือน พฤศจิกายน 2567")), 1);
        // each month's receipts, and October's since 1 October
        EXPECT_EQ(CountText(c.pages, 0, QStringLiteral("500.00")), 4);
        // The whole text has to match, so the closing balance of 101,500.00 is not counted.
        EXPECT_EQ(CountText(c.pages, 0, QStringLiteral("1,500.00")), 1);  // the year's, once at its end
    }
}

// ---- spending by category ----------------------------------------------------------------------

TEST_F(ActivityReports, CategoriesCountPaymentsRefundsAndDocumentsButNotRemittances)
{
    add(opening(QStringLiteral("25671001"), Baht(1000)));
    add(cashPayment(QStringLiteral("25671005"), Baht(100), 7));   // category 7 spent before the period
    // Category 3 gets 60 here and gives 15 back through the refund, which leaves 45.
    add(cashPayment(QStringLiteral("25671105"), Baht(60), 3));
    add(refund(QStringLiteral("25671106"), Baht(15), 3));
    TestEntry documents = entry(6, QStringLiteral("25671107"));
    // Kind 6 with debt -20 and match +20 settles a loan by documents. No cash moves, yet category
    // 4 must show the 20.
    documents.debt = Baht(-20);
    documents.match = documents.r4 = Baht(20);
    documents.reserv1 = 1;
    documents.mcode = 4;
    add(documents);
    TestEntry remit = entry(12, QStringLiteral("25671108"), 7, 0);   // the revenue activity remits
    // Kind 12 with reserv2 4 counts as a listed payment in the Spending table above, and it even
    // names category 7. The category totals therefore have to leave it out on their own, or
    // category 7 would show 600 instead of 100.
    remit.match = remit.r4 = Baht(500);
    remit.mcode = 7;
    remit.reserv1 = 1;
    remit.reserv2 = 4;
    add(remit);
    recalc();

    const TActivityCategories a = ComputeActivityCategories(year.db(), {1, 0}, QDate(2024, 11, 1), QDate(2024, 11, 30));
    // The vectors are in category order starting at index 0, so category 7 is at index 6 and
    // category 3 at index 2.
    ASSERT_EQ(a.categories.size(), 7u);
    EXPECT_EQ(a.before[6], Baht(100));
    // The payment, the refund and the documents fall in November; the October payment shows only
    // in before and in toDate.
    EXPECT_EQ(a.entries.size(), 3u);
    ASSERT_EQ(a.months.size(), 1u);
    EXPECT_EQ(a.months[0].sums[2], Baht(45));
    EXPECT_EQ(a.months[0].sums[3], Baht(20));
    EXPECT_EQ(a.toDate[6], Baht(100));

    // These totals cover the whole year, so the 100 spent in October is included although the
    // November report holds it as brought forward.
    const std::vector<TCategoryTotal> year16 = YearCategoryTotals(year.db());
    ASSERT_EQ(year16.size(), 7u);
    EXPECT_EQ(year16[6].amount, Baht(100));   // the remittance is no spending of category 7
    for (const TCategoryTotal &t : year16)
        EXPECT_EQ(t.amount, ScalarAmount(year.db(), QStringLiteral("SELECT BALANCE FROM TB_MATH WHERE ID=?"), {t.id}))
            << t.name.toStdString();

    const Composed k16 = ComposeReport(year.dat(), 16);
    ASSERT_EQ(k16.result.status, TReportResult::Printed);
    EXPECT_EQ(CountText(k16.pages, 1, QStringLiteral("165.00")), 1);   // 100 + 45 + 20
    EXPECT_EQ(CountText(k16.pages, 1, QStringLiteral("รวมทั้งสิ้น")), 1);

    const Composed c = ComposeReport(year.dat(), CategoryKind(1, 0), period(QDate(2024, 11, 1), QDate(2024, 11, 30)));
    ASSERT_EQ(c.result.status, TReportResult::Printed);
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("ยอดยกมา")), 1);
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("รวมเดือน พฤศจิกายน 2567")), 1);
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("รวมตั้งแต่ต้นปี")), 1);
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("(15.00)")), 1);
    EXPECT_TRUE(OutsideMargins(c).isEmpty()) << OutsideMargins(c).join(QLatin1Char('\n')).toStdString();

    // A year without categories still prints the report, with its final totals.
    year.db().QueryExecSQL(QStringLiteral("DELETE FROM TB_MATH"));
    // The entries still carry category numbers that no longer have a row. This step comes last
    // because the checks above need the seven categories.
    const Composed none = ComposeReport(year.dat(), CategoryKind(1, 0), period(QDate(2024, 11, 1), QDate(2024, 11, 30)));
    ASSERT_EQ(none.result.status, TReportResult::Printed) << none.result.message.toStdString();
    EXPECT_EQ(CountText(none.pages, 1, QStringLiteral("รวมตั้งแต่ต้นปี")), 1);
}

// ---- cross-checks on a generated year -----------------------------------------------------------

TEST_F(ActivityReports, GeneratedYearAgreesWithTheStoredBalances)
{
    // No expected figures are written down for this year. Each check compares two results reached
    // in different ways: the reports on one side, the stored balances or a plain count on the
    // other.
    GenerateOptions options;
    options.entries = 400;
    options.seed = 7;
    GenerateSampleYear(year.dat(), options);

    std::vector<std::pair<int, int>> activities;
    {
        // The inner block ends the query before the loop below starts its own. Activities are
        // taken from the entries, so one without entries is not visited and the check for months
        // can demand at least one.
        QSqlQuery q = year.db().OpenQuery(QStringLiteral("SELECT DISTINCT R1ID, R2ID FROM TB_BUDGET"));
        while (q.next())
            activities.push_back({q.value(0).toInt(), q.value(1).toInt()});
    }
    ASSERT_GE(activities.size(), 3u);
    std::vector<Amount> perCategory;
    for (const auto &[r1, r2] : activities) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(r1).arg(r2).toStdString());
        const TActivityRegister reg = ComputeActivityRegister(year.db(), {r1, r2}, kYearStart, kYearEnd);
        // Must stop the test when it fails, because back() on an empty vector is undefined.
        ASSERT_FALSE(reg.months.empty());
        EXPECT_EQ(reg.months.back().toDate.balances, stored(r1, r2));
        // The month counts must add up to the activity's entries: a smaller sum means an entry was
        // dropped, a larger one that it was counted in two months.
        size_t rows = 0;
        for (const TRegisterMonth &m : reg.months)
            rows += m.count;
        EXPECT_EQ(rows, size_t(ScalarInt(year.db(), QStringLiteral("SELECT COUNT(*) FROM TB_BUDGET WHERE R1ID=? AND R2ID=?"), {r1, r2})));

        const TActivityCategories cat = ComputeActivityCategories(year.db(), {r1, r2}, kYearStart, kYearEnd);
        // Sized from the first activity; the sums below rely on every activity returning the same
        // categories in the same order.
        if (perCategory.empty())
            perCategory.assign(cat.toDate.size(), Amount());
        for (size_t i = 0; i < cat.toDate.size(); ++i)
            perCategory[i] += cat.toDate[i];
    }
    // Kind 16 per category = the stored category totals = the activities' category reports.
    const std::vector<TCategoryTotal> totals = YearCategoryTotals(year.db());
    // Checked before the loop because it indexes both vectors with the same i.
    ASSERT_EQ(totals.size(), perCategory.size());
    Amount spent;
    for (size_t i = 0; i < totals.size(); ++i) {
        SCOPED_TRACE(totals[i].name.toStdString());
        EXPECT_EQ(totals[i].amount,
                  ScalarAmount(year.db(), QStringLiteral("SELECT BALANCE FROM TB_MATH WHERE ID=?"), {totals[i].id}));
        // Adding up the activities must give the year's total, which would fail if an entry were
        // left out of its activity or counted in two.
        EXPECT_EQ(totals[i].amount, perCategory[i]);
        spent += totals[i].amount;
    }
    // Guards against a year in which all the comparisons above hold merely because every total is
    // zero.
    EXPECT_GT(spent, Amount());
}
