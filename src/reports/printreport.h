#pragma once
// The one way a report is printed: PrintReport prepares the report control with the
// house settings, runs the builder of the report kind and hands the composed pages to
// the preview (or, headless, to a PDF file). Also the report menu's clicks and the
// per-activity submenus, as plain functions the main window hangs its menu on.

#include "reportparams.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TDatFrm;
class TDataUtil;
class ProgressSink;
struct YearSettings;

// The builder of a kind; null while that report is not available.
ReportBuilder ReportBuilderFor(int kind);

// Everything PrintReport and the clicks need from around them. The main window fills it
// with its dialogs, the command-line tool with its options, tests with scripts. Every
// member may be left empty.
struct TReportHost {
    // An input box pre-filled with value; false when cancelled (value unchanged).
    std::function<bool(const QString &caption, const QString &prompt, QString &value)> askText;
    // The period dialog in range mode or single-date mode; false when cancelled.
    std::function<bool(bool range, QDate &start, QDate &end)> askPeriod;
    // Takes the composed document (in place of the preview window).
    std::function<void(TPrintControl &)> output;
    // The device pages are composed for (default: the system printer, or the A4 sheet).
    std::function<std::unique_ptr<TPrintDevice>()> device;
    // Paper name to compose on; empty keeps the device's current paper.
    QString paper;
    // Shows an error message (a report not available, a failed builder).
    std::function<void(const QString &)> showError;
    // Where builders report how far they are.
    ProgressSink *progress = nullptr;
    // The two-choice option dialog; false when cancelled (index -1).
    std::function<bool(const QString &caption, const QString &first, const QString &second, int &index)> askOption;
    // The committee's names, checked before the daily balance report is composed.
    std::function<void()> editSigners;
    // Today, for the dates the clicks propose (default: the system date).
    std::function<QDate()> today;
};

struct TReportResult {
    enum Status { Printed, Cancelled, NotAvailable, Failed };
    Status status = Printed;
    QString message;   // why a report was not printed
    int pages = 0;     // pages handed to the output
};

// 1 October to 30 September of a fiscal year (Buddhist Era).
std::pair<QDate, QDate> FiscalYearDates(int fiscalYear);

// The messages of a report that is not printed.
namespace ReportText {
QString UnknownKind(int kind);
QString NotAvailable(int kind);
// A register or category report of an activity the year does not have.
QString NoActivity(TActivityRef activity);
// A one-date report asked for a day outside the open fiscal year.
QString OutsideYear(const QDate &day, int fiscalYear);
}

// Runs report kind `kind`: kinds 7 and 12 refuse a date outside the open fiscal year; 12
// asks the finance officer's name (kept in the setting System/Money); composes with
// the house settings; hands the pages to the output. A kind without a builder, or a builder that fails, prints nothing; the
// message goes to the host's showError and comes back in the result.
TReportResult PrintReport(int kind, ReportParams &params, TDatFrm &dat, const TReportHost &host);
// What PrintReport does once it has the builder: the house settings of the kind, the
// builder, the output; the report control lives only for this call.
TReportResult RunReport(int kind, ReportBuilder builder, ReportParams &params, TDatFrm &dat,
                        const TReportHost &host);

// A report menu item with tag K: kinds 8, 10 and 16 print at once; the others ask for
// the period (one date for kinds 7 and 12) proposing today (the change log, kind 22:
// from its first row to today). Both clicks refuse a report
// that is not available before asking anything.
TReportResult ReportClick(int tag, ReportParams &params, TDatFrm &dat, const TReportHost &host);
// An activity submenu item with tag K (and the activity in params.Activity, else the one
// K names): asks for the period, proposing ActivityPeriod.
// The proposal: 1 October of the open fiscal year to today, or to its 30 September when
// today lies after it (to its 1 October when today lies before it).
std::pair<QDate, QDate> ActivityPeriod(const QDate &today, int fiscalYear);
// The period proposed for the change log (kind 22): from the day of its first row to
// today (today alone while it is empty).
std::pair<QDate, QDate> ChangeLogPeriod(TDataUtil &db, const QDate &today);
TReportResult ActivityClick(int tag, ReportParams &params, TDatFrm &dat, const TReportHost &host);

// ---- the per-activity submenus ----------------------------------------------------

struct TReportMenuItem {
    enum Action { None, Report, Activity };
    QString caption;
    int tag = 0;
    Action action = None;          // what clicking runs: ReportClick or ActivityClick
    bool separator = false;
    TActivityRef activity;         // an Activity item's activity (its tag names the report)
    std::vector<TReportMenuItem> items;   // a submenu
};

struct TActivityMenus {
    std::vector<TReportMenuItem> registers;    // "ทะเบียนคุมเงินนอกงบประมาณ"
    std::vector<TReportMenuItem> categories;   // "... แยกตามหมวดรายจ่าย"
};

// Both submenus from the year's activities, leaving out the state-revenue and the
// guarantee activities.
TActivityMenus BuildActivityMenus(TDataUtil &db, const YearSettings &settings);
