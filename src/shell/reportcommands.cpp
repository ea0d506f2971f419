#include "reportcommands.h"

#include "datfrm.h"
#include "mainfrm.h"
#include "ownfrm.h"
#include "perioddialog.h"
#include "printreport.h"
#include "printwindows.h"
#include "profrm.h"
#include "prompt.h"
#include "sheetexports.h"

#include <QFileInfo>
#include <functional>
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
    auto print = [&w](int kind) {
        TReportHost host;
        ReportProgress progress(&w);
        host.progress = &progress;
        host.askText = [&w](const QString &caption, const QString &prompt, QString &value) {
            return Prompts().Input(&w, caption, prompt, value);
        };
        host.askPeriod = [&w](bool range, QDate &start, QDate &end) { return ShowPeriodDialog(range, start, end, &w); };
        host.askOption = [&w](const QString &caption, const QString &first, const QString &second, int &index) {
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
        if (IsRegisterKind(kind) || kind >= 10000)
            ActivityClick(kind, params, w.Dat(), host);
        else
            ReportClick(kind, params, w.Dat(), host);
    };
    w.SetReportHandler(available, print);

    // The cash book and daily balance sheets: the period, then the file (the save dialog
    // asks before replacing one), then the sheet.
    const auto exportSheet = [&w](bool range, const QString &title,
                                  const std::function<bool(const QDate &, const QDate &, const QString &, QString *)> &write) {
        QDate start = QDate::currentDate(), end = start;
        if (!ShowPeriodDialog(range, start, end, &w))
            return;
        QString path = Prompts().SaveFile(&w, title, QString(), SheetFileFilter());
        if (path.isEmpty())
            return;
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".xls");
        Guarded(&w, [&] {
            QString error;
            if (write(start, range ? end : start, path, &error))
                Prompts().Info(&w, SheetSavedText(path));
            else
                Prompts().Error(&w, error);
        });
    };
    w.SetCommand(QStringLiteral("MenuItem34"), [&w, exportSheet] {
        exportSheet(true, QStringLiteral("สมุดเงินสด"), [&w](const QDate &from, const QDate &to, const QString &path, QString *error) {
            return ExportCashBook(w.Dat(), from, to, path, error);
        });
    });
    w.SetCommand(QStringLiteral("MenuItem53"), [&w, exportSheet] {
        exportSheet(false, QStringLiteral("รายงานเงินคงเหลือประจำวัน"), [&w](const QDate &day, const QDate &, const QString &path, QString *error) {
            return ExportDailyBalance(w.Dat(), day, path, error);
        });
    });
}
