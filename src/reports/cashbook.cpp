/*
 * Walks the ledger in date order and turns a period's entries into cash book days, each with its
 * receipts, payments, totals and the balance passed to the next day. TCashBook::ForEachDay does
 * the arithmetic and hands every finished day to a callback, so the printed book and the sheet
 * draw on the same figures. BuildCashBook gives the days to CashBookPages, which handles page
 * breaks; FillCashBookSheet writes them as rows and goes on to another sheet when one is full.
 * Both put receipts in the left seven columns and payments in the right seven. The period's
 * opening and closing balances are set during ForEachDay, so it has to run before they are read.
 */
#include "cashbook.h"

#include "datfrm.h"
#include "entrykinds.h"
#include "format.h"
#include "moneyflow.h"
#include "progress.h"
#include "reportparts.h"
#include "sheetparams.h"
#include "xlsworkbook.h"

#include <map>
#include <set>

// ---- the computation -------------------------------------------------------------------

TCashBook::TCashBook(TDataUtil &db, int rewardId, const QDate &start, const QDate &end)
    : m_db(db), m_reward(rewardId), m_startKey(DateToKey(start)), m_endKey(DateToKey(end))
{
}

namespace {

// The running totals of the book: debit (receipts) and credit (payments), each as cash
// (all money) and by kind of money.
struct Running {
    // Cash takes the full amount of a movement and one of the other two takes it again. The kinds
    // need not add up to debitCash, though: openDay puts the balance brought forward into
    // debitCash alone.
    Amount debitCash, debitRevenue, debitExternal;
    Amount creditCash, creditRevenue, creditExternal;

    // Adds one amount twice, as cash and by kind: add(true, false, 500) raises debitCash and
    // debitExternal by 500 each.
    void add(bool in, bool revenue, Amount amount)
    {
        (in ? debitCash : creditCash) += amount;
        if (in)
            (revenue ? debitRevenue : debitExternal) += amount;
        else
            (revenue ? creditRevenue : creditExternal) += amount;
    }
};

} // namespace

// Example: openings of 1,000, then 300 received and 200 paid before the period, bring 1,100
// forward. A first day with 500 received and 400 paid closes with debitCash 1,600 and creditCash
// 400, so the next day with entries brings 1,200 forward. Days without entries are not handed
// over.
void TCashBook::ForEachDay(const std::function<void(const TCashBookDay &)> &handOver)
{
    Running run;
    // The opening balances: each activity's first opening entry, as the ledger starts
    // from it, wherever it is dated.
    {
        // Activities already counted, by (R1ID, R2ID); a second opening entry for the same pair is
        // skipped.
        std::set<std::pair<int, int>> seen;
        // The order by ID decides which opening entry counts as the first, so it must stay.
        QSqlQuery q = m_db.OpenQuery(QStringLiteral(
            "SELECT R1ID, R2ID, CASH, BANK, GOVEN FROM TB_BUDGET WHERE %1 ORDER BY ID ASC").arg(KindIsSql(EntryKind::OpeningEntry)));
        while (q.next()) {
            const int r1 = q.value(0).toInt();
            if (!seen.insert({r1, q.value(1).toInt()}).second)
                continue;
            // An opening entry counts as a receipt of its cash, bank and GOVEN money together. Its
            // split by kind has no effect on the days, because openDay clears the kind totals
            // before the first one.
            run.add(true, r1 == m_reward, AmountFromDb(q.value(2)) + AmountFromDb(q.value(3)) + AmountFromDb(q.value(4)));
        }
    }

    // Rows from before the period are read too, since they make up the balance brought forward.
    // Sorting by BILLDATE keeps the rows of a day together, which the day change below depends on;
    // ID settles the order within a day.
    QSqlQuery q = m_db.OpenQuery(
        QStringLiteral("SELECT %1, R1ID, BILLDATE, BILLNO, SCRIPT FROM TB_BUDGET WHERE %2 AND BILLDATE<=? "
                       "ORDER BY BILLDATE ASC, ID ASC")
            .arg(QLatin1String(kLedgerColumns), KindIsNotSql(EntryKind::OpeningEntry)),
        {m_endKey});
    TCashBookDay day;
    bool started = false;   // the period's first row has been reached
    // Copies the totals into the day and hands it over. The first call comes before any day has
    // been opened, and the test for empty lists makes it do nothing.
    const auto closeDay = [&] {
        if (day.receipts.empty() && day.payments.empty())
            return;
        day.debitCash = run.debitCash;
        day.debitRevenue = run.debitRevenue;
        day.debitExternal = run.debitExternal;
        day.creditCash = run.creditCash;
        day.creditRevenue = run.creditRevenue;
        day.creditExternal = run.creditExternal;
        // The callback gets a reference to a variable that openDay overwrites, so a caller that
        // wants to keep a day has to copy it.
        handOver(day);
    };
    // Starts a day from the totals so far. It must run after closeDay, which still needs the old
    // day's totals, and before the new day's first amount is added.
    const auto openDay = [&](const QString &key) {
        day = TCashBookDay();
        day.dateKey = key;
        // Tests the two totals and not their difference: after 300 in and 300 out the day still
        // shows a balance brought forward, of 0.
        day.hasBroughtForward = !run.debitCash.isZero() || !run.creditCash.isZero();
        day.broughtForward = run.debitCash - run.creditCash;
        // Only the net balance survives into the new day, as a debit. The cash debit total of a
        // day therefore includes the balance brought forward, while its kind totals and its
        // credits cover that day alone.
        run = Running();
        run.debitCash = day.broughtForward;
    };
    // Records the balance before any movement of the period, so it has to be called before the
    // first such row is added.
    const auto firstOfPeriod = [&] {
        started = true;
        m_opening = run.debitCash - run.creditCash;
    };
    while (q.next()) {
        const LedgerRow row = LedgerRowAt(q);
        const TMoneyFlow flow = MoneyFlowOf(row.effect);
        // A row that moves no money in or out gets no line, and cannot open a day by itself.
        if (flow.side == TFlowSide::None)
            continue;
        // The indexes 13 to 16 follow the columns of kLedgerColumns in the SELECT; a change in the
        // number of those columns shifts all four.
        const int r1 = q.value(13).toInt();
        const QString key = q.value(14).toString();
        const bool in = flow.side == TFlowSide::In;
        const bool revenue = r1 == m_reward;
        // Keys are compared as text, which works only while their text order is also their date
        // order.
        if (key < m_startKey) {
            run.add(in, revenue, flow.amount);
            continue;
        }
        if (!started)
            firstOfPeriod();
        if (key != day.dateKey) {
            closeDay();
            openDay(key);
        }
        TCashBookLine line;
        line.entryId = row.id;
        line.dateKey = key;
        line.billNo = q.value(15).toString().trimmed();
        line.script = q.value(16).toString().trimmed();
        line.amount = flow.amount;
        line.revenue = revenue;
        (in ? day.receipts : day.payments).push_back(line);
        run.add(in, revenue, flow.amount);
    }
    // With no movement in the period the opening balance is taken here, and the closing balance
    // comes out equal to it.
    if (!started)
        firstOfPeriod();
    closeDay();
    m_closing = run.debitCash - run.creditCash;
}

// Holds the whole period in memory, whereas ForEachDay keeps one day at a time.
std::vector<TCashBookDay> TCashBook::Days()
{
    std::vector<TCashBookDay> days;
    ForEachDay([&](const TCashBookDay &d) { days.push_back(d); });
    return days;
}

// ---- the printed book ------------------------------------------------------------------

namespace {

// The document number column holds a whole number of a year's series ("บจ.1250/2568");
// the book is fitted to the paper's width, narrowed alike where it is wider.
const std::vector<double> kColumns{0.5, 0.8, 1.5, 0.7, 0.5, 0.7, 0.7, 0.5, 0.8, 1.5, 0.7, 0.5, 0.7, 0.7};
const std::vector<double> kGroups{1.3, 1.5, 0.7, 1.9, 1.3, 1.5, 0.7, 1.9};

// Leaves a zero total blank. The balances brought and carried forward go through MoneyText
// directly, so they are printed even at 0.
QString money(Amount a)
{
    return a.isZero() ? QString() : MoneyText(a);
}

// Head must run before the first Day: it sets up the 14 columns and the plain font that the rows
// are measured and printed with.
class CashBookPages {
public:
    CashBookPages(TPrintControl &pc, TDatFrm &dat) : m_pc(pc), m_dat(dat) {}

    void Head()
    {
        SetReportFont(m_pc, m_dat, 16, fsBold);
        m_pc.WriteLineCenter(m_dat.Settings.Company + QStringLiteral("    ") + m_dat.Settings.Owner);
        m_pc.NewLine();
        m_pc.WriteLineCenter(QStringLiteral("สมุดเงินสด"));
        m_pc.NewLineAndHalf();
        SetReportFont(m_pc, m_dat, 10, fsBold);
        const double top = m_pc.GetY();
        CreateFittedColumns(m_pc, kGroups);
        RuleAcross(m_pc, top);
        const QString doc = QStringLiteral("เอกสาร");
        m_pc.PrintColumnArray({1, 3, 4, 5, 7, 8}, {baCenter, baCenter, baCenter, baCenter, baCenter, baCenter},
                              {doc, QStringLiteral("เดบิต"), QStringLiteral("เครดิต"), doc, QStringLiteral("เครดิต"),
                               QStringLiteral("เดบิต")});
        const double captions = m_pc.GetY();
        // The groups' own rules; a rule under a group except where its caption goes on
        // into the column below ("เดบิต" / "เครดิต" over the cash column).
        m_pc.DrawColumnLines(1, 8, top, false);
        // These rules count in group columns, so they have to be drawn before the 14 narrow
        // columns replace the groups.
        for (int group : {1, 4, 5, 8})
            RuleAcross(m_pc, captions, group, group);
        CreateFittedColumns(m_pc, kColumns);
        const double lh = m_pc.LineHeight();
        // Two-line captions stand one line above and one below the single-line ones.
        m_pc.SetY(captions);
        m_pc.PrintColumnArray({5, 6, 7, 12, 13, 14}, std::vector<TBoxAlign>(6, baCenter),
                              {QStringLiteral("เงินงบ"), QStringLiteral("รายได้"), QStringLiteral("เงินนอก"),
                               QStringLiteral("เงินงบ"), QStringLiteral("รายได้"), QStringLiteral("เงินนอก")});
        // Half a line down centres a one-line caption in the two-line head, which ends at captions
        // + 2 * lh.
        m_pc.SetY(captions + lh / 2);
        m_pc.PrintColumnArray({1, 2, 3, 4, 8, 9, 10, 11}, std::vector<TBoxAlign>(8, baCenter),
                              {QStringLiteral("วันที่"), QStringLiteral("เลขที่"), QStringLiteral("รายการ"),
                               QStringLiteral("เงินสด"), QStringLiteral("วันที่"), QStringLiteral("เลขที่"),
                               QStringLiteral("รายการ"), QStringLiteral("เงินสด")});
        m_pc.SetY(captions + lh);
        m_pc.PrintColumnArray({5, 6, 7, 12, 13, 14}, std::vector<TBoxAlign>(6, baCenter),
                              {QStringLiteral("ประมาณ"), QStringLiteral("แผ่นดิน"), QStringLiteral("งบประมาณ"),
                               QStringLiteral("ประมาณ"), QStringLiteral("แผ่นดิน"), QStringLiteral("งบประมาณ")});
        m_pc.SetY(captions + 2 * lh);
        m_pc.DrawColumnLines(1, 14, captions, true);
        SetReportFont(m_pc, m_dat, 10, fsPlain);
        m_blockTop = m_pc.GetY();
    }

    // Makes room for a row rowHeight high: closes the rules and starts a new page with
    // the head when it does not fit.
    void Ensure(double rowHeight)
    {
        if (!PageFull(m_pc, rowHeight))
            return;
        // Head leaves the plain font set. Without restoring the caller's font, bold totals moved
        // to a new page would be printed plain.
        const TFontDesc font = m_pc.Font();
        m_pc.DrawColumnLines(1, 14, m_blockTop, true);
        NewReportPage(m_pc, m_pc.TopMargin());
        Head();
        m_pc.SetFont(font.family, int(font.size), font.style, font.color);
    }

    void Row(const std::vector<int> &columns, const std::vector<TBoxAlign> &aligns, const QStringList &texts,
             double extra = 0)
    {
        Ensure(RowHeight(m_pc, columns, aligns, texts) + extra);
        PrintTableRow(m_pc, columns, aligns, texts);
    }

    void Day(const TCashBookDay &day)
    {
        // The vertical rules of the day start here; if the page changes meanwhile, Head moves this
        // to just below the new head.
        m_blockTop = m_pc.GetY();
        if (day.hasBroughtForward)
            Row({3, 4}, {baRight, baRight}, {QStringLiteral("ยอดยกมา"), MoneyText(day.broughtForward)});
        for (size_t i = 0; i < day.lineRows(); ++i) {
            std::vector<int> columns;
            std::vector<TBoxAlign> aligns;
            QStringList texts;
            // Adds one side's cells to the shared row, or nothing once its list has run out: with
            // 3 receipts and 1 payment the second row fills only the left side.
            const auto side = [&](const std::vector<TCashBookLine> &lines, int first) {
                if (i >= lines.size())
                    return;
                const TCashBookLine &l = lines[i];
                // The amount appears under cash and again under its kind. For receipts (first = 1)
                // that is column 4 and then 6 for revenue or 7 for other money; for payments
                // (first = 8) it is 11 and then 13 or 14.
                columns.insert(columns.end(), {first, first + 1, first + 2, first + 3, l.revenue ? first + 5 : first + 6});
                aligns.insert(aligns.end(), {baCenter, baCenter, baLeft, baRight, baRight});
                texts << KeyToThaiDate(l.dateKey) << l.billNo << l.script << MoneyText(l.amount) << MoneyText(l.amount);
            };
            side(day.receipts, 1);
            side(day.payments, 8);
            Row(columns, aligns, texts);
        }
        // The totals and the balance carried forward stay together.
        SetReportFont(m_pc, m_dat, 10, fsBold);
        const std::vector<int> totalColumns{3, 4, 6, 7, 10, 11, 13, 14};
        const std::vector<TBoxAlign> totalAligns{baRight, baRight, baRight, baRight, baRight, baRight, baRight, baRight};
        const QStringList totals{QStringLiteral("รวมเงิน"), money(day.debitCash), money(day.debitRevenue),
                                 money(day.debitExternal), QStringLiteral("รวมเงิน"), money(day.creditCash),
                                 money(day.creditRevenue), money(day.creditExternal)};
        // Reserves the totals row, the 0.02 and 0.03 gaps around the rule, and one line for the
        // balance carried forward. The rows after it use PrintTableRow and not Row, so no page
        // break can come between them.
        Ensure(RowHeight(m_pc, totalColumns, totalAligns, totals) + 0.05 + m_pc.LineHeight());
        const double rule = m_pc.GetY() + 0.02;
        RuleAcross(m_pc, rule, 4, 7);
        RuleAcross(m_pc, rule, 11, 14);
        m_pc.SetY(rule + 0.03);
        PrintTableRow(m_pc, totalColumns, totalAligns, totals);
        SetReportFont(m_pc, m_dat, 10, fsPlain);
        // The balance carried forward stands on the credit side, where it makes up the difference
        // to the debit total: 400 + 1,200 = 1,600.
        PrintTableRow(m_pc, {10, 11}, {baRight, baRight}, {QStringLiteral("ยอดยกไป"), MoneyText(day.carriedForward())});
        m_pc.DrawColumnLines(1, 14, m_blockTop, true);
    }

private:
    TPrintControl &m_pc;
    TDatFrm &m_dat;
    double m_blockTop = 0;
};

} // namespace

void BuildCashBook(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress)
{
    if (progress) {
        progress->setTitle(QStringLiteral("พิมพ์สมุดเงินสด"));
        // Counts calendar days, both ends included, as the upper limit; a step is made only for a
        // day that has entries. The minimum of 1 covers an end date before the start.
        progress->setMax(std::max<qint64>(1, params.StartDate.daysTo(params.EndDate) + 1));
    }
    CashBookPages pages(pc, dat);
    pages.Head();
    TCashBook book(dat.Util(), dat.Settings.Reward, params.StartDate, params.EndDate);
    book.ForEachDay([&](const TCashBookDay &day) {
        pages.Day(day);
        if (progress)
            progress->step();
    });
}

// ---- the sheet -------------------------------------------------------------------------

void FillCashBookSheet(XlsWorkbook &book, const SheetParams &params, TDatFrm &dat)
{
    const QDate start = params.StartDate, end = params.EndDate;
    using S = XlsCellStyle;
    S titleStyle;
    titleStyle.bold = true;
    titleStyle.hAlign = S::HAlign::Center;
    const int title = book.addStyle(titleStyle);
    S headStyle = titleStyle;
    headStyle.setBorders(S::Line::Thin);
    headStyle.vAlign = S::VAlign::Center;
    const int head = book.addStyle(headStyle);
    // The cash column's two head cells are not merged, because each has its own caption. Leaving
    // out the border between them makes them look like one cell.
    S openDown = headStyle;
    openDown.bottom = S::Line::None;
    const int headOpenBelow = book.addStyle(openDown);
    S openUp = headStyle;
    openUp.top = S::Line::None;
    const int headOpenAbove = book.addStyle(openUp);

    // Lines have side borders only; the totals row adds a top border and the carried forward row a
    // bottom one, which together frame the foot of each day.
    S lineText;
    lineText.left = lineText.right = S::Line::Thin;
    S lineMoney = lineText;
    lineMoney.numberFormat = QStringLiteral("###,###,###,##0.00");
    S totalText = lineText;
    totalText.bold = true;
    totalText.top = S::Line::Thin;
    S totalMoney = lineMoney;
    totalMoney.bold = true;
    totalMoney.top = S::Line::Thin;
    S carriedText = lineText;
    carriedText.bottom = S::Line::Thin;
    S carriedMoney = lineMoney;
    carriedMoney.bottom = S::Line::Thin;
    struct RowStyles {
        int text, number;
    };
    const RowStyles plain{book.addStyle(lineText), book.addStyle(lineMoney)};
    const RowStyles bold{book.addStyle(totalText), book.addStyle(totalMoney)};
    const RowStyles closing{book.addStyle(carriedText), book.addStyle(carriedMoney)};

    // the head of every sheet: titles, the two-row column heads, the widths
    const auto writeHead = [&] {
        book.setText(0, 0, QStringLiteral("สมุดเงินสด"), title);
        book.setText(1, 0, QStringLiteral("ระหว่างวันที่  ") + ThaiDateText(false, start) + QStringLiteral(" ถึง ")
                               + ThaiDateText(false, end), title);
        book.setText(2, 0, dat.Settings.Company + QStringLiteral("    ") + dat.Settings.Owner, title);
        for (int r = 0; r < 3; ++r)
            book.mergeCells(r, 0, r, 13);
        for (int side = 0; side < 14; side += 7) {
            for (int c = side; c < side + 7; ++c) {
                // Gives every cell its border before the merges and captions, including the cells
                // that a merge covers and that get no text of their own.
                book.setBlank(3, c, c == side + 3 ? headOpenBelow : head);
                book.setBlank(4, c, c == side + 3 ? headOpenAbove : head);
            }
            book.setText(3, side, QStringLiteral("เอกสาร"), head);
            book.mergeCells(3, side, 3, side + 1);
            book.setText(3, side + 2, QStringLiteral("รายการ"), head);
            book.mergeCells(3, side + 2, 4, side + 2);
            book.setText(3, side + 3, side == 0 ? QStringLiteral("เดบิต") : QStringLiteral("เครดิต"), headOpenBelow);
            book.setText(3, side + 4, side == 0 ? QStringLiteral("เครดิต") : QStringLiteral("เดบิต"), head);
            book.mergeCells(3, side + 4, 3, side + 6);
            const QStringList captions{QStringLiteral("วันที่"), QStringLiteral("ที่เอกสาร"), QString(),
                                       QStringLiteral("เงินสด"), QStringLiteral("เงินงบประมาณ"),
                                       QStringLiteral("รายได้แผ่นดิน"), QStringLiteral("เงินนอกงบประมาณ")};
            for (int i = 0; i < 7; ++i) {
                if (!captions[i].isEmpty())
                    book.setText(4, side + i, captions[i], i == 3 ? headOpenAbove : head);
            }
        }
        book.setColumnWidth(0, 10);
        book.setColumnWidth(7, 10);
        book.setColumnWidth(2, 40);
        book.setColumnWidth(9, 40);
        for (int c : {1, 8})
            book.setColumnWidth(c, 10);
        for (int c : {3, 4, 5, 6, 10, 11, 12, 13})
            book.setColumnWidth(c, 15);
    };
    // Rows 0 to 2 hold the titles and rows 3 and 4 the column heads, so entries start at row 5.
    constexpr int kHeadRows = 5;
    writeHead();

    // A sheet holds 65,536 rows: a longer period goes on in further sheets of the workbook
    // ("CashBook 2", ...), each under the same head.
    int row = kHeadRows;
    // Prepares a row and must be called before anything is written to it. When the sheet is full
    // it also resets the shared row, so the writes that follow with row land on the new sheet.
    const auto frame = [&](int r, const RowStyles &s) {
        if (r >= XlsWorkbook::kMaxRows) {
            book.addSheet(book.sheetName(0) + QLatin1Char(' ') + QString::number(book.sheetCount() + 1));
            writeHead();
            row = r = kHeadRows;
        }
        // Borders all 14 cells, so columns that get no value still show their lines.
        for (int c = 0; c < 14; ++c)
            book.setBlank(r, c, s.text);
    };
    // A zero becomes a blank cell in the number style, also for the balances brought and carried
    // forward.
    const auto amount = [&](int r, int c, Amount a, const RowStyles &s) {
        if (a.isZero())
            book.setBlank(r, c, s.number);
        else
            book.setNumber(r, c, a, s.number);
    };
    TCashBook cash(dat.Util(), dat.Settings.Reward, start, end);
    cash.ForEachDay([&](const TCashBookDay &day) {
        if (day.hasBroughtForward) {
            frame(row, plain);
            book.setText(row, 2, QStringLiteral("ยอดยกมา"), plain.text);
            amount(row, 3, day.broughtForward, plain);
            ++row;
        }
        // frame may set row back to 5 in the middle of a day; i is kept apart from it, so the
        // remaining lines simply continue on the new sheet.
        for (size_t i = 0; i < day.lineRows(); ++i, ++row) {
            frame(row, plain);
            const auto side = [&](const std::vector<TCashBookLine> &lines, int first) {
                if (i >= lines.size())
                    return;
                const TCashBookLine &l = lines[i];
                book.setText(row, first, KeyToThaiDate(l.dateKey), plain.text);
                book.setText(row, first + 1, l.billNo, plain.text);
                book.setText(row, first + 2, l.script, plain.text);
                amount(row, first + 3, l.amount, plain);
                // Columns count from 0 here, one less than in the printed book: receipts use 5 or
                // 6 for the kind of money, payments 12 or 13.
                amount(row, l.revenue ? first + 5 : first + 6, l.amount, plain);
            };
            side(day.receipts, 0);
            side(day.payments, 7);
        }
        frame(row, bold);
        book.setText(row, 2, QStringLiteral("รวมเงิน"), bold.text);
        book.setText(row, 9, QStringLiteral("รวมเงิน"), bold.text);
        amount(row, 3, day.debitCash, bold);
        amount(row, 5, day.debitRevenue, bold);
        amount(row, 6, day.debitExternal, bold);
        amount(row, 10, day.creditCash, bold);
        amount(row, 12, day.creditRevenue, bold);
        amount(row, 13, day.creditExternal, bold);
        ++row;
        frame(row, closing);
        book.setText(row, 9, QStringLiteral("ยอดยกไป"), closing.text);
        amount(row, 10, day.carriedForward(), closing);
        ++row;
    });
}
