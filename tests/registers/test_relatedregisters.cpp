// The related-registers viewer: the movement delete against the real engine, the rows of
// each tab, the spreadsheet "Regis data" read back with python3-xlrd, and the dialog
// driven through its controls.
#include "format.h"
#include "guiapp.h"
#include "pagelist.h"
#include "posting.h"
#include "printcontrol.h"
#include "prompt.h"
#include "readback.h"
#include "relatedregisters.h"
#include "shwfrm.h"
#include "sideregisters.h"
#include "tempyear.h"

#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QTabWidget>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <tuple>

namespace {

// Each test builds its own instance with its own year, so rows posted by one test never reach
// another. The ids below stay 0 until account() fills them, so a test that uses bank, loose, owned
// or last has to call it first.
class Related : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests assert exact row counts and list sizes, so these tables must start empty. The
        // name is put into the text because SQL accepts bound parameters for values, not for table
        // names.
        for (const char *table : {"TB_DEPOSIT", "TB_BANK", "TB_DEBT", "TB_GOVEN", "TB_BDDEBT"})
            year.db().QueryExecSQL(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }

    // An account opened with `opening` and three movements posted as entries post them:
    // a receipt of 500 no entry owns, a payment of 200 owned by an entry, a receipt of 100.
    void account()
    {
        // The balance of the account goes 1000, 1500, 1300, 1400 as the four movements are posted
        // in date order. The expected figures in the tests rest on that sequence, so a changed
        // amount or order here changes them too.
        TDataUtil &db = year.db();
        Ledger ledger(year.dat());
        bank = InsertBank(db, QStringLiteral("111-1-11111-1"));
        // The row itself carries neither a receipt nor a payment; the 1000 comes from the posting
        // below. The -1 in the owner's place sets it apart from a loose movement, which has 0
        // there, and from an owned one, which has an entry's id.
        opening = InsertMovement(db, bank, QStringLiteral("25671001"), Amount(), Amount(), -1);
        db.QueryExecSQL(QStringLiteral("UPDATE TB_DEPOSIT SET SCRIPT='ยอดยกมา' WHERE ID=?"), {opening});
        ledger.PostBankMovement(bank, Baht(1000));   // the opening balance
        TestEntry e;
        e.flags = 2;
        e.match = e.r4 = Baht(200);
        // The entry has to exist before the payment is inserted, because its id is what makes that
        // movement owned.
        e.reserv1 = 1;
        const int entry = InsertEntry(db, e);
        loose = InsertMovement(db, bank, QStringLiteral("25671005"), Baht(500), Amount(), 0);
        ledger.PostBankMovement(bank, Baht(500));
        owned = InsertMovement(db, bank, QStringLiteral("25671010"), Amount(), Baht(200), entry);
        // A payment is posted as a negative amount, so 1500 becomes 1300 here.
        ledger.PostBankMovement(bank, Amount() - Baht(200));
        last = InsertMovement(db, bank, QStringLiteral("25671020"), Baht(100), Amount(), 0);
        ledger.PostBankMovement(bank, Baht(100));
    }

    // Two stored figures are compared in these tests: the total on the account's row, read here,
    // and the running balance kept on each movement, read by running(). A deletion has to correct
    // both.
    Amount balance() { return ScalarAmount(year.db(), QStringLiteral("SELECT BALANCE FROM TB_BANK WHERE ID=?"), {bank}); }
    Amount running(int id) { return ScalarAmount(year.db(), QStringLiteral("SELECT BALANCE FROM TB_DEPOSIT WHERE ID=?"), {id}); }
    qint64 movements() { return ScalarInt(year.db(), QStringLiteral("SELECT COUNT(*) FROM TB_DEPOSIT")); }

    // Years are counted in the Buddhist era, 543 ahead of the common one. Year 2568 runs from 1
    // October 2024 to 30 September 2025, and a date key such as 25671005 is 5 October 2024.
    TempYear year{2568};
    int bank = 0, opening = 0, loose = 0, owned = 0, last = 0;
};

TEST_F(Related, DeletingALooseMovementTakesOnlyItsAmountOut)
{
    account();
    // 1000 + 500 - 200 + 100 = 1400. Asserted before the deletion, so that a wrong starting point
    // stops the test instead of showing up as a wrong deletion.
    ASSERT_EQ(balance(), Baht(1400));
    ASSERT_EQ(running(last), Baht(1400));
    RelatedRegisters regs(year.dat());
    const SaveResult r = regs.DeleteMovement(loose);
    ASSERT_TRUE(r.ok) << r.refusal.message.toStdString();
    // 500 lower everywhere after it; the opening balance is kept.
    EXPECT_EQ(balance(), Baht(900));
    // The payment stood at 1300 and the last receipt at 1400; without the 500 they stand at 800
    // and 900. The opening row lies before the deleted one and keeps its 1000.
    EXPECT_EQ(running(owned), Baht(800));
    EXPECT_EQ(running(last), Baht(900));
    EXPECT_EQ(running(opening), Baht(1000));
    EXPECT_EQ(movements(), 3);
}

TEST_F(Related, MovementsThatAreNotLooseAreRefusedAndNothingChanges)
{
    account();
    // A movement whose entry is gone is loose again.
    year.db().QueryExecSQL(QStringLiteral("UPDATE TB_DEPOSIT SET RESERV=987654 WHERE ID=?"), {last});
    RelatedRegisters regs(year.dat());
    // One id for each reason to refuse: a living entry owns the movement, it is the opening
    // balance, or no row has that id.
    const struct {
        int id;
        QString message;
    } refused[] = {
        {owned, RelatedRegisters::OwnedMessage()},
        {opening, RelatedRegisters::OpeningMessage()},
        {424242, RelatedRegisters::GoneMessage()},
    };
    for (const auto &c : refused) {
        const SaveResult r = regs.DeleteMovement(c.id);
        EXPECT_FALSE(r.ok) << c.id;
        EXPECT_EQ(r.refusal.message, c.message);
        // Checked after each refusal rather than once at the end, so a refusal that still changed
        // something is pinned to its own case.
        EXPECT_EQ(balance(), Baht(1400));
        EXPECT_EQ(movements(), 4);
    }
    // The owner 987654 written above matches no entry, so this row is deleted like a loose one:
    // 1400 - 100 = 1300. It must follow the loop, which counts on four movements and a balance of
    // 1400.
    EXPECT_TRUE(regs.DeleteMovement(last).ok);
    EXPECT_EQ(balance(), Baht(1300));
}

TEST_F(Related, TabsShowWhatIsLeftAndWhatWasDrawnBack)
{
    TDataUtil &db = year.db();
    // What is left of this loan is the amount lent less both kinds of settlement: 10000 - 1000 in
    // CASH - 4000 in DOCU = 5000.
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_DEBT (R1ID, R2ID, BILLNO, BILLNO2, BILLDATE, SCRIPT, RECEIVE, CASH, CNUMB, "
                                   "CDATE, DOCU, DNUMB, DDATE, RESERV) VALUES (1, 0, 'P1', 'C1', '25671001', 'ครูสมศรี', 10000, "
                                   "1000, 'R9', '25671101', 4000, 'D9', '', 0)"));
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_GOVEN (R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, WITHDRAWAL, WNUMB, WDATE, "
                                   "FLAGS1, FLAGS2, RESERV) VALUES (1, 0, 'G1', '25671001', 'x', 500, 0, '', '', 1, 0, 0)"));
    // The four deposits cover the ways a row can stand: nothing drawn, 200 of 500 drawn, 500 of
    // 500 drawn without the mark in FLAGS2, and nothing drawn but FLAGS2 set to 1. The last two
    // both count as withdrawn.
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_GOVEN (R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, WITHDRAWAL, WNUMB, WDATE, "
                                   "FLAGS1, FLAGS2, RESERV) VALUES (1, 0, 'G2', '25671002', 'x', 500, 200, 'W2', '25671201', 2, 0, 0)"));
    // drawn back in full, and marked withdrawn
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_GOVEN (R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, WITHDRAWAL, WNUMB, WDATE, "
                                   "FLAGS1, FLAGS2, RESERV) VALUES (1, 0, 'G3', '25671003', 'x', 500, 500, 'W3', '25671202', 0, 0, 0)"));
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_GOVEN (R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, WITHDRAWAL, WNUMB, WDATE, "
                                   "FLAGS1, FLAGS2, RESERV) VALUES (1, 0, 'G4', '25671004', 'x', 500, 0, '', '', 0, 1, 0)"));
    RelatedRegisters regs(year.dat());
    const auto loans = regs.Loans();
    ASSERT_EQ(loans.size(), 1u);
    EXPECT_EQ(loans[0].Left(), Baht(5000));
    EXPECT_EQ(loans[0].dDate, QString());   // not set
    EXPECT_FALSE(loans[0].activity.isEmpty());
    const auto deposits = regs.Deposits();
    ASSERT_EQ(deposits.size(), 4u);
    EXPECT_FALSE(deposits[0].Withdrawn());
    EXPECT_EQ(deposits[0].kind, QStringLiteral("เช็คธนาคาร"));
    // part of it drawn back: still held, as the printed register says
    EXPECT_FALSE(deposits[1].Withdrawn());
    EXPECT_TRUE(deposits[2].Withdrawn());
    EXPECT_TRUE(deposits[3].Withdrawn());
    // The viewer and the printed register must agree on what is still held. The period spans the
    // whole fiscal year so that all four rows are printed, and the comparison goes by position, so
    // both lists have to come in the same order.
    const std::vector<TAgencyDeposit> printed = AgencyDeposits(db, QDate(2024, 10, 1), QDate(2025, 9, 30));
    ASSERT_EQ(printed.size(), deposits.size());
    for (size_t i = 0; i < printed.size(); ++i)
        EXPECT_EQ(printed[i].Withdrawn(), deposits[i].Withdrawn()) << printed[i].billNo.toStdString();
}

// ---- the spreadsheet --------------------------------------------------------------------

TEST_F(Related, EachTabWritesItsSheetAndReadsBack)
{
    REQUIRE_XLRD();
    account();
    QTemporaryDir dir;
    RelatedRegisters regs(year.dat());
    // For each tab, the title expected in the first row of its sheet and the number of column
    // titles expected in the second.
    const struct {
        RegisTab tab;
        const char *title;
        int columns;
    } tabs[] = {
        {RegisTab::Banks, "ยอดคงเหลือบัญชีเงินฝาก", 4},    {RegisTab::Categories, "ยอดคงเหลือตามหมวดรายจ่าย", 3},
        {RegisTab::Loans, "ทะเบียนลูกหนี้เงินยืม", 12},       {RegisTab::Agency, "ทะเบียนส่งฝากต้นสังกัด", 9},
        {RegisTab::Borrowing, "ทะเบียนการยืมเงินระหว่างกิจกรรม", 8},
    };
    for (const auto &t : tabs) {
        // Names the tab in the message of a failing check; without it, failures from different
        // passes of the loop look alike.
        SCOPED_TRACE(t.title);
        const QString path = dir.filePath(QStringLiteral("tab%1.xls").arg(int(t.tab)));
        QString error;
        ASSERT_TRUE(regs.WriteSheet(t.tab, path, &error)) << error.toStdString();
        const QJsonObject r = readBack(path, &error);
        ASSERT_FALSE(r.isEmpty()) << error.toStdString();
        EXPECT_EQ(r["problems"].toArray(), QJsonArray());
        EXPECT_EQ(r["sheet_names"].toArray(), QJsonArray({QStringLiteral("Regis data")}));
        const QJsonArray values = r["values"].toArray();
        EXPECT_EQ(values[0].toArray()[0].toString(), QString::fromUtf8(t.title));
        EXPECT_EQ(values[1].toArray().size(), t.columns);
        // A cell's format takes two lookups: "xfs" gives an index for the row and column, and "xf"
        // holds the formats under that index written as text. A missing index becomes -1, which
        // finds an empty object, so bold then reads as false.
        const auto xfOf = [&](int row, int column) {
            const int index = r["xfs"].toArray()[row].toArray()[column].toInt(-1);
            return r["xf"].toObject()[QString::number(index)].toObject();
        };
        EXPECT_TRUE(xfOf(0, 0)["font"].toObject()["bold"].toBool());
        EXPECT_TRUE(xfOf(1, 0)["font"].toObject()["bold"].toBool());
        EXPECT_NE(xfOf(1, 0)["borders"].toArray(), QJsonArray({0, 0, 0, 0}));
    }
    // The bank tab: the balance as a number in the money pattern.
    QString error;
    // The file the loop wrote for the bank tab, whose enum value is 0. Row 2 is the first row of
    // data, below the title and the column titles.
    const QJsonObject r = readBack(dir.filePath(QStringLiteral("tab0.xls")), &error);
    const QJsonArray row = r["values"].toArray()[2].toArray();
    EXPECT_EQ(row[0].toString(), QStringLiteral("111-1-11111-1"));
    EXPECT_DOUBLE_EQ(row[2].toDouble(), 1400.0);
    const int index = r["xfs"].toArray()[2].toArray()[2].toInt(-1);
    EXPECT_EQ(r["xf"].toObject()[QString::number(index)].toObject()["format"].toString(), QStringLiteral("###,###,###,##0.00"));
}

TEST_F(Related, AnUnwritablePathWritesNothing)
{
    RelatedRegisters regs(year.dat());
    QString error;
    // The folder does not exist, so the file cannot be created. The call has to report this by its
    // result and by a reason in error.
    EXPECT_FALSE(regs.WriteSheet(RegisTab::Categories, QStringLiteral("/nonexistent-folder/x.xls"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(QStringLiteral("/nonexistent-folder/x.xls")));
}

// ---- the dialog ---------------------------------------------------------------------------

TEST_F(Related, ViewerJourney)
{
    account();
    const int second = InsertBank(year.db(), QStringLiteral("222-2-22222-2"), Baht(50));
    // The balance of 50 is given directly on both the account and its movement, so no posting
    // through the ledger is needed for the two to agree.
    InsertMovement(year.db(), second, QStringLiteral("25671003"), Baht(50), Amount(), 0, Baht(50));
    // a loan of the activity with the longest name, settled partly each way, amounts of millions
    year.db().QueryExecSQL(QStringLiteral("INSERT INTO TB_DEBT (R1ID, R2ID, BILLNO, BILLNO2, BILLDATE, SCRIPT, RECEIVE, CASH, CNUMB, "
                                          "CDATE, DOCU, DNUMB, DDATE, RESERV) VALUES (1, 0, 'บจ.123/2568', 'C1', '25671001', "
                                          "'นางสาวสมศรี ใจดีมากที่สุด', 1234567.50, 1000, 'บร.99/2568', '25671101', 400000, "
                                          "'บค.88/2568', '25671102', 0)"));
    ScriptedPrompt prompt;
    TShwFrm f(year.dat());
    int pages = 0;
    QString printedTitle;
    QDate printedFrom;
    TReportHost host;
    // Reports are drawn on a virtual page, so the test needs no printer. The callbacks hold
    // references to the local variables above and may only run while this test body does.
    host.device = [] { return std::make_unique<TVirtualPage>(300, 0.25); };
    host.output = [&](TPrintControl &pc) {
        pages = pc.PageCount();
        for (const TPageOp &op : pc.Pages().Page(1).ops) {
            if (op.kind == TOpKind::Text) {
                printedTitle = op.text;   // the title comes first
                break;
            }
        }
    };
    // Answers the question for the period with the whole fiscal year. printedFrom stays a null
    // date unless this is called, which is how the test later knows that the period was asked for.
    host.askPeriod = [&](bool, QDate &start, QDate &end) {
        start = printedFrom = QDate(2024, 10, 1);
        end = QDate(2025, 9, 30);
        return true;
    };
    f.SetReportHost(host);
    f.show();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("ทะเบียนคุมเงินที่เกี่ยวข้อง"));
    auto *accounts = Child<QTableWidget>(&f, "DBGrid1");
    auto *moves = Child<QTableWidget>(&f, "DBGrid2");
    ASSERT_EQ(accounts->rowCount(), 2);
    EXPECT_EQ(f.SelectedAccount(), bank);
    EXPECT_EQ(moves->rowCount(), 4);
    // The last of the four movements shows the running balance 1400, with a thousands separator
    // and two decimals.
    EXPECT_EQ(moves->item(3, 5)->text(), QStringLiteral("1,400.00"));

    // Another account: its movements.
    f.SelectAccount(second);
    EXPECT_EQ(moves->rowCount(), 1);
    // Back to the first account, because the row numbers used below refer to its movements.
    f.SelectAccount(bank);

    // The owned payment: refused with a message; the loose receipt: asked and deleted.
    prompt.Yes().Yes();
    // The dialog takes a row of the grid, not a movement's id as the register class does. Row 0 is
    // the opening balance, row 1 the loose receipt, row 2 the owned payment.
    f.DeleteMovement(2);
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::ErrorBox), RelatedRegisters::OwnedMessage());
    f.DeleteMovement(1);
    EXPECT_EQ(prompt.Texts(ScriptedPrompt::Question).last(),
              QStringLiteral("ลบ \"M ลว.%1\" ใช่หรือไม่ ?").arg(KeyToThaiDate(QStringLiteral("25671005"))));
    // The grids are filled again after the deletion: one movement fewer, the same account still
    // selected, and its balance down from 1400 to 900.
    EXPECT_EQ(moves->rowCount(), 3);
    EXPECT_EQ(f.SelectedAccount(), bank);
    EXPECT_EQ(accounts->item(0, 2)->text(), QStringLiteral("900.00"));

    // Printing the movements of the account: the option, the period, kind 1.
    prompt.Choose(1);
    Child<QPushButton>(&f, "SpeedButton1")->click();
    EXPECT_GE(pages, 1);
    EXPECT_TRUE(printedTitle.startsWith(QStringLiteral("รายละเอียดฝาก - ถอนบัญชีเงินฝากธนาคาร"))) << printedTitle.toStdString();
    EXPECT_EQ(printedFrom, QDate(2024, 10, 1));

    // Each other tab loads when it is chosen and prints.
    auto *tabs = Child<QTabWidget>(&f, "PageControl1");
    tabs->setCurrentIndex(3);
    EXPECT_EQ(f.CurrentTab(), RegisTab::Agency);
    // Set back to 0 so that the check below proves a new print and does not pass on the count from
    // the one before.
    pages = 0;
    Child<QPushButton>(&f, "SpeedButton1")->click();
    EXPECT_GE(pages, 1);
    EXPECT_TRUE(printedTitle.startsWith(QStringLiteral("บัญชีเงินฝากต้นสังกัด"))) << printedTitle.toStdString();
    // the group captions of the loans and the borrowings stand above their column titles,
    // and every row of the grid is a row of the register
    for (auto [tab, name, rows] : {std::tuple{2, "StringGrid1", RelatedRegisters(year.dat()).Loans().size()},
                                   std::tuple{4, "StringGrid3", RelatedRegisters(year.dat()).Borrowings().size()}}) {
        tabs->setCurrentIndex(tab);
        // Lets the pending layout and show events run; the positions compared below are not
        // settled before that.
        QApplication::processEvents();
        auto *grid = Child<QTableWidget>(&f, name);
        // The expected counts come from registers opened separately on the same year. No borrowing
        // is inserted in this test, so the group captions must also be visible above an empty
        // grid.
        EXPECT_EQ(size_t(grid->rowCount()), rows) << name;
        // The search starts at the grid's own parent because more than one tab has a widget with
        // this name.
        auto *groups = grid->parentWidget()->findChild<QWidget *>(QStringLiteral("GroupHeader"));
        ASSERT_NE(groups, nullptr) << name;
        EXPECT_TRUE(groups->isVisible()) << name;
        // Both points are converted to the coordinates of the form, so the lower edge of the
        // captions can be compared with the upper edge of the grid.
        EXPECT_LE(groups->mapTo(&f, QPoint(0, groups->height())).y(), grid->mapTo(&f, QPoint(0, 0)).y()) << name;
    }
    // the loans fit the window a 1024x768 screen gives it, long activity names included:
    // they wrap in their column, the figures stay on the screen
    tabs->setCurrentIndex(2);
    f.resize(980, 600);
    QApplication::processEvents();
    {
        auto *loans = Child<QTableWidget>(&f, "StringGrid1");
        // An empty grid could fit the window without proving anything, so a loan must be there
        // before the width is judged.
        ASSERT_GT(loans->rowCount(), 0);
        // A scroll bar whose maximum is 0 has nowhere to scroll, so the columns fit the visible
        // width. The next check keeps that fit from being reached by squeezing the first column
        // below the width of the sample text.
        EXPECT_EQ(loans->horizontalScrollBar()->maximum(), 0);
        EXPECT_GE(loans->columnWidth(0), loans->fontMetrics().horizontalAdvance(QStringLiteral("เงินอุดหนุน")));
    }

    // Export: the file named in the save dialog, then the message.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("regis.xls"));
    // The file name is queued before the click, because the save dialog asks for it while the
    // click is still being handled.
    prompt.Text(path);
    Child<QPushButton>(&f, "SpeedButton3")->click();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::InfoBox), QStringLiteral("บันทึกลง \"%1\" เสร็จแล้ว").arg(path));
    // An unwritable one: the reason, nothing written.
    prompt.Text(QStringLiteral("/nonexistent-folder/regis.xls"));
    Child<QPushButton>(&f, "SpeedButton3")->click();
    EXPECT_TRUE(prompt.LastText(ScriptedPrompt::ErrorBox).contains(QStringLiteral("/nonexistent-folder/regis.xls")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/nonexistent-folder/regis.xls")));
    EXPECT_EQ(prompt.Unanswered(), 0);
}

} // namespace
