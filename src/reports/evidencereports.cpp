/*
 * Reads receipts or payments from TB_BUDGET for a period and prints them as registers with sums
 * per month and since the start of the year. One template reads both: entries ahead of the period
 * go into opening sums, later ones become rows grouped by month. Three layouts share a page writer
 * that takes its columns as a Layout and its cells and amounts as callbacks; the voucher register
 * runs its own page loop over the payment rows. Each page needs its head before its rows, since
 * the head creates the columns and marks where their lines begin.
 */
#include "evidencereports.h"

#include "datfrm.h"
#include "format.h"
#include "inputrules.h"
#include "progress.h"
#include "reportparts.h"
#include "spending.h"

#include <QSqlQuery>
#include <functional>

namespace {

// The registers share one caption. steps is the row count, matched by one StepReportProgress per
// printed row, so a loop that leaves out a row still has to step.
void startProgress(ProgressSink *progress, size_t steps)
{
    StartReportProgress(progress, QStringLiteral("ทะเบียนเงินนอกงบประมาณ"), steps);
}

QString beYear(int gregorianYear)
{
    // Buddhist Era year: 2024 becomes 2567. The callers pass the Gregorian year of a month group;
    // the fiscal year in the voucher heading is printed without this step.
    return QString::number(gregorianYear + 543);
}

// What a listed receipt moved in each fund: the running funds' change, as the ledger
// posts it; an opening entry's own balances; a receipt of kind 8 (which posts nothing)
// its RECEIVE in cash or bank.
Funds receiptFunds(const EntryEffect &e, const Funds &stored)
{
    // The stored CASH, BANK and GOVEN values are used for this kind alone; for other kinds the
    // amounts come from the entry's own fields.
    if (e.flags == int(EntryKind::OpeningEntry))
        return stored;
    Funds f;
    // RESERV1 picks the fund: 0 is cash, anything else bank. A RECEIVE of 500 with RESERV1 = 1
    // gives cash 0, bank 500 and parent agency 0.
    if (KindOf(e) == EntryKind::CountedReceipt) {
        (e.reserv1 == 0 ? f.cash : f.bank) = e.receive;
        return f;
    }
    // f starts at zero, so after posting it holds the change made by this one entry and not a
    // running balance.
    ApplyEntry(f, e);
    return f;
}

struct Reading {
    TEvidenceRow row;
    QString key;
};

// Rows of TB_BUDGET from the year start of `start` to `end`, by date then ID, that
// `listed` keeps.
template <typename Listed, typename Fill>
TEvidenceRegister readRegister(TDataUtil &db, const QDate &start, const QDate &end, Listed listed, Fill fill,
                               std::function<void(TEvidenceRegister &, const TEvidenceRow &)> before)
{
    // listed chooses the entries kept, fill sets a row's amounts, and before adds a row ahead of
    // the period to the opening sums. What differs between receipts and payments comes in through
    // these three, apart from the contract lookup.
    TEvidenceRegister reg;
    // Contract numbers by TB_DEBT ID, loaded once so that the entry loop needs no query per row.
    // BILLNO2 is preferred; BILLNO is used when BILLNO2 is blank after trimming.
    std::map<int, QString> contracts;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, BILLNO2, BILLNO FROM TB_DEBT"));
        while (q.next()) {
            const QString no2 = q.value(1).toString().trimmed();
            contracts[q.value(0).toInt()] = no2.isEmpty() ? q.value(2).toString().trimmed() : no2;
        }
    }
    // Reading goes back to the first day of the fiscal year that start lies in. For a start of 1
    // January 2024 the query begins at 1 October 2023, and October to December feed the opening
    // sums; for a start of 1 October both keys are equal and those sums stay zero.
    const QString startKey = DateToKey(start);
    const QString yearKey = DateToKey(FiscalYearBounds(FiscalYearOf(start)).first);
    QSqlQuery q = db.OpenQuery(QStringLiteral(
                                   "SELECT ID, FLAGS, BILLDATE, BILLNO, SCRIPT, R1ID, R2ID, MCODE, RESERV1, RESERV2, RESERV3, "
                                   "RESERV4, RECEIVE, DEBT, MATCH, FLAGX, CASH, BANK, GOVEN FROM TB_BUDGET "
                                   "WHERE BILLDATE>=? AND BILLDATE<=? ORDER BY BILLDATE ASC, ID ASC"),
                               {yearKey, DateToKey(end)});
    while (q.next()) {
        const int flags = q.value(1).toInt();
        const int reserv2 = q.value(9).toInt();
        // Entries that are not listed are dropped before anything is built, so they count neither
        // as rows nor in the opening sums.
        if (!listed(flags, reserv2))
            continue;
        TEvidenceRow row;
        row.id = q.value(0).toInt();
        row.flags = flags;
        const QString key = q.value(2).toString().trimmed();
        row.billNo = q.value(3).toString().trimmed();
        row.script = q.value(4).toString().trimmed();
        row.r1 = q.value(5).toInt();
        row.r2 = q.value(6).toInt();
        row.mcode = q.value(7).toInt();
        EntryEffect e;
        e.flags = flags;
        e.reserv1 = q.value(8).toInt();
        e.reserv2 = reserv2;
        e.reserv4 = AmountFromDb(q.value(11));
        e.receive = AmountFromDb(q.value(12));
        e.debt = AmountFromDb(q.value(13));
        e.match = AmountFromDb(q.value(14));
        e.flagx = q.value(15).toInt();
        const Funds stored{AmountFromDb(q.value(16)), AmountFromDb(q.value(17)), AmountFromDb(q.value(18))};
        // Runs before the date test below, because entries ahead of the period need their amounts
        // as well.
        fill(row, e, stored);
        // On a payment, RESERV3 is looked up as a TB_DEBT ID. Zero means no contract, and an ID
        // missing from the map leaves the field empty instead of failing.
        if (flags == int(EntryKind::Payment) && q.value(10).toInt() != 0) {
            const auto c = contracts.find(q.value(10).toInt());
            if (c != contracts.end())
                row.contract = c->second;
        }
        // Keys are compared as text, so they must sort in date order, as the range and ORDER BY of
        // the query also assume. The row has no date yet at this point: before may use its amounts
        // but not row.date.
        if (key < startKey) {
            before(reg, row);
            continue;
        }
        row.date = KeyToDate(key);
        reg.rows.push_back(std::move(row));
    }
    // The callback adds both sets of amounts for either register; the set that fill did not touch
    // stays zero. A month is one unbroken run of rows, from first over count rows, which the date
    // order of the query makes possible.
    GroupByMonth(reg.rows, reg.months, [](TEvidenceMonth &m, const TEvidenceRow &row) {
        m.funds += row.funds;
        m.lent += row.lent;
        m.spent += row.spent;
    });
    return reg;
}

} // namespace

// Sets and sums the funds alone; lent and spent keep their zero values in this register.
TEvidenceRegister ComputeReceiptRegister(TDataUtil &db, const QDate &start, const QDate &end)
{
    return readRegister(
        db, start, end, IsListedReceipt,
        [](TEvidenceRow &row, const EntryEffect &e, const Funds &stored) { row.funds = receiptFunds(e, stored); },
        [](TEvidenceRegister &reg, const TEvidenceRow &row) { reg.fundsBefore += row.funds; });
}

TEvidenceRegister ComputePaymentRegister(TDataUtil &db, const QDate &start, const QDate &end)
{
    return readRegister(
        db, start, end, IsListedPayment,
        [](TEvidenceRow &row, const EntryEffect &e, const Funds &) {
            // Filled by position: flags, RESERV2, RESERV4, DEBT, MATCH. A change in the field
            // order of TSpendingRow has to be followed here.
            const TSpendingRow s{e.flags, e.reserv2, e.reserv4, e.debt, e.match};
            row.spent = SpentAmount(s);
            row.lent = LentAmount(s);
        },
        [](TEvidenceRegister &reg, const TEvidenceRow &row) {
            reg.lentBefore += row.lent;
            reg.spentBefore += row.spent;
        });
}

// Blanks around the number are trimmed before the prefix test, and an empty number gives 0. The
// voucher register adds 2 to the result to get the table column, 2 or 3.
int VoucherColumn(const QString &billNo)
{
    return billNo.trimmed().startsWith(QStringLiteral("บจ")) ? 1 : 0;
}

// ---- the page layout of kinds 5, 6 and 17 ----------------------------------------------------

namespace {

// groups and amountColumns number the columns from 1, while widths and captions are plain lists,
// so column 4 is entry 3 of each. The number of widths decides how many columns get lines.
struct Layout {
    QString title;
    std::vector<double> widths;
    QStringList captions;
    std::vector<THeadGroup> groups;
    // One column per sum, in the order the amounts are given: {4, 6} puts the first amount in
    // column 4 and the second in column 6.
    std::vector<int> amountColumns;
};

// Prints one register page by page. It holds references to the print control, the parameters and
// the data form, which must outlive it, but owns its Layout. Print drives the work: head opens a
// page, and sums closes a month or a full page.
class EvidencePages {
public:
    // The amounts of a row or of sums, in the order of amountColumns.
    using Amounts = std::vector<Amount>;

    // m_n is counted from m_layout because layout has been moved from by then. This needs m_layout
    // declared before m_n, as members are initialised in the order of their declaration.
    EvidencePages(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, Layout layout)
        : m_pc(pc), m_params(params), m_dat(dat), m_layout(std::move(layout)), m_n(int(m_layout.widths.size()))
    {
    }

    // rowCells writes one row's cells; rowAmounts and monthAmounts give what the sums hold.
    void Print(const TEvidenceRegister &reg, const Amounts &before,
               const std::function<void(const TEvidenceRow &)> &rowCells,
               const std::function<Amounts(const TEvidenceRow &)> &rowAmounts, ProgressSink *progress)
    {
        startProgress(progress, reg.rows.size());
        head();
        // Starts at the amounts before the period and is not reset between months or pages. before
        // also fixes the number of sums: rowAmounts must not return more, or the indexing below
        // runs past the end.
        Amounts toDate = before;
        for (const TEvidenceMonth &m : reg.months) {
            Amounts month(before.size(), Amount());
            for (size_t i = m.first; i < m.first + m.count; ++i) {
                // Two line heights stay free for the two sum rows: with a limit of 10 and lines of
                // 0.25, the break comes once y reaches 9.5. i > m.first ensures that the month
                // already has a row to carry.
                if (i > m.first && m_pc.GetY() >= PageLimit(m_pc) - 2 * m_pc.LineHeight()) {
                    // Full inside the month: carried to the next page.
                    sums(QStringLiteral("ยกไป"), m, month, toDate);
                    // sums has moved m_bodyTop below its own rows, so the table is closed from
                    // there. The next page opens without a brought-forward row; month and toDate
                    // simply run on.
                    m_pc.DrawColumnLines(1, m_n, m_bodyTop, true);
                    NewReportPage(m_pc, m_pc.TopMargin());
                    head();
                } else if (i == m.first && i > 0 && m_pc.GetY() >= PageLimit(m_pc) - 2 * m_pc.LineHeight()) {
                    // A month starting on a full page needs no carried sums, since the month
                    // before has just printed its totals. i > 0 keeps the first row of the report
                    // from leaving a page with nothing but a head.
                    m_pc.DrawColumnLines(1, m_n, m_bodyTop, true);
                    NewReportPage(m_pc, m_pc.TopMargin());
                    head();
                }
                rowCells(reg.rows[i]);
                const Amounts a = rowAmounts(reg.rows[i]);
                for (size_t k = 0; k < a.size(); ++k) {
                    month[k] += a[k];
                    toDate[k] += a[k];
                }
                StepReportProgress(progress);
            }
            // month covers the whole month here, including rows printed before a page break, so
            // this is not a page total.
            sums(QStringLiteral("รวม"), m, month, toDate);
        }
        // With no rows in the period the loop does nothing, and the page shows the head without
        // the opening sums.
        m_pc.DrawColumnLines(1, m_n, m_bodyTop, true);
    }

    TPrintControl &pc() { return m_pc; }

private:
    // Runs at the start and after each page break. The columns must exist before the captions go
    // into them, and the font is left at 12 plain for the rows.
    void head()
    {
        ReportHeader(m_pc, m_params, m_dat, m_layout.title, true);
        SetReportFont(m_pc, m_dat, 14, fsBold);
        CreateFittedColumns(m_pc, m_layout.widths);
        const double bottom = GroupedTableHead(m_pc, m_layout.captions, m_layout.groups);
        m_bodyTop = bottom;
        SetReportFont(m_pc, m_dat, 12, fsPlain);
    }

    // The two rows under a month or a page: w "เดือน" month year, w "ตั้งแต่ต้นปี " year.
    void sums(const QString &w, const TEvidenceMonth &m, const Amounts &month, const Amounts &toDate)
    {
        // The lines of the rows above end here; the sum rows get their own, from top downwards.
        // The rule between the two is drawn under the amount columns one by one.
        m_pc.DrawColumnLines(1, m_n, m_bodyTop, false);
        for (int c : m_layout.amountColumns)
            m_pc.DrawLine(1, m_pc.ColumnLeft(c), m_pc.GetY(), m_pc.ColumnRight(c), m_pc.GetY());
        const double top = m_pc.GetY();
        SetReportFont(m_pc, m_dat, 12, fsBold);
        // The label goes into column 3, the description, and amount k into the k-th amount column,
        // so a must not be longer than amountColumns.
        const auto line = [&](const QString &label, const Amounts &a) {
            std::vector<int> columns{3};
            std::vector<TBoxAlign> aligns{baRight};
            QStringList texts{label};
            for (size_t k = 0; k < a.size(); ++k) {
                columns.push_back(m_layout.amountColumns[k]);
                aligns.push_back(baRight);
                texts << MoneyText(a[k]);
            }
            PrintTableRow(m_pc, columns, aligns, texts);
        };
        line(w + QStringLiteral("เดือน") + MonthName(m.month, false) + QLatin1Char(' ') + beYear(m.year), month);
        line(w + QStringLiteral("ตั้งแต่ต้นปี ") + beYear(m.year), toDate);
        m_pc.DrawColumnLines(1, m_n, top, true);
        m_bodyTop = m_pc.GetY();
        SetReportFont(m_pc, m_dat, 12, fsPlain);
    }

    TPrintControl &m_pc;
    const ReportParams &m_params;
    TDatFrm &m_dat;
    Layout m_layout;
    int m_n;
    // The y where the next column lines begin: under the captions after head, under the sum rows
    // after sums.
    double m_bodyTop = 0;
};

// Makes the vector of alignments for one table row. Each caller lists one alignment per column and
// per text, such as 7, 7 and 7 for a receipt.
std::vector<TBoxAlign> aligns(std::initializer_list<TBoxAlign> a)
{
    return a;
}

} // namespace

void BuildReceiptRegister(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress)
{
    const TEvidenceRegister reg = ComputeReceiptRegister(dat.Util(), params.StartDate, params.EndDate);
    TReportNames names(dat.Util());
    Layout layout{QStringLiteral("ทะเบียนคุมหลักฐานการรับเงิน"),
                  {0.6, 0.8, 3.0, 0.9, 0.8, 0.8, 2.6, 0.8},
                  {QStringLiteral("วันที่"), QStringLiteral("เลขที่"), QStringLiteral("รายการ"), QStringLiteral("เงินสด"),
                   QStringLiteral("ธนาคาร"), QStringLiteral("ต้นสังกัด"), QStringLiteral("ประเภทเงิน"), QStringLiteral("หมายเหตุ")},
                  {{1, 2, QStringLiteral("เอกสาร")}, {4, 6, QStringLiteral("จำนวนเงิน")}},
                  {4, 5, 6}};
    EvidencePages pages(pc, params, dat, layout);
    pages.Print(
        reg, {reg.fundsBefore.cash, reg.fundsBefore.bank, reg.fundsBefore.goven},
        [&](const TEvidenceRow &r) {
            // Column 8, the remarks, is not written, so it stays empty on a receipt row.
            PrintTableRow(pc, {1, 2, 3, 4, 5, 6, 7},
                          aligns({baCenter, baCenter, baLeft, baRight, baRight, baRight, baLeft}),
                          {ThaiDateText(true, r.date), r.billNo, r.script, MoneyText(r.funds.cash), MoneyText(r.funds.bank),
                           MoneyText(r.funds.goven), names.Activity(r.r1, r.r2, false)});
        },
        [](const TEvidenceRow &r) { return EvidencePages::Amounts{r.funds.cash, r.funds.bank, r.funds.goven}; }, progress);
}

void BuildPaymentRegister(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress)
{
    const TEvidenceRegister reg = ComputePaymentRegister(dat.Util(), params.StartDate, params.EndDate);
    TReportNames names(dat.Util());
    Layout layout{QStringLiteral("ทะเบียนคุมหลักฐานการจ่ายเงิน"),
                  {0.6, 0.8, 3.0, 0.8, 0.9, 0.8, 2.6, 0.8},
                  {QStringLiteral("วันที่"), QStringLiteral("เลขที่"), QStringLiteral("รายการ"), QStringLiteral("ลูกหนี้"),
                   QStringLiteral("ค่าใช้จ่าย"), QStringLiteral("จำนวนเงิน"), QStringLiteral("ประเภทเงิน"), QStringLiteral("หมายเหตุ")},
                  {{1, 2, QStringLiteral("เอกสาร")}, {4, 6, QStringLiteral("จำนวนเงินที่จ่าย")}},
                  {4, 6}};
    EvidencePages pages(pc, params, dat, layout);
    // Spending is split so that nothing counts twice: a payment of 1,000 with 300 lent prints 300
    // in column 4 and 700 in column 6. The opening sums are split the same way, or the totals to
    // date would not match the rows. Column 5 holds the category name and has no sum.
    pages.Print(
        reg, {reg.lentBefore, reg.spentBefore - reg.lentBefore},
        [&](const TEvidenceRow &r) {
            PrintTableRow(pc, {1, 2, 3, 4, 5, 6, 7, 8},
                          aligns({baCenter, baCenter, baLeft, baRight, baLeft, baRight, baLeft, baLeft}),
                          {ThaiDateText(true, r.date), r.billNo, r.script, MoneyText(r.lent), names.Category(r.mcode),
                           MoneyText(r.spent - r.lent), names.Activity(r.r1, r.r2, false), r.contract});
        },
        [](const TEvidenceRow &r) { return EvidencePages::Amounts{r.lent, r.spent - r.lent}; }, progress);
}

void BuildPaymentRegister2515(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress)
{
    const TEvidenceRegister reg = ComputePaymentRegister(dat.Util(), params.StartDate, params.EndDate);
    TReportNames names(dat.Util());
    Layout layout{QStringLiteral("ทะเบียนคุมหลักฐานการจ่ายเงิน"),
                  {0.6, 0.8, 3.8, 0.9, 0.8, 2.6, 0.8},
                  {QStringLiteral("วันที่"), QStringLiteral("เลขที่"), QStringLiteral("รายการ"), QStringLiteral("ค่าใช้จ่าย"),
                   QStringLiteral("จำนวนเงิน"), QStringLiteral("ประเภทเงิน"), QStringLiteral("หมายเหตุ")},
                  {{1, 2, QStringLiteral("เอกสาร")}, {4, 5, QStringLiteral("จำนวนเงินที่จ่าย")}},
                  {5}};
    EvidencePages pages(pc, params, dat, layout);
    // The lent part is not shown apart here: the payment of 1,000 with 300 lent prints as 1,000 in
    // column 5, so there is one sum instead of two.
    pages.Print(
        reg, {reg.spentBefore},
        [&](const TEvidenceRow &r) {
            PrintTableRow(pc, {1, 2, 3, 4, 5, 6, 7}, aligns({baCenter, baCenter, baLeft, baLeft, baRight, baLeft, baLeft}),
                          {ThaiDateText(true, r.date), r.billNo, r.script, names.Category(r.mcode), MoneyText(r.spent),
                           names.Activity(r.r1, r.r2, false), r.contract});
        },
        [](const TEvidenceRow &r) { return EvidencePages::Amounts{r.spent}; }, progress);
}

// ---- kind 15: the voucher register ---------------------------------------------------------

void BuildVoucherRegister(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress)
{
    const TEvidenceRegister reg = ComputePaymentRegister(dat.Util(), params.StartDate, params.EndDate);
    startProgress(progress, reg.rows.size());
    const int fiscalYear = FiscalYearOf(params.StartDate);
    double bodyTop = 0;
    // Sets bodyTop through the reference capture, so lines drawn later start under the captions of
    // the current page. It has to follow each new page, and leaves the font plain for the rows.
    const auto head = [&] {
        SetReportFont(pc, dat, 16, fsBold);
        for (const QString &line : {QStringLiteral("ทะเบียนคุมใบสำคัญคู่จ่าย"),
                                    QStringLiteral("หน่วย ") + dat.Settings.Company + QStringLiteral("  สังกัด ") + dat.Settings.Owner,
                                    QStringLiteral("ปีงบประมาณ ") + QString::number(fiscalYear)}) {
            pc.WriteLineCenter(line);
            pc.NewLineAndHalf();
        }
        SetReportFont(pc, dat, 14, fsBold);
        CreateFittedColumns(pc, {0.7, 0.8, 0.8, 3.4, 1.0, 0.8});
        const double bottom = GroupedTableHead(pc,
                                               {QStringLiteral("วันที่"), QStringLiteral("บค."), QStringLiteral("บจ."),
                                                QStringLiteral("รายการ"), QStringLiteral("จำนวนเงิน"), QStringLiteral("หมายเหตุ")},
                                               {{2, 3, QStringLiteral("ใบสำคัญคู่จ่าย")}});
        bodyTop = bottom;
        SetReportFont(pc, dat, 14, fsPlain);
    };
    head();
    Amount toDate = reg.spentBefore;
    for (const TEvidenceMonth &m : reg.months) {
        for (size_t i = m.first; i < m.first + m.count; ++i) {
            // Checked before each row, the first of a month included. Unlike the other registers,
            // a full page is closed without carried sums.
            if (pc.GetY() > PageLimit(pc) - 0.2) {
                pc.DrawColumnLines(1, 6, bodyTop, true);
                NewReportPage(pc, pc.TopMargin());
                head();
            }
            const TEvidenceRow &r = reg.rows[i];
            // A row fills just one of the two voucher columns: 3 for a number starting with "บจ",
            // 2 for any other. The column not chosen stays empty.
            const int voucher = 2 + VoucherColumn(r.billNo);
            PrintTableRow(pc, {1, voucher, 4, 5, 6}, aligns({baCenter, baCenter, baLeft, baRight, baLeft}),
                          {ThaiDateText(true, r.date), r.billNo, r.script, MoneyText(r.spent), r.contract});
            StepReportProgress(progress);
        }
        // Added once per month, after its rows. With 5,000 spent before the period and months of
        // 1,200 and 800, the totals to date are 6,200 and then 7,000.
        toDate += m.spent;
        pc.DrawColumnLines(1, 6, bodyTop, false);
        pc.DrawLine(1, pc.ColumnLeft(5), pc.GetY(), pc.ColumnRight(5), pc.GetY());
        const double top = pc.GetY();
        SetReportFont(pc, dat, 14, fsBold);
        PrintTableRow(pc, {4, 5}, aligns({baRight, baRight}),
                      {QStringLiteral("รวมเดือน") + MonthName(m.month, false) + QLatin1Char(' ') + beYear(m.year),
                       MoneyText(m.spent)});
        PrintTableRow(pc, {4, 5}, aligns({baRight, baRight}),
                      {QStringLiteral("รวมตั้งแต่ต้นปี ") + beYear(m.year), MoneyText(toDate)});
        pc.DrawColumnLines(1, 6, top, true);
        // The next month's column lines start below the totals; without this they would be drawn
        // over the sum rows again.
        bodyTop = pc.GetY();
        SetReportFont(pc, dat, 14, fsPlain);
    }
    pc.DrawColumnLines(1, 6, bodyTop, true);
}
