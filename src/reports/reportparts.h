#pragma once
// Pieces every report builder shares: the title block, activity and category cells, the
// money text, columns that fit the paper, and the page-full test of ruled tables.

#include "amount.h"
#include "printcontrol.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

class ProgressSink;
class TDatFrm;
class TDataUtil;
struct ReportParams;
struct YearSettings;

// A builder's progress: the caption and the number of steps, then one step at a time
// (nothing without a sink).
void StartReportProgress(ProgressSink *progress, const QString &caption, size_t steps);
void StepReportProgress(ProgressSink *progress);

// Splits rows in date order (each with a QDate `date`) into months: a new Month (its
// Gregorian year and month, the index of its first row) where a row's month differs from
// the one before, then add(month, row) for every row, the month's count already raised.
template <typename Month, typename Row, typename Add>
void GroupByMonth(const std::vector<Row> &rows, std::vector<Month> &months, Add add)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const QDate &d = rows[i].date;
        if (months.empty() || months.back().year != d.year() || months.back().month != d.month()) {
            Month m;
            m.year = d.year();
            m.month = d.month();
            m.first = i;
            months.push_back(m);
        }
        ++months.back().count;
        add(months.back(), rows[i]);
    }
}

// The report font (setting Print/Font) at a size and style, black.
void SetReportFont(TPrintControl &pc, const TDatFrm &dat, int size, uint8_t style);

// The title block: title and fiscal year, the period when asked for, unit and parent
// agency, in 16 point bold; leaves the font at 14 point bold. Returns the current Y.
double ReportHeader(TPrintControl &pc, const ReportParams &params, const TDatFrm &dat,
                    const QString &title, bool withPeriod);
// "ระหว่างวันที่  <start>  ถึงวันที่  <end>", or "ประจำวันที่  <start>" when they are equal.
QString PeriodText(const QDate &start, const QDate &end);

// Names of activities and expense categories, read once per report.
class TReportNames {
public:
    explicit TReportNames(TDataUtil &db) : m_db(db) {}
    QString Main(int r1id);
    QString Sub(int r2id);
    QString Category(int mcode, bool *found = nullptr);
    // The main activity's name, with the sub-activity's as "main [sub]" (bracketed) or
    // "main - sub" when r2id is not 0.
    QString Activity(int r1id, int r2id, bool bracketed);

private:
    void load();

    TDataUtil &m_db;
    bool m_loaded = false;
    std::map<int, QString> m_main, m_sub, m_category;
};

// One left-aligned cell in column holding the activity's name.
void ActivityLine(TPrintControl &pc, TReportNames &names, int r1id, int r2id, int column,
                  bool bracketed);
// One left-aligned cell in column holding the expense category's name; nothing for the
// state-revenue or guarantee activity's ID or a category that does not exist.
void CategoryLine(TPrintControl &pc, TReportNames &names, const YearSettings &settings,
                  int mcode, int column);

// ---- ruled tables -------------------------------------------------------------------

// CreateColumns with the widths scaled down, all by one factor, when the table is wider
// than the room between the margins (tables laid out for letter paper on A4).
void CreateFittedColumns(TPrintControl &pc, const std::vector<double> &widths);
// A width no wider than the room between the margins.
double FittedWidth(const TPrintControl &pc, double width);
// PrintColumnArray for table rows, whose right-aligned cells are amounts: an amount is
// never wrapped or cut off. When one is wider than its cell, every amount of the row is
// written in the largest smaller size of the font at which all of them fit, on the
// row's baseline.
void PrintTableRow(TPrintControl &pc, const std::vector<int> &columns, const std::vector<TBoxAlign> &aligns,
                   const QStringList &texts);
// The height a PrintTableRow row of these cells takes with the current font.
double RowHeight(const TPrintControl &pc, const std::vector<int> &columns,
                 const std::vector<TBoxAlign> &aligns, const QStringList &texts);
// The words packed into lines no wider than width with the current font, breaking only
// between words (Thai runs no spaces: the caller gives the words); a word wider than a
// line stands on a line of its own.
QStringList PackWords(const TPrintControl &pc, const QStringList &words, double width);
// BottomLimit - TopMargin: tables break before a row that starts at or below it.
double PageLimit(const TPrintControl &pc);
// True when the next row, rowHeight high, must go on a new page: it would start at or
// below the page limit, or end below the bottom margin.
bool PageFull(const TPrintControl &pc, double rowHeight);
// A new page whose content starts at top (inches from the paper's top edge), by default
// below the page number on the top margin line. A report that repeats its whole head
// (title and table head) gives the top margin, so that its continued pages stand as its
// first page does; a table continued under its head alone starts where it started on
// the first page.
void NewReportPage(TPrintControl &pc, double top = 1.0);
// A rule across columns from..to at y.
void RuleAcross(TPrintControl &pc, double y, int from = 1, int to = 0);
// A table head row: a rule across the top, the captions centred, the column rules closed
// with a bottom rule. Returns the Y where the body starts.
double TableHead(TPrintControl &pc, const QStringList &captions);

// A caption over the columns from..to of a two-row table head.
struct THeadGroup {
    int from, to;
    QString caption;
};
// A two-row table head over the current columns: each group's caption over its columns
// on the first row, their own captions on the second; the captions of the other columns
// span both rows. Rules around every cell; returns the Y where the body starts.
double GroupedTableHead(TPrintControl &pc, const QStringList &captions, const std::vector<THeadGroup> &groups);
