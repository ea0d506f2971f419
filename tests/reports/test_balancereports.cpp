// The balance summaries and the safekeeping record on a small year whose every figure is
// known, and on large years that need several pages, on A4 and letter paper.
#include "balancereports.h"
#include "datfrm.h"
#include "format.h"
#include "reportfixture.h"
#include "tempyear.h"

#include <gtest/gtest.h>

namespace {

const QString kAccountA = QStringLiteral("111-1-11111-1");
const QString kAccountB = QStringLiteral("222-2-22222-2");

void insertMain(TDataUtil &db, int id, const QString &name, Amount cash = {}, Amount bank = {}, Amount goven = {})
{
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_REGIS1 (ID, RNAME, CASH, BANK, GOVEN, FLAGS) VALUES (?, ?, %1, %2, %3, 0)")
                        .arg(cash.toSqlText(), bank.toSqlText(), goven.toSqlText()),
                    {id, name});
}

void insertSub(TDataUtil &db, int id, int r1, const QString &name, Amount cash = {}, Amount bank = {}, Amount goven = {})
{
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_REGIS2 (ID, R1ID, RNAME, CASH, BANK, GOVEN, FLAGS) VALUES (?, ?, ?, %1, %2, %3, 0)")
                        .arg(cash.toSqlText(), bank.toSqlText(), goven.toSqlText()),
                    {id, r1, name});
}

int insertBank(TDataUtil &db, const QString &bacc, const QString &bname, Amount balance)
{
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_BANK (BACC, BNAME, BALANCE, FLAGS) VALUES (?, ?, %1, 0)").arg(balance.toSqlText()),
                    {bacc, bname});
    return int(db.LastID(QStringLiteral("TB_BANK")));
}

TestEntry opening(int r1, int r2, const QString &date, Amount cash, Amount bank = {}, Amount goven = {})
{
    TestEntry e;
    e.r1 = r1;
    e.r2 = r2;
    e.flags = 7;
    e.date = date;
    e.cash = cash;
    e.bank = bank;
    e.goven = goven;
    return e;
}

// A cash receipt whose stored running balance is runningCash.
TestEntry receipt(int r1, int r2, const QString &date, Amount amount, Amount runningCash)
{
    TestEntry e;
    e.r1 = r1;
    e.r2 = r2;
    e.flags = 1;
    e.date = date;
    e.receive = e.r4 = amount;
    e.cash = runningCash;
    return e;
}

class BalanceReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        TDataUtil &db = year.db();
        for (const char *table : {"TB_REGIS2", "TB_REGIS1", "TB_MATH", "TB_BUDGET", "TB_DEPOSIT", "TB_BANK"})
            db.QueryExecSQL(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        YearSettings &s = year.dat().Settings;
        s.Company = QStringLiteral("โรงเรียนบ้านหนองบัว");
        s.Owner = QStringLiteral("สำนักงานเขตพื้นที่การศึกษา");
        s.BossName = QStringLiteral("นายสมชาย ใจดี");
    }

    // The small year: four main activities, one of them with three sub-activities, two
    // bank accounts, two expense categories, opening entries and a few receipts.
    void smallYear()
    {
        TDataUtil &db = year.db();
        insertMain(db, 1, QStringLiteral("เงินอุดหนุนรายหัว"), Baht(1800), Baht(20000.5));
        insertMain(db, 2, QStringLiteral("เงินรายได้สถานศึกษา"), Baht(700), Baht(300), Baht(1000));
        insertMain(db, 3, QStringLiteral("เงินอาหารกลางวัน"));
        insertMain(db, 4, QStringLiteral("เงินภาษีหัก ณ ที่จ่าย"), Baht(400));
        insertSub(db, 1, 2, QStringLiteral("บริจาค"), Baht(500), Baht(300));
        insertSub(db, 2, 2, QStringLiteral("ระดมทรัพยากร"), Baht(200), Amount(), Baht(1000));
        insertSub(db, 3, 2, QStringLiteral("ค่าอาหาร"));
        db.QueryExecSQL(QStringLiteral("INSERT INTO TB_MATH (ID, MNAME, BALANCE, FLAGS) VALUES (1, 'ค่าวัสดุ', 1234.5, 0)"));
        db.QueryExecSQL(QStringLiteral("INSERT INTO TB_MATH (ID, MNAME, BALANCE, FLAGS) VALUES (2, 'ค่าสาธารณูปโภค', 0, 0)"));
        const int bankA = insertBank(db, kAccountA, QStringLiteral("ธนาคารเอ"), Baht(5000));
        const int bankB = insertBank(db, kAccountB, QStringLiteral("ธนาคารบี"), Baht(20000.5));

        // Activity 1: a receipt on 5 October entered before the opening entry, which the
        // officer dated 15 October; a receipt after the safekeeping date.
        const int early = InsertEntry(db, receipt(1, 0, QStringLiteral("25671005"), Baht(500), Baht(1500)));
        const int open1 = InsertEntry(db, opening(1, 0, QStringLiteral("25671015"), Baht(1000), Baht(20000.5)));
        InsertEntry(db, receipt(1, 0, QStringLiteral("25671025"), Baht(300), Baht(1800)));
        // Its first movement is in account A; the opening entry's own movement in B.
        InsertMovement(db, bankA, QStringLiteral("25671001"), Baht(5000), Amount(), early);
        InsertMovement(db, bankB, QStringLiteral("25671015"), Baht(20000.5), Amount(), open1);

        // Activity 2 by sub-activity: 1 has no opening entry, 2 opens with cash only,
        // 3 opens with a bank balance and no movement anywhere.
        InsertEntry(db, receipt(2, 1, QStringLiteral("25671010"), Baht(500), Baht(500)));
        InsertEntry(db, opening(2, 2, QStringLiteral("25671001"), Baht(300)));
        TestEntry pay = receipt(2, 2, QStringLiteral("25671012"), Amount(), Baht(200));
        pay.flags = 2;
        pay.match = pay.r4 = Baht(100);
        InsertEntry(db, pay);
        InsertEntry(db, opening(2, 3, QStringLiteral("25671001"), Amount(), Baht(100)));

        // Activity 3 holds nothing; activity 4 has a receipt and, entered after it on the
        // same day, its opening entry.
        InsertEntry(db, receipt(3, 0, QStringLiteral("25671003"), Amount(), Amount()));
        InsertEntry(db, receipt(4, 0, QStringLiteral("25671001"), Baht(300), Baht(400)));
        InsertEntry(db, opening(4, 0, QStringLiteral("25671001"), Baht(100)));
    }

    static ReportParams onDay(const QDate &d)
    {
        ReportParams p;
        p.StartDate = p.EndDate = d;
        return p;
    }

    TempYear year{2568};
};

// ---- the small year, page by page ---------------------------------------------------------

TEST_F(BalanceReports, EachKindComposesAsExpected)
{
    smallYear();
    const struct {
        int kind;
        const char *golden;
    } cases[] = {
        {0, "kind0_page1.txt"}, {4, "kind4_page1.txt"}, {8, "kind8_page1.txt"},
        {10, "kind10_page1.txt"}, {12, "kind12_page1.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const Composed r = ComposeReport(year.dat(), c.kind, onDay(QDate(2024, 10, 20)), QStringLiteral("A4"),
                                         QStringLiteral("นางสาวมาลี รักเรียน"));
        ASSERT_EQ(r.result.status, TReportResult::Printed) << r.result.message.toStdString();
        ASSERT_EQ(r.pages.Count(), 1);
        EXPECT_TRUE(MatchesGolden(r.pages, 1, QString::fromLatin1(c.golden)));
        EXPECT_TRUE(OutsideMargins(r).isEmpty()) << OutsideMargins(r).join('\n').toStdString();
    }
}

TEST_F(BalanceReports, BalanceSummaryNumbersLinesAndTotalsMainActivitiesOnly)
{
    smallYear();
    const Composed r = ComposeReport(year.dat(), 8);
    const QStringList texts = PageTexts(r.pages);
    for (const char *line : {"1.  เงินอุดหนุนรายหัว", "2.  เงินรายได้สถานศึกษา", "     2.1  บริจาค",
                             "     2.2  ระดมทรัพยากร", "     2.3  ค่าอาหาร", "3.  เงินอาหารกลางวัน"})
        EXPECT_EQ(texts.count(QString::fromUtf8(line)), 1) << line;
    // Grand totals: 1,800 + 700 + 400 cash; the sub-activities' 500 and 200 are inside
    // their main activity's 700 and are not added again.
    const int total = int(texts.indexOf(QStringLiteral("รวมทั้งสิ้น")));
    ASSERT_GE(total, 0);
    EXPECT_EQ(texts.mid(total + 1, 4),
              (QStringList{"2,900.00", "20,300.50", "1,000.00", "24,200.50"}));
}

TEST_F(BalanceReports, OpeningEntriesNameTheAccountOfTheirOwnMovement)
{
    smallYear();
    const Composed r = ComposeReport(year.dat(), 10);
    const QStringList texts = PageTexts(r.pages);
    // Activity 1's first movement is in account A; its opening entry wrote the one in B.
    const int row1 = int(texts.indexOf(QStringLiteral("เงินอุดหนุนรายหัว")));
    ASSERT_GE(row1, 0);
    EXPECT_EQ(texts.mid(row1, 4), (QStringList{"เงินอุดหนุนรายหัว", "1,000.00", kAccountB + " : ธนาคารบี", "20,000.50"}));
    EXPECT_FALSE(texts.join('|').contains(kAccountA));
    // The main activity's name once, right above its first sub-activity with an opening
    // entry; a row without bank money has no bank text; one with bank money and no
    // movement says so.
    EXPECT_EQ(texts.count(QStringLiteral("เงินรายได้สถานศึกษา")), 1);
    const int main2 = int(texts.indexOf(QStringLiteral("เงินรายได้สถานศึกษา")));
    EXPECT_EQ(texts.mid(main2 + 1, 3), (QStringList{"     - ระดมทรัพยากร", "300.00", "     - ค่าอาหาร"}));
    EXPECT_EQ(texts.mid(main2 + 4, 2), (QStringList{"ไม่พบข้อมูล", "100.00"}));
    EXPECT_FALSE(texts.contains(QStringLiteral("     - บริจาค")));
    EXPECT_FALSE(texts.contains(QStringLiteral("เงินอาหารกลางวัน")));   // no opening entry
    EXPECT_EQ(texts.mid(texts.indexOf(QStringLiteral("เงินภาษีหัก ณ ที่จ่าย")), 2),
              (QStringList{"เงินภาษีหัก ณ ที่จ่าย", "100.00"}));
}

TEST_F(BalanceReports, OpeningEntryWithoutMovementOfItsOwnFallsBackToTheActivitysFirst)
{
    TDataUtil &db = year.db();
    insertMain(db, 1, QStringLiteral("เงินอุดหนุนรายหัว"));
    const int bankA = insertBank(db, kAccountA, QStringLiteral("ธนาคารเอ"), Baht(100));
    InsertEntry(db, opening(1, 0, QStringLiteral("25671001"), Amount(), Baht(100)));
    InsertMovement(db, bankA, QStringLiteral("25671002"), Baht(100), Amount(), 0);
    const QStringList texts = PageTexts(ComposeReport(year.dat(), 10).pages);
    EXPECT_TRUE(texts.contains(kAccountA + QStringLiteral(" : ธนาคารเอ"))) << texts.join('|').toStdString();
}

TEST_F(BalanceReports, EmptyListsPrintTheHeadAndAnEmptyTotal)
{
    for (int kind : {0, 4, 8}) {
        SCOPED_TRACE(kind);
        const Composed r = ComposeReport(year.dat(), kind);
        ASSERT_EQ(r.pages.Count(), 1);
        const QStringList texts = PageTexts(r.pages);
        const int total = int(texts.indexOf(QStringLiteral("รวมทั้งสิ้น")));
        ASSERT_GE(total, 0);
        EXPECT_EQ(texts.size(), total + 2) << texts.join('|').toStdString();   // then only the page number
    }
}

// ---- the safekeeping record --------------------------------------------------------------

TEST_F(BalanceReports, CashAsOfIsTheLastRunningBalanceNotTheOpeningEntry)
{
    smallYear();
    const struct {
        const char *key;
        double main1, sub1, sub2, main4;
    } cases[] = {
        {"25670930", 1000, 0, 300, 100},    // before every entry: the opening balances
        {"25671005", 1500, 0, 300, 400},    // activity 1's receipt dated before its opening entry
        {"25671020", 1500, 500, 200, 400},  // the opening entry dated 15 October is no movement
        {"25671031", 1800, 500, 200, 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        const auto cash = CashAsOf(year.db(), QString::fromLatin1(c.key));
        const auto at = [&](int r1, int r2) {
            const auto it = cash.find({r1, r2});
            return it == cash.end() ? Amount() : it->second;
        };
        EXPECT_EQ(at(1, 0), Baht(c.main1));
        EXPECT_EQ(at(2, 1), Baht(c.sub1));
        EXPECT_EQ(at(2, 2), Baht(c.sub2));
        EXPECT_EQ(at(4, 0), Baht(c.main4));
    }
}

TEST_F(BalanceReports, SafekeepingMainLineIsTheSumOfItsSubActivitiesAndTheTotalCountsItOnce)
{
    smallYear();
    const Composed r = ComposeReport(year.dat(), 12, onDay(QDate(2024, 10, 20)), QStringLiteral("A4"),
                                     QStringLiteral("นางสาวมาลี รักเรียน"));
    const QStringList texts = PageTexts(r.pages);
    const auto after = [&](const QString &text) { return texts.value(int(texts.indexOf(text)) + 1); };
    EXPECT_EQ(after(QStringLiteral("1.   เงินอุดหนุนรายหัว")), QStringLiteral("1,500.00"));
    EXPECT_EQ(after(QStringLiteral("2.   เงินรายได้สถานศึกษา")), QStringLiteral("700.00"));
    EXPECT_EQ(after(QStringLiteral("    2.1   บริจาค")), QStringLiteral("500.00"));
    EXPECT_EQ(after(QStringLiteral("    2.2   ระดมทรัพยากร")), QStringLiteral("200.00"));
    EXPECT_EQ(after(QStringLiteral("3.   เงินภาษีหัก ณ ที่จ่าย")), QStringLiteral("400.00"));
    // Activities without cash on the day are left out: activity 3 and sub-activity 2.3.
    EXPECT_FALSE(texts.join('|').contains(QStringLiteral("เงินอาหารกลางวัน")));
    EXPECT_FALSE(texts.join('|').contains(QStringLiteral("ค่าอาหาร")));
    // 1,500 + 700 + 400: the sub-activity lines are not added again.
    EXPECT_EQ(after(QStringLiteral("รวมทั้งสิ้น")), QStringLiteral("2,600.00"));
    EXPECT_TRUE(texts.contains(QStringLiteral("=") + BahtText(Baht(2600))));
    EXPECT_TRUE(texts.join('|').contains(QStringLiteral("ข้าพเจ้าได้รับเงินจำนวน    2,600.00    บาท")));
    EXPECT_TRUE(texts.contains(QStringLiteral("(นายสมชาย ใจดี)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("(นางสาวมาลี รักเรียน)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("วันที่  20 ตุลาคม 2567")));
}

TEST_F(BalanceReports, SafekeepingWithNothingListedStillPrintsTheSignatures)
{
    insertMain(year.db(), 1, QStringLiteral("เงินอุดหนุนรายหัว"));
    const Composed r = ComposeReport(year.dat(), 12, onDay(QDate(2024, 10, 20)));
    const QStringList texts = PageTexts(r.pages);
    EXPECT_FALSE(texts.contains(QStringLiteral("1.   เงินอุดหนุนรายหัว")));
    EXPECT_EQ(texts.count(QStringLiteral("ลงชื่อ")), 2);
    EXPECT_TRUE(texts.contains(QStringLiteral("หัวหน้าสถานศึกษา")));
    EXPECT_TRUE(texts.contains(QStringLiteral("เจ้าหน้าที่การเงิน")));
    EXPECT_TRUE(texts.contains(QStringLiteral("=ศูนย์")));
}

TEST_F(BalanceReports, TheWidestAmountsStandAtTheRowsSizeAndHeadingsStayWhole)
{
    // The widest amount of the one-inch columns in every amount cell of a row and of the
    // total, and under a heading of its own.
    const Amount widest = Amount::fromUnits(9999999999900);   // 999,999,999.99
    insertMain(year.db(), 1, QStringLiteral("เงินอุดหนุนรายหัว"), widest);
    insertMain(year.db(), 2, QStringLiteral("เงินรายได้สถานศึกษา"));
    insertSub(year.db(), 1, 2, QStringLiteral("บริจาค"), Amount(), widest);
    insertSub(year.db(), 2, 2, QStringLiteral("ระดมทรัพยากร"), Amount(), Amount(), widest);
    for (const QString &paper : {QStringLiteral("A4"), QStringLiteral("Letter")}) {
        SCOPED_TRACE(paper.toStdString());
        const Composed r = ComposeReport(year.dat(), 8, {}, paper);
        ASSERT_EQ(r.result.status, TReportResult::Printed);
        int amounts = 0;
        for (const TPageOp &op : r.pages.Page(1).ops) {
            if (op.text == QStringLiteral("999,999,999.99")) {
                ++amounts;
                EXPECT_EQ(r.pages.Font(op.font).size, 14);   // the row's size, not a smaller one
            }
            // Headings on one line, never broken inside a word.
            if (op.text == QStringLiteral("ส่วนราชการ") || op.text == QStringLiteral("ธนาคาร"))
                EXPECT_EQ(op.kind, TOpKind::Text) << op.text.toStdString();
        }
        EXPECT_EQ(amounts, 8);   // three rows of two cells, the total of two
        EXPECT_TRUE(OutsideMargins(r).isEmpty()) << OutsideMargins(r).join('\n').toStdString();
    }
}

TEST_F(BalanceReports, SafekeepingWordsBreakOnlyBetweenWords)
{
    const Amount total = Amount::fromUnits(777777777700);   // 77,777,777.77
    insertMain(year.db(), 1, QStringLiteral("เงินอุดหนุนรายหัว"));
    InsertEntry(year.db(), opening(1, 0, QStringLiteral("25671001"), total));
    const Composed r = ComposeReport(year.dat(), 12, onDay(QDate(2024, 10, 20)));
    ASSERT_EQ(r.result.status, TReportResult::Printed);
    const QStringList texts = PageTexts(r.pages);
    const int label = texts.indexOf(QStringLiteral("จำนวนเงิน (ตัวอักษร)  ="));
    ASSERT_GE(label, 0);
    // The lines of words follow the label; each ends where a word ends.
    QStringList ends;
    QString joined = QStringLiteral("=");
    for (const QString &word : BahtWords(total))
        ends << (joined += word);
    QString shown;
    int lines = 0;
    for (int i = label + 1; i < texts.size() && ends.last().startsWith(shown + texts[i]); ++i) {
        shown += texts[i];
        ++lines;
        EXPECT_TRUE(ends.contains(shown)) << shown.toStdString();
    }
    EXPECT_EQ(shown, ends.last());
    EXPECT_GE(lines, 2);   // too long for one line of its column
    for (const TPageOp &op : r.pages.Page(1).ops) {
        if (op.text.contains(QStringLiteral("สตางค์")))
            EXPECT_EQ(op.kind, TOpKind::Text);   // placed whole, not wrapped by the toolkit
    }
}

TEST_F(BalanceReports, SafekeepingKeepsItsLastRowOnThePageOfTheTotal)
{
    // However many lines the list has, the total and its words never stand under a
    // repeated head without a row.
    TDataUtil &db = year.db();
    int listed = 0;
    int overPages = 0;
    for (int n = 1; n <= 70; ++n) {
        insertMain(db, n, QStringLiteral("แถว %1").arg(n));
        InsertEntry(db, opening(n, 0, QStringLiteral("25671001"), Baht(1000 + n)));
        if (n < 30)
            continue;
        const Composed r = ComposeReport(year.dat(), 12, onDay(QDate(2024, 10, 20)));
        ASSERT_EQ(r.result.status, TReportResult::Printed);
        for (int p = 1; p <= r.pages.Count(); ++p) {
            const QStringList page = PageTexts(r.pages, p);
            if (!page.contains(QStringLiteral("รวมทั้งสิ้น")))
                continue;
            ++listed;
            if (p > 1)
                ++overPages;
            EXPECT_TRUE(page.contains(QStringLiteral("%1.   แถว %1").arg(n))) << "rows " << n << ", page " << p;
        }
    }
    EXPECT_EQ(listed, 41);
    EXPECT_GT(overPages, 0);   // the list did run over pages
}

// ---- long reports: paging, repeated heads, A4 and letter ------------------------------------

// Fills the year with n rows of what the kind lists, each carrying the text "แถว <i>".
void fillRows(TDataUtil &db, int kind, int n)
{
    TDataUtil::Transaction tx(db);
    if (kind == 0) {
        for (int i = 1; i <= n; ++i)
            insertBank(db, QStringLiteral("%1-0-00000-0").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("แถว %1").arg(i),
                       Baht(1000000 + i));
    } else if (kind == 4) {
        for (int i = 1; i <= n; ++i)
            db.QueryExecSQL(QStringLiteral("INSERT INTO TB_MATH (ID, MNAME, BALANCE, FLAGS) VALUES (?, ?, 12345678.9, 0)"),
                            {i, QStringLiteral("แถว %1").arg(i)});
    } else {
        // Main activities with two sub-activities each; every sub-activity has an
        // opening entry and cash on the day.
        int sub = 0;
        for (int i = 1; i <= n; ++i) {
            insertMain(db, i, QStringLiteral("แถว %1 กิจกรรมหลักที่มีชื่อยาวพอสมควรสำหรับการทดสอบการตัดบรรทัด").arg(i),
                       Baht(-9876543.21), Baht(98765432.1), Baht(1000));
            for (int k = 0; k < 2; ++k) {
                ++sub;
                insertSub(db, sub, i, QStringLiteral("ย่อย %1").arg(sub), Baht(500), Baht(1000000), Baht(1));
                InsertEntry(db, opening(i, sub, QStringLiteral("25671001"), Baht(1234567.89), Baht(7654321.5), Baht(10)));
            }
        }
    }
    tx.commit();
}

TEST_F(BalanceReports, LongReportsGoOnOverPagesWithTheHeadOnEachAndFitA4AndLetter)
{
    const struct {
        int kind;
        int rows;
        const char *head;   // the first caption of the table head
    } cases[] = {
        {0, 60, "เลขบัญชีธนาคาร"}, {4, 60, "ที่"}, {8, 25, "รายการ"}, {10, 25, "กิจกรรมหลัก/กิจกรรมย่อย"},
        {12, 25, "รายการ"},
    };
    for (const auto &c : cases) {
        SetUp();
        fillRows(year.db(), c.kind, c.rows);
        for (const QString &paper : {QStringLiteral("A4"), QStringLiteral("Letter")}) {
            SCOPED_TRACE(QStringLiteral("kind %1 on %2").arg(c.kind).arg(paper).toStdString());
            const Composed r = ComposeReport(year.dat(), c.kind, onDay(QDate(2024, 10, 20)), paper);
            ASSERT_EQ(r.result.status, TReportResult::Printed);
            ASSERT_GE(r.pages.Count(), 2);
            for (int p = 1; p <= r.pages.Count(); ++p) {
                // Every page of the table has its head; the signatures of kind 12 may
                // stand on a page of their own.
                const QString page = PageTexts(r.pages, p).join('|');
                const bool table = page.contains(QStringLiteral("แถว")) || page.contains(QStringLiteral("รวมทั้งสิ้น"));
                EXPECT_EQ(CountText(r.pages, p, QString::fromUtf8(c.head)), table ? 1 : 0) << "page " << p;
                EXPECT_EQ(CountText(r.pages, p, QStringLiteral("หน้า %1").arg(p)), 1);
            }
            // Every row once, in order, and the total once, on the last page.
            const QStringList texts = PageTexts(r.pages);
            int last = -1;
            for (int i = 1; i <= c.rows; ++i) {
                const QString tag = QStringLiteral("แถว %1").arg(i);
                int at = -1, count = 0;
                for (int t = 0; t < texts.size(); ++t) {
                    if (texts[t] == tag || texts[t].contains(tag + QLatin1Char(' ')) || texts[t].endsWith(tag)) {
                        at = t;
                        ++count;
                    }
                }
                EXPECT_EQ(count, 1) << tag.toStdString();
                EXPECT_GT(at, last) << tag.toStdString();
                last = at;
            }
            if (c.kind != 10) {
                EXPECT_EQ(texts.count(QStringLiteral("รวมทั้งสิ้น")), 1);
                EXPECT_GT(texts.indexOf(QStringLiteral("รวมทั้งสิ้น")), last);
            }
            if (c.kind == 8 || c.kind == 12) {
                // Sub-activity lines stay in italics across page breaks.
                for (int p = 1; p <= r.pages.Count(); ++p) {
                    for (const TPageOp &op : r.pages.Page(p).ops) {
                        if (op.text.contains(QStringLiteral("ย่อย"))) {
                            EXPECT_TRUE(r.pages.Font(op.font).style & fsItalic) << op.text.toStdString();
                        }
                    }
                }
            }
            const QStringList outside = OutsideMargins(r);
            EXPECT_TRUE(outside.isEmpty()) << outside.mid(0, 10).join('\n').toStdString();
        }
    }
}

}  // namespace
