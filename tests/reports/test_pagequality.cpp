// Every report kind of a generated year, composed on A4 and on Letter and written to PDF:
// the file's text is the text of the composed runs (Thai marks included), and the pages
// look as the painter draws them on a printer.

#include "datfrm.h"
#include "generate.h"
#include "generatepayments.h"
#include "pdftools.h"
#include "printoutput.h"
#include "reconcilereport.h"
#include "reconciliation.h"
#include "reportfixture.h"
#include "reportkinds.h"
#include "tempyear.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>

namespace {

struct KindCase {
    int kind = 0;
    ReportParams params;
    QString officer;
};

// The generated year and what each kind composes on it, made once for all the tests.
class Year {
public:
    static Year &get()
    {
        static Year y;
        return y;
    }

    const std::vector<KindCase> &kinds() const { return m_kinds; }

    const Composed &composed(const KindCase &k, const QString &paper)
    {
        const QString key = QStringLiteral("%1/%2").arg(k.kind).arg(paper);
        auto it = m_composed.find(key);
        if (it == m_composed.end()) {
            ReportParams params = k.params;
            it = m_composed.emplace(key, ComposeReport(m_year.dat(), k.kind, params, paper, k.officer)).first;
        }
        return it->second;
    }

    QString dir() const { return m_files.path(); }

private:
    Year()
    {
        GenerateOptions g;
        g.entries = 1500;
        g.seed = 7;
        GenerateSampleYear(m_year.dat(), g);
        GeneratePayments(m_year.dat(), g.seed, 30);

        const auto [start, end] = FiscalYearDates(m_year.year());
        ReportParams year;
        year.StartDate = start;
        year.EndDate = end;
        ReportParams day;
        day.StartDate = day.EndDate = start.addMonths(6);
        for (const TReportKind &k : FixedReportKinds()) {
            KindCase c;
            c.kind = k.kind;
            switch (k.period) {
            case TPeriodKind::None: break;
            case TPeriodKind::SingleDate: c.params = day; break;
            default: c.params = year; break;
            }
            // The record a single-record kind prints: the first of its table.
            static const std::map<int, const char *> records = {
                {1, "TB_BANK"}, {19, "TB_8500"}, {20, "TB_DEBT"}, {21, "TB_TAX"}};
            if (const auto r = records.find(k.kind); r != records.end()) {
                c.params.ReportRecordId = int(ScalarInt(m_year.db(),
                    QStringLiteral("SELECT COALESCE(MIN(ID), 0) FROM %1").arg(QLatin1String(r->second))));
            }
            if (k.kind == 12)
                c.officer = QStringLiteral("นางสาวกิ่งแก้ว ผู้ที่ได้รับ");
            if (k.kind == 18) {
                QSqlQuery q = m_year.db().OpenQuery(QStringLiteral(
                    "SELECT FIRST 1 BKID, BILLDATE FROM TB_DEPOSIT WHERE PAY>0 ORDER BY ID"));
                if (!q.next())
                    continue;
                const QString date = q.value(1).toString();
                const ReconcileKey key {q.value(0).toInt(), date.mid(4, 2).toInt(), date.left(4).toInt()};
                const QDate monthEnd = QDate(key.year - 543, key.month, 1).addMonths(1).addDays(-1);
                c.params = ReconcileParams(key, monthEnd);
                // The month's cheques as loaded, and a statement that agrees with the
                // register.
                Reconciliation rec(m_year.dat());
                ReconcileView view;
                rec.Load(key, &view);
                const Amount balance = rec.BalanceAtMonthEnd(key);
                rec.StoreBalances(key, QString(), balance.toSqlText(), balance.toSqlText());
            }
            m_kinds.push_back(c);
        }
        // The register and the category report of the per-head subsidy, the activity
        // with the most entries.
        const std::vector<SampleActivity> activities = SampleActivities(m_year.dat());
        if (!activities.empty()) {
            KindCase reg;
            reg.kind = RegisterKind(activities.front().r1, activities.front().r2);
            reg.params = year;
            m_kinds.push_back(reg);
            KindCase cat;
            cat.kind = CategoryKind(activities.front().r1, activities.front().r2);
            cat.params = year;
            m_kinds.push_back(cat);
        }
    }

    TempYear m_year;
    QTemporaryDir m_files;
    std::vector<KindCase> m_kinds;
    std::map<QString, Composed> m_composed;
};

const QStringList kPapers = {QStringLiteral("A4"), QStringLiteral("Letter")};

QString runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString withoutSpaces(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!c.isSpace())
            out.append(c);
    }
    return out;
}

// The page's text runs that the extracted text of the page lacks.
QStringList missingRuns(const TPageList &doc, int page, const QString &extracted)
{
    const QString text = withoutSpaces(extracted);
    QStringList missing;
    for (const QString &run : PageTexts(doc, page)) {
        const QString wanted = withoutSpaces(run);
        if (!wanted.isEmpty() && !text.contains(wanted))
            missing << run;
    }
    return missing;
}

bool hasPrivateUse(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF)
            return true;
    }
    return false;
}

} // namespace

TEST(SearchablePdf, ThaiMarksExtractAsTheyWereWritten)
{
    TPrintControl pc(std::make_unique<TVirtualPage>());
    pc.SetMargins(0.5, 0.5, 0.5, 0.5);
    pc.BeginDoc();
    const QStringList lines = {QStringLiteral("ผู้ที่ได้รับ กิ่ง น้ำ ปี่"), QStringLiteral("จำนวนเงิน หน้า 1"),
                               QStringLiteral("ยุวกาชาด ธ.กรุงไทย บจ.10/2568")};
    for (const QString &line : lines) {
        pc.SetFont(QStringLiteral("AngsanaUPC"), 16, fsPlain, 0);
        pc.WriteLine(line);
        pc.NewLine();
    }
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("text.pdf"));
    const QString painted = dir.filePath(QStringLiteral("painted.pdf"));
    ASSERT_TRUE(WritePdf(pc.Pages(), text));
    ASSERT_TRUE(WritePdf(pc.Pages(), painted, nullptr, 1, 0, TPdfRenderer::Painter));
    const QString extracted = PdfRawText(text);
    for (const QString &line : lines)
        EXPECT_TRUE(extracted.contains(line)) << extracted.toStdString();
    EXPECT_FALSE(hasPrivateUse(extracted));
    // What the painter's PDF gives back: the marks as the font's variants.
    EXPECT_FALSE(PdfRawText(painted).contains(lines[0]));

    // The fonts are embedded, as subsets.
    const QString fonts = runTool(QStringLiteral("pdffonts"), {text});
    const QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty()) << fonts.toStdString();
    for (const QString &row : rows) {
        EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+"))))
            << "not a subset: " << row.toStdString();
        EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral("\\byes\\s+yes\\s+yes\\b"))))
            << "not embedded: " << row.toStdString();
    }
}

class EveryKind : public ::testing::TestWithParam<QString> {};

// pdftotext gives back every run of every page, tone and vowel marks included.
TEST_P(EveryKind, PdfTextHoldsEveryRun)
{
    Year &year = Year::get();
    const QString paper = GetParam();
    for (const KindCase &k : year.kinds()) {
        SCOPED_TRACE(k.kind);
        const Composed &c = year.composed(k, paper);
        ASSERT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
        ASSERT_GT(c.pages.Count(), 0);
        const QString path = QStringLiteral("%1/kind%2_%3.pdf").arg(year.dir()).arg(k.kind).arg(paper);
        QString error;
        ASSERT_TRUE(WritePdf(c.pages, path, &error)) << error.toStdString();
        EXPECT_EQ(PdfPageCount(path), c.pages.Count());
        const QStringList pages = PdfRawText(path).split(QLatin1Char('\f'));
        ASSERT_GE(pages.size(), c.pages.Count());
        int checked = 0;
        for (int n = 1; n <= c.pages.Count(); ++n) {
            const QStringList missing = missingRuns(c.pages, n, pages[n - 1]);
            EXPECT_TRUE(missing.isEmpty()) << "page " << n << " lacks: "
                                           << missing.join(QStringLiteral(" | ")).toStdString();
            EXPECT_FALSE(hasPrivateUse(pages[n - 1])) << "page " << n;
            checked += PageTexts(c.pages, n).size();
        }
        EXPECT_GT(checked, 0);
        if (ReportKindOf(k.kind).pageNumber)
            EXPECT_TRUE(pages[0].contains(QStringLiteral("หน้า"))) << pages[0].toStdString();
    }
}

namespace {

// Pixel boxes (at dpi) of the text of a page: a glyph may be drawn a little differently
// by the two writers, but only inside its own run's box. With rules: a hairline rule
// whose edge falls on a pixel's edge at this resolution may be drawn on the pixel either
// side, so a pixel around a rule is allowed to differ too.
std::vector<QRect> textBoxes(const TPageList &doc, int n, double dpi, bool rules = false)
{
    const TPage &page = doc.Page(n);
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(doc.Resolution() / 0.0254));
    device.setDotsPerMeterY(qRound(doc.Resolution() / 0.0254));
    const double res = doc.Resolution();
    std::vector<QRect> boxes;
    const double dx = page.geometry.left, dy = page.geometry.top;
    for (const TPageOp &op : page.ops) {
        QRectF r;
        if (op.kind == TOpKind::Text) {
            const TFontDesc &f = doc.Font(op.font);
            QFont font = f.toFont();
            font.setPointSizeF(f.pointSize());
            const QFontMetricsF fm(font, &device);
            r = QRectF(op.x1, op.y1, fm.horizontalAdvance(op.text) / res, fm.height() / res);
        } else if (op.kind == TOpKind::TextBox) {
            r = QRectF(QPointF(op.x1, op.y1), QPointF(op.x2, op.y2));
        } else if (rules && op.kind == TOpKind::Line) {
            const QRectF line = QRectF(QPointF(op.x1, op.y1), QPointF(op.x2, op.y2)).normalized().translated(dx, dy);
            boxes.push_back(QRect(QPoint(int(line.left() * dpi) - 1, int(line.top() * dpi) - 1),
                                  QPoint(int(line.right() * dpi) + 1, int(line.bottom() * dpi) + 1)));
            continue;
        } else if (rules && op.kind == TOpKind::Rect) {
            const QRectF box = QRectF(QPointF(op.x1, op.y1), QPointF(op.x2, op.y2)).normalized().translated(dx, dy);
            for (const QLineF &side : {QLineF(box.topLeft(), box.topRight()), QLineF(box.bottomLeft(), box.bottomRight()),
                                       QLineF(box.topLeft(), box.bottomLeft()), QLineF(box.topRight(), box.bottomRight())}) {
                const QRectF line = QRectF(side.p1(), side.p2()).normalized();
                boxes.push_back(QRect(QPoint(int(line.left() * dpi) - 1, int(line.top() * dpi) - 1),
                                      QPoint(int(line.right() * dpi) + 1, int(line.bottom() * dpi) + 1)));
            }
            continue;
        } else {
            continue;
        }
        r.translate(dx, dy);
        // A pixel of rendering slack all round.
        boxes.push_back(QRect(QPoint(int(r.left() * dpi) - 2, int(r.top() * dpi) - 2),
                              QPoint(int(r.right() * dpi) + 2, int(r.bottom() * dpi) + 2)));
    }
    return boxes;
}

QImage renderPage(const QString &pdf, int n, const QString &prefix)
{
    const QString page = QString::number(n);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-gray"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-f"), page,
                                         QStringLiteral("-l"), page, pdf, prefix});
    p.waitForFinished(120000);
    return QImage(prefix + QStringLiteral(".pgm"));
}

// Writes the painter's page with the text boxes outlined in blue, pixels of the other
// page that differ in red (in the test folder); returns the file's name.
QString showDifference(const QImage &a, const QImage &b, const std::vector<QRect> &boxes, const QString &name)
{
    QImage out = b.convertToFormat(QImage::Format_RGB32);
    for (const QRect &r : boxes) {
        for (int x = r.left(); x <= r.right(); ++x) {
            for (int y : {r.top(), r.bottom()})
                if (out.rect().contains(x, y)) out.setPixel(x, y, qRgb(120, 160, 255));
        }
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x : {r.left(), r.right()})
                if (out.rect().contains(x, y)) out.setPixel(x, y, qRgb(120, 160, 255));
        }
    }
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) >= 96)
                out.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    const QString file = QDir::current().filePath(name + QStringLiteral("-diff.png"));
    out.save(file);
    return file;
}

} // namespace

// The searchable PDF looks as the painter's: rendered at 100 dpi, the pages differ only
// inside the boxes of their text.
TEST_P(EveryKind, PagesLookAsThePaintersPages)
{
    Year &year = Year::get();
    const QString paper = GetParam();
    QTemporaryDir dir;
    for (const KindCase &k : year.kinds()) {
        SCOPED_TRACE(k.kind);
        const Composed &c = year.composed(k, paper);
        ASSERT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
        const QString text = dir.filePath(QStringLiteral("text.pdf"));
        const QString painted = dir.filePath(QStringLiteral("painted.pdf"));
        ASSERT_TRUE(WritePdf(c.pages, text));
        ASSERT_TRUE(WritePdf(c.pages, painted, nullptr, 1, 0, TPdfRenderer::Painter));
        std::vector<int> pages;
        for (int n = 1; n <= std::min(2, c.pages.Count()); ++n)
            pages.push_back(n);
        if (c.pages.Count() > 2)
            pages.push_back(c.pages.Count());
        for (int n : pages) {
            const QImage a = renderPage(text, n, dir.filePath(QStringLiteral("a")));
            const QImage b = renderPage(painted, n, dir.filePath(QStringLiteral("b")));
            ASSERT_FALSE(a.isNull());
            ASSERT_EQ(a.size(), b.size()) << "page " << n;
            const std::vector<QRect> boxes = textBoxes(c.pages, n, 100, true);
            int outside = 0, different = 0;
            QPoint first;
            for (int y = 0; y < a.height(); ++y) {
                const uchar *pa = a.constScanLine(y), *pb = b.constScanLine(y);
                for (int x = 0; x < a.width(); ++x) {
                    if (std::abs(int(pa[x]) - int(pb[x])) < 96)
                        continue;
                    ++different;
                    const bool inText = std::any_of(boxes.begin(), boxes.end(),
                                                    [&](const QRect &r) { return r.contains(x, y); });
                    if (!inText && outside++ == 0)
                        first = QPoint(x, y);
                }
            }
            if (outside > 0) {   // both files next to the picture, to look at
                const QString stem = QDir::current().filePath(QStringLiteral("kind%1_%2").arg(k.kind).arg(paper));
                QFile::remove(stem + QStringLiteral("-text.pdf"));
                QFile::remove(stem + QStringLiteral("-painted.pdf"));
                QFile::copy(text, stem + QStringLiteral("-text.pdf"));
                QFile::copy(painted, stem + QStringLiteral("-painted.pdf"));
            }
            EXPECT_EQ(outside, 0) << "page " << n << ": " << outside << " of " << different
                                  << " differing pixels outside the text, the first at " << first.x()
                                  << "," << first.y() << "; marked in " << showDifference(a, b, boxes,
                                     QStringLiteral("kind%1_%2_page%3").arg(k.kind).arg(paper).arg(n)).toStdString();
        }
    }
}


// ---- the layout of every kind ----------------------------------------------------------

namespace {

// A text run as the page shows it, in paper inches.
struct Run {
    int op = 0;
    QString text;
    QRectF cell;    // left, top, advance, ascent + descent
    QRectF ink;     // the glyphs' own outline
    double size = 0;
    bool pageNumber = false;
};

struct Rule {
    QLineF line;
};

// Measures the text runs and lists the rules of page n.
void readPage(const TPageList &doc, int n, std::vector<Run> *runs, std::vector<Rule> *rules)
{
    const TPage &page = doc.Page(n);
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(doc.Resolution() / 0.0254));
    device.setDotsPerMeterY(qRound(doc.Resolution() / 0.0254));
    const double res = doc.Resolution();
    const QPointF corner(page.geometry.left, page.geometry.top);
    for (size_t i = 0; i < page.ops.size(); ++i) {
        const TPageOp &op = page.ops[i];
        const QRectF box = QRectF(QPointF(op.x1, op.y1), QPointF(op.x2, op.y2)).normalized().translated(corner);
        if (op.kind == TOpKind::Line) {
            rules->push_back({QLineF(QPointF(op.x1, op.y1) + corner, QPointF(op.x2, op.y2) + corner)});
        } else if (op.kind == TOpKind::Rect) {
            rules->push_back({QLineF(box.topLeft(), box.topRight())});
            rules->push_back({QLineF(box.bottomLeft(), box.bottomRight())});
            rules->push_back({QLineF(box.topLeft(), box.bottomLeft())});
            rules->push_back({QLineF(box.topRight(), box.bottomRight())});
        } else if (op.kind == TOpKind::Text && !op.text.trimmed().isEmpty()) {
            const TFontDesc &f = doc.Font(op.font);
            QFont font = f.toFont();
            font.setPointSizeF(f.pointSize());
            const QFontMetricsF fm(font, &device);
            Run r;
            r.op = int(i);
            r.text = op.text;
            r.size = f.pointSize();
            r.pageNumber = (f.color & 0xffffff) == 0xC0C0C0;
            const QPointF at = QPointF(op.x1, op.y1) + corner;
            r.cell = QRectF(at, QSizeF(fm.horizontalAdvance(op.text) / res, fm.height() / res));
            const QRectF ink = fm.tightBoundingRect(op.text);
            r.ink = QRectF(at.x() + ink.left() / res, at.y() + (fm.ascent() + ink.top()) / res,
                           ink.width() / res, ink.height() / res);
            runs->push_back(r);
        }
    }
}

// Where the word breaks of a text are, as the dictionary of its language finds them.
bool atWordBoundary(const QString &text, int position)
{
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(position);
    return words.isAtBoundary();
}

bool isThai(QChar c) { return c.unicode() >= 0x0E00 && c.unicode() <= 0x0E7F; }

// The rows of text standing in cells between column rules (a table's head and body).
int tableRows(const std::vector<Run> &runs, const std::vector<Rule> &rules)
{
    std::vector<double> rows;
    for (const Run &r : runs) {
        if (r.pageNumber)
            continue;
        const QPointF mid = r.cell.center();
        bool leftRule = false, rightRule = false;
        for (const Rule &rule : rules) {
            const QLineF &l = rule.line;
            if (std::abs(l.dx()) > 1e-4 || mid.y() < std::min(l.y1(), l.y2()) || mid.y() > std::max(l.y1(), l.y2()))
                continue;
            leftRule = leftRule || (l.x1() <= r.ink.left() + 0.02);
            rightRule = rightRule || (l.x1() >= r.ink.right() - 0.02);
        }
        if (leftRule && rightRule
            && std::none_of(rows.begin(), rows.end(), [&](double y) { return std::abs(y - r.cell.top()) < 0.05; }))
            rows.push_back(r.cell.top());
    }
    return int(rows.size());
}

} // namespace

// What is wrong with the layout of a composed report, one line per fault, each starting
// with its class: "margin", "rule", "shrunk", "word", "closing", "continued".
QStringList LayoutFaults(const Composed &c)
{
    const TPageList &doc = c.pages;
    QStringList faults;
    const double slack = 0.01;
    double firstTableTop = -1;
    int firstRows = 0;
    for (int n = 1; n <= doc.Count(); ++n) {
        std::vector<Run> runs;
        std::vector<Rule> rules;
        readPage(doc, n, &runs, &rules);
        const QString where = QStringLiteral("page %1: ").arg(n);

        for (const Run &r : runs) {
            // The page number stands on the top margin line by design, clear of the rest.
            if (r.pageNumber) {
                for (const Run &o : runs) {
                    if (&o != &r && o.ink.intersects(r.ink))
                        faults << where + QStringLiteral("overlap: the page number on \"%1\"").arg(o.text);
                }
            }
            // Inside the writable area.
            if (!r.pageNumber && (r.ink.left() < c.leftMargin - slack || r.ink.right() > c.rightLimit + slack
                || r.ink.bottom() > c.bottomLimit + slack))
                faults << where + QStringLiteral("margin: \"%1\" reaches %2,%3 (writable to %4,%5)")
                                      .arg(r.text).arg(r.ink.right(), 0, 'f', 2).arg(r.ink.bottom(), 0, 'f', 2)
                                      .arg(c.rightLimit, 0, 'f', 2).arg(c.bottomLimit, 0, 'f', 2);
            // No rule through the glyphs: a cell's borders lie around them.
            const QRectF inner = r.ink.adjusted(0.015, 0.015, -0.015, -0.015);
            for (const Rule &rule : rules) {
                const QLineF &l = rule.line;
                const bool horizontal = std::abs(l.y1() - l.y2()) < 1e-4;
                const bool vertical = std::abs(l.x1() - l.x2()) < 1e-4;
                bool crosses = false;
                if (horizontal)
                    crosses = l.y1() > inner.top() && l.y1() < inner.bottom()
                              && std::min(l.x1(), l.x2()) < inner.right() && std::max(l.x1(), l.x2()) > inner.left();
                else if (vertical)
                    crosses = l.x1() > inner.left() && l.x1() < inner.right()
                              && std::min(l.y1(), l.y2()) < inner.bottom() && std::max(l.y1(), l.y2()) > inner.top();
                if (crosses) {
                    faults << where + QStringLiteral("rule: \"%1\" crossed by the rule %2,%3-%4,%5")
                                          .arg(r.text).arg(l.x1(), 0, 'f', 2).arg(l.y1(), 0, 'f', 2)
                                          .arg(l.x2(), 0, 'f', 2).arg(l.y2(), 0, 'f', 2);
                    break;
                }
            }
            // Not shrunk below 80 % of the text beside it on its row.
            if (r.pageNumber)
                continue;
            double beside = 0;
            for (const Run &o : runs) {
                if (&o == &r || o.pageNumber)
                    continue;
                const double overlap = std::min(o.cell.bottom(), r.cell.bottom()) - std::max(o.cell.top(), r.cell.top());
                if (overlap > 0.6 * std::min(o.cell.height(), r.cell.height()))
                    beside = std::max(beside, o.size);
            }
            if (beside > 0 && r.size < 0.8 * beside - 1e-6)
                faults << where + QStringLiteral("shrunk: \"%1\" at %2 pt beside %3 pt")
                                      .arg(r.text).arg(r.size).arg(beside);
        }
        // A text carried on to the next line of its cell breaks between words.
        const TPage &page = doc.Page(n);
        for (size_t i = 0; i + 1 < runs.size(); ++i) {
            const Run &a = runs[i], &b = runs[i + 1];
            if (b.op != a.op + 1 || a.pageNumber || std::abs(a.cell.left() - b.cell.left()) > 0.001
                || b.cell.top() <= a.cell.top() + 0.5 * a.cell.height() || b.cell.top() > a.cell.bottom() + 0.05
                || page.ops[size_t(a.op)].font != page.ops[size_t(b.op)].font)
                continue;
            if (a.text.isEmpty() || b.text.isEmpty() || !isThai(a.text.back()) || !isThai(b.text.front()))
                continue;
            if (!atWordBoundary(a.text + b.text, a.text.size()))
                faults << where + QStringLiteral("word: \"%1/%2\" broken inside a word").arg(a.text, b.text);
        }
        // Continued pages start their table where the first page does.
        double tableTop = -1;
        for (const Rule &rule : rules) {
            if (std::abs(rule.line.y1() - rule.line.y2()) < 1e-4 && std::abs(rule.line.dx()) > 1.0) {
                tableTop = tableTop < 0 ? rule.line.y1() : std::min(tableTop, rule.line.y1());
            }
        }
        const int rows = tableRows(runs, rules);
        if (n == 1) {
            firstTableTop = tableTop;
            firstRows = rows;
        } else if (firstTableTop >= 0 && rows > 0 && tableTop > firstTableTop + 0.05)
            faults << where + QStringLiteral("continued: the table starts at %1 in, on page 1 at %2 in")
                                  .arg(tableTop, 0, 'f', 2).arg(firstTableTop, 0, 'f', 2);
    }
    // The last page of a table holds more than the closing block: some rows of the
    // table (its head's among them) come with it.
    if (doc.Count() > 1 && firstRows > 0) {
        std::vector<Run> runs;
        std::vector<Rule> rules;
        readPage(doc, doc.Count(), &runs, &rules);
        const int rows = tableRows(runs, rules);
        if (rows < 4)
            faults << QStringLiteral("page %1: closing: %2 rows of the table with the closing block").arg(doc.Count()).arg(rows);
    }
    return faults;
}

// Faults the pages of these kinds still show, by class; every other kind and class must
// be clean. A kind that no longer shows a class listed here fails too, so that the list
// only shrinks.
const std::map<int, QStringList> kOpenFaults = {
};

// The geometric test of every kind on A4 and Letter: text inside the writable area, no
// rule through text, no text shrunk below 80 % of its row, lines broken between words,
// continued pages starting where the first page's table starts, no last page holding
// only a closing block.
TEST(EveryKindLayout, PagesAnAuditorAccepts)
{
    Year &year = Year::get();
    std::map<int, std::set<QString>> found;
    for (const QString &paper : kPapers) {
        for (const KindCase &k : year.kinds()) {
            const Composed &c = year.composed(k, paper);
            ASSERT_EQ(c.result.status, TReportResult::Printed) << k.kind << ": " << c.result.message.toStdString();
            const auto open = kOpenFaults.find(k.kind);
            for (const QString &f : LayoutFaults(c)) {
                const QString cls = f.section(QLatin1Char(':'), 1, 1).trimmed();
                found[k.kind].insert(cls);
                if (open == kOpenFaults.end() || !open->second.contains(cls))
                    ADD_FAILURE() << "kind " << k.kind << " on " << paper.toStdString() << ", " << f.toStdString();
            }
        }
    }
    for (const auto &[kind, classes] : kOpenFaults) {
        for (const QString &cls : classes)
            EXPECT_TRUE(found[kind].count(cls)) << "kind " << kind << " no longer shows \"" << cls.toStdString()
                                                << "\": take it off the list";
    }
}

INSTANTIATE_TEST_SUITE_P(Papers, EveryKind, ::testing::ValuesIn(kPapers),
                         [](const ::testing::TestParamInfo<QString> &info) { return info.param.toStdString(); });
