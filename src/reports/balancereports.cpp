/*
 * Prints balances as ruled tables: bank accounts, expense categories, activities, opening entries
 * and the cash taken into safekeeping. Each report reads its rows into memory first, then prints
 * them through RuledTable, which repeats the head on every page and decides where pages break.
 * Heights are measured before printing, so the columns and the font in force at the time of
 * measuring must be those used for the row. Totals are reserved with Ensure while the table is
 * still open, then the table is closed and the total is written under it. The last two reports
 * also plan their final rows ahead, so that a total or a signature block does not stand alone.
 */
#include "balancereports.h"

#include "dailybalance.h"
#include "datfrm.h"
#include "entrykinds.h"
#include "format.h"
#include "progress.h"
#include "reportparts.h"

#include <algorithm>
#include <functional>

namespace {

QString kindTitle(int kind)
{
    return ReportKindOf(kind).title;
}

// A ruled table over several pages: the head is written on every page, and a row that
// does not fit closes the column rules with a bottom rule and goes on a new page.
class RuledTable {
public:
    // The head is a callback that is run once per page. It must leave the body font set, because
    // the rows are printed in whatever font is current.
    RuledTable(TPrintControl &pc, int columns, std::function<void()> head)
        : m_pc(pc), m_columns(columns), m_head(std::move(head))
    {
    }
    void Start()
    {
        // Remembers where the table began on the first page only; later calls find the value set
        // and keep it. Titles above the table are therefore not repeated, but their room stays
        // free on the following pages.
        if (m_firstTop < 0)
            m_firstTop = m_pc.GetY();
        m_head();
        // Taken after the head is written, so the column lines drawn by Close cover the body only.
        m_bodyTop = m_pc.GetY();
    }
    // Makes room for the next rowHeight inches; dropBeforeClose moves the closing rule
    // a little below the last row. The total under a table may use the room below the
    // page limit, down to the bottom margin.
    void Ensure(double rowHeight, double dropBeforeClose = 0, bool total = false)
    {
        // An ordinary row must satisfy PageFull, whereas a total may go down to the bottom limit.
        // With the bottom limit at 10 inches, a total of 0.3 still fits at 9.7 but not at 9.8.
        if (total ? m_pc.GetY() + rowHeight <= m_pc.BottomLimit() : !PageFull(m_pc, rowHeight))
            return;
        Break(dropBeforeClose);
    }
    // Closes the table on this page and goes on under its head on the next.
    void Break(double dropBeforeClose = 0)
    {
        const TFontDesc font = m_pc.Font();   // the head writes in its own
        m_pc.SetY(m_pc.GetY() + dropBeforeClose);
        // The order matters: the lines are drawn on the old page with its body top, and Start then
        // sets the top for the new one.
        Close();
        // Continued where the head began on the first page.
        NewReportPage(m_pc, m_firstTop);
        Start();
        // Without this a break among rows in italics would continue them in the font the head
        // leaves behind.
        m_pc.SetFont(font.family, int(font.size), font.style, font.color);
    }
    // The font must be chosen before the call: the height is measured and the row printed in the
    // current one, and Break brings it back after a new head.
    void Row(const std::vector<int> &columns, const std::vector<TBoxAlign> &aligns, const QStringList &texts)
    {
        Ensure(RowHeight(m_pc, columns, aligns, texts));
        PrintTableRow(m_pc, columns, aligns, texts);
    }
    // Draws the lines from the body top down to the current line, so it belongs after the last row
    // and before anything printed under the table.
    void Close() { m_pc.DrawColumnLines(1, m_columns, m_bodyTop, true); }
    double BodyTop() const { return m_bodyTop; }

private:
    TPrintControl &m_pc;
    int m_columns;
    std::function<void()> m_head;
    double m_bodyTop = 0;
    // Negative until the first Start, which marks that no position has been recorded yet.
    double m_firstTop = -1;
};

// Whether rows of these heights, from the current line on, all go on this page (each
// starting where Ensure lets a row start) with `below` inches under the last of them
// above the bottom limit.
bool RowsFit(const TPrintControl &pc, const std::vector<double> &heights, double below)
{
    // Steps through the rows without printing. From 9.0 inches, two rows of 0.3 end at 9.6; with a
    // bottom limit of 10, 0.3 inches below them still fit and 0.5 do not. A row must also start
    // above the page limit, even if its height would fit. An empty list checks only the room
    // below.
    double y = pc.GetY();
    for (double h : heights) {
        if (y >= PageLimit(pc) || y + h > pc.BottomLimit())
            return false;
        y += h;
    }
    return y + below <= pc.BottomLimit();
}

// The bold total row under a closed table, its amount cells boxed.
void TotalRow(TPrintControl &pc, const TDatFrm &dat, int size, const std::vector<int> &columns,
              const std::vector<TBoxAlign> &aligns, const QStringList &texts, int boxFrom, int boxTo)
{
    // Callers reserve the room with Ensure and close the table first, as no page break is checked
    // here. The plain font is set again at the end.
    SetReportFont(pc, dat, size, fsBold);
    // The top is noted before the row is printed so that the box encloses the whole row, however
    // many lines it takes.
    const double top = pc.GetY();
    PrintTableRow(pc, columns, aligns, texts);
    SetReportFont(pc, dat, size, fsPlain);
    pc.DrawColumnLines(boxFrom, boxTo, top, true);
}

// Serves for main and sub-activities alike, and in the balance summary also as the holder of the
// grand total. r1id is the main activity it belongs to, which for a main activity is its own ID.
struct Activity {
    int id = 0;
    int r1id = 0;
    QString name;
    Amount cash, bank, goven;
};

std::vector<Activity> readMains(TDataUtil &db)
{
    std::vector<Activity> out;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, RNAME, CASH, BANK, GOVEN FROM TB_REGIS1 ORDER BY ID ASC"));
    while (q.next()) {
        Activity a;
        a.id = a.r1id = q.value(0).toInt();
        a.name = q.value(1).toString().trimmed();
        a.cash = AmountFromDb(q.value(2));
        a.bank = AmountFromDb(q.value(3));
        a.goven = AmountFromDb(q.value(4));
        out.push_back(a);
    }
    return out;
}

// Sub-activities by main activity, each list in ID order.
std::map<int, std::vector<Activity>> readSubs(TDataUtil &db)
{
    // A main activity without sub-activities gets no key at all, so callers use find to tell the
    // two cases apart. Looking it up with [] would add an empty list.
    std::map<int, std::vector<Activity>> out;
    QSqlQuery q = db.OpenQuery(
        QStringLiteral("SELECT ID, R1ID, RNAME, CASH, BANK, GOVEN FROM TB_REGIS2 ORDER BY R1ID ASC, ID ASC"));
    while (q.next()) {
        Activity a;
        a.id = q.value(0).toInt();
        a.r1id = q.value(1).toInt();
        a.name = q.value(2).toString().trimmed();
        a.cash = AmountFromDb(q.value(3));
        a.bank = AmountFromDb(q.value(4));
        a.goven = AmountFromDb(q.value(5));
        out[a.r1id].push_back(a);
    }
    return out;
}

} // namespace

// ---- kind 0: bank account balances ------------------------------------------------------

void BuildBankBalances(TPrintControl &pc, const ReportParams &params, TDatFrm &dat,
                       ProgressSink *progress)
{
    struct Account {
        QString bacc, bname;
        Amount balance;
    };
    // Read completely before printing, since the progress display needs the number of rows at the
    // start.
    std::vector<Account> accounts;
    QSqlQuery q = dat.Util().OpenQuery(QStringLiteral("SELECT BACC, BNAME, BALANCE FROM TB_BANK ORDER BY ID ASC"));
    while (q.next())
        accounts.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), AmountFromDb(q.value(2))});
    StartReportProgress(progress, QStringLiteral("สรุปบัญชีธนาคาร"), accounts.size());

    ReportHeader(pc, params, dat, kindTitle(0), false);
    CreateFittedColumns(pc, {1.5, 3, 1.5, 1.3});
    // The callback keeps references to the printer and the settings and is run again at each page
    // break, so the table must not outlive them.
    RuledTable table(pc, 4, [&] {
        SetReportFont(pc, dat, 14, fsBold);
        TableHead(pc, {QStringLiteral("เลขบัญชีธนาคาร"), QStringLiteral("ชื่อบัญชีธนาคาร"),
                       QStringLiteral("ยอดคงเหลือ"), QStringLiteral("หมายเหตุ")});
        SetReportFont(pc, dat, 14, fsPlain);
    });
    table.Start();
    Amount total;
    for (const Account &a : accounts) {
        table.Row({1, 2, 3}, {baCenter, baLeft, baRight}, {a.bacc, a.bname, MoneyText(a.balance)});
        total += a.balance;
        StepReportProgress(progress);
    }
    const QStringList totalTexts{QStringLiteral("รวมทั้งสิ้น"), MoneyText(total)};
    // Reserved while the table is open: if the total does not fit, the break closes this page and
    // repeats the head, and the total then stands under that head.
    table.Ensure(RowHeight(pc, {2, 3}, {baCenter, baRight}, totalTexts), 0, true);
    table.Close();
    TotalRow(pc, dat, 14, {2, 3}, {baCenter, baRight}, totalTexts, 3, 3);
}

// ---- kind 4: spending by expense category ----------------------------------------------

void BuildCategorySpending(TPrintControl &pc, const ReportParams &params, TDatFrm &dat,
                           ProgressSink *progress)
{
    struct Category {
        QString name;
        Amount balance;
    };
    // The amounts are the balances stored with the categories; no entries are summed here.
    std::vector<Category> categories;
    QSqlQuery q = dat.Util().OpenQuery(QStringLiteral("SELECT MNAME, BALANCE FROM TB_MATH ORDER BY ID ASC"));
    while (q.next())
        categories.push_back({q.value(0).toString().trimmed(), AmountFromDb(q.value(1))});

    ReportHeader(pc, params, dat, kindTitle(4), false);
    CreateFittedColumns(pc, {1, 3, 1.5, 1.8});
    // A list longer than a page goes on over further pages, each with the table head.
    RuledTable table(pc, 4, [&] {
        SetReportFont(pc, dat, 14, fsBold);
        TableHead(pc, {QStringLiteral("ที่"), QStringLiteral("ชื่อหมวดรายจ่าย"), QStringLiteral("จำนวนเงิน"),
                       QStringLiteral("หมายเหตุ")});
        // The body is set in 16 point under a 14 point head, and the total below is measured and
        // printed in 16 as well.
        SetReportFont(pc, dat, 16, fsPlain);
    });
    table.Start();
    StartReportProgress(progress, QStringLiteral("บัญชีสรุปรายจ่าย"), categories.size());
    Amount total;
    int n = 0;
    for (const Category &c : categories) {
        // The number is raised in the call itself, so the list runs from 1 without gaps in the
        // order of the category IDs.
        table.Row({1, 2, 3}, {baCenter, baLeft, baRight}, {QString::number(++n) + QLatin1Char('.'), c.name, MoneyText(c.balance)});
        total += c.balance;
        StepReportProgress(progress);
    }
    const QStringList totalTexts{QStringLiteral("รวมทั้งสิ้น"), MoneyText(total)};
    // Bold is chosen before measuring because TotalRow prints in bold, and bold text may need more
    // lines than plain.
    SetReportFont(pc, dat, 16, fsBold);
    table.Ensure(RowHeight(pc, {2, 3}, {baCenter, baRight}, totalTexts), 0, true);
    table.Close();
    TotalRow(pc, dat, 16, {2, 3}, {baCenter, baRight}, totalTexts, 3, 3);
}

// ---- kind 8: balance summary ---------------------------------------------------------

void BuildBalanceSummary(TPrintControl &pc, const ReportParams &params, TDatFrm &dat,
                         ProgressSink *progress)
{
    TDataUtil &db = dat.Util();
    // Main activities drive the report; the sub-activities are looked up by the ID of their main
    // activity, so one whose main activity is missing is not printed.
    const std::vector<Activity> mains = readMains(db);
    const std::map<int, std::vector<Activity>> subs = readSubs(db);
    StartReportProgress(progress, QStringLiteral("พิมพ์สรุปยอดเงินคงเหลือ"), mains.size());

    ReportHeader(pc, params, dat, kindTitle(8), false);
    CreateFittedColumns(pc, {3.2, 1, 1, 1, 1});
    RuledTable table(pc, 5, [&] {
        // The head stands at 1.25 inches on every page, or under the title block when
        // that ends lower.
        pc.SetY(std::max(pc.GetY(), 1.25));
        SetReportFont(pc, dat, 16, fsBold);
        TableHead(pc, {QStringLiteral("รายการ"), QStringLiteral("เงินสด"), QStringLiteral("ธนาคาร"),
                       QStringLiteral("ส่วนราชการ"), QStringLiteral("รวม")});
        SetReportFont(pc, dat, 14, fsPlain);
    });
    table.Start();

    // The last column is worked out here from the three balances, so it agrees with the figures
    // beside it on the line.
    const auto line = [&](const QString &caption, const Activity &a) {
        table.Row({1, 2, 3, 4, 5}, {baLeft, baRight, baRight, baRight, baRight},
                  {caption, MoneyText(a.cash), MoneyText(a.bank), MoneyText(a.goven),
                   MoneyText(a.cash + a.bank + a.goven)});
    };
    // Only main activities are added to the total. The sub-activity lines show detail, and adding
    // them as well would mix the two levels.
    Activity total;
    int n = 0;
    for (const Activity &main : mains) {
        ++n;
        line(QString::number(n) + QStringLiteral(".  ") + main.name, main);
        total.cash += main.cash;
        total.bank += main.bank;
        total.goven += main.goven;
        const auto it = subs.find(main.id);
        if (it != subs.end()) {
            // Set once for the whole group of sub-activities; a page break among them restores the
            // italics. The plain font comes back after the group, before the next main activity.
            SetReportFont(pc, dat, 14, fsItalic);
            int m = 0;
            for (const Activity &sub : it->second) {
                ++m;
                // Numbered within the main activity: the second sub-activity of the third main one
                // is 3.2.
                line(QStringLiteral("     %1.%2  ").arg(n).arg(m) + sub.name, sub);
            }
            SetReportFont(pc, dat, 14, fsPlain);
        }
        StepReportProgress(progress);
    }
    const QStringList totalTexts{QStringLiteral("รวมทั้งสิ้น"), MoneyText(total.cash), MoneyText(total.bank),
                                 MoneyText(total.goven), MoneyText(total.cash + total.bank + total.goven)};
    SetReportFont(pc, dat, 14, fsBold);
    // The total is measured in the bold font set just above, over the same five columns that
    // TotalRow prints.
    table.Ensure(RowHeight(pc, {1, 2, 3, 4, 5}, {baCenter, baRight, baRight, baRight, baRight}, totalTexts), 0, true);
    table.Close();
    TotalRow(pc, dat, 14, {1, 2, 3, 4, 5}, {baCenter, baRight, baRight, baRight, baRight}, totalTexts, 2, 5);
}

// ---- kind 10: opening entries ----------------------------------------------------------

namespace {

// The ID is kept beside the amounts because the bank movement belonging to the entry is found
// through it.
struct Opening {
    int id = 0;
    Amount cash, bank, goven;
};

// An empty result means that no account was found, and the caller turns it into a notice. If just
// one of the two values is null, the text is still built, with that side blank.
QString accountText(const QVariant &bacc, const QVariant &bname)
{
    if (bacc.isNull() && bname.isNull())
        return QString();   // the movement names an account that is gone
    return bacc.toString().trimmed() + QStringLiteral(" : ") + bname.toString().trimmed();
}

} // namespace

// Collects one opening entry per activity and the bank account it went to, builds and measures the
// rows, and only then prints them. Knowing the heights beforehand lets it choose the page break
// ahead of the last rows.
void BuildOpeningEntries(TPrintControl &pc, const ReportParams &params, TDatFrm &dat,
                         ProgressSink *progress)
{
    TDataUtil &db = dat.Util();
    const std::vector<Activity> mains = readMains(db);
    const std::map<int, std::vector<Activity>> subs = readSubs(db);

    // The first opening entry of every activity.
    std::map<std::pair<int, int>, Opening> openings;
    {
        // Sorted by date and then ID within an activity, so the first row met for a key is its
        // earliest opening entry.
        QSqlQuery q = db.OpenQuery(QStringLiteral(
            "SELECT R1ID, R2ID, ID, CASH, BANK, GOVEN FROM TB_BUDGET WHERE %1 "
            "ORDER BY R1ID ASC, R2ID ASC, BILLDATE ASC, ID ASC").arg(KindIsSql(EntryKind::OpeningEntry)));
        while (q.next()) {
            const std::pair<int, int> key(q.value(0).toInt(), q.value(1).toInt());
            // Later opening entries of the same activity are passed over; their amounts are not
            // added to the first.
            if (openings.count(key))
                continue;
            openings[key] = {q.value(2).toInt(), AmountFromDb(q.value(3)), AmountFromDb(q.value(4)),
                             AmountFromDb(q.value(5))};
        }
    }
    // The account of the bank movement each opening entry wrote (the first one).
    std::map<int, QString> linkedAccount;
    {
        // RESERV of a movement holds the ID of the entry that wrote it. The outer join keeps
        // movements whose account no longer exists, and these come out with null names.
        QSqlQuery q = db.OpenQuery(QStringLiteral(
            "SELECT d.RESERV, b.BACC, b.BNAME FROM TB_DEPOSIT d LEFT OUTER JOIN TB_BANK b ON d.BKID=b.ID "
            "WHERE d.RESERV IN (SELECT ID FROM TB_BUDGET WHERE %1) ORDER BY d.ID ASC").arg(KindIsSql(EntryKind::OpeningEntry)));
        while (q.next()) {
            const int entry = q.value(0).toInt();
            // The movements come in ID order, so the first one found for an entry stays.
            if (!linkedAccount.count(entry))
                linkedAccount[entry] = accountText(q.value(1), q.value(2));
        }
    }
    // Text for the account column: blank when the entry put no money in the bank, otherwise the
    // account or a notice that it was not found.
    const auto bankText = [&](int r1id, int r2id, const Opening &o) -> QString {
        if (o.bank <= Amount())
            return QString();
        QString text;
        // An entry with its own movement is settled here even when the account is gone: the text
        // is then empty and becomes the notice, and the activity's other movements are not
        // searched.
        const auto linked = linkedAccount.find(o.id);
        if (linked != linkedAccount.end()) {
            text = linked->second;
        } else {
            // An entry without a movement of its own: the activity's first movement.
            QSqlQuery q = db.OpenQuery(QStringLiteral(
                                           "SELECT b.BACC, b.BNAME FROM TB_DEPOSIT d LEFT OUTER JOIN TB_BANK b ON d.BKID=b.ID "
                                           "WHERE d.R1ID=? AND d.R2ID=? ORDER BY d.BILLDATE ASC, d.ID ASC"),
                                       {r1id, r2id});
            // Only the earliest movement is looked at. With none, the text stays empty and the
            // notice is shown.
            if (q.next())
                text = accountText(q.value(0), q.value(1));
        }
        return text.isEmpty() ? QStringLiteral("ไม่พบข้อมูล") : text;
    };

    StartReportProgress(progress, QStringLiteral("รายการเปิดบัญชี"), mains.size());
    ReportHeader(pc, params, dat, kindTitle(10), false);
    CreateFittedColumns(pc, {4.1, 1, 3.5, 1, 1});
    RuledTable table(pc, 5, [&] {
        SetReportFont(pc, dat, 14, fsBold);
        TableHead(pc, {QStringLiteral("กิจกรรมหลัก/กิจกรรมย่อย"), QStringLiteral("เงินสด"),
                       QStringLiteral("เลข : ชื่อบัญชีธนาคาร"), QStringLiteral("ธนาคาร"), QStringLiteral("ต้นสังกัด")});
        SetReportFont(pc, dat, 14, fsPlain);
    });
    table.Start();

    const std::vector<int> columns{1, 2, 3, 4, 5};
    const std::vector<TBoxAlign> aligns{baLeft, baRight, baLeft, baRight, baRight};
    const auto rowTexts = [&](const QString &name, int r1id, int r2id, const Opening &o) {
        return QStringList{name, MoneyText(o.cash), bankText(r1id, r2id, o), MoneyText(o.bank), MoneyText(o.goven)};
    };
    // The rows first, then the pages: the last rows of the table are kept together, so
    // that its last page never holds one row alone.
    struct Row {
        QString mainName;   // a main activity's line printed above its first sub-activity
        QStringList texts;
        double height = 0;
        double drop = 0;
    };
    // Filled after table.Start(), so the columns and the plain 14 point font are already in force
    // and the measured heights match what is printed later.
    std::vector<Row> rows;
    for (const Activity &main : mains) {
        const auto it = subs.find(main.id);
        // Without sub-activities the entry is filed under sub-activity 0. For a main activity that
        // has some, only their entries are looked up.
        if (it == subs.end()) {
            const auto o = openings.find({main.id, 0});
            if (o != openings.end()) {
                Row row;
                row.texts = rowTexts(main.name, main.id, 0, o->second);
                row.height = RowHeight(pc, columns, aligns, row.texts);
                // Lowers the closing rule a little if the page breaks before this row. Rows of
                // sub-activities keep 0.
                row.drop = 0.03;
                rows.push_back(row);
            }
        } else {
            // The main activity is named on the first sub-activity that has an opening entry, not
            // simply on the first in the list. If none has one, the name is not printed.
            bool named = false;
            for (const Activity &sub : it->second) {
                const auto o = openings.find({main.id, sub.id});
                if (o == openings.end())
                    continue;
                Row row;
                row.texts = rowTexts(QStringLiteral("     - ") + sub.name, main.id, sub.id, o->second);
                row.height = RowHeight(pc, columns, aligns, row.texts);
                if (!named) {   // the main activity's line stays with its first row
                    row.mainName = main.name;
                    // Adds the name line to the height, so that Ensure reserves both together: a
                    // name of 0.25 and a row of 0.25 need 0.5 inches.
                    row.height += RowHeight(pc, {1}, {baLeft}, {main.name});
                    named = true;
                }
                rows.push_back(row);
            }
        }
        StepReportProgress(progress);
    }
    // At most three, and no more than there are, so the subtraction below cannot go under zero;
    // with no rows both loops are skipped.
    const size_t keep = std::min<size_t>(3, rows.size());
    std::vector<double> lastRows;
    for (size_t i = rows.size() - keep; i < rows.size(); ++i)
        lastRows.push_back(rows[i].height);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        // With ten rows the test falls at index 7, where the last three begin; if they do not all
        // fit, they move to the next page together. Index 0 is left out, as a break there would
        // leave a head with no rows under it.
        if (i > 0 && i + keep == rows.size() && !RowsFit(pc, lastRows, 0.03))
            table.Break(row.drop);
        table.Ensure(row.height, row.drop);
        // The name is printed directly, without a check of its own: the room was reserved with the
        // row, and a break here would part the two.
        if (!row.mainName.isEmpty())
            pc.PrintColumnArray({1}, {baLeft}, {row.mainName});
        PrintTableRow(pc, columns, aligns, row.texts);
    }
    // The same 0.03 inches that RowsFit was given as the room below the last row.
    pc.SetY(pc.GetY() + 0.03);
    table.Close();
}

// ---- kind 12: record of cash taken into safekeeping -------------------------------------

std::map<std::pair<int, int>, Amount> CashAsOf(TDataUtil &db, const QString &dateKey)
{
    // Keeps only the cash out of the funds of each activity, under the same pair of main and
    // sub-activity ID.
    std::map<std::pair<int, int>, Amount> out;
    for (const auto &[key, funds] : FundsAsOf(db, dateKey))
        out[key] = funds.cash;
    return out;
}

// Returns a line for each main activity with cash, followed directly by the lines of its
// sub-activities. The record relies on this order for its numbering, and on r2id being 0 for main
// lines in order to add up the total.
std::vector<TCashLine> SafekeepingLines(TDataUtil &db, const QString &dateKey)
{
    const std::map<std::pair<int, int>, Amount> cash = CashAsOf(db, dateKey);
    const auto cashOf = [&](int r1, int r2) {
        const auto it = cash.find({r1, r2});
        // An activity that has no funds at that date counts as zero instead of being an error.
        return it == cash.end() ? Amount() : it->second;
    };
    const std::map<int, std::vector<Activity>> subs = readSubs(db);
    std::vector<TCashLine> lines;
    for (const Activity &main : readMains(db)) {
        const auto it = subs.find(main.id);
        if (it == subs.end()) {
            const Amount c = cashOf(main.id, 0);
            if (!c.isZero())
                lines.push_back({main.id, 0, main.name, c});
            continue;
        }
        // A main activity with sub-activities holds its money in them.
        TCashLine mainLine{main.id, 0, main.name, Amount()};
        std::vector<TCashLine> subLines;
        for (const Activity &sub : it->second) {
            const Amount c = cashOf(main.id, sub.id);
            // Added before the zero test, so the main line is the sum over all its sub-activities,
            // whether or not they get lines.
            mainLine.cash += c;
            if (!c.isZero())
                subLines.push_back({main.id, sub.id, sub.name, c});
        }
        // Both conditions are needed. Sub-activities with 100 and -100 add up to zero, yet their
        // lines must be shown under the main line; the group is left out only when no sub-activity
        // has cash.
        if (mainLine.cash.isZero() && subLines.empty())
            continue;
        lines.push_back(mainLine);
        lines.insert(lines.end(), subLines.begin(), subLines.end());
    }
    return lines;
}

// Measures everything before the first row is printed: the rows, the total with its words, and the
// signature block. These heights decide where the table breaks, so the columns and fonts are
// switched several times for measuring and set back before printing.
void BuildSafekeepingRecord(TPrintControl &pc, const ReportParams &params, TDatFrm &dat,
                            ProgressSink *progress)
{
    const QDate day = params.StartDate;
    const std::vector<TCashLine> lines = SafekeepingLines(dat.Util(), DateToKey(day));
    StartReportProgress(progress, kindTitle(12), lines.size());

    SetReportFont(pc, dat, 16, fsBold);
    pc.WriteLineCenter(kindTitle(12));
    pc.NewLineAndHalf();
    pc.WriteLineCenter(QStringLiteral("วันที่  ") + ThaiDateText(false, day));
    pc.NewLineAndHalf();
    SetReportFont(pc, dat, 14, fsPlain);
    pc.WriteLine(QStringLiteral("ข้าพเจ้าได้รับเงินงบประมาณคงเหลือตามรายงานดังต่อไปนี้"));
    pc.NewLineAndHalf();

    CreateFittedColumns(pc, {4.5, 1.2, 1.5});
    RuledTable table(pc, 3, [&] {
        SetReportFont(pc, dat, 14, fsBold);
        TableHead(pc, {QStringLiteral("รายการ"), QStringLiteral("จำนวนเงิน"), QStringLiteral("หมายเหตุ")});
        SetReportFont(pc, dat, 14, fsPlain);
    });
    table.Start();
    // Sub-activity lines, in italics, show what their main activity's line is made of;
    // the total adds the main activities' lines.
    Amount total;
    // The sub-activity lines are skipped because their cash is already in the main line; adding
    // them would count it twice.
    for (const TCashLine &line : lines) {
        if (line.r2id == 0)
            total += line.cash;
    }
    // The total with the amount in words under it, on the page of the last line: the
    // words break only between words, and the last line goes over with them when they
    // do not fit under it.
    const QStringList totalTexts{QStringLiteral("รวมทั้งสิ้น"), MoneyText(total)};
    QStringList words = BahtWords(total);
    // Put on before the words are packed, so its width counts when the lines are broken. It needs
    // at least one word in the list.
    words.first().prepend(QLatin1Char('='));
    SetReportFont(pc, dat, 14, fsPlain);
    // These columns are set up only to learn the width available to the words. The same pair is
    // created again when the words are printed.
    CreateFittedColumns(pc, {4.5, 2.7});
    const QStringList wordLines = PackWords(pc, words, pc.ColumnRight(2) - pc.ColumnLeft(2));
    // Includes the gap of 0.1 inches that is left between the total row and the words when they
    // are printed.
    const double wordsHeight = 0.1 + wordLines.size() * pc.LineHeight();
    // The two signatures and the note, kept together on one page.
    const QString receipt = QStringLiteral("                ข้าพเจ้าได้รับเงินจำนวน    ") + MoneyText(total)
        + QStringLiteral("    บาท    คืนจากหัวหน้าสถานศึกษาในวันที่......................................")
        + QStringLiteral(" เพื่อนำไปจ่ายตามระเบียบของทางราชการ");
    const QString note = QStringLiteral(
        "หมายเหตุ    กรณีมีเงินสดเก็บรักษาซึ่งระบุไว้ในรายงานเงินคงเหลือประจำวันแล้วโรงเรียนไม่มีตู้นิรภัย "
        "ให้จัดทำบันทึกการรับเงินเพื่อเก็บรักษาโดยผู้บริหารสถานศึกษาเป็นผู้เก็บรักษาเงินสด "
        "และจัดทำบันทึกการรับเงินเพื่อเก็บรักษาไว้เป็นหลักฐานประกอบรายงานเงินคงเหลือประจำวัน");
    const double wide = FittedWidth(pc, 7.3);
    const auto boxRows = [&](const QString &text) {
        // Replaces the current columns with one wide box, which is why the table's columns are
        // created again after the block has been measured.
        pc.CreateColumns({wide});
        return RowHeight(pc, {1}, {baLeft}, {text});
    };
    const double lh = pc.LineHeight();
    // Follows the printing at the end step by step, so a change there must be made here too. With
    // a line of 0.25, a receipt of 0.5 and a note of 0.75 inches it gives 0.5 + 0.125 + 0.5 + 0.25
    // + 0.5 + 0.125 + 0.75 = 2.75.
    const double blockHeight = 2 * lh          // head's signature and name
        + lh / 2 + boxRows(receipt)            // receipt back
        + lh + 2 * lh                          // officer's signature and name
        + lh / 2 + boxRows(note);

    // Back to the table's columns, both for the heights measured next and for the rows printed
    // later.
    CreateFittedColumns(pc, {4.5, 1.2, 1.5});
    SetReportFont(pc, dat, 14, fsBold);
    // The total row is measured in bold, as it will be printed; the height of the words was taken
    // in plain type before.
    const double totalHeight = RowHeight(pc, {1, 2}, {baRight, baRight}, totalTexts) + wordsHeight;
    SetReportFont(pc, dat, 14, fsPlain);

    struct Row {
        QStringList texts;
        bool sub = false;
        double height = 0;
    };
    std::vector<Row> rows;
    // n counts main activities and m the sub-activities under the current one. m starts again at
    // each main line, so the lines read 1, 1.1, 1.2, 2, 2.1.
    int n = 0, m = 0;
    for (const TCashLine &line : lines) {
        Row row;
        row.sub = line.r2id != 0;
        if (!row.sub) {
            ++n;
            m = 0;
            row.texts = QStringList{QString::number(n) + QStringLiteral(".   ") + line.name, MoneyText(line.cash)};
        } else {
            ++m;
            row.texts = QStringList{QStringLiteral("    %1.%2   ").arg(n).arg(m) + line.name, MoneyText(line.cash)};
        }
        // Sub-activities are measured in italics because they are printed in them; the loop that
        // prints makes the same choice.
        SetReportFont(pc, dat, 14, row.sub ? fsItalic : fsPlain);
        row.height = RowHeight(pc, {1, 2}, {baLeft, baRight}, row.texts);
        rows.push_back(row);
    }
    SetReportFont(pc, dat, 14, fsPlain);
    // The last rows go over with the total and the signatures when these would stand
    // alone on a page.
    const size_t keep = std::min<size_t>(3, rows.size());
    std::vector<double> lastRows;
    for (size_t i = rows.size() - keep; i < rows.size(); ++i)
        lastRows.push_back(rows[i].height);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        SetReportFont(pc, dat, 14, row.sub ? fsItalic : fsPlain);
        // Asks for room for the last rows, the total with its words, the empty line after them and
        // the signatures. If that is more than the page has left, up to three rows go over
        // together, so the signatures follow some of the lines they confirm.
        if (i > 0 && i + keep == rows.size() && !RowsFit(pc, lastRows, totalHeight + lh + blockHeight))
            table.Break();
        // The last line must have the total and the words with it, even where the signatures have
        // to go on another page.
        if (i + 1 == rows.size())
            table.Ensure(row.height + totalHeight, 0, true);
        table.Row({1, 2}, {baLeft, baRight}, row.texts);
        SetReportFont(pc, dat, 14, fsPlain);
        StepReportProgress(progress);
    }
    SetReportFont(pc, dat, 14, fsBold);
    // With no lines the loop did not run, so this is the first check of room for the total.
    // Otherwise the room has normally been reserved with the last line.
    table.Ensure(totalHeight, 0, true);
    table.Close();
    TotalRow(pc, dat, 14, {1, 2}, {baRight, baRight}, totalTexts, 2, 2);
    // The gap that is counted in wordsHeight.
    pc.SetY(pc.GetY() + 0.1);
    CreateFittedColumns(pc, {4.5, 2.7});
    pc.PrintColumnArray({1, 2}, {baRight, baLeft}, {QStringLiteral("จำนวนเงิน (ตัวอักษร)  ="), wordLines.first()});
    // The first line stands beside its caption; the rest go under it in the second column only.
    for (int i = 1; i < wordLines.size(); ++i)
        pc.PrintColumnArray({2}, {baLeft}, {wordLines[i]});
    pc.NewLine();

    // The block is moved as a whole, so a signature is not separated from the text it belongs to.
    if (pc.GetY() + blockHeight > pc.BottomLimit())
        NewReportPage(pc);

    CreateFittedColumns(pc, {3.5, 2, 1.5});
    // Made 0.1 inches narrower than the column, so that the dotted line stays inside it.
    const QString dots = pc.FillText(QStringLiteral("."), pc.ColumnRight(2) - pc.ColumnLeft(2) - 0.1);
    // Takes two lines and expects the three signature columns to be in force, so they are created
    // again before the second call.
    const auto signature = [&](const QString &title, const QString &name) {
        pc.PrintColumnArray({1, 2, 3}, {baRight, baCenter, baLeft}, {QStringLiteral("ลงชื่อ"), dots, title});
        // A name not set yet leaves a dotted line to write it in.
        const QString shown = name.trimmed().isEmpty() ? pc.FillText(QStringLiteral("."), 1.6) : name;
        pc.PrintColumnArray({2}, {baCenter}, {QStringLiteral("(") + shown + QStringLiteral(")")});
    };
    signature(QStringLiteral("หัวหน้าสถานศึกษา"), dat.Settings.BossName);
    // The half line that blockHeight counts before the receipt; the one before the note follows
    // the second signature.
    pc.SetY(pc.GetY() + lh / 2);
    // The same width the receipt was measured in, so it breaks into the same number of lines.
    pc.CreateColumns({wide});
    pc.PrintColumnArray({1}, {baLeft}, {receipt});
    pc.NewLine();
    CreateFittedColumns(pc, {3.5, 2, 1.5});
    signature(QStringLiteral("เจ้าหน้าที่การเงิน"), params.FinanceOfficerName);
    pc.SetY(pc.GetY() + lh / 2);
    pc.CreateColumns({wide});
    pc.PrintColumnArray({1}, {baLeft}, {note});
}
