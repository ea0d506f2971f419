/*
 * Works out how much cash, bank money and money held with the parent agency each activity has as
 * of one day, and lays that out both as a printed report and as a workbook sheet. FundsAsOf takes
 * the balances per activity group from the ledger and RevenueByType splits state revenue by type;
 * ComputeDailyBalance joins the two with the names of the activities into numbered lines and grand
 * totals. BuildDailyBalance and FillDailySheet take their figures from that result alone, so a
 * rule about amounts or about which lines appear belongs in the computation, not in a layout. The
 * printed report measures its closing part before the table, because the page breaks depend on
 * that height.
 */
#include "dailybalance.h"

#include "datfrm.h"
#include "entrykinds.h"
#include "format.h"
#include "posting.h"
#include "progress.h"
#include "reportparts.h"
#include "sheetparams.h"
#include "xlsworkbook.h"

#include <algorithm>

// The number and name a line shows: number 3 gives "3.   name" for a main activity, and number 3
// with subNumber 2 gives "3.2   name" after the indent for a line under it.
QString TDailyLine::Label(const QString &indent) const
{
    if (level == Main)
        return QString::number(number) + QStringLiteral(".   ") + name;
    // The name is joined on after both arg calls, so a percent sign and digit inside it cannot be
    // taken for a placeholder.
    return indent + QStringLiteral("%1.%2   ").arg(number).arg(subNumber) + name;
}

// ---- the computation -------------------------------------------------------------------

std::map<std::pair<int, int>, TDailyFunds> FundsAsOf(TDataUtil &db, const QString &dateKey)
{
    // What has been met so far for one pair of R1ID and R2ID. The opening and the running balances
    // are kept apart because the query returns openings whatever their date, so an opening may
    // come after a movement and must not replace its balance.
    struct Seen {
        int openingId = 0;
        TDailyFunds opening;
        bool hasEntry = false;
        TDailyFunds last;
    };
    std::map<std::pair<int, int>, Seen> seen;
    // An opening entry holds the opening balances (the lowest ID is the one the ledger
    // starts from, whatever its date); every other entry the running balances after it.
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT R1ID, R2ID, ID, FLAGS, CASH, BANK, GOVEN FROM TB_BUDGET "
                                              "WHERE %1 OR BILLDATE<=? ORDER BY R1ID ASC, R2ID ASC, BILLDATE ASC, ID ASC").arg(KindIsSql(EntryKind::OpeningEntry)),
                               {dateKey});
    while (q.next()) {
        // Creates the group's record on its first row, with openingId 0 standing for no opening
        // found yet.
        Seen &s = seen[{q.value(0).toInt(), q.value(1).toInt()}];
        const int id = q.value(2).toInt();
        const TDailyFunds funds{AmountFromDb(q.value(4)), AmountFromDb(q.value(5)), AmountFromDb(q.value(6))};
        if (q.value(3).toInt() == 7) {
            // With two openings, say IDs 12 and 5, the one with ID 5 wins even when its later date
            // brings it in second.
            if (s.openingId == 0 || id < s.openingId) {
                s.openingId = id;
                s.opening = funds;
            }
        } else {
            s.hasEntry = true;
            // Each row overwrites the one before. The query sorts by date and then ID within a
            // group, so what remains is the balance after the group's latest entry up to the date;
            // dropping that order would leave an arbitrary balance here.
            s.last = funds;
        }
    }
    std::map<std::pair<int, int>, TDailyFunds> out;
    // Balances are picked, not added up: the entries already hold running balances. A group with
    // an opening of 100 and a last entry showing 80 yields 80; one with the opening alone yields
    // 100.
    for (const auto &[key, s] : seen)
        out[key] = s.hasEntry ? s.last : s.opening;
    return out;
}

namespace {

// An ID and its trimmed name, as read for main activities, sub-activities and revenue types alike.
struct Named {
    int id = 0;
    QString name;
};

// State revenue held per type as of a date key: each type's own movements, with the
// amounts of its own rows (a deposit or remittance of several types is one ledger entry
// whose amount is the sum of theirs); rows carried from the previous year hold money in
// cash (RESERV2 1) or in a bank (RESERV2 2).
std::map<int, Funds> RevenueByType(TDataUtil &db, const QString &dateKey)
{
    // Unlike FundsAsOf, this adds up movements, since the detail rows hold amounts and not running
    // balances. The outer join keeps rows without a ledger entry in the result, which the carried
    // rows below may need.
    std::map<int, Funds> out;
    QSqlQuery q = db.OpenQuery(QStringLiteral(
                                   "SELECT d.RID, d.FLAGS, d.RESERV2, d.RECEIVE, d.PAY, b.RESERV1, b.RESERV2, b.RESERV4, b.ID "
                                   "FROM TB_RDETAIL d LEFT OUTER JOIN TB_BUDGET b ON b.ID=d.RESERV1 "
                                   "WHERE d.BILLDATE<=? ORDER BY d.BILLDATE ASC, d.ID ASC"),
                               {dateKey});
    while (q.next()) {
        Funds &f = out[q.value(0).toInt()];
        const Amount receive = AmountFromDb(q.value(3));
        const Amount pay = AmountFromDb(q.value(4));
        // Tested before the check for a missing entry, so a carried row counts even when no ledger
        // entry belongs to it. A RESERV2 other than 2 goes to cash.
        if (q.value(1).toInt() == 7) {
            (q.value(2).toInt() == 2 ? f.bank : f.cash) += receive - pay;
            continue;
        }
        if (q.value(8).isNull())
            continue;   // a movement whose entry is gone moves nothing
        // The ledger entry tells how the money moves and the detail row tells how much. Handing
        // both to ApplyEntry leaves the choice of which funds go up or down to the posting code.
        EntryEffect e;
        e.flags = int(EntryKind::RevenueMovement);
        e.reserv1 = q.value(5).toInt();
        e.reserv2 = q.value(6).toInt();
        // The row's own amount; rows written without one take the entry's.
        e.reserv4 = !receive.isZero() ? receive : !pay.isZero() ? pay : AmountFromDb(q.value(7));
        ApplyEntry(f, e);
    }
    return out;
}

} // namespace

// Builds the lines in ID order, each main activity followed by the lines under it. With allLines
// set, activities, sub-activities and revenue types that hold nothing are listed too.
TDailyBalance ComputeDailyBalance(TDataUtil &db, const YearSettings &settings, const QDate &day, bool allLines)
{
    const QString key = DateToKey(day);
    const auto funds = FundsAsOf(db, key);
    std::vector<Named> mains;
    std::map<int, std::vector<Named>> subs;
    std::vector<Named> revenueTypes;
    {
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, RNAME FROM TB_REGIS1 ORDER BY ID ASC"));
        while (q.next())
            mains.push_back({q.value(0).toInt(), q.value(1).toString().trimmed()});
        q = db.OpenQuery(QStringLiteral("SELECT R1ID, ID, RNAME FROM TB_REGIS2 ORDER BY R1ID ASC, ID ASC"));
        while (q.next())
            subs[q.value(0).toInt()].push_back({q.value(1).toInt(), q.value(2).toString().trimmed()});
        q = db.OpenQuery(QStringLiteral("SELECT ID, RNAME FROM TB_RREWD ORDER BY ID ASC"));
        while (q.next())
            revenueTypes.push_back({q.value(0).toInt(), q.value(1).toString().trimmed()});
    }
    // an activity is listed when it holds more than nothing; the lines under it (its
    // sub-activities, the revenue types) whenever they hold anything, above or below zero,
    // so that they always add up to the line above them
    const auto shown = [&](const TDailyLine &l) { return allLines || Amount() < l.total(); };
    // Tests each fund and not the total, so a line with 100 in cash and -100 in the bank still
    // appears although it totals zero.
    const auto shownUnder = [&](const TDailyLine &l) {
        return allLines || !l.cash.isZero() || !l.bank.isZero() || !l.goven.isZero();
    };

    TDailyBalance out;
    int n = 0;
    for (const Named &main : mains) {
        TDailyLine line;
        line.name = main.name;
        line.r1id = main.id;
        // Every group of the main activity (its sub-activities, and entries of its own).
        for (auto it = funds.lower_bound({main.id, INT_MIN}); it != funds.end() && it->first.first == main.id; ++it) {
            // Map keys sort by main ID first, so starting from the smallest possible second ID and
            // stopping when the main ID changes visits all of the activity's groups and no others.
            line.cash += it->second.cash;
            line.bank += it->second.bank;
            line.goven += it->second.goven;
        }
        std::vector<TDailyLine> under;
        // The activity set as Reward is broken down by revenue type, and its sub-activities get no
        // lines of their own; their money is still in the sum above.
        if (main.id == settings.Reward) {
            // State revenue is held in cash or a bank; the cell stays empty unless the
            // activity holds some with the parent agency all the same.
            line.hasGoven = !line.goven.isZero();
            const auto byType = RevenueByType(db, key);
            for (const Named &type : revenueTypes) {
                TDailyLine t;
                t.level = TDailyLine::RevenueType;
                t.name = type.name;
                t.r1id = main.id;
                t.revenueType = type.id;
                t.hasGoven = false;
                const auto f = byType.find(type.id);
                // A type without movements up to the day keeps its zero amounts, and so is listed
                // only with allLines.
                if (f != byType.end()) {
                    t.cash = f->second.cash;
                    t.bank = f->second.bank;
                }
                if (shownUnder(t))
                    under.push_back(t);
            }
        } else if (subs.count(main.id)) {
            for (const Named &sub : subs.at(main.id)) {
                TDailyLine s;
                s.level = TDailyLine::Sub;
                s.name = sub.name;
                s.r1id = main.id;
                s.r2id = sub.id;
                const auto f = funds.find({main.id, sub.id});
                // A sub-activity missing from the ledger balances likewise stays at zero.
                if (f != funds.end()) {
                    s.cash = f->second.cash;
                    s.bank = f->second.bank;
                    s.goven = f->second.goven;
                }
                if (shownUnder(s))
                    under.push_back(s);
            }
        }
        // An activity whose total is zero or below still gets its line when something is listed
        // under it; otherwise those lines would have no heading and no number to refer to.
        if (!shown(line) && under.empty())
            continue;
        line.number = ++n;
        out.lines.push_back(line);
        // Only main lines enter the grand totals. The lines under them break down the same money
        // and would count it twice.
        out.cash += line.cash;
        out.bank += line.bank;
        out.goven += line.goven;
        int m = 0;
        for (TDailyLine &u : under) {
            u.number = n;
            u.subNumber = ++m;
            out.lines.push_back(u);
        }
    }
    return out;
}

// ---- the printed report ----------------------------------------------------------------

namespace {

// An amount as text, with the minus sign put in front of the formatted absolute value. Zero
// becomes an empty text or "0.00" as blankZero asks.
QString signedMoney(Amount a, bool blankZero)
{
    if (a.isZero())
        return blankZero ? QString() : QStringLiteral("0.00");
    const QString text = MoneyText(a.abs());
    return a < Amount() ? QStringLiteral("-") + text : text;
}

// The printed report measures and prints this text. The sheet holds the same wording split over
// two rows of its own, so a change here has to be made there as well.
const QString kCertificate = QStringLiteral(
    "คณะกรรมการเก็บรักษาเงินได้ตรวจนับเงินสดคงเหลือประจำวัน และเอกสารแทนตัวเงินถูกต้องตามรายการข้างต้น "
    "และได้นำเงินสด เอกสารแทนตัวเงินเก็บรักษาไว้ในตู้นิรภัยเป็นที่เรียบร้อยแล้ว");
// Shared by the printed report, which adds a dotted line after it, and the sheet.
const QString kReceived = QStringLiteral(
    "ข้าพเจ้า/ผู้ได้รับมอบหมาย ได้รับเงินสดและเอกสารแทนตัวเงินตามรายการข้างต้นแล้วเมื่อ");

} // namespace

// Prints the balance of params.StartDate. The order matters: the closing is measured first, then
// the table runs with its page breaks, then come the total and the closing.
void BuildDailyBalance(TPrintControl &pc, const ReportParams &params, TDatFrm &dat, ProgressSink *progress)
{
    const bool allLines = params.DailyLines == 1;
    const bool blankZero = params.DailyZeros == 1;
    const TDailyBalance daily = ComputeDailyBalance(dat.Util(), dat.Settings, params.StartDate, allLines);
    // The caller may pass no progress sink, hence the test here and at each step.
    if (progress) {
        progress->setTitle(QStringLiteral("พิมพ์เงินคงเหลือประจำวัน"));
        progress->setMax(int(daily.lines.size()));
    }
    const QString title = ReportKindOf(7).title;
    const std::vector<TBoxAlign> rowAligns{baLeft, baRight, baRight, baRight, baRight};
    const std::vector<TBoxAlign> totalAligns{baCenter, baRight, baRight, baRight, baRight};
    const std::vector<int> cols{1, 2, 3, 4, 5};
    // Where the rows of the current page's table begin. Each call of head sets it anew, and the
    // vertical lines are drawn from it when that page's table ends.
    double bodyTop = 0;
    // Starts a page's table. It leaves the plain font set and the five columns in place, which the
    // rows after it rely on.
    const auto head = [&] {
        ReportHeader(pc, params, dat, title, true);
        CreateFittedColumns(pc, {3.3, 1, 1, 1, 1});
        SetReportFont(pc, dat, 16, fsBold);
        TableHead(pc, {QStringLiteral("รายการ"), QStringLiteral("เงินสด"), QStringLiteral("ธนาคาร"),
                       QStringLiteral("ส่วนราชการ"), QStringLiteral("รวม")});
        SetReportFont(pc, dat, 14, fsPlain);
        bodyTop = pc.GetY();
    };
    // Prints either the carried-over row or the grand total, and puts the plain font back for
    // whatever follows.
    const auto totalRow = [&](const QString &label, Amount cash, Amount bank, Amount goven) {
        SetReportFont(pc, dat, 14, fsBold);
        const double top = pc.GetY();
        const Amount sum = cash + bank + goven;
        // The sum cell stays empty at zero even when blankZero is off; the three fund cells follow
        // the setting.
        PrintTableRow(pc, cols, totalAligns,
                      {label, signedMoney(cash, blankZero), signedMoney(bank, blankZero), signedMoney(goven, blankZero),
                       sum.isZero() ? QString() : signedMoney(sum, blankZero)});
        pc.DrawColumnLines(2, 5, top, true);
        SetReportFont(pc, dat, 14, fsPlain);
    };

    // What closes the report: the total (on the lower half of the page), the signatures
    // and the certificate; measured before the table, in the closing's own text.
    SetReportFont(pc, dat, 14, fsPlain);
    // Kept from this font for use in the closing, where the height has to match what is measured
    // here.
    const double lh = pc.LineHeight();
    const double width = FittedWidth(pc, 7.5);
    pc.CreateColumns({width});
    const double certificate = RowHeight(pc, {1}, {baLeft}, {QStringLiteral("           ") + kCertificate});
    pc.CreateColumns({FittedWidth(pc, 7.3)});
    const double received = RowHeight(pc, {1}, {baLeft}, {QStringLiteral("          ") + kReceived
                                                              + QStringLiteral("..................................................")});
    // Follows the closing piece by piece: the preparer's line and a half, the certificate, three
    // rows for the committee, three for the head of the office, the 0.1 around the rule, the
    // receipt text and the last signature row. A row added to or taken from the closing must be
    // changed here too, or the page breaks go wrong.
    const double block = 1.5 * lh + certificate + 3 * lh + 3 * lh + received + lh + 0.1;
    // The last rows go over with the closing when it would stand alone on a page.
    const size_t keep = std::min<size_t>(3, daily.lines.size());
    // Whether the rows still to come, the total row, the line and a half after it and the closing
    // block fit on this page. The 6.3 is the same lowest start of the total that is applied after
    // the table.
    const auto closingFits = [&](double rowsBelow) {
        return std::max(pc.GetY() + rowsBelow, 6.3) + lh + 1.5 * lh + block <= pc.BottomLimit();
    };

    head();
    Amount cash, bank, goven;   // the grand totals so far, carried to the next page
    for (size_t i = 0; i < daily.lines.size(); ++i) {
        const TDailyLine &line = daily.lines[i];
        const double rowHeight = pc.LineHeight();
        // True just once, when exactly the last keep rows remain: with 10 lines and keep 3, at i =
        // 7. At i = 0 a break would leave a table head with no rows under it.
        const bool lastRows = i + keep == daily.lines.size() && i > 0;
        // Room for two rows is asked for because the carried-over row must still fit below if the
        // table breaks after this line.
        if (pc.GetY() >= 9.6 || pc.GetY() + 2 * rowHeight > pc.BottomLimit()
            || (lastRows && !closingFits(double(keep) * rowHeight))) {
            // The break comes before line i is printed, so the carried-over row shows the sum of
            // the main lines printed so far. The column lines are drawn while bodyTop still
            // belongs to this page; head then replaces it.
            pc.DrawColumnLines(1, 5, bodyTop, true);
            totalRow(QStringLiteral("ยอดยกไป"), cash, bank, goven);
            NewReportPage(pc, pc.TopMargin());
            head();
        }
        SetReportFont(pc, dat, 14, line.level == TDailyLine::Main ? fsPlain : fsItalic);
        PrintTableRow(pc, cols, rowAligns,
                      {line.Label(QStringLiteral("      ")), signedMoney(line.cash, blankZero),
                       signedMoney(line.bank, blankZero),
                       line.hasGoven ? signedMoney(line.goven, blankZero) : QString(),
                       signedMoney(line.total(), blankZero)});
        SetReportFont(pc, dat, 14, fsPlain);
        // Main lines only, as in the grand totals, so the running sums end equal to them. An
        // activity is carried over in full even when the lines under it continue on the next page.
        if (line.level == TDailyLine::Main) {
            cash += line.cash;
            bank += line.bank;
            goven += line.goven;
        }
        if (progress)
            progress->step();
    }
    pc.DrawColumnLines(1, 5, bodyTop, true);
    // Moves a short table's total down to 6.3, and leaves a longer one where it ended.
    pc.SetY(std::max(pc.GetY(), 6.3));
    totalRow(QStringLiteral("รวมทั้งสิ้น"), daily.cash, daily.bank, daily.goven);
    pc.NewLineAndHalf();

    // The signatures and the certificate stay together: on a new page when they do not
    // fit under the total.
    if (pc.GetY() + block > pc.BottomLimit()) {
        NewReportPage(pc, pc.TopMargin());
        ReportHeader(pc, params, dat, title, true);
        SetReportFont(pc, dat, 14, fsPlain);
    }
    pc.WriteText(QStringLiteral("ลงชื่อ..................................................ผู้จัดทำรายงาน"),
                 4.0, pc.GetY());
    pc.NewLineAndHalf();
    // The same width as when the certificate was measured; another width would wrap it differently
    // and the measured height would no longer hold.
    pc.CreateColumns({width});
    pc.PrintColumnArray({1}, {baLeft}, {QStringLiteral("           ") + kCertificate});
    CreateFittedColumns(pc, {2.5, 2.5, 2.5});
    const QString dots = QStringLiteral("..................................................");
    const std::vector<TBoxAlign> centre3(3, baCenter);
    pc.PrintColumnArray({1, 2, 3}, centre3, {dots, dots, dots});
    // A committee member's name in brackets, read from the given item of the SYSTEM section; it
    // stands under that member's dotted line.
    const auto person = [&](const char *item) {
        return QStringLiteral("( ") + dat.Config().ReadString(QStringLiteral("SYSTEM"), QLatin1String(item), QString())
            + QStringLiteral(" )");
    };
    pc.PrintColumnArray({1, 2, 3}, centre3, {person("PEOPLE1"), person("PEOPLE2"), person("PEOPLE3")});
    const QString member = QStringLiteral("กรรมการ");
    pc.PrintColumnArray({1, 2, 3}, centre3, {member, member, member});
    // The middle column is left empty on the first row as the space to sign in, and takes the name
    // and the position on the next two.
    CreateFittedColumns(pc, {4, 2, 2});
    pc.PrintColumnArray({1, 3}, {baRight, baLeft}, {QStringLiteral("ลงชื่อ"), QStringLiteral("หัวหน้าหน่วยราชการ")});
    pc.PrintColumnArray({1, 2, 3}, {baRight, baCenter, baLeft},
                        {QStringLiteral("("), dat.Settings.BossName, QStringLiteral(")")});
    pc.PrintColumnArray({2}, {baCenter}, {dat.Settings.Position});
    pc.CreateColumns({FittedWidth(pc, 7.3)});
    RuleAcross(pc, pc.GetY() + 0.05);
    pc.SetY(pc.GetY() + 0.1);
    pc.PrintColumnArray({1}, {baLeft}, {QStringLiteral("          ") + kReceived + dots});
    pc.PrintColumnArray({1}, {baLeft}, {QStringLiteral("ลงชื่อ....................................................ผู้รับเงิน")});
    // Goes back up one line so that the payer's signature, aligned right, shares a row with the
    // recipient's on the left.
    pc.SetY(pc.GetY() - lh);
    pc.PrintColumnArray({1}, {baRight}, {QStringLiteral("ลงชื่อ..................................................ผู้จ่ายเงิน")});
}

// ---- the sheet -------------------------------------------------------------------------

void FillDailySheet(XlsWorkbook &book, const SheetParams &params, TDatFrm &dat)
{
    const QDate day = params.StartDate;
    using S = XlsCellStyle;
    // The sheet leaves out lines that hold nothing, whatever the printed report's settings for
    // lines and zeros are.
    const TDailyBalance daily = ComputeDailyBalance(dat.Util(), dat.Settings, day, false);
    S centred;
    centred.hAlign = S::HAlign::Center;
    // Each style starts as a copy of an earlier one and takes over what was set up to that point,
    // so moving an assignment changes the styles copied after it.
    S titleStyle = centred;
    titleStyle.bold = true;
    const int title = book.addStyle(titleStyle);
    const int centre = book.addStyle(centred);
    S boxedStyle = titleStyle;
    boxedStyle.setBorders(S::Line::Thin);
    const int boxedCentre = book.addStyle(boxedStyle);
    S totalMoneyStyle = boxedStyle;
    // Drops the centring taken over from the boxed style, so that the amounts align as numbers do
    // by default.
    totalMoneyStyle.hAlign = S::HAlign::General;
    totalMoneyStyle.numberFormat = QStringLiteral("###,###,###,##0.00");
    const int totalMoney = book.addStyle(totalMoneyStyle);
    S lineStyle;
    // Only the sides have borders, so the rows between the captions and the total show column
    // lines without rules between them.
    lineStyle.left = lineStyle.right = S::Line::Thin;
    S lineMoneyStyle = lineStyle;
    lineMoneyStyle.numberFormat = totalMoneyStyle.numberFormat;
    S italicStyle = lineStyle, italicMoneyStyle = lineMoneyStyle;
    italicStyle.italic = italicMoneyStyle.italic = true;
    const int lineText = book.addStyle(lineStyle), lineMoney = book.addStyle(lineMoneyStyle);
    const int italicText = book.addStyle(italicStyle), italicMoney = book.addStyle(italicMoneyStyle);

    // Writes the text into the first cell and merges the row over all five columns of the table.
    const auto merged = [&](int row, const QString &text, int style) {
        book.setText(row, 0, text, style);
        book.mergeCells(row, 0, row, 4);
    };
    merged(0, ReportKindOf(7).title, title);
    merged(1, QStringLiteral("ประจำวันที่  ") + ThaiDateText(false, day), title);
    merged(2, QStringLiteral("หน่วย ") + dat.Settings.Company + QStringLiteral("  สังกัด ") + dat.Settings.Owner, title);
    const QStringList captions{QStringLiteral("รายการ"), QStringLiteral("เงินสด"), QStringLiteral("ธนาคาร"),
                               QStringLiteral("ส่วนราชการ"), QStringLiteral("รวมเงิน")};
    for (int c = 0; c < 5; ++c)
        book.setText(3, c, captions[c], boxedCentre);
    book.setColumnWidth(0, 40);
    for (int c = 1; c < 5; ++c)
        book.setColumnWidth(c, 15);

    // A zero is written as a blank cell that keeps its style; skipping the cell would leave a gap
    // in the column borders.
    const auto money = [&](int row, int column, Amount a, int style) {
        if (a.isZero())
            book.setBlank(row, column, style);
        else
            book.setNumber(row, column, a, style);
    };
    int row = 4;
    for (const TDailyLine &line : daily.lines) {
        const bool main = line.level == TDailyLine::Main;
        book.setText(row, 0, line.Label(QStringLiteral("       ")), main ? lineText : italicText);
        const int m = main ? lineMoney : italicMoney;
        money(row, 1, line.cash, m);
        money(row, 2, line.bank, m);
        // A line without a parent agency figure passes zero and so gets the blank cell.
        money(row, 3, line.hasGoven ? line.goven : Amount(), m);
        money(row, 4, line.total(), m);
        ++row;
    }
    // The total row, from which every row of the closing is counted. With six lines in rows 4 to 9
    // it is row 10, and the last signatures stand in row 23. Without lines it follows the captions
    // directly.
    const int t = row;
    book.setText(t, 0, QStringLiteral("รวมทั้งสิ้น"), boxedCentre);
    money(t, 1, daily.cash, totalMoney);
    money(t, 2, daily.bank, totalMoney);
    money(t, 3, daily.goven, totalMoney);
    money(t, 4, daily.total(), totalMoney);

    const QString boss = dat.Settings.BossName;
    merged(t + 2, QStringLiteral("ลงชื่อ                                ผู้จัดทำรายงาน"), centre);
    merged(t + 3, QStringLiteral("คณะกรรมการเก็บรักษาเงินได้ตรวจนับเงินสดคงเหลือประจำวัน และเอกสารแทนตัวเงินถูกต้องตามรายการข้างต้น "), centre);
    merged(t + 4, QStringLiteral("และได้นำเงินสด เอกสารแทนตัวเงินเก็บรักษาไว้ในตู้นิรภัยเป็นที่เรียบร้อยแล้ว"), centre);
    merged(t + 5, QString(), centre);
    merged(t + 6, QStringLiteral("กรรมการ                       กรรมการ                       กรรมการ"), centre);
    merged(t + 7, QString(), centre);
    merged(t + 8, QStringLiteral("ลงชื่อ                                หัวหน้าหน่วยราชการ"), centre);
    merged(t + 9, QStringLiteral("     (  ") + boss + QStringLiteral("  )"), centre);
    merged(t + 10, dat.Settings.Position, centre);
    merged(t + 11, QStringLiteral("          ") + kReceived, centre);
    // The two signatures share a row, so the first stays in column 0 and the second is merged over
    // columns 2 to 4 instead of the whole width.
    book.setText(t + 13, 0, QStringLiteral("ลงชื่อ                              ผู้รับเงิน"), centre);
    book.setText(t + 13, 2, QStringLiteral("ลงชื่อ                              ผู้จ่ายเงิน"), centre);
    book.mergeCells(t + 13, 2, t + 13, 4);
}
