// The reconciliation dialog driven through its controls: the list loads once the year is
// finished, items are added, marked, refused, deleted and started anew, and printing
// stores the balances and hands the statement over, or refuses a balance that is no number.
#include "chefrm.h"
#include "config.h"
#include "guiapp.h"
#include "printcontrol.h"
#include "prompt.h"
#include "tempyear.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

namespace {

QString Cell(QTableView *grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

int RowOfCheque(QTableView *grid, const QString &cheque)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (Cell(grid, r, 2) == cheque)
            return r;
    return -1;
}

}  // namespace

TEST(ReconciliationDialog, MonthIsReconciledThroughTheControls)
{
    TempYear y;
    TDataUtil &db = y.db();
    db.QueryExecSQL(QStringLiteral("DELETE FROM TB_BANK"));
    const int bank = InsertBank(db, QStringLiteral("555-5"), Amount::fromBaht(9000));
    const int move = InsertMovement(db, bank, QStringLiteral("25680110"), Amount(), Amount::fromBaht(1500), 3);
    db.QueryExecSQL(QStringLiteral("UPDATE TB_DEPOSIT SET CHECKNO='100' WHERE ID=?"), {move});
    ScriptedPrompt prompt;

    TCheFrm f(y.dat());
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    auto *grid = Child<QTableView>(&f, "DBGrid1");
    auto *year = Child<QLineEdit>(&f, "Edit1");
    auto *month = Child<QComboBox>(&f, "ComboBox2");
    auto *print = Child<QPushButton>(&f, "SpeedButton1");
    auto *cancel = Child<QPushButton>(&f, "SpeedButton2");
    auto *add = Child<QPushButton>(&f, "SpeedButton3");
    EXPECT_EQ(f.windowTitle(), QStringLiteral("งบเทียบยอดเงินฝากธนาคาร"));
    EXPECT_TRUE(Child<QComboBox>(&f, "ComboBox1")->currentText().startsWith(QStringLiteral("%1..555-5").arg(bank)));
    EXPECT_EQ(print->text(), QStringLiteral("พิมพ์"));

    // January; the year typed one key at a time loads nothing until it is finished (the
    // dialog opens on a month of the open year, so its year is cleared first)
    year->clear();
    month->setCurrentIndex(0);
    year->setFocus();
    year->selectAll();
    QTest::keyClicks(year, QStringLiteral("2568"));
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(ScalarInt(db, QStringLiteral("SELECT COUNT(*) FROM TB_CHEQUE")), 0);
    QTest::keyClick(year, Qt::Key_Return);
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(Cell(grid, 0, 2), QStringLiteral("100"));
    EXPECT_EQ(Cell(grid, 0, 4), QString());
    EXPECT_EQ(Cell(grid, 0, 5), QStringLiteral("1,500.00"));
    EXPECT_EQ(Cell(grid, 0, 6), QStringLiteral("ร.ร.บันทึก ธ.ยังไม่บันทึก"));
    EXPECT_EQ(Child<QLineEdit>(&f, "Edit3")->text(), QStringLiteral("-1,500.00"));   // no opening row: the month's end, in the amount format

    // a bank charge: a typed amount that is no number is refused and the page stays
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(f.Mode(), TCheFrm::EditMode);
    EXPECT_FALSE(add->isVisible());
    EXPECT_EQ(Child<QLabel>(&f, "Label21")->text(), QStringLiteral("(ID: 0)"));
    EXPECT_TRUE(Child<QRadioButton>(&f, "RadioButton1")->isChecked());
    Child<QLineEdit>(&f, "Edit6")->setText(QStringLiteral("SC"));
    Child<QLineEdit>(&f, "Edit7")->setText(QStringLiteral("35,5x"));
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::ErrorBox), ReconcileText::BadItemAmount(QStringLiteral("35,5x")));
    EXPECT_EQ(f.Mode(), TCheFrm::EditMode);
    EXPECT_EQ(QApplication::focusWidget(), Child<QLineEdit>(&f, "Edit7"));
    Child<QLineEdit>(&f, "Edit7")->setText(QStringLiteral("35.50"));
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_EQ(f.Mode(), TCheFrm::ListMode);
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(Cell(grid, RowOfCheque(grid, QStringLiteral("SC")), 6), QStringLiteral("ธ.บันทึก ร.ร.ยังไม่บันทึก"));

    // the cheque has been presented: marked by both
    grid->setCurrentIndex(grid->model()->index(RowOfCheque(grid, QStringLiteral("100")), 0));
    f.MenuItem6Click();
    EXPECT_EQ(Child<QLineEdit>(&f, "Edit7")->text(), QStringLiteral("1500"));
    EXPECT_FALSE(Child<QCheckBox>(&f, "CheckBox1")->isChecked());
    Child<QRadioButton>(&f, "RadioButton3")->setChecked(true);
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_EQ(Cell(grid, RowOfCheque(grid, QStringLiteral("100")), 6), QStringLiteral("บันทึกทั้ง 2 หน่วยแล้ว"));
    EXPECT_EQ(ScalarInt(db, QStringLiteral("SELECT PAYCHECK FROM TB_DEPOSIT WHERE ID=?"), {move}), 1);

    // printing: a statement balance that is no number is refused and nothing is stored
    int printedPages = 0;
    f.previewOutput = [&](TPrintControl &pc) { printedPages = pc.PageCount(); };
    Child<QLineEdit>(&f, "Edit2")->setText(QStringLiteral("เก้าพัน"));
    prompt.Yes();
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::Question), QStringLiteral("พิมพ์งบเปรียบเทียบธนาคารใช่หรือไม่ ?"));
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::ErrorBox), ReconcileText::BadStatement(QStringLiteral("เก้าพัน")));
    EXPECT_EQ(QApplication::focusWidget(), Child<QLineEdit>(&f, "Edit2"));
    EXPECT_EQ(printedPages, 0);
    const QString sector = QStringLiteral("Check%1").arg(bank);
    EXPECT_EQ(y.dat().Config().ReadString(sector, QStringLiteral("M012568_2"), QStringLiteral("none")), QStringLiteral("none"));
    Child<QLineEdit>(&f, "Edit2")->setText(QStringLiteral("-1,535.50"));
    Child<QLineEdit>(&f, "Edit4")->setText(QStringLiteral(" กรุงไทย "));
    prompt.Yes();
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_EQ(printedPages, 1);
    EXPECT_EQ(y.dat().Config().ReadString(sector, QStringLiteral("M012568_2"), QString()), QStringLiteral("-1535.5"));
    EXPECT_EQ(y.dat().Config().ReadString(sector, QStringLiteral("BName"), QString()), QStringLiteral("กรุงไทย"));

    // delete the charge, then start the month anew from its movements
    grid->setCurrentIndex(grid->model()->index(RowOfCheque(grid, QStringLiteral("SC")), 0));
    prompt.Yes();
    f.MenuItem5Click();
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::Question), QStringLiteral("ลบ \"เช็ค/ใบโอนเลขที่ SC\" ใช่หรือไม่ ?"));
    EXPECT_EQ(grid->model()->rowCount(), 1);
    prompt.Yes();
    f.MenuItem7Click();
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::InfoBox), QStringLiteral("เริ่มต้นรายการใหม่แล้ว"));
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(Cell(grid, 0, 6), QStringLiteral("ร.ร.บันทึก ธ.ยังไม่บันทึก"));

    // January's cheque, still not presented, opens February's list
    month->setCurrentIndex(1);
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(Cell(grid, 0, 6), QStringLiteral("ร.ร.บันทึก ธ.ยังไม่บันทึก"));
    EXPECT_EQ(Child<QLabel>(&f, "Label22")->text(), QString());

    // a month without movements, and nothing outstanding before it, says so
    month->setCurrentIndex(11);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_EQ(Child<QLabel>(&f, "Label22")->text(), ReconcileText::NoMovements(12, 2568));

    EXPECT_EQ(prompt.Unanswered(), 0);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
}
