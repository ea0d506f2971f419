#include "changelogreport.h"

#include "changelogread.h"
#include "datfrm.h"
#include "ledgerwrite.h"
#include "reportparts.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace {

// The extra indent of the lines a wrapped text goes on in.
const QString kGoOn = QStringLiteral("    ");

bool fitsIn(const TPrintControl &pc, const QString &text, double width)
{
    return pc.PlainTextWidth(text) <= width;
}

// The pieces of a text between its break opportunities: words (Thai ones as the
// toolkit's line breaker finds them) with the spaces after them.
QStringList breakPieces(const QString &text)
{
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        pieces << text.mid(from, at - from);
        from = at;
    }
    if (from < text.size())
        pieces << text.mid(from);
    return pieces;
}

// A piece wider than a line, cut between letters (a Thai mark stays with its letter).
QStringList cutPiece(const TPrintControl &pc, const QString &piece, double width)
{
    QStringList lines{QString()};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
    qsizetype from = 0;
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        const QString letter = piece.mid(from, at - from);
        from = at;
        if (!lines.last().isEmpty() && !fitsIn(pc, lines.last() + letter, width))
            lines << QString();
        lines.last() += letter;
    }
    return lines;
}

// The room a left-aligned cell gives its text: WriteBox starts it a little inside the
// column, and it keeps clear of the rule on the right.
double textRoom(const TPrintControl &pc, int column)
{
    return pc.ColumnRight(column) - pc.ColumnLeft(column) - 0.12;
}

struct Row {
    std::vector<QStringList> cells;   // the lines of each column
    int lines() const
    {
        int n = 0;
        for (const QStringList &c : cells)
            n = std::max(n, int(c.size()));
        return n;
    }
};

const std::vector<int> kColumns{1, 2, 3, 4, 5, 6};
const std::vector<TBoxAlign> kAligns{baCenter, baLeft, baLeft, baLeft, baLeft, baLeft};

QStringList wrapAll(const TPrintControl &pc, const QStringList &lines, int column)
{
    QStringList out;
    for (const QString &line : lines)
        out += WrapReportLine(pc, line, textRoom(pc, column));
    return out;
}

Row rowOf(const TPrintControl &pc, const ChangeLogRow &r)
{
    Row row;
    row.cells.push_back({QString::number(r.id)});
    row.cells.push_back(wrapAll(pc, {ChangeLogDateText(r.at), ChangeLogTimeText(r.at)}, 2));
    row.cells.push_back(wrapAll(pc, ChangeLogWhoLines(r), 3));
    row.cells.push_back(wrapAll(pc, {r.operation}, 4));
    row.cells.push_back(wrapAll(pc, {r.touched}, 5));
    row.cells.push_back(wrapAll(pc, ChangeLogDetailLines(r, KindLogNameOf), 6));
    return row;
}

// The table over as many pages as it takes, its head on each.
class LogTable {
public:
    LogTable(TPrintControl &pc, const TDatFrm &dat) : m_pc(pc), m_dat(dat) {}

    void Start()
    {
        const double top = m_pc.GetY();
        SetReportFont(m_pc, m_dat, 14, fsBold);
        m_bodyTop = TableHead(m_pc, {QStringLiteral("ลำดับ"), QStringLiteral("วันเวลา"), QStringLiteral("เครื่อง/ผู้ใช้"),
                                     QStringLiteral("การดำเนินการ"), QStringLiteral("รายการที่เกี่ยวข้อง"),
                                     QStringLiteral("รายละเอียด")});
        SetReportFont(m_pc, m_dat, 14, fsPlain);
        // the lines of a continued page, whose head stands at the top under the page number
        if (m_pageLines < 0)
            m_pageLines = linesBelow(kContinuedTop + m_bodyTop - top);
    }

    void Print(const Row &row)
    {
        const int n = row.lines();
        int done = 0;
        bool fresh = false;   // on a page begun for this row
        while (done < n) {
            int room = m_pc.GetY() >= PageLimit(m_pc) ? 0 : linesBelow(m_pc.GetY());
            // a row that fits on a page is never split: it goes on the next page whole
            if (done == 0 && n > room && n <= m_pageLines && !fresh)
                room = 0;
            if (room <= 0 && !fresh) {
                Break();
                fresh = true;
                continue;
            }
            room = std::max(room, 1);
            fresh = false;
            const int take = std::min(room, n - done);
            for (int i = done; i < done + take; ++i)
                printLine(row, i, i == done && done > 0);
            done += take;
            if (done < n)
                Break();
        }
        RuleAcross(m_pc, m_pc.GetY());
    }

    void Close() { m_pc.DrawColumnLines(1, int(kColumns.size()), m_bodyTop, true); }

private:
    int linesBelow(double y) const
    {
        return int(std::floor((m_pc.BottomLimit() - y) / m_pc.LineHeight() + 1e-6));
    }

    // Line i of the row; a row continued from the page before names itself again.
    void printLine(const Row &row, int i, bool continued)
    {
        const double y = m_pc.GetY();
        QStringList texts;
        for (size_t c = 0; c < row.cells.size(); ++c)
            texts << (continued && c == 0 ? row.cells[0].value(0) : row.cells[c].value(i));
        m_pc.PrintColumnArray(kColumns, kAligns, texts);
        m_pc.SetY(y + m_pc.LineHeight());
    }

    void Break()
    {
        Close();
        NewReportPage(m_pc, kContinuedTop);
        Start();
    }

    static constexpr double kContinuedTop = 1.0;

    TPrintControl &m_pc;
    const TDatFrm &m_dat;
    double m_bodyTop = 0;
    int m_pageLines = -1;
};

}  // namespace

QStringList WrapReportLine(const TPrintControl &pc, const QString &text, double width)
{
    if (fitsIn(pc, text, width))
        return {text};
    qsizetype indentLength = 0;
    while (indentLength < text.size() && text[indentLength] == QLatin1Char(' '))
        ++indentLength;
    const QString indent = text.left(indentLength);
    const double room = width - pc.PlainTextWidth(indent + kGoOn);
    const auto chopped = [](QString s) {
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s;
    };
    QStringList lines;
    QString line;
    for (const QString &piece : breakPieces(text.mid(indentLength))) {
        if (fitsIn(pc, line + chopped(piece), room)) {
            line += piece;
            continue;
        }
        if (!chopped(line).isEmpty())
            lines << chopped(line);
        line.clear();
        if (fitsIn(pc, chopped(piece), room)) {
            line = piece;
            continue;
        }
        // a piece wider than a whole line is cut between letters
        const QStringList cut = cutPiece(pc, chopped(piece), room);
        for (int i = 0; i + 1 < cut.size(); ++i)
            lines << cut[i];
        line = cut.last();
    }
    if (!chopped(line).isEmpty())
        lines << chopped(line);
    // the lines that go on stand further in than the line they go on from
    for (int i = 0; i < lines.size(); ++i)
        lines[i].prepend(i == 0 ? indent : indent + kGoOn);
    return lines;
}

void BuildChangeLogReport(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress)
{
    TDataUtil &db = dat.Util();
    ChangeLogFilter filter;
    filter.from = params.StartDate;
    filter.to = params.EndDate;
    const std::vector<ChangeLogRow> rows = ReadChangeLog(db, filter);
    const QString title = ReportKindOf(22).title;
    StartReportProgress(progress, title, rows.size());

    ReportHeader(pc, params, dat, title, true);
    CreateFittedColumns(pc, {0.55, 1.05, 1.3, 1.7, 1.1, 5.0});
    LogTable table(pc, dat);
    table.Start();
    if (rows.empty()) {
        Row none;
        none.cells = {{}, {}, {}, {}, {}, wrapAll(pc, {QStringLiteral("ไม่มีการเปลี่ยนแปลงข้อมูลในช่วงวันที่นี้")}, 6)};
        table.Print(none);
    }
    for (const ChangeLogRow &r : rows) {
        table.Print(rowOf(pc, r));
        StepReportProgress(progress);
    }
    table.Close();

    // the count and the chain under the table, on this page when they fit
    const QStringList faults = CheckChangeLog(db);
    QStringList closing{QStringLiteral("รวมการเปลี่ยนแปลง %1 รายการ").arg(rows.size())};
    if (faults.isEmpty())
        closing << QStringLiteral("ตรวจสอบความต่อเนื่องของบันทึกการเปลี่ยนแปลงทั้งปีแล้ว ไม่พบการแก้ไข ลบ หรือเพิ่มจากภายนอกโปรแกรม");
    else
        closing << QStringLiteral("ตรวจสอบความต่อเนื่องของบันทึกการเปลี่ยนแปลงทั้งปีแล้ว พบ %1 จุดที่ผิดปกติ:").arg(faults.size()) << faults;
    closing << ChangeLogTagLegend();
    const double width = pc.RightLimit() - pc.LeftMargin() - 0.1;
    QStringList lines;
    for (const QString &c : closing)
        lines += WrapReportLine(pc, c, width);
    pc.NewLine();
    for (const QString &l : lines) {
        if (pc.GetY() + pc.LineHeight() > pc.BottomLimit())
            NewReportPage(pc);
        pc.WriteText(l, pc.LeftMargin(), pc.GetY());
        pc.NewLine();
    }
}
