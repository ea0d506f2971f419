/*
 * Supplies the pieces that report builders share: the heading, names looked up by ID, columns
 * fitted to the page, table heads and rows that stay inside their rules, page breaks and progress.
 * The table functions measure with the print control's current font and columns, so both must be
 * set before a head or row is printed or its height asked for. Rows and heads start at the current
 * Y and leave it below what they printed, which lets a builder chain them and test for a full page
 * in between.
 */
#include "reportparts.h"

#include "datfrm.h"
#include "format.h"
#include "reportparams.h"
#include "progress.h"

#include <algorithm>
#include <cmath>

void SetReportFont(TPrintControl &pc, const TDatFrm &dat, int size, uint8_t style)
{
    pc.SetFont(dat.Settings.Font, size, style, 0x000000);
}

QString PeriodText(const QDate &start, const QDate &end)
{
    // A period of one day gets the single-date wording instead of a range from a day to itself.
    if (start == end)
        return QStringLiteral("ประจำวันที่  ") + ThaiDateText(false, start);
    return QStringLiteral("ระหว่างวันที่  ") + ThaiDateText(false, start)
        + QStringLiteral("  ถึงวันที่  ") + ThaiDateText(false, end);
}

double ReportHeader(TPrintControl &pc, const ReportParams &params, const TDatFrm &dat,
                    const QString &title, bool withPeriod)
{
    SetReportFont(pc, dat, 16, fsBold);
    pc.WriteLineCenter(title + QStringLiteral("  ปีงบประมาณ  ") + QString::number(dat.FiscalYear));
    pc.NewLineAndHalf();
    if (withPeriod) {
        pc.WriteLineCenter(PeriodText(params.StartDate, params.EndDate));
        pc.NewLineAndHalf();
    }
    pc.WriteLineCenter(QStringLiteral("หน่วย ") + dat.Settings.Company + QStringLiteral("  สังกัด ")
                       + dat.Settings.Owner);
    pc.NewLineAndHalf();
    // The font is left at 14 bold for the table head that follows; a builder sets its own font for
    // the body rows.
    SetReportFont(pc, dat, 14, fsBold);
    return pc.GetY();
}

// ---- names ---------------------------------------------------------------------------

void TReportNames::load()
{
    // All three name tables are read together at the first lookup. Later lookups use the maps
    // alone, so names changed in the database afterwards do not show up in this object.
    if (m_loaded)
        return;
    m_loaded = true;
    const auto read = [this](const char *sql, std::map<int, QString> &into) {
        QSqlQuery q = m_db.OpenQuery(QString::fromLatin1(sql));
        while (q.next())
            into[q.value(0).toInt()] = q.value(1).toString().trimmed();
    };
    read("SELECT ID, RNAME FROM TB_REGIS1", m_main);
    read("SELECT ID, RNAME FROM TB_REGIS2", m_sub);
    read("SELECT ID, MNAME FROM TB_MATH", m_category);
}

QString TReportNames::Main(int r1id)
{
    load();
    const auto it = m_main.find(r1id);
    return it == m_main.end() ? QString() : it->second;
}

QString TReportNames::Sub(int r2id)
{
    load();
    const auto it = m_sub.find(r2id);
    return it == m_sub.end() ? QString() : it->second;
}

QString TReportNames::Category(int mcode, bool *found)
{
    load();
    const auto it = m_category.find(mcode);
    // Tells an unknown code from a category whose stored name is empty; both return an empty
    // string.
    if (found)
        *found = it != m_category.end();
    return it == m_category.end() ? QString() : it->second;
}

QString TReportNames::Activity(int r1id, int r2id, bool bracketed)
{
    QString text = Main(r1id);
    // With main "A" and sub "B" the result is "A [B]" or "A - B"; a sub-activity of 0 gives "A"
    // alone.
    if (r2id != 0) {
        if (bracketed)
            text += QStringLiteral(" [") + Sub(r2id) + QLatin1Char(']');
        else
            text += QStringLiteral(" - ") + Sub(r2id);
    }
    return text;
}

void ActivityLine(TPrintControl &pc, TReportNames &names, int r1id, int r2id, int column,
                  bool bracketed)
{
    pc.PrintColumnArray({column}, {baLeft}, {names.Activity(r1id, r2id, bracketed)});
}

void CategoryLine(TPrintControl &pc, TReportNames &names, const YearSettings &settings,
                  int mcode, int column)
{
    // The two categories named in the year's settings get no line, nor does a code without a name
    // entry. Nothing is printed then, so the current Y stays where it was.
    if (mcode == settings.Reward || mcode == settings.Insure)
        return;
    bool found = false;
    const QString name = names.Category(mcode, &found);
    if (found)
        pc.PrintColumnArray({column}, {baLeft}, {name});
}

// ---- ruled tables --------------------------------------------------------------------

namespace {

double room(const TPrintControl &pc)
{
    return pc.RightLimit() - pc.LeftMargin();
}

} // namespace

void CreateFittedColumns(TPrintControl &pc, const std::vector<double> &widths)
{
    double total = 0;
    for (double w : widths)
        total += w;
    const double available = room(pc);
    // The tolerance keeps widths that add up to exactly the available room from being scaled over
    // a floating-point remainder.
    if (total <= available + 1e-9) {
        pc.CreateColumns(widths);
        return;
    }
    // Scaled a hair below the room so that rounding to device pixels stays inside.
    const double factor = (available - 0.001) / total;
    // All columns shrink by the same factor, which keeps their proportions: widths totalling 8
    // inches in a room of 7.5 are multiplied by 7.499 / 8, so a 2-inch column becomes about 1.875.
    std::vector<double> scaled;
    scaled.reserve(widths.size());
    for (double w : widths)
        scaled.push_back(w * factor);
    pc.CreateColumns(scaled);
}

double FittedWidth(const TPrintControl &pc, double width)
{
    return std::min(width, room(pc) - 0.001);
}

namespace {

// The width PrintColumnArray gives a cell's text.
double cellWidth(const TPrintControl &pc, int column, TBoxAlign align)
{
    // A right-aligned cell loses 0.05 inch to its margin, so a one-inch column leaves 0.95 for an
    // amount.
    return pc.ColumnRight(column) - pc.ColumnLeft(column) - (align == baRight ? 0.05 : 0);
}

bool fits(const TPrintControl &pc, const QString &text, double width)
{
    return pc.PlainTextWidth(text) <= width - 0.005;   // a hair for rounding to pixels
}

// A left-aligned text starts 0.03 inch inside its column and is given the column's width:
// one line nearly as wide as the column would reach over the rule on its right. Such a
// text is wrapped within the room left of the rule instead.
constexpr double kTextInset = 0.03;

bool overRule(const TPrintControl &pc, const QString &text, int column, TBoxAlign align)
{
    // In a one-inch column this catches left-aligned texts wider than 0.965 and up to 1.01 inch.
    // Shorter ones end before the rule, and longer ones are left to the ordinary printing.
    const double width = cellWidth(pc, column, align);
    return align == baLeft && !text.isEmpty() && column <= pc.ColumnCount()
        && pc.PlainTextWidth(text) <= width + 0.01 && !fits(pc, text, width - kTextInset);
}

void printTableRow(TPrintControl &pc, const std::vector<int> &columns, const std::vector<TBoxAlign> &aligns,
                   const QStringList &texts);

} // namespace

void PrintTableRow(TPrintControl &pc, const std::vector<int> &columns, const std::vector<TBoxAlign> &aligns,
                   const QStringList &texts)
{
    // Holds the indexes of cells that need the narrower wrapping. Lists of different lengths skip
    // the measuring, which would index past the shorter one, and go on to PrintColumnArray, which
    // raises the error.
    std::vector<size_t> wrapped;
    if (columns.size() == aligns.size() && aligns.size() == size_t(texts.size())) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (overRule(pc, texts[int(i)], columns[i], aligns[i]))
                wrapped.push_back(i);
        }
    }
    if (wrapped.empty()) {
        printTableRow(pc, columns, aligns, texts);
        return;
    }
    const double top = pc.GetY();
    QStringList rest = texts;
    // The texts are blanked rather than removed, so the remaining cells keep their places against
    // the columns and alignments.
    for (size_t i : wrapped)
        rest[int(i)].clear();
    printTableRow(pc, columns, aligns, rest);
    double bottom = pc.GetY();
    // Each of these cells starts again from the row's top, and the lowest end of any cell becomes
    // the row's end.
    for (size_t i : wrapped) {
        pc.SetY(top);
        pc.WriteBox(texts[int(i)], baLeft, pc.ColumnLeft(columns[i]), top,
                    cellWidth(pc, columns[i], baLeft) - kTextInset, false);
        bottom = std::max(bottom, pc.GetY());
    }
    pc.SetY(bottom);
}

namespace {

void printTableRow(TPrintControl &pc, const std::vector<int> &columns, const std::vector<TBoxAlign> &aligns,
                   const QStringList &texts)
{
    // The amounts of a row: all of them go smaller together when one does not fit, so
    // a row never mixes sizes.
    std::vector<size_t> amounts;
    bool overflow = false;
    if (columns.size() == aligns.size() && aligns.size() == size_t(texts.size())) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (aligns[i] == baRight && !texts[int(i)].isEmpty() && columns[i] <= pc.ColumnCount()) {
                amounts.push_back(i);
                overflow = overflow || !fits(pc, texts[int(i)], cellWidth(pc, columns[i], baRight));
            }
        }
    }
    if (!overflow) {
        pc.PrintColumnArray(columns, aligns, texts);   // also raises on lists that do not match
        return;
    }
    // The other cells are split off and printed first, while the normal font is still set; only
    // the amounts are printed smaller.
    std::vector<int> restColumns;
    std::vector<TBoxAlign> restAligns;
    QStringList restTexts;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (std::find(amounts.begin(), amounts.end(), i) != amounts.end())
            continue;
        restColumns.push_back(columns[i]);
        restAligns.push_back(aligns[i]);
        restTexts << texts[int(i)];
    }
    const double top = pc.GetY();
    const double lineHeight = pc.LineHeight();
    pc.PrintColumnArray(restColumns, restAligns, restTexts);
    // At least one full line is kept, since the remaining cells may all be empty or there may be
    // none.
    double bottom = std::max(pc.GetY(), top + lineHeight);

    const TFontDesc font = pc.Font();
    const auto allFit = [&] {
        for (size_t i : amounts) {
            if (!fits(pc, texts[int(i)], cellWidth(pc, columns[i], baRight)))
                return false;
        }
        return true;
    };
    // The size goes down a point at a time until all amounts fit. It stops at 5, where they are
    // printed whether they fit or not.
    int size = int(font.size);
    while (size > 5) {
        pc.SetFont(font.family, --size, font.style, font.color);
        if (allFit())
            break;
    }
    // Lowered so that the smaller text stands on the same line as its neighbours.
    const double y = top + (lineHeight - pc.LineHeight()) * 0.8;
    // With line heights of 0.25 and 0.20 the amounts start 0.04 below the row's top. Y is set anew
    // for each one, so that printing one does not push the next further down.
    for (size_t i : amounts) {
        pc.SetY(y);
        pc.PrintColumnArray({columns[i]}, {baRight}, {texts[int(i)]});
    }
    pc.SetFont(font.family, int(font.size), font.style, font.color);
    // The row ends under its tallest normal cell, not where the smaller amounts left off.
    pc.SetY(bottom);
}

} // namespace

double RowHeight(const TPrintControl &pc, const std::vector<int> &columns,
                 const std::vector<TBoxAlign> &aligns, const QStringList &texts)
{
    // The rows WriteBox gives each cell; an amount keeps to one line.
    int rows = 0;
    // Nothing is drawn here, and lists of different lengths are measured only as far as the
    // shortest. A row whose cells are all empty has height 0.
    const size_t n = std::min({columns.size(), aligns.size(), size_t(texts.size())});
    for (size_t i = 0; i < n; ++i) {
        const QString &text = texts[int(i)];
        if (text.isEmpty())
            continue;
        // Takes off the same inset as PrintTableRow does; otherwise a text that wraps to two rows
        // there would be counted as one here, and a page-break test would come out too low.
        const double width = cellWidth(pc, columns[i], aligns[i]) - (overRule(pc, text, columns[i], aligns[i]) ? kTextInset : 0);
        rows = std::max(rows, aligns[i] == baRight ? 1 : pc.WrappedRows(text, width));
    }
    return rows * pc.LineHeight();
}

QStringList PackWords(const TPrintControl &pc, const QStringList &words, double width)
{
    QStringList lines;
    for (const QString &word : words) {
        // Words are joined without a separator, so any space between them must be part of the
        // words. A word wider than the width still gets a line of its own and is not split.
        if (!lines.isEmpty() && fits(pc, lines.last() + word, width))
            lines.last() += word;
        else
            lines << word;
    }
    return lines;
}

double PageLimit(const TPrintControl &pc)
{
    // New rows stop one top margin's height above the bottom limit.
    return pc.BottomLimit() - pc.TopMargin();
}

// With a page limit of 10.5 and a bottom limit of 11, a row 0.25 high at Y 10.4 still goes on the
// page, one 0.7 high does not, and at Y 10.5 the page is full for a row of any height.
bool PageFull(const TPrintControl &pc, double rowHeight)
{
    // The room under the last row that still starts above the page limit is there for
    // the closing rules and a total; a row taller than that room goes on too.
    return pc.GetY() >= PageLimit(pc) || pc.GetY() + rowHeight > pc.BottomLimit();
}

void NewReportPage(TPrintControl &pc, double top)
{
    pc.NewPage();
    // The given top can only move the start down; it never goes above where the new page begins.
    pc.SetY(std::max(pc.GetY(), top));
}

void RuleAcross(TPrintControl &pc, double y, int from, int to)
{
    // A last column of 0 or less stands for the table's last column.
    if (to <= 0)
        to = pc.ColumnCount();
    pc.DrawLine(1, pc.ColumnLeft(from), y, pc.ColumnRight(to), y);
}

double TableHead(TPrintControl &pc, const QStringList &captions)
{
    const double top = pc.GetY();
    RuleAcross(pc, top, 1, int(captions.size()));
    std::vector<int> columns;
    std::vector<TBoxAlign> aligns;
    for (int i = 1; i <= captions.size(); ++i) {
        columns.push_back(i);
        aligns.push_back(baCenter);
    }
    // The captions may wrap, so the vertical rules are drawn afterwards, from the saved top down.
    pc.PrintColumnArray(columns, aligns, captions);
    return pc.DrawColumnLines(1, int(captions.size()), top, true);
}

double GroupedTableHead(TPrintControl &pc, const QStringList &captions, const std::vector<THeadGroup> &groups)
{
    const int n = int(captions.size());
    // The head is two lines high. At top 1.0 with a line height of 0.25, group captions stand at
    // 1.0, the captions under them at 1.25, and ungrouped ones at 1.125, midway; the head ends at
    // 1.5.
    const double top = pc.GetY(), lh = pc.LineHeight(), middle = top + lh, bottom = middle + lh;
    const auto groupOf = [&](int c) -> const THeadGroup * {
        for (const THeadGroup &g : groups)
            if (c >= g.from && c <= g.to)
                return &g;
        return nullptr;
    };
    const auto box = [&](int from, int to, double y, const QString &text) {
        pc.WriteBox(text, baCenter, pc.ColumnLeft(from), y, pc.ColumnRight(to) - pc.ColumnLeft(from), true);
    };
    RuleAcross(pc, top, 1, n);
    for (const THeadGroup &g : groups) {
        box(g.from, g.to, top, g.caption);
        RuleAcross(pc, middle, g.from, g.to);
    }
    for (int c = 1; c <= n; ++c)
        box(c, c, groupOf(c) ? middle : top + lh / 2, captions[c - 1]);
    pc.DrawLine(1, pc.ColumnLeft(1), top, pc.ColumnLeft(1), bottom);
    for (int c = 1; c <= n; ++c) {
        const THeadGroup *g = groupOf(c);
        // Inside a group the rule starts below the group's caption; the group's last column and
        // ungrouped columns get it at full height. For a group over columns 3 and 4, the right
        // edge of 3 starts at the middle and that of 4 at the top.
        pc.DrawLine(1, pc.ColumnRight(c), g && c < g->to ? middle : top, pc.ColumnRight(c), bottom);
    }
    RuleAcross(pc, bottom, 1, n);
    // Set explicitly because the boxes were written at several heights, and the body must start at
    // the closing rule.
    pc.SetY(bottom);
    return bottom;
}

void StartReportProgress(ProgressSink *progress, const QString &caption, size_t steps)
{
    // A report may run without a progress display, so both progress functions accept a null sink
    // and do nothing.
    if (!progress)
        return;
    progress->setTitle(caption);
    progress->setMax(int(steps));
}

void StepReportProgress(ProgressSink *progress)
{
    if (progress)
        progress->step();
}
