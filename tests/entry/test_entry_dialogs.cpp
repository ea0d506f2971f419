// One journey per dialog as the officer makes it: open from the menu, fill, save, see
// the balances and the row in the main window; edit from the grid; delete.
#include "entrycommands.h"
#include "dateedit.h"
#include "format.h"
#include "pagelist.h"
#include "uihelpers.h"
#include "datfrm.h"
#include "guiapp.h"
#include "inputrules.h"
#include "mainfrm.h"
#include "passwordstore.h"
#include "preview.h"
#include "printcontrol.h"
#include "profrm.h"
#include "reportcommands.h"
#include "prompt.h"
#include "receiptentry.h"
#include "recfrm.h"
#include "tempyear.h"
#include "widfrm.h"
#include "f85frm.h"
#include "payfrm.h"
#include "venfrm.h"
#include "agencyentry.h"
#include "dbtfrm.h"
#include "paymententry.h"
#include "repaymententry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTableWidget>
#include <QToolButton>
#include <QTimer>
#include <functional>

namespace {
// A day of the fiscal year the window opens (the current one): October to December of its
// first calendar year.
QDate InOpenYear(int month, int day)
{
    // From October on, the open fiscal year began this calendar year; before October it began last
    // year. On 10 March 2025 month 11 gives November 2024, on 2 November 2025 it gives November
    // 2025. The result lies inside the open year just for months 10 to 12, because January to
    // September belong to the following calendar year.
    const QDate today = QDate::currentDate();
    return QDate(today.month() >= 10 ? today.year() : today.year() - 1, month, day);
}
// The last two digits of the Buddhist-Era year of those days, as a description writes it.
QString ShortYearBE()
{
    // Adding 543 turns the Gregorian year into the Buddhist-Era one, and the remainder keeps its
    // last two digits: November 2024 gives 2567 and so "67". The expected texts are built from
    // this so that the tests do not depend on the year they run in.
    return QString::number((InOpenYear(11, 1).year() + 543) % 100);
}
}  // namespace

namespace {

// Runs `step` on the first modal window of type T once it shows.
template <class T>
void WhenModal(std::function<void(T *)> step)
{
    // The function lives on the heap because WhenModal returns before the first timer fires. The
    // lambda holds the pointer too, so it can schedule itself again after this scope has ended.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [step, poll] {
        // The cast gives null both when no modal window is up and when the active one has another
        // type, so polling goes on through question boxes or an outer dialog. Once the type
        // matches, the step runs a single time and no new timer is set.
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget()))
            step(w);
        else
            QTimer::singleShot(10, *poll);
    };
    // This only queues the first look, so it has to be called before the action that opens the
    // window. The timer then fires from the event loop that the modal window runs while the
    // opening call is still waiting.
    QTimer::singleShot(0, *poll);
}

// Runs `step` on the entry dialog once it is shown modally.
void WhenDialogShows(std::function<void(TEntryFrm *)> step)
{
    WhenModal<TEntryFrm>(std::move(step));
}

// Closes the next preview, keeping the texts of its first page.
void WhenPreviewShows(QStringList *texts)
{
    // The caller's list is filled through a pointer, so it must outlive the preview. Rejecting the
    // preview at the end lets the click that opened it return to the step that is waiting on it.
    WhenModal<TPreview>([texts](TPreview *p) {
        const TPageList &pages = p->PrintControl()->Pages();
        // Page numbers start at 1 here. The dump is one string, split so that a test can search
        // its lines or join them again.
        for (const QString &line : DumpPage(pages, 1).split(QLatin1Char('\n')))
            texts->append(line);
        p->reject();
    });
}

// Fills a field by name. In Qt, setText emits textChanged but not textEdited, so code that listens
// for typing alone is not triggered by this helper; a test that needs it must emit the signal
// itself or send key presses.
void set(QWidget *f, const char *name, const QString &text)
{
    Child<QLineEdit>(f, name)->setText(text);
}

// A started main window on a temporary folder, with scripted answers to its questions. Members are
// destroyed in reverse order, so the window goes before the folder that holds its data.
struct Window {
    QTemporaryDir dir;
    std::unique_ptr<TMainFrm> w;
    ScriptedPrompt prompt;
    Window()
    {
        // The window is created in the constructor body, after the members are initialised, so the
        // folder and the scripted prompt already exist when it starts up.
        w = std::make_unique<TMainFrm>(dir.path(), TempYear::programDir());
        // The hook has to be in place before Start; it accepts the sign-in, so no password needs
        // to be entered.
        w->SignInHook = [](const PasswordStore &) { return true; };
        InstallEntryCommands(*w);
        w->show();
        EXPECT_TRUE(w->Start(StartOptions{false, QString()}));
        TDataUtil &db = w->Dat().Util();
        // The order matters: the first account gets ID 1 and the second ID 2, and the tests pick
        // and query accounts by these numbers.
        InsertBank(db, "111-1");
        InsertBank(db, "222-2");
        // Entries are made in activity 1, the activity that the grid and balance labels then show.
        w->SelectMainActivity(1);
    }
    QString label(const char *name) { return Child<QLabel>(w.get(), name)->text(); }
    int rows() { return Child<QTableView>(w.get(), "DBGrid1")->model()->rowCount(); }
    QString cell(int row, int col) { return Child<QTableView>(w.get(), "DBGrid1")->model()->index(row, col).data().toString(); }
    // Reads the stored balance straight from the table, so a test can check the database apart
    // from what the labels display.
    Amount bank(int id) { return ScalarAmount(w->Dat().Util(), "SELECT BALANCE FROM TB_BANK WHERE ID=?", {id}); }
    void menu(const char *name)
    {
        QAction *a = w->Item(QLatin1String(name));
        // A failed ASSERT returns from this helper, not from the test, so a missing or disabled
        // item is reported by name and never triggered.
        ASSERT_TRUE(a && a->isEnabled()) << name;
        // The expectations that follow a menu call rely on this returning after the dialog has
        // closed. The step that fills and closes the dialog must therefore be queued beforehand.
        a->trigger();
    }
};

}  // namespace

TEST(EntryDialogs, ReceiptIntoTheBankFromMenuToGridAndBack)
{
    Window win;
    QString shownDescription;
    // Answers are queued before the question is asked, because the click on the save button asks
    // it while the step is still running.
    win.prompt.Yes();   // "บันทึกการรับโอนใช่หรือไม่ ?"
    WhenDialogShows([&](TEntryFrm *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("บันทึกการรับโอน"));
        EXPECT_EQ(Child<QLabel>(f, "StatusLabel")->text(), "Tag: 1, ID: -1");
        EXPECT_FALSE(Child<QComboBox>(f, "ComboBox1")->isEnabled());   // cash is chosen at first
        set(f, "Edit1", "ร.15/2568");
        Child<TDateEdit>(f, "DateTimePicker1")->setDate(InOpenYear(11, 5));
        set(f, "Edit2", "1,500");
        Child<QRadioButton>(f, "RadioButton2")->click();
        EXPECT_TRUE(Child<QComboBox>(f, "ComboBox1")->isEnabled());
        // The account can be chosen once the bank option has enabled the list. ID 2 is the second
        // account, so a save that fell back to the first one would show up in the balance check
        // below.
        SelectItemByID(Child<QComboBox>(f, "ComboBox1"), 2);
        // The text is copied out while the dialog is open, so it can be compared after the dialog
        // has closed and again when the entry is edited.
        shownDescription = Child<QLineEdit>(f, "Edit4")->text();
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    win.menu("MenuItem7");
    EXPECT_EQ(shownDescription, QStringLiteral("รับโอนเงินฝากธนาคาร ตามเอกสารเลขที่ ร.15/2568 ลว.5 พ.ย.") + ShortYearBE());
    EXPECT_EQ(win.prompt.LastText(ScriptedPrompt::InfoBox), QStringLiteral("บันทึกข้อมูลเสร็จแล้ว"));
    // The 1,500 in the bank is the only money so far, so both labels show the same amount.
    EXPECT_EQ(win.label("Label8"), "1,500.00");
    EXPECT_EQ(win.label("Label10"), "1,500.00");
    ASSERT_EQ(win.rows(), 1);
    EXPECT_EQ(win.cell(0, 1), QStringLiteral("ร.15/2568"));
    EXPECT_EQ(win.bank(2), Baht(1500));

    // edit from the grid: the dialog opens on the stored entry
    win.prompt.Yes();
    WhenDialogShows([&](TEntryFrm *f) {
        EXPECT_EQ(Child<QLabel>(f, "StatusLabel")->text(), QStringLiteral("Tag: 1, ID: %1").arg(f->EntryId()));
        // The amount was typed as "1,500" but comes back from the stored number, without the
        // separator and without empty decimals.
        EXPECT_EQ(Child<QLineEdit>(f, "Edit2")->text(), "1500");
        EXPECT_EQ(ItemID(Child<QComboBox>(f, "ComboBox1")->currentText()), 2);
        EXPECT_EQ(Child<QLineEdit>(f, "Edit4")->text(), shownDescription);
        set(f, "Edit2", "1600.25");
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    // The current grid row is the entry just saved, so nothing has to be selected first.
    win.w->EditCurrentEntry();
    EXPECT_EQ(win.label("Label8"), "1,600.25");
    // An edit replaces the old effect on the account instead of adding to it: 1,600.25 is left,
    // not 1,500 + 1,600.25 = 3,100.25.
    EXPECT_EQ(win.bank(2), Baht(1600.25));

    // delete from the grid
    win.prompt.Yes();
    win.w->DeleteCurrentEntry();
    EXPECT_EQ(win.rows(), 0);
    // A zero balance is shown as an empty label, not as "0.00".
    EXPECT_EQ(win.label("Label8"), "");
    EXPECT_TRUE(win.bank(2).isZero());
}

TEST(EntryDialogs, RefusedSaveKeepsTheDialogOpenAndFocusesTheInput)
{
    Window win;
    // The save question comes before the inputs are checked, so even a refused save uses up one
    // answer. Each further click on the save button needs its own.
    win.prompt.Yes();   // save? yes
    WhenDialogShows([&](TEntryFrm *f) {
        set(f, "Edit2", "0");
        Child<QPushButton>(f, "BitBtn1")->click();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(win.prompt.LastText(ScriptedPrompt::ErrorBox), QStringLiteral("ยังไม่ได้กำหนดจำนวนเงิน"));
        // Without an active application window Qt reports no focus widget at all, so null is
        // accepted as well; what must not happen is that another input has the focus.
        EXPECT_TRUE(Child<QLineEdit>(f, "Edit2")->hasFocus() || QApplication::focusWidget() == nullptr);
        // a bank receipt without an account offers the account list
        set(f, "Edit2", "10");
        Child<QRadioButton>(f, "RadioButton2")->click();
        // Index -1 clears the choice, which gives a bank receipt with no account even though
        // accounts exist.
        Child<QComboBox>(f, "ComboBox1")->setCurrentIndex(-1);
        win.prompt.Yes().No();   // save? yes; open the bank list first? no
        Child<QPushButton>(f, "BitBtn1")->click();
        EXPECT_TRUE(f->isVisible());
        // The refused saves leave the dialog open, so it has to be closed here; otherwise the menu
        // call below would not return.
        Child<QPushButton>(f, "BitBtn2")->click();
    });
    win.menu("MenuItem7");
    EXPECT_TRUE(win.prompt.Texts(ScriptedPrompt::Question).contains(QStringLiteral("ยังไม่ได้ระบุบัญชีธนาคาร ต้องการเพิ่มบัญชีธนาคารก่อนหรือไม่ ?")));
    EXPECT_EQ(win.rows(), 0);
    // The grid shows one activity, so the table is counted too: neither refusal may leave a row
    // behind.
    EXPECT_EQ(ScalarInt(win.w->Dat().Util(), "SELECT COUNT(*) FROM TB_BUDGET"), 0);
}

TEST(EntryDialogs, OpenOnTheFirstInputAndEnterMovesOnWithoutSaving)
{
    TempYear y(FiscalYearOf(QDate::currentDate()));
    ScriptedPrompt prompt;
    // The -1 is the ID of an entry not yet stored, the same number the status label shows for a
    // new one; the 1 is the activity.
    TRecFrm f(y.dat(), {-1, 1, 0});
    f.show();
    QApplication::setActiveWindow(&f);
    // Keyboard focus exists only in an active window, so the checks on the focus widget mean
    // nothing until activation has arrived.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    auto *billNo = Child<QLineEdit>(&f, "Edit1");
    EXPECT_EQ(QApplication::focusWidget(), billNo);   // "ที่เอกสาร", not the activity's name
    // Enter through every input: the focus moves on, nothing is asked or saved
    QStringList visited;
    // The loop is limited to six steps, so a focus chain that never reaches a button cannot keep
    // the test running forever.
    for (int i = 0; i < 6; ++i) {
        QWidget *at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        if (qobject_cast<QPushButton *>(at))
            break;   // the buttons: saving is a click
        visited << at->objectName();
        QTest::keyClick(at, Qt::Key_Return);
        // If Enter left the focus where it was, the loop would send the key to the same input
        // again; the name in the message tells which input held it.
        EXPECT_NE(QApplication::focusWidget(), at) << at->objectName().toStdString();
    }
    // Guards against an empty pass: if the focus started on a button or reached one too early, the
    // checks below would hold without any input having been tried.
    EXPECT_GE(visited.size(), 3) << visited.join(' ').toStdString();
    EXPECT_TRUE(prompt.Texts(ScriptedPrompt::Question).isEmpty()) << visited.join(' ').toStdString();
    EXPECT_EQ(ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_BUDGET"), 0);
}

TEST(EntryDialogs, LongTextsShowFromTheirStart)
{
    TempYear y;
    // The activity's name is replaced in the table before the dialog is created, because the
    // dialog reads it when it opens.
    y.db().QueryExecSQL(QStringLiteral("UPDATE TB_REGIS1 SET RNAME=? WHERE ID=1"),
                        {QStringLiteral("กิจกรรมพัฒนาคุณภาพการศึกษาด้วยเทคโนโลยีสารสนเทศเพื่อการเรียนรู้ของนักเรียน")});
    TRecFrm f(y.dat(), {-1, 1, 0});
    f.show();
    QApplication::processEvents();
    auto *name = Child<QLineEdit>(&f, "EditMain");
    // A precondition, not the result: a text that fits its field would be visible from the start
    // wherever the cursor stood, so the next check would prove nothing.
    ASSERT_GT(name->fontMetrics().horizontalAdvance(name->text()), name->width());
    EXPECT_EQ(name->cursorPosition(), 0);
    // the description the dialog writes from the inputs, too
    QTest::keyClicks(Child<QLineEdit>(&f, "Edit1"), "R-123/2568-a-document-number-long-enough-to-overflow");
    auto *script = Child<QLineEdit>(&f, "Edit4");
    ASSERT_GT(script->fontMetrics().horizontalAdvance(script->text()), script->width());
    EXPECT_EQ(script->cursorPosition(), 0);
}

TEST(EntryDialogs, NewEntryDatedWithinTheOpenYear)
{
    const QDate today = QDate::currentDate();
    const int current = FiscalYearOf(today);
    // Fiscal years are numbered in the Buddhist Era and run from 1 October to 30 September. On 15
    // November 2025 the current one is 2569. Two years back, 2567 ends on 30 September 2567 - 543
    // = 2024; two years ahead, 2571 starts on 1 October 2571 - 543 - 1 = 2027.
    struct Case {
        int year;
        QDate expected;
    } cases[] = {
        {current, today},                                  // today lies in the year
        {current - 2, QDate(current - 2 - 543, 9, 30)},    // a past year: its last day
        {current + 2, QDate(current + 2 - 543 - 1, 10, 1)},   // a year ahead: its first day
    };
    for (const Case &c : cases) {
        TempYear y(c.year);
        TRecFrm f(y.dat(), {-1, 1, 0});
        f.show();
        QApplication::processEvents();
        EXPECT_EQ(Child<TDateEdit>(&f, "DateTimePicker1")->date(), c.expected) << c.year;
        // the description follows the date it shows
        EXPECT_TRUE(Child<QLineEdit>(&f, "Edit4")->text().endsWith(ThaiDateText(true, c.expected)))
            << Child<QLineEdit>(&f, "Edit4")->text().toStdString();
    }
}

TEST(EntryDialogs, InterestAndBankWithdrawalJourneys)
{
    Window win;
    win.prompt.Yes();
    WhenDialogShows([&](TEntryFrm *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("บันทึกรับดอกเบี้ยเงินฝากธนาคาร"));
        SelectItemByID(Child<QComboBox>(f, "ComboBox1"), 1);
        // Choosing the account is enough to write the description, and the account's own text
        // becomes part of it.
        EXPECT_EQ(Child<QLineEdit>(f, "Edit3")->text(), QStringLiteral("รับดอกเบี้ยเงินฝากจากบัญชี 111-1 :: ธนาคาร เข้าบัญชี"));
        set(f, "Edit1", "INT-1");
        set(f, "Edit2", "88.75");
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    win.menu("MenuItem8");
    EXPECT_EQ(win.label("Label8"), "88.75");

    // withdraw 50 of it into cash
    win.prompt.Yes();
    WhenDialogShows([&](TEntryFrm *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("ฝาก/ถอนเงินฝากธนาคาร"));
        SelectItemByID(Child<QComboBox>(f, "ComboBox1"), 1);
        // The dialog shows the balance of the chosen account, here the interest just received,
        // before an amount is entered.
        EXPECT_EQ(Child<QLabel>(f, "Label10")->text(), "88.75");
        set(f, "Edit1", "W-1");
        set(f, "Edit2", "50");
        // The second option turns the entry from a deposit into a withdrawal; the description
        // checked next changes with it.
        Child<QRadioButton>(f, "RadioButton2")->click();
        EXPECT_EQ(Child<QLineEdit>(f, "Edit3")->text(), QStringLiteral("ถอนเงินฝากจากบัญชี 111-1 :: ธนาคาร"));
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    win.menu("MenuItem11");
    // The withdrawal moves money without changing the total: 50.00 goes to cash and 88.75 - 50 =
    // 38.75 stays in the bank.
    EXPECT_EQ(win.label("Label7"), "50.00");
    EXPECT_EQ(win.label("Label8"), "38.75");
    EXPECT_EQ(win.rows(), 2);
    EXPECT_EQ(win.bank(1), Baht(38.75));

    // edit the withdrawal from the grid: 50 -> 60
    win.prompt.Yes();
    WhenDialogShows([&](TEntryFrm *f) {
        EXPECT_TRUE(Child<QRadioButton>(f, "RadioButton2")->isChecked());
        set(f, "Edit2", "60");
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    win.w->EditCurrentEntry();
    EXPECT_EQ(win.label("Label7"), "60.00");
    // The old 50 is taken back before the 60 counts: 88.75 - 60 = 28.75.
    EXPECT_EQ(win.bank(1), Baht(28.75));

    // delete both from the grid: the withdrawal (the current row), then the interest
    win.prompt.Yes();
    // The withdrawal goes first, which returns its 60 to the account: 28.75 + 60 = 88.75. The
    // interest can then be removed, leaving zero.
    win.w->DeleteCurrentEntry();
    EXPECT_EQ(win.rows(), 1);
    EXPECT_EQ(win.label("Label7"), "");
    EXPECT_EQ(win.bank(1), Baht(88.75));
    win.prompt.Yes();
    win.w->DeleteCurrentEntry();
    EXPECT_EQ(win.rows(), 0);
    EXPECT_TRUE(win.bank(1).isZero());
    // Deleting from the grid must also clear the deposit records, which the row count of the grid
    // would not reveal.
    EXPECT_EQ(ScalarInt(win.w->Dat().Util(), "SELECT COUNT(*) FROM TB_DEPOSIT"), 0);
}

TEST(ReportMenu, BalanceSummaryRunsFromTheMenuIntoThePreview)
{
    Window win;
    InstallReportCommands(*win.w);
    // a report whose builder exists is enabled
    EXPECT_TRUE(win.w->Item("MenuItem28")->isEnabled());   // บัญชีสรุปยอดเงินคงเหลือ
    EXPECT_TRUE(win.w->Item("MenuItem21")->isEnabled());   // ทะเบียนคุมหลักฐานการรับเงิน
    // Starts at -1, so if the preview never opens, the check for at least one page fails instead
    // of passing on a default.
    int pages = -1;
    QString title;
    bool progressShown = false;
    QSize previewSize;
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&, poll] {
        if (auto *p = qobject_cast<TPreview *>(QApplication::activeModalWidget())) {
            pages = p->PrintControl()->PageCount();
            title = p->windowTitle();
            // Looked up while the preview is on screen, since the state after it closes would say
            // nothing about the two overlapping. Visibility is tested because a hidden window can
            // still be in the list.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (qobject_cast<TProFrm *>(top) && top->isVisible())
                    progressShown = true;
            // The size is taken before the preview is rejected; the pointer is not used after this
            // step.
            previewSize = p->size();
            p->reject();
        } else {
            QTimer::singleShot(10, *poll);
        }
    };
    QTimer::singleShot(0, *poll);
    win.w->Item("MenuItem28")->trigger();
    EXPECT_GE(pages, 1);
    // the progress window is gone before the preview shows, and the preview opens large
    EXPECT_FALSE(progressShown);
    const QSize screen = win.w->screen()->availableGeometry().size();
    // At least 80 percent of the usable screen: with a width of 1920 the preview must be 1920 * 8
    // / 10 = 1536 or wider.
    EXPECT_GE(previewSize.width(), screen.width() * 8 / 10);
    EXPECT_GE(previewSize.height(), screen.height() * 8 / 10);
    EXPECT_TRUE(win.prompt.Texts(ScriptedPrompt::ErrorBox).isEmpty()) << win.prompt.Texts(ScriptedPrompt::ErrorBox).join('\n').toStdString();
}

TEST(EntryDialogs, PaymentByChequeWithTaxFromMenuToGridAndBack)
{
    Window win;
    TDataUtil &db = win.w->Dat().Util();
    ReceiptInput funds;
    funds.billNo = "IN";
    funds.date = FiscalYearBounds(win.w->Dat().FiscalYear).first;   // money in from the open year's first day
    funds.amountText = "5000";
    funds.fund = FundBank;
    funds.bankId = 1;
    // Saved through the entry class, without a dialog, so it uses up none of the scripted answers
    // and does not refresh the main window.
    ASSERT_TRUE(ReceiptEntry(win.w->Dat(), {-1, 1, 0}).Save(funds).ok);
    // Selecting the activity again brings in the receipt that was saved behind the window's back.
    win.w->SelectMainActivity(1);

    win.prompt.Yes();   // "ต้องการบันทึกข้อมูลใช่หรือไม่ ?"
    QString description;
    WhenDialogShows([&](TEntryFrm *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("บันทึกการจ่ายเงิน"));
        EXPECT_EQ(Child<QLabel>(f, "StatusLabel")->text(), "Tag: 3, ID: -1");
        EXPECT_FALSE(Child<QComboBox>(f, "ComboBox2")->isEnabled());   // cash at first
        EXPECT_FALSE(Child<QLineEdit>(f, "Edit5")->isEnabled());       // an expense has no borrower
        EXPECT_FALSE(Child<QLineEdit>(f, "Edit6")->isEnabled());
        set(f, "Edit1", "จ.7/2568");
        Child<TDateEdit>(f, "DateTimePicker1")->setDate(InOpenYear(11, 5));
        set(f, "Edit2", "1,000");
        SelectItemByID(Child<QComboBox>(f, "ComboBox1"), 4);
        Child<QRadioButton>(f, "RadioButton2")->click();
        EXPECT_TRUE(Child<QComboBox>(f, "ComboBox2")->isEnabled());
        SelectItemByID(Child<QComboBox>(f, "ComboBox2"), 1);
        EXPECT_EQ(Child<QLabel>(f, "Label10")->text(), "5,000.00");
        // Ticking the tax box fills in the tax itself: 10 on 1,000, which is 1 percent. The label
        // splits the gross amount into 990.00 for the payee and 10.00 of tax.
        Child<QCheckBox>(f, "CheckBox1")->click();
        EXPECT_EQ(Child<QLineEdit>(f, "Edit6")->text(), "10");
        EXPECT_EQ(Child<QLabel>(f, "Label12")->text(), "(990.00+10.00)");
        EXPECT_TRUE(Child<QLineEdit>(f, "Edit7")->isEnabled());   // cheque, tax not held
        // The box is ticked and unticked to see both states. Ticked, the field for the tax cheque
        // closes and the list opens with item 10 chosen; unticked, the cheque number can be
        // entered again, which the next lines need.
        Child<QCheckBox>(f, "CheckBox2")->click();
        EXPECT_FALSE(Child<QLineEdit>(f, "Edit7")->isEnabled());
        EXPECT_TRUE(Child<QComboBox>(f, "ComboBox3")->isEnabled());
        EXPECT_EQ(ItemID(Child<QComboBox>(f, "ComboBox3")->currentText()), 10);
        Child<QCheckBox>(f, "CheckBox2")->click();
        set(f, "Edit7", "T-1");
        description = Child<QLineEdit>(f, "Edit8")->text();
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    win.menu("MenuItem10");
    EXPECT_EQ(description, QStringLiteral("จ่ายค่าใช้จ่ายเป็นเงินฝากธนาคาร ตามเอกสารเลขที่ จ.7/2568 ลว.5 พ.ย.") + ShortYearBE());
    EXPECT_EQ(win.prompt.LastText(ScriptedPrompt::InfoBox), QStringLiteral("บันทึกข้อมูลเสร็จแล้ว"));
    EXPECT_EQ(win.rows(), 3);   // the receipt, the payment and its tax remittance
    EXPECT_EQ(win.label("Label10"), "4,000.00");
    // The full 1,000 leaves the account, 990 to the payee and 10 as tax, so 5,000 - 1,000 = 4,000
    // remains.
    EXPECT_EQ(win.bank(1), Baht(4000));

    // edit from the grid: the gross amount comes back, the tax follows a new amount
    const int payment = int(ScalarInt(db, "SELECT MIN(ID) FROM TB_BUDGET WHERE FLAGS=2"));
    // Makes the payment the current row, because editing and deleting act on the current row and
    // another entry may hold it after the save.
    win.w->RefreshBalances(payment);
    win.prompt.Yes();
    WhenDialogShows([&](TEntryFrm *f) {
        EXPECT_EQ(f->EntryId(), payment);
        EXPECT_EQ(Child<QLineEdit>(f, "Edit2")->text(), "1000");
        EXPECT_TRUE(Child<QCheckBox>(f, "CheckBox1")->isChecked());
        EXPECT_EQ(Child<QLineEdit>(f, "Edit6")->text(), "10");
        EXPECT_EQ(Child<QLineEdit>(f, "Edit7")->text(), "T-1");
        EXPECT_FALSE(Child<QRadioButton>(f, "RadioButton1")->isEnabled());
        auto *amount = Child<QLineEdit>(f, "Edit2");
        amount->setText("2000");
        // Emitted by hand because setText does not count as typing; without it the tax would stay
        // at 10 instead of following the new amount to 20.
        emit amount->textEdited(amount->text());
        EXPECT_EQ(Child<QLineEdit>(f, "Edit6")->text(), "20");
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    win.w->EditCurrentEntry();
    // The edit is counted from the balance before the payment: 5,000 - 2,000 = 3,000. The
    // remittance is updated with it, not added again, so the grid still has three rows.
    EXPECT_EQ(win.bank(1), Baht(3000));
    EXPECT_EQ(win.label("Label10"), "3,000.00");
    EXPECT_EQ(win.rows(), 3);

    // delete from the grid: the payment takes its tax remittance and tax cheque with it
    win.w->RefreshBalances(payment);
    win.prompt.Yes();
    win.w->DeleteCurrentEntry();
    EXPECT_EQ(win.rows(), 1);
    EXPECT_EQ(win.bank(1), Baht(5000));
    EXPECT_EQ(win.label("Label10"), "5,000.00");
}

TEST(EntryDialogs, LoanWithItsContractFormAndExpenseWithItsCertificate)
{
    Window win;
    TDataUtil &db = win.w->Dat().Util();
    win.w->Dat().Settings.Company = QStringLiteral("โรงเรียนบ้านหนองบัว");
    ReceiptInput funds;
    funds.billNo = "IN";
    funds.date = FiscalYearBounds(win.w->Dat().FiscalYear).first;   // money in from the open year's first day
    funds.amountText = "20000";
    // No fund is set, so the receipt goes into cash; the cash label checks further down start from
    // these 20,000.
    ASSERT_TRUE(ReceiptEntry(win.w->Dat(), {-1, 1, 0}).Save(funds).ok);
    win.w->SelectMainActivity(1);

    // a loan: the contract form is filled, printed into the preview and tied to the payment
    QStringList form;
    win.prompt.Yes().Yes().Yes();   // save and print the form (twice)? save the payment?
    WhenModal<TPayFrm>([&](TPayFrm *f) {
        set(f, "Edit1", "ย.1/2568");
        set(f, "Edit2", "1500");
        SelectItemByID(Child<QComboBox>(f, "ComboBox1"), 3);
        Child<QRadioButton>(f, "RadioButton4")->click();
        EXPECT_TRUE(Child<QLineEdit>(f, "Edit5")->isEnabled());
        EXPECT_FALSE(Child<QWidget>(f, "Panel3")->isEnabled());
        EXPECT_EQ(Child<QLineEdit>(f, "Edit4")->text(), "1");
        set(f, "Edit5", QStringLiteral("ครูสมศรี"));
        // Queued inside the outer step and before the click that opens the form. While the payment
        // dialog is still the active modal window the cast fails, so the polling waits for the
        // form.
        WhenModal<TF85Frm>([&](TF85Frm *d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("รายละเอียดใบยืมเงิน"));
            EXPECT_EQ(Child<QLineEdit>(d, "Edit2")->text(), QStringLiteral("ครูสมศรี"));
            EXPECT_EQ(Child<QLineEdit>(d, "Edit6")->text(), QStringLiteral("โรงเรียนบ้านหนองบัว"));
            EXPECT_EQ(Child<QLineEdit>(d, "Edit8")->text(), "15");
            set(d, "Edit1", "7");
            auto *grid = Child<QTableWidget>(d, "EGrid");
            ASSERT_EQ(grid->rowCount(), 5);
            // The two rows add up to the loan, 300 + 1,200 = 1,500, and the sum follows the cells
            // as they change, with or without a thousands separator.
            grid->item(2, 1)->setText("300");
            grid->item(3, 1)->setText("1,200");
            EXPECT_EQ(Child<QLabel>(d, "Label11")->text(), "1,500.00");
            // a position longer than its column: refused, the focus on it, nothing saved
            set(d, "Edit3", QString(201, QChar(0x0E01)));
            Child<QPushButton>(d, "BitBtn1")->click();
            EXPECT_TRUE(win.prompt.Texts(ScriptedPrompt::ErrorBox).join('\n').contains(QStringLiteral("ตำแหน่ง")));
            EXPECT_EQ(d->focusWidget(), Child<QLineEdit>(d, "Edit3"));
            EXPECT_EQ(ScalarInt(db, "SELECT COUNT(*) FROM TB_8500"), 0);
            set(d, "Edit3", QString());
            // The preview is modal inside the form, a third level of windows, so its closing step
            // must be waiting before the print click.
            WhenPreviewShows(&form);
            Child<QPushButton>(d, "BitBtn1")->click();
            Child<QPushButton>(d, "BitBtn2")->click();
        });
        Child<QPushButton>(f, "BitBtn3")->click();
        // The number given in the form, 7, replaces the 1 that the payment dialog had proposed,
        // and the debt record checked below carries it.
        EXPECT_EQ(Child<QLineEdit>(f, "Edit4")->text(), "7");
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    win.menu("MenuItem10");
    EXPECT_TRUE(form.join('\n').contains(QStringLiteral("สัญญาการยืมเงิน")));
    EXPECT_TRUE(form.join('\n').contains(QStringLiteral("ครูสมศรี")));
    const int loan = int(ScalarInt(db, "SELECT MAX(ID) FROM TB_BUDGET WHERE FLAGS=2"));
    // The form was stored before the payment had an ID, so the link can only be made when the
    // payment is saved; this checks that it was.
    EXPECT_EQ(ScalarInt(db, "SELECT BDID FROM TB_8500"), loan);
    EXPECT_EQ(ScalarText(db, "SELECT BILLNO2 FROM TB_DEBT WHERE RESERV=?", {loan}), "7");
    // 20,000 of cash less the loan of 1,500 leaves 18,500.
    EXPECT_EQ(win.label("Label7"), "18,500.00");

    // an expense with tax: a payee added in the register, the certificate printed and kept
    QStringList certificate;
    win.prompt.Yes().Yes();   // save the payee? (none asked) / save the payment
    WhenModal<TPayFrm>([&](TPayFrm *f) {
        set(f, "Edit1", "จ.2/2568");
        set(f, "Edit2", "10700");
        SelectItemByID(Child<QComboBox>(f, "ComboBox1"), 4);
        Child<QCheckBox>(f, "CheckBox1")->click();
        EXPECT_EQ(Child<QLineEdit>(f, "Edit6")->text(), "107");
        // The certificate takes its amounts from the payment dialog, so the amount, the category
        // and the tax box have to be set before it is opened.
        WhenModal<TVenFrm>([&](TVenFrm *v) {
            EXPECT_EQ(Child<QLabel>(v, "Label23")->text(), "10,700.00");
            EXPECT_EQ(Child<QLabel>(v, "Label24")->text(), "107.00");
            EXPECT_EQ(Child<QComboBox>(v, "ComboBox1")->currentText(), QStringLiteral("0..เลือกผู้ขาย"));
            Child<QToolButton>(v, "SpeedButton1")->click();
            EXPECT_EQ(v->CurrentPage(), TVenFrm::PayeeListPage);
            // The same button names serve different pages of this window, so each click depends on
            // the page shown at that moment. The page checks in between make sure that a click
            // lands on the intended button.
            Child<QPushButton>(v, "BitBtn3")->click();
            set(v, "Edit6", QStringLiteral("ร้านรุ่งเรือง"));
            set(v, "Edit8", "0405551000123");
            Child<QRadioButton>(v, "RadioButton2")->click();
            Child<QPushButton>(v, "BitBtn1")->click();   // save the payee
            EXPECT_EQ(v->CurrentPage(), TVenFrm::PayeeListPage);
            Child<QPushButton>(v, "BitBtn2")->click();   // back to the certificate, the new payee chosen
            EXPECT_EQ(ItemName(Child<QComboBox>(v, "ComboBox1")->currentText()), QStringLiteral("ร้านรุ่งเรือง"));
            EXPECT_EQ(Child<QLabel>(v, "Label22")->text(), QStringLiteral("นิติบุคคล"));
            WhenPreviewShows(&certificate);
            Child<QPushButton>(v, "BitBtn1")->click();   // print
            Child<QPushButton>(v, "BitBtn2")->click();
        });
        Child<QPushButton>(f, "BitBtn4")->click();
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    win.menu("MenuItem10");
    EXPECT_TRUE(certificate.join('\n').contains(QStringLiteral("ร้านรุ่งเรือง")));
    // The loan saved earlier also has FLAGS=2 and a lower ID, so the condition on MATCH is needed
    // to reach the expense.
    const int expense = int(ScalarInt(db, "SELECT MIN(ID) FROM TB_BUDGET WHERE FLAGS=2 AND MATCH=10593"));
    EXPECT_EQ(ScalarInt(db, "SELECT BDID FROM TB_TAX"), expense);
    // The 10,700 already includes the 107 of tax: 18,500 - 10,700 = 7,800.
    EXPECT_EQ(win.label("Label7"), "7,800.00");
}

namespace {

// Activity 1 gets cash by a receipt; activity 2 as well when asked.
void FundCashOf(TMainFrm &w, int r1, const QString &amount)
{
    ReceiptInput in;
    in.billNo = "IN";
    // Dated on the first day of the open year, so the money is there before any later entry of the
    // test draws on it.
    in.date = FiscalYearBounds(w.Dat().FiscalYear).first;
    in.amountText = amount;
    ASSERT_TRUE(ReceiptEntry(w.Dat(), {-1, r1, 0}).Save(in).ok);
    // The receipt was saved without the window knowing, so its balances and grid are reloaded
    // here; -1 names no particular row.
    w.RefreshBalances(-1);
}

int PayOf(TMainFrm &w, int type, const QString &amount)
{
    PaymentInput in;
    in.billNo = "P1";
    in.date = InOpenYear(11, 5);
    in.amountText = amount;
    in.categoryId = 4;
    in.type = type;
    // The borrower is filled in for every type, although an expense does not need one, so one
    // helper serves both expenses and loans.
    in.borrower = QStringLiteral("ครูสมศรี");
    in.script = "pay";
    const SaveResult r = PaymentEntry(w.Dat(), {-1, 1, 0}).Save(in);
    // A fatal ASSERT returns without a value and cannot be used in a function that returns an ID,
    // so a failure is recorded and the test goes on.
    EXPECT_TRUE(r.ok);
    w.RefreshBalances(-1);
    return r.id;
}

QTableWidget *Grid(QWidget *f, const char *name)
{
    return Child<QTableWidget>(f, name);
}

}  // namespace

TEST(EntryDialogs, ParentAgencyDepositThenWithdrawal)
{
    Window win;
    FundCashOf(*win.w, 1, "10000");
    win.prompt.Yes();
    WhenDialogShows([&](TEntryFrm *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("บันทึกส่งฝากต้นสังกัด"));
        EXPECT_EQ(Child<QLabel>(f, "StatusLabel")->text(), "Tag: 5, ID: -1");
        EXPECT_EQ(Child<QComboBox>(f, "ComboBox1")->currentText(), QStringLiteral("เงินสด   [0]"));
        EXPECT_FALSE(Child<QLineEdit>(f, "Edit3")->isEnabled());   // no cheque from cash
        set(f, "Edit1", "ฝ.1");
        Child<TDateEdit>(f, "DateTimePicker1")->setDate(InOpenYear(11, 1));
        set(f, "Edit2", "5000");
        // The money still comes from cash, as the cash label shows after the save; the option
        // changes how the deposit is described, here as a bank cheque.
        Child<QRadioButton>(f, "RadioButton2")->click();
        EXPECT_EQ(Child<QLineEdit>(f, "Edit4")->text(), QStringLiteral("ส่งเช็คธนาคารฝากต้นสังกัด ตามเอกสารเลขที่ ฝ.1 ลว.1 พ.ย.") + ShortYearBE());
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    win.menu("MenuItem12");
    // The deposit moves 5,000 out of 10,000 in cash to the parent agency, so both labels show
    // 5,000.
    EXPECT_EQ(win.label("Label7"), "5,000.00");
    EXPECT_EQ(win.label("Label9"), "5,000.00");

    // the only deposit comes ticked with what it holds; 2,000 is drawn back
    win.prompt.Yes();
    WhenDialogShows([&](TEntryFrm *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("บันทึกถอนคืนการส่งฝากต้นสังกัด"));
        QTableWidget *g = Grid(f, "StringGrid1");
        ASSERT_EQ(g->rowCount(), 1);
        EXPECT_EQ(g->item(0, 0)->checkState(), Qt::Checked);
        EXPECT_EQ(g->item(0, 9)->text(), QStringLiteral("เช็คธนาคาร"));
        EXPECT_EQ(Child<QLineEdit>(f, "Edit2")->text(), "5000");
        set(f, "Edit1", "ถ.1");
        set(f, "Edit2", "2000");
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    win.menu("MenuItem13");
    // 5,000 - 2,000 = 3,000 is still held by the agency, and the cash rises from 5,000 to 7,000.
    EXPECT_EQ(win.label("Label9"), "3,000.00");
    EXPECT_EQ(win.label("Label7"), "7,000.00");

    // edit the withdrawal from the grid: above what is held is refused, 2,500 is taken
    win.prompt.Yes().Yes();
    WhenDialogShows([&](TEntryFrm *f) {
        EXPECT_EQ(Child<QLabel>(f, "StatusLabel")->text(), QStringLiteral("Tag: 6, ID: %1").arg(f->EntryId()));
        EXPECT_EQ(Child<QLineEdit>(f, "Edit2")->text(), "2000");
        // While a withdrawal is edited, its deposit cannot be changed; the list stays visible but
        // disabled.
        EXPECT_FALSE(Grid(f, "StringGrid1")->isEnabled());
        set(f, "Edit2", "5000.01");
        Child<QPushButton>(f, "BitBtn1")->click();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(win.prompt.LastText(ScriptedPrompt::ErrorBox), AgencyText::BadWithdrawal);
        set(f, "Edit2", "2500");
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    win.w->EditCurrentEntry();
    EXPECT_EQ(win.label("Label9"), "2,500.00");
    win.prompt.Yes();
    win.w->DeleteCurrentEntry();
    // Deleting the withdrawal gives its 2,500 back to the deposit: 2,500 + 2,500 = 5,000.
    EXPECT_EQ(win.label("Label9"), "5,000.00");
}

TEST(EntryDialogs, RefundOfAnExpense)
{
    Window win;
    FundCashOf(*win.w, 1, "10000");
    PayOf(*win.w, PayExpense, "1000");
    win.prompt.Yes();
    WhenDialogShows([&](TEntryFrm *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("รับคืนเงินจ่ายไม่หมด"));
        QTableWidget *g = Grid(f, "StringGrid1");
        ASSERT_EQ(g->rowCount(), 1);
        EXPECT_EQ(g->item(0, 0)->checkState(), Qt::Checked);
        // The refund takes over category 4 from the ticked expense, so the money goes back to the
        // category it was spent from.
        EXPECT_EQ(ItemID(Child<QComboBox>(f, "ComboBox1")->currentText()), 4);
        EXPECT_EQ(Child<QLineEdit>(f, "Edit3")->text(), QStringLiteral("คืนเงินจ่ายไม่หมดจากเอกสารเลขที่ P1 ลว.5 พ.ย.") + ShortYearBE());
        set(f, "Edit1", "ค.1");
        set(f, "Edit2", "150");
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    win.menu("MenuItem14");
    // 10,000 - 1,000 + 150 = 9,150 in cash, while the category below keeps 1,000 - 150 = 850 as
    // spent.
    EXPECT_EQ(win.label("Label7"), "9,150.00");
    EXPECT_EQ(ScalarAmount(win.w->Dat().Util(), "SELECT BALANCE FROM TB_MATH WHERE ID=4"), Baht(850));

    win.prompt.Yes();
    WhenDialogShows([&](TEntryFrm *f) {
        set(f, "Edit3", QStringLiteral("คืนค่าวัสดุ"));
        set(f, "Edit2", "100");
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    win.w->EditCurrentEntry();
    EXPECT_EQ(win.label("Label7"), "9,100.00");
    EXPECT_EQ(win.w->Dat().Util().Scalar("SELECT SCRIPT FROM TB_BUDGET WHERE FLAGS=5").toString(), QStringLiteral("คืนค่าวัสดุ"));
    win.prompt.Yes();
    win.w->DeleteCurrentEntry();
    // Without the refund the full expense counts again: 10,000 - 1,000 = 9,000.
    EXPECT_EQ(win.label("Label7"), "9,000.00");
}

TEST(EntryDialogs, LoanRepaymentWithItsList)
{
    Window win;
    FundCashOf(*win.w, 1, "10000");
    PayOf(*win.w, PayLoan, "5000");
    QStringList printed;
    // The answers are used in the order of the clicks, so the one for printing comes first.
    win.prompt.Yes().Yes();   // print? yes; save? yes
    WhenDialogShows([&](TEntryFrm *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("บันทึกส่งใช้เงินยืม"));
        ASSERT_EQ(Grid(f, "DBGrid1")->rowCount(), 1);
        EXPECT_EQ(Grid(f, "DBGrid1")->item(0, 6)->text(), "5,000.00");
        EXPECT_TRUE(Child<QRadioButton>(f, "RadioButton2")->isChecked());   // documents while none is settled
        EXPECT_EQ(Child<QLineEdit>(f, "Edit2")->text(), "5000");
        set(f, "Edit1", "ส.1");
        // Switches the repayment from documents to cash; only then does it raise the cash balance
        // checked after the save.
        Child<QRadioButton>(f, "RadioButton1")->click();
        set(f, "Edit2", "1000");
        EXPECT_TRUE(Child<QLineEdit>(f, "Edit3")->text().startsWith(QStringLiteral("ครูสมศรี ส่งใช้เงินยืมเป็นเงินสด")));
        WhenPreviewShows(&printed);
        Child<QPushButton>(f, "BitBtn3")->click();
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    win.menu("MenuItem15");
    EXPECT_TRUE(printed.join('\n').contains(QStringLiteral("รายการส่งใช้เงินยืม")));
    // 10,000 less the loan of 5,000 plus 1,000 repaid gives 6,000. Editing the repayment to 800
    // then gives 5,800, and deleting it 5,000.
    EXPECT_EQ(win.label("Label7"), "6,000.00");

    win.prompt.Yes();
    WhenDialogShows([&](TEntryFrm *f) {
        EXPECT_EQ(Child<QLabel>(f, "StatusLabel")->text(), QStringLiteral("Tag: 8, ID: %1").arg(f->EntryId()));
        EXPECT_EQ(Grid(f, "DBGrid2")->rowCount(), 1);
        set(f, "Edit2", "800");
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    win.w->EditCurrentEntry();
    EXPECT_EQ(win.label("Label7"), "5,800.00");
    win.prompt.Yes();
    win.w->DeleteCurrentEntry();
    EXPECT_EQ(win.label("Label7"), "5,000.00");
    // The debt must follow the cash: with the repayment gone, the borrower owes the full 5,000
    // again.
    EXPECT_EQ(FindLoan(win.w->Dat().Util(), 1)->balance(), Baht(5000));
}

TEST(EntryDialogs, BorrowingFromAnotherActivityStaysOpen)
{
    Window win;
    // Activity 2 gets the money and activity 1 has none, so what activity 1 borrows can come from
    // the other activity alone.
    FundCashOf(*win.w, 2, "3000");
    // The dialog stays open after a save, so both answers are used within one opening: the loan
    // first, then its repayment.
    win.prompt.Yes().Yes();
    WhenModal<TDbtFrm>([&](TDbtFrm *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("ยืม/รับคืนเงินจากกิจกรรมอื่น"));
        EXPECT_TRUE(Child<QRadioButton>(f, "RadioButton1")->isChecked());
        // There is no loan yet, so repaying cannot be chosen; the option opens once the first save
        // has created one.
        EXPECT_FALSE(Child<QRadioButton>(f, "RadioButton2")->isEnabled());
        SelectItemByID(Child<QComboBox>(f, "ComboBox1"), 2);
        EXPECT_TRUE(Child<QRadioButton>(f, "RadioButton3")->isChecked());
        EXPECT_FALSE(Child<QRadioButton>(f, "RadioButton4")->isEnabled());   // the lender has no bank money
        set(f, "Edit1", "ย.1");
        set(f, "Edit2", "2000");
        Child<QPushButton>(f, "BitBtn1")->click();
        // still open, on the new loan with its repayment offered
        EXPECT_TRUE(f->isVisible());
        ASSERT_EQ(Grid(f, "DBGrid1")->rowCount(), 1);
        EXPECT_TRUE(Child<QRadioButton>(f, "RadioButton2")->isChecked());
        EXPECT_EQ(Child<QLineEdit>(f, "Edit2")->text(), "2000");
        set(f, "Edit1", "ย.2");
        Child<QPushButton>(f, "BitBtn1")->click();
        // The settled loan stays in the list with this column now filled, and as nothing is owed
        // any more the repayment option closes again.
        EXPECT_EQ(Grid(f, "DBGrid1")->item(0, 5)->text().isEmpty(), false);
        EXPECT_FALSE(Child<QRadioButton>(f, "RadioButton2")->isEnabled());
        Child<QPushButton>(f, "BitBtn2")->click();
    });
    win.menu("MenuItem16");
    // Counting the messages proves that both saves went through in the same dialog; the last text
    // alone would not tell one from two.
    EXPECT_EQ(win.prompt.Texts(ScriptedPrompt::InfoBox).count(EntryText::Saved), 2);
    EXPECT_EQ(win.rows(), 2);   // the loan and its repayment in this activity
    EXPECT_TRUE(ScalarAmount(win.w->Dat().Util(), "SELECT CASH FROM TB_REGIS1 WHERE ID=1").isZero());
    // The loan and the repayment are written once for the borrower and once for the lender, so 2 *
    // 2 = 4 rows.
    EXPECT_EQ(ScalarInt(win.w->Dat().Util(), "SELECT COUNT(*) FROM TB_BUDGET WHERE FLAGS IN (13, 14)"), 4);
    // The lender is back where it began: 3,000 - 2,000 + 2,000 = 3,000.
    EXPECT_EQ(ScalarAmount(win.w->Dat().Util(), "SELECT CASH FROM TB_REGIS1 WHERE ID=2"), Baht(3000));
}
