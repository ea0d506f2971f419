/*
 * Reads one activity's entries from TB_BUDGET, or one total per category for the year, and prints
 * them as paged tables. A Compute function first builds the whole result, with its figures by
 * month and since 1 October; a page class or a print function then only lays it out. The page
 * classes keep their own running sums beside the computed ones, because a page can end in the
 * middle of a month and the carried rows need the figures at that point. Both depend on entries
 * arriving by date and then ID. The head of a page must be drawn before its rows, since it sets
 * the columns, the font and the top from which the column lines are later drawn.
 */
#include "activityreports.h"

#include "datfrm.h"
#include "format.h"
#include "inputrules.h"
#include "progress.h"
#include "reportparts.h"
#include "spending.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

// The activity a report is about: the one in the parameters.
TActivityRef activityOf(const ReportParams &params)
{
    return params.Activity;
}

// Main activity name, followed by the sub-activity's when there is one; r2 is 0 for an activity
// without a sub-activity, and no sub name is looked up then.
QString activityName(TDataUtil &db, TActivityRef a)
{
    TReportNames names(db);
    QString name = names.Main(a.r1);
    if (a.r2 != 0)
        name += QStringLiteral(" - ") + names.Sub(a.r2);
    return name;
}

// 1 October of the fiscal year the date belongs to.
QDate yearStartOf(const QDate &date)
{
    return FiscalYearBounds(FiscalYearOf(date)).first;
}

// The year comes in as Gregorian and is shown in the Buddhist era, 543 years ahead: 2024 is
// printed as 2567. Keep the stored years Gregorian, or the offset is added twice.
QString monthYearText(int year, int month)
{
    return MonthName(month, false) + QLatin1Char(' ') + QString::number(year + 543);
}

} // namespace

// ---- the register of one activity ----------------------------------------------------------

void TRegisterSums::Add(const TRegisterRow &row)
{
    receive += row.receive;
    debt += row.debt;
    match += row.match;
    total += row.total;
    // Replaced, not added: the row already carries running balances. Rows must therefore be added
    // in date and ID order, or the balances end up being those of an older entry.
    balances = row.after;
}

// Tests the figures one by one instead of their sum, so that cash of 50 and a bank balance of -50
// still count as something to show. The page code uses it to leave out carried rows that would be
// all zero.
bool TRegisterSums::Any() const
{
    return !receive.isZero() || !debt.isZero() || !match.isZero() || !total.isZero() || !balances.cash.isZero()
        || !balances.bank.isZero() || !balances.goven.isZero();
}

// Goes through the entries once, oldest first, and splits them at two dates: the start of the
// period and the 1 October before it. What lies before the period is folded into reg.before; the
// rest become rows, which are then grouped by month.
TActivityRegister ComputeActivityRegister(TDataUtil &db, TActivityRef activity, const QDate &start, const QDate &end)
{
    TActivityRegister reg;
    reg.activity = activity;
    reg.name = activityName(db, activity);
    // Dates are compared as text keys further down, which works only while the order of the keys
    // is the order of the dates.
    const QString startKey = DateToKey(start), yearKey = DateToKey(yearStartOf(start));

    // Loan contract numbers of the activity's loans.
    std::map<int, QString> contracts;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, BILLNO2, BILLNO FROM TB_DEBT WHERE R1ID=? AND R2ID=?"),
                                   {activity.r1, activity.r2});
        while (q.next()) {
            // BILLNO2 is preferred as the contract number; BILLNO stands in when it is blank.
            const QString no2 = q.value(1).toString().trimmed();
            contracts[q.value(0).toInt()] = no2.isEmpty() ? q.value(2).toString().trimmed() : no2;
        }
    }

    // There is no lower date limit on purpose: the balances brought into the period come from the
    // last entry before it, which may lie in an earlier fiscal year. The ID breaks ties between
    // entries of one day, so the last row of a day carries that day's closing balances.
    QSqlQuery q = db.OpenQuery(QStringLiteral(
                                   "SELECT ID, FLAGS, BILLDATE, BILLNO, SCRIPT, RECEIVE, DEBT, MATCH, CASH, BANK, GOVEN, "
                                   "RESERV2, RESERV3, RESERV4 FROM TB_BUDGET WHERE R1ID=? AND R2ID=? AND BILLDATE<=? "
                                   "ORDER BY BILLDATE ASC, ID ASC"),
                               {activity.r1, activity.r2, DateToKey(end)});
    while (q.next()) {
        TRegisterRow row;
        row.id = q.value(0).toInt();
        row.flags = q.value(1).toInt();
        const QString key = q.value(2).toString().trimmed();
        row.billNo = q.value(3).toString().trimmed();
        row.script = q.value(4).toString().trimmed();
        row.receive = AmountFromDb(q.value(5));
        row.debt = AmountFromDb(q.value(6));
        row.match = AmountFromDb(q.value(7));
        // The balances are taken as stored with the entry; nothing here recomputes them from the
        // movements.
        row.after = {AmountFromDb(q.value(8)), AmountFromDb(q.value(9)), AmountFromDb(q.value(10))};
        const int reserv3 = q.value(12).toInt();
        // The total paid depends on the kind of entry and two reserve fields as well as on the
        // debt and match amounts, so it is left to PaymentTotal and not added up here.
        row.total = PaymentTotal({row.flags, q.value(11).toInt(), AmountFromDb(q.value(13)), row.debt, row.match});
        // Only a payment that points to a loan gets a remark. If the loan is not among this
        // activity's contracts, the remark stays empty.
        if (row.flags == int(EntryKind::Payment) && reserv3 != 0) {
            const auto c = contracts.find(reserv3);
            if (c != contracts.end())
                row.remark = c->second;
        }
        // With a period from 15 January 2024 the year starts on 1 October 2023. An entry of 20
        // September 2023 gives only its balances, one of 5 November 2023 is added to the sums too,
        // and one of 15 January 2024 becomes a row.
        if (key < startKey) {
            // Before the period: the balances always, the sums from 1 October on.
            if (key >= yearKey) {
                // Add also takes over the row's balances, so both branches leave the latest
                // balances in reg.before.
                reg.before.Add(row);
            } else {
                reg.before.balances = row.after;
            }
            continue;
        }
        // The date is filled in only for rows of the period; the earlier ones are dropped once
        // they have been summed.
        row.date = KeyToDate(key);
        reg.rows.push_back(std::move(row));
    }

    // A copy, because reg.before is still needed unchanged for the opening row of the printed
    // register.
    TRegisterSums toDate = reg.before;
    // Take 300 received before the period, 500 in September and 200 in October. September's figure
    // to date is 800, October's is 200, as the four sums restart there. The balances go on across
    // the year end, since money in hand is not reset.
    GroupByMonth(reg.rows, reg.months, [&](TRegisterMonth &m, const TRegisterRow &row) {
        // A new fiscal year (a period over 30 September) counts from its 1 October.
        if (m.count == 1 && m.month == 10 && m.first > 0)
            toDate = TRegisterSums{Amount(), Amount(), Amount(), Amount(), toDate.balances};
        m.sums.Add(row);
        toDate.Add(row);
        // Overwritten at each row, so what remains is the state after the month's last entry.
        m.toDate = toDate;
    });
    return reg;
}

namespace {

// The page layout of the register: a two-row head over eleven columns, rows of 12 point.
class RegisterPages {
public:
    // Holds references only; the parameters, the settings and the register must outlive the
    // printing.
    RegisterPages(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, const TActivityRegister &reg)
        : m_pc(pc), m_params(params), m_dat(dat), m_reg(reg)
    {
    }

    // Prints the months in order. Month-end rows use the sums computed beforehand, while the local
    // sums follow the rows already printed and supply the carried rows at a page break.
    void Print(ProgressSink *progress)
    {
        StartReportProgress(progress, QStringLiteral("ทะเบียนเงินนอกงบประมาณ"), m_reg.rows.size());
        head();
        if (m_reg.before.Any())
            sumRow(QStringLiteral("ยอดแต่ต้นปียกมา"), m_reg.before);
        // Runs beside the computed figures because those exist only for the end of a month, and a
        // page may fill up before that.
        TRegisterSums toDate = m_reg.before;
        for (size_t mi = 0; mi < m_reg.months.size(); ++mi) {
            const TRegisterMonth &m = m_reg.months[mi];
            TRegisterSums month;
            // The same restart as in ComputeActivityRegister. Without it the carried rows of an
            // October after a year end would disagree with the total printed below that month.
            if (m.month == 10 && mi > 0)
                toDate = TRegisterSums{Amount(), Amount(), Amount(), Amount(), toDate.balances};
            for (size_t i = m.first; i < m.first + m.count; ++i) {
                // Tested before the entry is printed and added, so the carried figures cover
                // exactly the entries above them, and the new page opens with the same figures.
                if (m_pc.GetY() >= limit()) {
                    // The page is full inside the month: carried to the next page.
                    sumRow(QStringLiteral("ยอดเดือน ") + monthYearText(m.year, m.month) + QStringLiteral(" ยกไป"), month);
                    sumRow(QStringLiteral("ยอดแต่ต้นปียกไป"), toDate);
                    closePage();
                    head();
                    // Before the month's first entry has been added its sum is all zero, and the
                    // new page then opens without a month row.
                    if (month.Any())
                        sumRow(QStringLiteral("ยอดเดือน ") + monthYearText(m.year, m.month) + QStringLiteral(" ยกมา"), month);
                    if (toDate.Any())
                        sumRow(QStringLiteral("ยอดแต่ต้นปียกมา"), toDate);
                }
                // Print first, then add to both sums: a later page break relies on them holding
                // what is already on paper.
                entryRow(m_reg.rows[i]);
                month.Add(m_reg.rows[i]);
                toDate.Add(m_reg.rows[i]);
                StepReportProgress(progress);
            }
            // Only the amount columns, 4 to 10, are ruled off above the totals.
            RuleAcross(m_pc, m_pc.GetY(), 4, 10);
            sumRow(QStringLiteral("รวมเดือน ") + monthYearText(m.year, m.month), m.sums);
            sumRow(QStringLiteral("รวมแต่ต้นปี"), m.toDate);
            // After the last month no new page is begun, which would otherwise hold a head and no
            // entries.
            const bool last = mi + 1 == m_reg.months.size();
            if (!last && m_pc.GetY() >= limit()) {
                closePage();
                head();
                if (toDate.Any())
                    sumRow(QStringLiteral("ยอดแต่ต้นปียกมา"), toDate);
            } else {
                RuleAcross(m_pc, m_pc.GetY(), 3, 10);
            }
        }
        // Closes the table on the last page; the earlier pages were closed by closePage. It also
        // closes the bare table when the period has no rows.
        m_pc.DrawColumnLines(1, 11, m_bodyTop, true);
    }

private:
    // Rows start above this line; below it are the carried rows and the closing rules.
    double limit() const { return PageLimit(m_pc) - 4 * m_lineHeight; }

    // Has to run first on each page: it sets m_bodyTop, from which the column lines start, and
    // m_lineHeight, on which limit() depends.
    void head()
    {
        ReportHeader(m_pc, m_params, m_dat, QStringLiteral("ทะเบียนเงินนอกงบประมาณ  ") + m_reg.name, true);
        SetReportFont(m_pc, m_dat, 14, fsBold);
        // Eleven widths for the eleven captions below. The column numbers in sumRow, entryRow and
        // the rules all count in this order, so a column added here shifts them too.
        CreateFittedColumns(m_pc, {0.6, 0.8, 2.5, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.8, 0.7});
        m_bodyTop = GroupedTableHead(
            m_pc,
            {QStringLiteral("วันที่"), QStringLiteral("เลขที่"), QStringLiteral("รายการ"), QStringLiteral("รับ"),
             QStringLiteral("ลูกหนี้"), QStringLiteral("ค่าใช้จ่าย"), QStringLiteral("รวมจ่าย"), QStringLiteral("เงินสด"),
             QStringLiteral("ธนาคาร"), QStringLiteral("ส่วนราชการ"), QStringLiteral("หมายเหตุ")},
            {{1, 2, QStringLiteral("เอกสารจ่าย")}, {5, 7, QStringLiteral("รายจ่าย")}, {8, 10, QStringLiteral("คงเหลือ")}});
        // Set before the line height is read, because the rows are printed in this font and not in
        // the head's 14 point bold.
        SetReportFont(m_pc, m_dat, 12, fsPlain);
        m_lineHeight = m_pc.LineHeight();
    }

    // The column lines belong to the page being left, so they are drawn before the new page
    // begins.
    void closePage()
    {
        m_pc.DrawColumnLines(1, 11, m_bodyTop, true);
        NewReportPage(m_pc, m_pc.TopMargin());
    }

    // In the order of columns 4 to 10; sum rows and entry rows both use it, which keeps their
    // figures under the same captions.
    static QStringList amounts(const TRegisterSums &s)
    {
        return {MoneyText(s.receive), MoneyText(s.debt), MoneyText(s.match), MoneyText(s.total),
                MoneyText(s.balances.cash), MoneyText(s.balances.bank), MoneyText(s.balances.goven)};
    }

    // Puts the label in the description column and leaves date, number and remark empty. It sets
    // the plain font again, as the entry rows do not choose a font themselves.
    void sumRow(const QString &label, const TRegisterSums &s)
    {
        SetReportFont(m_pc, m_dat, 12, fsBold);
        PrintTableRow(m_pc, {3, 4, 5, 6, 7, 8, 9, 10}, {baCenter, baRight, baRight, baRight, baRight, baRight, baRight, baRight},
                      QStringList{label} + amounts(s));
        SetReportFont(m_pc, m_dat, 12, fsPlain);
    }

    void entryRow(const TRegisterRow &r)
    {
        // One entry is treated as a sum of one, so that it can go through amounts(); Add copies
        // the balances after the entry into the place where they are read.
        TRegisterSums one;
        one.Add(r);
        PrintTableRow(m_pc, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                      {baCenter, baCenter, baLeft, baRight, baRight, baRight, baRight, baRight, baRight, baRight, baLeft},
                      QStringList{ThaiDateText(true, r.date), r.billNo, r.script} + amounts(one) + QStringList{r.remark});
    }

    TPrintControl &m_pc;
    const ReportParams &m_params;
    TDatFrm &m_dat;
    const TActivityRegister &m_reg;
    double m_bodyTop = 0;
    // Only a starting value; head() replaces it before limit() is first used.
    double m_lineHeight = 0.2;
};

} // namespace

void BuildActivityRegister(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress)
{
    const TActivityRegister reg = ComputeActivityRegister(dat.Util(), activityOf(params), params.StartDate, params.EndDate);
    RegisterPages(pc, params, dat, reg).Print(progress);
}

// ---- the spending of one activity by expense category ------------------------------------------

namespace {

// The ID order decides the order of the category columns and of the lines in the year's summary.
std::vector<TCategoryColumn> readCategories(TDataUtil &db)
{
    std::vector<TCategoryColumn> out;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, MNAME FROM TB_MATH ORDER BY ID ASC"));
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toString().trimmed()});
    return out;
}

} // namespace

// Unlike the register, it needs nothing from before 1 October, since spending by category has no
// running balance to bring forward. The query therefore starts at the year start, and entries
// without a MATCH amount are left out there.
TActivityCategories ComputeActivityCategories(TDataUtil &db, TActivityRef activity, const QDate &start, const QDate &end)
{
    TActivityCategories out;
    out.activity = activity;
    out.name = activityName(db, activity);
    out.categories = readCategories(db);
    // Category IDs may have gaps, so they are mapped to column positions: IDs 1, 2 and 5 become
    // columns 0, 1 and 2.
    std::map<int, size_t> columnOf;
    for (size_t i = 0; i < out.categories.size(); ++i)
        columnOf[out.categories[i].id] = i;
    const size_t n = out.categories.size();
    // One zero per category, so that the sums can be indexed by column from the start.
    out.before.assign(n, Amount());

    const QString startKey = DateToKey(start), yearKey = DateToKey(yearStartOf(start));
    // The condition on the entry kinds is put into the text with arg(), while the activity and the
    // dates are bound as values, in the order of the question marks.
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, BILLDATE, BILLNO, SCRIPT, MCODE, MATCH FROM TB_BUDGET "
                                              "WHERE R1ID=? AND R2ID=? AND BILLDATE>=? AND BILLDATE<=? AND MATCH<>0 AND %1 "
                                              "ORDER BY BILLDATE ASC, ID ASC")
                                   .arg(CategoryKindsSql()),
                               {activity.r1, activity.r2, yearKey, DateToKey(end)});
    while (q.next()) {
        const auto column = columnOf.find(q.value(4).toInt());
        if (column == columnOf.end())
            continue;   // no category to show it under
        const QString key = q.value(1).toString().trimmed();
        const Amount amount = AmountFromDb(q.value(5));
        // Spending between 1 October and the period goes into the opening sums of its column and
        // gives no line of its own.
        if (key < startKey) {
            out.before[column->second] += amount;
            continue;
        }
        out.entries.push_back({q.value(0).toInt(), KeyToDate(key), q.value(2).toString().trimmed(),
                               q.value(3).toString().trimmed(), column->second, amount});
    }

    std::vector<Amount> toDate = out.before;
    // A new month starts with an empty vector, which is sized at its first entry. The sums to date
    // are copied at each entry, so the copy left in the month is the one after its last entry.
    GroupByMonth(out.entries, out.months, [&](TCategoryMonth &m, const TCategoryEntry &e) {
        if (m.sums.empty())
            m.sums.assign(n, Amount());
        m.sums[e.column] += e.amount;
        toDate[e.column] += e.amount;
        m.toDate = toDate;
    });
    // With no entries in the period this equals the opening sums, and Print shows it as the only
    // total.
    out.toDate = toDate;
    return out;
}

namespace {

// Lays out three fixed columns and m_n category columns after them, so the last column is 3 + m_n;
// with no category only the fixed three are left.
class CategoryPages {
public:
    CategoryPages(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, const TActivityCategories &data)
        : m_pc(pc), m_params(params), m_dat(dat), m_data(data), m_n(int(data.categories.size()))
    {
    }

    // Prints a line for each entry and two total rows after each month. A new page begins with the
    // sums up to the entry printed last.
    void Print(ProgressSink *progress)
    {
        StartReportProgress(progress, QStringLiteral("ทะเบียนเงินนอกงบประมาณ"), m_data.entries.size());
        std::vector<Amount> toDate = m_data.before;
        head(toDate);
        for (const TCategoryMonth &m : m_data.months) {
            for (size_t i = m.first; i < m.first + m.count; ++i) {
                const TCategoryEntry &e = m_data.entries[i];
                const QStringList texts = entryTexts(e);
                // Measured from the same texts, columns and alignments that are printed below, so
                // the room checked is the room used.
                const double rowHeight = RowHeight(m_pc, allColumns(), aligns(baLeft), texts);
                // The month's last row keeps its two total rows with it, above the bottom
                // margin.
                const bool closesMonth = i + 1 == m.first + m.count;
                // With rows of 0.2 inches and total rows of 0.2, an ordinary entry has to pass
                // only PageFull, while the month's last one also needs 0.2 + 2 * 0.2 = 0.6 inches
                // above the bottom limit. Otherwise the totals could be parted from it.
                if (PageFull(m_pc, rowHeight)
                    || (closesMonth && m_pc.GetY() + rowHeight + 2 * sumRowHeight() > m_pc.BottomLimit())) {
                    closePage();
                    // The entry has not been added yet, so the brought forward row covers just the
                    // pages before.
                    head(toDate);
                }
                PrintTableRow(m_pc, allColumns(), aligns(baLeft), texts);
                toDate[e.column] += e.amount;
                StepReportProgress(progress);
            }
            RuleAcross(m_pc, m_pc.GetY());
            sumRow(QStringLiteral("รวมเดือน ") + monthYearText(m.year, m.month), m.sums);
            sumRow(QStringLiteral("รวมตั้งแต่ต้นปี"), m.toDate);
            RuleAcross(m_pc, m_pc.GetY());
        }
        // With no entries there is no month to carry a total, so the figure since 1 October is
        // printed by itself.
        if (m_data.months.empty())
            sumRow(QStringLiteral("รวมตั้งแต่ต้นปี"), m_data.toDate);
        m_pc.DrawColumnLines(1, 3 + m_n, m_bodyTop, true);
    }

private:
    std::vector<int> allColumns() const
    {
        std::vector<int> c;
        for (int i = 1; i <= 3 + m_n; ++i)
            c.push_back(i);
        return c;
    }

    // The third column holds text for entries and a label for sums, which is why its alignment is
    // passed in; the category columns are aligned right.
    std::vector<TBoxAlign> aligns(TBoxAlign third) const
    {
        std::vector<TBoxAlign> a{baCenter, baCenter, third};
        a.insert(a.end(), size_t(m_n), baRight);
        return a;
    }

    QStringList amountTexts(const std::vector<Amount> &sums) const
    {
        QStringList t;
        for (const Amount &a : sums)
            t << MoneyText(a);
        return t;
    }

    QStringList entryTexts(const TCategoryEntry &e) const
    {
        QStringList t{e.billNo, ThaiDateText(true, e.date), e.script};
        // Only the entry's own category shows an amount. The others are left blank, so that a line
        // has one figure in it.
        for (int i = 0; i < m_n; ++i)
            t << (size_t(i) == e.column ? MoneyText(e.amount) : QString());
        return t;
    }

    // The brought forward row is part of the head and so appears on the first page as well, with
    // the sums before the period.
    void head(const std::vector<Amount> &broughtForward)
    {
        ReportHeader(m_pc, m_params, m_dat,
                     QStringLiteral("บัญชีจ่ายเงินนอกงบประมาณ ") + m_data.name + QStringLiteral(" ตามหมวดรายจ่าย"), true);
        SetReportFont(m_pc, m_dat, 12, fsBold);
        // The category columns share the room right of the first three; with no
        // category there is none to share.
        std::vector<double> widths{0.7, 0.6, 2.5};
        // 3.8 is the sum of the three fixed widths, 0.7 + 0.6 + 2.5, and must change with them.
        // With 10 inches between the margins and four categories, each gets 6.2 / 4 = 1.55 inches.
        // The division happens only inside the loop, so m_n of 0 does no harm.
        const double room = m_pc.RightLimit() - m_pc.LeftMargin() - 3.8;
        for (int i = 0; i < m_n; ++i)
            widths.push_back(room / m_n);
        CreateFittedColumns(m_pc, widths);
        QStringList captions{QStringLiteral("เลขที่"), QStringLiteral("วันที่"), QStringLiteral("รายการ")};
        for (const TCategoryColumn &c : m_data.categories)
            captions << c.name;
        // The second group spans columns 4 to 3 + m_n, a range that would run backwards without
        // categories.
        std::vector<THeadGroup> groups{{1, 2, QStringLiteral("เอกสาร")}};
        if (m_n > 0)
            groups.push_back({4, 3 + m_n, QStringLiteral("หมวดรายจ่าย")});
        const double bottom = GroupedTableHead(m_pc, captions, groups);
        m_bodyTop = bottom;
        SetReportFont(m_pc, m_dat, 12, fsPlain);
        sumRow(QStringLiteral("ยอดยกมา"), broughtForward, baRight);
    }

    void closePage()
    {
        m_pc.DrawColumnLines(1, 3 + m_n, m_bodyTop, true);
        NewReportPage(m_pc, m_pc.TopMargin());
    }

    // Measures in the bold font of the total rows and then puts the caller's font back, because
    // the entry waiting to be printed still needs it.
    double sumRowHeight()
    {
        const TFontDesc font = m_pc.Font();
        SetReportFont(m_pc, m_dat, 12, fsBold);
        const double height = m_pc.LineHeight();
        m_pc.SetFont(font.family, int(font.size), font.style, font.color);
        return height;
    }

    // The first two columns get empty texts so that the label falls in the third and the sums line
    // up with their categories. The plain font is restored for the next entry.
    void sumRow(const QString &label, const std::vector<Amount> &sums, TBoxAlign align = baRight)
    {
        SetReportFont(m_pc, m_dat, 12, fsBold);
        PrintTableRow(m_pc, allColumns(), aligns(align), QStringList{QString(), QString(), label} + amountTexts(sums));
        SetReportFont(m_pc, m_dat, 12, fsPlain);
    }

    TPrintControl &m_pc;
    const ReportParams &m_params;
    TDatFrm &m_dat;
    const TActivityCategories &m_data;
    // Number of categories, kept as an int for the arithmetic on column numbers.
    int m_n = 0;
    double m_bodyTop = 0;
};

} // namespace

void BuildActivityCategories(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress)
{
    const TActivityCategories data =
        ComputeActivityCategories(dat.Util(), activityOf(params), params.StartDate, params.EndDate);
    CategoryPages(pc, params, dat, data).Print(progress);
}

// ---- the year's spending by category (kind 16) -----------------------------------------------

std::vector<TCategoryTotal> YearCategoryTotals(TDataUtil &db)
{
    // Adds up in the database and sorts the results into the list of categories afterwards. No
    // date limits the query.
    std::map<int, Amount> spent;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT MCODE, SUM(MATCH) FROM TB_BUDGET WHERE %1 GROUP BY MCODE")
                                   .arg(CategoryKindsSql()));
    while (q.next())
        spent[q.value(0).toInt()] = AmountFromDb(q.value(1));
    std::vector<TCategoryTotal> out;
    // A category without spending has no entry in the map, so the lookup creates a zero amount and
    // the category is still listed. Sums under a code that is not in TB_MATH do not appear.
    for (const TCategoryColumn &c : readCategories(db))
        out.push_back({c.id, c.name, spent[c.id]});
    return out;
}

void BuildYearCategorySummary(TPrintControl &pc, const ReportParams &, TDatFrm &dat, ProgressSink *progress)
{
    const std::vector<TCategoryTotal> totals = YearCategoryTotals(dat.Util());
    StartReportProgress(progress, QStringLiteral("บัญชีสรุปการจ่ายเงินนอกงบประมาณ"), totals.size());
    // Writes the titles and the table head and returns where the table body begins. It is called
    // again for each new page, so every page carries the full title.
    const auto titleBlock = [&] {
        SetReportFont(pc, dat, 16, fsBold);
        for (const QString &line : {QStringLiteral("บัญชีสรุปการจ่ายเงินนอกงบประมาณ ตามหมวดรายจ่าย"),
                                    QStringLiteral("ปีงบประมาณ  ") + QString::number(dat.FiscalYear),
                                    QStringLiteral("หน่วย ") + dat.Settings.Company + QStringLiteral("  สังกัด ")
                                        + dat.Settings.Owner}) {
            pc.WriteLineCenter(line);
            pc.NewLineAndHalf();
        }
        CreateFittedColumns(pc, {4, 1.5, 2});
        SetReportFont(pc, dat, 14, fsBold);
        const double body = TableHead(pc, {QStringLiteral("หมวดรายจ่าย"), QStringLiteral("จำนวนเงิน"),
                                           QStringLiteral("หมายเหตุ")});
        SetReportFont(pc, dat, 14, fsPlain);
        return body;
    };
    double bodyTop = titleBlock();
    Amount all;
    for (const TCategoryTotal &t : totals) {
        const QStringList texts{t.name, MoneyText(t.amount)};
        // The old page's lines are drawn with its own bodyTop, before titleBlock replaces the
        // value for the new page.
        if (PageFull(pc, RowHeight(pc, {1, 2}, {baLeft, baRight}, texts))) {
            pc.DrawColumnLines(1, 3, bodyTop, true);
            NewReportPage(pc, pc.TopMargin());
            bodyTop = titleBlock();
        }
        PrintTableRow(pc, {1, 2}, {baLeft, baRight}, texts);
        all += t.amount;
        StepReportProgress(progress);
    }
    RuleAcross(pc, pc.GetY());
    SetReportFont(pc, dat, 14, fsBold);
    // The grand total stands inside the table, so the column lines are drawn only after it.
    PrintTableRow(pc, {1, 2}, {baCenter, baRight}, {QStringLiteral("รวมทั้งสิ้น"), MoneyText(all)});
    pc.DrawColumnLines(1, 3, bodyTop, true);
}
