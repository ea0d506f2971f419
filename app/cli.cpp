#include "cli.h"

#include "datfrm.h"
#include "format.h"
#include "generate.h"
#include "generatepayments.h"
#include "generateregisters.h"
#include "maintenance.h"
#include "printoutput.h"
#include "printreport.h"
#include "progress.h"
#include "sheets.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <map>
#include <functional>

namespace {

struct CliError {
    QString message;
    int code = 2;
};

struct Options {
    QString appDir;
    int year = 0;
    bool yearGiven = false;
    QString command;
    QStringList rest;
    bool progress = false;   // report how far long commands are
};

const char *const kUsage =
    "usage: quillo-cli [--app-dir DIR] [--year YEAR] COMMAND\n"
    "commands (only open creates a year; the others refuse a year that does not exist):\n"
    "  open                          create the year when missing, upgrade and seed it; print the file and counts\n"
    "  recalc                        rebuild every stored balance from the entries\n"
    "  check                         list every stored balance that differs from a rebuild (exit 1 on any)\n"
    "  generate --entries N [--seed S]   add a realistic sample year of N entries\n"
    "  report KIND [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--officer NAME] [--paper A4|Letter] [--record ID] --pdf FILE\n"
    "                                compose report kind KIND and write it to a PDF file; dates are\n"
    "                                Gregorian (2025-01-15); the period defaults to the fiscal year\n"
    "                                (1 October to 30 September); a one-date report (7, 12) takes\n"
    "                                --from (or --to), by default today within the fiscal year;\n"
    "                                kinds without a period take neither\n"
    "  export NAME [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--record ID] [--tab N] --xls FILE\n"
    "                                write spreadsheet NAME (.xls) of the year; dates as for report;\n"
    "                                an existing FILE is replaced only once the new one is complete\n";

// Prints each phase of a long operation and, at a tenth of the way, its position.
class PrintProgress : public ProgressSink {
public:
    explicit PrintProgress(QTextStream &out) : m_out(out)
    {
        m_delayMs = qEnvironmentVariableIntValue("QUILLO_CLI_STEP_DELAY_MS");
    }
    void setTitle(const QString &title) override
    {
        m_title = title;
        m_out << title << Qt::endl;
    }
    void setMax(int max) override
    {
        m_max = max;
        m_pos = 0;
    }
    void step() override
    {
        ++m_pos;
        if (m_max >= 10 && m_pos % (m_max / 10) == 0)
            m_out << QStringLiteral("  %1 [%2 of %3]").arg(m_title).arg(m_pos).arg(m_max) << Qt::endl;
        if (m_delayMs > 0)
            QThread::msleep(m_delayMs);   // lets tests and demonstrations watch a long run
    }

private:
    QTextStream &m_out;
    QString m_title;
    int m_max = 0;
    int m_pos = 0;
    int m_delayMs = 0;
};

int parseYear(const QString &text)
{
    bool ok = false;
    const int year = text.trimmed().toInt(&ok);
    if (!ok || year <= 0 || year > 9999)
        throw CliError{QStringLiteral("ปีงบประมาณ \"%1\" ไม่ถูกต้อง: ต้องเป็นตัวเลข 1 ถึง 9999 เช่น 2568").arg(text)};
    return year;
}

Options parseOptions(const QStringList &args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                throw CliError{QStringLiteral("%1 ต้องตามด้วยค่า").arg(a)};
            return args[++i];
        };
        if (o.command.isEmpty() && a == QLatin1String("--app-dir")) {
            o.appDir = value();
        } else if (o.command.isEmpty() && a == QLatin1String("--year")) {
            o.year = parseYear(value());
            o.yearGiven = true;
        } else if (o.command.isEmpty() && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
            o.command = QStringLiteral("help");
        } else if (o.command.isEmpty()) {
            if (a.startsWith(QLatin1String("--")))
                throw CliError{QStringLiteral("ไม่รู้จักตัวเลือก %1").arg(a)};
            o.command = a;
        } else {
            o.rest << a;
        }
    }
    return o;
}

// Opens the chosen year in the data folder. Only `create` makes a missing year: any
// other command on a year that does not exist (a mistyped --year) is refused before
// anything is written, "checked.dxt" included.
std::unique_ptr<TDatFrm> openYear(const Options &o, const QString &programDir, bool create = false)
{
    const QString appDir = o.appDir.isEmpty() ? programDir : o.appDir;
    if (!QFileInfo(appDir).isDir())
        throw CliError{QStringLiteral("ไม่พบโฟลเดอร์ข้อมูล \"%1\"").arg(appDir)};
    auto dat = std::make_unique<TDatFrm>(appDir, programDir);
    const int year = o.yearGiven ? o.year : dat->StartYear();
    if (!create && !dat->Util().DatabaseExists(YearDatabaseName(year))) {
        dat->Util().SetDatabaseName(YearDatabaseName(year));
        throw CliError{QStringLiteral("ไม่พบแฟ้มข้อมูลปีงบประมาณ %1 (\"%2\"): ตรวจสอบ --year หรือสร้างปีนั้นด้วยคำสั่ง open")
                           .arg(year)
                           .arg(dat->Util().DatabasePath())};
    }
    dat->OpenYear(year);
    return dat;
}

// Where long commands report how far they are: standard error, when wanted.
std::unique_ptr<PrintProgress> progressFor(const Options &o, QTextStream &err)
{
    return o.progress ? std::make_unique<PrintProgress>(err) : nullptr;
}

int cmdOpen(const Options &o, const QString &programDir, QTextStream &out, QTextStream &)
{
    QElapsedTimer timer;
    timer.start();
    auto dat = openYear(o, programDir, true);
    TDataUtil &db = dat->Util();
    out << QStringLiteral("แฟ้มข้อมูล: %1\n").arg(db.DatabasePath());
    out << QStringLiteral("ปีงบประมาณ: %1%2\n").arg(dat->FiscalYear).arg(dat->LastOpen.created ? QStringLiteral(" (สร้างใหม่)") : QString());
    out << QStringLiteral("กิจกรรมหลัก: %1\n").arg(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_REGIS1")).toInt());
    out << QStringLiteral("กิจกรรมย่อย: %1\n").arg(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_REGIS2")).toInt());
    out << QStringLiteral("หมวดรายจ่าย: %1\n").arg(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_MATH")).toInt());
    out << QStringLiteral("เวลา: %1 ms\n").arg(timer.elapsed());
    return 0;
}

int cmdRecalc(const Options &o, const QString &programDir, QTextStream &out, QTextStream &err)
{
    auto dat = openYear(o, programDir);
    QElapsedTimer timer;
    timer.start();
    const auto progress = progressFor(o, err);
    RecalculateBalances(*dat, 1, 0, 0, progress.get());
    out << MaintenanceText::Done << QStringLiteral(" (%1 ms)\n").arg(timer.elapsed());
    return 0;
}

int cmdCheck(const Options &o, const QString &programDir, QTextStream &out, QTextStream &err)
{
    auto dat = openYear(o, programDir);
    QElapsedTimer timer;
    timer.start();
    const auto progress = progressFor(o, err);
    const YearCheck c = CheckYear(*dat, progress.get());
    for (const Drift &d : c.drifts)
        out << d.describe() << '\n';
    for (const QString &fault : c.faults)
        out << fault << '\n';
    for (const QString &warning : c.warnings)
        out << QStringLiteral("คำเตือน: ") << warning << '\n';
    if (c.clean())
        out << QStringLiteral("ยอดคงเหลือถูกต้องทุกรายการ (%1 ms)\n").arg(timer.elapsed());
    if (!c.drifts.empty())
        out << QStringLiteral("พบยอดคงเหลือไม่ตรง %1 รายการ\n").arg(c.drifts.size());
    if (!c.faults.empty())
        out << QStringLiteral("พบความผิดพลาดที่คำนวณยอดใหม่แก้ไม่ได้ %1 รายการ\n").arg(c.faults.size());
    return c.clean() ? 0 : 1;
}

int cmdGenerate(const Options &o, const QString &programDir, QTextStream &out, QTextStream &err)
{
    GenerateOptions g;
    bool entriesGiven = false;
    for (int i = 0; i < o.rest.size(); ++i) {
        const QString &a = o.rest[i];
        if (i + 1 >= o.rest.size())
            throw CliError{QStringLiteral("%1 ต้องตามด้วยค่า").arg(a)};
        bool ok = false;
        const qlonglong v = o.rest[++i].toLongLong(&ok);
        if (!ok || v < 0 || v > 10000000)
            throw CliError{QStringLiteral("ค่าของ %1 ไม่ถูกต้อง: %2").arg(a, o.rest[i])};
        if (a == QLatin1String("--entries")) {
            if (v < 1)
                throw CliError{QStringLiteral("--entries ต้องเป็นจำนวนรายการตั้งแต่ 1 ขึ้นไป: %1").arg(o.rest[i])};
            g.entries = int(v);
            entriesGiven = true;
        } else if (a == QLatin1String("--seed")) {
            g.seed = unsigned(v);
        } else if (a == QLatin1String("--banks")) {
            g.bankAccounts = int(v);
        } else if (a == QLatin1String("--revenue")) {
            g.revenueMovements = int(v);
        } else {
            throw CliError{QStringLiteral("ไม่รู้จักตัวเลือก %1").arg(a)};
        }
    }
    if (!entriesGiven)
        throw CliError{QStringLiteral("generate ต้องระบุ --entries N")};
    auto dat = openYear(o, programDir);
    QElapsedTimer timer;
    timer.start();
    const auto progress = progressFor(o, err);
    const GenerateResult r = GenerateSampleYear(*dat, g, progress.get());
    // then payments of every kind, written through the payment entry as the dialog writes
    // them (each its own operation, as an officer would save them)
    const PaymentSampleResult p = GeneratePayments(*dat, g.seed, std::clamp(g.entries / 25, 8, 120));
    // guarantees in every state and revenue in every movement, through the registers
    const RegisterSampleResult s = GenerateRegisters(*dat, g.seed, std::clamp(g.entries / 50, 8, 60));
    out << QStringLiteral("รายการ: %1\nรายการเงินฝากธนาคาร: %2\nรายการเงินรายได้แผ่นดิน: %3\nบัญชีธนาคาร: %4\n"
                          "รายการจ่ายผ่านหน้าจอจ่ายเงิน: %5 (เงินยืม %6, หักภาษี %7, หนังสือรับรอง %8, สัญญายืมเงิน %9)\n")
               .arg(r.entries).arg(r.bankMovements).arg(r.revenueMovements).arg(r.bankAccounts)
               .arg(p.payments).arg(p.loans).arg(p.withTax).arg(p.certificates).arg(p.forms)
        << QStringLiteral("เงินประกันสัญญา: %1\nรายการทะเบียนเงินรายได้แผ่นดิน: %2\n").arg(s.guarantees).arg(s.revenueRows)
        << QStringLiteral("เวลา: %1 ms\n").arg(timer.elapsed());
    return 0;
}

QDate parseIsoDate(const QString &option, const QString &text)
{
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw CliError{QStringLiteral("วันที่ของ %1 ไม่ถูกต้อง: \"%2\" (ต้องเป็นปีคริสต์ศักราช-เดือน-วัน เช่น 2025-01-15)").arg(option, text)};
    return d;
}

// Refuses dates a report or sheet does not take: none for a kind without a period, one for
// a one-date kind, and a start after the end.
void checkPeriodOptions(const QString &what, TPeriodKind period, const QDate &from, const QDate &to)
{
    if (period == TPeriodKind::None && (from.isValid() || to.isValid()))
        throw CliError{QStringLiteral("%1 ไม่มีช่วงวันที่: ไม่ใช้ --from หรือ --to").arg(what)};
    if (period == TPeriodKind::SingleDate && from.isValid() && to.isValid())
        throw CliError{QStringLiteral("%1 ใช้วันที่เดียว: ระบุ --from หรือ --to อย่างใดอย่างหนึ่ง").arg(what)};
    if (from.isValid() && to.isValid() && from > to)
        throw CliError{QStringLiteral("วันที่เริ่มต้น (--from) อยู่หลังวันที่สิ้นสุด (--to)")};
}

// The period of a report or sheet: the dates given, else the fiscal year; a one-date kind
// takes --from (or --to), else today within the fiscal year.
std::pair<QDate, QDate> periodOf(TPeriodKind period, const QDate &from, const QDate &to, int fiscalYear)
{
    const auto [yearStart, yearEnd] = FiscalYearDates(fiscalYear);
    if (period == TPeriodKind::SingleDate) {
        QDate day = from.isValid() ? from : to;
        if (!day.isValid())
            day = std::clamp(QDate::currentDate(), yearStart, yearEnd);
        return {day, day};
    }
    return {from.isValid() ? from : yearStart, to.isValid() ? to : yearEnd};
}

int parseRecord(const QString &v)
{
    bool numeric = false;
    const int record = v.toInt(&numeric);
    if (!numeric || record < 1)
        throw CliError{QStringLiteral("--record ต้องเป็นรหัสรายการ (จำนวนเต็มบวก): \"%1\"").arg(v)};
    return record;
}

int cmdReport(const Options &o, const QString &programDir, QTextStream &out, QTextStream &)
{
    if (o.rest.isEmpty() || o.rest.first().startsWith(QLatin1String("--")))
        throw CliError{QStringLiteral("report ต้องระบุประเภทรายงาน เช่น report 8 --pdf report.pdf")};
    bool ok = false;
    const int kind = o.rest.first().toInt(&ok);
    if (!ok || !IsReportKind(kind))
        throw CliError{QStringLiteral("ไม่มีรายงานประเภท \"%1\"").arg(o.rest.first())};
    if (!ReportBuilderFor(kind))
        throw CliError{ReportText::NotAvailable(kind)};

    QDate from, to;
    QString officer, pdf;
    bool officerGiven = false;
    int record = 0;
    QString paper = QStringLiteral("A4");
    for (int i = 1; i < o.rest.size(); ++i) {
        const QString &a = o.rest[i];
        if (i + 1 >= o.rest.size())
            throw CliError{QStringLiteral("%1 ต้องตามด้วยค่า").arg(a)};
        const QString v = o.rest[++i];
        if (a == QLatin1String("--from")) {
            from = parseIsoDate(a, v);
        } else if (a == QLatin1String("--to")) {
            to = parseIsoDate(a, v);
        } else if (a == QLatin1String("--officer")) {
            officer = v;
            officerGiven = true;
        } else if (a == QLatin1String("--paper")) {
            if (v.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
                paper = QStringLiteral("A4");
            else if (v.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0)
                paper = QStringLiteral("Letter");
            else
                throw CliError{QStringLiteral("กระดาษ \"%1\" ไม่รองรับ: ใช้ A4 หรือ Letter").arg(v)};
        } else if (a == QLatin1String("--pdf")) {
            pdf = v;
        } else if (a == QLatin1String("--record")) {
            record = parseRecord(v);
        } else {
            throw CliError{QStringLiteral("ไม่รู้จักตัวเลือก %1").arg(a)};
        }
    }
    if (pdf.isEmpty())
        throw CliError{QStringLiteral("report ต้องระบุแฟ้มผลลัพธ์ด้วย --pdf FILE")};
    // An option the kind does not use is a mistake, never silently ignored.
    const TPeriodKind period = ReportKindOf(kind).period;
    checkPeriodOptions(QStringLiteral("รายงานประเภท %1").arg(kind), period, from, to);
    if (officerGiven && kind != 12)
        throw CliError{QStringLiteral("--officer ใช้กับรายงานประเภท 12 เท่านั้น")};
    const TRecordUse recordUse = ReportRecordUse(kind);
    if (recordUse == TRecordUse::Required && record == 0)
        throw CliError{QStringLiteral("report %1 ต้องระบุรหัสรายการด้วย --record ID").arg(kind)};
    if (recordUse == TRecordUse::None && record != 0)
        throw CliError{QStringLiteral("รายงานประเภท %1 ไม่ใช้ --record").arg(kind)};
    const QString refusedTarget = PdfTargetRefusal(pdf);
    if (!refusedTarget.isEmpty())
        throw CliError{refusedTarget};

    auto dat = openYear(o, programDir);
    ReportParams params;
    params.ReportRecordId = record;
    std::tie(params.StartDate, params.EndDate) = periodOf(period, from, to, dat->FiscalYear);

    QElapsedTimer timer;
    timer.start();
    QString writeError;
    bool written = false;
    TReportHost host;
    host.device = [] { return std::make_unique<TVirtualPage>(); };
    host.paper = paper;
    host.askText = [&](const QString &, const QString &, QString &value) {
        if (officerGiven)
            value = officer;
        return officerGiven;
    };
    host.output = [&](TPrintControl &pc) {
        written = WritePdf(pc.Pages(), pdf, &writeError);
    };
    const TReportResult r = PrintReport(kind, params, *dat, host);
    if (r.status != TReportResult::Printed)
        throw CliError{r.message, 1};
    if (!written)
        throw CliError{QStringLiteral("เขียนแฟ้ม PDF \"%1\" ไม่สำเร็จ: %2").arg(pdf, writeError), 1};
    out << QStringLiteral("รายงาน: %1 (ประเภท %2)\nจำนวนหน้า: %3\nแฟ้ม: %4\nเวลา: %5 ms\n")
               .arg(ReportKindOf(kind).title)
               .arg(kind)
               .arg(r.pages)
               .arg(QFileInfo(pdf).absoluteFilePath())
               .arg(timer.elapsed());
    return 0;
}

int cmdExport(const Options &o, const QString &programDir, QTextStream &out, QTextStream &)
{
    if (o.rest.isEmpty() || o.rest.first().startsWith(QLatin1String("--")))
        throw CliError{QStringLiteral("export ต้องระบุชื่อแฟ้มสเปรดชีต เช่น export insure --xls insure.xls")};
    const TSheetKind *sheet = SheetKindFor(o.rest.first());
    if (!sheet)
        throw CliError{SheetText::UnknownSheet(o.rest.first())};
    QDate from, to;
    QString xls;
    SheetParams params;
    for (int i = 1; i < o.rest.size(); ++i) {
        const QString &a = o.rest[i];
        if (i + 1 >= o.rest.size())
            throw CliError{QStringLiteral("%1 ต้องตามด้วยค่า").arg(a)};
        const QString v = o.rest[++i];
        if (a == QLatin1String("--from")) {
            from = parseIsoDate(a, v);
        } else if (a == QLatin1String("--to")) {
            to = parseIsoDate(a, v);
        } else if (a == QLatin1String("--record")) {
            params.RecordId = parseRecord(v);
        } else if (a == QLatin1String("--tab")) {
            bool numeric = false;
            params.Tab = v.toInt(&numeric);
            if (!numeric || params.Tab < 0)
                throw CliError{QStringLiteral("--tab ต้องเป็นเลขหน้า (0 ขึ้นไป): \"%1\"").arg(v)};
        } else if (a == QLatin1String("--xls")) {
            xls = v;
        } else {
            throw CliError{QStringLiteral("ไม่รู้จักตัวเลือก %1").arg(a)};
        }
    }
    if (xls.isEmpty())
        throw CliError{QStringLiteral("export ต้องระบุแฟ้มผลลัพธ์ด้วย --xls FILE")};
    checkPeriodOptions(QStringLiteral("แฟ้ม %1").arg(sheet->name), sheet->period, from, to);
    const QString refused = SheetTargetRefusal(xls);
    if (!refused.isEmpty())
        throw CliError{refused};

    auto dat = openYear(o, programDir);
    std::tie(params.StartDate, params.EndDate) = periodOf(sheet->period, from, to, dat->FiscalYear);
    QElapsedTimer timer;
    timer.start();
    const QString failed = ExportSheet(sheet->name, params, *dat, xls);
    if (!failed.isEmpty())
        throw CliError{failed, 1};
    out << QStringLiteral("แผ่นงาน: %1\nแฟ้ม: %2\nเวลา: %3 ms\n")
               .arg(sheet->sheetName, QFileInfo(xls).absoluteFilePath())
               .arg(timer.elapsed());
    return 0;
}

}  // namespace

int RunCli(const QStringList &args, const QString &programDir, QTextStream &out, QTextStream &err,
           bool showProgress)
{
    try {
        Options o = parseOptions(args);
        o.progress = showProgress;
        if (o.command.isEmpty() || o.command == QLatin1String("help")) {
            (o.command.isEmpty() ? err : out) << kUsage;
            return o.command.isEmpty() ? 2 : 0;
        }
        static const std::map<QString, std::function<int(const Options &, const QString &, QTextStream &, QTextStream &)>>
            commands = {
            {QStringLiteral("open"), cmdOpen},
            {QStringLiteral("recalc"), cmdRecalc},
            {QStringLiteral("check"), cmdCheck},
            {QStringLiteral("generate"), cmdGenerate},
            {QStringLiteral("report"), cmdReport},
            {QStringLiteral("export"), cmdExport},
        };
        auto it = commands.find(o.command);
        if (it == commands.end())
            throw CliError{QStringLiteral("ไม่รู้จักคำสั่ง \"%1\"\n%2").arg(o.command, QLatin1String(kUsage))};
        return it->second(o, programDir, out, err);
    } catch (const CliError &e) {
        err << e.message << '\n';
        return e.code;
    } catch (const DbError &e) {
        err << e.message() << '\n';
        return 1;
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}
