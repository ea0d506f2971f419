/*
 * Connects the main window's menu items to the report and sheet builders. A report click creates a
 * host whose callbacks open the window's dialogs, then passes it to the builder, which asks its
 * questions and delivers its pages through those callbacks. The three sheet commands take a
 * shorter path: period, file name, build, save. The handlers refer to the window and are stored in
 * it.
 */
#include "reportcommands.h"

#include "datfrm.h"
#include "mainfrm.h"
#include "ownfrm.h"
#include "perioddialog.h"
#include "printreport.h"
#include "printwindows.h"
#include "profrm.h"
#include "prompt.h"
#include "sheetdialog.h"
#include "sheets.h"
#include "xlsworkbook.h"

#include <memory>

namespace {

// The progress window, shown once a builder has something long to report.
class ReportProgress : public ProgressSink {
public:
    explicit ReportProgress(QWidget *parent) : m_window(parent) {}
    void setTitle(const QString &title) override
    {
        // The window stays hidden until a builder sets a title, so a report that sets none runs
        // without a progress window.
        if (!m_window.isVisible())
            m_window.show();
        m_window.setTitle(title);
    }
    void setMax(int max) override { m_window.setMax(max); }
    void step() override { m_window.step(); }
    void close() { m_window.close(); }

private:
    TProFrm m_window;
};

}  // namespace

void InstallReportCommands(TMainFrm &w)
{
    auto available = [](int kind) {
        // an activity item runs its activity's register, a kind of its own
        return ReportBuilderFor(kind) != nullptr;
    };
    auto print = [&w](int kind, TActivityRef activity) {
        // The host and the progress window live for one click, and the callbacks refer to them, so
        // a builder must not keep them beyond its run.
        TReportHost host;
        ReportProgress progress(&w);
        host.progress = &progress;
        host.askText = [&w](const QString &caption, const QString &prompt, QString &value) {
            return Prompts().Input(&w, caption, prompt, value);
        };
        host.askPeriod = [&w](bool range, QDate &start, QDate &end) { return ShowPeriodDialog(range, start, end, &w); };
        host.askOption = [&w](const QString &caption, const QString &first, const QString &second, int &index) {
            // A negative index means that nothing was chosen and becomes false, which tells the
            // builder apart from choice 0.
            index = Prompts().Option(&w, caption, first, second);
            return index >= 0;
        };
        host.editSigners = [&w] { EditSigners(w.Dat(), &w); };
        host.output = [&progress](TPrintControl &pc) {
            progress.close();   // the pages are composed: the preview takes over
            RunPreview(pc);
        };
        host.showError = [&w](const QString &text) { Prompts().Error(&w, text); };
        ReportParams params;
        params.Activity = activity;
        // Registers and category reports depend on an activity and go through ActivityClick; the
        // other kinds go through ReportClick with the same parameters and host.
        if (IsRegisterKind(kind) || IsCategoryKind(kind))
            ActivityClick(kind, params, w.Dat(), host);
        else
            ReportClick(kind, params, w.Dat(), host);
    };
    // The general report menus have no activity of their own, so a default reference is passed;
    // the per-activity items supply theirs through the same function.
    w.SetReportHandler(available, [print](int kind) { print(kind, TActivityRef()); });
    w.SetActivityReportHandler(print);

    // The cash book, daily balance and voucher register sheets: the period, then the file (the save dialog
    // asks before replacing one), then the sheet of that sheet kind.
    const auto exportSheet = [&w](const QString &name) {
        const TSheetKind *kind = SheetKindFor(name);
        SheetParams params;
        const bool range = kind->period == TPeriodKind::Range;
        params.StartDate = params.EndDate = QDate::currentDate();
        if (!ShowPeriodDialog(range, params.StartDate, params.EndDate, &w))
            return;
        // A one-day sheet uses only the start date; copying it makes the period that single day.
        // If the 5th is picked, the end becomes the 5th too instead of staying at today.
        if (!range)
            params.EndDate = params.StartDate;
        const QString path = AskSheetPath(&w);
        // An empty path means the save dialog was cancelled, so nothing is built.
        if (path.isEmpty())
            return;
        // Building and saving share one guard, so an error in either is handled there and does not
        // escape into the menu's click.
        Guarded(&w, [&] {
            XlsWorkbook book(kind->sheetName);
            kind->build(book, params, w.Dat());
            SaveSheetAndTell(&w, book, path, SheetText::SavedIn(path));
        });
    };
    // Each command holds its own copy of exportSheet, because the local one is gone by the time
    // the item is clicked.
    w.SetCommand(QStringLiteral("MenuItem34"), [exportSheet] { exportSheet(QStringLiteral("cashbook")); });
    w.SetCommand(QStringLiteral("MenuItem53"), [exportSheet] { exportSheet(QStringLiteral("daily")); });
    w.SetCommand(QStringLiteral("MenuItem35"), [exportSheet] { exportSheet(QStringLiteral("payregis")); });
}
