// The main window on an activity of 20,000 entries: how long selecting the activity takes
// (balances, the row count with the column shape, the first page of rows), how many
// statements it runs, and how long painting, scrolling and moving through the grid take.
//
//   bench_mainfrm [--entries 20000]

#include "datfrm.h"
#include "generate.h"
#include "ledgerview.h"
#include "mainfrm.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

namespace {
double ms(QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int entries = 20000;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("--entries") && i + 1 < args.size())
            entries = args[++i].toInt();

    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    {
        TDatFrm dat(dir.path(), QStringLiteral(QUILLO_PROGRAM_DIR));
        dat.OpenYear(2568);
        GenerateOptions g;
        g.entries = entries;
        g.bigActivityShare = 1.0;   // every entry on the first activity
        g.revenueMovements = 0;
        GenerateSampleYear(dat, g);
    }
    std::printf("generated %d entries in %.0f ms\n", entries, ms(t));

    TMainFrm w(dir.path(), QStringLiteral(QUILLO_PROGRAM_DIR));
    w.SignInHook = [](const PasswordStore &) { return true; };
    w.resize(1280, 800);
    w.show();
    t.restart();
    w.Start(StartOptions{false, QString()});
    QApplication::processEvents();
    std::printf("start (open the year, select the first activity): %.1f ms\n", ms(t));

    auto *combo = w.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
    auto *grid = w.findChild<QTableView *>(QStringLiteral("DBGrid1"));
    const int rows = grid->model()->rowCount();
    const int mainId = w.SelectedActivity(1);

    // selecting the activity again: balances, borrowing note, ledger
    w.SelectMainActivity(2);
    const qint64 before = w.Dat().Util().statementCount();
    t.restart();
    w.SelectMainActivity(mainId);
    const double select = ms(t);
    const qint64 statements = w.Dat().Util().statementCount() - before;
    std::printf("select activity %d with %d rows: %.1f ms, %lld statements\n", mainId, grid->model()->rowCount(), select,
                static_cast<long long>(statements));
    (void)combo;
    (void)rows;

    // the parts of a selection: the whole read the grid used to do, and what it reads now
    TDataUtil &db = w.Dat().Util();
    t.restart();
    const size_t whole = LoadLedger(db, mainId, 0).size();
    std::printf("  whole ledger read (%zu rows, as before): %.1f ms\n", whole, ms(t));
    t.restart();
    const LedgerShape shape = ReadLedgerShape(db, mainId, 0);
    std::printf("  row count and column shape from one aggregate query: %.1f ms\n", ms(t));
    t.restart();
    LedgerModel lazy;
    lazy.LoadActivity(db, mainId, 0);
    std::printf("  row count alone: %.1f ms\n", ms(t));
    t.restart();
    lazy.Line(0);
    std::printf("  first page of rows: %.1f ms\n", ms(t));
    t.restart();
    lazy.Line(shape.rows / 2);
    std::printf("  a page in the middle, by its place: %.1f ms\n", ms(t));
    t.restart();
    lazy.Line(shape.rows / 2 + 128);
    std::printf("  the page after it, from its last key: %.1f ms\n", ms(t));

    // the cursor placed on an entry in the middle (after a save, say): its place is counted
    const int middleId = lazy.Line(shape.rows / 2).id;
    {
        LedgerModel fresh;
        fresh.LoadActivity(db, mainId, 0, shape.rows);
        t.restart();
        fresh.RowOf(middleId);
        std::printf("  the place of an entry in the middle: %.1f ms\n", ms(t));
    }
    t.restart();
    w.RefreshBalances(middleId);
    std::printf("refresh onto entry %d in the middle (row %d): %.1f ms\n", middleId, grid->currentIndex().row(), ms(t));
    w.SelectMainActivity(mainId);

    t.restart();
    grid->viewport()->grab();
    std::printf("paint the first page: %.1f ms\n", ms(t));
    t.restart();
    grid->scrollToBottom();
    grid->viewport()->grab();
    std::printf("scroll to the last row and paint: %.1f ms\n", ms(t));
    t.restart();
    const int moves = qMin(1000, grid->model()->rowCount());
    for (int r = 0; r < moves; ++r)
        grid->setCurrentIndex(grid->model()->index(r, 0));
    std::printf("move the cursor over %d rows (status panel follows): %.1f ms (%.3f ms a row)\n", moves, ms(t), ms(t) / moves);
    return 0;
}
