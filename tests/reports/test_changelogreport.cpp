// The register of changes (kind 22): the head and period, each log row with its operation
// and, one line per row it touched, its columns before and after as an auditor reads them
// (Thai labels, dates, baht); long change texts wrapped within their cell, rows kept whole
// on a page and one taller than a page continued line by line; the PDF holds the figures.
#include "changelog.h"
#include "changelogread.h"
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
                             QStringLiteral("รวมการเปลี่ยนแปลง %1 รายการ").arg(ReadChangeLog(y.db()).size())})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();
    // the new entry: one line of what it holds, wrapped in its cell, with a Thai date,
    // amounts in baht and its kind by name, no raw column
    const QString entry = QStringLiteral("B%1").arg(y.db().Scalar("SELECT MAX(ID) FROM TB_BUDGET").toInt());
    const int added = int(texts.indexOf(QRegularExpression(QStringLiteral("%1 เพิ่ม: .*").arg(entry))));
    ASSERT_GE(added, 0) << texts.join('\n').toStdString();
    QString cell = texts[added];
    for (int i = added + 1; i < texts.size() && !texts[i].startsWith(QStringLiteral("รวมการเปลี่ยนแปลง")); ++i)
        if (texts[i].startsWith(QStringLiteral("    ")) && !texts.mid(added + 1, i - added - 1).contains(QStringLiteral("แก้ไขรับเงิน")))
            cell += QLatin1Char(' ') + texts[i].trimmed();
    for (const QString &t : {QStringLiteral("กิจกรรม A1; เลขที่ ร001; วันที่ 1 ต.ค.67;"), QStringLiteral("รับ 500.00;"),
                             QStringLiteral("จำนวนเงิน 500.00"), QStringLiteral("ประเภท รับเงิน")})
        EXPECT_TRUE(cell.contains(t)) << t.toStdString() << "\n" << cell.toStdString();
    const QString all = texts.join(' ');
    for (const QString &raw : {QStringLiteral("RECEIVE"), QStringLiteral("BILLDATE"), QStringLiteral("25671001")})
        EXPECT_FALSE(all.contains(raw)) << raw.toStdString();
    // the edit's row: its number, operation, the row it touched and what changed, in that order
    const int edit = int(texts.indexOf(QStringLiteral("แก้ไขรับเงิน")));
    ASSERT_GT(edit, 0);
    EXPECT_EQ(texts.mid(edit, 3),
              (QStringList{QStringLiteral("แก้ไขรับเงิน"), entry, entry + QStringLiteral(" แก้ไข: รับ 500.00 → 750.00")}));
    EXPECT_FALSE(texts.join('\n').contains(QStringLiteral("ถูกแก้ไขหรือเพิ่มจากภายนอกโปรแกรม")));

    // the log altered behind the program's back: the register says so under the table
    y.db().QueryExecSQL("UPDATE TB_CHANGELOG SET CHANGES=REPLACE(CHANGES, '750', '600') WHERE ID=(SELECT MAX(ID) FROM TB_CHANGELOG)");
    const QStringList altered = PageTexts(ComposeReport(y.dat(), 22, today()).pages);
    EXPECT_TRUE(altered.contains(entry + QStringLiteral(" แก้ไข: รับ 500.00 → 600.00")));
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
    EXPECT_TRUE(ThaiConsonants(text).contains(ThaiConsonants(QStringLiteral("อักษรหน้ารหัสรายการ"))));
    EXPECT_TRUE(text.contains(entry + QStringLiteral(" ")) && text.contains(QStringLiteral("500.00 → 750.00"))) << text.toStdString();
}

// Rows of 1 to 13 lines over several pages: no row of a page's height or less is split; a
// row taller than a page goes on line by line, every line whole and once, its number
// again at the top of the next page; a line wider than its cell wraps inside it.
TEST(ChangeLogReport, RowsStayWholeOnAPageAndLongOnesContinueLineByLine)
{
    TempYear y;
    // a log row touching `count` ledger rows: one printed line each
    const auto changes = [](int row, int count) {
        QStringList l;
        for (int i = 0; i < count; ++i)
            l << QStringLiteral("B%1 แก้ไข\n  RECEIVE: %2 → %3").arg(row * 100 + i).arg(i * 100).arg(i * 100 + row);
        return l.join('\n');
    };
    const auto printed = [](const QString &text) {
        ChangeLogRow r;
        r.changes = text;
        return ChangeLogDetailLines(r);
    };
    std::vector<QStringList> rows;
    for (int row = 1; row <= 40; ++row) {
        const QString text = changes(row, 1 + (row * 7) % 13);
        rows.push_back(printed(text));
        AppendChangeLog(y.dat(), QStringLiteral("แก้ไขรับเงิน"), QStringLiteral("B%1").arg(row), text);
    }
    const QString tallText = changes(41, 70);
    const QStringList tall = printed(tallText);
    ASSERT_EQ(tall.size(), 70);
    EXPECT_EQ(tall[1], QStringLiteral("B4101 แก้ไข: รับ 100.00 → 141.00"));
    const qint64 tallId = AppendChangeLog(y.dat(), QStringLiteral("แก้ไขจ่ายเงิน"), QStringLiteral("B41"), tallText);
    // a description of a hundred Thai words, then the row after it
    QString words;
    for (int i = 0; i < 100; ++i)
        words += QStringLiteral("ค่าวัสดุสำนักงาน%1 ").arg(i);
    const QString wideText = QStringLiteral("B42 แก้ไข\n  SCRIPT: ") + words.trimmed() + QStringLiteral(" → จ่ายค่าวัสดุ\n  RECEIVE: 1 → 2");
    const QString wide = printed(wideText).value(0);
    EXPECT_TRUE(wide.endsWith(QStringLiteral(" → จ่ายค่าวัสดุ; รับ 1.00 → 2.00"))) << wide.toStdString();
    AppendChangeLog(y.dat(), QStringLiteral("แก้ไขจ่ายเงิน"), QStringLiteral("B42"), wideText);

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

        // the wide line: several lines, those going on further in, nothing lost but the
        // spaces it broke at
        const int first = int(all.indexOf(QRegularExpression(QStringLiteral("^B42 แก้ไข: .*"))));
        ASSERT_GE(first, 0);
        QString joined = all[first];
        int lines = 1;
        for (int i = first + 1; i < all.size() && !all[i].startsWith(QStringLiteral("รวมการเปลี่ยนแปลง")); ++i) {
            if (!all[i].startsWith(QStringLiteral("    ")))
                continue;   // the cells of other columns drawn beside it
            joined += all[i].trimmed();
            ++lines;
        }
        EXPECT_GE(lines, 4) << "it wraps";
        EXPECT_EQ(joined.remove(' '), QString(wide).remove(' ')) << joined.toStdString();
    }
}
