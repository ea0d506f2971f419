/*
 * Takes a report kind from a menu click to composed pages. ReportClick and ActivityClick settle
 * the dates and the activity with the host's dialogs, PrintReport checks them against the database
 * and the open year, and RunReport sets up the control, runs the builder and hands over the pages.
 * All stages share one ReportParams and write into it, so the caller finds the chosen values there
 * afterwards. Refusals and failures come back as a TReportResult with a message rather than as a
 * crash of the menu. BuildActivityMenus makes the items whose tag and activity feed the clicks.
 */
#include "printreport.h"

#include "activityreports.h"
#include "balancereports.h"
#include "cashbook.h"
#include "changelogreport.h"
#include "dailybalance.h"
#include "evidencereports.h"
#include "formreports.h"
#include "inputrules.h"
#include "sideregisters.h"
#include "repaymentlist.h"
#include "datfrm.h"
#include "dberror.h"
#include "format.h"
#include "printwindows.h"
#include "reconcilereport.h"

#include <algorithm>
#include <tuple>
#include <map>

// Register and category kinds are recognised by their number ranges or encoding before the table
// is searched, so a row for such a kind would have no effect. A null result is what makes
// unavailable() refuse the kind.
ReportBuilder ReportBuilderFor(int kind)
{
    // Built once, on the first call. The map sorts by key, so the order of the rows is free, but
    // each kind may appear only once: of two rows with the same number one would be dropped
    // without a compile error.
    static const std::map<int, ReportBuilder> builders = {
        {0, BuildBankBalances},
        {1, BuildBankMovements},
        {2, BuildAgencyDeposits},
        {3, BuildLoanDebtors},
        {4, BuildCategorySpending},
        {7, BuildDailyBalance},
        {5, BuildReceiptRegister},
        {6, BuildPaymentRegister},
        {8, BuildBalanceSummary},
        {9, BuildGuaranteeRegister},
        {10, BuildOpeningEntries},
        {11, BuildRevenueRegister},
        {12, BuildSafekeepingRecord},
        {13, BuildCashBook},
        {14, BuildActivityBorrowing},
        {18, BuildReconciliationStatement},
        {19, BuildLoanContractForm},
        {15, BuildVoucherRegister},
        {16, BuildYearCategorySummary},
        {17, BuildPaymentRegister2515},
        {20, BuildRepaymentList},
        {21, BuildTaxCertificate},
        {22, BuildChangeLogReport},
    };
    if (IsRegisterKind(kind))
        return BuildActivityRegister;
    if (IsCategoryKind(kind))
        return BuildActivityCategories;
    const auto it = builders.find(kind);
    return it == builders.end() ? nullptr : it->second;
}

std::pair<QDate, QDate> FiscalYearDates(int fiscalYear)
{
    return FiscalYearBounds(fiscalYear);
}

namespace ReportText {

QString UnknownKind(int kind)
{
    return QStringLiteral("ไม่มีรายงานประเภท %1").arg(kind);
}

QString OutsideYear(const QDate &day, int fiscalYear)
{
    return OutsideYearMessage(day, fiscalYear);
}

QString NoActivity(TActivityRef activity)
{
    return activity.r2 == 0 ? QStringLiteral("ไม่มีกิจกรรมหลักรหัส %1 ในปีงบประมาณนี้").arg(activity.r1)
                            : QStringLiteral("ไม่มีกิจกรรมย่อยรหัส %1 ของกิจกรรมหลักรหัส %2 ในปีงบประมาณนี้")
                                  .arg(activity.r2)
                                  .arg(activity.r1);
}

QString NotAvailable(int kind)
{
    return QStringLiteral("รายงาน \"%1\" (ประเภท %2) ยังไม่พร้อมใช้งานในโปรแกรมรุ่นนี้")
        .arg(ReportKindOf(kind).title)
        .arg(kind);
}

} // namespace ReportText

namespace {

// The one exit for reports that are refused or fail: the host shows the same text that the result
// carries, and the page count is 0. A cancelled dialog does not come through here, so it shows no
// message.
TReportResult refuse(TReportResult::Status status, const QString &message, const TReportHost &host)
{
    if (host.showError)
        host.showError(message);
    return {status, message, 0};
}

QDate today(const TReportHost &host)
{
    return host.today ? host.today() : QDate::currentDate();
}

// An empty string means the kind can be printed. An unknown number and a known kind that has no
// builder get different messages.
QString unavailable(int kind)
{
    if (!IsReportKind(kind))
        return ReportText::UnknownKind(kind);
    return ReportBuilderFor(kind) ? QString() : ReportText::NotAvailable(kind);
}

} // namespace

TReportResult PrintReport(int kind, ReportParams &params, TDatFrm &dat, const TReportHost &host)
{
    const QString refused = unavailable(kind);
    if (!refused.isEmpty())
        return refuse(TReportResult::NotAvailable, refused, host);
    // A register or category report prints the activity given, else the one its kind names.
    if (IsRegisterKind(kind) || IsCategoryKind(kind)) {
        // An activity equal to a default TActivityRef counts as not given. The one derived from
        // the kind is stored in params, so the builder works on the same activity that is checked
        // below.
        if (params.Activity == TActivityRef())
            params.Activity = ActivityOfKind(kind);
        const TActivityRef a = params.Activity;
        // r2 = 0 stands for a main activity. Otherwise the sub-activity must also belong to its
        // main one: r1 = 5, r2 = 3 looks for ID 3 with R1ID 5, so a sub-activity 3 under another
        // main activity does not count.
        const bool exists = a.r2 == 0
            ? dat.Util().HasRows(QStringLiteral("SELECT FIRST 1 1 FROM TB_REGIS1 WHERE ID=?"), {a.r1})
            : dat.Util().HasRows(QStringLiteral("SELECT FIRST 1 1 FROM TB_REGIS2 WHERE ID=? AND R1ID=?"), {a.r2, a.r1});
        if (!exists)
            return refuse(TReportResult::Failed, ReportText::NoActivity(a), host);
    }
    // The safekeeping record and the daily balance read what is held on their date from
    // this year's ledger: a day outside the year would print the opening balances as held
    // before they existed, or the books of a year that is not open.
    if (kind == 12 || kind == 7) {
        const auto [first, last] = FiscalYearDates(dat.FiscalYear);
        // Both ends of the year are allowed. With a year ending on 30 September 2024, that day
        // passes and 1 October 2024 is refused; so is a date that was never set.
        if (!params.StartDate.isValid() || params.StartDate < first || params.StartDate > last)
            return refuse(TReportResult::Failed, ReportText::OutsideYear(params.StartDate, dat.FiscalYear), host);
    }
    return RunReport(kind, ReportBuilderFor(kind), params, dat, host);
}

TReportResult RunReport(int kind, ReportBuilder builder, ReportParams &params, TDatFrm &dat,
                        const TReportHost &host)
{
    const TReportKind info = ReportKindOf(kind);

    // Starts as Printed with 0 pages; the page count is filled in only when the preview handler
    // below runs.
    TReportResult result;
    try {
        if (kind == 12) {
            // The name stored last is offered, and kept when the box is cancelled.
            QString name = dat.Config().ReadString(QStringLiteral("System"), QStringLiteral("Money"), QString());
            QString answer = name;
            if (host.askText && host.askText(QStringLiteral("เจ้าหน้าที่การเงิน"),
                                             QStringLiteral("ใส่ชื่อเจ้าหน้าที่การเงิน"), answer))
                name = answer;
            params.FinanceOfficerName = name;
            // Runs before the builder, so a newly typed name stays stored even if composing fails.
            // Without askText, or after a cancel, the value just read is written back.
            dat.Config().WriteString(QStringLiteral("System"), QStringLiteral("Money"), name);
        }
        // Without askOption the caller's DailyLines and DailyZeros stay as they are, and
        // editSigners is not called either.
        if (kind == 7 && host.askOption) {
            // Which lines and how zeros print; then the committee's names are checked.
            int lines = -1, zeros = -1;
            // Cancelling the first question skips the second. The answers are held in locals until
            // both are given, so a cancel leaves params unchanged.
            if (!host.askOption(QStringLiteral("เลือกรูปแบบข้อมูล"), QStringLiteral("เฉพาะกิจกรรม/กิจกรรมย่อยที่มีเงิน"),
                                QStringLiteral("ทุกกิจกรรม/กิจกรรมย่อย"), lines)
                || !host.askOption(QStringLiteral("กรณีจำนวนเงินเป็น 0 (ศูนย์)"), QStringLiteral("ให้พิมพ์ 0.00"),
                                   QStringLiteral("ให้พิมพ์เป็นช่องว่าง"), zeros))
                return {TReportResult::Cancelled, QString(), 0};
            params.DailyLines = lines;
            params.DailyZeros = zeros;
            if (host.editSigners)
                host.editSigners();
        }

        // Owned by this block, so every way out, an exception included, destroys the control. The
        // settings up to the preview handler are made before BeginDoc, so that they hold from the
        // first page on.
        auto pc = std::make_unique<TPrintControl>(host.device ? host.device() : nullptr);
        pc->SetAutoPaging(false);
        pc->SetTitle(QStringLiteral("Quillobook"));
        pc->SetShowProgress(true);
        pc->SetPrintMode(tdPreview);
        if (!host.paper.isEmpty())
            pc->SetPaperSize(host.paper);
        pc->SetOrientation(info.orientation);
        pc->SetPageNumber(info.pageNumber);
        pc->SetMargins(0.5, 0.5, 0.5, 0.5);
        pc->SetPageNumberInformation(QStringLiteral("หน้า"), baRight, 0.5, dat.Settings.Font, 14, fsPlain, 0xC0C0C0);
        // The handler refers to result and host instead of copying them. That holds because both
        // outlive pc, which is local to the try block. The page count is taken before the control
        // is handed on.
        pc->SetPreviewHandler([&](TPrintControl &control) {
            result.pages = control.PageCount();
            if (host.output)
                host.output(control);
            else
                RunPreview(control);
        });
        pc->BeginDoc();
        builder(*pc, params, dat, host.progress);
        pc->EndDoc();
    } catch (const DbError &e) {
        // When a handler runs, unwinding has already destroyed pc. refuse() builds a new result,
        // so pages counted before the failure are not reported. The general std::exception handler
        // comes last because the first matching handler wins.
        return refuse(TReportResult::Failed, e.message(), host);
    } catch (const TPrintError &e) {
        return refuse(TReportResult::Failed, e.Message(), host);
    } catch (const std::exception &e) {
        return refuse(TReportResult::Failed, QString::fromUtf8(e.what()), host);
    }
    return result;
}

TReportResult ReportClick(int tag, ReportParams &params, TDatFrm &dat, const TReportHost &host)
{
    // A report that cannot be printed is refused before its dates are asked for.
    const QString refused = unavailable(tag);
    if (!refused.isEmpty())
        return refuse(TReportResult::NotAvailable, refused, host);
    // These kinds go on with whatever dates params already holds.
    if (tag == 8 || tag == 10 || tag == 16)
        return PrintReport(tag, params, dat, host);
    const bool single = tag == 7 || tag == 12;
    QDate start = today(host), end = start;
    if (single) {
        // Proposes a day of the open year (today when it lies in it).
        const auto [first, last] = FiscalYearDates(dat.FiscalYear);
        // For example, with a year ending on 30 September 2024 and today 15 January 2025, the
        // dialog opens on 30 September 2024. The bounds must be in order, as std::clamp requires.
        start = end = std::clamp(start, first, last);
    } else if (tag == 5 || tag == 6) {
        // the receipt and payment registers: the open year up to today
        std::tie(start, end) = ActivityPeriod(start, dat.FiscalYear);
    } else if (tag == 22) {
        std::tie(start, end) = ChangeLogPeriod(dat.Util(), start);
    }
    // A host without askPeriod counts as a cancel. The dialog changes start and end in place, and
    // params receives them only after it was accepted.
    if (!host.askPeriod || !host.askPeriod(!single, start, end))
        return {TReportResult::Cancelled, QString(), 0};
    params.StartDate = start;
    // A one-date report gets the same day at both ends, whatever the dialog left in end.
    params.EndDate = single ? start : end;
    // The proposal was inside the year, but the user may have picked another day; PrintReport
    // checks the date again for kinds 7 and 12.
    return PrintReport(tag, params, dat, host);
}

std::pair<QDate, QDate> ChangeLogPeriod(TDataUtil &db, const QDate &today)
{
    // the log runs on the clock, not the fiscal year
    const QVariant first = db.TableExists(QStringLiteral("TB_CHANGELOG"))
        ? db.Scalar(QStringLiteral("SELECT MIN(LOGTIME) FROM TB_CHANGELOG"))
        : QVariant();
    // A missing table and an empty one both arrive here as null, since MIN over no rows is null.
    if (first.isNull() || !first.toDateTime().isValid())
        return {today, today};
    // A first row stamped later than today, as after the clock was set back, would otherwise give
    // a period that ends before it starts.
    return {std::min(first.toDateTime().date(), today), today};
}

std::pair<QDate, QDate> ActivityPeriod(const QDate &today, int fiscalYear)
{
    const auto [first, last] = FiscalYearDates(fiscalYear);
    return {first, std::clamp(today, first, last)};
}

TReportResult ActivityClick(int tag, ReportParams &params, TDatFrm &dat, const TReportHost &host)
{
    const QString refused = unavailable(tag);
    if (!refused.isEmpty())
        return refuse(TReportResult::NotAvailable, refused, host);
    auto [start, end] = ActivityPeriod(today(host), dat.FiscalYear);
    // Set before the dialog opens, so params keeps this activity even when the period is
    // cancelled.
    if (params.Activity == TActivityRef())
        params.Activity = ActivityOfKind(tag);
    if (!host.askPeriod || !host.askPeriod(true, start, end))
        return {TReportResult::Cancelled, QString(), 0};
    params.StartDate = start;
    params.EndDate = end;
    return PrintReport(tag, params, dat, host);
}

// ---- the per-activity submenus ----------------------------------------------------------

TActivityMenus BuildActivityMenus(TDataUtil &db, const YearSettings &settings)
{
    TActivityMenus menus;
    TReportMenuItem all;
    all.caption = QStringLiteral("รวมเงินนอกงบประมาณแยกตามหมวดรายจ่าย");
    // The action is Report, not Activity, so this item belongs to ReportClick, which prints kind
    // 16 without asking for a period.
    all.tag = 16;
    all.action = TReportMenuItem::Report;
    menus.categories.push_back(all);
    TReportMenuItem separator;
    separator.separator = true;
    menus.categories.push_back(separator);

    // Sub-activities grouped by main activity, read in one query instead of one per main activity.
    // Appending keeps the query's ID order within each group.
    std::map<int, std::vector<std::pair<int, QString>>> subs;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT R1ID, ID, RNAME FROM TB_REGIS2 ORDER BY R1ID ASC, ID ASC"));
        while (q.next())
            subs[q.value(0).toInt()].push_back({q.value(1).toInt(), q.value(2).toString().trimmed()});
    }
    const auto item = [](const QString &caption, int r1, int r2, bool category) {
        TReportMenuItem i;
        i.caption = caption;
        i.action = TReportMenuItem::Activity;
        // The activity travels as IDs: a tag whose encoding cannot hold them (a
        // sub-activity from 100) still selects the right report.
        i.tag = category ? CategoryKind(r1, r2) : RegisterKind(r1, r2);
        i.activity = {r1, r2};
        return i;
    };
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, RNAME FROM TB_REGIS1 ORDER BY ID ASC"));
    while (q.next()) {
        const int id = q.value(0).toInt();
        // Skipping the main activity drops its sub-activities from both menus too, because subs is
        // only looked up for rows that get this far.
        if (id == settings.Reward || id == settings.Insure)
            continue;
        const QString name = q.value(1).toString().trimmed();
        const auto it = subs.find(id);
        // A main activity without sub-activities becomes a clickable item itself, with r2 = 0.
        if (it == subs.end()) {
            menus.registers.push_back(item(name, id, 0, false));
            menus.categories.push_back(item(name, id, 0, true));
            continue;
        }
        // With sub-activities the main activity is only a heading: its action stays None, and the
        // children carry the IDs. Main activity 3 with subs 1 and 2 gives {3, 1} and {3, 2} in
        // each menu.
        TReportMenuItem reg, cat;
        reg.caption = cat.caption = name;
        for (const auto &[subId, subName] : it->second) {
            reg.items.push_back(item(subName, id, subId, false));
            cat.items.push_back(item(subName, id, subId, true));
        }
        menus.registers.push_back(reg);
        menus.categories.push_back(cat);
    }
    return menus;
}
