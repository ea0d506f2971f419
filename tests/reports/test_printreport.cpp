// The report framework: the kinds table, PrintReport's house settings, refusals and
// failures, the officer's name of kind 12, the report and activity clicks, the activity
// submenus and the shared pieces builders use.
#include "changelog.h"
#include "datfrm.h"
#include "printreport.h"
#include "reportfixture.h"
#include "reportparts.h"
#include "tempyear.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// ---- the kinds table -----------------------------------------------------------------------

TEST(ReportKinds, OrientationPageNumbersAndTitles)
{
    const std::set<int> portrait = {0, 4, 7, 8, 12, 14, 15, 16, 18, 19, 20, 21};
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 100, 1234,
                     9999, 10000, 120034}) {
        const TReportKind k = ReportKindOf(kind);
        EXPECT_EQ(k.kind, kind);
        EXPECT_EQ(k.orientation, portrait.count(kind) ? poPortrait : poLandscape) << kind;
        EXPECT_EQ(k.pageNumber, kind != 19 && kind != 20) << kind;
        EXPECT_FALSE(k.title.isEmpty()) << kind;
    }
    EXPECT_EQ(ReportKindOf(12).title, QStringLiteral("บันทึกการรับเงินเพื่อเก็บรักษา"));
    EXPECT_EQ(ReportKindOf(12).period, TPeriodKind::SingleDate);
    EXPECT_EQ(ReportKindOf(8).period, TPeriodKind::None);
    EXPECT_EQ(ReportKindOf(1234).title, QStringLiteral("ทะเบียนเงินนอกงบประมาณ"));
    EXPECT_EQ(ReportKindOf(120034).title, QStringLiteral("บัญชีจ่ายเงินนอกงบประมาณ"));
    EXPECT_EQ(ReportKindOf(-1).kind, -1);
    EXPECT_FALSE(IsReportKind(-1));
    // between the fixed kinds and the first register no kind names an activity
    for (int kind : {23, 99}) {
        EXPECT_FALSE(IsReportKind(kind)) << kind;
        EXPECT_EQ(ReportKindOf(kind).kind, -1) << kind;
    }
    for (int kind : {21, 22, 100, 10000})
        EXPECT_TRUE(IsReportKind(kind)) << kind;
}

TEST(ReportKinds, ActivityKindsEncodeMainAndSubActivity)
{
    const struct {
        int kind;
        TActivityRef activity;
    } cases[] = {{1234, {12, 34}}, {120034, {12, 34}}, {1200, {12, 0}}, {100, {1, 0}},
                 {9999, {99, 99}}, {10000, {1, 0}}, {8, {0, 0}}};
    for (const auto &c : cases)
        EXPECT_EQ(ActivityOfKind(c.kind), c.activity) << c.kind;
    EXPECT_EQ(RegisterKind(12, 34), 1234);
    EXPECT_EQ(CategoryKind(12, 34), 120034);
    // Past the encoding's reach a tag would name another activity or another report.
    EXPECT_TRUE(CanEncodeRegister(99, 99));
    EXPECT_FALSE(CanEncodeRegister(12, 100));   // 1300: main activity 13
    EXPECT_FALSE(CanEncodeRegister(100, 0));    // 10000: a category kind
    EXPECT_TRUE(CanEncodeCategory(150, 9999));
    EXPECT_FALSE(CanEncodeCategory(1, 10000));
}

// ---- PrintReport -----------------------------------------------------------------------------

// What a builder saw of the report control.
struct Seen {
    bool ran = false;
    TPrinterOrientation orientation = poPortrait;
    bool autoPaging = true, pageNumber = false, showProgress = false;
    QString title;
    double left = 0, top = 0, bottom = 0, paperHeight = 0;
};
Seen g_seen;

void recordingBuilder(TPrintControl &pc, const ReportParams &, TDatFrm &, ProgressSink *)
{
    g_seen.ran = true;
    g_seen.orientation = pc.Orientation();
    g_seen.autoPaging = pc.AutoPaging();
    g_seen.pageNumber = pc.PageNumber();
    g_seen.showProgress = pc.ShowProgress();
    g_seen.title = pc.Title();
    g_seen.left = pc.LeftMargin();
    g_seen.top = pc.TopMargin();
    g_seen.bottom = pc.BottomLimit();
    g_seen.paperHeight = pc.PaperHeight();
}

void badRowBuilder(TPrintControl &pc, const ReportParams &, TDatFrm &, ProgressSink *)
{
    pc.CreateColumns({1, 1});
    pc.PrintColumnArray({1, 2}, {baLeft}, {QStringLiteral("a"), QStringLiteral("b")});
}

// A sheet that tells when the report control let go of it.
class WatchedPage : public TVirtualPage {
public:
    explicit WatchedPage(bool *alive) : m_alive(alive) { *m_alive = true; }
    ~WatchedPage() override { *m_alive = false; }

private:
    bool *m_alive;
};

class Framework : public ::testing::Test {
protected:
    TReportHost host()
    {
        TReportHost h;
        h.device = [this] { return std::make_unique<WatchedPage>(&deviceAlive); };
        h.output = [this](TPrintControl &pc) {
            ++outputs;
            pages = pc.Pages();
        };
        h.showError = [this](const QString &m) { errors << m; };
        h.askPeriod = [this](bool range, QDate &start, QDate &end) {
            asked << QStringLiteral("%1 %2 %3").arg(range ? "range" : "single", start.toString(Qt::ISODate),
                                                   end.toString(Qt::ISODate));
            if (!periodAnswer.first.isValid())
                return false;
            start = periodAnswer.first;
            end = periodAnswer.second;
            return true;
        };
        h.today = [this] { return today; };
        return h;
    }

    TempYear year{2568};
    bool deviceAlive = false;
    int outputs = 0;
    TPageList pages;
    QStringList errors, asked;
    std::pair<QDate, QDate> periodAnswer;
    QDate today{2025, 1, 15};
    ReportParams params;
};

TEST_F(Framework, HouseSettingsByKind)
{
    const struct {
        int kind;
        TPrinterOrientation orientation;
        bool pageNumber;
    } cases[] = {{0, poPortrait, true}, {1, poLandscape, true}, {19, poPortrait, false}, {1234, poLandscape, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        g_seen = Seen();
        const TReportResult r = RunReport(c.kind, recordingBuilder, params, year.dat(), host());
        ASSERT_EQ(r.status, TReportResult::Printed);
        EXPECT_EQ(r.pages, 1);
        EXPECT_TRUE(g_seen.ran);
        EXPECT_EQ(g_seen.orientation, c.orientation);
        EXPECT_EQ(g_seen.pageNumber, c.pageNumber);
        EXPECT_FALSE(g_seen.autoPaging);
        EXPECT_TRUE(g_seen.showProgress);
        EXPECT_EQ(g_seen.title, QStringLiteral("Quillobook"));
        EXPECT_NEAR(g_seen.left, 0.5, 0.002);
        EXPECT_NEAR(g_seen.top, 0.5, 0.002);
        EXPECT_NEAR(g_seen.paperHeight - g_seen.bottom, 0.5, 0.002);
        // The page number: "หน้า 1" in light grey on the top margin line, or nothing.
        const TPage &page = pages.Page(1);
        int stamps = 0;
        for (const TPageOp &op : page.ops) {
            if (op.text != QStringLiteral("หน้า 1"))
                continue;
            ++stamps;
            EXPECT_EQ(op.color & 0xffffff, 0xC0C0C0u);
            EXPECT_NEAR(op.y1 + page.geometry.top, 0.5, 0.002);
            EXPECT_EQ(pages.Font(op.font).size, 14);
        }
        EXPECT_EQ(stamps, c.pageNumber ? 1 : 0);
        EXPECT_FALSE(deviceAlive);
    }
}

TEST_F(Framework, KindsWithoutBuilderAreRefusedWithAMessage)
{
    for (int kind : {-1, -20, 23, 50, 99}) {
        SCOPED_TRACE(kind);
        errors.clear();
        const TReportResult r = PrintReport(kind, params, year.dat(), host());
        EXPECT_EQ(r.status, TReportResult::NotAvailable);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.first(), r.message);
        EXPECT_EQ(r.message, QStringLiteral("ไม่มีรายงานประเภท %1").arg(kind));
    }
    EXPECT_EQ(outputs, 0);
}

TEST_F(Framework, ABuilderErrorEndsTheReportWithoutPreview)
{
    // A table row that does not match its columns.
    TReportResult r = RunReport(0, badRowBuilder, params, year.dat(), host());
    EXPECT_EQ(r.status, TReportResult::Failed);
    EXPECT_EQ(r.message, QStringLiteral("PrintColumnArray: Column count not match"));
    EXPECT_EQ(errors, QStringList{r.message});
    EXPECT_FALSE(deviceAlive);   // the report control and its sheet are gone
    // A database error in a real builder.
    year.db().QueryExecSQL(QStringLiteral("DROP TABLE TB_MATH"));
    r = PrintReport(4, params, year.dat(), host());
    EXPECT_EQ(r.status, TReportResult::Failed);
    EXPECT_TRUE(r.message.contains(QStringLiteral("OpenQuery"))) << r.message.toStdString();
    EXPECT_FALSE(deviceAlive);
    EXPECT_EQ(outputs, 0);
}

TEST_F(Framework, SafekeepingAsksForTheOfficerAndKeepsTheName)
{
    year.dat().Config().WriteString(QStringLiteral("System"), QStringLiteral("Money"), QStringLiteral("นายเก่า"));
    QStringList questions;
    QString answer;
    TReportHost h = host();
    h.askText = [&](const QString &caption, const QString &prompt, QString &value) {
        questions << caption + QLatin1Char('|') + prompt + QLatin1Char('|') + value;
        if (answer.isEmpty())
            return false;
        value = answer;
        return true;
    };
    params.StartDate = params.EndDate = QDate(2024, 10, 20);
    // Cancelled: the stored name is used and the report still printed.
    TReportResult r = PrintReport(12, params, year.dat(), h);
    ASSERT_EQ(r.status, TReportResult::Printed);
    EXPECT_EQ(questions, QStringList{QStringLiteral("เจ้าหน้าที่การเงิน|ใส่ชื่อเจ้าหน้าที่การเงิน|นายเก่า")});
    EXPECT_EQ(params.FinanceOfficerName, QStringLiteral("นายเก่า"));
    EXPECT_EQ(CountText(pages, 0, QStringLiteral("(นายเก่า)")), 1);
    // Answered: the new name is printed and kept for next time.
    answer = QStringLiteral("นางสาวใหม่");
    r = PrintReport(12, params, year.dat(), h);
    ASSERT_EQ(r.status, TReportResult::Printed);
    EXPECT_EQ(CountText(pages, 0, QStringLiteral("(นางสาวใหม่)")), 1);
    EXPECT_EQ(year.dat().Config().ReadString(QStringLiteral("System"), QStringLiteral("Money"), QString()),
              QStringLiteral("นางสาวใหม่"));
}

TEST_F(Framework, SafekeepingRefusesADayOutsideTheOpenYear)
{
    int questions = 0;
    TReportHost h = host();
    h.askText = [&](const QString &, const QString &, QString &) {
        ++questions;
        return false;
    };
    for (const QDate &day : {QDate(2024, 9, 30), QDate(2025, 10, 1), QDate()}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        params.StartDate = params.EndDate = day;
        const TReportResult r = PrintReport(12, params, year.dat(), h);
        EXPECT_EQ(r.status, TReportResult::Failed);
        EXPECT_TRUE(r.message.contains(QStringLiteral("ไม่อยู่ในปีงบประมาณ 2568"))) << r.message.toStdString();
    }
    EXPECT_EQ(outputs, 0);
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(errors.size(), 3);
    // The year's first and last days print.
    for (const QDate &day : {QDate(2024, 10, 1), QDate(2025, 9, 30)}) {
        params.StartDate = params.EndDate = day;
        EXPECT_EQ(PrintReport(12, params, year.dat(), h).status, TReportResult::Printed);
    }
    // The menu proposes a day of the open year: today when it lies in it, else the
    // nearest one.
    periodAnswer = {};
    for (const auto &[day, proposed] : {std::pair(QDate(2026, 2, 1), "single 2025-09-30 2025-09-30"),
                                        std::pair(QDate(2024, 5, 1), "single 2024-10-01 2024-10-01"),
                                        std::pair(QDate(2025, 3, 3), "single 2025-03-03 2025-03-03")}) {
        today = day;
        asked.clear();
        EXPECT_EQ(ReportClick(12, params, year.dat(), host()).status, TReportResult::Cancelled);
        EXPECT_EQ(asked.join(QString()), QString::fromLatin1(proposed));
    }
}

// ---- the clicks ------------------------------------------------------------------------------

TEST_F(Framework, ReportClickAsksForThePeriodTheKindNeeds)
{
    const QDate d(2024, 11, 5), e(2024, 11, 30);
    const struct {
        int tag;
        const char *asked;   // the period dialog as opened, "" when not opened
        TReportResult::Status status;
    } cases[] = {
        {8, "", TReportResult::Printed},
        {10, "", TReportResult::Printed},
        {16, "", TReportResult::Printed},
        {12, "single 2025-01-15 2025-01-15", TReportResult::Printed},
        {0, "range 2025-01-15 2025-01-15", TReportResult::Printed},
        {7, "single 2025-01-15 2025-01-15", TReportResult::Printed},
        {13, "range 2025-01-15 2025-01-15", TReportResult::Printed},
        // Not available: refused before the dates are asked for.
        // the receipt register asks for the open year up to today
        {5, "range 2024-10-01 2025-01-15", TReportResult::Printed},
        // the change log, empty: today
        {22, "range 2025-01-15 2025-01-15", TReportResult::Printed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        asked.clear();
        params = ReportParams();
        periodAnswer = {d, e};
        const TReportResult r = ReportClick(c.tag, params, year.dat(), host());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(asked.join(QString()), QString::fromLatin1(c.asked));
        if (!asked.isEmpty()) {
            EXPECT_EQ(params.StartDate, d);
            // One date: the period is that day.
            EXPECT_EQ(params.EndDate, c.tag == 7 || c.tag == 12 ? d : e);
        }
    }
    // Cancelled: nothing printed.
    const int before = outputs;
    periodAnswer = {};
    EXPECT_EQ(ReportClick(12, params, year.dat(), host()).status, TReportResult::Cancelled);
    EXPECT_EQ(outputs, before);

    // the change log runs on the clock: from the day of its first row to today
    AppendChangeLog(year.dat(), QStringLiteral("บันทึกรับเงิน"), QString(), QString());
    const QDate logged = ReadChangeLog(year.db()).front().at.date();
    today = logged.addDays(10);
    asked.clear();
    EXPECT_EQ(ReportClick(22, params, year.dat(), host()).status, TReportResult::Cancelled);
    EXPECT_EQ(asked, QStringList{QStringLiteral("range %1 %2").arg(logged.toString(Qt::ISODate), today.toString(Qt::ISODate))});
}

TEST_F(Framework, ActivityClickProposesTheOpenYearSoFar)
{
    // The open year is 2568: 1 October 2024 to 30 September 2025, whatever today is.
    const struct {
        QDate today, end;
    } cases[] = {
        {QDate(2025, 1, 15), QDate(2025, 1, 15)},
        {QDate(2025, 9, 30), QDate(2025, 9, 30)},
        {QDate(2025, 10, 3), QDate(2025, 9, 30)},   // a later year: up to the open year's end
        {QDate(2024, 5, 3), QDate(2024, 10, 1)},    // an earlier one: its first day
    };
    for (const auto &c : cases) {
        const auto [start, end] = ActivityPeriod(c.today, year.year());
        EXPECT_EQ(start, QDate(2024, 10, 1));
        EXPECT_EQ(end, c.end);
    }
    // The register of an activity the year does not have is refused after the dates.
    periodAnswer = {QDate(2024, 10, 1), QDate(2024, 12, 31)};
    EXPECT_EQ(ActivityClick(9901, params, year.dat(), host()).status, TReportResult::Failed);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], ReportText::NoActivity({99, 1}));
}

TEST_F(Framework, ActivitySubmenusLeaveOutRevenueAndGuaranteeAndEncodeTheirTags)
{
    TActivityMenus menus = BuildActivityMenus(year.db(), year.dat().Settings);
    // The seeded year: 14 main activities, 7 (state revenue) and 8 (guarantees) left
    // out; main activity 11 holds the 16 seeded sub-activities.
    ASSERT_EQ(menus.registers.size(), 12u);
    ASSERT_EQ(menus.categories.size(), 14u);
    EXPECT_EQ(menus.categories[0].tag, 16);
    EXPECT_EQ(menus.categories[0].action, TReportMenuItem::Report);
    EXPECT_EQ(menus.categories[0].caption, QStringLiteral("รวมเงินนอกงบประมาณแยกตามหมวดรายจ่าย"));
    EXPECT_TRUE(menus.categories[1].separator);
    QStringList captions;
    for (const TReportMenuItem &i : menus.registers)
        captions << i.caption;
    EXPECT_FALSE(captions.contains(QStringLiteral("เงินรายได้แผ่นดิน")));
    EXPECT_FALSE(captions.contains(QStringLiteral("เงินรับฝากประกันสัญญา")));
    EXPECT_EQ(menus.registers[0].tag, 100);
    EXPECT_EQ(menus.registers[0].action, TReportMenuItem::Activity);
    EXPECT_EQ(menus.categories[2].tag, 10000);
    const TReportMenuItem &school = menus.registers[8];   // main activity 11
    EXPECT_EQ(school.caption, QStringLiteral("เงินรายได้สถานศึกษา"));
    EXPECT_EQ(school.action, TReportMenuItem::None);
    ASSERT_EQ(school.items.size(), 16u);
    EXPECT_EQ(school.items[0].caption, QStringLiteral("บำรุงการศึกษา - ระดมทรัพยากร"));
    EXPECT_EQ(school.items[0].tag, 1101);
    EXPECT_EQ(school.items[15].tag, 1116);
    EXPECT_EQ(menus.categories[10].items[15].tag, 110016);

    EXPECT_EQ(school.items[15].activity, (TActivityRef{11, 16}));

    // A sub-activity whose ID the register's tag cannot hold carries its IDs.
    year.db().QueryExecSQL(QStringLiteral("INSERT INTO TB_REGIS2 (ID, R1ID, RNAME, CASH, BANK, GOVEN, FLAGS) "
                                          "VALUES (150, 1, 'ย่อยใหม่', 0, 0, 0, 0)"));
    menus = BuildActivityMenus(year.db(), year.dat().Settings);
    ASSERT_EQ(menus.registers[0].items.size(), 1u);
    EXPECT_EQ(menus.registers[0].items[0].activity, (TActivityRef{1, 150}));
    EXPECT_TRUE(IsRegisterKind(menus.registers[0].items[0].tag));
    EXPECT_EQ(menus.categories[2].items[0].activity, (TActivityRef{1, 150}));
    EXPECT_EQ(menus.categories[2].items[0].tag, 10150);
}

// ---- shared pieces -----------------------------------------------------------------------------

TEST_F(Framework, HeaderActivityAndCategoryCells)
{
    TPrintControl pc(std::make_unique<TVirtualPage>());
    pc.SetMargins(0.5, 0.5, 0.5, 0.5);
    pc.BeginDoc();
    params.StartDate = QDate(2024, 10, 1);
    params.EndDate = QDate(2024, 10, 31);
    ReportHeader(pc, params, year.dat(), QStringLiteral("ทะเบียน"), true);
    params.EndDate = params.StartDate;
    const double y = ReportHeader(pc, params, year.dat(), QStringLiteral("ทะเบียน"), true);
    EXPECT_EQ(y, pc.GetY());
    EXPECT_EQ(pc.Font().size, 14);
    EXPECT_EQ(pc.Font().style, fsBold);

    TReportNames names(year.db());
    pc.CreateColumns({4});
    ActivityLine(pc, names, 11, 1, 1, true);
    ActivityLine(pc, names, 11, 1, 1, false);
    ActivityLine(pc, names, 1, 0, 1, true);
    // Category 7 exists, but 7 is the state-revenue activity's ID: nothing is written;
    // nor for a category that does not exist.
    CategoryLine(pc, names, year.dat().Settings, 4, 1);
    CategoryLine(pc, names, year.dat().Settings, 7, 1);
    CategoryLine(pc, names, year.dat().Settings, 99, 1);

    const QStringList texts = PageTexts(pc.Pages());
    EXPECT_EQ(texts, (QStringList{
                         "ทะเบียน  ปีงบประมาณ  2568",
                         "ระหว่างวันที่  1 ตุลาคม 2567  ถึงวันที่  31 ตุลาคม 2567",
                         "หน่วย สำนักงบประมาณหน่วยงานย่อย  สังกัด Tolvenmark",
                         "ทะเบียน  ปีงบประมาณ  2568",
                         "ประจำวันที่  1 ตุลาคม 2567",
                         "หน่วย สำนักงบประมาณหน่วยงานย่อย  สังกัด Tolvenmark",
                         "เงินรายได้สถานศึกษา [บำรุงการศึกษา - ระดมทรัพยากร]",
                         "เงินรายได้สถานศึกษา - บำรุงการศึกษา - ระดมทรัพยากร",
                         "เงินอุดหนุนการจัดการศึกษาขั้นพื้นฐาน - รายหัว",
                         "ค่าวัสดุ",
                     }));
}

TEST(ReportParts, MoneyTextAndColumnsThatFitThePaper)
{
    EXPECT_EQ(MoneyText(Amount()), QString());
    EXPECT_EQ(MoneyText(Amount::fromUnits(-12345000)), QStringLiteral("(1,234.50)"));

    TPrintControl pc(std::make_unique<TVirtualPage>());
    pc.SetMargins(0.5, 0.5, 0.5, 0.5);
    pc.BeginDoc();   // A4 portrait: 7.268 inches between the margins
    CreateFittedColumns(pc, {1.5, 3, 1.5, 1.3});
    EXPECT_NEAR(pc.ColumnRight(4), pc.RightLimit(), 0.002);
    EXPECT_NEAR((pc.ColumnRight(2) - pc.ColumnLeft(2)) / (pc.ColumnRight(1) - pc.ColumnLeft(1)), 2.0, 1e-9);
    CreateFittedColumns(pc, {1, 2});   // narrower than the room: as given
    EXPECT_NEAR(pc.ColumnRight(2) - pc.LeftMargin(), 3.0, 1e-9);

    // An amount wider than its cell is written smaller on one line, never wrapped.
    pc.SetFont(QStringLiteral("AngsanaUPC"), 14, fsPlain, 0);
    pc.CreateColumns({2, 0.6});
    const double top = pc.GetY();
    PrintTableRow(pc, {1, 2}, {baLeft, baRight}, {QStringLiteral("รายการ"), QStringLiteral("(1,234,567.89)")});
    EXPECT_NEAR(pc.GetY() - top, pc.LineHeight(), 1e-9);
    EXPECT_NEAR(RowHeight(pc, {1, 2}, {baLeft, baRight}, {QStringLiteral("รายการ"), QStringLiteral("(1,234,567.89)")}),
                pc.LineHeight(), 1e-9);
    const TPageOp &amount = pc.Pages().Page(1).ops.back();
    EXPECT_EQ(amount.kind, TOpKind::Text);
    EXPECT_EQ(amount.text, QStringLiteral("(1,234,567.89)"));
    EXPECT_LT(pc.Pages().Font(amount.font).size, 14);
    EXPECT_EQ(pc.Font().size, 14);   // the row's font is back

    // One amount too wide: every amount of the row goes smaller with it.
    pc.CreateColumns({2, 0.6, 0.6});
    PrintTableRow(pc, {1, 2, 3}, {baLeft, baRight, baRight}, {QStringLiteral("รวม"), QStringLiteral("1.00"), QStringLiteral("(1,234,567.89)")});
    const std::vector<TPageOp> &ops = pc.Pages().Page(1).ops;
    const TPageOp &narrow = ops[ops.size() - 2], &wide = ops.back();
    EXPECT_EQ(narrow.text, QStringLiteral("1.00"));
    EXPECT_EQ(wide.text, QStringLiteral("(1,234,567.89)"));
    EXPECT_EQ(narrow.font, wide.font);
    EXPECT_LT(pc.Pages().Font(wide.font).size, 14);
    EXPECT_NEAR(narrow.y1, wide.y1, 1e-6);
}

}  // namespace
