// The period dialog with its Buddhist-Era date pickers, and the two-choice option dialog,
// driven as a user drives them.
#include "dateedit.h"
#include <QLineEdit>
#include "selfrm.h"
#include "perioddialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs action on the modal dialog once it is shown.
void whenShown(std::function<void(QWidget *)> action)
{
    // The dialog call blocks, so the action has to be queued before it. The zero timer fires once
    // the dialog runs its own event loop, when it is the active modal widget. A failed ASSERT here
    // leaves only the lambda, not the test.
    QTimer::singleShot(0, [action] {
        QWidget *w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        action(w);
    });
}

TEST(PeriodDialog, RangeAndSingleDateModes)
{
    TDteFrm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("เลือกวันที่"));
    // The widgets are looked up by object name, so renaming one in the form breaks this even when
    // the member keeps its name.
    for (const char *name : {"Date1", "Date2", "Label1", "Label2"})
        EXPECT_NE(form.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;

    form.Setup(true, QDate(2024, 10, 1), QDate(2025, 1, 15));
    // The form must be shown before visibility is checked, because a child of a hidden window
    // never counts as visible.
    form.show();
    EXPECT_EQ(form.Label1->text(), QStringLiteral("ตั้งแต่วันที่"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("ถึงวันที่"));
    EXPECT_TRUE(form.Date2->isVisible());
    // The pickers show the Buddhist year: 2024 + 543 = 2567.
    EXPECT_EQ(form.Date1->text(), QStringLiteral("01/10/2567"));
    EXPECT_EQ(form.Date2->text(), QStringLiteral("15/01/2568"));

    // Setup is called again on the open form, so switching modes must hide the second picker and
    // change both labels.
    form.Setup(false, QDate(2025, 1, 15), QDate(2025, 1, 15));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("สำหรับวันที่"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("ระบุวันที่ข้อมูลที่ต้องการ"));
    EXPECT_FALSE(form.Date2->isVisible());

    // Enter in a picker moves on.
    form.Setup(true, QDate(2024, 10, 1), QDate(2025, 1, 15));
    form.activateWindow();
    form.Date1->lineEdit()->setFocus();
    QTest::keyClick(form.Date1->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(form.Date1->hasFocus());
    // Return must not reach a default button and close the dialog.
    EXPECT_TRUE(form.isVisible());
}

// The dates go in and out by reference, and the three runs share them, so each starts from what
// the one before left.
TEST(PeriodDialog, OkWritesThePickedDatesBackCancelLeavesThem)
{
    QDate start(2025, 1, 15), end(2025, 1, 15);
    whenShown([](QWidget *w) {
        auto *form = qobject_cast<TDteFrm *>(w);
        ASSERT_NE(form, nullptr);
        form->Date1->setDate(QDate(2024, 10, 1));
        form->Date2->setDate(QDate(2024, 12, 31));
        QTest::mouseClick(form->OkButton, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowPeriodDialog(true, start, end));
    EXPECT_EQ(start, QDate(2024, 10, 1));
    EXPECT_EQ(end, QDate(2024, 12, 31));

    // One date: only the first is taken.
    whenShown([](QWidget *w) {
        auto *form = qobject_cast<TDteFrm *>(w);
        form->Date1->setDate(QDate(2024, 11, 5));
        // A date is set in the second picker even though this mode does not use it, to prove that
        // it is ignored: end keeps the 31 December 2024 of the first run.
        form->Date2->setDate(QDate(2030, 1, 1));
        QTest::mouseClick(form->OkButton, Qt::LeftButton);
    });
    EXPECT_TRUE(ShowPeriodDialog(false, start, end));
    EXPECT_EQ(start, QDate(2024, 11, 5));
    EXPECT_EQ(end, QDate(2024, 12, 31));

    whenShown([](QWidget *w) {
        auto *form = qobject_cast<TDteFrm *>(w);
        form->Date1->setDate(QDate(2020, 1, 1));
        QTest::mouseClick(form->CancelButton, Qt::LeftButton);
    });
    EXPECT_FALSE(ShowPeriodDialog(true, start, end));
    // Still the date of the second run, not the 2020 date picked before Cancel.
    EXPECT_EQ(start, QDate(2024, 11, 5));
}

TEST(OptionDialog, NothingChosenWarnsAndStaysOpen)
{
    TSelFrm form;
    QStringList warnings;
    // Collects the warnings in a list in place of a message box, which would wait for an answer
    // and hold up the test.
    form.SetWarningHandler([&](const QString &m) { warnings << m; });
    form.Setup(QStringLiteral("เลือกรูปแบบ"), QStringLiteral("แบบที่หนึ่ง"), QStringLiteral("แบบที่สอง"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("กำหนดเงื่อนไขเพิ่มเติม . . ."));
    EXPECT_EQ(form.RadioGroup1->title(), QStringLiteral("เลือกรูปแบบ"));
    EXPECT_EQ(form.Second->text(), QStringLiteral("แบบที่สอง"));
    EXPECT_FALSE(form.First->isChecked());
    EXPECT_FALSE(form.Second->isChecked());
    form.show();
    QTest::mouseClick(form.OkButton, Qt::LeftButton);
    EXPECT_EQ(warnings, QStringList{QStringLiteral("ยังไม่ได้เลือกรายการ")});
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Choice().Confirmed());

    form.Second->click();
    QTest::mouseClick(form.OkButton, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    // The index counts from 0, so the second button gives 1; -1 means that nothing is chosen.
    EXPECT_EQ(form.Choice().Index(), 1);

    // Shown again: nothing chosen.
    form.Setup(QStringLiteral("อีกครั้ง"), QStringLiteral("ก"), QStringLiteral("ข"));
    EXPECT_FALSE(form.Second->isChecked());
    // Setup must clear the earlier choice along with the buttons, or a reused form would still
    // report 1.
    EXPECT_EQ(form.Choice().Index(), -1);
}

TEST(OptionDialog, AskOptionGivesTheChoiceOrMinusOne)
{
    // Starts at 7, which is neither a choice nor -1, so both results below must really have been
    // written.
    int index = 7;
    whenShown([](QWidget *w) {
        auto *form = qobject_cast<TSelFrm *>(w);
        ASSERT_NE(form, nullptr);
        form->First->click();
        QTest::mouseClick(form->OkButton, Qt::LeftButton);
    });
    EXPECT_TRUE(AskOption(QStringLiteral("เงื่อนไข"), QStringLiteral("ก"), QStringLiteral("ข"), index));
    EXPECT_EQ(index, 0);

    whenShown([](QWidget *w) {
        auto *form = qobject_cast<TSelFrm *>(w);
        // A button is chosen before Cancel to show that the choice is dropped. Unlike the period
        // dialog, which leaves its dates alone, this one overwrites the index with -1.
        form->Second->click();
        QTest::mouseClick(form->CancelButton, Qt::LeftButton);
    });
    EXPECT_FALSE(AskOption(QStringLiteral("เงื่อนไข"), QStringLiteral("ก"), QStringLiteral("ข"), index));
    EXPECT_EQ(index, -1);
}

}  // namespace
