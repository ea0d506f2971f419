// The main window on a year kept by a Firebird server: the status bar names the server,
// and a change another desk commits shows in the window without the officer doing anything.
#include "datfrm.h"
#include "fbserver.h"
#include "guiapp.h"
#include "mainfrm.h"
#include "receiptentry.h"
#include "tempyear.h"

#include <QElapsedTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

TEST(ServerWindow, ShowsWhereTheYearLivesAndFollowsTheOtherDesk)
{
    REQUIRE_FB_SERVER(server);
    QTemporaryDir app;
    const QString folder = server->newDataFolder();
    // The connect file goes into the folder both data modules are opened with, so the window and
    // the other desk reach the same year on the server.
    server->writeConnectFile(app.path(), folder);
    TMainFrm w(app.path(), TempYear::programDir());
    // Accepts the sign-in without a password; it has to be set before Start.
    w.SignInHook = [](const PasswordStore &) { return true; };
    w.show();
    ASSERT_TRUE(w.Start(StartOptions{false, QString()}));
    EXPECT_EQ(w.StatusText(0), "Type: FB Server");
    EXPECT_EQ(w.StatusText(3), QStringLiteral("Location: 127.0.0.1/%1:%2").arg(server->port()).arg(QDir(folder).absolutePath()));
    w.SelectMainActivity(1);
    QTableView *grid = Child<QTableView>(&w, "DBGrid1");
    // Counted after the activity is chosen and before the other desk saves, so the difference is
    // that desk's receipt alone.
    const int rowsBefore = grid->model()->rowCount();

    // the other desk: its own data module and connection on the same year
    TDatFrm other(app.path(), TempYear::programDir());
    other.OpenYear(w.Dat().FiscalYear);
    ReceiptInput in;
    in.billNo = QStringLiteral("อื่น-1");
    // FiscalYear is a Buddhist-era year that begins in October of the calendar year before: 2568 -
    // 543 - 1 gives 1 November 2024.
    in.date = QDate(w.Dat().FiscalYear - 543 - 1, 11, 1);
    in.amountText = QStringLiteral("1234.50");
    in.script = QStringLiteral("รับเงินจากอีกเครื่อง");
    // The id -1 adds a new entry; 1 and 0 place it in the activity the window is showing.
    ASSERT_TRUE(ReceiptEntry(other, {-1, 1, 0}).Save(in).ok);

    QElapsedTimer t;
    t.start();
    // qWait keeps the event loop running, without which the window could not refresh itself; after
    // 10 seconds the loop gives up and the next check fails.
    while (grid->model()->rowCount() == rowsBefore && t.elapsed() < 10000)
        QTest::qWait(50);
    ASSERT_EQ(grid->model()->rowCount(), rowsBefore + 1);
    bool shown = false;
    for (int r = 0; r < grid->model()->rowCount() && !shown; ++r) {
        for (int c = 0; c < grid->model()->columnCount() && !shown; ++c)
            shown = grid->model()->index(r, c).data().toString() == in.billNo;
    }
    EXPECT_TRUE(shown);
}

// The officer stands on an entry further down; the other desk changes only that entry's
// amount: the window shows the new amount and stays on the entry.
TEST(ServerWindow, AnotherDesksAmountEditShowsAndKeepsTheCursorOnItsEntry)
{
    REQUIRE_FB_SERVER(server);
    QTemporaryDir app;
    server->writeConnectFile(app.path(), server->newDataFolder());
    TMainFrm w(app.path(), TempYear::programDir());
    w.SignInHook = [](const PasswordStore &) { return true; };
    w.show();
    ASSERT_TRUE(w.Start(StartOptions{false, QString()}));
    TDatFrm other(app.path(), TempYear::programDir());
    other.OpenYear(w.Dat().FiscalYear);
    const int year = w.Dat().FiscalYear - 543 - 1;
    // Saves as the other desk: id -1 adds a receipt, an existing id edits that one. The lambda
    // returns a value, so it uses EXPECT_TRUE; ASSERT_TRUE would need a void return.
    auto receipt = [&](int id, const QString &billNo, const QDate &date, const QString &amount) {
        ReceiptInput in;
        in.billNo = billNo;
        in.date = date;
        in.amountText = amount;
        in.script = QStringLiteral("รับเงินจากอีกเครื่อง");
        const SaveResult r = ReceiptEntry(other, {id, 1, 0}).Save(in);
        EXPECT_TRUE(r.ok);
        return r.id;
    };
    for (int day = 1; day <= 5; ++day)
        receipt(-1, QStringLiteral("ก-%1").arg(day), QDate(year, 10, day), QStringLiteral("100"));
    const int target = receipt(-1, QStringLiteral("ข-1"), QDate(year, 11, 1), QStringLiteral("100"));
    w.SelectMainActivity(1);
    auto *grid = Child<QTableView>(&w, "DBGrid1");
    auto waitFor = [](const std::function<bool()> &done) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < 10000)
            QTest::qWait(50);
        // Asks once more, so a condition met during the last wait still counts.
        return done();
    };
    ASSERT_TRUE(waitFor([&] { return grid->model()->rowCount() >= 6; }));
    // Starts one past the end and walks up: with 6 rows, row 5 is tried first. CurrentLine can be
    // null, so it is tested before its id is read.
    int row = grid->model()->rowCount();
    do {
        grid->setCurrentIndex(grid->model()->index(--row, 0));
    } while (row > 0 && !(w.CurrentLine() && w.CurrentLine()->id == target));
    // Row 0 is also where the search stops without a match, and a cursor thrown back to the top
    // must not pass for one that stayed.
    ASSERT_GT(row, 0);

    // Same id, number and date, so the amount going from 100 to 250 is the only difference.
    receipt(target, QStringLiteral("ข-1"), QDate(year, 11, 1), QStringLiteral("250"));
    ASSERT_TRUE(waitFor([&] { return w.CurrentLine() && w.CurrentLine()->receive == Amount::fromBaht(250); }))
        << "the edit did not reach the window, or the cursor left the entry";
    EXPECT_EQ(w.CurrentLine()->id, target);
    EXPECT_EQ(grid->currentIndex().row(), row);
}
