// A day's work at the keyboard: grids that drive inputs follow the row the keys reach,
// Space ticks as the mouse does, Enter walks each form to its save button and clicks
// the focused button, the ledger's entries open and delete from the keyboard, new
// entries and headers are dated inside the open year, and amounts show formatted.
#include "chefrm.h"
#include "clofrm.h"
#include "datfrm.h"
#include "dateedit.h"
#include "borrowentry.h"
#include "dbtfrm.h"
#include "dewfrm.h"
#include "entrycommands.h"
#include "f85frm.h"
#include "format.h"
#include "generate.h"
#include "generatepayments.h"
#include "generateside.h"
#include "inputrules.h"
#include "agencyentry.h"
#include "receiptentry.h"
#include "guiapp.h"
#include "insfrm.h"
#include "mainfrm.h"
#include "masterfrm.h"
#include "ownfrm.h"
#include "passwordstore.h"
#include "payfrm.h"
#include "perioddialog.h"
#include "printreport.h"
#include "prompt.h"
#include "rdefrm.h"
#include "repaymententry.h"
#include "rewfrm.h"
#include "rpyfrm.h"
#include "tempyear.h"
#include "uihelpers.h"
#include "venfrm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

// Whatever the sample drew, one activity borrows twice from another and deposits twice
// with the parent agency: the grids below need two rows to move between.
void AddTwoBorrowingsAndTwoDeposits(TDatFrm &dat)
{
    const std::vector<SampleActivity> acts = SampleActivities(dat);
    ASSERT_GE(acts.size(), 2u);
    const SampleActivity a = acts[0], lender = acts[1];
    const QDate first = FiscalYearBounds(dat.FiscalYear).first;
    // Both activities receive 500000 on the first day of the year. The borrowings and deposits are
    // dated on the two days after it, so the money is there before it is lent or deposited.
    for (const SampleActivity &x : {a, lender}) {
        ReceiptInput in;
        in.billNo = QStringLiteral("ทุน-%1-%2").arg(x.r1).arg(x.r2);
        in.date = first;
        in.amountText = QStringLiteral("500000");
        in.script = QStringLiteral("เงินทุนของการทดสอบ");
        ASSERT_TRUE(ReceiptEntry(dat, {-1, x.r1, x.r2}).Save(in).ok);
    }
    for (int i = 1; i <= 2; ++i) {
        BorrowInput b;
        b.lenderR1 = lender.r1;
        b.lenderR2 = lender.r2;
        b.billNo = QStringLiteral("ยท.%1").arg(i);
        b.date = first.addDays(i);
        b.amountText = QStringLiteral("%1000").arg(i);
        b.fund = BorrowCash;
        b.script = QStringLiteral("ยืมเพื่อการทดสอบ %1").arg(i);
        ASSERT_TRUE(BorrowEntry(dat, {-1, a.r1, a.r2}).Save(b).ok);
        AgencyDepositInput d;
        d.billNo = QStringLiteral("ฝท.%1").arg(i);
        d.date = first.addDays(i);
        d.amountText = QStringLiteral("%1000").arg(i);
        d.kind = AgencyCash;
        // The description is built from the kind, number and date, so those three fields have to
        // be set before it.
        d.script = AgencyDepositEntry::Description(d.kind, d.billNo, d.date);
        ASSERT_TRUE(AgencyDepositEntry(dat, {-1, a.r1, a.r2}).Save(d).ok);
    }
}

// One generated year shared by the tests that need loans, payments and deposits.
TDatFrm &SampleYear()
{
    // Built on the first call and kept until the process ends. Tests share its data, so a row
    // saved by one is seen by those that run later; look rows up by query instead of counting on
    // fixed IDs.
    static TempYear *year = [] {
        auto *y = new TempYear(2568);
        GenerateOptions o;
        o.entries = 600;
        GenerateSampleYear(y->dat(), o);
        GeneratePayments(y->dat(), 1, 120);   // loans among the payments
        GenerateSideEntries(y->dat(), 1, 60);   // deposits with the parent agency, refunds
        AddTwoBorrowingsAndTwoDeposits(y->dat());
        return y;
    }();
    return year->dat();
}

// The activity holding at least two rows of `table` (matching `where`), as {R1ID, R2ID}.
std::pair<int, int> ActivityWithRows(TDataUtil &db, const QString &table, const QString &where = QStringLiteral("1=1"))
{
    // The activity with the most matching rows comes first. When none has two, the result is {-1,
    // -1}, which callers catch by checking that the first ID is above 0.
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT R1ID, R2ID FROM %1 WHERE %2 GROUP BY R1ID, R2ID HAVING COUNT(*) >= 2 "
                                              "ORDER BY COUNT(*) DESC")
                                   .arg(table, where));
    if (!q.next())
        return {-1, -1};
    return {q.value(0).toInt(), q.value(1).toInt()};
}

void ShowActive(QWidget *w)
{
    // Qt gives no widget the keyboard focus until its window is active, so a test that sends keys
    // has to wait for that. A failed ASSERT here leaves only this helper, and the calling test
    // goes on.
    w->show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The key goes to whichever widget has the focus now, not to one the test names, so a focus
    // that moved to the wrong place shows up as a failure.
    QWidget *at = QApplication::focusWidget();
    ASSERT_NE(at, nullptr);
    QTest::keyClick(at, key, modifiers);
}

}  // namespace

// ---- grids that drive inputs -------------------------------------------------------

TEST(Keys, LoanRepaymentShowsAndCreditsTheLoanTheArrowsReach)
{
    TDatFrm &dat = SampleYear();
    const auto [r1, r2] = ActivityWithRows(dat.Util(), QStringLiteral("TB_DEBT"));
    ASSERT_GT(r1, 0) << "the sample year has an activity with two loans";
    // The grid is expected to list the loans in this order, since its row number is used below as
    // the index into this vector.
    const std::vector<LoanRow> loans = LoansOf(dat.Util(), r1, r2);
    ScriptedPrompt prompt;
    TRDeFrm f(dat, {-1, r1, r2});
    ShowActive(&f);
    auto *grid = Child<QTableWidget>(&f, "DBGrid1");
    grid->setFocus();
    Press(Qt::Key_Home, Qt::ControlModifier);
    // every way the keys move the row: the borrower, the balance and the saved loan follow
    for (const auto &[key, modifiers] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
             {Qt::Key_Down, Qt::NoModifier}, {Qt::Key_End, Qt::ControlModifier}, {Qt::Key_Home, Qt::ControlModifier},
             {Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_Up, Qt::NoModifier}}) {
        // A key that leaves the row where it was has nothing to check. With two loans, Down goes
        // from row 0 to 1, Ctrl+End stays on 1 and is skipped, and Ctrl+Home goes back to 0.
        const int before = grid->currentRow();
        Press(key, modifiers);
        const int row = grid->currentRow();
        ASSERT_GE(row, 0);
        if (row == before)
            continue;
        const LoanRow &l = loans[size_t(row)];
        EXPECT_TRUE(Child<QLabel>(&f, "Label20")->text().contains(l.borrower)) << key;
        EXPECT_EQ(Child<QLineEdit>(&f, "Edit2")->text(), l.balance().toSqlText()) << key;
        EXPECT_TRUE(Child<QLineEdit>(&f, "Edit3")->text().contains(l.borrower)) << key;
        // The ID that a save would credit must match the loan on screen; otherwise the repayment
        // would go to another borrower.
        EXPECT_EQ(f.Inputs().loanId, l.id) << key;
    }
}

TEST(Keys, BorrowingShowsTheBorrowingTheArrowsReach)
{
    TDatFrm &dat = SampleYear();
    // The borrowing side is in R1ID_1 and R2ID_1, column names that ActivityWithRows does not
    // query. The query stays on its first row, whose values are read again below.
    QSqlQuery q = dat.Util().OpenQuery(QStringLiteral("SELECT R1ID_1, R2ID_1 FROM TB_BDDEBT GROUP BY R1ID_1, R2ID_1 HAVING COUNT(*) >= 2"));
    ASSERT_TRUE(q.next()) << "the sample year has an activity with two borrowings";
    ScriptedPrompt prompt;
    TDbtFrm f(dat, q.value(0).toInt(), q.value(1).toInt());
    ShowActive(&f);
    auto *grid = Child<QTableWidget>(&f, "DBGrid1");
    grid->setFocus();
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_Down, Qt::Key_End, Qt::Key_PageUp}) {
        const int before = grid->currentRow();
        // In a Qt table Home and End alone move between columns; with Ctrl they reach the first
        // and last row.
        Press(key, key == Qt::Key_Home || key == Qt::Key_End ? Qt::ControlModifier : Qt::NoModifier);
        const int row = grid->currentRow();
        if (row == before)
            continue;
        EXPECT_EQ(Child<QLabel>(&f, "Label5")->text(), grid->item(row, 0)->text()) << key;
        EXPECT_EQ(f.Inputs().loanRowId, BorrowRowsOf(dat.Util(), q.value(0).toInt(), q.value(1).toInt())[size_t(row)].id) << key;
    }
}

TEST(Keys, SpaceTicksARowAsTheMouseDoes)
{
    TDatFrm &dat = SampleYear();
    struct Case {
        const char *dialog;
        std::pair<int, int> activity;
        // A factory, so that each dialog is built inside the loop, once its own ScriptedPrompt
        // exists.
        std::function<std::unique_ptr<QDialog>(int, int)> make;
        const char *filled;   // the input the tick fills
    };
    // Each activity is picked for rows its dialog can offer: payments with an amount for the
    // refund, and deposits not yet fully withdrawn (RECEIVE above WITHDRAWAL) for the withdrawal.
    const std::vector<Case> cases = {
        {"refund", ActivityWithRows(dat.Util(), QStringLiteral("TB_BUDGET"), QStringLiteral("FLAGS=2 AND MATCH<>0")),
         [&](int r1, int r2) { return std::make_unique<TRPyFrm>(dat, EntryContext{-1, r1, r2}); }, "Edit3"},
        {"agency withdrawal", ActivityWithRows(dat.Util(), QStringLiteral("TB_GOVEN"), QStringLiteral("RECEIVE>WITHDRAWAL")),
         [&](int r1, int r2) { return std::make_unique<TDewFrm>(dat, EntryContext{-1, r1, r2}); }, "Edit2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog);
        ASSERT_GT(c.activity.first, 0) << "the sample year has two rows to choose from";
        // Declared before the dialog, so it is there for anything the dialog asks and is destroyed
        // after it.
        ScriptedPrompt prompt;
        std::unique_ptr<QDialog> f = c.make(c.activity.first, c.activity.second);
        ShowActive(f.get());
        auto *grid = Child<QTableWidget>(f.get(), "StringGrid1");
        // Returns every ticked row, not just the first, so a tick left behind on another row is
        // noticed.
        auto ticked = [grid] {
            QList<int> rows;
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 0)->checkState() == Qt::Checked)
                    rows << r;
            return rows;
        };
        auto *filled = Child<QLineEdit>(f.get(), c.filled);
        grid->setFocus();
        grid->setCurrentCell(0, 0);
        Press(Qt::Key_Space);
        EXPECT_EQ(ticked(), QList<int>{0});
        // Emptied so that the second tick has to fill it; otherwise the text from row 0 would
        // satisfy the check below.
        filled->clear();
        Press(Qt::Key_Down);
        Press(Qt::Key_Space);
        // Row 0 was ticked a moment ago, so a list of just row 1 shows that the new tick took the
        // old one away.
        EXPECT_EQ(ticked(), QList<int>{1}) << "one row ticked at a time";
        EXPECT_FALSE(filled->text().isEmpty()) << "the tick fills " << c.filled;
        if (auto *category = f->findChild<QComboBox *>(QStringLiteral("ComboBox1")); category && std::string(c.dialog) == "refund")
            EXPECT_FALSE(category->currentText().isEmpty()) << "the category of the ticked payment";
    }
}

// ---- Enter ---------------------------------------------------------------------------

TEST(Keys, EnterWalksEachFormToItsSaveButtonPastPrintButtons)
{
    TDatFrm &dat = SampleYear();
    const auto loans = ActivityWithRows(dat.Util(), QStringLiteral("TB_DEBT"));
    PasswordStore store(dat);
    ScriptedPrompt prompt;
    struct Case {
        const char *dialog;
        std::function<std::unique_ptr<QDialog>()> make;
        const char *from;   // the input Enter starts in
        const char *save;   // the button Enter reaches
        // Only the order of these inputs is checked; the path may visit others between them.
        QStringList through;   // inputs Enter must pass on the way
    };
    const std::vector<Case> cases = {
        {"period", [] { auto f = std::make_unique<TDteFrm>(); f->Setup(true, QDate(2024, 10, 1), QDate(2025, 9, 30)); return f; },
         "Date1", "SpeedButton1", {"Date2"}},
        {"signers", [&] { return std::make_unique<TSigFrm>(dat); }, "Edit1", "SpeedButton1", {"Edit2", "Edit3"}},
        {"loan repayment", [&] { return std::make_unique<TRDeFrm>(dat, EntryContext{-1, loans.first, loans.second}); }, "Edit1", "BitBtn1",
         {"DateTimePicker1", "Edit2", "Edit3"}},
        {"payment", [&] { return std::make_unique<TPayFrm>(dat, EntryContext{-1, 1, 0}); }, "Edit1", "BitBtn1", {"Edit2", "Edit8"}},
        {"year-end closing", [&] { return std::make_unique<TCloFrm>(dat); }, "Edit1", "SpeedButton2", {"Date1", "Edit3", "Edit2"}},
        {"certificate", [&] {
             return std::make_unique<TVenFrm>(dat, CertificateSeed{-1, -1, 1, 0, Amount::fromBaht(107), Amount::fromBaht(10700), QDate(2024, 11, 5)});
         },
         "Edit1", "BitBtn1", {"Edit2", "Edit3", "Edit4", "Edit5", "Date1", "ComboBox1"}},
        {"borrowing", [&] { return std::make_unique<TDbtFrm>(dat, 1, 0); }, "Edit1", "BitBtn1", {"DateTimePicker1", "Edit2", "Edit3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog);
        std::unique_ptr<QDialog> f = c.make();
        ShowActive(f.get());
        QWidget *from = f->findChild<QWidget *>(QLatin1String(c.from));
        ASSERT_NE(from, nullptr);
        from->setFocus();
        QStringList path;
        // Stops at the first push button reached, whichever it is, so a print button standing
        // before the save button makes the check below fail. The limit of 40 ends the walk if
        // Enter goes round the inputs without reaching a button.
        for (int i = 0; i < 40 && !qobject_cast<QPushButton *>(QApplication::focusWidget()); ++i) {
            Press(Qt::Key_Return);
            // Return in a QDialog can press a default button; here it may only move the focus.
            ASSERT_TRUE(f->isVisible()) << "Enter in an input closed the dialog after " << path.join(',').toStdString();
            QWidget *at = QApplication::focusWidget();
            ASSERT_NE(at, nullptr);
            // an inner line edit stands for its list or date
            if (at->parentWidget() && (qobject_cast<TDateEdit *>(at->parentWidget()) || qobject_cast<QComboBox *>(at->parentWidget())))
                at = at->parentWidget();
            path << at->objectName();
        }
        EXPECT_EQ(path.isEmpty() ? QString() : path.last(), QLatin1String(c.save)) << path.join(',').toStdString();
        // Starts at -1 so that an input found at index 0 passes. For the period dialog a path of
        // Date2, SpeedButton1 puts Date2 at 0, which is above -1.
        int last = -1;
        for (const QString &input : c.through) {
            const int at = int(path.indexOf(input));
            EXPECT_GT(at, last) << input.toStdString() << " in " << path.join(',').toStdString();
            // A missed input has index -1 and has already failed above; keeping the larger value
            // still holds the next input to the last real position.
            last = std::max(last, at);
        }
        EXPECT_TRUE(prompt.Log().empty()) << "Enter in an input asked or printed nothing";
        // One prompt serves all the cases, so its log is emptied for the next.
        prompt.Clear();
        // Leaves without saving, so the shared year gets no entry from the walk.
        f->reject();
    }
}

TEST(Keys, EnterClicksTheFocusedButton)
{
    TDatFrm &dat = SampleYear();
    ScriptedPrompt prompt;
    struct Case {
        const char *dialog;
        std::function<std::unique_ptr<QDialog>()> make;
        const char *button;
    };
    const std::vector<Case> cases = {
        {"period", [] { return std::make_unique<TDteFrm>(); }, "SpeedButton1"},
        {"signers", [&] { return std::make_unique<TSigFrm>(dat); }, "SpeedButton1"},
        {"agency settings", [&] { return std::make_unique<TOwnFrm>(dat); }, "SpeedButton2"},
        {"category list", [&] { return std::make_unique<TMatFrm>(dat, 1); }, "BitBtn1"},
        {"bank accounts", [&] { return std::make_unique<TBanFrm>(dat); }, "BitBtn1"},
        {"reconciliation", [&] { return std::make_unique<TCheFrm>(dat); }, "SpeedButton3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog);
        std::unique_ptr<QDialog> f = c.make();
        ShowActive(f.get());
        auto *button = Child<QPushButton>(f.get(), c.button);
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        // Attached before the key is pressed, or the click would be missed.
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        button->setFocus();
        Press(Qt::Key_Return);
        // Exactly one click: two would mean that both the button and a handler on the form had
        // acted on the same Return, running the action twice.
        EXPECT_EQ(clicked.count(), 1);
        f->reject();
    }
}

// ---- the ledger from the keyboard ---------------------------------------------------

TEST(Keys, LedgerEntriesOpenAndDeleteFromTheKeyboard)
{
    QTemporaryDir dir;
    TMainFrm w(dir.path(), TempYear::programDir());
    // Takes the place of the password question, so it has to be set before Start.
    w.SignInHook = [](const PasswordStore &) { return true; };
    ShowActive(&w);
    ASSERT_TRUE(w.Start(StartOptions{false, QString()}));
    TDataUtil &db = w.Dat().Util();
    // Written straight to the database, behind the window's back; selecting the activity and
    // refreshing on this ID below brings it into the grid.
    const int id = InsertEntry(db, TestEntry{1, 0, 1, DateToKey(QDate::currentDate()), QStringLiteral("ร.1"), Baht(100), {}, {}, Baht(100)});
    std::vector<int> opened;
    // The handler replaces the receipt dialog and only records the entry ID, so the keys can be
    // pressed without a modal dialog blocking the test.
    w.SetEditHandler(EntryDialog::Receipt, [&](int entry, int, int) { opened.push_back(entry); });
    w.SelectMainActivity(1);
    w.RefreshBalances(id);
    auto *grid = Child<QTableView>(&w, "DBGrid1");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    grid->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_F2})
        QTest::keyClick(grid, key);
    // One opening for each key, both for the entry on the current row.
    EXPECT_EQ(opened, (std::vector<int>{id, id}));

    ScriptedPrompt prompt;
    // The answer has to be set before the key, because the question comes up while the key is
    // being handled.
    prompt.No();
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(prompt.Texts(ScriptedPrompt::Question).size(), 1) << "Delete asks before it deletes";
    EXPECT_EQ(grid->model()->rowCount(), 1) << "and keeps the entry on No";

    // A context menu event with the keyboard as its reason, as the menu key sends; there is no
    // mouse position, hence (-1, -1).
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(-1, -1));
    // sendEvent returns only when the event has been handled, so the menu can be looked for right
    // away.
    QApplication::sendEvent(grid, &menuKey);
    auto *menu = w.findChild<QMenu *>(QStringLiteral("GPop"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible()) << "the menu key opens the entry's pop-up";
    menu->close();
}

TEST(Keys, AfterASaveTheWindowHasTheKeys)
{
    QTemporaryDir dir;
    TMainFrm w(dir.path(), TempYear::programDir());
    w.SignInHook = [](const PasswordStore &) { return true; };
    // Connects the real entry dialogs to the window; without it the menu item below would have
    // none of them to open.
    InstallEntryCommands(w);
    ShowActive(&w);
    ASSERT_TRUE(w.Start(StartOptions{false, QString()}));
    w.SelectMainActivity(1);
    ScriptedPrompt prompt;
    prompt.Yes();
    // Queued before the trigger, which does not return while the entry dialog is open; the
    // callback runs in the dialog's event loop and closes it by saving.
    QTimer::singleShot(0, [] {
        auto *f = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        Child<QLineEdit>(f, "Edit2")->setText(QStringLiteral("150"));
        QApplication::setActiveWindow(nullptr);   // as a window manager may leave it when the dialog goes
        Child<QPushButton>(f, "BitBtn1")->click();
    });
    w.Item(QStringLiteral("MenuItem7"))->trigger();
    ASSERT_EQ(Child<QTableView>(&w, "DBGrid1")->model()->rowCount(), 1);
    // Runs the event loop briefly, so that work the window queued to take the focus back can
    // happen before the checks.
    QTest::qWait(20);
    EXPECT_EQ(QApplication::activeWindow(), &w);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The focus may be on any child, but it has to be in the main window, or the next key would be
    // lost.
    EXPECT_EQ(QApplication::focusWidget()->window(), &w);
}

// An entry saved, then edited, from the keyboard; Ctrl+H on the ledger shows both rows of
// its change log, the newest last, and Esc closes the history.
TEST(Keys, CtrlHShowsTheEntrysHistoryOldestFirst)
{
    QTemporaryDir dir;
    TMainFrm w(dir.path(), TempYear::programDir());
    w.SignInHook = [](const PasswordStore &) { return true; };
    InstallEntryCommands(w);
    ShowActive(&w);
    ASSERT_TRUE(w.Start(StartOptions{false, QString()}));
    w.SelectMainActivity(1);
    ScriptedPrompt prompt;
    // types the amount over what the dialog shows and saves with Enter on the save button
    const auto typeAmountAndSave = [](const QString &amount) {
        auto *f = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(f, nullptr);
        // Makes the dialog the active window first; setFocus gives no real focus in an inactive
        // one, and the ASSERT on hasFocus below would stop the typing.
        QApplication::setActiveWindow(f);
        auto *edit = Child<QLineEdit>(f, "Edit2");
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
        // The typed digits replace the selection. Without it, 275 would be added to the 150
        // already there.
        edit->selectAll();
        QTest::keyClicks(edit, amount);
        auto *save = Child<QPushButton>(f, "BitBtn1");
        save->setFocus();
        QTest::keyClick(save, Qt::Key_Return);
    };
    prompt.Yes();
    QTimer::singleShot(0, [&] { typeAmountAndSave(QStringLiteral("150")); });
    w.Item(QStringLiteral("MenuItem7"))->trigger();
    auto *grid = Child<QTableView>(&w, "DBGrid1");
    ASSERT_EQ(grid->model()->rowCount(), 1);
    grid->setFocus();
    // Return edits the entry on the current row, so the new row is made current explicitly.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    prompt.Yes();
    // As with the first save, the callback is queued before the key that opens the dialog, since
    // that key press returns only after the dialog has closed.
    QTimer::singleShot(0, [&] { typeAmountAndSave(QStringLiteral("275")); });
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_EQ(grid->model()->rowCount(), 1);
    ASSERT_EQ(w.CurrentLine()->receive, Baht(275)) << "the edit is saved";

    // the history item waits on the entry's pop-up, with its key
    QAction *item = w.Item(QStringLiteral("MenuItem64"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("ประวัติการแก้ไขรายการ"));
    EXPECT_TRUE(w.findChild<QMenu *>(QStringLiteral("GPop"))->actions().contains(item));

    // back from the edit the window takes the keys again, on the ledger
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }, 1000));
    ASSERT_EQ(QApplication::focusWidget(), grid);
    // Set inside the callbacks and checked after them: if the history never opened, the checks in
    // look would not run, and only these flags would show it.
    bool seen = false, escClosed = false;
    // Kept apart from the timer callback because a failed ASSERT returns from look alone. The
    // callback then still goes on to close the dialog, which would otherwise hold the test.
    const auto look = [&](QDialog *f) {
        EXPECT_EQ(f->objectName(), QStringLiteral("HistoryFrm"));
        auto *rows = Child<QTableWidget>(f, "Grid1");
        // One row for the save and one for the edit. Column 2 names the action and column 3 tells
        // its details: 150.00 on the first row, the change from 150.00 to 275.00 on the second.
        ASSERT_EQ(rows->rowCount(), 2);
        EXPECT_EQ(rows->item(0, 2)->text(), QStringLiteral("บันทึกรับเงิน"));
        EXPECT_EQ(rows->item(1, 2)->text(), QStringLiteral("แก้ไขรับเงิน"));
        EXPECT_TRUE(rows->item(0, 3)->text().contains(QStringLiteral("รับ 150.00;"))) << rows->item(0, 3)->text().toStdString();
        EXPECT_TRUE(rows->item(1, 3)->text().contains(QStringLiteral("รับ 150.00 → 275.00"))) << rows->item(1, 3)->text().toStdString();
        // The document number was not touched by the edit, so its label must not appear in the
        // row.
        EXPECT_FALSE(rows->item(1, 3)->text().contains(QStringLiteral("เลขที่"))) << "only what the edit changed";
        EXPECT_EQ(rows->currentRow(), 1) << "the newest row is the current one";
        // read-only: typing changes nothing
        QTest::keyClicks(rows, QStringLiteral("999"));
        EXPECT_TRUE(rows->item(1, 3)->text().contains(QStringLiteral("150.00 → 275.00")));
        seen = true;
    };
    QTimer::singleShot(0, [&] {
        auto *f = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!f)
            return;
        QApplication::setActiveWindow(f);   // as the window manager does
        look(f);
        EXPECT_EQ(QApplication::focusWidget(), Child<QTableWidget>(f, "Grid1")) << "the keys are on the rows";
        // Falls back to the dialog itself when nothing has the focus, so Esc is still sent after
        // the check above has failed.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f, Qt::Key_Escape);
        escClosed = !f->isVisible();
        if (!escClosed)
            f->reject();   // the test goes on to say so
    });
    // Returns only once the history has closed, so both flags are final when they are read below.
    QTest::keyClick(grid, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(seen) << "Ctrl+H opens the history";
    EXPECT_TRUE(escClosed) << "Esc closes it";
    EXPECT_EQ(prompt.Texts(ScriptedPrompt::ErrorBox), QStringList());
}

// ---- borrowing between activities -------------------------------------------------------

TEST(Keys, BorrowingStartsOnTheLenderAndNeverOffersTheActivityItself)
{
    // A year of its own instead of the shared one, because the test adds an activity.
    TempYear y(FiscalYearOf(QDate::currentDate()));
    TDataUtil &db = y.db();
    // Gives the list a main activity that is not the borrower, so there is a lender to start on.
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_REGIS1 (ID, RNAME) VALUES (902, 'กิจกรรมสอง')"));
    ScriptedPrompt prompt;
    TDbtFrm f(y.dat(), 1, 0);
    ShowActive(&f);
    auto *lender = Child<QComboBox>(&f, "ComboBox1");
    EXPECT_EQ(QApplication::focusWidget(), lender) << "the focus starts on the first input, not the empty list";
    // Compares the ID inside each item's text, as names could be alike.
    for (int i = 0; i < lender->count(); ++i)
        EXPECT_NE(ItemID(lender->itemText(i)), 1) << "activity 1 offered as its own lender";
    EXPECT_NE(ItemID(lender->currentText()), 1);
}

// ---- dates inside the open year ---------------------------------------------------------

TEST(Keys, DialogsOfAPastYearProposeADayOfThatYear)
{
    // a year long closed: today lies outside it
    TempYear y(2560);
    TDatFrm &dat = y.dat();
    InsertBank(y.db(), QStringLiteral("111-1"));
    ScriptedPrompt prompt;
    // Year 2560 of the Buddhist calendar is 2560 - 543 = 2017, and the fiscal year runs from 1
    // October of the year before to 30 September. Both end days count as inside.
    const QDate first(2016, 10, 1), last(2017, 9, 30);
    auto inYear = [&](TDateEdit *d) { return d->date() >= first && d->date() <= last; };
    {
        TDbtFrm f(dat, 1, 0);
        EXPECT_TRUE(inYear(Child<TDateEdit>(&f, "DateTimePicker1"))) << "borrowing";
    }
    {
        TCloFrm f(dat);
        EXPECT_TRUE(inYear(Child<TDateEdit>(&f, "Date1"))) << "closing header";
    }
    {
        TF85Frm f(dat, LoanFormSeed{-1, -1, 1, 0, QStringLiteral("1"), QStringLiteral("ครูสมศรี")}, QStringLiteral("1..กิจกรรม"), QString());
        EXPECT_TRUE(inYear(Child<TDateEdit>(&f, "Date1"))) << "form 8500";
    }
    {
        TInsFrm f(dat);
        // The date looked at is the one proposed for a new record, so a new record is started
        // first; the revenue form below is driven the same way.
        f.NewClick();
        EXPECT_TRUE(inYear(Child<TDateEdit>(&f, "Date1"))) << "guarantee";
    }
    {
        TRewFrm f(dat);
        f.ReceiveClick();
        EXPECT_TRUE(inYear(Child<TDateEdit>(&f, "Date1"))) << "revenue";
    }
    {
        // the reconciliation opens on a month of the year; its statement is dated by the month
        TCheFrm f(dat);
        EXPECT_TRUE(inYear(Child<TDateEdit>(&f, "Date1"))) << "reconciliation";
        SelectItemByID(Child<QComboBox>(&f, "ComboBox1"), 1);
        // The month list counts from 0, so index 1 is February.
        Child<QComboBox>(&f, "ComboBox2")->setCurrentIndex(1);   // February
        Child<QLineEdit>(&f, "Edit1")->setText(QStringLiteral("2560"));
        // setText does not emit editingFinished, which Qt sends when the user leaves the field, so
        // the test emits it to have the typed year taken up.
        emit Child<QLineEdit>(&f, "Edit1")->editingFinished();
        // 2560 is 2017, not a leap year, so the statement is dated 28 February, the last day of
        // the month.
        EXPECT_EQ(Child<TDateEdit>(&f, "Date1")->date(), QDate(2017, 2, 28));
    }
}

TEST(Keys, ReceiptAndPaymentRegistersAskForTheFiscalYear)
{
    TempYear y(2560);
    for (int tag : {5, 6}) {
        // Both start as null dates, so the checks fail as well if a report never asks for its
        // period.
        QDate asked[2];
        TReportHost host;
        // A fixed day inside the year, so the result does not depend on when the test runs.
        host.today = [] { return QDate(2017, 3, 15); };
        // Records the period proposed and answers false, as a user who cancels, so the report goes
        // no further.
        host.askPeriod = [&](bool, QDate &start, QDate &end) {
            asked[0] = start;
            asked[1] = end;
            return false;
        };
        host.showError = [](const QString &) {};
        ReportParams params;
        ReportClick(tag, params, y.dat(), host);
        EXPECT_EQ(asked[0], QDate(2016, 10, 1)) << tag;
        // The proposed period ends today, 15 March 2017, and not at the year's end on 30
        // September.
        EXPECT_EQ(asked[1], QDate(2017, 3, 15)) << tag;
    }
}
