// What the main window reads: the ledger of an activity with its calculated columns, the
// status text of an entry, the dialog that edits it, the borrowing note and the
// per-activity report menus.
#include "activityreports.h"
#include "datfrm.h"
#include "format.h"
#include "generate.h"
#include "ledgerview.h"
#include "printreport.h"
#include "tempyear.h"

#include <gtest/gtest.h>

static std::string U(const QString &s) { return s.toStdString(); }

TEST(LedgerView, RowsOldestFirstWithCalculatedColumns)
{
    TempYear y;
    TestEntry late;
    late.date = "25671105";
    late.billNo = "B";
    late.receive = late.r4 = Baht(1500);
    InsertEntry(y.db(), late);
    TestEntry early;
    early.flags = 2;
    early.date = "25671001";
    early.billNo = "A";
    early.debt = Baht(200);
    early.match = Baht(1234.5);
    early.cash = Baht(-1434.5);
    InsertEntry(y.db(), early);
    TestEntry other;
    other.r2 = 3;   // another activity
    InsertEntry(y.db(), other);

    const auto lines = LoadLedger(y.db(), 1, 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].billNo, "A");
    EXPECT_EQ(lines[1].billNo, "B");
    LedgerModel m;
    m.Load(lines);
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.columnCount(), 11);
    EXPECT_EQ(U(m.headerData(LedgerModel::TotalMatch, Qt::Horizontal).toString()), "รวมจ่าย");
    auto cell = [&](int row, int col) { return U(m.data(m.index(row, col)).toString()); };
    EXPECT_EQ(cell(0, LedgerModel::Date), "1 ต.ค.67");
    EXPECT_EQ(cell(0, LedgerModel::Debt), "200.00");
    EXPECT_EQ(cell(0, LedgerModel::Match), "1,234.50");
    EXPECT_EQ(cell(0, LedgerModel::TotalMatch), "1,434.50");
    EXPECT_EQ(cell(0, LedgerModel::Cash), "(1,434.50)");
    EXPECT_EQ(cell(0, LedgerModel::Receive), "");   // zero shows empty
    EXPECT_EQ(cell(1, LedgerModel::Date), "5 พ.ย.67");
    EXPECT_EQ(cell(1, LedgerModel::Receive), "1,500.00");
    EXPECT_EQ(m.data(m.index(0, LedgerModel::Cash), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(m.RowOf(lines[1].id), 1);
    EXPECT_EQ(m.RowOf(-5), -1);
}

TEST(LedgerView, BathTextOfAnEntry)
{
    struct Case { double amount; const char *text; };
    const Case cases[] = {
        {1500, "Bath: 1,500.00.-"}, {1500.5, "Bath: 1,500.50"}, {0, "Bath: 0.00.-"},
        {1234567, "Bath: 1,234,567.00.-"}, {-20, "Bath: -20.00.-"}, {-20.25, "Bath: (20.25)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(U(BathText(Baht(c.amount))), c.text) << c.amount;
}

TEST(LedgerView, EditDialogByKind)
{
    using D = EntryDialog;
    struct Case { int flags, reserv1, reserv3; double r4; EntryDialog dialog; };
    const Case cases[] = {
        {1, 0, 0, 100, D::Receipt}, {1, 1, 5, 0, D::Receipt}, {1, 1, 5, 12.5, D::BankInterest}, {2, 0, 0, 0, D::Payment},
        {3, 1, 0, 0, D::BankTransfer}, {4, 0, 0, 0, D::AgencyDeposit}, {4, 1, 0, 0, D::AgencyWithdrawal},
        {5, 0, 0, 0, D::ExpenseRefund}, {6, 0, 0, 0, D::LoanRepayment}, {7, 0, 0, 0, D::None}, {8, 0, 0, 0, D::None},
        {11, 1, 3, 5, D::None}, {12, 1, 0, 5, D::None}, {13, 0, 0, 0, D::None}, {9, 0, 0, 0, D::None},
    };
    for (const Case &c : cases) {
        LedgerLine l;
        l.flags = c.flags;
        l.reserv1 = c.reserv1;
        l.reserv3 = c.reserv3;
        l.reserv4 = Baht(c.r4);
        EXPECT_EQ(int(EditDialogFor(l)), int(c.dialog)) << c.flags << " " << c.reserv3 << " " << c.r4;
    }
    EXPECT_EQ(U(PopupCaption("ลบ", "บจ.1/2568")), "ลบ \"เอกสารเลขที่ บจ.1/2568\"");
}

TEST(LedgerView, BorrowingNoteSumsTheOpenBorrowings)
{
    TempYear y;
    EXPECT_EQ(BorrowingNote(y.db(), 1, 0), "");
    auto borrow = [&](const char *lender, double cash, int flags) {
        y.db().QueryExecSQL("INSERT INTO TB_BDDEBT (R1ID_1, R2ID_1, R1NM_1, R1ID_2, R2ID_2, R1NM_2, CASH, FLAGS) "
                            "VALUES (1, 0, 'x', 2, 0, ?, ?, ?)",
                            {QString::fromUtf8(lender), cash, flags});
    };
    borrow("เงินอุดหนุนปัจจัยพื้นฐาน", 1000, 0);
    borrow("เงินรายได้สถานศึกษา ", 250.5, 0);
    borrow("ปิดแล้ว", 999, 1);   // settled: not counted
    EXPECT_EQ(U(BorrowingNote(y.db(), 1, 0)), "มียอดยืมจาก เงินรายได้สถานศึกษา 1,250.50 บ.");
    EXPECT_EQ(BorrowingNote(y.db(), 1, 4), "");
}

TEST(LedgerView, ActivityReportMenusLeaveOutRevenueAndGuarantee)
{
    TempYear y;
    const YearSettings &s = y.dat().Settings;
    const auto registers = ActivityReportItems(y.db(), s, false);
    const auto categories = ActivityReportItems(y.db(), s, true);
    const qint64 mains = ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_REGIS1");
    ASSERT_EQ(qint64(registers.size()), mains - 2);
    for (const auto &item : registers)
        EXPECT_TRUE(item.caption != "เงินรายได้แผ่นดิน" && item.caption != "เงินรับฝากประกันสัญญา") << U(item.caption);
    EXPECT_EQ(registers[0].kind, 100);
    EXPECT_EQ(categories[0].kind, 10000);
    // main activity 11 carries the seeded sub-activities as a submenu
    const auto it = std::find_if(registers.begin(), registers.end(), [](const ReportMenuItem &i) { return !i.children.empty(); });
    ASSERT_NE(it, registers.end());
    const int firstSub = int(ScalarInt(y.db(), "SELECT MIN(ID) FROM TB_REGIS2 WHERE R1ID=11"));
    EXPECT_EQ(it->kind, 0);
    EXPECT_EQ(it->children[0].kind, 1100 + firstSub);
    const auto cit = std::find_if(categories.begin(), categories.end(), [](const ReportMenuItem &i) { return !i.children.empty(); });
    EXPECT_EQ(cit->children[0].kind, 110000 + firstSub);

    // a sub-activity whose ID does not fit the register encoding (11*100+150 would name
    // activity 12's register) carries its IDs, which the report takes
    y.db().QueryExecSQL("INSERT INTO TB_REGIS2 (ID, R1ID, RNAME, CASH, BANK, GOVEN, FLAGS) VALUES (150, 11, 'wide', 0, 0, 0, 0)");
    const auto again = ActivityReportItems(y.db(), s, false);
    const auto main11 = std::find_if(again.begin(), again.end(), [](const ReportMenuItem &i) { return !i.children.empty(); });
    EXPECT_EQ(main11->children.back().caption, "wide");
    EXPECT_TRUE(IsRegisterKind(main11->children.back().kind));
    EXPECT_EQ(main11->children.back().activity, (TActivityRef{11, 150}));
    const auto againCat = ActivityReportItems(y.db(), s, true);
    const auto cat11 = std::find_if(againCat.begin(), againCat.end(), [](const ReportMenuItem &i) { return !i.children.empty(); });
    EXPECT_EQ(cat11->children.back().kind, 110150);
}

// The register of one activity prints the grid's rows: same entries in the same order,
// the same amounts and running balances, column by column.
TEST(LedgerView, ActivityRegisterRowsAreTheGridsRows)
{
    TempYear y;
    GenerateOptions options;
    options.entries = 300;
    options.seed = 5;
    GenerateSampleYear(y.dat(), options);
    const auto [first, last] = FiscalYearDates(y.year());
    QSqlQuery q = y.db().OpenQuery("SELECT DISTINCT R1ID, R2ID FROM TB_BUDGET");
    std::vector<std::pair<int, int>> activities;
    while (q.next())
        activities.push_back({q.value(0).toInt(), q.value(1).toInt()});
    q.finish();
    ASSERT_GE(activities.size(), 3u);
    for (const auto &[r1, r2] : activities) {
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(r1).arg(r2).toStdString());
        const std::vector<LedgerLine> grid = LoadLedger(y.db(), r1, r2);
        const TActivityRegister reg = ComputeActivityRegister(y.db(), {r1, r2}, first, last);
        ASSERT_EQ(reg.rows.size(), grid.size());
        for (size_t i = 0; i < grid.size(); ++i) {
            const LedgerLine &l = grid[i];
            const TRegisterRow &r = reg.rows[i];
            EXPECT_EQ(r.id, l.id);
            EXPECT_EQ(DateToKey(r.date), l.billDate);
            EXPECT_EQ(r.billNo, l.billNo);
            EXPECT_EQ(r.script, l.script);
            EXPECT_EQ(r.receive, l.receive);
            EXPECT_EQ(r.debt, l.debt);
            EXPECT_EQ(r.match, l.match);
            EXPECT_EQ(r.after, (Funds{l.cash, l.bank, l.goven}));
            // The payment total is the grid's where the entry pays out; a revenue
            // remittance or a loan from another activity repaid pays nothing out here.
            if (l.flags == 2 || l.flags == 5 || l.flags == 6 || l.flags == 14) {
                if (l.debt.isZero() || l.match.isZero() || l.flags == 6)
                    EXPECT_EQ(r.total, l.totalMatch());
            } else {
                EXPECT_EQ(r.total, Amount());
            }
        }
        // and it ends with the activity's stored balances
        if (!reg.months.empty())
            EXPECT_EQ(reg.months.back().toDate.balances, ActivityFunds(y.db(), r2 == 0 ? 1 : 2, r2 == 0 ? r1 : r2));
    }
}

TEST(LedgerView, ActivityReadPageByPageShowsWhatAWholeReadShows)
{
    TempYear y;
    // several pages of rows, many on the same day (same date: ID order) so that ties
    // cross the page boundaries, some on another activity
    TDataUtil::Transaction tx(y.db());
    for (int i = 0; i < 700; ++i) {
        TestEntry e;
        e.date = QStringLiteral("2567%1").arg(1001 + (i * 7) % 29);
        e.billNo = QStringLiteral("B%1").arg(i, i % 5 == 0 ? 12 : 2, 10, QLatin1Char('0'));
        e.flags = i % 3 == 0 ? 2 : 1;
        (e.flags == 2 ? e.match : e.receive) = Baht(i % 17 == 0 ? 123456.75 : 10 + i);
        e.cash = Baht(-i);
        e.r2 = i % 10 == 0 ? 3 : 0;
        InsertEntry(y.db(), e);
    }
    tx.commit();
    const auto whole = LoadLedger(y.db(), 1, 0);
    const int n = int(whole.size());
    ASSERT_EQ(n, 630);
    // each way of reaching a page: by its place from the start or from the end, on from the
    // page before or back from the page after
    const std::vector<std::pair<const char *, std::vector<int>>> walks = {
        {"forward", {0, 128, 256, 384, 512, 629}},
        {"backward", {629, 511, 383, 255, 127, 0}},
        {"jumps", {300, 629, 0, 129, 128, 127, 200, 500}},
    };
    for (const auto &[name, rows] : walks) {
        SCOPED_TRACE(name);
        LedgerModel lazy;
        lazy.LoadActivity(y.db(), 1, 0);
        ASSERT_EQ(lazy.rowCount(), n);
        for (int row : rows)
            lazy.Line(row);
        for (int row = 0; row < n; ++row)   // every row read so far, and the rest on the way
            ASSERT_EQ(lazy.Line(row).id, whole[size_t(row)].id) << row;
        for (int row : {0, 127, 128, n - 1})
            for (int c = 0; c < LedgerModel::ColumnCount; ++c)
                EXPECT_EQ(lazy.data(lazy.index(row, c)).toString(), LedgerModel::CellText(whole[size_t(row)], c)) << row << "/" << c;
    }

    // an entry's row counted in the database, its page read around it by key (at a page's
    // start, in its middle, at its end, the last page), or found among the rows read
    for (int row : {450, 384, 511, 629, 0}) {
        LedgerModel placed;
        placed.LoadActivity(y.db(), 1, 0);
        ASSERT_EQ(placed.RowOf(whole[size_t(row)].id), row);
        for (int r = row / 128 * 128; r < qMin(n, row / 128 * 128 + 128); ++r)
            ASSERT_EQ(placed.Line(r).id, whole[size_t(r)].id) << row << " " << r;
    }
    LedgerModel placed;
    placed.LoadActivity(y.db(), 1, 0);
    placed.Line(450);
    EXPECT_EQ(placed.RowOf(whole[451].id), 451);
    EXPECT_EQ(placed.RowOf(int(ScalarInt(y.db(), "SELECT MIN(ID) FROM TB_BUDGET WHERE R2ID=3"))), -1);
    EXPECT_EQ(placed.RowOf(-5), -1);

    // the shape read with one aggregate query: the count, the amount extremes of the rows,
    // and dates that cover every date listed (the texts come from the rows as read)
    const LedgerShape read = ReadLedgerShape(y.db(), 1, 0), counted = ShapeOf(whole);
    EXPECT_FALSE(read.empty);
    EXPECT_EQ(read.rows, n);
    EXPECT_EQ(read.amounts, counted.amounts);
    for (const QString &date : counted.dates)
        EXPECT_TRUE(read.dates.contains(date)) << U(date);
    EXPECT_TRUE(counted.billNos.contains("B000000000005"));
    EXPECT_TRUE(ReadLedgerShape(y.db(), 4, 0).empty);

    // a row deleted after the rows were counted: scrolling down, the rows after it move up
    // and the last place stays empty
    LedgerModel stale;
    stale.LoadActivity(y.db(), 1, 0);
    y.db().QueryExecSQL("DELETE FROM TB_BUDGET WHERE ID=?", {whole[130].id});
    for (int row = 0; row < n; ++row)
        stale.Line(row);
    EXPECT_EQ(stale.Line(129).id, whole[129].id);
    EXPECT_EQ(stale.Line(130).id, whole[131].id);
    EXPECT_EQ(stale.Line(n - 1).id, 0);
    EXPECT_EQ(stale.Line(n - 2).id, whole[size_t(n) - 1].id);
}
