// The register of changes (kind 22): the head and period, each log row with its operation
// and its columns before and after, long change texts wrapped within their cell, rows kept
// whole on a page and one taller than a page continued line by line; the PDF holds the
// figures.
#include "changelog.h"
#include "changelogreport.h"
#include "datfrm.h"
#include "format.h"
#include "ledgerwrite.h"
#include "pdftools.h"
#include "printoutput.h"
#include "reportfixture.h"
#include "reportparts.h"
#include "tempyear.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <set>

namespace {

ReportParams today()
{
    ReportParams p;
    p.StartDate = p.EndDate = QDate::currentDate();
    return p;
}

// A cash receipt of main activity 1 saved, then its amount edited, as the receipt dialog does.
void saveAndEdit(TDatFrm &dat)
{
    EntryContext ctx;
    ctx.r1id = 1;
    EntryRow row;
    row.billNo = QStringLiteral("ร001");
    row.billDate = QStringLiteral("25671001");
    row.script = QStringLiteral("รับเงินบริจาค");
    row.receive = row.reserv4 = Amount::fromUnits(5000000);
    ASSERT_TRUE(SaveEntry(dat, ctx, row, 0, WantedMovement()).ok);
    row.receive = Amount::fromUnits(7500000);
    ASSERT_TRUE(SaveEntry(dat, ctx, row, ColReceive, WantedMovement()).ok);
}

// The pages (1-based) each text stands on.
std::map<QString, std::vector<int>> pagesOfTexts(const TPageList &doc)
{
    std::map<QString, std::vector<int>> at;
    for (int page = 1; page <= doc.Count(); ++page)
        for (const QString &t : PageTexts(doc, page))
            at[t].push_back(page);
    return at;
}

}  // namespace

TEST(ChangeLogReport, ListsEachChangeWithItsColumnsBeforeAndAfter)
{
    TempYear y;
    saveAndEdit(y.dat());
    const Composed c = ComposeReport(y.dat(), 22, today());
    ASSERT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
    EXPECT_EQ(c.result.pages, 1);
    EXPECT_TRUE(OutsideMargins(c).isEmpty()) << OutsideMargins(c).join('\n').toStdString();
    const QStringList texts = PageTexts(c.pages, 1);
    for (const QString &t : {QStringLiteral("ทะเบียนคุมการเปลี่ยนแปลงข้อมูล  ปีงบประมาณ  2568"),
                             PeriodText(QDate::currentDate(), QDate::currentDate()), QStringLiteral("ลำดับ"),
                             QStringLiteral("วันเวลา"), QStringLiteral("เครื่อง/ผู้ใช้"), QStringLiteral("การดำเนินการ"),
                             QStringLiteral("รายการที่เกี่ยวข้อง"), QStringLiteral("รายละเอียด"),
                             ChangeLogStartName(), QStringLiteral("บันทึกรับเงิน"), QStringLiteral("แก้ไขรับเงิน"),
                             QStringLiteral("  RECEIVE:  → 500"), QStringLiteral("  RECEIVE: 500 → 750"),
                             QStringLiteral("รวมการเปลี่ยนแปลง %1 รายการ").arg(ReadChangeLog(y.db()).size())})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();
    // the edit's row: its number, operation, the row it touched and what changed, in that order
    const int edit = int(texts.indexOf(QStringLiteral("แก้ไขรับเงิน")));
    ASSERT_GT(edit, 0);
    const QString entry = QStringLiteral("B%1").arg(y.db().Scalar("SELECT MAX(ID) FROM TB_BUDGET").toInt());
    EXPECT_EQ(texts.mid(edit, 3), (QStringList{QStringLiteral("แก้ไขรับเงิน"), entry, entry + QStringLiteral(" แก้ไข")}));
    EXPECT_TRUE(texts.mid(edit).contains(QStringLiteral("  RECEIVE: 500 → 750")));
    EXPECT_FALSE(texts.join('\n').contains(QStringLiteral("ถูกแก้ไขหรือเพิ่มจากภายนอกโปรแกรม")));

    // the log altered behind the program's back: the register says so under the table
    y.db().QueryExecSQL("UPDATE TB_CHANGELOG SET CHANGES=REPLACE(CHANGES, '750', '600') WHERE ID=(SELECT MAX(ID) FROM TB_CHANGELOG)");
    const QStringList altered = PageTexts(ComposeReport(y.dat(), 22, today()).pages);
    EXPECT_TRUE(altered.contains(QStringLiteral("  RECEIVE: 500 → 600")));
    EXPECT_TRUE(altered.join('\n').contains(QStringLiteral("ถูกแก้ไขหรือเพิ่มจากภายนอกโปรแกรม"))) << altered.join('\n').toStdString();

    // a period before the log began lists nothing
    ReportParams before;
    before.StartDate = QDate::currentDate().addDays(-30);
    before.EndDate = QDate::currentDate().addDays(-1);
    const QStringList none = PageTexts(ComposeReport(y.dat(), 22, before).pages);
    EXPECT_TRUE(none.contains(QStringLiteral("ไม่มีการเปลี่ยนแปลงข้อมูลในช่วงวันที่นี้")));
    EXPECT_FALSE(none.contains(QStringLiteral("บันทึกรับเงิน")));
    EXPECT_TRUE(none.contains(QStringLiteral("รวมการเปลี่ยนแปลง 0 รายการ")));

    // the PDF holds the title, an operation and the figure before and after
    QTemporaryDir dir;
    const QString pdf = dir.filePath("log.pdf");
    ASSERT_TRUE(WritePdf(c.pages, pdf));
    const QString text = PdfText(pdf);
    EXPECT_TRUE(ThaiConsonants(text).contains(ThaiConsonants(QStringLiteral("ทะเบียนคุมการเปลี่ยนแปลงข้อมูล"))));
    EXPECT_TRUE(ThaiConsonants(text).contains(ThaiConsonants(QStringLiteral("แก้ไขรับเงิน"))));
    EXPECT_TRUE(text.contains(QStringLiteral("RECEIVE: 500 → 750"))) << text.toStdString();
}

// Rows of 1 to 13 lines over several pages: no row of a page's height or less is split; a
// row taller than a page goes on line by line, every line whole and once, its number
// again at the top of the next page; a line wider than its cell wraps inside it.
TEST(ChangeLogReport, RowsStayWholeOnAPageAndLongOnesContinueLineByLine)
{
    TempYear y;
    const auto lines = [](int row, int count) {
        QStringList l{QStringLiteral("B%1 แก้ไข").arg(row)};
        for (int i = 1; i < count; ++i)
            l << QStringLiteral("  COL%1X%2: %3 → %4").arg(row).arg(i).arg(i * 100).arg(i * 100 + row);
        return l;
    };
    std::vector<QStringList> rows;
    for (int row = 1; row <= 40; ++row) {
        rows.push_back(lines(row, 1 + (row * 7) % 13));
        AppendChangeLog(y.dat(), QStringLiteral("แก้ไขรับเงิน"), QStringLiteral("B%1").arg(row), rows.back().join('\n'));
    }
    const QStringList tall = lines(41, 70);
    const qint64 tallId = AppendChangeLog(y.dat(), QStringLiteral("แก้ไขจ่ายเงิน"), QStringLiteral("B41"), tall.join('\n'));
    // a description of a hundred Thai words, then the row after it
    QString words;
    for (int i = 0; i < 100; ++i)
        words += QStringLiteral("ค่าวัสดุสำนักงาน%1 ").arg(i);
    const QString wide = QStringLiteral("  SCRIPT: ") + words.trimmed() + QStringLiteral(" → จ่ายค่าวัสดุ");
    AppendChangeLog(y.dat(), QStringLiteral("แก้ไขจ่ายเงิน"), QStringLiteral("B42"),
                    QStringLiteral("B42 แก้ไข\n") + wide + QStringLiteral("\n  RECEIVE: 1 → 2"));

    for (const char *paper : {"A4", "Letter"}) {
        SCOPED_TRACE(paper);
        const Composed c = ComposeReport(y.dat(), 22, today(), QString::fromLatin1(paper));
        ASSERT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
        EXPECT_GE(c.result.pages, 8);
        EXPECT_TRUE(OutsideMargins(c).isEmpty()) << OutsideMargins(c).join('\n').toStdString();
        const auto at = pagesOfTexts(c.pages);
        const auto pagesOf = [&](const QStringList &texts) {
            std::set<int> pages;
            for (const QString &t : texts) {
                const auto it = at.find(t);
                EXPECT_TRUE(it != at.end() && it->second.size() == 1) << t.toStdString() << " stands once";
                if (it != at.end())
                    pages.insert(it->second.begin(), it->second.end());
            }
            return pages;
        };
        int moved = 0;
        for (size_t r = 0; r < rows.size(); ++r) {
            const std::set<int> pages = pagesOf(rows[r]);
            EXPECT_EQ(pages.size(), 1u) << "row " << r + 1 << " of " << rows[r].size() << " lines is split";
            // a row that starts a page while the row before it ended on the page before
            if (r > 0 && !pages.empty() && pagesOf({rows[r - 1].last()}) != pages)
                ++moved;
        }
        EXPECT_GT(moved, 2) << "rows went on to new pages";

        // the tall row: in order, over three pages or more, its number heading each
        const std::set<int> tallPages = pagesOf(tall);
        EXPECT_GE(tallPages.size(), 3u);
        const QStringList all = PageTexts(c.pages);
        int last = -1;
        for (const QString &t : tall) {
            const int i = int(all.indexOf(t));
            EXPECT_GT(i, last) << t.toStdString();
            last = i;
        }
        for (int page : tallPages)
            EXPECT_EQ(CountText(c.pages, page, QString::number(tallId)), 1) << "page " << page;

        // the wide line: several lines under the same indent, nothing lost but the spaces
        // it broke at, and the row's next line after them
        const int first = int(all.indexOf(QRegularExpression(QStringLiteral("  SCRIPT: .*"))));
        ASSERT_GE(first, 0);
        QString joined;
        int i = first;
        for (; i < all.size() && all[i] != QStringLiteral("  RECEIVE: 1 → 2"); ++i) {
            if (!all[i].startsWith(QStringLiteral("  ")))
                continue;   // the cells of other columns drawn beside it
            joined += all[i].trimmed();
        }
        EXPECT_GE(i - first, 4) << "it wraps";
        EXPECT_EQ(joined.remove(' '), QString(wide).remove(' ')) << joined.toStdString();
    }
}
