/*
 * Prints the side registers: bank movements, agency deposits, loan debtors, guarantee money, state
 * revenue and borrowing between activities. Each builder reads its rows into memory, starts the
 * progress, then prints row by row through a SideTable, whose head is drawn by WriteTwoLevelHead.
 * They all work on the printer's current font, Y and columns, so a helper that changes the font
 * puts it back, and row columns are numbered by the lower level of the head. A row's height is
 * measured before it is printed, because SideTable must decide on a page break first.
 */
#include "sideregisters.h"

#include "datfrm.h"
#include "fieldsbyname.h"
#include "format.h"
#include "progress.h"
#include "relatedregisters.h"
#include "reportparts.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

// ---- the shared construction ------------------------------------------------------------

QDate SideDate(const QString &key)
{
    const QString k = key.trimmed();
    // Anything but eight digits gives a null date, which callers test with isValid. An eight-digit
    // number that is no date, such as one with month 13, is left to KeyToDate, whose
    // invalid_argument becomes a null date too.
    if (k.size() != 8 || !IsNumberText(k))
        return {};
    try {
        return KeyToDate(k);
    } catch (const std::invalid_argument &) {
        return {};
    }
}

QString SideDateText(const QString &key)
{
    const QDate d = SideDate(key);
    return d.isValid() ? ThaiDateText(true, d) : QString();
}

namespace {

void startProgress(ProgressSink *progress, const QString &caption, size_t steps)
{
    if (!progress)
        return;
    progress->setTitle(caption);
    progress->setMax(int(steps));
}

void step(ProgressSink *progress)
{
    if (progress)
        progress->step();
}

QString kindTitle(int kind)
{
    return ReportKindOf(kind).title;
}

// One caption centred in its column, in a smaller size of the current font when it is
// wider than the column.
// Makes the current font smaller until text fits in width, down to smallest points;
// returns the font it was.
TFontDesc shrinkToFit(TPrintControl &pc, const QString &text, double width, int smallest = 5)
{
    // The caller must hand this font to restoreFont, as the smaller one stays set. The size drops
    // a point at a time and stops at smallest even when the text is still too wide, so the caller
    // needs another answer for that case, such as wrapping.
    const TFontDesc font = pc.Font();
    int size = int(font.size);
    while (size > smallest && pc.PlainTextWidth(text) > width)
        pc.SetFont(font.family, --size, font.style, font.color);
    return font;
}

void restoreFont(TPrintControl &pc, const TFontDesc &font)
{
    pc.SetFont(font.family, int(font.size), font.style, font.color);
}

void fittedCaption(TPrintControl &pc, int column, const QString &caption, double y)
{
    // The 0.06 keeps the caption clear of the rules on both sides of the column. Y is left
    // wherever printing ends, so WriteTwoLevelHead sets it again before it draws by the current Y.
    const TFontDesc font = shrinkToFit(pc, caption, pc.ColumnRight(column) - pc.ColumnLeft(column) - 0.06);
    pc.SetY(y);
    pc.PrintColumnArray({column}, {baCenter}, {caption});
    restoreFont(pc, font);
}

// A ruled table of a side register. The head (and whatever stands above it on every
// page) is written by `head`; a row that does not fit closes the column rules with a
// bottom rule and goes on a new page under the head again.
class SideTable {
public:
    // pageTop < 0: continued pages start where the table's head began on the first page.
    SideTable(TPrintControl &pc, int columns, std::function<void()> head, double pageTop = -1,
              double limitSlack = 0)
        : m_pc(pc), m_columns(columns), m_head(std::move(head)), m_pageTop(pageTop), m_slack(limitSlack)
    {
    }
    void Start()
    {
        // Only the first Start can find a negative top. It fixes the value, so every later page
        // begins at the same height as the first.
        if (m_pageTop < 0)
            m_pageTop = m_pc.GetY();
        // The head must come first: it makes the columns the rows use, and the column rules of the
        // body begin where it ends.
        m_head();
        m_bodyTop = m_pc.GetY();
    }
    // A row rowHeight high starts on a new page when this one is full.
    bool Ensure(double rowHeight)
    {
        // Two separate tests: the row must start above the page limit, less the slack, and must
        // end no lower than the bottom margin. A row taller than a whole page gets one break and
        // is then printed as it is, since nothing is tested again after Break. The result tells
        // the caller whether Y now belongs to a new page.
        if (m_pc.GetY() < PageLimit(m_pc) - m_slack && m_pc.GetY() + rowHeight <= m_pc.BottomLimit())
            return false;
        Break();
        return true;
    }
    // A closing block is kept whole: it goes on a new page when it would reach below the
    // bottom margin.
    void EnsureBlock(double height)
    {
        // Unlike Ensure, this does not ask about the page limit, so a closing block may start
        // below it as long as its end stays above the bottom margin.
        if (m_pc.GetY() + height > m_pc.BottomLimit())
            Break();
    }
    // The order matters: Close draws down to the current Y and needs the old page, and Start may
    // run only once the new page is there. The caller's font is put back last, so a bold total
    // that causes a break is still bold afterwards.
    void Break()
    {
        const TFontDesc font = m_pc.Font();   // the head writes in its own
        Close(true);
        NewReportPage(m_pc, m_pageTop);
        Start();
        m_pc.SetFont(font.family, int(font.size), font.style, font.color);
    }
    // Draws the column rules from m_bodyTop to the current Y, so it must be called after the last
    // row and before anything moves Y elsewhere. Pass false when a block with its own partial rule
    // follows directly.
    void Close(bool bottomLine) { m_pc.DrawColumnLines(1, m_columns, m_bodyTop, bottomLine); }
    // The column rules start again at the current Y (after a block drawn between rows).
    void Restart() { m_bodyTop = m_pc.GetY(); }

private:
    TPrintControl &m_pc;
    int m_columns;
    // Runs once for every page of the table. It holds references to the builder's locals, so the
    // table must not outlive them.
    std::function<void()> m_head;
    // Inches from the top of the paper; negative until the first Start when the builder gave no
    // value.
    double m_pageTop;
    // Inches by which rows stop starting before the usual page limit; EnsureBlock ignores it.
    double m_slack;
    // Where the column rules still to be drawn begin. Start and Restart set it, Close reads it.
    double m_bodyTop = 0;
};

// A long activity name is written a little smaller, down to 80 % of the row's size, and
// wraps onto more lines of its cell (the row grows) beyond that. Returns the font it was.
double activityWidth(const TPrintControl &pc, int activityColumn)
{
    return pc.ColumnRight(activityColumn) - pc.ColumnLeft(activityColumn) - 0.06;
}

TFontDesc fitActivity(TPrintControl &pc, const QString &activity, int activityColumn)
{
    // Rounded up, so the size never falls below 80 %: a 14 point row gives 11.2 and stops at 12, a
    // 12 point row gives 9.6 and stops at 10.
    const int smallest = int(std::ceil(pc.Font().size * 0.8));
    return shrinkToFit(pc, activity, activityWidth(pc, activityColumn), smallest);
}

// A row whose activity name stands in its own column from the same Y as the other cells;
// the next row starts below the taller of the two.
double rowHeightWithActivity(TPrintControl &pc, const QString &activity, int activityColumn,
                             const std::vector<int> &columns, const std::vector<TBoxAlign> &aligns,
                             const QStringList &texts)
{
    // The name is measured in the same shrunken size and width that rowWithActivity prints with.
    // If the two differed, Ensure would judge a height the row does not have. The font is restored
    // before the other cells are measured, as they are printed in the row's own size.
    const TFontDesc font = fitActivity(pc, activity, activityColumn);
    const double name = pc.WrappedRows(activity, activityWidth(pc, activityColumn)) * pc.LineHeight();
    restoreFont(pc, font);
    return std::max(name, RowHeight(pc, columns, aligns, texts));
}

void rowWithActivity(TPrintControl &pc, const QString &activity, int activityColumn, const std::vector<int> &columns,
                     const std::vector<TBoxAlign> &aligns, const QStringList &texts)
{
    // Both parts start from this Y. The name is written first and its end kept in below, then Y
    // goes back up for the other cells.
    const double top = pc.GetY();
    const TFontDesc font = fitActivity(pc, activity, activityColumn);
    // Wrapped within the column's rules, clear of them.
    pc.WriteBox(activity, baLeft, pc.ColumnLeft(activityColumn), top, activityWidth(pc, activityColumn), false);
    restoreFont(pc, font);
    const double below = pc.GetY();
    pc.SetY(top);
    PrintTableRow(pc, columns, aligns, texts);
    // The last term keeps the row at least one line high.
    pc.SetY(std::max({below, pc.GetY(), top + pc.LineHeight()}));
}

QString periodKey(const QDate &d)
{
    return DateToKey(d);
}

} // namespace

double WriteTwoLevelHead(TPrintControl &pc, const TTwoLevelHead &head)
{
    // Taken once, before any caption is shrunk, so both rows of the head have the height of the
    // font the builder set.
    const double lineHeight = pc.LineHeight();
    const double y0 = pc.GetY();
    const double y1 = y0 + lineHeight;
    const double y2 = y1 + lineHeight;

    // The upper and lower widths must add up to the same total, and a group must be as wide as the
    // columns under it. In the bank register the 3 inch group stands over 0.95 + 0.95 + 1.1. Each
    // set is scaled by its own total, so unequal totals would shift the two levels against each
    // other when the table is wider than the paper.
    CreateFittedColumns(pc, head.upper);
    const int upperCount = int(head.upper.size());
    RuleAcross(pc, y0, 1, upperCount);
    for (const THeadCaption &c : head.groups) {
        fittedCaption(pc, c.column, c.text, y0);
        // Only groups get a rule between the two rows; without it a caption and the ones below
        // would look like one cell.
        RuleAcross(pc, y1, c.column, c.column);
    }
    for (const THeadCaption &c : head.upperRow)
        fittedCaption(pc, c.column, c.text, y0);
    // The captions have moved Y. The column rules run down to the current Y, so it is set to the
    // end of the first row before they are drawn.
    pc.SetY(y1);
    pc.DrawColumnLines(1, upperCount, y0, false);
    // Captions across both rows sit half a line above the lower row.
    for (const THeadCaption &c : head.across)
        fittedCaption(pc, c.column, c.text, y1 - lineHeight / 2);

    // From here on column numbers mean the lower columns. They stay current after the return, and
    // the body rows depend on that.
    CreateFittedColumns(pc, head.lower);
    for (const THeadCaption &c : head.below)
        fittedCaption(pc, c.column, c.text, y1);
    // Again the rules stop at the current Y, here the foot of the second row.
    pc.SetY(y2);
    return pc.DrawColumnLines(1, int(head.lower.size()), y1, true);
}

// ---- kind 1: movements of one bank account ---------------------------------------------

void BuildBankMovements(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress)
{
    TDataUtil &db = dat.Util();
    const int bkid = params.ReportRecordId;
    QString bacc, bname;
    Amount balance;
    bool found = false;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT BACC, BNAME, BALANCE FROM TB_BANK WHERE ID=?"), {bkid});
        const FieldsByName f(q);
        if (q.next()) {
            found = true;
            bacc = f.text("BACC");
            bname = f.text("BNAME");
            balance = f.amount("BALANCE");
        }
    }
    // Raised before anything is printed, so an unknown account leaves no half-finished page.
    if (!found)
        throw TPrintError(QStringLiteral("ไม่พบบัญชีเงินฝากธนาคารรหัส %1").arg(bkid));

    struct Movement {
        int r1 = 0, r2 = 0;
        QString date, script;
        Amount receive, pay, balance;
    };
    std::vector<Movement> rows;
    {
        // The period is compared as key text, not as dates. RECEIVE, PAY and BALANCE are printed
        // as stored; no balance is worked out here.
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT R1ID, R2ID, BILLDATE, SCRIPT, RECEIVE, PAY, BALANCE FROM TB_DEPOSIT "
                                                  "WHERE BILLDATE>=? AND BILLDATE<=? AND BKID=? "
                                                  // the opening row first, as the balances are walked
                                                  "ORDER BY CASE WHEN RESERV<0 THEN 0 ELSE 1 END, BILLDATE ASC, ID ASC"),
                                   {periodKey(params.StartDate), periodKey(params.EndDate), bkid});
        const FieldsByName f(q);
        while (q.next())
            rows.push_back({f.integer("R1ID"), f.integer("R2ID"), f.text("BILLDATE"), f.text("SCRIPT"),
                            f.amount("RECEIVE"), f.amount("PAY"), f.amount("BALANCE")});
    }
    startProgress(progress, QStringLiteral("รายละเอียดบัญชีธนาคาร"), rows.size());

    ReportHeader(pc, params, dat, kindTitle(1), true);
    // The account block.
    SetReportFont(pc, dat, 16, fsBold);
    // The first column is a blank indent; the account block uses columns 2 to 5. The remarks
    // column has a heading and rules but no value.
    CreateFittedColumns(pc, {1.8, 1.5, 3, 1.5, 1.3});
    const double top = pc.GetY();
    RuleAcross(pc, top, 2, 5);
    pc.PrintColumnArray({2, 3, 4, 5}, {baCenter, baCenter, baCenter, baCenter},
                        {QStringLiteral("เลขบัญชีธนาคาร"), QStringLiteral("ชื่อบัญชีธนาคาร"), QStringLiteral("ยอดคงเหลือ"),
                         QStringLiteral("หมายเหตุ")});
    const double values = pc.DrawColumnLines(2, 5, top, true);
    SetReportFont(pc, dat, 16, fsPlain);
    // This balance is the one stored with the account, whatever period was asked for, so it need
    // not equal the last balance in the table.
    PrintTableRow(pc, {2, 3, 4}, {baCenter, baLeft, baRight}, {bacc, bname, MoneyText(balance)});
    pc.DrawColumnLines(2, 5, values, true);
    pc.NewLineAndHalf();

    const TTwoLevelHead head{
        {0.7, 3.2, 3, 2.5, 0.7},
        {0.7, 3.2, 0.95, 0.95, 1.1, 2.5, 0.7},
        {{3, QStringLiteral("จำนวนเงิน")}},
        {{1, QStringLiteral("วันที่")}, {2, QStringLiteral("รายการ")}, {4, QStringLiteral("ประเภทเงิน")},
         {5, QStringLiteral("หมายเหตุ")}},
        {{3, QStringLiteral("ฝาก")}, {4, QStringLiteral("ถอน")}, {5, QStringLiteral("คงเหลือ")}},
        {},
    };
    // The 1.55 passed with this head is where continued pages start. Left out, they would start as
    // low as the table does here, under a gap the size of the title and the account block.
    SideTable table(pc, 7, [&] {
        SetReportFont(pc, dat, 14, fsBold);
        WriteTwoLevelHead(pc, head);
        SetReportFont(pc, dat, 14, fsPlain);
    }, 1.55);
    table.Start();

    TReportNames names(db);
    const std::vector<int> columns{1, 2, 3, 4, 5};
    const std::vector<TBoxAlign> aligns{baCenter, baLeft, baRight, baRight, baRight};
    for (const Movement &m : rows) {
        const QString activity = names.Activity(m.r1, m.r2, false);
        const QStringList texts{SideDateText(m.date), m.script, MoneyText(m.receive), MoneyText(m.pay), MoneyText(m.balance)};
        // Column 6, the activity, is not in columns because rowWithActivity writes it by itself.
        // Column 7 stays empty inside its rules.
        table.Ensure(rowHeightWithActivity(pc, activity, 6, columns, aligns, texts));
        rowWithActivity(pc, activity, 6, columns, aligns, texts);
        step(progress);
    }
    table.Close(true);
}

// ---- kind 2: deposits with the parent agency ----------------------------------------------

bool TAgencyDeposit::Withdrawn() const
{
    // The rule is kept in AgencyDepositWithdrawn; the listing and the printed state both ask here,
    // so they cannot disagree.
    return AgencyDepositWithdrawn(status, receive, withdrawal);
}

std::vector<TAgencyDeposit> AgencyDeposits(TDataUtil &db, const QDate &start, const QDate &end)
{
    // Rows carried from last year hold their dates with the Gregorian year: compared as
    // dates, not as keys.
    std::vector<TAgencyDeposit> carried, inPeriod;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, WITHDRAWAL, "
                                              "WNUMB, WDATE, FLAGS1, FLAGS2 FROM TB_GOVEN ORDER BY BILLDATE ASC, ID ASC"));
    const FieldsByName f(q);
    while (q.next()) {
        TAgencyDeposit d;
        d.id = f.integer("ID");
        d.r1id = f.integer("R1ID");
        d.r2id = f.integer("R2ID");
        d.date = SideDate(f.text("BILLDATE"));
        d.billNo = f.text("BILLNO");
        d.script = f.text("SCRIPT");
        d.receive = f.amount("RECEIVE");
        d.withdrawal = f.amount("WITHDRAWAL");
        d.wNumb = f.text("WNUMB");
        d.wDate = f.text("WDATE");
        d.kind = f.integer("FLAGS1");
        d.status = f.integer("FLAGS2");
        // With a period from 1 October, a deposit of 15 August with status 7 is listed while it is
        // not withdrawn. The same deposit once withdrawn, or with another status, is left out
        // because its date is before the start. A row without a readable date can be listed only
        // through the first test.
        if (d.status == 7 && !d.Withdrawn() && (!d.date.isValid() || d.date < start))
            carried.push_back(d);
        else if (d.date.isValid() && d.date >= start && d.date <= end)
            inPeriod.push_back(d);
    }
    const auto byDate = [](const TAgencyDeposit &a, const TAgencyDeposit &b) {
        // The ID settles equal dates. A null QDate is less than a valid one, so undated carried
        // rows come first.
        return a.date != b.date ? a.date < b.date : a.id < b.id;
    };
    std::stable_sort(carried.begin(), carried.end(), byDate);
    std::stable_sort(inPeriod.begin(), inPeriod.end(), byDate);
    // Carried deposits stand before those of the period, each part in its own date order.
    carried.insert(carried.end(), inPeriod.begin(), inPeriod.end());
    return carried;
}

void BuildAgencyDeposits(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress)
{
    TDataUtil &db = dat.Util();
    const std::vector<TAgencyDeposit> rows = AgencyDeposits(db, params.StartDate, params.EndDate);
    startProgress(progress, QStringLiteral("บัญชีฝากต้นสังกัด"), rows.size());

    ReportHeader(pc, params, dat, kindTitle(2), true);
    const TTwoLevelHead head{
        {1.5, 2.4, 0.9, 0.9, 1.5, 2.1, 0.8},
        {0.7, 0.8, 2.4, 0.9, 0.9, 0.8, 0.7, 2.1, 0.8},
        {{1, QStringLiteral("เอกสารส่งฝาก")}, {5, QStringLiteral("เอกสารการถอน")}},
        {{2, QStringLiteral("รายการ")}, {3, QStringLiteral("จำนวนเงิน")}, {4, QStringLiteral("ประเภท")},
         {6, QStringLiteral("ประเภทเงิน")}, {7, QStringLiteral("หมายเหตุ")}},
        {{1, QStringLiteral("วันที่")}, {2, QStringLiteral("เลขที่")}, {6, QStringLiteral("เลขที่")},
         {7, QStringLiteral("วันที่")}},
        {},
    };
    SideTable table(pc, 9, [&] {
        SetReportFont(pc, dat, 14, fsBold);
        WriteTwoLevelHead(pc, head);
        SetReportFont(pc, dat, 14, fsPlain);
    });
    table.Start();

    static const char *const kKinds[] = {"เงินสด", "เช็คธนาคาร", "เอกสาร/ตั๋วสัญญา/ตราสารอื่น"};
    TReportNames names(db);
    // Column 8 is missing because it holds the activity, written by rowWithActivity; the state
    // goes in column 9.
    const std::vector<int> columns{1, 2, 3, 4, 5, 6, 7, 9};
    const std::vector<TBoxAlign> aligns{baCenter, baCenter, baLeft, baRight, baCenter, baCenter, baCenter, baCenter};
    // The row and its withdrawal line are measured together, so a page break cannot part them.
    // That line depends on the amount alone: a deposit drawn back only in part shows it too, with
    // the state still decided by Withdrawn.
    for (const TAgencyDeposit &d : rows) {
        const QString activity = names.Activity(d.r1id, d.r2id, false);
        const QStringList texts{
            d.date.isValid() ? ThaiDateText(true, d.date) : QString(),
            d.billNo,
            d.script,
            MoneyText(d.receive),
            d.kind >= 0 && d.kind <= 2 ? QString::fromUtf8(kKinds[d.kind]) : QString(),
            d.wNumb,
            SideDateText(d.wDate),
            d.Withdrawn() ? QStringLiteral("ถอนแล้ว") : QStringLiteral("ถืออยู่"),
        };
        // What was drawn back stands on a line of its own under the deposit.
        const QStringList drawn{QStringLiteral("  - ถอนคืนแล้ว"), MoneyText(d.withdrawal)};
        double height = rowHeightWithActivity(pc, activity, 8, columns, aligns, texts);
        if (d.withdrawal != Amount())
            height += RowHeight(pc, {3, 4}, {baLeft, baRight}, drawn);
        table.Ensure(height);
        rowWithActivity(pc, activity, 8, columns, aligns, texts);
        if (d.withdrawal != Amount())
            PrintTableRow(pc, {3, 4}, {baLeft, baRight}, drawn);
        step(progress);
    }
    // A little air between the last row and the bottom rule, which is drawn at the current Y.
    pc.SetY(pc.GetY() + 0.02);
    table.Close(true);
}

// ---- kind 3: loan debtors ----------------------------------------------------------------

Amount TLoan::Outstanding() const
{
    // LoanDebtors keeps no document dated after the period, so this is the debt at the period's
    // end. For a loan of 10,000 whose last kept document has the balance 4,000 it gives 4,000;
    // with no document it gives the whole 10,000.
    return documents.empty() ? receive : documents.back().balance;
}

std::vector<TLoan> LoanDebtors(TDataUtil &db, const QDate &start, const QDate &end)
{
    // All documents are read once and grouped by their loan's ID, which saves a query for each
    // loan. Each group keeps the order of the query, and Outstanding relies on that when it takes
    // the last one.
    std::map<int, std::vector<TLoanDocument>> documents;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT DID, BILLDATE, BILLNO, RECEIVE, BALANCE, FLAGS FROM TB_DOCUMENT "
                                                  "ORDER BY BILLDATE ASC, ID ASC"));
        const FieldsByName f(q);
        while (q.next()) {
            TLoanDocument d;
            d.date = SideDate(f.text("BILLDATE"));
            d.billNo = f.text("BILLNO");
            d.amount = f.amount("RECEIVE");
            d.balance = f.amount("BALANCE");
            // FLAGS 0 puts the amount in the cash column; every other value puts it in the voucher
            // column.
            d.cash = f.integer("FLAGS") == 0;
            documents[f.integer("DID")].push_back(d);
        }
    }
    std::vector<TLoan> out;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, BILLDATE, BILLNO, BILLNO2, SCRIPT, RECEIVE FROM TB_DEBT "
                                              "ORDER BY BILLDATE ASC, ID ASC"));
    const FieldsByName f(q);
    while (q.next()) {
        TLoan loan;
        loan.id = f.integer("ID");
        loan.date = SideDate(f.text("BILLDATE"));
        loan.billNo = f.text("BILLNO");
        loan.contractNo = f.text("BILLNO2");
        loan.script = f.text("SCRIPT");
        loan.receive = f.amount("RECEIVE");
        // An undated loan passes this test and the one on the start of the period, so it is always
        // listed.
        if (loan.date.isValid() && loan.date > end)
            continue;
        Amount repaidBefore;
        // Indexing gives an empty list for a loan without documents. Repayments before the period
        // are added up here but still kept, so a listed loan shows its history up to the end date.
        // Undated documents are kept without being counted.
        for (const TLoanDocument &d : documents[loan.id]) {
            if (d.date.isValid() && d.date > end)
                continue;
            if (d.date.isValid() && d.date < start)
                repaidBefore += d.amount;
            loan.documents.push_back(d);
        }
        // A loan made before the period is listed while something of it was owed when
        // the period began.
        if (loan.date.isValid() && loan.date < start && loan.receive - repaidBefore == Amount())
            continue;
        out.push_back(loan);
    }
    std::stable_sort(out.begin(), out.end(), [](const TLoan &a, const TLoan &b) {
        return a.date != b.date ? a.date < b.date : a.id < b.id;
    });
    return out;
}

void BuildLoanDebtors(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress)
{
    const std::vector<TLoan> loans = LoanDebtors(dat.Util(), params.StartDate, params.EndDate);
    startProgress(progress, QStringLiteral("บัญชีลูกหนี้เงินยืม"), loans.size());

    ReportHeader(pc, params, dat, kindTitle(3), true);
    const TTwoLevelHead head{
        {1.6, 2.4, 0.9, 4.3, 0.8},
        {0.9, 0.7, 2.4, 0.9, 0.7, 0.9, 0.9, 0.9, 0.9, 0.8},
        {{1, QStringLiteral("เอกสารยืม")}, {4, QStringLiteral("การส่งใช้เงินยืม")}},
        {{2, QStringLiteral("ชื่อผู้ยืมเงิน")}, {3, QStringLiteral("จำนวนเงิน")}, {5, QStringLiteral("หมายเหตุ")}},
        {{1, QStringLiteral("เลขที่")}, {2, QStringLiteral("วันที่")}, {5, QStringLiteral("วันที่")},
         {6, QStringLiteral("เลขที่")}, {7, QStringLiteral("เงินสด")}, {8, QStringLiteral("ใบสำคัญ")},
         {9, QStringLiteral("คงเหลือ")}},
        {},
    };
    SideTable table(pc, 10, [&] {
        SetReportFont(pc, dat, 14, fsBold);
        WriteTwoLevelHead(pc, head);
        SetReportFont(pc, dat, 14, fsPlain);
    });
    table.Start();

    // Loan and repayment cells are two separate rows printed side by side: the loan in columns 1
    // to 4 and 10, its documents in 5 to 9.
    const std::vector<int> loanColumns{1, 2, 3, 4, 10};
    const std::vector<TBoxAlign> loanAligns{baCenter, baCenter, baLeft, baRight, baLeft};
    const std::vector<int> docColumns{5, 6, 7, 8, 9};
    const std::vector<TBoxAlign> docAligns{baCenter, baCenter, baRight, baRight, baRight};
    const auto docTexts = [](const TLoanDocument &d) {
        return QStringList{d.date.isValid() ? ThaiDateText(true, d.date) : QString(), d.billNo,
                           d.cash ? MoneyText(d.amount) : QString(), d.cash ? QString() : MoneyText(d.amount),
                           MoneyText(d.balance)};
    };
    Amount outstanding;
    for (const TLoan &loan : loans) {
        const QStringList texts{loan.contractNo, loan.date.isValid() ? ThaiDateText(true, loan.date) : QString(),
                                loan.script, MoneyText(loan.receive), loan.billNo};
        table.Ensure(RowHeight(pc, loanColumns, loanAligns, texts));
        const double top = pc.GetY();
        // The loan's cells are printed once, so its documents on a later page stand without them.
        PrintTableRow(pc, loanColumns, loanAligns, texts);
        // The first document stands beside the loan; the loan's cells may reach lower.
        double loanBottom = std::max(pc.GetY(), top + pc.LineHeight());
        pc.SetY(top);
        // With nothing repaid, the whole loan stands in the balance column, the same figure
        // Outstanding returns.
        if (loan.documents.empty())
            PrintTableRow(pc, {9}, {baRight}, {MoneyText(loan.receive)});
        for (size_t i = 0; i < loan.documents.size(); ++i) {
            PrintTableRow(pc, docColumns, docAligns, docTexts(loan.documents[i]));
            if (i + 1 < loan.documents.size()) {
                const double next = RowHeight(pc, docColumns, docAligns, docTexts(loan.documents[i + 1]));
                // The larger of the next document's height and what is left of the loan's cells
                // must fit. After a break loanBottom is a position on the old page; kept, it would
                // push Y far down the new one.
                if (table.Ensure(std::max(next, loanBottom - pc.GetY())))
                    loanBottom = 0;   // the loan's cells stay on the page before
            }
        }
        pc.SetY(std::max(pc.GetY(), loanBottom));
        // The rule skips the number, date and name columns and the remarks, and parts this loan's
        // amounts from the next.
        RuleAcross(pc, pc.GetY(), 4, 9);
        outstanding += loan.Outstanding();
        step(progress);
    }
    // What all the listed loans still owe, under the balance column.
    SetReportFont(pc, dat, 14, fsBold);
    const QStringList total{QStringLiteral("รวมลูกหนี้คงเหลือ"), MoneyText(outstanding)};
    // Measured in bold, since the total is printed in bold.
    const double totalHeight = RowHeight(pc, {3, 9}, {baRight, baRight}, total) + 0.05;
    SetReportFont(pc, dat, 14, fsPlain);
    // Before Close, so that a total that does not fit takes the end of the table with it: the new
    // page gets the head, the closing rule and the total.
    table.EnsureBlock(totalHeight);
    table.Close(true);
    SetReportFont(pc, dat, 14, fsBold);
    const double top = pc.GetY();
    PrintTableRow(pc, {3, 9}, {baRight, baRight}, total);
    // Only the balance column is boxed; the caption in column 3 stands free.
    pc.DrawColumnLines(9, 9, top, true);
    SetReportFont(pc, dat, 14, fsPlain);
}

// ---- kind 9: contract guarantee money ------------------------------------------------------

void BuildGuaranteeRegister(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress)
{
    struct Guarantee {
        QString script, billDate, billNo, withDate, withNo, sDate, eDate;
        Amount receive, pay;
        int tbill = 0, status = 0, reserv4 = 0;
    };
    std::vector<Guarantee> rows;
    {
        // No period is applied: every guarantee is listed in order of its ID, which is why the
        // report head below is asked for no dates either.
        QSqlQuery q = dat.Util().OpenQuery(QStringLiteral(
            "SELECT SCRIPT, BILLDATE, BILLNO, WITHDATE, WITHNO, SDATE, EDATE, RECEIVE, PAY, TBILL, RESERV, RESERV4 "
            "FROM TB_INSURE ORDER BY ID ASC"));
        const FieldsByName f(q);
        while (q.next())
            rows.push_back({f.text("SCRIPT"), f.text("BILLDATE"), f.text("BILLNO"), f.text("WITHDATE"),
                            f.text("WITHNO"), f.text("SDATE"), f.text("EDATE"), f.amount("RECEIVE"),
                            f.amount("PAY"), f.integer("TBILL"), f.integer("RESERV"), f.integer("RESERV4")});
    }
    startProgress(progress, QStringLiteral("พิมพ์ทะเบียนเงินรับฝากประกันสัญญา"), rows.size());

    ReportHeader(pc, params, dat, kindTitle(9), false);
    const TTwoLevelHead head{
        {0.4, 2, 0.9, 2.25, 2.25, 0.65, 0.9, 0.9},
        {0.4, 2, 0.9, 0.65, 0.8, 0.8, 0.65, 0.8, 0.8, 0.65, 0.9, 0.9},
        {{4, QStringLiteral("รายการรับ")}, {5, QStringLiteral("รายการส่งฝาก/ไถ่ถอน")}, {6, QStringLiteral("วันครบ")},
         {7, QStringLiteral("วันที่ผู้เบิกจ่าย")}},
        {{1, QStringLiteral("ที่")}, {2, QStringLiteral("รายการ")}, {3, QStringLiteral("ประเภท")},
         {8, QStringLiteral("หมายเหตุ")}},
        {{4, QStringLiteral("วดป.")}, {5, QStringLiteral("เอกสาร")}, {6, QStringLiteral("จำนวนเงิน")},
         {7, QStringLiteral("วดป.")}, {8, QStringLiteral("เอกสาร")}, {9, QStringLiteral("จำนวนเงิน")},
         {10, QStringLiteral("กำหนด")}, {11, QStringLiteral("เงินคืนผู้มีสิทธิ")}},
        {},
    };
    SideTable table(pc, 12, [&] {
        SetReportFont(pc, dat, 16, fsBold);
        WriteTwoLevelHead(pc, head);
        SetReportFont(pc, dat, 14, fsPlain);
    });
    table.Start();

    static const char *const kKinds[] = {"ไม่ได้ระบุ", "เงินสด", "ตั๋วสัญญาใช้เงิน", "เช็คธนาคาร"};
    static const char *const kStates[] = {"ไม่ทราบ", "ถืออยู่", "ฝากต้นสังกัด", "ถอนแล้ว"};
    const std::vector<int> columns{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<TBoxAlign> aligns(12, baCenter);
    // All cells are centred but the description in column 2.
    aligns[1] = baLeft;
    Amount total;
    int n = 0;
    for (const Guarantee &g : rows) {
        // The withdrawal columns are filled only for status 2 or 3 with a withdrawal number.
        // Otherwise they stay blank, even when a date or an amount is stored.
        const bool returned = (g.status == 2 || g.status == 3) && !g.withNo.isEmpty();
        QString paidBack;
        // RESERV4 holds a date key as a number; 0 means there is none, and the withdrawal date is
        // used instead. A number that is not a readable eight-digit key gives an empty cell.
        if (g.status == 3)
            paidBack = g.reserv4 != 0 ? SideDateText(QString::number(g.reserv4)) : SideDateText(g.withDate);
        // The texts follow the column numbers 1 to 12. An end date equal to the start date, as
        // when both are empty, prints "-". Kinds and states outside their tables print as blanks,
        // which keeps the array index in range.
        const QStringList texts{
            QString::number(++n) + QLatin1Char('.'),
            g.script,
            g.tbill >= 0 && g.tbill <= 3 ? QString::fromUtf8(kKinds[g.tbill]) : QString(),
            SideDateText(g.billDate),
            g.billNo,
            MoneyText(g.receive),
            returned ? SideDateText(g.withDate) : QString(),
            returned ? g.withNo : QString(),
            returned ? MoneyText(g.pay) : QString(),
            g.eDate == g.sDate ? QStringLiteral("-") : SideDateText(g.eDate),
            paidBack,
            g.status >= 0 && g.status <= 3 ? QString::fromUtf8(kStates[g.status]) : QString(),
        };
        table.Ensure(RowHeight(pc, columns, aligns, texts));
        PrintTableRow(pc, columns, aligns, texts);
        // Money already returned does not count. With 5,000 in status 1, 3,000 in status 2 and
        // 2,000 in status 3, the total is 8,000 although three rows are printed.
        if (g.status != 3)
            total += g.receive;
        step(progress);
    }
    // The total under the closed table, on the page its rules close on.
    const QStringList totalTexts{QStringLiteral("รวมเงิน"), MoneyText(total)};
    table.EnsureBlock(RowHeight(pc, {2, 6}, {baCenter, baRight}, totalTexts));
    table.Close(true);
    const double top = pc.GetY();
    PrintTableRow(pc, {2, 6}, {baCenter, baRight}, totalTexts);
    pc.DrawColumnLines(6, 6, top, true);
}

// ---- kind 11: state revenue -------------------------------------------------------------

namespace {

struct RevenueTotals {
    Amount receive, pay, balance;
};

struct RevenueLine {
    int rid = 0;
    QDate date;
    QString billNo, script;
    Amount receive, pay, balance, sbalance;
};

} // namespace

void BuildRevenueRegister(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress)
{
    TDataUtil &db = dat.Util();
    struct Type {
        int id = 0;
        QString name;
    };
    std::vector<Type> types;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, RNAME FROM TB_RREWD ORDER BY ID ASC"));
        const FieldsByName f(q);
        while (q.next())
            types.push_back({f.integer("ID"), f.text("RNAME")});
    }
    std::vector<RevenueLine> lines;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT RID, BILLDATE, BILLNO, SCRIPT, RECEIVE, PAY, BALANCE, SBALANCE "
                                                  "FROM TB_RDETAIL ORDER BY BILLDATE ASC, ID ASC"));
        const FieldsByName f(q);
        while (q.next())
            lines.push_back({f.integer("RID"), SideDate(f.text("BILLDATE")), f.text("BILLNO"), f.text("SCRIPT"),
                             f.amount("RECEIVE"), f.amount("PAY"), f.amount("BALANCE"), f.amount("SBALANCE")});
        // Rows carried from last year keep the Gregorian year in their keys: in date order.
        std::stable_sort(lines.begin(), lines.end(),
                         [](const RevenueLine &a, const RevenueLine &b) { return a.date < b.date; });
    }
    startProgress(progress, QStringLiteral("พิมพ์เงินรายได้แผ่นดิน"), lines.size());
    // Without revenue types there are no columns to lay out, and nothing is printed.
    if (types.empty())
        return;

    // Three types fit side by side, so the division rounds up: 7 types give (7 + 2) / 3 = 3
    // groups, of 3, 3 and 1. Each group is a table of its own on new pages.
    const int groups = int((types.size() + 2) / 3);
    for (int g = 0; g < groups; ++g) {
        if (g > 0)
            NewReportPage(pc);
        std::vector<Type> group(types.begin() + 3 * g, types.begin() + std::min<size_t>(types.size(), 3 * g + 3));
        // A type at place k owns columns 4 + 3k to 6 + 3k: 4 to 6, 7 to 9 or 10 to 12. A type not
        // in this map belongs to another group.
        std::map<int, int> place;   // type ID -> place in the group
        for (size_t k = 0; k < group.size(); ++k)
            place[group[k].id] = int(k);

        TTwoLevelHead head{
            {0.6, 0.75, 2.1, 1.8, 1.8, 1.8, 0.7, 0.6},
            {0.6, 0.75, 2.1, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.6, 0.7, 0.6},
            {},
            {{1, QStringLiteral("วันที่")}, {2, QStringLiteral("เอกสาร")}, {3, QStringLiteral("รายการ")},
             {8, QStringLiteral("หมายเหตุ")}},
            {{13, QStringLiteral("ประเภท")}},
            {},
        };
        // Always three blocks, so the widths match the head; a block without a type has an empty
        // name over its captions.
        for (int k = 0; k < 3; ++k) {
            head.groups.push_back({4 + k, k < int(group.size()) ? group[size_t(k)].name : QString()});
            for (int c = 0; c < 3; ++c) {
                static const char *const kSub[] = {"รับ", "ส่ง", "คงเหลือ"};
                head.below.push_back({4 + 3 * k + c, QString::fromUtf8(kSub[c])});
            }
        }
        // Upper column 7 and lower column 13 are the same strip of paper, so the two captions read
        // as one.
        head.upperRow.push_back({7, QStringLiteral("รวมทุก")});
        // The title is part of the head and returns on each page. ReportHeader leaves the bold
        // font that WriteTwoLevelHead then uses, so their order counts.
        SideTable table(pc, 14, [&] {
            ReportHeader(pc, params, dat, kindTitle(11), false);
            WriteTwoLevelHead(pc, head);
            SetReportFont(pc, dat, 12, fsPlain);
        });
        table.Start();

        // Totals of every type: the group's are printed in their columns, the balance of
        // all types in the last one.
        std::map<int, RevenueTotals> month, year;
        // Months are compared as one number, October 2024 being 202410, so the same month of two
        // years differs.
        int currentMonth = lines.empty() || !lines.front().date.isValid()
                               ? 0 : lines.front().date.year() * 100 + lines.front().date.month();
        const auto sumBalance = [](const std::map<int, RevenueTotals> &totals) {
            Amount sum;
            for (const auto &[id, t] : totals)
                sum += t.balance;
            return sum;
        };
        const auto totalsRow = [&](const QString &caption, const std::map<int, RevenueTotals> &totals) {
            const double top = pc.GetY();
            std::vector<int> columns;
            std::vector<TBoxAlign> aligns;
            QStringList texts;
            for (const Type &t : group) {
                const auto it = totals.find(t.id);
                // A type that has had no line yet is shown with zero amounts.
                const RevenueTotals v = it == totals.end() ? RevenueTotals{} : it->second;
                const int first = 4 + 3 * place[t.id];
                columns.insert(columns.end(), {first, first + 1, first + 2});
                aligns.insert(aligns.end(), {baRight, baRight, baRight});
                texts << MoneyText(v.receive) << MoneyText(v.pay) << MoneyText(v.balance);
            }
            // The group's amounts sit 0.089 inch below the caption and the balance of all types.
            // Both are printed from the same top, and Y ends below the lower of them.
            pc.SetY(top + 0.089);
            PrintTableRow(pc, columns, aligns, texts);
            const double below = pc.GetY();
            pc.SetY(top);
            PrintTableRow(pc, {3, 13}, {baRight, baRight}, {caption, MoneyText(sumBalance(totals))});
            pc.SetY(std::max({below, pc.GetY(), top + 0.089 + pc.LineHeight()}));
        };
        const auto monthBlock = [&] {
            bool moved = false;
            // Only this group's types decide: a month in which just other types moved gets no
            // block here, since its columns would hold zeros.
            for (const Type &t : group) {
                const RevenueTotals &m = month[t.id];
                moved = moved || m.receive + m.pay != Amount();
            }
            if (moved) {
                SetReportFont(pc, dat, 12, fsBold);
                // Room for both total rows at once, so the month's row and the row since the start
                // of the year stay on one page. Measured after the bold font is set.
                table.EnsureBlock(2 * (pc.LineHeight() + 0.089));
                table.Close(false);
                const double y1 = pc.GetY();
                RuleAcross(pc, y1, 4, 13);
                // 202410 splits into 2024 and 10; adding 543 prints the Buddhist year 2567.
                const int y = currentMonth / 100, m = currentMonth % 100;
                totalsRow(QStringLiteral("รวมเดือน") + MonthName(m, false) + QLatin1Char(' ')
                              + QString::number(y + 543), month);
                totalsRow(QStringLiteral("รวมแต่ต้นปี"), year);
                table.Close(true);
                // Without this the next Close would draw its rules from above the totals again.
                table.Restart();
                SetReportFont(pc, dat, 12, fsPlain);
            }
            // Done even when no block was printed, or the figures would slip into the next month.
            // The year's totals run on.
            month.clear();
        };

        // Every group walks all the lines, not just its own, so that the totals of all types are
        // complete in each table.
        for (const RevenueLine &line : lines) {
            // An undated line counts in the month being gathered and does not end it.
            const int lineMonth = line.date.isValid() ? line.date.year() * 100 + line.date.month() : currentMonth;
            if (lineMonth != currentMonth) {
                // Must run before the line is added, while month holds only the month that has
                // ended.
                monthBlock();
                currentMonth = lineMonth;
            }
            RevenueTotals &m = month[line.rid];
            RevenueTotals &y = year[line.rid];
            m.receive += line.receive;
            y.receive += line.receive;
            m.pay += line.pay;
            y.pay += line.pay;
            // Receipts and payments are added up, but SBALANCE is a running balance, so the latest
            // replaces the one before. A receipt of 500 with balance 500 and then a payment of 200
            // with balance 300 leave 500, 200 and 300.
            m.balance = y.balance = line.sbalance;
            const auto at = place.find(line.rid);
            if (at != place.end()) {
                const int first = 4 + 3 * at->second;
                const std::vector<int> columns{1, 2, 3, first, first + 1, first + 2, 13};
                const std::vector<TBoxAlign> aligns{baCenter, baCenter, baLeft, baRight, baRight, baRight, baRight};
                // The type's own running balance goes in its third column, the line's BALANCE in
                // column 13.
                const QStringList texts{line.date.isValid() ? ThaiDateText(true, line.date) : QString(),
                                        line.billNo, line.script, MoneyText(line.receive), MoneyText(line.pay),
                                        MoneyText(line.sbalance), MoneyText(line.balance)};
                table.Ensure(RowHeight(pc, columns, aligns, texts));
                PrintTableRow(pc, columns, aligns, texts);
            }
            // The progress was set up for one pass over the lines, so only the first group steps
            // it.
            if (g == 0)
                step(progress);
        }
        // The last month has no later line to close it.
        monthBlock();
        table.Close(true);
    }
}

// ---- kind 14: borrowing between activities -------------------------------------------------

void BuildActivityBorrowing(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress)
{
    Q_UNUSED(params);
    struct Borrowing {
        int r1 = 0, r2 = 0;
        QString r1Name, r2Name, lenderMain, lenderSub, billNo, billDate, payNo, payDate;
        Amount cash;
        int flags = 0;
    };
    std::vector<Borrowing> rows;
    {
        // Ordered by the borrowing activity first: the subtotals depend on each borrower's rows
        // standing together.
        QSqlQuery q = dat.Util().OpenQuery(QStringLiteral(
            "SELECT R1ID_1, R2ID_1, R1NM_1, R2NM_1, R1NM_2, R2NM_2, BILLNO, BILLDATE, PAYNO, PAYDATE, CASH, FLAGS "
            "FROM TB_BDDEBT ORDER BY R1ID_1 ASC, R2ID_1 ASC, ID ASC"));
        const FieldsByName f(q);
        while (q.next())
            rows.push_back({f.integer("R1ID_1"), f.integer("R2ID_1"), f.text("R1NM_1"), f.text("R2NM_1"),
                            f.text("R1NM_2"), f.text("R2NM_2"), f.text("BILLNO"), f.text("BILLDATE"),
                            f.text("PAYNO"), f.text("PAYDATE"), f.amount("CASH"), f.integer("FLAGS")});
    }
    startProgress(progress, kindTitle(14), rows.size());

    const TTwoLevelHead head{
        {1.7, 1.7, 2.5, 1.6},
        {1.7, 1.7, 0.8, 0.8, 0.9, 0.8, 0.8},
        {{3, QStringLiteral("รายการยืม")}, {4, QStringLiteral("รายการใช้คืน")}},
        {{1, QStringLiteral("กิจกรรมผู้ยืม")}, {2, QStringLiteral("กิจกรรมให้ยืม")}},
        {{3, QStringLiteral("ที่เอกสารยืม")}, {4, QStringLiteral("วันที่ยืม")}, {5, QStringLiteral("จำนวนเงิน")},
         {6, QStringLiteral("ที่เอกสารคืน")}, {7, QStringLiteral("วันที่คืน")}},
        {},
    };
    // The title belongs to the head, so continued pages start at 1.0 inch and repeat it. The slack
    // of 0.2 inch stops rows a little before the usual page limit.
    SideTable table(pc, 7, [&] {
        SetReportFont(pc, dat, 16, fsBold);
        pc.WriteLineCenter(kindTitle(14));
        pc.NewLine();
        pc.WriteLineCenter(QStringLiteral("หน่วย ") + dat.Settings.Company + QStringLiteral("  สังกัด ")
                           + dat.Settings.Owner);
        pc.NewLineAndHalf();
        SetReportFont(pc, dat, 12, fsBold);
        WriteTwoLevelHead(pc, head);
        SetReportFont(pc, dat, 12, fsPlain);
    }, 1.0, 0.2);
    table.Start();

    const std::vector<int> columns{1, 2, 3, 4, 5, 6, 7};
    const std::vector<TBoxAlign> aligns{baLeft, baLeft, baLeft, baCenter, baRight, baLeft, baCenter};
    // An outstanding-amount row: bold, with its count.
    const auto outstandingRow = [&](const QString &caption, Amount sum, int count) {
        // The font is the caller's; each caller sets bold before it measures and prints.
        PrintTableRow(pc, {2, 5, 6}, {baRight, baRight, baCenter},
                      {caption, MoneyText(sum), QString::number(count) + QStringLiteral(" รายการ")});
    };
    Amount groupSum, allSum;
    int groupCount = 0, allCount = 0;
    bool printed = false;
    // No borrower yet: the first row differs from this pair and so prints its names.
    std::pair<int, int> group{-1, -1};
    const auto closeGroup = [&] {
        SetReportFont(pc, dat, 12, fsBold);
        table.EnsureBlock(pc.LineHeight());
        // No bottom rule here, as the subtotal has its own rule over columns 3 to 7 only and the
        // two activity columns run on into it.
        table.Close(false);
        const double top = pc.GetY();
        RuleAcross(pc, top, 3, 7);
        outstandingRow(QStringLiteral("ค้างชำระคืน"), groupSum, groupCount);
        pc.DrawColumnLines(1, 7, top, true);
        // The column rules beside the subtotal are already drawn, so the next group's begin below
        // it.
        table.Restart();
        SetReportFont(pc, dat, 12, fsPlain);
        groupSum = Amount();
        groupCount = 0;
    };
    for (const Borrowing &b : rows) {
        const bool first = group != std::make_pair(b.r1, b.r2);
        // printed keeps a subtotal of nothing from appearing above the first group.
        if (first && printed)
            closeGroup();
        group = {b.r1, b.r2};
        // The borrower's names stand on the group's first row only; they are not repeated when the
        // group goes on to a new page. The lender is named on every row.
        const QStringList texts{first ? b.r1Name : QString(), b.lenderMain, b.billNo, SideDateText(b.billDate),
                                MoneyText(b.cash), b.payNo, SideDateText(b.payDate)};
        const QString borrowerSub = first ? b.r2Name : QString();
        const bool subLine = !borrowerSub.isEmpty() || !b.lenderSub.isEmpty();
        const QStringList subTexts{borrowerSub.isEmpty() ? QString() : QStringLiteral("  - ") + borrowerSub,
                                   b.lenderSub.isEmpty() ? QString() : QStringLiteral("  - ") + b.lenderSub};
        double height = RowHeight(pc, columns, aligns, texts);
        // The sub-activity line is counted in the height, so it stays on the page of the row above
        // it.
        if (subLine)
            height += RowHeight(pc, {1, 2}, {baLeft, baLeft}, subTexts);
        table.Ensure(height);
        PrintTableRow(pc, columns, aligns, texts);
        if (subLine)
            pc.PrintColumnArray({1, 2}, {baLeft, baLeft}, subTexts);
        printed = true;
        // Only FLAGS 0 counts as still owed. Rows of 1,000 and 700 with FLAGS 0 and one of 500
        // with FLAGS 1 are all printed, but the subtotal is 1,700 with a count of 2.
        if (b.flags == 0) {
            groupSum += b.cash;
            allSum += b.cash;
            ++groupCount;
            ++allCount;
        }
        step(progress);
    }
    SetReportFont(pc, dat, 12, fsBold);
    // The last group's subtotal was not printed in the loop, so two lines are needed, or just the
    // grand total when there were no rows.
    const double closing = (printed ? 2 : 1) * pc.LineHeight();
    table.EnsureBlock(closing);
    // Both closing rows stand under the finished table, with rules around columns 5 and 6 only.
    table.Close(true);
    const double top = pc.GetY();
    if (printed)
        outstandingRow(QStringLiteral("ค้างชำระคืน"), groupSum, groupCount);
    outstandingRow(QStringLiteral("ค้างชำระคืนทั้งหมด"), allSum, allCount);
    pc.DrawColumnLines(5, 6, top, true);
    SetReportFont(pc, dat, 12, fsPlain);
}
