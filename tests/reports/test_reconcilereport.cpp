// The bank reconciliation statement (kind 18): its composed page, the proofs that it
// explains the difference between bank and register (all items marked by both sides; a
// generated month with a planted bank charge and an unpresented cheque), a long list over
// several pages, and the command line with its refusals.
#include "datfrm.h"
#include "format.h"
#include "generate.h"
#include "generatepayments.h"
#include "pdftools.h"
#include "reconcilereport.h"
#include "reconciliation.h"
#include "reportfixture.h"
#include "tempyear.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// The last day of January 2025, which is month 1 of the Buddhist year 2568 (2568 - 543 = 2025), so
// it agrees with the key set in SetUp.
const QDate kStatementDate(2025, 1, 31);

// Tests fill the month through item(), store the two balances, then compose the page. A page needs
// stored balances, so a test that skips StoreBalances gets a failed report.
class ReconcileReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        TDataUtil &db = year.db();
        // These tables are emptied so that the sums, item counts and balances checked below come
        // from rows the test itself puts in.
        for (const char *table : {"TB_CHEQUE", "TB_DEPOSIT", "TB_BANK"})
            db.QueryExecSQL(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        YearSettings &s = year.dat().Settings;
        s.Company = QStringLiteral("โรงเรียนบ้านหนองบัว");
        s.Owner = QStringLiteral("สำนักงานเขตพื้นที่การศึกษา");
        bank = InsertBank(db, QStringLiteral("111-1-11111-1"), Amount::fromBaht(10000));
        // The key holds the account, the month and the Buddhist year. A test may point it at
        // another month, and item() follows because it reads this member at each call.
        key = {bank, 1, 2568};
    }

    // Adds one entry to the month of the current key and returns its id. The amount is passed as
    // text, as a user would type it; receipt is true for money in and false for money out. A
    // refused save marks the test as failed with the refusal's message but does not stop it.
    int item(const char *cheque, const char *amount, bool receipt, Recorded recorded)
    {
        // The id -1 asks for a new entry; passing an existing id, as the tests below do after
        // Load, changes that entry instead.
        const SaveResult r = rec.Save(key, -1, {QStringLiteral("B"), kStatementDate, QString::fromUtf8(cheque), QLatin1String(amount),
                                                receipt, int(recorded), QStringLiteral("x")});
        EXPECT_TRUE(r.ok) << r.refusal.message.toStdString();
        return r.id;
    }

    // For tests that expect a printed page: any other status fails the test with the report's own
    // message. It uses the January date, so tests of another month or of a refusal call
    // ComposeReport themselves.
    Composed compose(const QString &paper = QStringLiteral("A4"))
    {
        Composed c = ComposeReport(year.dat(), 18, ReconcileParams(key, kStatementDate), paper);
        EXPECT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
        return c;
    }

    // Must stay declared before rec, which is built from year.dat(); members are initialised in
    // the order of declaration.
    TempYear year;
    Reconciliation rec{year.dat()};
    int bank = 0;
    ReconcileKey key;
};

// The statement's 10,000 is led to the register's balance through all four groups: less the
// cheques 700 + 300, less the transfer of 250 that only the bank has, plus the deposit of 400 in
// transit, plus the charge of 35.50, gives 9,185.50.
TEST_F(ReconcileReport, PageShowsEveryGroupAndTheAdjustedBalance)
{
    item("0001", "700", false, Recorded::UnitOnly);     // unpresented cheque
    item("0002", "300", false, Recorded::UnitOnly);
    item("T-5", "250", true, Recorded::BankOnly);       // transfer in not yet recorded
    item("D-1", "400", true, Recorded::UnitOnly);       // deposit in transit
    item("", "35.5", false, Recorded::BankOnly);        // bank charge
    item("0003", "999", false, Recorded::Both);         // cleared: on no group
    // The register's balance comes before the statement's. Swapping them would make the page start
    // from 9,185.50 and miss the register. The second amount also shows that a thousands comma is
    // accepted.
    ASSERT_TRUE(rec.StoreBalances(key, QStringLiteral("กรุงไทย"), QStringLiteral("9185.50"), QStringLiteral("10,000")).ok);

    const Composed c = compose();
    ASSERT_EQ(c.pages.Count(), 1);
    EXPECT_TRUE(OutsideMargins(c).isEmpty()) << OutsideMargins(c).join('\n').toStdString();
    const QStringList texts = PageTexts(c.pages, 1);
    // The list lookup matches whole texts, so 1,000.00 has to stand alone on the page as the sum
    // of cheques 0001 and 0002.
    for (const QString &t : {QStringLiteral("ประเภทกระแสรายวัน   เลขที่บัญชี  111-1-11111-1"),
                             QStringLiteral("ณ  วันที่  ") + ThaiDateText(false, kStatementDate), QStringLiteral("หัก"),
                             QStringLiteral("บวก"), QStringLiteral("เลขที่เช็ค/ใบโอน  0001"), QStringLiteral("1,000.00"),
                             QStringLiteral("250.00"), QStringLiteral("400.00"), QStringLiteral("35.50"), QStringLiteral("10,000.00")})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("เลขที่เช็ค/ใบโอน  0003")));
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("9,185.50")), 2) << "adjusted and register balance";
    // The dashes stand in for a group without items. Each of the four groups has an item here, so
    // none may appear; the next test has four empty groups and expects four.
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("  ---")), 0);
    EXPECT_TRUE(MatchesGolden(c.pages, 1, QStringLiteral("kind18_page1.txt")));
}

// With nothing outstanding on either side, the statement needs no adjustment and one amount must
// appear in all three balance places.
TEST_F(ReconcileReport, EveryItemMarkedByBothSidesShowsStatementEqualToRegister)
{
    // the month's movements, seeded and then all marked as recorded by the bank too
    for (const auto &[date, receive, pay, cheque] : {std::tuple{"25680105", "5000", "0", " "}, std::tuple{"25680110", "0", "1200.25", "77"},
                                                     std::tuple{"25680120", "0.75", "0", " "}}) {
        // Dates are stored as text of Buddhist year, month and day, so 25680105 is 5 January 2025.
        // The amounts are put into the SQL text, while the account, date and cheque number are
        // bound.
        year.db().QueryExecSQL(QStringLiteral("INSERT INTO TB_DEPOSIT (BKID, R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, BALANCE, "
                                              "RESERV, CHECKNO, USECHECK, PAYCHECK) VALUES (?, 1, 0, 'B', ?, 'x', %1, %2, 0, 9, ?, 0, 0)")
                                   .arg(QLatin1String(receive), QLatin1String(pay)),
                               {bank, QString::fromLatin1(date), QString::fromLatin1(cheque)});
    }
    // This row moves no money but carries the balance of 10,000 brought forward. It is dated 1
    // October 2567, before the month, and so must not become an item.
    year.db().QueryExecSQL(QStringLiteral("INSERT INTO TB_DEPOSIT (BKID, R1ID, R2ID, BILLDATE, SCRIPT, RECEIVE, PAY, BALANCE, RESERV, "
                                          "CHECKNO) VALUES (?, 0, 0, '25671001', 'ยอดยกมา', 0, 0, 10000, -1, ' ')"),
                           {bank});
    ReconcileView v;
    // Load has to come after the rows are inserted and before the saves: it turns the month's
    // movements into items and supplies the ids that Save needs.
    ASSERT_TRUE(rec.Load(key, &v).ok);
    ASSERT_EQ(v.items.size(), 3u);
    for (const ChequeItem &c : v.items)
        ASSERT_TRUE(rec.Save(key, c.id, {c.billNo, kStatementDate, c.chequeNo, c.price.toSqlText(), c.receipt, int(Recorded::Both), c.script}).ok);
    const Amount reg = rec.BalanceAtMonthEnd(key);
    // 10,000 + 5,000 - 1,200.25 + 0.75 = 13,800.50.
    EXPECT_EQ(reg, TextToAmount(QStringLiteral("13800.5")));
    // the bank, having every item, states what the register holds
    ASSERT_TRUE(rec.StoreBalances(key, QString(), reg.toSqlText(), reg.toSqlText()).ok);

    const Composed c = compose();
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("13,800.50")), 3) << "statement, adjusted and register";
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("  ---")), 4);
}

// Works backwards from the register: the statement is calculated from one known cheque and one
// known charge, and the report must then find its way back to the register to the last satang.
TEST_F(ReconcileReport, GeneratedMonthWithBankChargeAndUnpresentedChequeIsExplainedExactly)
{
    // A fixed seed and entry count keep the generated month the same from run to run, so a failure
    // can be repeated.
    GenerateOptions g;
    g.entries = 400;
    g.seed = 11;
    GenerateSampleYear(year.dat(), g, nullptr);
    GeneratePayments(year.dat(), g.seed, 40);

    // a month of an account with a cheque paid out
    QSqlQuery q = year.db().OpenQuery(QStringLiteral("SELECT FIRST 1 BKID, BILLDATE, CHECKNO, PAY FROM TB_DEPOSIT WHERE PAY>0 "
                                                     "AND TRIM(CHECKNO)<>'' ORDER BY ID"));
    ASSERT_TRUE(q.next()) << "the sample year wrote no cheque";
    const QString date = q.value(1).toString(), cheque = q.value(2).toString().trimmed();
    const Amount chequeAmount = AmountFromDb(q.value(3));
    // A date such as 25680115 gives month 1 from the two characters at position 4 and year 2568
    // from the first four. From here on item() writes to this account and month, not to those of
    // SetUp.
    key = {q.value(0).toInt(), date.mid(4, 2).toInt(), date.left(4).toInt()};
    // The needed values are already copied out, so the query can be closed before the same
    // database is written to.
    q.finish();

    ReconcileView v;
    ASSERT_TRUE(rec.Load(key, &v).ok);
    ASSERT_GE(v.items.size(), 1u);
    // the bank has everything but that cheque, and took a charge the school has not booked
    bool found = false;
    for (const ChequeItem &c : v.items) {
        // Only the first payment with this number is left outstanding. If the number occurred
        // twice, marking both would put more than chequeAmount in the group and the sums below
        // would not hold.
        const bool outstanding = !found && c.chequeNo == cheque && !c.receipt;
        found = found || outstanding;
        ASSERT_TRUE(rec.Save(key, c.id, {c.billNo, kStatementDate, c.chequeNo, c.price.toSqlText(), c.receipt,
                                         int(outstanding ? Recorded::UnitOnly : Recorded::Both), c.script}).ok);
    }
    ASSERT_TRUE(found);
    const Amount charge = TextToAmount(QStringLiteral("35.50"));
    // Added after the loop, so it keeps its BankOnly mark and is not among the items set to Both.
    item("SC-01", "35.50", false, Recorded::BankOnly);
    const Amount reg = rec.BalanceAtMonthEnd(key);
    // The bank still holds the money of the unpresented cheque, so that is added; the charge has
    // already left the bank, so it is taken off.
    const Amount statement = reg + chequeAmount - charge;
    ASSERT_TRUE(rec.StoreBalances(key, QString(), reg.toSqlText(), statement.toSqlText()).ok);

    // Compose is given the items and both balances directly, so the arithmetic is checked apart
    // from the page layout.
    const ReconcileStatement s = Reconciliation::Compose(rec.Items(key), statement, reg);
    // Group 0 takes payments that only the unit recorded and group 3 payments that only the bank
    // recorded. Exact sums also show that no other item slipped into them.
    EXPECT_EQ(s.groups[0].sum, chequeAmount);
    EXPECT_EQ(s.groups[3].sum, charge);
    EXPECT_EQ(s.adjusted, reg);

    // The first of the month plus one month less one day gives the month's end whatever its
    // length: month 2 of 2568 becomes 1 February 2025, then 1 March, then 28 February.
    const QDate end = QDate(key.year - 543, key.month, 1).addMonths(1).addDays(-1);
    const Composed c = ComposeReport(year.dat(), 18, ReconcileParams(key, end));
    ASSERT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
    const QStringList texts = PageTexts(c.pages);
    EXPECT_TRUE(texts.contains(QStringLiteral("เลขที่เช็ค/ใบโอน  ") + cheque));
    EXPECT_TRUE(texts.contains(QStringLiteral("เลขที่เช็ค/ใบโอน  SC-01")));
    const QString regText = FormatMoney(QString::fromLatin1(kMoneyFormat), reg);
    // Page 0 means all pages. At least two are asked for, not exactly two, because a generated
    // amount may happen to equal the register's balance.
    EXPECT_GE(CountText(c.pages, 0, regText), 2) << "adjusted and register balance: " << regText.toStdString();
}

// Ninety cheques of 10 make a group of 900, so a statement of 1,000 comes down to the register's
// 100.
TEST_F(ReconcileReport, LongListBreaksPagesAndKeepsTheSignatureWhole)
{
    // The numbers run from 100000 to 100089, so all of them begin with 1000, the prefix counted
    // below. The temporary byte array behind constData() lives until the item() call has returned,
    // so the pointer stays valid.
    for (int i = 0; i < 90; ++i)
        item(QStringLiteral("%1").arg(100000 + i).toUtf8().constData(), "10", false, Recorded::UnitOnly);
    ASSERT_TRUE(rec.StoreBalances(key, QString(), QStringLiteral("100"), QStringLiteral("1000")).ok);
    for (const QString &paper : {QStringLiteral("A4"), QStringLiteral("Letter")}) {
        SCOPED_TRACE(paper.toStdString());
        const Composed c = compose(paper);
        ASSERT_GE(c.pages.Count(), 2);
        EXPECT_TRUE(OutsideMargins(c).isEmpty()) << OutsideMargins(c).join('\n').toStdString();
        int items = 0;
        for (int p = 1; p <= c.pages.Count(); ++p)
            for (const QString &t : PageTexts(c.pages, p))
                items += t.startsWith(QStringLiteral("เลขที่เช็ค/ใบโอน  1000"));
        // Counted over all pages, so an item lost at a page break or printed on both sides of it
        // would show up.
        EXPECT_EQ(items, 90);
        // every later page starts with the head of the continued statement
        for (int p = 2; p <= c.pages.Count(); ++p)
            EXPECT_EQ(PageTexts(c.pages, p).value(0), QStringLiteral("งบเทียบยอดเงินฝากธนาคาร  เลขที่บัญชี  111-1-11111-1  (ต่อ)")) << p;
        const int last = c.pages.Count();
        // Both lines of the signature block must be on the last page; a block split by a page
        // break would leave one of them behind.
        EXPECT_EQ(CountText(c.pages, last, QStringLiteral("(ลงชื่อ)")), 1);
        EXPECT_EQ(CountText(c.pages, last, QStringLiteral("ตำแหน่ง")), 1);
        EXPECT_EQ(CountText(c.pages, 0, QStringLiteral("900.00")), 1) << "the group's sum once, on its last item";
        EXPECT_EQ(CountText(c.pages, 0, QStringLiteral("100.00")), 2) << "adjusted and register balance";
    }
}

TEST_F(ReconcileReport, WithoutStoredStatementNothingIsPrinted)
{
    // The month has an item but no balances were stored, which is the case that must end in a
    // message and not in a page.
    item("1", "5", false, Recorded::UnitOnly);
    const Composed c = ComposeReport(year.dat(), 18, ReconcileParams(key, kStatementDate));
    EXPECT_EQ(c.result.status, TReportResult::Failed);
    EXPECT_EQ(c.result.message, ReconcileText::NoStatement());
}

// Runs the real program on a year of its own. One good run comes first, then runs that must each
// fail with their message, and at the end the database is opened again to see that only the good
// run left anything.
TEST(ReconcileCommand, WritesTheStatementAndRefusesBadInputWritingNothing)
{
    TempYear y;
    const int account = InsertBank(y.db(), QStringLiteral("999-9"), Amount::fromBaht(5000));
    InsertMovement(y.db(), account, QStringLiteral("25671001"), Amount(), Amount(), -1, Amount::fromBaht(6000));
    // The 6,000 brought forward less this cheque of 1,000 leaves the register at 5,000.
    const int cheque = InsertMovement(y.db(), account, QStringLiteral("25680115"), Amount(), Amount::fromBaht(1000), 3);
    y.db().QueryExecSQL(QStringLiteral("UPDATE TB_DEPOSIT SET CHECKNO='4455' WHERE ID=?"), {cheque});
    y.db().Disconnect();   // the embedded engine opens a year for one process at a time

    const QString pdf = y.dir() + QStringLiteral("rec.pdf");
    // Starts a new process for each call and returns its exit code with both output streams
    // joined, so a message is found whichever stream it was written to.
    auto run = [&](const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral(QUILLO_CLI), QStringList{"--app-dir", y.dir(), "reconcile"} + args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
    };
    const QString id = QString::number(account);
    // good: the register defaults to the balance at the month's end, 5,000
    auto [code, output] = run({"--account", id, "--month", "1", "--year", "2568", "--statement", "6,000.00", "--pdf", pdf});
    // The statement of 6,000 less the unpresented cheque of 1,000 equals the register's 5,000,
    // hence a difference of 0.00.
    ASSERT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("ผลต่าง: 0.00"))) << output.toStdString();
    EXPECT_EQ(PdfPageCount(pdf), 1);
    // Both sides are reduced to their consonants before comparing, so the title does not have to
    // come out of the PDF mark for mark.
    EXPECT_TRUE(ThaiConsonants(PdfText(pdf)).contains(ThaiConsonants(QStringLiteral("งบเทียบยอดเงินฝากธนาคาร"))));
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("4455")));
    // Without this the file of the good run would still be there and the checks that a refused run
    // writes none would fail.
    QFile::remove(pdf);

    struct Case {
        const char *what;
        QStringList args;
        QString message;
    };
    const Case cases[] = {
        {"statement not a number", {"--account", id, "--month", "2", "--year", "2568", "--statement", "abc", "--pdf", pdf},
         ReconcileText::BadStatement(QStringLiteral("abc"))},
        {"empty statement", {"--account", id, "--month", "2", "--year", "2568", "--statement", "", "--pdf", pdf}, ReconcileText::NoStatement()},
        {"register not a number", {"--account", id, "--month", "2", "--year", "2568", "--statement", "1", "--register", "1x", "--pdf", pdf},
         ReconcileText::BadRegister(QStringLiteral("1x"))},
        {"no such account", {"--account", "999", "--month", "2", "--year", "2568", "--statement", "1", "--pdf", pdf}, ReconcileText::AccountGone()},
        // (February would start with January's cheque, still not presented; nothing is outstanding before May)
        {"month without movements", {"--account", id, "--month", "5", "--year", "2568", "--statement", "1", "--pdf", pdf},
         ReconcileText::NoMovements(5, 2568)},
        // refused before February's list is made or its balances stored
        {"folder missing", {"--account", id, "--month", "2", "--year", "2568", "--statement", "1", "--pdf", "/nonexistent/dir/x.pdf"},
         QStringLiteral("ไม่พบโฟลเดอร์ที่จะบันทึกแฟ้ม \"/nonexistent/dir/x.pdf\"")},
        {"incomplete year", {"--account", id, "--month", "2", "--year", "256", "--statement", "1", "--pdf", pdf}, ReconcileText::BadYear()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto [failed, text] = run(c.args);
        EXPECT_NE(failed, 0);
        EXPECT_TRUE(text.contains(c.message)) << text.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
    }
    // kind 18 belongs to the reconcile command
    QProcess p;
    p.start(QStringLiteral(QUILLO_CLI), {"--app-dir", y.dir(), "--year", "2568", "report", "18", "--pdf", pdf});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_NE(p.exitCode(), 0);

    // Reopened only now that the child processes have ended.
    y.open();
    // The one row is January's cheque; the refused runs for February and May added no list of
    // their own.
    EXPECT_EQ(ScalarInt(y.db(), QStringLiteral("SELECT COUNT(*) FROM TB_CHEQUE")), 1);
    EXPECT_EQ(ScalarInt(y.db(), QStringLiteral("SELECT COUNT(*) FROM TB_CONFIG WHERE ITEMS LIKE 'M02%'")), 0);
    // The balance is kept per account under a key made of month and year, M01 and 2568, and as a
    // plain number without the thousands comma.
    EXPECT_EQ(y.dat().Config().ReadString(QStringLiteral("Check%1").arg(account), QStringLiteral("M012568_1"), QString()),
              QStringLiteral("5000"));
}

}  // namespace
