#include "reportcommands.h"

#include "datfrm.h"
#include "mainfrm.h"
#include "payregissheet.h"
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
        TReportHost host;
        ReportProgress progress(&w);
        host.progress = &progress;
        host.askText = [&w](const QString &caption, const QString &prompt, QString &value) {
            return Prompts().Input(&w, caption, prompt, value);
        };
        host.askPeriod = [&w](bool range, QDate &start, QDate &end) { return ShowPeriodDialog(range, start, end, &w); };
        host.output = [&progress](TPrintControl &pc) {
            progress.close();   // the pages are composed: the preview takes over
            RunPreview(pc);
        };
        host.showError = [&w](const QString &text) { Prompts().Error(&w, text); };
        ReportParams params;
        params.Activity = activity;
        if (IsRegisterKind(kind) || IsCategoryKind(kind))
            ActivityClick(kind, params, w.Dat(), host);
        else
            ReportClick(kind, params, w.Dat(), host);
    };
    w.SetReportHandler(available, [print](int kind) { print(kind, TActivityRef()); });
    w.SetActivityReportHandler(print);

    // The voucher register as a spreadsheet: the period (both dates today), the file, the sheet.
    w.SetCommand(QStringLiteral("MenuItem35"), [&w] {
        QDate start = QDate::currentDate(), end = start;
        if (!ShowPeriodDialog(true, start, end, &w))
            return;
        const QString path = AskSheetPath(&w);
        if (path.isEmpty())
            return;
        SheetParams params;
        params.StartDate = start;
        params.EndDate = end;
        XlsWorkbook book(SheetKindFor(QStringLiteral("payregis"))->sheetName);
        BuildPayRegisSheet(book, params, w.Dat());
        SaveSheetAndTell(&w, book, path, SheetText::SavedIn(path));
    });
}
