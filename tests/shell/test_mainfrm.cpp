// The main window driven as the officer drives it: start-up on an empty folder,
// sign-in, the year, the activity lists with their balances and ledger, deleting from the
// grid, the maintenance commands, the report menus, backup and restore.
#include "datfrm.h"
#include "format.h"
#include "guiapp.h"
#include "logfrm.h"
#include "mainfrm.h"
#include "passwordstore.h"
#include "prompt.h"
#include "tempyear.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QSettings>
#include <QStyle>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace {

// Gives UTF-8 text, so a failed comparison prints readable Thai instead of QString's internals.
std::string U(const QString &s) { return s.toStdString(); }

// Returns the label's text, or an empty string when the lookup gives no label, so callers need no
// null check of their own.
QString Text(QWidget *w, const char *name)
{
    auto *l = Child<QLabel>(w, name);
    return l ? l->text() : QString();
}

// Runs `step` on the sign-in box once it is shown modally.
void WhenSignInShows(std::function<void(TLogFrm *)> step)
{
    // The closure has to call itself again from later timer events, after this function has
    // returned, so it lives on the heap and holds a shared pointer to itself.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [step, poll] {
        // Until the sign-in box is the active modal widget the poll re-arms itself every 10 ms.
        // Once it finds the box it runs the step and does not re-arm, so the step runs a single
        // time.
        if (auto *f = qobject_cast<TLogFrm *>(QApplication::activeModalWidget()))
            step(f);
        else
            QTimer::singleShot(10, *poll);
    };
    // A zero timer fires when an event loop next runs. Call this before Start(), which blocks in
    // the modal box, whose own loop then drives the poll.
    QTimer::singleShot(0, *poll);
}

// A window on a data folder, started without the desktop launcher.
struct Window {
    // Declared before the window on purpose: members are destroyed in reverse order, so the window
    // and its database are gone before the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<TMainFrm> w;
    explicit Window(bool signIn = true)
    {
        w = std::make_unique<TMainFrm>(dir.path(), TempYear::programDir());
        // Answers the sign-in without the modal box, which would otherwise block the test. It has
        // to be set before Start() runs; a test that wants the real box builds its TMainFrm
        // without this hook.
        w->SignInHook = [signIn](const PasswordStore &) { return signIn; };
        w->show();
    }
    bool start() { return w->Start(StartOptions{false, QString()}); }
    TDataUtil &db() { return w->Dat().Util(); }
    QTableView *grid() { return Child<QTableView>(w.get(), "DBGrid1"); }
    QComboBox *combo(const char *name) { return Child<QComboBox>(w.get(), name); }
    // Reads the display text, so the tests compare amounts and dates as the officer sees them,
    // separators and brackets included.
    QString cell(int row, int col) { return grid()->model()->index(row, col).data().toString(); }
    // Sends real mouse events to the viewport, which is where an item view receives them. The row
    // is scrolled into view first, because visualRect gives a point that can be clicked only for a
    // visible row. The single click comes first, as with a real mouse.
    void doubleClickRow(int row)
    {
        const QModelIndex i = grid()->model()->index(row, 0);
        grid()->scrollTo(i);
        const QPoint p = grid()->visualRect(i).center();
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, p);
    }
};

// A cell's text is drawn inside a margin on either side of its column.
bool ShowsWhole(QTableView *grid, int column, const QString &text)
{
    // Qt's common style pads item text by the focus frame margin plus one pixel on either side.
    // With a margin of 3 in all, a column of 100 pixels has 94 left for its text.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    return grid->columnWidth(column) - 2 * margin >= grid->fontMetrics().horizontalAdvance(text);
}

// The program's Thai font while a test runs, as the program sets it at its start.
struct ProgramFont {
    // The member initializer runs before the constructor body, so this holds the font from before
    // the change. The destructor puts it back for the tests that follow in the same process.
    QFont before = QApplication::font();
    ProgramFont()
    {
        QFont thai{QStringLiteral("Loma")};
        thai.setPointSize(11);
        QApplication::setFont(thai);
    }
    ~ProgramFont() { QApplication::setFont(before); }
};

}  // namespace

TEST(MainWindow, TheHiddenReportItemsAreShownWhenTheSettingSaysSo)
{
    Window win;
    // The setting goes into the data folder's own file and has to be there before Start(), after
    // which the items' visibility is checked.
    QSettings conf(win.dir.filePath("quillo.conf"), QSettings::IniFormat);
    conf.setValue("Reports/ShowHidden", true);
    // Writes the value to disk now, so that another QSettings object on the same file can read it.
    conf.sync();
    ASSERT_TRUE(win.start());
    for (const char *shown : {"MenuItem56", "MenuItem57", "MenuItem53"})
        EXPECT_TRUE(win.w->Item(shown)->isVisible()) << shown;
}

TEST(MainWindow, StartsOnAnEmptyFolderAndShowsEverything)
{
    Window win;
    ASSERT_TRUE(win.start());
    TMainFrm *w = win.w.get();
    // The expected year is worked out from today's date, so the checks below build on it rather
    // than on a fixed year.
    const int year = FiscalYearOf(QDate::currentDate());
    EXPECT_EQ(w->Dat().FiscalYear, year);
    EXPECT_TRUE(QFileInfo::exists(win.dir.filePath(YearDatabaseName(year) + ".FDB")));
    EXPECT_EQ(w->Dat().ReadCheckedYear(), year);
    // The 2544 in the title is fixed text, not the open year, which shows in the status bar
    // instead.
    EXPECT_EQ(U(w->windowTitle()), "ทะเบียนคุมงบประมาณหน่วยงานย่อย ปี 2544 for 32/64B. V.3.37 [เฉพาะในสังกัด Tolvenmark]...");
    EXPECT_TRUE(Child<QWidget>(w, "Panel1")->isVisible());
    EXPECT_TRUE(Child<QWidget>(w, "Panel2")->isVisible());
    EXPECT_FALSE(Child<QLabel>(w, "Image1")->isVisible());

    // the status bar
    EXPECT_EQ(w->StatusText(0), "Type: FB Embed");
    EXPECT_EQ(w->StatusText(1), QString("Year: %1").arg(year));
    EXPECT_EQ(w->StatusText(2), QString("DB: VARNOKE%1.FDB").arg(year));
    EXPECT_EQ(w->StatusText(3), "Location: " + QDir::toNativeSeparators(QDir(win.dir.path()).absolutePath()));

    // the seeded activities, the first one selected
    EXPECT_EQ(win.combo("ComboBox1")->count(), ScalarInt(win.db(), "SELECT COUNT(*) FROM TB_REGIS1"));
    // An item's text starts with the activity's ID and two dots, which other tests also use to
    // look an activity up.
    EXPECT_TRUE(win.combo("ComboBox1")->currentText().startsWith("1.."));
    EXPECT_EQ(w->SelectedActivity(1), 1);

    // the grid's columns
    QAbstractItemModel *m = win.grid()->model();
    // The order matters beyond the titles: tests below read cells by number, such as 1 for the
    // document number, 6 for the expense and 8 for cash.
    QStringList titles;
    for (int c = 0; c < m->columnCount(); ++c)
        titles << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"วันที่", "ที่เอกสาร", "รายการ", "รับ", "ลูกหนี้", "หมวด", "ค่าใช้จ่าย", "รวมจ่าย", "เงินสด",
                                   "ธนาคาร", "ต้นสังกัด"}));

    // menus: the shell's commands work, later ones are there but disabled, hidden ones hidden
    for (const char *on : {"MenuItem2", "MenuItem3", "MenuItem36", "MenuItem37", "MenuItem38", "MenuItem46", "MenuItem48",
                           "MenuItem49", "MenuItem50", "MenuItem51", "MenuItem52", "MenuItem54", "MenuItem58", "MenuItem59",
                           "MenuItem26", "MenuItem19"})
        EXPECT_TRUE(w->Item(on)->isEnabled()) << on;
    for (const char *off : {"MenuItem7", "MenuItem8", "MenuItem10", "MenuItem16", "MenuItem17", "MenuItem21",
                            "MenuItem24", "MenuItem60"})
        EXPECT_FALSE(w->Item(off)->isEnabled()) << off;
    // A disabled item still has to carry its proper text.
    EXPECT_EQ(U(w->Item("MenuItem10")->text()), "จ่ายเป็นค่าใช้จ่ายหรือเงินยืม");
    for (const char *hidden : {"MenuItem56", "MenuItem57", "MenuItem53"})
        EXPECT_FALSE(w->Item(hidden)->isVisible()) << hidden;
    // the per-activity report menus are built and wait for the reports
    QMenu *registers = w->Item("MenuItem44")->menu();
    ASSERT_NE(registers, nullptr);
    // The menu holds two actions fewer than there are main activities, so the expected size
    // follows the seeded rows.
    EXPECT_EQ(registers->actions().size(), ScalarInt(win.db(), "SELECT COUNT(*) FROM TB_REGIS1") - 2);
    EXPECT_FALSE(registers->actions().first()->isEnabled());
    QMenu *categories = w->Item("MenuItem62")->menu();
    EXPECT_EQ(U(categories->actions().first()->text()), "รวมเงินนอกงบประมาณแยกตามหมวดรายจ่าย");
    std::vector<int> printed;
    // The first function tells which report kinds can be printed, the second prints one. Setting
    // them enables the waiting items: the first register item asks for kind 100, the first
    // category item for kind 16.
    w->SetReportHandler([](int kind) { return kind == 100 || kind == 16; }, [&](int kind) { printed.push_back(kind); });
    EXPECT_TRUE(registers->actions().first()->isEnabled());
    registers->actions().first()->trigger();
    categories->actions().first()->trigger();
    EXPECT_EQ(printed, (std::vector<int>{100, 16}));
    // with the activity handler the item hands over its activity's IDs
    std::vector<std::pair<int, TActivityRef>> activities;
    // From here on an item that belongs to an activity goes to this handler instead of the plain
    // one; the remaining items still use the plain one.
    w->SetActivityReportHandler([&](int kind, TActivityRef a) { activities.push_back({kind, a}); });
    registers->actions().first()->trigger();
    categories->actions().first()->trigger();   // the year's summary is no activity's
    ASSERT_EQ(activities.size(), 1u);
    EXPECT_EQ(activities[0].first, 100);
    // Main activity 1 with 0 in the second place, as it has no sub-activity.
    EXPECT_EQ(activities[0].second, (TActivityRef{1, 0}));
    // Only one value was added by the last two triggers: the 16 of the summary. A second 100 here
    // would mean that the activity's report had been printed by both handlers.
    EXPECT_EQ(printed, (std::vector<int>{100, 16, 16}));
}

// The connection record holds the server's password: the status bar says so when others
// may read it, before where the year lives.
TEST(MainWindow, TheStatusBarWarnsOfAConnectionRecordOthersMayRead)
{
    // Each case gets its own folder and window, so the permissions of one run cannot carry over
    // into the other.
    for (bool readable : {false, true}) {
        QTemporaryDir dir;
        const QString file = dir.filePath("CONNECT.conf");
        WriteConnectFile(file, ConnectRecord());   // the embedded engine
        // Adds the one permission bit and keeps the others. The run without it also shows that
        // WriteConnectFile by itself leaves a file that raises no warning.
        if (readable)
            QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadOther);
        TMainFrm w(dir.path(), TempYear::programDir());
        w.SignInHook = [](const PasswordStore &) { return true; };
        w.show();
        ASSERT_TRUE(w.Start(StartOptions{false, QString()}));
        const QString location = "Location: " + QDir::toNativeSeparators(QDir(dir.path()).absolutePath());
        if (readable) {
            // Three checks fix the order of the text: the warning first, then the command that
            // cures it with the file's full path, and the location at the very end.
            EXPECT_TRUE(w.StatusText(3).startsWith(QStringLiteral("คำเตือน: "))) << U(w.StatusText(3));
            EXPECT_TRUE(w.StatusText(3).contains(QStringLiteral("chmod 600 \"%1\"").arg(file))) << U(w.StatusText(3));
            EXPECT_TRUE(w.StatusText(3).endsWith(location)) << U(w.StatusText(3));
        } else {
            // Compared as a whole, so any trace of a warning would fail.
            EXPECT_EQ(w.StatusText(3), location);
        }
    }
}

TEST(MainWindow, SignInRetriesAfterAWrongPasswordAndCancelEnds)
{
    QTemporaryDir dir;
    {
        // The inner scope destroys this data module before a window opens the same folder.
        TDatFrm dat(dir.path(), TempYear::programDir());
        dat.OpenYear(2568);
        // A new store takes an empty old password. The new one is given twice, as a person would
        // type and repeat it.
        PasswordStore(dat).ChangePassword("", false, "ครู123", "ครู123");
    }
    // Stands in for the message and input boxes: answers are queued before the action that asks,
    // used up in order, and the texts shown are recorded by kind of box.
    ScriptedPrompt prompt;
    {
        TMainFrm w(dir.path(), TempYear::programDir());
        w.show();
        int wrongTries = 0;
        // Capturing by reference is sound here because Start() does not return until the box is
        // closed, so the locals outlive the step.
        WhenSignInShows([&](TLogFrm *f) {
            auto *edit = f->findChild<QLineEdit *>("Edit1");
            auto *ok = f->findChild<QPushButton *>("BitBtn1");
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            // The first try differs from the real password by a single space, so it would pass if
            // blanks were stripped before comparing. After each failure the box has to stay open
            // with its field emptied.
            for (const char *wrong : {"ครู 123", "", "tovr1"}) {
                edit->setText(QString::fromUtf8(wrong));
                ok->click();
                ++wrongTries;
                EXPECT_TRUE(f->isVisible());
                EXPECT_TRUE(edit->text().isEmpty());
            }
            edit->setText("ครู123");
            ok->click();
        });
        EXPECT_TRUE(w.Start(StartOptions{false, QString()}));
        // Proves that the step really ran; otherwise the checks inside it could be skipped
        // unnoticed.
        EXPECT_EQ(wrongTries, 3);
        // One message for each wrong try and none for the right one.
        EXPECT_EQ(prompt.Texts(ScriptedPrompt::ErrorBox), QStringList(3, "ใส่รหัสไม่ถูกต้อง โปรดตรวจสอบ"));
    }
    {
        TMainFrm w(dir.path(), TempYear::programDir());
        w.show();
        WhenSignInShows([](TLogFrm *f) { f->findChild<QPushButton *>("BitBtn2")->click(); });
        // A cancelled sign-in makes Start() return false, and the window's panels stay hidden.
        EXPECT_FALSE(w.Start(StartOptions{false, QString()}));
        EXPECT_FALSE(w.findChild<QWidget *>("Panel1")->isVisible());
    }
}

TEST(MainWindow, ChoosingTheYear)
{
    Window win;
    ASSERT_TRUE(win.start());
    TMainFrm *w = win.w.get();
    const int year = w->Dat().FiscalYear;
    ScriptedPrompt prompt;
    // The answer must be queued before the menu item is triggered, because the input box asks
    // during the trigger.
    prompt.Text("2557");
    w->Item("MenuItem2")->trigger();
    // The recorded text joins the box's title, its label and the value it proposes with bars; the
    // proposed value is the year open at that moment.
    EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::InputBox)),
              U(QString("เปิดแฟ้มข้อมูล | ใส่ปี งปม.ที่ต้องการ | %1").arg(year)));
    EXPECT_EQ(w->Dat().FiscalYear, 2557);
    EXPECT_EQ(w->StatusText(1), "Year: 2557");
    EXPECT_TRUE(QFileInfo::exists(win.dir.filePath("VARNOKE2557.FDB")));
    EXPECT_EQ(w->Dat().ReadCheckedYear(), 2557);

    // nothing changes for a text that is not a number, 0, the same year, cancel or an impossible year
    prompt.Text("abc").Text("0").Text("2557").Cancel().Text("12345");
    // Five calls for the five queued answers, one answer each; change both together.
    for (int i = 0; i < 5; ++i)
        w->ChooseYear();
    EXPECT_EQ(w->Dat().FiscalYear, 2557);
    EXPECT_TRUE(win.db().Connected());
    // Of the five answers just 12345 raises a message. The others, among them text that is no
    // number, are dropped silently.
    EXPECT_EQ(prompt.Texts(ScriptedPrompt::ErrorBox).size(), 1);   // the impossible year is explained
    // The file made at start and the one for 2557: none of the refused answers left a file behind.
    EXPECT_EQ(QDir(win.dir.path()).entryList({"*.FDB"}).size(), 2);
}

TEST(MainWindow, SelectingActivitiesShowsTheirBalancesAndRows)
{
    Window win;
    ASSERT_TRUE(win.start());
    TMainFrm *w = win.w.get();
    TDataUtil &db = win.db();
    Ledger ledger(w->Dat());
    // main activity 1: two entries of its own; main 11: an entry on its first sub-activity
    TestEntry a;
    a.billNo = "ร.1";
    a.receive = a.r4 = Baht(1500);
    InsertEntry(db, a);
    TestEntry b;
    b.flags = 2;
    b.billNo = "บจ.1";
    // Dates are stored as year, month and day with the Buddhist year; the grid shows this one as
    // 15 ต.ค.67.
    b.date = "25671015";
    // A payment against the 1,500.00 received above, which leaves 1,299.50.
    b.match = b.r4 = Baht(200.5);
    b.mcode = 3;
    InsertEntry(db, b);
    // The ID is asked from the database instead of assumed. The smallest one is also the
    // sub-activity the window selects first.
    const int sub = int(ScalarInt(db, "SELECT MIN(ID) FROM TB_REGIS2 WHERE R1ID=11"));
    TestEntry c;
    c.r1 = 11;
    c.r2 = sub;
    c.billNo = "ร.9";
    c.receive = c.r4 = Baht(300);
    c.reserv1 = 1;
    InsertEntry(db, c);
    // The entries were inserted directly into the table, so the balances have to be recalculated
    // before the labels can be checked. The -1 names no entry for the cursor; other tests pass an
    // entry's ID there.
    ledger.RecalcActivity(11, sub, -1);
    ledger.RecalcActivity(1, 0, -1);   // refreshes the window

    w->SelectMainActivity(1);
    EXPECT_EQ(Text(w, "Label7"), "1,299.50");
    EXPECT_EQ(Text(w, "Label8"), "");
    EXPECT_EQ(Text(w, "Label10"), "1,299.50");
    // Activity 1 has entries of its own, so the sub-activity list and its button are hidden
    // altogether, unlike for activity 2 further down.
    EXPECT_TRUE(win.combo("ComboBox2")->isHidden());
    EXPECT_TRUE(Child<QToolButton>(w, "SpeedButton2")->isHidden());
    EXPECT_TRUE(Child<QLabel>(w, "Label17")->isVisible());
    EXPECT_TRUE(Child<QLabel>(w, "Label11")->isHidden());
    // An assertion, since the cell checks after it make sense only with both rows present.
    ASSERT_EQ(win.grid()->model()->rowCount(), 2);
    EXPECT_EQ(win.cell(0, 1), "ร.1");
    EXPECT_EQ(U(win.cell(1, 0)), "15 ต.ค.67");
    EXPECT_EQ(win.cell(1, 6), "200.50");
    EXPECT_EQ(win.cell(1, 8), "1,299.50");
    // The status bar shows the current row's amount, here the first row's. A whole number of baht
    // ends in \".-\", while 200.50 below does not.
    EXPECT_EQ(w->StatusText(4), "Bath: 1,500.00.-");
    win.grid()->setCurrentIndex(win.grid()->model()->index(1, 0));
    EXPECT_EQ(w->StatusText(4), "Bath: 200.50");

    w->SelectMainActivity(11);
    EXPECT_TRUE(win.combo("ComboBox2")->isVisible());
    EXPECT_TRUE(win.combo("ComboBox2")->isEnabled());
    EXPECT_EQ(w->SelectedActivity(2), sub);
    EXPECT_EQ(Text(w, "Label8"), "300.00");    // main 11 totals its sub-activities
    EXPECT_EQ(Text(w, "Label12"), "300.00");
    EXPECT_EQ(Text(w, "Label14"), "300.00");
    ASSERT_EQ(win.grid()->model()->rowCount(), 1);
    EXPECT_EQ(win.cell(0, 1), "ร.9");
    // Changing the index is enough: the grid, the label and the status bar follow at once without
    // another call.
    win.combo("ComboBox2")->setCurrentIndex(1);   // another sub-activity: empty
    EXPECT_EQ(win.grid()->model()->rowCount(), 0);
    EXPECT_EQ(Text(w, "Label12"), "");
    // With no current row the prefix stays and the amount is left out.
    EXPECT_EQ(w->StatusText(4), "Bath: ");

    // no entries and no sub-activities: the list is there but empty and disabled
    w->SelectMainActivity(2);
    EXPECT_TRUE(win.combo("ComboBox2")->isVisible());
    EXPECT_FALSE(win.combo("ComboBox2")->isEnabled());
    EXPECT_EQ(win.combo("ComboBox2")->count(), 0);
    EXPECT_EQ(win.grid()->model()->rowCount(), 0);
    EXPECT_TRUE(w->Item("MenuItem6")->isEnabled());

    // the guarantee and state-revenue activities are booked through their registers only
    for (int special : {w->Dat().Settings.Insure, w->Dat().Settings.Reward}) {
        w->SelectMainActivity(special);
        EXPECT_FALSE(w->Item("MenuItem6")->isEnabled());
        EXPECT_FALSE(w->Item("MenuItem9")->isEnabled());
    }

    // an open borrowing from another activity
    db.QueryExecSQL("INSERT INTO TB_BDDEBT (R1ID_1, R2ID_1, R1ID_2, R2ID_2, R1NM_2, CASH, FLAGS) VALUES (1, 0, 2, 0, ?, 500, 0)",
                    {QStringLiteral("เงินอุดหนุนปัจจัยพื้นฐาน")});
    w->SelectMainActivity(1);
    EXPECT_TRUE(Child<QLabel>(w, "Label16")->isVisible());
    EXPECT_EQ(U(Text(w, "Label16")), "มียอดยืมจาก เงินอุดหนุนปัจจัยพื้นฐาน 500.00 บ.");
}

TEST(MainWindow, DeletingAnEntryLeavesTheCursorOnTheEntryThatFollowed)
{
    Window win;
    ASSERT_TRUE(win.start());
    TMainFrm *w = win.w.get();
    int middle = 0;
    for (int i = 1; i <= 3; ++i) {
        TestEntry e;
        e.billNo = QStringLiteral("ร.%1").arg(i);
        // Gives 25671001 to 25671003, so the entries stand in the grid in the order they were
        // made.
        e.date = QStringLiteral("2567100%1").arg(i);
        e.receive = e.r4 = Baht(100 * i);
        const int id = InsertEntry(win.db(), e);
        if (i == 2)
            middle = id;
    }
    // Passing an entry's ID puts the cursor on it after the refresh, so the deletion starts from
    // the middle row.
    Ledger(w->Dat()).RecalcActivity(1, 0, middle);
    ASSERT_EQ(win.grid()->currentIndex().row(), 1);
    ScriptedPrompt prompt;
    prompt.Yes();
    // The delete key asks for confirmation, so the Yes has to be queued already.
    QTest::keyClick(win.grid(), Qt::Key_Delete);
    ASSERT_EQ(win.grid()->model()->rowCount(), 2);
    // The third entry moves up into the deleted one's place. The row number therefore stays 1, and
    // the document number checked next tells that it is the following entry.
    EXPECT_EQ(win.grid()->currentIndex().row(), 1);
    EXPECT_EQ(win.cell(1, 1), "ร.3");
}

TEST(MainWindow, DeletingFromTheGridAsksAndUpdates)
{
    Window win;
    ASSERT_TRUE(win.start());
    TMainFrm *w = win.w.get();
    TestEntry a;
    a.billNo = "ร.1";
    a.receive = a.r4 = Baht(1000);
    InsertEntry(win.db(), a);
    TestEntry b;
    b.billNo = "ร.2";
    b.date = "25671002";
    b.receive = b.r4 = Baht(250);
    const int second = InsertEntry(win.db(), b);
    Ledger(w->Dat()).RecalcActivity(1, 0, second);
    EXPECT_EQ(win.grid()->currentIndex().row(), 1);   // the cursor on the entry asked for
    EXPECT_EQ(Text(w, "Label7"), "1,250.00");

    // The double click opens the entry's popup menu and writes its document number into the edit
    // and delete items, whose texts are checked next.
    win.doubleClickRow(1);
    QAction *edit = w->Item("MenuItem40");
    QAction *del = w->Item("MenuItem42");
    EXPECT_EQ(U(edit->text()), "แก้ไข \"เอกสารเลขที่ ร.2\"");
    EXPECT_EQ(U(del->text()), "ลบ \"เอกสารเลขที่ ร.2\"");
    EXPECT_FALSE(edit->isEnabled());   // the receipt dialog comes later
    // The popup is closed before going on, since an open one would take the mouse input meant for
    // the grid.
    if (QMenu *pop = w->findChild<QMenu *>("GPop"))
        pop->hide();

    ScriptedPrompt prompt;
    // A No must leave both rows in place; the same command is then repeated with a Yes, which
    // takes 250.00 off the balance.
    prompt.No();
    del->trigger();
    EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::Question)), "ลบ \"เอกสารเลขที่ ร.2\" ใช่หรือไม่ ?");
    EXPECT_EQ(win.grid()->model()->rowCount(), 2);
    prompt.Yes();
    del->trigger();
    EXPECT_EQ(win.grid()->model()->rowCount(), 1);
    EXPECT_EQ(win.cell(0, 1), "ร.1");
    EXPECT_EQ(Text(w, "Label7"), "1,000.00");
    EXPECT_EQ(ScalarInt(win.db(), "SELECT COUNT(*) FROM TB_BUDGET"), 1);

    // an edit dialog plugged in later gets the entry and the activity
    int edited = 0;
    // Packs the three arguments into one number that shows each was passed in its place: entry 7
    // of activity 1 without a sub-activity gives 700 + 10 + 0 = 710.
    w->SetEditHandler(EntryDialog::Receipt, [&](int id, int r1, int r2) { edited = id * 100 + r1 * 10 + r2; });
    win.doubleClickRow(0);
    EXPECT_TRUE(edit->isEnabled());
    edit->trigger();
    EXPECT_EQ(edited, ScalarInt(win.db(), "SELECT ID FROM TB_BUDGET") * 100 + 10);
}

// The rows are read as the grid scrolls: a wider document number or category further down
// widens its column when its rows come into view, and the columns never narrow meanwhile.
TEST(MainWindow, LedgerColumnsWidenWhenLaterRowsAreWider)
{
    Window win;
    ASSERT_TRUE(win.start());
    TMainFrm *w = win.w.get();
    TDataUtil &db = win.db();
    const QString longBill = "ศธ 04002/ว1234-2568";
    {
        // The 400 inserts share one transaction, committed once at the end.
        TDataUtil::Transaction tx(db);
        for (int i = 0; i < 400; ++i) {
            TestEntry e;
            // The one long number sits in row 390, far below the first screen, so the column
            // cannot know of it at the start.
            e.billNo = i == 390 ? longBill : QString("ร.%1").arg(i);
            e.receive = e.r4 = Baht(10);
            InsertEntry(db, e);
        }
        tx.commit();
    }
    w->resize(1200, 700);
    w->SelectMainActivity(1);
    // Lets the pending resize and layout events run, because the widths are measured right after.
    QApplication::processEvents();
    QTableView *grid = win.grid();
    ASSERT_EQ(grid->model()->rowCount(), 400);
    const int longWidth = grid->fontMetrics().horizontalAdvance(longBill);
    const int before = grid->columnWidth(LedgerModel::BillNo);
    // Confirms the starting point: if the column were already wide enough, the growth checked
    // later would prove nothing.
    EXPECT_LT(before, longWidth);
    grid->scrollTo(grid->model()->index(200, 0));
    // Drawing the viewport into a picture paints the visible rows at once, without waiting for a
    // paint event, so their texts have been read before the width is checked.
    grid->viewport()->grab();
    EXPECT_EQ(grid->columnWidth(LedgerModel::BillNo), before);
    grid->scrollToBottom();
    grid->viewport()->grab();
    EXPECT_GT(grid->columnWidth(LedgerModel::BillNo), longWidth);
    int total = 0;
    for (int c = 0; c < LedgerModel::ColumnCount; ++c)
        total += grid->columnWidth(c);
    // The columns still add up to exactly the visible width, so the widened one did not bring
    // sideways scrolling.
    EXPECT_EQ(total, grid->viewport()->width());   // the description gave up the room
}

// A guarantee or state revenue movement hangs on its register's rows: the grid's delete
// refuses it with the register to use, on whatever activity the row stands, and writes
// nothing.
TEST(MainWindow, DeletingARegistersMovementFromTheGridIsRefused)
{
    Window win;
    ASSERT_TRUE(win.start());
    TMainFrm *w = win.w.get();
    struct Case { int flags; const char *message; };
    const Case cases[] = {
        {11, "รายการนี้เป็นของทะเบียนเงินประกันสัญญา ลบได้ที่เมนู \"บันทึกเงินประกันสัญญา\" เท่านั้น"},
        {12, "รายการนี้เป็นของทะเบียนเงินรายได้แผ่นดิน ลบได้ที่เมนู \"บันทึกเงินรายได้แผ่นดิน\" เท่านั้น"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        // Removes the row left by the previous case, so that the counts below are 1 for each case.
        win.db().QueryExecSQL("DELETE FROM TB_BUDGET");
        TestEntry e;
        e.flags = c.flags;
        e.billNo = "ป.1";
        e.receive = e.r4 = e.cash = Baht(500);
        InsertEntry(win.db(), e);
        w->SelectMainActivity(1);
        // Makes the row current and prepares the delete item for it, as the officer would.
        win.doubleClickRow(0);
        if (QMenu *pop = w->findChild<QMenu *>("GPop"))
            pop->hide();
        ScriptedPrompt prompt;
        // The Yes is queued although no question should come: if one did, the deletion would be
        // confirmed and the checks below would see it.
        prompt.Yes();
        w->Item("MenuItem42")->trigger();
        EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::ErrorBox)), c.message);
        // An empty text means that no question was shown; the refusal comes before any
        // confirmation.
        EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::Question)), "");
        EXPECT_EQ(ScalarInt(win.db(), "SELECT COUNT(*) FROM TB_BUDGET"), 1);
        EXPECT_EQ(win.grid()->model()->rowCount(), 1);
    }
}

TEST(MainWindow, MaintenanceCommandsAskShowProgressAndSayDone)
{
    Window win;
    ASSERT_TRUE(win.start());
    TMainFrm *w = win.w.get();
    TestEntry a;
    a.receive = a.r4 = Baht(700);
    // Inserted without recalculating, so the 700.00 checked below has to come from the maintenance
    // command itself.
    InsertEntry(win.db(), a);
    ScriptedPrompt prompt;

    // Choices count from 0, so 1 is the second option in the box and 0 the selected activity.
    prompt.Choose(1);   // every activity
    w->Item("MenuItem38")->trigger();
    EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::OptionBox)),
              "ปรับปรุงยอดคงเหลือ | ปรับปรุงเฉพาะกิจกรรมที่เลือกอยู่ | ปรับปรุงทุกกิจกรรม กิจกรรมย่อย");
    EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::InfoBox)), "ดำเนินการเสร็จแล้ว");
    EXPECT_EQ(Text(w, "Label7"), "700.00");
    // Forgets the earlier messages, so the empty list below speaks for the cancelled run alone.
    prompt.Clear();
    prompt.Cancel();
    w->Item("MenuItem38")->trigger();
    EXPECT_TRUE(prompt.Texts(ScriptedPrompt::InfoBox).isEmpty());

    // junk: an entry of a deleted sub-activity goes
    TestEntry orphan;
    // No sub-activity has this ID, which makes the entry junk; the one inserted earlier must
    // survive the cleaning.
    orphan.r2 = 9999;
    InsertEntry(win.db(), orphan);
    prompt.Clear();
    prompt.Yes();
    w->Item("MenuItem52")->trigger();
    EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::Question)), "ยืนยันจะตรวจสอบ/ลบข้อมูลขยะในระบบใช่หรือไม่ ?");
    EXPECT_EQ(ScalarInt(win.db(), "SELECT COUNT(*) FROM TB_BUDGET"), 1);

    prompt.Clear();
    // After a No the remaining entry is still there; after the Yes below the table, the grid and
    // the balance are all empty.
    prompt.No();
    w->Item("MenuItem54")->trigger();
    EXPECT_EQ(ScalarInt(win.db(), "SELECT COUNT(*) FROM TB_BUDGET"), 1);
    prompt.Yes();
    w->Item("MenuItem54")->trigger();
    EXPECT_EQ(ScalarInt(win.db(), "SELECT COUNT(*) FROM TB_BUDGET"), 0);
    EXPECT_EQ(win.grid()->model()->rowCount(), 0);
    EXPECT_EQ(Text(w, "Label7"), "");
    EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::InfoBox)), "ดำเนินการเสร็จแล้ว");
}

TEST(MainWindow, DeletedActivityStillSelectedDoesNotBreakTheWindow)
{
    Window win;
    ASSERT_TRUE(win.start());
    TMainFrm *w = win.w.get();
    w->SelectMainActivity(2);
    win.db().QueryExecSQL("DELETE FROM TB_REGIS1 WHERE ID=2");   // gone behind the window's back
    ScriptedPrompt prompt;
    // The selected activity's row no longer exists, so the refresh has nothing to read and leaves
    // the balance blank.
    w->RefreshBalances(-1);
    EXPECT_EQ(Text(w, "Label7"), "");
    prompt.Choose(0);   // recalculate the selected activity: a clear message, no crash
    w->Item("MenuItem38")->trigger();
    EXPECT_FALSE(prompt.Texts(ScriptedPrompt::ErrorBox).isEmpty());
    // Fills the activity list again from the database, and the deleted activity drops out of it.
    w->AfterOpen();
    EXPECT_EQ(win.combo("ComboBox1")->findText("2..", Qt::MatchStartsWith), -1);
}

TEST(MainWindow, BackupThenRestoreThroughTheMenu)
{
    Window win;
    ASSERT_TRUE(win.start());
    TMainFrm *w = win.w.get();
    // The backup goes to a folder of its own, apart from the data folder, whose files are counted
    // at the end.
    QTemporaryDir usb;
    TestEntry a;
    a.billNo = "ร.77";
    a.receive = a.r4 = Baht(77);
    InsertEntry(win.db(), a);
    Ledger(w->Dat()).RecalcActivity(1, 0, -1);
    const QString name = QFileInfo(win.db().DatabasePath()).fileName();
    const QString target = usb.filePath(name);

    ScriptedPrompt prompt;
    // The queued text plays the path chosen in the save dialog.
    prompt.Text(target);
    w->Item("MenuItem58")->trigger();
    EXPECT_TRUE(prompt.LastText(ScriptedPrompt::SaveDialog).endsWith(name));   // the year's file name is offered
    EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::InfoBox)), U(QString("สำรองข้อมูลไป \"%1\" เสร็จแล้ว").arg(target)));
    ASSERT_TRUE(QFileInfo::exists(target));

    prompt.Yes();   // the entry is deleted after the backup
    win.doubleClickRow(0);
    w->Item("MenuItem42")->trigger();
    EXPECT_EQ(win.grid()->model()->rowCount(), 0);

    // a file that is not a year database is refused; the year stays as it is
    const QString junk = usb.filePath(name + ".txt");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    prompt.Clear();
    prompt.Text(junk);
    w->Item("MenuItem59")->trigger();
    ASSERT_EQ(prompt.Texts(ScriptedPrompt::ErrorBox).size(), 1);
    EXPECT_TRUE(prompt.LastText(ScriptedPrompt::ErrorBox).contains("ไม่ใช่แฟ้มข้อมูลปีงบประมาณ"));
    // After the refusal the year is open again or still open: the connection, the status bar and
    // the activity list all work.
    EXPECT_TRUE(win.db().Connected());
    EXPECT_EQ(w->StatusText(2), "DB: " + name);
    EXPECT_TRUE(Child<QComboBox>(w, "ComboBox1")->count() > 0);

    // the backup comes back, with the entry
    prompt.Clear();
    // Restores the copy made before the deletion, so the entry deleted since then has to be back
    // in the grid.
    prompt.Text(target);
    w->Item("MenuItem59")->trigger();
    EXPECT_TRUE(prompt.Texts(ScriptedPrompt::ErrorBox).isEmpty()) << U(prompt.LastText(ScriptedPrompt::ErrorBox));
    EXPECT_EQ(U(prompt.LastText(ScriptedPrompt::InfoBox)), U(QString("เรียกข้อมูลปี \"%1\" เสร็จแล้ว").arg(w->Dat().FiscalYear)));
    ASSERT_EQ(win.grid()->model()->rowCount(), 1);
    EXPECT_EQ(win.cell(0, 1), "ร.77");
    // Exactly one: the successful restore kept the file it replaced, and the refused one left
    // none.
    EXPECT_EQ(QDir(win.dir.path()).entryList({"*.bak"}).size(), 1);   // the replaced file, kept
}

TEST(MainWindow, ActivityButtonsOpenTheListsAndRefresh)
{
    Window win;
    ASSERT_TRUE(win.start());
    TMainFrm *w = win.w.get();
    w->SelectMainActivity(11);
    const int subs = Child<QComboBox>(w, "ComboBox2")->count();
    // add a sub-activity through the dialog that SpeedButton2 opens
    QTimer::singleShot(0, [] {
        QWidget *f = QApplication::activeModalWidget();
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->objectName(), "RegFrm");
        // The first press starts a new sub-activity, the second stores the name typed in between,
        // and BitBtn3 closes the dialog.
        f->findChild<QPushButton *>("BitBtn1")->click();
        f->findChild<QLineEdit *>("Edit1")->setText("กิจกรรมใหม่");
        f->findChild<QPushButton *>("BitBtn1")->click();
        f->findChild<QPushButton *>("BitBtn3")->click();
    });
    Child<QToolButton>(w, "SpeedButton2")->click();
    EXPECT_EQ(Child<QComboBox>(w, "ComboBox2")->count(), subs + 1);
    // Filling the lists again must not lose the main activity that was selected.
    EXPECT_EQ(w->SelectedActivity(1), 11);
}

TEST(MainWindow, AmountsInTheHundredsOfMillionsShowWholeAndTheLastColumnStaysOnAnOldScreen)
{
    // the program's look on a 1024x768 screen: the window takes the screen less its frame
    const ProgramFont font;
    Window win;
    ASSERT_TRUE(win.start());
    TMainFrm *w = win.w.get();
    TDataUtil &db = win.db();
    TestEntry big;
    big.billNo = "ศธ 04002/ว1234-2568";
    big.receive = big.r4 = Baht(123456789.5);
    InsertEntry(db, big);
    TestEntry pay;
    pay.flags = 2;
    pay.billNo = "บจ.2";
    pay.match = pay.r4 = Baht(234567890.12);
    pay.mcode = 3;
    InsertEntry(db, pay);
    Ledger(w->Dat()).RecalcActivity(1, 0, -1);
    w->resize(1008, 704);
    w->SelectMainActivity(1);
    QApplication::processEvents();
    QTableView *grid = win.grid();
    ASSERT_EQ(grid->model()->rowCount(), 2);
    // 123,456,789.50 received less 234,567,890.12 paid is -111,111,100.62, and a negative amount
    // is shown in brackets.
    ASSERT_EQ(win.cell(1, LedgerModel::Cash), "(111,111,100.62)");
    const QFontMetrics fm = grid->fontMetrics();
    // The date and the amounts have to show whole even on this narrow window. The document number
    // is not in the list; its full width is checked after the window grows.
    for (int column : {LedgerModel::Date, LedgerModel::Receive, LedgerModel::Match, LedgerModel::TotalMatch, LedgerModel::Cash})
        for (int row = 0; row < 2; ++row) {
            const QString text = win.cell(row, column);
            EXPECT_TRUE(ShowsWhole(grid, column, text)) << column << " " << U(text);
        }
    // every column, "ต้นสังกัด" the last, lies inside the grid: nothing to scroll sideways to
    int total = 0;
    for (int c = 0; c < LedgerModel::ColumnCount; ++c)
        total += grid->columnWidth(c);
    EXPECT_LE(total, grid->viewport()->width());
    // However tight the room, the description column keeps at least the width its own title needs.
    EXPECT_GE(grid->columnWidth(LedgerModel::Script), grid->horizontalHeader()->sectionSizeHint(LedgerModel::Script));
    // room given back goes to the texts again
    w->resize(1500, 704);
    QApplication::processEvents();
    EXPECT_GT(grid->columnWidth(LedgerModel::BillNo), fm.horizontalAdvance(win.cell(0, LedgerModel::BillNo)));
    w->close();
}

TEST(MainWindow, ALedgerColumnHoldsItsWidestTextNotOnlyItsLargestValue)
{
    // a loan of 4,000 settled by a document of 1,500: "(1,500.00)" is wider than "4,000.00"
    const ProgramFont font;
    Window win;
    ASSERT_TRUE(win.start());
    TMainFrm *w = win.w.get();
    TDataUtil &db = win.db();
    TestEntry loan;
    loan.flags = 2;
    loan.debt = loan.r4 = Baht(4000);
    InsertEntry(db, loan);
    TestEntry doc;
    doc.flags = 6;
    doc.reserv1 = 1;
    // The settled part is entered as a negative debt. As a number it is below 4,000, but its text
    // has ten characters against eight, so measuring the largest value alone would cut it.
    doc.debt = -Baht(1500);
    doc.match = doc.r4 = Baht(1500);
    doc.mcode = 2;
    InsertEntry(db, doc);
    Ledger(w->Dat()).RecalcActivity(1, 0, -1);
    w->resize(1008, 704);
    w->SelectMainActivity(1);
    QApplication::processEvents();
    QTableView *grid = win.grid();
    ASSERT_EQ(grid->model()->rowCount(), 2);
    ASSERT_EQ(win.cell(1, LedgerModel::Debt), "(1,500.00)");
    for (int row = 0; row < 2; ++row)
        EXPECT_TRUE(ShowsWhole(grid, LedgerModel::Debt, win.cell(row, LedgerModel::Debt))) << U(win.cell(row, LedgerModel::Debt));
}

TEST(MainWindow, ActivityListsKeepTheSelectedActivity)
{
    Window win;
    ASSERT_TRUE(win.start());
    TMainFrm *w = win.w.get();
    w->SelectMainActivity(11);
    ASSERT_GE(win.combo("ComboBox2")->count(), 2);
    // Picks the second sub-activity rather than the first, so a list that fell back to its first
    // item after the dialog would be noticed.
    win.combo("ComboBox2")->setCurrentIndex(1);
    const int sub = w->SelectedActivity(2);
    for (const char *button : {"SpeedButton1", "SpeedButton2"}) {
        // Queued before the click for the same reason as in the test above: the dialog blocks
        // until something inside it closes it.
        QTimer::singleShot(0, [] {
            if (QWidget *f = QApplication::activeModalWidget())
                f->findChild<QPushButton *>("BitBtn3")->click();   // closed without a change
        });
        Child<QToolButton>(w, button)->click();
        EXPECT_EQ(w->SelectedActivity(1), 11) << button;
        EXPECT_EQ(w->SelectedActivity(2), sub) << button;
    }
}

TEST(MainWindow, LedgerColumnsFitTheirWidestValueAndTheDescriptionTakesTheRest)
{
    Window win;
    ASSERT_TRUE(win.start());
    TMainFrm *w = win.w.get();
    TDataUtil &db = win.db();
    TestEntry big;
    big.billNo = "ศธ 04002/ว1234-2568";
    // Less the payment of 23,456,789.01 below, this leaves -11,111,110.11, the widest text in the
    // cash column.
    big.receive = big.r4 = Baht(12345678.9);
    InsertEntry(db, big);
    TestEntry pay;
    pay.flags = 2;
    pay.billNo = "บจ.2";
    pay.match = pay.r4 = Baht(23456789.01);
    pay.mcode = 3;
    InsertEntry(db, pay);
    Ledger(w->Dat()).RecalcActivity(1, 0, -1);
    w->resize(1200, 700);
    w->SelectMainActivity(1);
    QApplication::processEvents();
    QTableView *grid = win.grid();
    ASSERT_EQ(grid->model()->rowCount(), 2);
    const QFontMetrics fm = grid->fontMetrics();
    for (int column : {LedgerModel::BillNo, LedgerModel::Receive, LedgerModel::Match, LedgerModel::TotalMatch, LedgerModel::Cash})
        for (int row = 0; row < 2; ++row) {
            const QString text = win.cell(row, column);
            // Strictly greater, because the cell needs some margin around the text as well.
            EXPECT_GT(grid->columnWidth(column), fm.horizontalAdvance(text)) << column << " " << U(text);
        }
    EXPECT_EQ(win.cell(1, LedgerModel::Cash), "(11,111,110.11)");
    // a wider window gives its room to the description alone
    std::vector<int> before;
    for (int c = 0; c < LedgerModel::ColumnCount; ++c)
        before.push_back(grid->columnWidth(c));
    // The window grows by 300 pixels. The description must gain more than 200 of them while the
    // other columns keep their exact widths.
    w->resize(1500, 700);
    QApplication::processEvents();
    for (int c = 0; c < LedgerModel::ColumnCount; ++c) {
        if (c == LedgerModel::Script)
            EXPECT_GT(grid->columnWidth(c), before[size_t(c)] + 200);
        else
            EXPECT_EQ(grid->columnWidth(c), before[size_t(c)]) << c;
    }
    int total = 0;
    for (int c = 0; c < LedgerModel::ColumnCount; ++c)
        total += grid->columnWidth(c);
    EXPECT_EQ(total, grid->viewport()->width());   // no sideways scrolling when it all fits
}
