// Widget helpers: the message seam, the Buddhist-Era date edit, clearing inputs, list
// selection, column widths, Enter moving on, the option box and the progress window.
#include "dateedit.h"
#include "guiapp.h"
#include "profrm.h"
#include "prompt.h"
#include "selfrm.h"
#include "uihelpers.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

static std::string U(const QString &s) { return s.toStdString(); }

TEST(Prompt, ScriptedAnswersInOrderAndRecords)
{
    // Constructing the script makes it the object Prompts() returns, so it must outlive the calls
    // it is meant to answer.
    ScriptedPrompt p;
    EXPECT_EQ(&Prompts(), &p);
    // One answer for each kind of question: Ask takes the Yes, Input the text and Option the
    // choice.
    p.Yes().Text("2557").Choose(1);
    EXPECT_TRUE(Prompts().Ask(nullptr, "q1 ใช่หรือไม่ ?"));
    // The starting value differs from the scripted one, so the check below proves that Input
    // overwrote it.
    QString v = "2568";
    EXPECT_TRUE(Prompts().Input(nullptr, "cap", "label", v));
    EXPECT_EQ(v, "2557");
    EXPECT_EQ(Prompts().Option(nullptr, "c", "a", "b"), 1);
    EXPECT_FALSE(Prompts().Ask(nullptr, "q2"));   // nothing queued: No
    Prompts().Error(nullptr, "bad");
    // The three queued answers are used up by now, so this 1 counts a call that found no answer.
    EXPECT_EQ(p.Unanswered(), 1);
    // Texts filters by kind: the input, option and error calls made in between do not appear among
    // the questions.
    EXPECT_EQ(p.Texts(ScriptedPrompt::Question), QStringList({"q1 ใช่หรือไม่ ?", "q2"}));
    EXPECT_EQ(p.LastText(ScriptedPrompt::ErrorBox), "bad");
}

TEST(Prompt, RestoredWhenScriptEnds)
{
    { ScriptedPrompt p; }
    // The prompt object is shared by the whole program, so a script that stayed installed past its
    // scope would answer for later tests.
    EXPECT_NE(dynamic_cast<WidgetPrompt *>(&Prompts()), nullptr);
}

TEST(DateEdit, FormatAndParseBuddhistEra)
{
    EXPECT_EQ(TDateEdit::FormatBE(QDate(2024, 10, 1)), "01/10/2567");
    EXPECT_EQ(TDateEdit::FormatBE(QDate(2014, 1, 5)), "05/01/2557");
    EXPECT_EQ(TDateEdit::FormatBE(QDate()), "");
    struct Case { const char *text; QDate expected; };
    // QDate() stands for rejected text. Impossible dates are not clamped: 31/04 becomes neither 30
    // April nor 1 May.
    const Case cases[] = {
        {"01/10/2567", QDate(2024, 10, 1)},
        {"1/1/2568", QDate(2025, 1, 1)},
        {"29/02/2567", QDate(2024, 2, 29)},   // 2024 is a leap year
        {"29/02/2568", QDate()},              // 2025 is not
        {"31/04/2567", QDate()},
        {"15/13/2567", QDate()},
        {"00/10/2567", QDate()},
        {"15/11/2014", QDate(2014, 11, 15)},  // a year up to 2450 is taken as it is
        {"abc", QDate()},
        {"__/__/____", QDate()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TDateEdit::ParseBE(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(DateEdit, TypingShowsAndKeepsBuddhistEra)
{
    TDateEdit e;
    e.setDate(QDate(2024, 10, 1));
    EXPECT_EQ(e.text(), "01/10/2567");
    QLineEdit *line = e.lineEdit();
    line->setText("15/11/2557");
    // Changing the text from code does not end editing in Qt, so the signal is sent by hand, as
    // Enter or leaving the field would do.
    emit line->editingFinished();
    EXPECT_EQ(e.date(), QDate(2014, 11, 15));
    line->setText("31/02/2557");   // impossible: the last good date comes back
    emit line->editingFinished();
    EXPECT_EQ(e.date(), QDate(2014, 11, 15));
    EXPECT_EQ(e.text(), "15/11/2557");
    // The arrow keys step by one day: 15 goes up to 16, then two steps down reach 14.
    QTest::keyClick(line, Qt::Key_Up);
    EXPECT_EQ(e.text(), "16/11/2557");
    QTest::keyClick(line, Qt::Key_Down);
    QTest::keyClick(line, Qt::Key_Down);
    EXPECT_EQ(e.date(), QDate(2014, 11, 14));
}

TEST(DateEdit, CalendarHeadingInThaiAndPickSetsDate)
{
    QWidget w;
    auto *e = new TDateEdit(&w);
    w.show();
    e->setDate(QDate(2024, 10, 1));
    e->showPopup();
    ASSERT_TRUE(e->popupVisible());
    QLabel *heading = nullptr;
    // The heading has no name to look up, so it is recognised by the Buddhist year in its text.
    for (QLabel *l : e->findChildren<QLabel *>())
        if (l->text().contains("2567"))
            heading = l;
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(U(heading->text()), "ตุลาคม 2567");
    // Stands in for a click on a day, which must both set the date and close the popup.
    emit e->calendar()->clicked(QDate(2024, 12, 25));
    EXPECT_FALSE(e->popupVisible());
    EXPECT_EQ(e->text(), "25/12/2567");
}

TEST(UiHelpers, ClearControlsResetsEveryInput)
{
    QWidget page;
    // The inputs start in a state different from the cleared one; otherwise the checks below would
    // pass without any clearing.
    auto *edit = new QLineEdit("x", &page);
    auto *combo = new QComboBox(&page);
    combo->addItems({"1..a", "2..b"});
    combo->setCurrentIndex(1);
    auto *check = new QCheckBox(&page);
    check->setChecked(true);
    auto *radio = new QRadioButton(&page);
    radio->setChecked(true);
    auto *date = new TDateEdit(&page);
    date->setDate(QDate(2000, 1, 1));
    auto *tagged = new QLabel("1,000.00", &page);
    // The tag property marks a label that shows a value. The caption further down has none and
    // must keep its text.
    tagged->setProperty("tag", 1);
    auto *caption = new QLabel("เงินสด", &page);
    ClearControls(&page);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(combo->currentIndex(), -1);
    // Clearing drops the selection but keeps the choices in the list.
    EXPECT_EQ(combo->count(), 2);
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(radio->isChecked());
    EXPECT_EQ(date->date(), QDate::currentDate());
    EXPECT_TRUE(tagged->text().isEmpty());
    EXPECT_EQ(U(caption->text()), "เงินสด");
}

TEST(UiHelpers, SelectItemByIdMatchesTheWholeId)
{
    QComboBox c;
    // The IDs 1 and 10 share a first digit, so comparing beginnings of texts could pick the wrong
    // row. ID 10 is also at index 2, which separates ID from position.
    c.addItems({"1..หนึ่ง", "2..สอง", "10..สิบ"});
    SelectItemByID(&c, 10);
    EXPECT_EQ(c.currentIndex(), 2);
    SelectItemByID(&c, 1);
    EXPECT_EQ(c.currentIndex(), 0);
    SelectItemByID(&c, 5);   // not in the list: nothing selected
    EXPECT_EQ(c.currentIndex(), -1);
    EXPECT_TRUE(c.currentText().isEmpty());
}

TEST(UiHelpers, MasterRowsAsListItems)
{
    const BankRow bank{2, "100-2", QStringLiteral("ออมทรัพย์"), Amount::fromUnits(12345000)};
    // The ID before the two dots is what later selection by ID relies on. The balance held in the
    // row is not shown.
    EXPECT_EQ(BankItemText(bank), QStringLiteral("2..100-2 :: ออมทรัพย์"));
    EXPECT_EQ(NamedItemText({12, QStringLiteral("ค่าวัสดุ"), Amount()}), QStringLiteral("12..ค่าวัสดุ"));
    // ID 0 gets a fixed text meaning that there is no sub-activity, whatever list it is put in.
    EXPECT_EQ(ActivityItemText(0, QString()), QStringLiteral("0..ไม่มีกิจกรรมย่อย"));
    EXPECT_EQ(ActivityItemText(7, QStringLiteral("เงินรายได้แผ่นดิน")), QStringLiteral("7..เงินรายได้แผ่นดิน"));

    QComboBox list;
    FillBankList(&list, {bank, {5, "900-1", "x", Amount()}});
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.currentIndex(), 0);
    SelectItemByID(&list, 5);   // the items carry the IDs the engine takes
    EXPECT_EQ(list.currentText(), "5..900-1 :: x");
    // Filling replaces the earlier items, and with no rows left there is no current item.
    FillBankList(&list, {});
    EXPECT_EQ(list.currentIndex(), -1);
}

TEST(UiHelpers, MonthAndFontLists)
{
    QComboBox months;
    FillMonthList(&months, 10);
    ASSERT_EQ(months.count(), 12);
    EXPECT_EQ(U(months.currentText()), "ตุลาคม");
    FillMonthList(&months, 13);
    EXPECT_EQ(U(months.currentText()), "มกราคม");
    QComboBox fonts;
    FillFontList(&fonts, "Garuda");
    EXPECT_GT(fonts.count(), 1);
    EXPECT_EQ(fonts.currentText(), "Garuda");   // fonts-thai-tlwg is installed
}

TEST(UiHelpers, ColumnWidthsByPercentWithOneStretching)
{
    QTableView grid;
    QStandardItemModel model(1, 3);
    grid.setModel(&model);
    grid.resize(600, 300);
    grid.show();
    QApplication::processEvents();
    // Measured after the window is shown and its events have run, because headers and frame take
    // their share of the 600 pixels first.
    const int usable = grid.viewport()->width();
    // The 0 marks the column that takes what the others leave. For a usable width of 597, columns
    // 0 and 2 get 597 * 20 / 100 = 119 each and column 1 gets 359, so rounding leaves no gap.
    SetColumnWidths(&grid, {20, 0, 20});
    EXPECT_EQ(grid.columnWidth(0), usable * 20 / 100);
    EXPECT_EQ(grid.columnWidth(2), usable * 20 / 100);
    EXPECT_EQ(grid.columnWidth(0) + grid.columnWidth(1) + grid.columnWidth(2), usable);
}

TEST(UiHelpers, EnterMovesToTheNextInput)
{
    QWidget w;
    auto *layout = new QVBoxLayout(&w);
    auto *a = new QLineEdit(&w);
    // Lies between the first field and the combo box, so Enter has to skip a field that is not
    // visible.
    auto *hidden = new QLineEdit(&w);
    hidden->hide();
    auto *combo = new QComboBox(&w);
    combo->setEditable(true);
    auto *b = new QLineEdit(&w);
    for (QWidget *c : {static_cast<QWidget *>(a), static_cast<QWidget *>(hidden), static_cast<QWidget *>(combo), static_cast<QWidget *>(b)})
        layout->addWidget(c);
    EnterMovesFocus(&w);
    w.show();
    // Without an active window, hasFocus() stays false and the checks below would fail for the
    // wrong reason.
    QApplication::setActiveWindow(&w);
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Return);
    // An editable combo box may report focus on itself or on its inner line edit, so either
    // counts.
    EXPECT_TRUE(combo->hasFocus() || combo->lineEdit()->hasFocus());
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(b->hasFocus());
}

TEST(OptionBox, RefusesOkWithoutAChoice)
{
    ScriptedPrompt p;
    TSelFrm f;
    f.Setup("ปรับปรุงยอดคงเหลือ", "ปรับปรุงเฉพาะกิจกรรมที่เลือกอยู่", "ปรับปรุงทุกกิจกรรม กิจกรรมย่อย");
    // Shown without a modal loop, so the test keeps control and can look at the box between the
    // two clicks.
    f.show();
    Child<QPushButton>(&f, "SpeedButton1")->click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(U(p.LastText(ScriptedPrompt::WarningBox)), "ยังไม่ได้เลือกรายการ");
    f.Second->setChecked(true);
    Child<QPushButton>(&f, "SpeedButton1")->click();
    EXPECT_FALSE(f.isVisible());
    // The index counts from 0, so the second option gives 1.
    EXPECT_EQ(f.Choice().Index(), 1);
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST(ProgressWindow, CaptionPositionAndColour)
{
    TProFrm f;
    f.show();
    f.setTitle("กำลังคำนวณ - ข้อมูลหลัก");
    f.setMax(10);
    for (int i = 0; i < 3; ++i)
        f.step();
    EXPECT_EQ(U(f.PanelCaption()), "กำลังคำนวณ - ข้อมูลหลัก  [3 of 10].");
    // The tag changes in steps of 15 percent: 3 of 10 is 30 percent, and 30 / 15 = 2.
    EXPECT_EQ(f.PanelTag(), 3 * 100 / 10 / 15);
    // 3 + 20 steps would reach 23, well past the maximum of 10.
    for (int i = 0; i < 20; ++i)
        f.step();
    EXPECT_EQ(f.Position(), 10);   // never past the maximum
    f.setMax(4);                   // a new maximum starts again at 0
    EXPECT_EQ(f.Position(), 0);
    EXPECT_FALSE(f.cancelled());
    bool called = false;
    f.OnCancel = [&] { called = true; };
    Child<QPushButton>(&f, "BitBtn1")->click();
    EXPECT_TRUE(called);
    EXPECT_TRUE(f.cancelled());
}

TEST(UiHelpers, GridRowKeysAppendRemoveAndDelete)
{
    ScriptedPrompt p;
    QTableWidget grid(1, 3);
    grid.setCurrentCell(0, 0);
    EXPECT_FALSE(GridRowKeys(&grid, Qt::Key_Down));   // the last row is still empty
    grid.setItem(0, 0, new QTableWidgetItem("1"));
    grid.setItem(0, 1, new QTableWidgetItem("ค่าวัสดุ"));
    EXPECT_TRUE(GridRowKeys(&grid, Qt::Key_Down));
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.currentRow(), 1);
    grid.setCurrentCell(0, 0);
    // Up is pressed on row 0, yet the row that goes is the empty one at the end.
    EXPECT_TRUE(GridRowKeys(&grid, Qt::Key_Up));       // the empty last row goes
    EXPECT_EQ(grid.rowCount(), 1);
    p.No();
    // A declined deletion still returns true: the key was handled even though the row stays.
    EXPECT_TRUE(GridRowKeys(&grid, Qt::Key_Delete));
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(U(p.LastText(ScriptedPrompt::Question)), "ต้องการลบบรรทัดที่เลือกใช่หรือไม่ ?");
    p.Yes();
    EXPECT_TRUE(GridRowKeys(&grid, Qt::Key_Delete));
    EXPECT_EQ(grid.rowCount(), 0);
}
