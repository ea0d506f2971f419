/*
 * Runs one command-line command against a fiscal year's data and turns the outcome into printed
 * text and an exit status. RunCli splits the arguments into an Options value, settles the data
 * folder and looks the command up in a table of functions that share one signature. A command
 * reads the words after its own name, refuses what it can judge without the data, then opens the
 * year through openYear and works on the TDatFrm it gets back. Refusals and failures travel as
 * exceptions to the single try block in RunCli, which prints them on the error stream and picks
 * the status. Commands share no state beyond the arguments passed to them, and the opened year is
 * released when the command returns.
 */
#include "cli.h"
#include "changelog.h"
#include "changelogread.h"

#include "datfrm.h"
#include "format.h"
#include "generate.h"
#include "generatepayments.h"
#include "generateregisters.h"
#include "generateside.h"
#include "maintenance.h"
#include "printoutput.h"
#include "printreport.h"
#include "programfolders.h"
#include "progress.h"
#include "reconcilereport.h"
#include "reconciliation.h"
#include "sheets.h"
#include "yearclosing.h"
#include "yearmove.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>
#include <functional>

namespace {

// Thrown to end a command; RunCli prints the message and returns the code as the exit status. The
// default 2 serves refusals of what was typed, while the throws that pass 1 are for work that
// failed or was refused after the options had been accepted. Scripts can tell the two apart, so
// keep the distinction when adding a throw.
struct CliError {
    QString message;
    int code = 2;
};

// The command line after its first split. Words after the command stay in rest uninterpreted,
// because each command has its own options and its own rules for them. parseOptions leaves
// progress alone; RunCli sets it from its own argument.
struct Options {
    QString appDir;
    // Meaningful only while yearGiven is true; otherwise the commands ask TDatFrm::StartYear() for
    // the year.
    int year = 0;
    bool yearGiven = false;
    QString command;
    QStringList rest;
    bool progress = false;   // report how far long commands are
};

// Keep this text plain ASCII: the message for an unknown command reads it through QLatin1String,
// which would garble multi-byte characters.
const char *const kUsage =
    "usage: quillo-cli [--app-dir DIR] [--year YEAR] COMMAND\n"
    "commands (only open creates a year; the others refuse a year that does not exist):\n"
    "  open                          create the year when missing, upgrade and seed it; print the file and counts\n"
    "  backup FILE                   back a year on the server up into the local year file FILE\n"
    "  restore FILE                  put the year file FILE in place of the year on the server, in one\n"
    "                                operation; the year as it was is kept as VARNOKE<YEAR>.FDB.<stamp>.bak\n"
    "  recalc                        rebuild every stored balance from the entries\n"
    "  check                         list every stored balance that differs from a rebuild and every row of\n"
    "                                the change log altered outside the program (exit 1 on any)\n"
    "  audit [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--entry ID] [--activity R1/R2]\n"
    "                                print the change log: who changed what and when, before and after;\n"
    "                                dates are Gregorian; --entry: the history of ledger row ID;\n"
    "                                --activity: rows that touched ledger rows of sub-activity R2 of\n"
    "                                main activity R1 (R1 alone: of the main activity and all its\n"
    "                                sub-activities), rows deleted since included\n"
    "  generate --entries N [--seed S]   add a realistic sample year of N entries\n"
    "  report KIND [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--officer NAME] [--paper A4|Letter] [--record ID]\n"
    "         [--activity R1/R2] --pdf FILE\n"
    "                                compose report kind KIND and write it to a PDF file; dates are\n"
    "                                Gregorian (2025-01-15); the period defaults to the fiscal year\n"
    "                                (1 October to 30 September); a one-date report (7, 12) takes\n"
    "                                --from (or --to), by default today within the fiscal year;\n"
    "                                kinds without a period take neither; the change log (22) by\n"
    "                                default runs from its first row to today; a register (100-9999) or\n"
    "                                category report (from 10000) prints --activity main/sub when given\n"
    "  export NAME [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--record ID] [--tab N] --xls FILE\n"
    "                                write spreadsheet NAME (.xls) of the year; dates as for report;\n"
    "                                an existing FILE is replaced only once the new one is complete\n"
    "  to-server                     copy the year file of the data folder onto the server of CONNECT.conf\n"
    "  from-server                   copy the year from the server of CONNECT.conf into the data folder\n"
    "  close --into YEAR [--replace] [--date YYYY-MM-DD] [--bill-no NO] [--script TEXT]\n"
    "                                close the year into the new year YEAR (after it): activities with\n"
    "                                their balances as opening entries and the open items carried; an\n"
    "                                existing YEAR file is replaced only with --replace and kept as\n"
    "                                VARNOKE<YEAR>.FDB.<yyyyMMdd-HHmmss>.bak; the date defaults to\n"
    "                                1 October that starts YEAR\n";

// Prints each phase of a long operation and, at a tenth of the way, its position.
class PrintProgress : public ProgressSink {
public:
    // The stream is held by reference, so it must outlive this object.
    explicit PrintProgress(QTextStream &out) : m_out(out)
    {
        // An unset or non-numeric variable reads as 0, which turns the delay in step() off.
        m_delayMs = qEnvironmentVariableIntValue("QUILLO_CLI_STEP_DELAY_MS");
    }
    void setTitle(const QString &title) override
    {
        // Kept because step() repeats the title on its position lines. Qt::endl also flushes, so
        // the line shows while the phase is still running.
        m_title = title;
        m_out << title << Qt::endl;
    }
    void setMax(int max) override
    {
        // Resetting the position lets one object serve several phases in a row, each counted from
        // zero.
        m_max = max;
        m_pos = 0;
    }
    void step() override
    {
        ++m_pos;
        // The test for at least 10 must come first: below that m_max / 10 is 0 and the remainder
        // would divide by zero, so short phases print no positions. With a maximum of 250 a line
        // appears at 25, 50 and so on up to 250. The division rounds down, so a maximum of 105
        // prints at 10, 20 up to 100 and not at 105.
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

// Accepts 1 to 9999 with spaces around it. Empty text, letters and numbers too large for an int
// all leave ok false and are refused. The year is returned as typed, with no change of era.
int parseYear(const QString &text)
{
    bool ok = false;
    const int year = text.trimmed().toInt(&ok);
    if (!ok || year <= 0 || year > 9999)
        throw CliError{QStringLiteral("ปีงบประมาณ \"%1\" ไม่ถูกต้อง: ต้องเป็นตัวเลข 1 ถึง 9999 เช่น 2568").arg(text)};
    return year;
}

// --app-dir and --year are recognised only until the command word is found; from then on every
// word goes to rest. So "--year 2568 report 8 --pdf a.pdf" gives year 2568, command "report" and
// rest [8, --pdf, a.pdf]. That is what allows reconcile to have a --year of its own after its
// name.
Options parseOptions(const QStringList &args)
{
    Options o;
    for (int i = 0; i < args.size(); ++i) {
        // A reference to the element itself, so it still names the option after value() has moved
        // i forward.
        const QString &a = args[i];
        // Takes the word after the current option and advances the loop index, so the loop does
        // not read that value again as an option. The bounds test precedes the increment, which
        // keeps an option at the end of the line from reading past the list.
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
            // Treated as a command, so later words land in rest and are not examined. RunCli
            // answers it before any folder is looked up.
            o.command = QStringLiteral("help");
        } else if (o.command.isEmpty()) {
            // An unknown option ahead of the command is refused here; otherwise it would be taken
            // for the command name.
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
    // programDir is a fallback for an empty appDir and also the second argument of TDatFrm. RunCli
    // passes the resource folder for it, so it need not be the folder that holds the year files.
    const QString appDir = o.appDir.isEmpty() ? programDir : o.appDir;
    if (!QFileInfo(appDir).isDir())
        throw CliError{QStringLiteral("ไม่พบโฟลเดอร์ข้อมูล \"%1\"").arg(appDir)};
    auto dat = std::make_unique<TDatFrm>(appDir, programDir);
    // With no year given the choice is left to TDatFrm, which is why the object has to exist
    // before the year is known.
    const int year = o.yearGiven ? o.year : dat->StartYear();
    // This has to run before OpenYear. The test is skipped for create, where a missing year is an
    // expected case.
    if (!create && !dat->Util().DatabaseExists(YearDatabaseName(year))) {
        // DatabasePath() follows the database name set last, so the name is set here purely to let
        // the message show the path that was looked for.
        dat->Util().SetDatabaseName(YearDatabaseName(year));
        throw CliError{QStringLiteral("ไม่พบแฟ้มข้อมูลปีงบประมาณ %1 (\"%2\"): ตรวจสอบ --year หรือสร้างปีนั้นด้วยคำสั่ง open")
                           .arg(year)
                           .arg(dat->Util().DatabasePath())};
    }
    dat->OpenYear(year, create ? TDatFrm::OpenMode::Made : TDatFrm::OpenMode::Existing);
    return dat;
}

// Where long commands report how far they are: standard error, when wanted.
std::unique_ptr<PrintProgress> progressFor(const Options &o, QTextStream &err)
{
    // Returns null when progress is not wanted, and callers hand the raw pointer on, so the long
    // operations receive a null sink in that case. The caller must keep the returned pointer alive
    // until the operation ends.
    return o.progress ? std::make_unique<PrintProgress>(err) : nullptr;
}

// Copies a year between the data folder's file and the server that CONNECT.conf names.
int cmdMoveYear(const Options &o, const QString &programDir, QTextStream &out, bool toServer)
{
    // Both directions take no further words, so anything left after the command is refused before
    // a folder or server is touched.
    if (!o.rest.isEmpty())
        throw CliError{QStringLiteral("คำสั่ง %1 ไม่รับ \"%2\"").arg(o.command, o.rest.first())};
    const QString appDir = o.appDir.isEmpty() ? programDir : o.appDir;
    if (!QFileInfo(appDir).isDir())
        throw CliError{QStringLiteral("ไม่พบโฟลเดอร์ข้อมูล \"%1\"").arg(appDir)};
    // Built directly and without OpenYear: the copy works from a connection record and two paths,
    // so openYear and its test for an existing year are not used here.
    TDatFrm dat(appDir, programDir);
    TDataUtil &db = dat.Util();
    // Both directions need a server at one end, so a data folder set up in any other way is
    // refused before paths are worked out.
    if (db.ConnectKind() != ConnectRecord::FirebirdServer)
        throw CliError{QStringLiteral("แฟ้ม CONNECT.conf ของโฟลเดอร์ \"%1\" ไม่ได้กำหนดเครื่องแม่ข่าย Firebird (ชนิด 1)").arg(appDir)};
    const int year = o.yearGiven ? o.year : dat.StartYear();
    // Must precede DatabasePath(), which gives the path for the name set here.
    db.SetDatabaseName(YearDatabaseName(year));
    const QString serverPath = db.DatabasePath();
    // The local end is always the year's own file name in the data folder; unlike backup and
    // restore, the user cannot choose it.
    const QString local = QDir(db.AppDir()).filePath(YearDatabaseName(year) + QStringLiteral(".FDB"));
    // The arguments run from source to target in both calls, so they change places with the
    // direction. Swapping them would copy the wrong way.
    if (toServer)
        CopyYearToServer(local, db.Record(), serverPath);
    else
        CopyYearFromServer(db.Record(), serverPath, local);
    // The two locations go into one arg() call, so a percent sign and digit inside the first path
    // are not mistaken for the placeholder of the second.
    out << QStringLiteral("คัดลอกปีงบประมาณ %1 จาก %2 ไปยัง %3 แล้ว\n")
               .arg(year)
               .arg(toServer ? local : db.YearLocation(), toServer ? db.YearLocation() : local);
    return 0;
}

// This and cmdFromServer only fix the direction, giving cmdMoveYear the signature that the command
// table needs. The unnamed last parameter is the error stream, which they do not use.
int cmdToServer(const Options &o, const QString &programDir, QTextStream &out, QTextStream &)
{
    return cmdMoveYear(o, programDir, out, true);
}

int cmdFromServer(const Options &o, const QString &programDir, QTextStream &out, QTextStream &)
{
    return cmdMoveYear(o, programDir, out, false);
}

int cmdOpen(const Options &o, const QString &programDir, QTextStream &out, QTextStream &)
{
    QElapsedTimer timer;
    // Started before the year is opened, so the time printed includes creating or upgrading it.
    // The other timed commands start their timers after openYear and report the work alone.
    timer.start();
    // The one call that passes create as true, and so the one command that may end with a year
    // that was not there before.
    auto dat = openYear(o, programDir, true);
    TDataUtil &db = dat->Util();
    out << QStringLiteral("แฟ้มข้อมูล: %1\n").arg(db.YearLocation());
    out << QStringLiteral("ปีงบประมาณ: %1%2\n").arg(dat->FiscalYear).arg(dat->LastOpen.created ? QStringLiteral(" (สร้างใหม่)") : QString());
    out << QStringLiteral("กิจกรรมหลัก: %1\n").arg(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_REGIS1")).toInt());
    out << QStringLiteral("กิจกรรมย่อย: %1\n").arg(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_REGIS2")).toInt());
    out << QStringLiteral("หมวดรายจ่าย: %1\n").arg(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_MATH")).toInt());
    out << QStringLiteral("เวลา: %1 ms\n").arg(timer.elapsed());
    return 0;
}

// A year on the server, backed up into a local year file and restored from one.
int cmdServerBackup(const Options &o, const QString &programDir, QTextStream &out, QTextStream &err, bool restore)
{
    // Exactly one word is accepted, and it may not begin with two dashes, so a mistyped option is
    // not used as a file name.
    if (o.rest.size() != 1 || o.rest.first().startsWith(QLatin1String("--")))
        throw CliError{QStringLiteral("คำสั่ง %1 ต้องตามด้วยชื่อแฟ้มหนึ่งชื่อ").arg(o.command)};
    // A relative name is resolved against the current directory here, so the operation and the
    // printed message use the same full path.
    const QString file = QFileInfo(o.rest.first()).absoluteFilePath();
    auto dat = openYear(o, programDir);
    TDataUtil &db = dat->Util();
    // Tested after opening because the connection kind is read from the opened TDatFrm. A local
    // year is refused before either operation starts.
    if (db.ConnectKind() != ConnectRecord::FirebirdServer)
        throw CliError{QStringLiteral("คำสั่ง %1 ใช้กับปีงบประมาณบนเครื่องแม่ข่าย Firebird (CONNECT.conf ชนิด 1)").arg(o.command)};
    QElapsedTimer timer;
    timer.start();
    if (!restore) {
        BackupServerYear(db.Record(), db.DatabasePath(), file);
        out << QStringLiteral("สำรองข้อมูลปี %1 จาก %2 ไปยัง %3 แล้ว\n").arg(dat->FiscalYear).arg(db.YearLocation(), file);
    } else {
        // The path where the replaced data is kept is decided here and handed to
        // RestoreServerYear, so the message below can name it. The time stamp, such as
        // .FDB.20250115-093000.bak, gives restores made in different seconds different names.
        const QString kept = db.AppDir() + YearDatabaseName(dat->FiscalYear) + QStringLiteral(".FDB.") +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".bak");
        // Only the restore reports progress; BackupServerYear is not given a sink.
        const auto progress = progressFor(o, err);
        RestoreServerYear(*dat, file, kept, progress.get());
        out << QStringLiteral("เรียกข้อมูลปี %1 จาก %2 ขึ้น %3 แล้ว\nข้อมูลเดิมเก็บไว้ที่: %4\n")
                   .arg(dat->FiscalYear)
                   .arg(file, db.YearLocation(), kept);
    }
    out << QStringLiteral("เวลา: %1 ms\n").arg(timer.elapsed());
    return 0;
}

int cmdBackup(const Options &o, const QString &programDir, QTextStream &out, QTextStream &err)
{
    return cmdServerBackup(o, programDir, out, err, false);
}

int cmdRestore(const Options &o, const QString &programDir, QTextStream &out, QTextStream &err)
{
    return cmdServerBackup(o, programDir, out, err, true);
}

int cmdRecalc(const Options &o, const QString &programDir, QTextStream &out, QTextStream &err)
{
    auto dat = openYear(o, programDir);
    QElapsedTimer timer;
    timer.start();
    // Held in a local variable so the sink stays alive for the whole rebuild, to which only its
    // raw pointer is passed.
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
    // One call returns three lists: stored balances that differ, faults that a recalculation
    // cannot mend, and warnings. They are kept apart because only the first can be answered with
    // recalc.
    const YearCheck c = CheckYear(*dat, progress.get());
    for (const Drift &d : c.drifts)
        out << d.describe() << '\n';
    for (const QString &fault : c.faults)
        out << fault << '\n';
    for (const QString &warning : c.warnings)
        out << QStringLiteral("คำเตือน: ") << warning << '\n';
    // The line saying that the balances are right and the exit status below both rest on clean(),
    // so they cannot disagree. Warnings are listed above but get no count line of their own.
    if (c.clean())
        out << QStringLiteral("ยอดคงเหลือถูกต้องทุกรายการ (%1 ms)\n").arg(timer.elapsed());
    if (!c.drifts.empty())
        out << QStringLiteral("พบยอดคงเหลือไม่ตรง %1 รายการ\n").arg(c.drifts.size());
    if (!c.faults.empty())
        out << QStringLiteral("พบความผิดพลาดที่คำนวณยอดใหม่แก้ไม่ได้ %1 รายการ\n").arg(c.faults.size());
    return c.clean() ? 0 : 1;
}

// Adds sample data to a year that must already exist. Its options are numeric throughout, so one
// loop reads every value as a number before looking at which option it belongs to.
int cmdGenerate(const Options &o, const QString &programDir, QTextStream &out, QTextStream &err)
{
    GenerateOptions g;
    bool entriesGiven = false;
    for (int i = 0; i < o.rest.size(); ++i) {
        const QString &a = o.rest[i];
        // Checked before the index moves, so an option standing last is reported by name instead
        // of reading past the list.
        if (i + 1 >= o.rest.size())
            throw CliError{QStringLiteral("%1 ต้องตามด้วยค่า").arg(a)};
        bool ok = false;
        const qlonglong v = o.rest[++i].toLongLong(&ok);
        // The range 0 to 10000000 is what makes the casts to int and unsigned below lossless;
        // widen it only together with them.
        if (!ok || v < 0 || v > 10000000)
            throw CliError{QStringLiteral("ค่าของ %1 ไม่ถูกต้อง: %2").arg(a, o.rest[i])};
        // Zero passes the general range test but is refused here, since an entry count of 0 would
        // ask for nothing. The other options accept 0.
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
    // The flag is tested and not g.entries, so a default in GenerateOptions can never stand in for
    // a count the user did not type.
    if (!entriesGiven)
        throw CliError{QStringLiteral("generate ต้องระบุ --entries N")};
    auto dat = openYear(o, programDir);
    QElapsedTimer timer;
    timer.start();
    const auto progress = progressFor(o, err);
    // The general entries come first; the three generators after it work on the same year with the
    // same seed and with counts scaled from the entries. For 1000 entries they are asked for 40,
    // 20 and 50. For 100 the divisions give 4, 2 and 5, so the lower bounds 8, 8 and 10 apply. For
    // 5000 they give 200, 100 and 250, so the upper bounds 120, 60 and 150 apply. Only this first
    // step reports progress.
    const GenerateResult r = GenerateSampleYear(*dat, g, progress.get());
    // then payments of every kind, written through the payment entry as the dialog writes
    // them (each its own operation, as an officer would save them)
    const PaymentSampleResult p = GeneratePayments(*dat, g.seed, std::clamp(g.entries / 25, 8, 120));
    // guarantees in every state and revenue in every movement, through the registers
    const RegisterSampleResult s = GenerateRegisters(*dat, g.seed, std::clamp(g.entries / 50, 8, 60));
    // and the kinds with side registers: parent agency, refunds, loan settlements, borrowing
    const SideSampleResult side = GenerateSideEntries(*dat, g.seed, std::clamp(g.entries / 20, 10, 150));
    // The figures come from the results the generators return, not from the counts asked for, so
    // the two may differ.
    out << QStringLiteral("รายการ: %1\nรายการเงินฝากธนาคาร: %2\nรายการเงินรายได้แผ่นดิน: %3\nบัญชีธนาคาร: %4\n"
                          "รายการจ่ายผ่านหน้าจอจ่ายเงิน: %5 (เงินยืม %6, หักภาษี %7, หนังสือรับรอง %8, สัญญายืมเงิน %9)\n")
               .arg(r.entries).arg(r.bankMovements).arg(r.revenueMovements).arg(r.bankAccounts)
               .arg(p.payments).arg(p.loans).arg(p.withTax).arg(p.certificates).arg(p.forms)
        << QStringLiteral("เงินประกันสัญญา: %1\nรายการทะเบียนเงินรายได้แผ่นดิน: %2\n").arg(s.guarantees).arg(s.revenueRows)
        << QStringLiteral("ส่งฝากต้นสังกัด: %1 (ถอนคืน %2)\nรับคืนเงินจ่ายไม่หมด: %3\nส่งใช้เงินยืม: เงินสด %4, ใบสำคัญ %5\n"
                          "ยืมระหว่างกิจกรรม: %6 (ส่งคืนแล้ว %7)\n")
               .arg(side.deposits).arg(side.withdrawals).arg(side.refunds).arg(side.cashSettlements)
               .arg(side.documentSettlements).arg(side.borrowings).arg(side.borrowingsRepaid)
        << QStringLiteral("เวลา: %1 ms\n").arg(timer.elapsed());
    return 0;
}

// The options after position `first` as (option, value) pairs; an option without its value
// is refused.
std::vector<std::pair<QString, QString>> optionPairs(const QStringList &rest, int first)
{
    // Pairs are cut purely by position. [8, --pdf, a.pdf] with first 1 gives one pair (--pdf,
    // a.pdf), and nothing after first gives an empty list. Option names are not checked here, so
    // each caller must refuse unknown ones. An option without a value, as --replace of close,
    // would shift every later pair.
    std::vector<std::pair<QString, QString>> pairs;
    for (int i = first; i < rest.size(); i += 2) {
        if (i + 1 >= rest.size())
            throw CliError{QStringLiteral("%1 ต้องตามด้วยค่า").arg(rest[i])};
        pairs.emplace_back(rest[i], rest[i + 1]);
    }
    return pairs;
}

QDate parseIsoDate(const QString &option, const QString &text)
{
    // The pattern needs a four-digit year and two digits for month and day, and the year is taken
    // as Gregorian without conversion. Impossible days such as 2025-02-30 come back invalid and
    // are refused. The option name is passed in just for the message.
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        throw CliError{QStringLiteral("วันที่ของ %1 ไม่ถูกต้อง: \"%2\" (ต้องเป็นปีคริสต์ศักราช-เดือน-วัน เช่น 2025-01-15)").arg(option, text)};
    return d;
}

// "R1/R2" (a sub-activity) or "R1" (the main activity with all its sub-activities).
ChangeLogActivity parseLogActivity(const QString &v)
{
    const QStringList ids = v.split(QLatin1Char('/'));
    ChangeLogActivity a;
    // okSub starts true so that a lone main activity passes. "11/150" gives r1 11, r2 150 and
    // anySub false; "11" leaves r2 and anySub at their defaults. "11/" is refused because its
    // empty second part is not a number, while "11/0" is accepted.
    bool okMain = false, okSub = true;
    a.r1 = ids.value(0).toInt(&okMain);
    if (ids.size() == 2) {
        a.r2 = ids[1].toInt(&okSub);
        a.anySub = false;
    }
    if (ids.size() > 2 || !okMain || !okSub || a.r1 < 1 || a.r2 < 0)
        throw CliError{QStringLiteral("--activity ต้องเป็นรหัสกิจกรรมหลัก หรือกิจกรรมหลัก/กิจกรรมย่อย เช่น 11 หรือ 11/150: \"%1\"").arg(v)};
    return a;
}

// Options are checked in full before the year is opened, so a typing error costs no database work.
// Dates not given stay invalid in the filter.
int cmdAudit(const Options &o, const QString &programDir, QTextStream &out, QTextStream &)
{
    ChangeLogFilter f;
    // Left empty unless --activity is given; its presence decides which of the two readers runs
    // below.
    std::optional<ChangeLogActivity> activity;
    for (const auto &[a, v] : optionPairs(o.rest, 0)) {
        if (a == QLatin1String("--from")) {
            f.from = parseIsoDate(a, v);
        } else if (a == QLatin1String("--to")) {
            f.to = parseIsoDate(a, v);
        } else if (a == QLatin1String("--entry")) {
            bool ok = false;
            f.entryId = v.toInt(&ok);
            // Zero and negative ids are refused, so a filter for one entry always carries a
            // positive id.
            if (!ok || f.entryId <= 0)
                throw CliError{QStringLiteral("รหัสรายการของ --entry ไม่ถูกต้อง: \"%1\"").arg(v)};
        } else if (a == QLatin1String("--activity")) {
            activity = parseLogActivity(v);
        } else {
            throw CliError{QStringLiteral("ไม่รู้จักตัวเลือก %1").arg(a)};
        }
    }
    // Compared only when both ends are given; the same day for both is allowed.
    if (f.from.isValid() && f.to.isValid() && f.from > f.to)
        throw CliError{QStringLiteral("วันที่ของ --from อยู่หลังวันที่ของ --to")};
    auto dat = openYear(o, programDir);
    // Both readers receive the same filter, so the dates and --entry are handed on together with
    // an activity as well.
    const std::vector<ChangeLogRow> rows =
        activity ? ReadChangeLogOfActivity(dat->Util(), f, *activity) : ReadChangeLog(dat->Util(), f);
    for (const ChangeLogRow &r : rows) {
        out << QStringLiteral("ลำดับที่ %1  %2  %3\n").arg(r.id).arg(r.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), r.operation);
        out << QStringLiteral("  เครื่อง %1  ผู้ใช้ระบบ %2  เข้าโปรแกรมด้วย %3\n")
                   .arg(r.desk, r.osUser, r.appUser.isEmpty() ? QStringLiteral("-") : r.appUser);
        // Splitting an empty text would yield one empty line, hence the test. Otherwise each
        // stored line is printed under its row with an indent.
        if (!r.changes.isEmpty())
            for (const QString &line : r.changes.split(QLatin1Char('\n')))
                out << QStringLiteral("  ") << line << '\n';
    }
    out << QStringLiteral("บันทึกการเปลี่ยนแปลง %1 รายการ\n").arg(rows.size());
    return 0;
}

// Refuses dates a report or sheet does not take: none for a kind without a period, one for
// a one-date kind, and a start after the end.
void checkPeriodOptions(const QString &what, TPeriodKind period, const QDate &from, const QDate &to)
{
    // An invalid QDate means that the option was not given, here and in periodOf, so neither needs
    // a separate flag. This must run before periodOf, which fills in defaults and would hide what
    // the user typed.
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
        // clamp keeps a report on a past year inside that year: today is after its last day, so
        // the last day is used. For a year still to come the first day is used.
        if (!day.isValid())
            day = std::clamp(QDate::currentDate(), yearStart, yearEnd);
        return {day, day};
    }
    // Each end falls back on its own. For a fiscal year from 1 October 2024 to 30 September 2025,
    // --from 2025-01-15 alone gives 2025-01-15 to 2025-09-30.
    return {from.isValid() ? from : yearStart, to.isValid() ? to : yearEnd};
}

int parseRecord(const QString &v)
{
    bool numeric = false;
    const int record = v.toInt(&numeric);
    // Refusing 0 matters beyond this check: cmdReport keeps 0 as its mark for "no record given".
    if (!numeric || record < 1)
        throw CliError{QStringLiteral("--record ต้องเป็นรหัสรายการ (จำนวนเต็มบวก): \"%1\"").arg(v)};
    return record;
}

// Case is ignored on input, but the result is one of two fixed spellings, so later code can
// compare it exactly.
QString parsePaper(const QString &v)
{
    if (v.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("A4");
    if (v.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Letter");
    throw CliError{QStringLiteral("กระดาษ \"%1\" ไม่รองรับ: ใช้ A4 หรือ Letter").arg(v)};
}

int cmdReport(const Options &o, const QString &programDir, QTextStream &out, QTextStream &)
{
    // The kind must be the first word after the command; the options are then read from position
    // 1.
    if (o.rest.isEmpty() || o.rest.first().startsWith(QLatin1String("--")))
        throw CliError{QStringLiteral("report ต้องระบุประเภทรายงาน เช่น report 8 --pdf report.pdf")};
    bool ok = false;
    const int kind = o.rest.first().toInt(&ok);
    if (!ok || !IsReportKind(kind))
        throw CliError{QStringLiteral("ไม่มีรายงานประเภท \"%1\"").arg(o.rest.first())};
    // A known kind may still have no builder. Asking here gives that case its own message,
    // distinct from that of an unknown number.
    if (!ReportBuilderFor(kind))
        throw CliError{ReportText::NotAvailable(kind)};
    // Kind 18 prints balances that have to be stored first. cmdReconcile does that and then calls
    // PrintReport itself, so the kind is turned away here.
    if (kind == 18)
        throw CliError{QStringLiteral("งบเทียบยอดเงินฝากธนาคาร (ประเภท 18) พิมพ์ด้วยคำสั่ง reconcile --account ID --month M --year Y --statement AMOUNT --pdf FILE")};

    QDate from, to;
    QString officer, pdf;
    // Separate from the text because --officer with an empty value still counts as an answer.
    bool officerGiven = false;
    int record = 0;
    TActivityRef activity;
    QString paper = QStringLiteral("A4");
    for (const auto &[a, v] : optionPairs(o.rest, 1)) {
        if (a == QLatin1String("--from")) {
            from = parseIsoDate(a, v);
        } else if (a == QLatin1String("--to")) {
            to = parseIsoDate(a, v);
        } else if (a == QLatin1String("--officer")) {
            officer = v;
            officerGiven = true;
        } else if (a == QLatin1String("--paper")) {
            paper = parsePaper(v);
        } else if (a == QLatin1String("--pdf")) {
            pdf = v;
        } else if (a == QLatin1String("--activity")) {
            const QStringList ids = v.split(QLatin1Char('/'));
            // okSub starts true only for a value without a slash. "11/150" sets both ids, "11"
            // leaves r2 at its default, and "11/x" or a third part is refused.
            bool okMain = false, okSub = ids.size() == 1;
            activity.r1 = ids.value(0).toInt(&okMain);
            if (ids.size() == 2)
                activity.r2 = ids[1].toInt(&okSub);
            if (ids.size() > 2 || !okMain || !okSub || activity.r1 < 1 || activity.r2 < 0)
                throw CliError{QStringLiteral("--activity ต้องเป็นรหัสกิจกรรมหลัก/กิจกรรมย่อย เช่น 11/150: \"%1\"").arg(v)};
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
    // Only two of the outcomes lead to a refusal: Required without an id and None with one. Any
    // other value of TRecordUse leaves the id optional.
    const TRecordUse recordUse = ReportRecordUse(kind);
    if (recordUse == TRecordUse::Required && record == 0)
        throw CliError{QStringLiteral("report %1 ต้องระบุรหัสรายการด้วย --record ID").arg(kind)};
    if (recordUse == TRecordUse::None && record != 0)
        throw CliError{QStringLiteral("รายงานประเภท %1 ไม่ใช้ --record").arg(kind)};
    // Accepted values have r1 of at least 1, so a nonzero r1 is enough to tell that --activity was
    // given.
    if (activity.r1 != 0 && !IsRegisterKind(kind) && !IsCategoryKind(kind))
        throw CliError{QStringLiteral("--activity ใช้กับทะเบียนเงินนอกงบประมาณ (100-9999) และรายจ่ายตามหมวดของกิจกรรม (10000 ขึ้นไป) เท่านั้น")};
    // An empty text means that the target is acceptable; otherwise it is the message to show.
    // Asked before the year is opened, so an unusable target stops the command before any report
    // is composed.
    const QString refusedTarget = PdfTargetRefusal(pdf);
    if (!refusedTarget.isEmpty())
        throw CliError{refusedTarget};

    auto dat = openYear(o, programDir);
    ReportParams params;
    params.ReportRecordId = record;
    params.Activity = activity;
    // Needs the opened year, because the defaults are the dates of the fiscal year that was
    // actually opened.
    std::tie(params.StartDate, params.EndDate) = periodOf(period, from, to, dat->FiscalYear);
    // Replaces the fiscal-year dates just set, since rows of the change log may bear dates outside
    // the fiscal year.
    if (kind == 22) {
        // the change log runs on the clock: by default from its first row to today
        const auto [first, today] = ChangeLogPeriod(dat->Util(), QDate::currentDate());
        // The minimum keeps the start from passing the end. With a first row on 2025-03-10 and
        // --to 2025-02-01 the start becomes 2025-02-01, giving a one-day period instead of a
        // reversed one.
        params.StartDate = from.isValid() ? from : std::min(first, to.isValid() ? to : today);
        // The maximum does the same for the other end: a --from later than today moves the end to
        // that day.
        params.EndDate = to.isValid() ? to : std::max(today, params.StartDate);
    }

    QElapsedTimer timer;
    timer.start();
    QString writeError;
    // Starts false and is set only by the output callback, so a run that never reaches the
    // callback also counts as not written.
    bool written = false;
    // The host supplies what differs between a window and the command line: the drawing device,
    // the paper, the answer to a question and the destination. Its callbacks capture locals of
    // this function by reference, so the host must not outlive this call.
    TReportHost host;
    host.device = [] { return std::make_unique<TVirtualPage>(); };
    host.paper = paper;
    // No dialog can be shown here, so --officer is the answer prepared in advance. Returning false
    // tells PrintReport that there was none, and value is then left untouched.
    host.askText = [&](const QString &, const QString &, QString &value) {
        if (officerGiven)
            value = officer;
        return officerGiven;
    };
    host.output = [&](TPrintControl &pc) {
        written = WritePdf(pc.Pages(), pdf, &writeError);
    };
    const TReportResult r = PrintReport(kind, params, *dat, host);
    // Two tests are needed: the status covers composing the report, while written covers saving
    // the file, which happens inside the callback.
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
    // Null for an unknown name. The entry found also says which period and options the sheet
    // takes, and the checks below rely on it.
    const TSheetKind *sheet = SheetKindFor(o.rest.first());
    if (!sheet)
        throw CliError{SheetText::UnknownSheet(o.rest.first())};
    QDate from, to;
    QString xls;
    SheetParams params;
    // Flags are needed because 0 is a valid --tab value, so the number alone cannot show whether
    // the option was typed.
    bool recordGiven = false, tabGiven = false;
    for (const auto &[a, v] : optionPairs(o.rest, 1)) {
        if (a == QLatin1String("--from")) {
            from = parseIsoDate(a, v);
        } else if (a == QLatin1String("--to")) {
            to = parseIsoDate(a, v);
        } else if (a == QLatin1String("--record")) {
            params.RecordId = parseRecord(v);
            recordGiven = true;
        } else if (a == QLatin1String("--tab")) {
            tabGiven = true;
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
    // The period is checked against the sheet's entry by the same rules as for reports, before the
    // year is opened.
    checkPeriodOptions(QStringLiteral("แฟ้ม %1").arg(sheet->name), sheet->period, from, to);
    // as for reports, an option the sheet does not read is refused, not ignored
    if (recordGiven && !sheet->takesRecord)
        throw CliError{QStringLiteral("แฟ้ม %1 ไม่ใช้ --record").arg(sheet->name)};
    if (tabGiven && !sheet->takesTab)
        throw CliError{QStringLiteral("แฟ้ม %1 ไม่ใช้ --tab (ใช้กับแฟ้ม regis เท่านั้น)").arg(sheet->name)};
    // Works as the PDF check does for reports: an empty text means the target may be used.
    const QString refused = SheetTargetRefusal(xls);
    if (!refused.isEmpty())
        throw CliError{refused};

    auto dat = openYear(o, programDir);
    // Filled after opening, when the fiscal year that supplies the default dates is known.
    std::tie(params.StartDate, params.EndDate) = periodOf(sheet->period, from, to, dat->FiscalYear);
    QElapsedTimer timer;
    timer.start();
    // Returns the error text, with empty meaning success. The name is taken from the entry found
    // and not from the typed word.
    const QString failed = ExportSheet(sheet->name, params, *dat, xls);
    if (!failed.isEmpty())
        throw CliError{failed, 1};
    out << QStringLiteral("แผ่นงาน: %1\nแฟ้ม: %2\nเวลา: %3 ms\n")
               .arg(sheet->sheetName, QFileInfo(xls).absoluteFilePath())
               .arg(timer.elapsed());
    return 0;
}

int cmdClose(const Options &o, const QString &programDir, QTextStream &out, QTextStream &err)
{
    ClosingHeader h;
    bool replace = false;
    // Walks the words itself instead of using optionPairs, because --replace has no value and the
    // pairs after it would be cut in the wrong places.
    for (int i = 0; i < o.rest.size(); ++i) {
        const QString &a = o.rest[i];
        if (a == QLatin1String("--replace")) {
            replace = true;
            continue;
        }
        if (i + 1 >= o.rest.size())
            throw CliError{QStringLiteral("%1 ต้องตามด้วยค่า").arg(a)};
        const QString v = o.rest[++i];
        if (a == QLatin1String("--into"))
            h.newYear = v;
        else if (a == QLatin1String("--date"))
            h.date = parseIsoDate(a, v);
        else if (a == QLatin1String("--bill-no"))
            h.billNo = v;
        else if (a == QLatin1String("--script"))
            h.script = v;
        else
            throw CliError{QStringLiteral("ไม่รู้จักตัวเลือก %1").arg(a)};
    }
    if (h.newYear.isEmpty())
        throw CliError{QStringLiteral("close ต้องระบุปีใหม่ด้วย --into YEAR")};
    // Opens the year being closed, chosen by --year before the command. The new year is only the
    // text from --into, which CheckYear turns into a number.
    auto dat = openYear(o, programDir);
    YearClosing closing(*dat);
    // On success the result's id is the new year as a number, and the steps below depend on it.
    // CheckTarget, the default date and the default script all need this call first.
    const SaveResult year = closing.CheckYear(h.newYear);
    if (!year.ok)
        throw CliError{year.refusal.message};
    const SaveResult target = closing.CheckTarget(year.id);
    if (!target.ok)
        throw CliError{target.refusal.message};
    // Buddhist year less 543 gives the Gregorian year, and one less again gives the calendar year
    // in which the fiscal year starts. For 2569 that is 2569 - 543 - 1 = 2025, hence 1 October
    // 2025.
    if (!h.date.isValid())
        h.date = QDate(year.id - 543 - 1, 10, 1);
    // Filled in before CheckTexts, so the default text passes through the same check as a typed
    // one.
    if (h.script.isEmpty())
        h.script = closing.ScriptFor(year.id);
    const SaveResult texts = closing.CheckTexts(h);
    // The refusal names a field of the header; it is turned into the matching option name so the
    // user knows what to correct. Any field other than BillNo is reported as --script.
    if (!texts.ok)
        throw CliError{QStringLiteral("%1: %2").arg(texts.refusal.field == Field::BillNo ? QStringLiteral("--bill-no")
                                                                                       : QStringLiteral("--script"),
                                                   texts.refusal.message)};
    // The last barrier before Close: an existing target is left alone unless the user asked for
    // its replacement. It comes after the other checks, so a bad date or text is reported first.
    if (closing.TargetExists(year.id) && !replace)
        throw CliError{QStringLiteral("มีแฟ้มข้อมูลปี %1 อยู่แล้ว (\"%2\"): ใช้ --replace เพื่อปิดบัญชีซ้ำ (แฟ้มเดิมจะถูกเก็บสำรองไว้)")
                           .arg(year.id)
                           .arg(closing.TargetPath(year.id))};
    QElapsedTimer timer;
    timer.start();
    const auto progress = progressFor(o, err);
    const ClosingResult r = closing.Close(h, progress.get());
    if (!r.ok)
        throw CliError{r.refusal.message};
    // Warnings accompany a closing that succeeded and do not change the exit status.
    for (const QString &w : r.warnings)
        out << QStringLiteral("คำเตือน: ") << w << '\n';
    out << YearClosing::DoneMessage() << '\n'
        << QStringLiteral("แฟ้มข้อมูลปีใหม่: %1\nรายการเปิดบัญชี: %2\n").arg(r.target).arg(r.openingEntries);
    // Empty when no earlier file had to be set aside.
    if (!r.replacedCopy.isEmpty())
        out << QStringLiteral("แฟ้มเดิมเก็บไว้ที่: %1\n").arg(r.replacedCopy);
    out << QStringLiteral("เวลา: %1 ms\n").arg(timer.elapsed());
    return 0;
}

// The month's list is brought up to date with its movements, the balances are stored as
// printing stores them, and the statement is written to a PDF file.
int cmdReconcile(const Options &o, const QString &programDir, QTextStream &out, QTextStream &)
{
    QString pdf, statementText, registerText, paper = QStringLiteral("A4");
    int account = 0, month = 0, year = 0;
    QDate date;
    bool statementGiven = false, registerGiven = false;
    // Returns a number from 1 to max, never 0, so the zeros that account and month start with can
    // mean "not given". For --account the limit is the largest int, and larger numbers already
    // fail in toInt.
    auto positive = [](const QString &option, const QString &v, int max) {
        bool ok = false;
        const int n = v.trimmed().toInt(&ok);
        if (!ok || n < 1 || n > max)
            throw CliError{QStringLiteral("ค่าของ %1 ไม่ถูกต้อง: \"%2\"").arg(option, v)};
        return n;
    };
    for (const auto &[a, v] : optionPairs(o.rest, 0)) {
        if (a == QLatin1String("--account")) {
            account = positive(a, v, 2147483647);
        } else if (a == QLatin1String("--month")) {
            month = positive(a, v, 12);
        } else if (a == QLatin1String("--year")) {
            // This is the year of the month being reconciled, not the year file chosen by --year
            // before the command. YearOf reports unusable text as 0, which is refused at once so
            // that 0 keeps its meaning of "not given".
            year = Reconciliation::YearOf(v);
            if (year == 0)
                throw CliError{ReconcileText::BadYear()};
        } else if (a == QLatin1String("--statement")) {
            statementText = v;
            statementGiven = true;
        } else if (a == QLatin1String("--register")) {
            registerText = v;
            registerGiven = true;
        } else if (a == QLatin1String("--date")) {
            date = parseIsoDate(a, v);
        } else if (a == QLatin1String("--paper")) {
            paper = parsePaper(v);
        } else if (a == QLatin1String("--pdf")) {
            pdf = v;
        } else {
            throw CliError{QStringLiteral("ไม่รู้จักตัวเลือก %1").arg(a)};
        }
    }
    if (account == 0 || month == 0 || year == 0)
        throw CliError{QStringLiteral("reconcile ต้องระบุ --account ID --month M --year Y")};
    if (!statementGiven)
        throw CliError{ReconcileText::NoStatement() + QStringLiteral(" (--statement AMOUNT)")};
    // Holds parsed amounts only to prove that they can be read. The typed texts themselves are
    // what StoreBalances receives later.
    Amount check;
    if (!Reconciliation::ParseTyped(statementText, &check))
        throw CliError{statementText.trimmed().isEmpty() ? ReconcileText::NoStatement() : ReconcileText::BadStatement(statementText)};
    // Checked only when given, because a missing --register is filled in below from the register's
    // own balance.
    if (registerGiven && !Reconciliation::ParseTyped(registerText, &check))
        throw CliError{registerText.trimmed().isEmpty() ? ReconcileText::NoRegister() : ReconcileText::BadRegister(registerText)};
    if (pdf.isEmpty())
        throw CliError{QStringLiteral("reconcile ต้องระบุแฟ้มผลลัพธ์ด้วย --pdf FILE")};
    const QString refusedTarget = PdfTargetRefusal(pdf);
    if (!refusedTarget.isEmpty())
        throw CliError{refusedTarget};

    // Without --year before the command, the year file is the fiscal year the month is in.
    Options yearOptions = o;
    if (!o.yearGiven) {
        // October to December belong to the fiscal year that ends in the next calendar year. Month
        // 10 of 2567 opens the year 2568, and month 9 of 2568 also opens 2568. The change is made
        // to a copy, as o is const.
        yearOptions.year = month >= 10 ? year + 1 : year;
        yearOptions.yearGiven = true;
    }
    auto dat = openYear(yearOptions, programDir);
    const ReconcileKey key{account, month, year};
    Reconciliation rec(*dat);
    ReconcileView view;
    // Fills the view with the month's items and the bank name that StoreBalances needs, so it has
    // to come before the steps below.
    SaveResult r = rec.Load(key, &view);
    if (!r.ok)
        throw CliError{r.refusal.message, 1};
    // Stops before any balance is stored when the month has no items.
    if (view.items.empty())
        throw CliError{ReconcileText::NoMovements(month, year), 1};
    // Worked out once the list is loaded, and turned into text because StoreBalances takes both
    // balances as text.
    if (!registerGiven)
        registerText = rec.BalanceAtMonthEnd(key).toSqlText();
    r = rec.StoreBalances(key, view.bankName, registerText, statementText);
    if (!r.ok)
        throw CliError{r.refusal.message, 1};
    // Defaults to the last day of the month. For month 2 of 2568 the first day is 2025-02-01; a
    // month later is 2025-03-01 and a day back is 2025-02-28. This way leap years and month
    // lengths need no table.
    if (!date.isValid())
        date = QDate(year - 543, month, 1).addMonths(1).addDays(-1);

    ReportParams params = ReconcileParams(key, date);
    QString writeError;
    bool written = false;
    TReportHost host;
    host.device = [] { return std::make_unique<TVirtualPage>(); };
    host.paper = paper;
    host.output = [&](TPrintControl &pc) { written = WritePdf(pc.Pages(), pdf, &writeError); };
    // Must follow StoreBalances, since the statement is printed from the stored figures. askText
    // is left unset on this host.
    const TReportResult printed = PrintReport(18, params, *dat, host);
    if (printed.status != TReportResult::Printed)
        throw CliError{printed.message, 1};
    if (!written)
        throw CliError{QStringLiteral("เขียนแฟ้ม PDF \"%1\" ไม่สำเร็จ: %2").arg(pdf, writeError), 1};
    Amount reg, statement;
    // Read back from the year instead of being taken from the options, so the summary shows the
    // figures as they were stored.
    rec.StoredBalances(key, &reg, &statement);
    const ReconcileStatement s = Reconciliation::Compose(rec.Items(key), statement, reg);
    out << QStringLiteral("รายการ: %1 (เพิ่มจากรายการเคลื่อนไหว %2)\nยอดตามใบแจ้งยอดธนาคาร: %3\nยอดหลังปรับปรุง: %4\n"
                          "ยอดตามทะเบียน: %5\nผลต่าง: %6\nจำนวนหน้า: %7\nแฟ้ม: %8\n")
               .arg(view.items.size())
               .arg(view.seeded)
               .arg(s.statement.toFixed2(), s.adjusted.toFixed2(), s.registerBalance.toFixed2(),
                    (s.adjusted - s.registerBalance).toFixed2())
               .arg(printed.pages)
               .arg(QFileInfo(pdf).absoluteFilePath());
    return 0;
}

}  // namespace

// The entry point for the whole command line. Returns 0 on success, 2 for refused input by default
// and 1 for failed work; check also returns 1 when the year is not clean. Help and unknown
// commands are settled before any folder is looked up.
int RunCli(const QStringList &args, const QString &programDir, QTextStream &out, QTextStream &err,
           bool showProgress)
{
    try {
        Options o = parseOptions(args);
        // Set after parsing, because parseOptions returns a fresh value and knows nothing of the
        // caller's wish.
        o.progress = showProgress;
        // Asked-for help goes to the normal stream with status 0. A missing command is an error,
        // so the same text goes to the error stream with status 2.
        if (o.command.isEmpty() || o.command == QLatin1String("help")) {
            (o.command.isEmpty() ? err : out) << kUsage;
            return o.command.isEmpty() ? 2 : 0;
        }
        // Static, so the table is built once, on the first call. A new command needs an entry here
        // and a function with this signature; the QString parameter receives the resource folder.
        static const std::map<QString, std::function<int(const Options &, const QString &, QTextStream &, QTextStream &)>>
            commands = {
            {QStringLiteral("open"), cmdOpen},
            {QStringLiteral("backup"), cmdBackup},
            {QStringLiteral("restore"), cmdRestore},
            {QStringLiteral("recalc"), cmdRecalc},
            {QStringLiteral("check"), cmdCheck},
            {QStringLiteral("audit"), cmdAudit},
            {QStringLiteral("generate"), cmdGenerate},
            {QStringLiteral("report"), cmdReport},
            {QStringLiteral("export"), cmdExport},
            {QStringLiteral("reconcile"), cmdReconcile},
            {QStringLiteral("close"), cmdClose},
            {QStringLiteral("to-server"), cmdToServer},
            {QStringLiteral("from-server"), cmdFromServer},
        };
        auto it = commands.find(o.command);
        if (it == commands.end())
            throw CliError{QStringLiteral("ไม่รู้จักคำสั่ง \"%1\"\n%2").arg(o.command, QLatin1String(kUsage))};
        // The commands take the resources from the program's resource folder and work in
        // the chosen data folder, else the default one; the user's own folder is made by the
        // first year opened or brought into it.
        const ProgramFolders folders = LocateProgramFolders(programDir);
        // Only an empty --app-dir is replaced. A folder the user named is never created here; if
        // it does not exist, the command itself refuses it.
        if (o.appDir.isEmpty()) {
            o.appDir = folders.defaultDataDir;
            QString why;
            // These two commands can bring a year into an empty folder, so they alone may create
            // the default one. For the others a missing folder is left missing and reported by the
            // command.
            const bool makesYear = o.command == QLatin1String("open") || o.command == QLatin1String("from-server");
            if (makesYear && !MakeDataFolder(o.appDir, &why))
                throw CliError{why, 1};
        }
        // Must follow the choice of folder, as it looks at CONNECT.conf inside it. The result is
        // only a warning, and the command still runs.
        const QString connectWarning = ConnectFileWarning(QDir(o.appDir).filePath(QStringLiteral("CONNECT.conf")));
        if (!connectWarning.isEmpty())
            err << connectWarning << '\n';
        return it->second(o, folders.resourceDir, out, err);
    } catch (const CliError &e) {
        // The command's locals, its opened year included, have already been destroyed when this
        // runs, so the message has to carry everything worth telling.
        err << e.message << '\n';
        return e.code;
    } catch (const DbError &e) {
        // DbError has its own handler ahead of the general one so that its message() is printed,
        // and its status is fixed at 1.
        err << e.message() << '\n';
        return 1;
    } catch (const std::exception &e) {
        // The last handler, for standard exceptions not caught above, for example a failed
        // allocation. The text of what() is read as UTF-8.
        err << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}
