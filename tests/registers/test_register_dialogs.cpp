// The two register dialogs as the officer uses them, and the guarantee sheet read back.
#include "dateedit.h"
#include "entrycommands.h"
#include "mainfrm.h"
#include "passwordstore.h"
#include "sheets.h"
#include "guiapp.h"
#include "insfrm.h"
#include "prompt.h"
#include "registerfixture.h"
#include "rewfrm.h"
#include "../xls/readback.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace {

// Drives the guarantee and revenue dialogs through their widgets, found by object name, and
// compares what they show with the funds and accounts behind them. Answers and file names are
// queued in ScriptedPrompt before the click that needs them, and the last text shown is read back
// afterwards. Steps within a test build on each other's rows and amounts, so their order matters.
// The sheet test leaves the dialogs out and reads an exported workbook cell by cell. The last test
// goes through the main window, where WhenModal must be armed before a dialog opens.
void set(QWidget *f, const char *name, const QString &text)
{
    Child<QLineEdit>(f, name)->setText(text);
}

void click(QWidget *f, const char *name)
{
    Child<QPushButton>(f, name)->click();
}

// A disabled action ignores trigger(), so without the enabled check a greyed item would look like
// a command that did nothing. The assertions leave just this helper; the calling test runs on.
void trigger(QWidget *f, const char *name)
{
    QAction *a = f->findChild<QAction *>(QString::fromLatin1(name));
    ASSERT_NE(a, nullptr) << name;
    ASSERT_TRUE(a->isEnabled()) << name;
    a->trigger();
}

// Runs `step` on the first modal window of type T once it shows.
template <class T>
void WhenModal(std::function<void(T *)> step)
{
    // The timers run the poll after WhenModal has returned, so it lives in a shared pointer that
    // its own lambda also holds.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [step, poll] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget()))
            step(w);
        else
            QTimer::singleShot(10, *poll);
    };
    // Nothing runs until an event loop turns. The dialog's own loop fires the timer, and the step
    // has to close the window, or the call that opened it would not return.
    QTimer::singleShot(0, *poll);
}

// Printing reaches PrintReport with `kind`: the pages go to the output, or the report
// is not available yet and PrintReport says so naming the kind.
void expectPrints(TRegisterFrm &frm, const char *button, int kind)
{
    bool printed = false;
    QString error;
    frm.ReportHost().output = [&](TPrintControl &) { printed = true; };
    frm.ReportHost().showError = [&](const QString &text) { error = text; };
    click(&frm, button);
    EXPECT_TRUE(printed || error == ReportText::NotAvailable(kind)) << error.toStdString();
}

// One guarantee of 10,000 goes through its life here: with the parent agency, back to cash, then
// 4,000 paid back and 6,000 still held.
TEST(GuaranteeDialog, ReceiveSendPayBackPrintAndExport)
{
    RegisterBooks b;
    ScriptedPrompt prompt;
    TInsFrm frm(b.dat);
    EXPECT_EQ(frm.windowTitle(), GuaranteeText::Caption);
    EXPECT_EQ(Child<QLineEdit>(&frm, "EditMain")->text(), GuaranteeRegister(b.dat).ActivityText());
    EXPECT_EQ(Child<QLabel>(&frm, "StatusLabel")->text(), "Tag: 9, ID: -1");
    EXPECT_EQ(frm.RowCount(), 0);

    // a new guarantee sent to the parent agency at once; a zero amount first
    trigger(&frm, "MenuNew");
    EXPECT_EQ(frm.PageIndex(), TInsFrm::EditPage);
    set(&frm, "Edit1", "สป.15/2568");
    set(&frm, "Edit2", "หจก.ก่อสร้างดี");
    Child<TDateEdit>(&frm, "Date1")->setDate(QDate(2024, 11, 1));
    Child<TDateEdit>(&frm, "Date3")->setDate(QDate(2025, 11, 1));
    set(&frm, "Edit3", "0");
    // SpeedButton6 depends on the page: it saves on the edit and pay-back pages and prints on the
    // list page. The refused save must leave the edit page open, with the other fields ready for a
    // second try.
    click(&frm, "SpeedButton6");
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::ErrorBox), GuaranteeText::NoAmount);
    EXPECT_EQ(frm.PageIndex(), TInsFrm::EditPage);
    set(&frm, "Edit3", "10,000");
    Child<QRadioButton>(&frm, "RadioGroup2_2")->setChecked(true);
    click(&frm, "SpeedButton6");
    ASSERT_EQ(frm.PageIndex(), TInsFrm::ListPage);
    ASSERT_EQ(frm.RowCount(), 1);
    EXPECT_EQ(b.activity(b.insure()).goven, Amount::fromBaht(10000));
    EXPECT_TRUE(Child<QLabel>(&frm, "StatusLabel")->text().startsWith("Tag: 9, ID: "));

    // withdrawn back from the parent agency
    QAction *send = frm.findChild<QAction *>("MenuSend");
    // The menu is not opened on screen, so its signal is emitted by hand before the item's text,
    // which carries the contract number, is checked.
    emit frm.OptionsMenu()->aboutToShow();
    EXPECT_EQ(send->text(), QStringLiteral("ถอนสัญญาเลขที่ \"สป.15/2568\" จากต้นสังกัด"));
    prompt.Yes();
    trigger(&frm, "MenuSend");
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::Question),
              QStringLiteral("ต้องการถอนสัญญาเลขที่ \"สป.15/2568\" จากต้นสังกัด ใช่หรือไม่ ?"));
    // Funds lists cash, bank and goven in that order, so the whole 10,000 has moved from goven to
    // cash.
    EXPECT_EQ(b.activity(b.insure()), (Funds{Amount::fromBaht(10000), {}, {}}));

    // 4,000 paid back
    trigger(&frm, "MenuPayBack");
    ASSERT_EQ(frm.PageIndex(), TInsFrm::PayBackPage);
    EXPECT_EQ(Child<QLineEdit>(&frm, "Edit5")->text(), "10000");
    EXPECT_FALSE(Child<QPushButton>(&frm, "SpeedButton3")->isVisibleTo(&frm));
    set(&frm, "Edit4", "ถ.1");
    set(&frm, "Edit5", "4000");
    prompt.Yes();
    click(&frm, "SpeedButton6");
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::Question), GuaranteeText::PayBackQuestion);
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::InfoBox), GuaranteeText::PaidBack);
    // A part payment splits the guarantee: the 4,000 gets a row of its own, and the first row
    // keeps 10,000 - 4,000 = 6,000, which is what stays in cash.
    EXPECT_EQ(frm.RowCount(), 2);
    EXPECT_EQ(b.activity(b.insure()).cash, Amount::fromBaht(6000));
    b.expectGuaranteesInLine();

    expectPrints(frm, "SpeedButton6", 9);

    // the spreadsheet: a file that cannot be written, then a good one
    QTemporaryDir dir;
    prompt.Text(dir.path() + "/no/such/folder/g.xls");
    click(&frm, "SpeedButton3");
    EXPECT_TRUE(prompt.LastText(ScriptedPrompt::ErrorBox).contains("g.xls"));
    const QString path = dir.path() + "/g.xls";
    prompt.Text(path);
    click(&frm, "SpeedButton3");
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::InfoBox), SheetText::SavedTo(path));
    EXPECT_TRUE(QFile::exists(path));

    click(&frm, "SpeedButton2");
    EXPECT_EQ(frm.result(), QDialog::Rejected);
}

// Paying back 345.5 of 12345.5 leaves 12000, which gives the sheet one held row and one paid row
// to compare.
TEST(GuaranteeSheet, ReadsBackWithTitlesStylesAndThaiText)
{
    REQUIRE_XLRD();
    RegisterBooks b;
    const int id = b.receiveGuarantee("12345.5");
    ASSERT_TRUE(GuaranteeRegister(b.dat).PayBack(id, {"ถ.9", QDate(2025, 2, 3), "345.5"}).ok);
    QTemporaryDir dir;
    const QString path = dir.path() + "/insure.xls";
    ASSERT_EQ(ExportSheet("insure", SheetParams(), b.dat, path), "");
    QString error;
    const QJsonObject r = readBack(path, &error);
    ASSERT_FALSE(r.isEmpty()) << error.toStdString();
    EXPECT_EQ(r["sheet_names"].toArray(), QJsonArray{"Insure data"});
    EXPECT_TRUE(r["problems"].toArray().isEmpty());
    // Rows and columns count from 0: two title rows, the headings in row 2, data from row 3.
    auto value = [&](int row, int column) -> QJsonValue { return r["values"].toArray()[row].toArray()[column]; };
    // A cell holds just an index into a shared style table, whose keys are the indexes as text. A
    // missing index becomes -1, which finds no style, and the checks on it then fail.
    auto xf = [&](int row, int column) -> QJsonObject {
        const int index = r["xfs"].toArray()[row].toArray()[column].toInt(-1);
        return r["xf"].toObject()[QString::number(index)].toObject();
    };
    EXPECT_EQ(value(0, 0).toString(), "ทะเบียนเงินประกันสัญญา");
    EXPECT_EQ(value(1, 0).toString(), "หน่วย " + b.dat.Settings.Company + "  สังกัด " + b.dat.Settings.Owner);
    EXPECT_TRUE(xf(0, 0)["font"].toObject()["bold"].toBool());
    EXPECT_TRUE(xf(1, 0)["font"].toObject()["bold"].toBool());
    const QStringList titles = {"วันที่", "เลขสัญญา", "เจ้าของสัญญา", "จำนวนเงิน", "วันครบกำหนด", "เลขใบถอน", "วันที่ถอน", "ประเภท", "สถานะ"};
    for (int c = 0; c < titles.size(); ++c) {
        EXPECT_EQ(value(2, c).toString(), titles[c]);
        EXPECT_TRUE(xf(2, c)["font"].toObject()["bold"].toBool());
        EXPECT_EQ(xf(2, c)["borders"].toArray(), (QJsonArray{1, 1, 1, 1}));
    }
    // the open rest, then the part paid back, in the register's order
    EXPECT_EQ(value(3, 1).toString(), "ส.1");
    EXPECT_EQ(value(3, 2).toString(), "หจก.ก่อสร้างดี");
    EXPECT_DOUBLE_EQ(value(3, 3).toDouble(), 12000);
    EXPECT_EQ(xf(3, 3)["format"].toString(), "###,###,###,##0.00");
    EXPECT_EQ(value(3, 8).toString(), "ถืออยู่");
    EXPECT_DOUBLE_EQ(value(4, 3).toDouble(), 345.5);
    EXPECT_EQ(value(4, 5).toString(), "ถ.9");
    // The key is year, month and day with a Buddhist era year: 2025 + 543 = 2568, so 3 February
    // 2025 is 25680203.
    EXPECT_EQ(value(4, 6).toString(), KeyToThaiDate("25680203"));
    EXPECT_EQ(value(4, 7).toString(), "เช็คธนาคาร");
    EXPECT_EQ(value(4, 8).toString(), "ถอนแล้ว");
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(xf(4, c)["borders"].toArray(), (QJsonArray{1, 1, 1, 1})) << c;
}

TEST(RevenueDialog, ReceiveIntoABankRemitAndPrint)
{
    RegisterBooks b;
    ScriptedPrompt prompt;
    TRewFrm frm(b.dat);
    EXPECT_EQ(frm.windowTitle(), RevenueText::Caption);
    EXPECT_EQ(Child<QLabel>(&frm, "StatusLabel")->text(), "Tag: 10, ID: -1");
    EXPECT_EQ(Child<QComboBox>(&frm, "ComboBox1")->itemText(0), RevenueText::AllTypes);

    // Fills in and saves one receipt. SpeedButton7 saves on this page and on the remittance page,
    // and prints on the list page. The ASSERT leaves just the lambda, not the test.
    auto receive = [&](const QString &amount, bool bank) {
        trigger(&frm, "MenuReceive");
        ASSERT_EQ(frm.PageIndex(), TRewFrm::ReceiptPage);
        set(&frm, "Edit1", "ร.7");
        set(&frm, "Edit2", amount);
        Child<QRadioButton>(&frm, bank ? "RadioButton2" : "RadioButton1")->setChecked(true);
        EXPECT_EQ(Child<QComboBox>(&frm, "ComboBox3")->isEnabled(), bank);
        EXPECT_TRUE(Child<QLineEdit>(&frm, "Edit3")->text().startsWith("รับค่าขายของเป็นเงิน"));
        click(&frm, "SpeedButton7");
        EXPECT_EQ(prompt.LastText(ScriptedPrompt::InfoBox), "บันทึกข้อมูลเสร็จแล้ว");
        EXPECT_EQ(frm.PageIndex(), TRewFrm::ListPage);
    };
    receive("1000", true);
    receive("250", false);
    // No account is picked in the dialog, and the bank receipt lands on account 1.
    EXPECT_EQ(b.balance(1), Amount::fromBaht(1000));
    EXPECT_EQ(frm.RowCount(), 2);
    EXPECT_EQ(Child<QLabel>(&frm, "LabelBalance")->text(), "1,250.00");

    // the remittance: the cash-only type is ticked with its cash; the bank part is typed
    trigger(&frm, "MenuRemit");
    ASSERT_EQ(frm.PageIndex(), TRewFrm::RemitPage);
    auto *x = Child<QTableWidget>(&frm, "XGrid");
    ASSERT_EQ(x->rowCount(), 2);
    // With 250 in cash and 1,000 in a bank, the dialog leaves the choice to the user. Ticking the
    // row by hand takes the cash, 250, and the bank money stays.
    EXPECT_EQ(x->item(0, 5)->checkState(), Qt::Unchecked);   // type A holds both
    x->item(0, 5)->setCheckState(Qt::Checked);
    EXPECT_EQ(x->item(0, 4)->text(), "250");
    set(&frm, "Edit9", "คล.1");
    click(&frm, "SpeedButton7");
    EXPECT_EQ(prompt.LastText(ScriptedPrompt::InfoBox), "บันทึกข้อมูลเสร็จแล้ว");
    EXPECT_EQ(b.activity(b.reward()).cash, Amount());
    EXPECT_EQ(b.activity(b.reward()).bank, Amount::fromBaht(1000));
    b.expectRevenueInLine();

    // deleting the bank receipt asks first and takes the money off the account
    frm.SelectRow(RevenueRegister(b.dat).Load(b.typeA).front().id);
    // The row selected is the first one loaded for type A, the 1,000 bank receipt, so deleting it
    // takes account 1 from 1,000 to zero.
    prompt.Yes();
    trigger(&frm, "MenuDelete");
    EXPECT_EQ(b.balance(1), Amount());
    b.expectRevenueInLine();
    b.expectYearClean();

    expectPrints(frm, "SpeedButton7", 11);
}

TEST(RegisterDialogs, OpenFromTheMenuAndFromAnEntryOfTheirActivity)
{
    QTemporaryDir dir;
    ScriptedPrompt prompt;
    TMainFrm w(dir.path(), TempYear::programDir());
    w.SignInHook = [](const PasswordStore &) { return true; };
    InstallEntryCommands(w);
    w.show();
    ASSERT_TRUE(w.Start(StartOptions{false, QString()}));
    w.SelectMainActivity(1);
    const int insure = w.Dat().Settings.Insure;

    // the menu item opens the guarantee register on its activity
    WhenModal<TInsFrm>([](TInsFrm *f) {
        // Runs inside the trigger() below. The guarantee is saved through the dialog, and reject()
        // then closes it and gives control back to the main window.
        f->NewClick();
        set(f, "Edit1", "สป.1");
        set(f, "Edit2", "หจก.ดี");
        set(f, "Edit3", "5000");
        click(f, "SpeedButton6");
        f->reject();
    });
    w.Item("MenuItem17")->trigger();
    EXPECT_EQ(w.SelectedActivity(1), insure);
    auto *grid = Child<QTableView>(&w, "DBGrid1");
    ASSERT_EQ(grid->model()->rowCount(), 1);

    // opening that entry opens the register again, and the revenue menu item its own
    bool reopened = false;
    WhenModal<TInsFrm>([&](TInsFrm *f) {
        // True when the register comes back with the guarantee saved earlier. If no dialog opens,
        // the flag stays false and the check after the signal fails.
        reopened = f->RowCount() == 1;
        f->reject();
    });
    // The signal is emitted without a real double click, so the current row has to be set by hand
    // first.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    emit grid->doubleClicked(grid->model()->index(0, 0));
    EXPECT_TRUE(reopened);
    bool revenue = false;
    WhenModal<TRewFrm>([&](TRewFrm *f) {
        revenue = true;
        f->reject();
    });
    w.Item("MenuItem18")->trigger();
    EXPECT_TRUE(revenue);
    EXPECT_EQ(w.SelectedActivity(1), w.Dat().Settings.Reward);
}

}  // namespace
