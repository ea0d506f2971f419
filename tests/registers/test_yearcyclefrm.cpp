// The opening-entries and closing dialogs driven through their controls: typing into the
// grids with the refusals and totals that follow, saving, reopening, and closing a year
// with the question about an existing file and the new year opened afterwards.
#include "inputrules.h"
#include "clofrm.h"
#include "guiapp.h"
#include "opefrm.h"
#include "prompt.h"
#include "tempyear.h"
#include "yearcyclefixture.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

// Turns Qt text into UTF-8 so the Thai literals compare as std::string and a failed expectation
// prints readable text.
std::string U(const QString &s) { return s.toStdString(); }

QString Cell(QTableWidget *g, int row, int column)
{
    // A cell that never got an item reads as empty, so an expectation of "" accepts both a cleared
    // cell and an untouched one.
    return g->item(row, column) ? g->item(row, column)->text() : QString();
}

// What a user's edit does: the cell's text changes and the grid hears of it.
void Type(QTableWidget *g, int row, int column, const QString &text)
{
    // A QTableWidget cell has no item until one is set; the grid takes ownership of the new item.
    if (!g->item(row, column))
        g->setItem(row, column, new QTableWidgetItem);
    // setText raises the grid's change signal during the call, so the tests check refusals and
    // totals on the very next line. Text equal to what the cell already holds raises no signal.
    g->item(row, column)->setText(text);
}

}  // namespace

TEST(OpeningDialog, TypedOpeningIsSavedAndShownAgain)
{
    // Declared ahead of the dialogs, so the year is destroyed after every dialog that uses it.
    TempYear y;
    ScriptedPrompt prompt;
    // The account and the revenue type must exist before the item lists are read below, because
    // first() needs a list that is not empty.
    const int bank = InsertBank(y.db(), "111-1");
    const int type = AddRevenueType(y.db(), "ค่าขายของเก่า");
    OpeningEntries ope(y.dat());
    const QString bankItem = ope.BankItems().first();
    const QString typeItem = ope.RevenueTypeItems().first();
    {
        // The inner scope destroys this dialog before the second one is built, so what the second
        // shows cannot come from this one's widgets.
        TOpeFrm f(y.dat());
        f.show();
        EXPECT_EQ(U(f.windowTitle()), "รายการเปิดบัญชี");
        auto *edit1 = Child<QLineEdit>(&f, "Edit1");
        auto *edit2 = Child<QLineEdit>(&f, "Edit2");
        auto *button3 = Child<QPushButton>(&f, "SpeedButton3");
        // The expected description is computed from today's date instead of written out, since it
        // changes with the day the test runs.
        EXPECT_EQ(edit2->text(), Opening::Description(QString(), NearestDayInYear(y.dat(), QDate::currentDate())));
        EXPECT_EQ(U(button3->text()), "เพิ่ม/ลบบัญชีธนาคาร");
        QTest::keyClicks(edit1, "OP 1");
        EXPECT_EQ(edit2->text(), Opening::Description("OP 1", NearestDayInYear(y.dat(), QDate::currentDate())));

        QTableWidget *o = Child<QTableWidget>(&f, "OGrid");
        ASSERT_EQ(o->rowCount(), 30);
        // amounts on a main activity with sub-activities are refused and cleared
        const int header = f.BudgetRowOf(11, -1);
        Type(o, header, TOpeFrm::OCash, "50");
        EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::ErrorBox)), "รายการ \"" + U(Cell(o, header, 1)) + "\" เป็นรายการหลัก ควรบันทึกข้อมูลในรายการย่อย");
        EXPECT_EQ(Cell(o, header, TOpeFrm::OCash), "");
        const int one = f.BudgetRowOf(1, 0);
        // Amounts are accepted with or without a thousands separator: "1,000" and "5000" are saved
        // as 1000 and 5000 baht.
        Type(o, one, TOpeFrm::OCash, "1,000");
        Type(o, one, TOpeFrm::OBank, "5000");
        Type(o, one, TOpeFrm::OAccount, bankItem);

        // state revenue: a typed type is refused; a picked one with a bank totals into the bank
        QTableWidget *r = Child<QTableWidget>(&f, "RGrid");
        ASSERT_EQ(r->rowCount(), 1);
        Child<QTabWidget>(&f, "PageControl1")->setCurrentIndex(1);
        EXPECT_EQ(U(button3->text()), "เพิ่ม/ลบรายได้แผ่นดิน");
        // This is the beginning of the type added above, yet it is still refused: part of a listed
        // name does not count as a choice.
        Type(r, 0, 2, "ค่าขาย");
        EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::ErrorBox)), "เป็นคอลัมน์ที่ต้องเลือกจากรายการให้เลือก ไม่สามารถพิมพ์ข้อมูลใส่เองได้");
        EXPECT_EQ(Cell(r, 0, 2), "");
        Type(r, 0, 0, "30/09/2567");
        Type(r, 0, 1, "ร1");
        Type(r, 0, 2, typeItem);
        Type(r, 0, 4, "1000");
        Type(r, 0, 5, bankItem);
        // The row's 1000 must land in the bank column of activity 7, sub-activity 0, and leave its
        // cash column empty.
        const int reward = f.BudgetRowOf(7, 0);
        EXPECT_EQ(U(Cell(o, reward, TOpeFrm::OBank)), "1,000.00");
        EXPECT_EQ(Cell(o, reward, TOpeFrm::OCash), "");

        // a guarantee with the parent agency
        QTableWidget *i = Child<QTableWidget>(&f, "IGrid");
        Type(i, 0, 0, "01/05/2567");
        Type(i, 0, 1, "ป1");
        Type(i, 0, 2, "หจก. หนึ่ง");
        Type(i, 0, 3, "5000");
        Type(i, 0, 6, "2..ฝากต้นสังกัด");
        EXPECT_EQ(U(Cell(o, f.BudgetRowOf(8, 0), TOpeFrm::OGoven)), "5,000.00");

        // a loan whose sub-activity is set on a main activity without any
        QTableWidget *w = Child<QTableWidget>(&f, "WGrid");
        Type(w, 0, 0, "01/09/2567");
        Type(w, 0, 1, "ย1");
        Type(w, 0, 2, "ครูสมชาย");
        Type(w, 0, 3, "2000");
        Type(w, 0, 4, ope.MainItems().first());
        Type(w, 0, 5, ope.SubItems().first());
        EXPECT_TRUE(prompt.LastText(ScriptedPrompt::ErrorBox).contains("ไม่มีกิจกรรมย่อยในทะเบียน"));
        // The refusal clears the main activity in column 4, so it has to be entered again before
        // saving.
        EXPECT_EQ(Cell(w, 0, 4), "");
        Type(w, 0, 4, ope.MainItems().first());

        // The answer is scripted before the click because the question is asked while the click is
        // being handled.
        prompt.Yes();
        QTest::mouseClick(Child<QPushButton>(&f, "SpeedButton1"), Qt::LeftButton);
        EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::InfoBox)), "บันทึกรายการเปิดบัญชีเสร็จแล้ว");
        EXPECT_EQ(f.result(), QDialog::Accepted);
    }
    EXPECT_EQ(ActivityFunds(y.db(), 1, 0), (Funds{Baht(1000), Baht(5000), Amount()}));
    // The account holds 5000 from the activity row plus 1000 from state revenue, 6000 in all.
    EXPECT_EQ(BankBalance(y.db(), bank), Baht(6000));
    EXPECT_EQ(ScalarAmount(y.db(), "SELECT BALANCE FROM TB_RREWD WHERE ID=?", {type}), Baht(1000));
    EXPECT_EQ(ActivityFunds(y.db(), 8, 0).goven, Baht(5000));
    // The typed 01/09/2567 is a Buddhist-era date; 2567 - 543 = 2024, stored as year, month, day.
    EXPECT_EQ(ScalarText(y.db(), "SELECT BILLDATE FROM TB_DEBT"), "20240901");
    ExpectCleanYear(y.dat());

    // reopened: what was saved is shown
    TOpeFrm g(y.dat());
    EXPECT_EQ(U(Child<QLineEdit>(&g, "Edit1")->text()), "OP 1");
    QTableWidget *o = Child<QTableWidget>(&g, "OGrid");
    EXPECT_EQ(U(Cell(o, g.BudgetRowOf(1, 0), TOpeFrm::OCash)), "1,000.00");
    EXPECT_EQ(Cell(o, g.BudgetRowOf(1, 0), TOpeFrm::OAccount), bankItem);
    QTableWidget *r = Child<QTableWidget>(&g, "RGrid");
    EXPECT_EQ(U(Cell(r, 0, 0)), "30/09/2567");
    EXPECT_EQ(Cell(r, 0, 5), bankItem);
    EXPECT_EQ(U(Cell(Child<QTableWidget>(&g, "WGrid"), 0, 2)), "ครูสมชาย");

    // a bank amount without an account is refused, nothing written
    Type(o, g.BudgetRowOf(2, 0), TOpeFrm::OBank, "10");
    prompt.Yes();
    QTest::mouseClick(Child<QPushButton>(&g, "SpeedButton1"), Qt::LeftButton);
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::ErrorBox), OpeningEntries::NoBankMessage());
    // A default Funds holds no amounts, so equality shows that the refused 10 did not reach the
    // database.
    EXPECT_EQ(ActivityFunds(y.db(), 2, 0), Funds());

    // removing a row through its pop-up command asks first
    prompt.Yes();
    // Calls the command's handler directly, without opening the menu. The question names the row
    // by its document number from column 1.
    g.DeleteRow(Child<QTableWidget>(&g, "IGrid"), 0);
    EXPECT_EQ(U(prompt.Texts(ScriptedPrompt::Question).last()), "ยืนยันลบ \"เอกสารเลขที่ ป1\" ใช่หรือไม่ ?");
    // With its only guarantee gone the total drops from 5,000.00 to an empty cell, not to "0.00".
    EXPECT_EQ(Cell(o, g.BudgetRowOf(8, 0), TOpeFrm::OGoven), "");
}

TEST(ClosingDialog, ClosesIntoTheNextYearAndOpensIt)
{
    TempYear y;
    ScriptedPrompt prompt;
    InsertBank(y.db(), "111-1", Baht(10));
    TCloFrm f(y.dat());
    f.show();
    // Zero means the callback has not run; closing must replace it with the new year.
    int opened = 0;
    f.OpenNewYear = [&](int year) { opened = year; };
    EXPECT_EQ(U(f.windowTitle()), "ปิดบัญชีประจำปี");
    auto *edit3 = Child<QLineEdit>(&f, "Edit3");
    // The suggested year is the open one plus one: 2568 + 1 = 2569.
    EXPECT_EQ(U(edit3->text()), "2569");
    EXPECT_EQ(U(Child<QLineEdit>(&f, "Edit2")->text()), "ปิดบัญชีปี 2568 และยกยอดไปตั้งใหม่ในปี 2569");
    EXPECT_EQ(Child<QTableWidget>(&f, "OGrid")->rowCount(), 30);
    EXPECT_EQ(U(Cell(Child<QTableWidget>(&f, "KGrid"), 0, 0)), "111-1");
    auto *save = Child<QPushButton>(&f, "SpeedButton2");

    // A year earlier than the open 2568 is refused with an error box, so no answer is scripted for
    // this click.
    edit3->setText("2549");
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::ErrorBox)), "กำหนดปี \"2549\" ผิด กำหนดใหม่");

    edit3->setText("2569");
    Child<QCheckBox>(&f, "CheckBox1")->setChecked(true);
    prompt.Yes();
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(U(prompt.Texts(ScriptedPrompt::Question).last()), "ยืนยันปิดบัญชีปี \"2568\" ไปเปิดใหม่ให้ปี \"2569\" ใช่หรือไม่ ?");
    EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::InfoBox)), "ปิดบัญชีเสร็จเรียบร้อยแล้ว");
    EXPECT_EQ(opened, 2569);
    // The name is appended without a separator, so dir() has to end with one.
    const QString target = y.dir() + "VARNOKE2569.FDB";
    ASSERT_TRUE(QFile::exists(target));

    // again into the same year: answering No to the existing file changes nothing
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Hashing the whole content detects any changed byte, which a check of existence or size could
    // miss.
    const QByteArray before = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    // Closed so that the dialog does not meet a file held open here, and so the later open
    // succeeds and reads from the start.
    file.close();
    TCloFrm again(y.dat());
    // Answers are used in order: Yes confirms the closing, No declines the question about the
    // existing file. The year field is left at its suggested 2569, the file just made.
    prompt.Yes().No();
    QTest::mouseClick(Child<QPushButton>(&again, "SpeedButton2"), Qt::LeftButton);
    EXPECT_EQ(U(prompt.Texts(ScriptedPrompt::Question).last()),
              U(YearClosing::ExistsQuestion(2569)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), before);
    // Declining counts as a closing that did not succeed, even though no error occurred.
    EXPECT_FALSE(again.LastResult().ok);
}
