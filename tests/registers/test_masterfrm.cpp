// The master-list dialogs driven through their controls: list and edit modes, add, open,
// save, the delete question and its refusal, and a refused name.
#include "guiapp.h"
#include "masterfrm.h"
#include "prompt.h"
#include "tempyear.h"
#include "uihelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

namespace {

// Gives gtest UTF-8 text, so Thai strings compare with the literals here and print readably on
// failure.
std::string U(const QString &s) { return s.toStdString(); }

QString Cell(QTableView *grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

// Exact match on the first column; -1 means no such row, which the tests use to show that a name
// is gone.
int RowOfText(QTableView *grid, const QString &text)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (Cell(grid, r, 0) == text)
            return r;
    return -1;
}

// The row is scrolled into view first: its rectangle is in viewport coordinates, and a click
// computed for a row outside the visible part would miss it.
void DoubleClickRow(QTableView *grid, int row)
{
    grid->setCurrentIndex(grid->model()->index(row, 0));
    grid->scrollTo(grid->model()->index(row, 0));
    const QRect r = grid->visualRect(grid->model()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());   // the press that a double-click completes
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

// BitBtn1 and BitBtn2 change meaning with the mode: add and delete in the list, save and cancel
// while editing. The pointers add and second therefore trigger different actions depending on what
// came before, so the order of the clicks matters.
TEST(MasterDialogs, ActivityListAddEditDeleteThroughTheControls)
{
    TempYear y;
    ScriptedPrompt prompt;
    const int firstSub = int(ScalarInt(y.db(), "SELECT MIN(ID) FROM TB_REGIS2 WHERE R1ID=11"));
    TRegFrm f(y.dat(), 11, firstSub);
    f.show();
    auto *grid = Child<QTableView>(&f, "DBGrid1");
    auto *add = Child<QPushButton>(&f, "BitBtn1");
    auto *second = Child<QPushButton>(&f, "BitBtn2");
    auto *close = Child<QPushButton>(&f, "BitBtn3");
    EXPECT_EQ(U(f.windowTitle()), "บัญชีรายการชื่อกิจกรรม");
    EXPECT_TRUE(Child<QLabel>(&f, "Label6")->text().startsWith("11..")); // the main activity in the header
    EXPECT_EQ(f.CursorId(), firstSub);
    EXPECT_EQ(U(add->text()), "เพิ่ม");
    EXPECT_EQ(U(second->text()), "ลบ");
    EXPECT_TRUE(close->isVisible());

    // add
    add->click();
    EXPECT_EQ(f.Mode(), TMasterFrm::EditMode);
    EXPECT_EQ(U(add->text()), "บันทึก");
    EXPECT_EQ(U(second->text()), "ยกเลิก");
    EXPECT_FALSE(close->isVisible());
    Child<QLineEdit>(&f, "Edit1")->setText("ทัศนศึกษา");
    Child<QLineEdit>(&f, "Edit2")->setText("2,500");
    add->click();
    EXPECT_EQ(f.Mode(), TMasterFrm::ListMode);
    const int row = RowOfText(grid, "ทัศนศึกษา");
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid->currentIndex().row(), row);   // the cursor on the saved row
    EXPECT_EQ(Cell(grid, row, 1), "2,500.00");
    // No record is open once the list is back, even though the cursor stands on the saved row.
    EXPECT_EQ(f.CurrentId(), -1);

    // open, change, save
    DoubleClickRow(grid, row);
    ASSERT_EQ(f.Mode(), TMasterFrm::EditMode);
    // Typed as "2,500", listed as 2,500.00 and reopened as plain 2500: the edit box gets the
    // number without grouping or empty decimals.
    EXPECT_EQ(Child<QLineEdit>(&f, "Edit2")->text(), "2500");
    Child<QLineEdit>(&f, "Edit1")->setText("ทัศนศึกษา ม.3");
    add->click();
    EXPECT_GE(RowOfText(grid, "ทัศนศึกษา ม.3"), 0);
    // RowOfText matches whole names, so -1 here shows that the save changed the row instead of
    // adding a second one.
    EXPECT_EQ(RowOfText(grid, "ทัศนศึกษา"), -1);

    // delete: answered No, then Yes
    grid->setCurrentIndex(grid->model()->index(RowOfText(grid, "ทัศนศึกษา ม.3"), 0));
    const int rows = grid->model()->rowCount();
    // The answer is set before the click, since the question is asked and settled inside click().
    prompt.No();
    second->click();
    EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::Question)), "ลบ \"ทัศนศึกษา ม.3\" ใช่หรือไม่ ?");
    EXPECT_EQ(grid->model()->rowCount(), rows);
    prompt.Yes();
    second->click();
    EXPECT_EQ(grid->model()->rowCount(), rows - 1);
    EXPECT_EQ(RowOfText(grid, "ทัศนศึกษา ม.3"), -1);
}

TEST(MasterDialogs, ActivityWithEntriesIsNotDeleted)
{
    TempYear y;
    ScriptedPrompt prompt;
    InsertEntry(y.db(), TestEntry{});   // on main activity 1
    TRegFrm f(y.dat(), 1, -1);
    f.show();
    EXPECT_FALSE(Child<TPanel>(&f, "Panel1")->isVisible());   // no header in main-activity mode
    EXPECT_EQ(f.CursorId(), 1);
    const int rows = f.RowCount();
    // With Yes as the answer, the entry on the activity is what stops the deletion, not the
    // question.
    prompt.Yes();
    Child<QPushButton>(&f, "BitBtn2")->click();
    EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::ErrorBox)),
              "ตรวจพบกิจกรรมที่ต้องการลบมีการบันทึกรายการรับ/จ่ายไว้ก่อนแล้ว ควรกลับไปลบรายการต่าง ๆ ในกิจกรรมนี้ก่อน");
    EXPECT_EQ(f.RowCount(), rows);
    EXPECT_EQ(ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_REGIS1 WHERE ID=1"), 1);

    // the bank input hides on the guarantee activity's row
    f.SelectId(y.dat().Settings.Insure);
    // Whether Edit3 shows depends on the row under the cursor when Add is pressed. The cancel
    // below has to come before the next try, because in edit mode this same button would save.
    Child<QPushButton>(&f, "BitBtn1")->click();
    EXPECT_FALSE(Child<QLineEdit>(&f, "Edit3")->isVisible());
    Child<QPushButton>(&f, "BitBtn2")->click();   // cancel
    f.SelectId(1);
    Child<QPushButton>(&f, "BitBtn1")->click();
    EXPECT_TRUE(Child<QLineEdit>(&f, "Edit3")->isVisible());
}

TEST(MasterDialogs, TooLongBankNameShowsWhyAndWritesNothing)
{
    TempYear y;
    ScriptedPrompt prompt;
    TBanFrm f(y.dat());
    f.show();
    // hasFocus() further down can be true only in the active window, so the dialog is made active
    // first.
    QApplication::setActiveWindow(&f);
    Child<QPushButton>(&f, "BitBtn1")->click();
    Child<QLineEdit>(&f, "Edit1")->setText("111-1");
    Child<QLineEdit>(&f, "Edit2")->setText(QString(151, QChar(0x0E01)));
    Child<QLineEdit>(&f, "Edit3")->setText("1000");
    Child<QPushButton>(&f, "BitBtn1")->click();
    EXPECT_TRUE(prompt.LastText(ScriptedPrompt::ErrorBox).contains("150")) << U(prompt.LastText(ScriptedPrompt::ErrorBox));
    EXPECT_EQ(f.Mode(), TMasterFrm::EditMode);   // the input stays for correction
    EXPECT_TRUE(Child<QLineEdit>(&f, "Edit2")->hasFocus());
    EXPECT_EQ(ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_BANK"), 0);

    // Just the name is corrected; the account number and the 1000 typed before the refusal are
    // still in their boxes, which is why the row ends up with 1,000.00.
    Child<QLineEdit>(&f, "Edit2")->setText("ออมทรัพย์");
    Child<QPushButton>(&f, "BitBtn1")->click();
    EXPECT_EQ(f.Mode(), TMasterFrm::ListMode);
    EXPECT_EQ(f.RowCount(), 1);
    EXPECT_EQ(Cell(Child<QTableView>(&f, "DBGrid1"), 0, 2), "1,000.00");
}

TEST(MasterDialogs, CategoryListCaptionsByKind)
{
    TempYear y;
    TMatFrm expense(y.dat(), 1);
    EXPECT_EQ(U(expense.windowTitle()), "ประเภทหมวดรายจ่าย");
    EXPECT_EQ(U(Child<TPanel>(&expense, "ListPage")->caption()), "รายชื่อหมวดรายจ่าย");
    EXPECT_EQ(expense.RowCount(), 7);   // the seeded categories
    TMatFrm revenue(y.dat(), 0);
    EXPECT_EQ(U(revenue.windowTitle()), "ประเภทรายได้แผ่นดิน");
    EXPECT_EQ(U(Child<QTableView>(&revenue, "DBGrid1")->model()->headerData(0, Qt::Horizontal).toString()), "ชื่อรายได้แผ่นดิน");
    // opening or deleting on an empty list does nothing
    ScriptedPrompt prompt;
    // The revenue list has no rows here, so there is nothing to open or delete. The prompt log
    // must stay empty too, meaning that not even the delete question came up.
    revenue.OpenCurrentRow();
    Child<QPushButton>(&revenue, "BitBtn2")->click();
    EXPECT_EQ(revenue.Mode(), TMasterFrm::ListMode);
    EXPECT_TRUE(prompt.Log().empty());
}

TEST(MasterDialogs, AmountColumnsShowMillionsInFull)
{
    TempYear y;
    // Written before the dialog is built, so that its list loads these values. They give the three
    // amount columns a round million, an eight-digit sum and a negative one with a minus sign to
    // fit in.
    y.db().QueryExecSQL(QStringLiteral("UPDATE TB_REGIS1 SET CASH=1000000, BANK=12345678.9, GOVEN=-2500000.55 WHERE ID=1"));
    TRegFrm f(y.dat(), 1, -1);
    f.show();
    // Lets pending layout and resize events run, so the widths measured below are the settled
    // ones.
    QApplication::processEvents();
    auto *grid = Child<QTableView>(&f, "DBGrid1");
    ASSERT_EQ(U(Cell(grid, 0, 2)), "12,345,678.90");   // activity 1 comes first
    for (int column = 1; column <= 3; ++column) {
        const QString text = Cell(grid, 0, column);
        // Strictly wider than the text, since a cell also needs some margin before its text is
        // drawn without being cut short.
        EXPECT_GT(grid->columnWidth(column), grid->fontMetrics().horizontalAdvance(text)) << U(text);
    }
}
