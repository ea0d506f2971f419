// The side registers (kinds 1, 2, 3, 9, 11 and 14) on small years whose every figure is
// known, cross-checked against the tables they print, and on long years over several
// pages of A4 and letter paper.
#include "datfrm.h"
#include "format.h"
#include "pagelist.h"
#include "posting.h"
#include "reportfixture.h"
#include "sideregisters.h"
#include "tempyear.h"

#include <QFontMetricsF>
#include <QImage>
#include <map>
#include <memory>
#include <gtest/gtest.h>

namespace {

// Every text of the document that a vertical rule runs through, described.
QStringList TextsCrossingRules(const TPageList &doc)
{
    // The one-pixel image is only a measuring device. Resolution() is in dots per inch and 0.0254
    // is metres per inch, so 600 dpi becomes 23622 dots per metre, and the font metrics come out
    // in the document's own dots.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(doc.Resolution() / 0.0254));
    device.setDotsPerMeterY(qRound(doc.Resolution() / 0.0254));
    QStringList out;
    // One set of metrics for each font index, kept over all pages. QFontMetricsF has no default
    // constructor, so the map holds pointers that start null and are filled at first use.
    std::map<uint16_t, std::unique_ptr<QFontMetricsF>> metrics;
    for (int n = 1; n <= doc.Count(); ++n) {
        const TPage &page = doc.Page(n);
        std::vector<const TPageOp *> rules;
        for (const TPageOp &op : page.ops) {
            // Rules are gathered before the texts are looked at, so a rule drawn later than a text
            // on the page still counts against it. Ends within 1e-4 inch of each other make a line
            // vertical.
            if (op.kind == TOpKind::Line && std::abs(op.x1 - op.x2) < 1e-4)
                rules.push_back(&op);
        }
        for (const TPageOp &op : page.ops) {
            if (op.kind != TOpKind::Text || op.text.trimmed().isEmpty())
                continue;
            std::unique_ptr<QFontMetricsF> &m = metrics[op.font];
            if (!m) {
                const TFontDesc &f = doc.Font(op.font);
                QFont font = f.toFont();
                // A size in points is scaled by the device handed to the metrics; a size in pixels
                // would ignore its resolution.
                font.setPointSizeF(f.pointSize());
                m = std::make_unique<QFontMetricsF>(font, &device);
            }
            const QFontMetricsF &fm = *m;
            // Dividing by the resolution turns dots into inches, the unit of the page operations.
            // A text at 1.000 with an advance of 300 dots at 600 dpi ends at 1.500.
            const double left = op.x1, right = op.x1 + fm.horizontalAdvance(op.text) / doc.Resolution();
            // The box is cut by 0.02 inch at top and bottom, so a rule that merely ends at the
            // edge of a text's line height is not taken for a crossing.
            const double top = op.y1 + 0.02, bottom = op.y1 + fm.height() / doc.Resolution() - 0.02;
            for (const TPageOp *rule : rules) {
                const double x = rule->x1;
                // A rule may be drawn upwards or downwards, so its ends are put in order first.
                const double y1 = std::min(rule->y1, rule->y2), y2 = std::max(rule->y1, rule->y2);
                // The 0.005 inch at each side tolerates a rule that touches the text's edge: for a
                // text from 1.000 to 1.500 a rule at 1.497 passes and one at 1.250 is reported.
                if (x > left + 0.005 && x < right - 0.005 && y1 < bottom && y2 > top) {
                    out << QStringLiteral("page %1: \"%2\" %3..%4 crossed at %5").arg(n).arg(op.text)
                               .arg(left, 0, 'f', 3).arg(right, 0, 'f', 3).arg(x, 0, 'f', 3);
                    // One crossing is enough to report the text; further rules through it would
                    // only repeat the entry.
                    break;
                }
            }
        }
    }
    return out;
}

// The texts of a page (0: all pages) without the page numbers stamped on them.
QStringList BodyTexts(const TPageList &doc, int page = 0)
{
    // With the stamps gone, the last entry is the last text of the report's body, which the bank
    // tests rely on when they read last().
    QStringList out;
    for (const QString &t : PageTexts(doc, page)) {
        if (!t.startsWith(QStringLiteral("หน้า ")))
            out << t;
    }
    return out;
}

// The text that follows `anchor` on the same page, `offset` texts further on.
QString After(const QStringList &texts, const QString &anchor, int offset = 1)
{
    const int at = int(texts.indexOf(anchor));
    return at < 0 || at + offset >= texts.size() ? QStringLiteral("<none>") : texts[at + offset];
}

ReportParams period(const QDate &from, const QDate &to)
{
    // Only the dates are set. A kind that reports on one record needs ReportRecordId from the
    // caller, again after each new call.
    ReportParams p;
    p.StartDate = from;
    p.EndDate = to;
    return p;
}

ReportParams wholeYear()
{
    // Fiscal year 2568 of the fixture: 2568 - 543 = 2025, and the year runs from 1 October of the
    // year before to 30 September.
    return period(QDate(2024, 10, 1), QDate(2025, 9, 30));
}

// Each test gets a new fixture object and with it its own year and zero running balances. The
// helpers write rows straight into the tables with SQL, so a test controls every column, including
// the stored totals that the reports are checked against.
class SideRegisters : public ::testing::Test {
protected:
    void SetUp() override
    {
        TDataUtil &db = year.db();
        // The tests compare printed totals with sums over whole tables, so no row may be left from
        // the new year's own contents. Table names cannot be bound as parameters and are put into
        // the text from this fixed list.
        for (const char *table : {"TB_BUDGET", "TB_DEPOSIT", "TB_BANK", "TB_GOVEN", "TB_DEBT", "TB_DOCUMENT",
                                  "TB_INSURE", "TB_RREWD", "TB_RDETAIL", "TB_BDDEBT"})
            db.QueryExecSQL(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        YearSettings &s = year.dat().Settings;
        s.Company = QStringLiteral("โรงเรียนบ้านหนองบัว");
        s.Owner = QStringLiteral("สำนักงานเขตพื้นที่การศึกษา");
    }

    // ---- plain rows as the entries and registers write them

    int agencyDeposit(const QString &date, const QString &no, Amount receive, Amount withdrawal = {},
                      const QString &wDate = {}, int flags2 = 0, int flags1 = 0)
    {
        // Amounts go into the SQL text through toSqlText(), the other values are bound. The
        // argument list takes flags2 before flags1, while the columns are bound as FLAGS1, FLAGS2.
        // Without a withdrawal date the withdrawal number stays empty too; with one it is "W-" and
        // the bill number.
        year.db().QueryExecSQL(
            QStringLiteral("INSERT INTO TB_GOVEN (R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, WITHDRAWAL, WNUMB, WDATE, "
                           "FLAGS1, FLAGS2, RESERV) VALUES (1, 0, ?, ?, ?, %1, %2, ?, ?, ?, ?, 0)")
                .arg(receive.toSqlText(), withdrawal.toSqlText()),
            {no, date, QStringLiteral("ฝาก ") + no, wDate.isEmpty() ? QString() : QStringLiteral("W-") + no, wDate,
             flags1, flags2});
        return int(year.db().LastID(QStringLiteral("TB_GOVEN")));
    }

    // The loan owes RECEIVE - CASH - DOCU. The cash and docu totals are given by the caller and
    // must agree with the rows added through document(), which leaves the loan's row alone.
    int loan(const QString &date, const QString &contract, Amount amount, Amount cash = {}, Amount docu = {})
    {
        year.db().QueryExecSQL(
            QStringLiteral("INSERT INTO TB_DEBT (R1ID, R2ID, BILLNO, BILLNO2, BILLDATE, SCRIPT, RECEIVE, CASH, DOCU, CNUMB, "
                           "CDATE, DNUMB, DDATE, RESERV) VALUES (1, 0, ?, ?, ?, ?, %1, %2, %3, '', '', '', '', 0)")
                .arg(amount.toSqlText(), cash.toSqlText(), docu.toSqlText()),
            {QStringLiteral("P-") + contract, contract, date, QStringLiteral("ผู้ยืม ") + contract});
        return int(year.db().LastID(QStringLiteral("TB_DEBT")));
    }

    // A repayment tied to its loan by DID. FLAGS is 0 for cash and 1 for documents, and balance is
    // what remains of the loan after this row, worked out by the caller.
    void document(int loanId, const QString &date, const QString &no, Amount amount, Amount balance, bool cash)
    {
        year.db().QueryExecSQL(QStringLiteral("INSERT INTO TB_DOCUMENT (BID, DID, BILLDATE, BILLNO, SCRIPT, RECEIVE, BALANCE, "
                                              "FLAGS) VALUES (0, ?, ?, ?, 'คืน', %1, %2, ?)")
                                   .arg(amount.toSqlText(), balance.toSqlText()),
                               {loanId, date, no, cash ? 0 : 1});
    }

    void guarantee(const QString &script, Amount receive, int status, const QString &withNo = {}, Amount pay = {},
                   const QString &sDate = QStringLiteral("25671101"), const QString &eDate = QStringLiteral("25681101"))
    {
        // The status is stored in RESERV, where 3 means returned. A withdrawal number brings the
        // fixed date 25680301 with it; without a number both stay empty.
        year.db().QueryExecSQL(
            QStringLiteral("INSERT INTO TB_INSURE (R1ID, R2ID, BID, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, SDATE, EDATE, "
                           "WITHDATE, WITHNO, TBILL, RESERV, RESERV2, RESERV3, RESERV4) "
                           "VALUES (8, 0, 0, 'G1', '25671101', ?, %1, %2, ?, ?, ?, ?, 1, ?, 0, 0, 0)")
                .arg(receive.toSqlText(), pay.toSqlText()),
            {script, sDate, eDate, withNo.isEmpty() ? QString() : QStringLiteral("25680301"), withNo, status});
    }

    int revenueType(const QString &name, Amount balance = {})
    {
        // An opening balance suits only a type without movements: revenue() counts from zero and
        // overwrites BALANCE with its own sum.
        year.db().QueryExecSQL(QStringLiteral("INSERT INTO TB_RREWD (RNAME, BALANCE, FLAGS) VALUES (?, %1, 0)").arg(balance.toSqlText()),
                               {name});
        return int(year.db().LastID(QStringLiteral("TB_RREWD")));
    }

    // A revenue movement with the running balances kept as the register keeps them.
    void revenue(int rid, const QString &date, Amount receive, Amount pay)
    {
        // The first use of a type starts it at zero. BALANCE of the movement receives the sum over
        // all types and SBALANCE that of its own type, so calls must come in date order. After 100
        // for type 1 and 40 for type 4, the second row holds 140 and 40.
        Amount &own = typeBalance[rid];
        own += receive - pay;
        allBalance += receive - pay;
        year.db().QueryExecSQL(
            QStringLiteral("INSERT INTO TB_RDETAIL (RID, RNAME, BILLDATE, BILLNO, SCRIPT, RECEIVE, PAY, BALANCE, SBALANCE, "
                           "RESERV1, RESERV2, RESERV3, RESERV4, FLAGS) VALUES (?, '', ?, 'R', 'รายได้', %1, %2, %3, %4, 0, 0, 0, 0, 0)")
                .arg(receive.toSqlText(), pay.toSqlText(), allBalance.toSqlText(), own.toSqlText()),
            {rid, date});
        // The type's stored balance follows each movement, which keeps the sum over TB_RREWD equal
        // to allBalance.
        year.db().QueryExecSQL(QStringLiteral("UPDATE TB_RREWD SET BALANCE=%1 WHERE ID=?").arg(own.toSqlText()), {rid});
    }

    void borrowing(int r1, int r2, const QString &borrower, const QString &borrowerSub, const QString &no, Amount cash,
                   bool repaid)
    {
        // The borrower fills the columns ending in _1; the other side is the same fund in every
        // row. The repaid flag sets the payment date, the payment number and FLAGS together, so an
        // open row has neither date nor number.
        year.db().QueryExecSQL(
            QStringLiteral("INSERT INTO TB_BDDEBT (R1ID_1, R2ID_1, R1NM_1, R2NM_1, R1ID_2, R2ID_2, R1NM_2, R2NM_2, BILLNO, "
                           "BILLDATE, SCRIPT, CASH, PAYDATE, PAYNO, TYPES, BD1ID, BD2ID, BD3ID, BD4ID, FLAGS) "
                           "VALUES (?, ?, ?, ?, 9, 0, 'เงินนอกงบประมาณอื่น ๆ', '', ?, '25671105', 'ยืม', %1, ?, ?, 0, 0, 0, 0, 0, ?)")
                .arg(cash.toSqlText()),
            {r1, r2, borrower, borrowerSub, no, repaid ? QStringLiteral("25671201") : QString(),
             repaid ? QStringLiteral("K-") + no : QString(), repaid ? 1 : 0});
    }

    static void expectClean(const Composed &r)
    {
        // ASSERT_EQ returns from this helper only, so a test that calls it goes on after a failure
        // here.
        ASSERT_EQ(r.result.status, TReportResult::Printed) << r.result.message.toStdString();
        EXPECT_TRUE(OutsideMargins(r).isEmpty()) << OutsideMargins(r).join('\n').toStdString();
        // The list after << is built only when the check fails, so the second measuring costs
        // nothing in a passing run.
        EXPECT_TRUE(TextsCrossingRules(r.pages).isEmpty()) << TextsCrossingRules(r.pages).join('\n').toStdString();
    }

    TempYear year{2568};
    // Keyed by the ID of the type in TB_RREWD and used only by revenue().
    std::map<int, Amount> typeBalance;
    Amount allBalance;
};

// ---- kind 1 --------------------------------------------------------------------------------

TEST_F(SideRegisters, BankMovementsEndOnTheAccountsStoredBalance)
{
    TDataUtil &db = year.db();
    Ledger ledger(year.dat());
    const int bank = InsertBank(db, QStringLiteral("123-4-56789-0"));
    const int other = InsertBank(db, QStringLiteral("999-9-99999-9"));
    // The opening row, dated after two movements and entered last, still comes first.
    const struct {
        // Date keys are the Buddhist year, month and day: 25671005 is 5 October 2024.
        const char *date;
        double receive, pay;
    } moves[] = {{"25671005", 1000, 0}, {"25671020", 0, 250.25}, {"25671101", 0.5, 0}, {"25680102", 0, 100}};
    // Inserting the row and posting its difference to the account are separate steps, and both are
    // needed: the report's rows come from the first, the stored balance from the second.
    for (const auto &m : moves) {
        InsertMovement(db, bank, QString::fromLatin1(m.date), Baht(m.receive), Baht(m.pay), 0);
        ledger.PostBankMovement(bank, Baht(m.receive) - Baht(m.pay));
    }
    // A movement of another account in the same weeks, whose 777.00 must not turn up in the
    // report.
    InsertMovement(db, other, QStringLiteral("25671010"), Baht(777), Amount(), 0);
    ledger.PostBankMovement(other, Baht(777));
    db.QueryExecSQL(QStringLiteral("INSERT INTO TB_DEPOSIT (BKID, R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, PAY, "
                                   "BALANCE, RESERV, CHECKNO, USECHECK, PAYCHECK) VALUES (?, 1, 0, '', '25671010', 'ยอดยกมา', "
                                   "0, 0, 0, -1, '', 0, 0)"),
                    {bank});
    // The condition names no account, so a second opening row in this test would become 5,000 as
    // well.
    db.QueryExecSQL(QStringLiteral("UPDATE TB_DEPOSIT SET RECEIVE=5000 WHERE RESERV=-1"));
    ledger.PostBankMovement(bank, Baht(5000));

    ReportParams p = wholeYear();
    // Kind 1 reports on one account, chosen by this id.
    p.ReportRecordId = bank;
    const Composed r = ComposeReport(year.dat(), 1, p);
    expectClean(r);
    const QStringList texts = BodyTexts(r.pages);
    const Amount stored = ScalarAmount(db, QStringLiteral("SELECT BALANCE FROM TB_BANK WHERE ID=?"), {bank});
    // 1,000 - 250.25 + 0.50 - 100 = 650.25 from the movements, and 5,000 from the opening row.
    EXPECT_EQ(stored, Baht(5650.25));
    // The last text printed is the balance beside the last movement, so the running column must
    // arrive at the stored figure.
    EXPECT_EQ(texts.last(), MoneyText(stored)) << texts.join('|').toStdString();
    EXPECT_EQ(After(texts, QStringLiteral("123-4-56789-0"), 2), MoneyText(stored));   // the account block
    EXPECT_EQ(After(texts, QStringLiteral("ยอดยกมา"), 2), QStringLiteral("5,000.00"));
    EXPECT_FALSE(texts.contains(QStringLiteral("777.00")));   // the other account's

    // A period: only its movements, the balance after each as stored.
    p = period(QDate(2024, 11, 1), QDate(2024, 12, 31));
    p.ReportRecordId = bank;
    const QStringList part = BodyTexts(ComposeReport(year.dat(), 1, p).pages);
    EXPECT_FALSE(part.contains(QStringLiteral("ยอดยกมา")));
    // Only the 0.50 of 1 November falls in the period, yet the balance beside it counts what came
    // before: 5,000 + 1,000 - 250.25 + 0.50. The 100 paid in January is not yet off.
    EXPECT_EQ(part.last(), QStringLiteral("5,750.25"));
}

TEST_F(SideRegisters, BankMovementsOfAnAccountThatIsGoneAreRefused)
{
    ReportParams p = wholeYear();
    // SetUp has emptied TB_BANK, so no account can have this id. The report has to fail with the
    // id in its message and not print an empty register.
    p.ReportRecordId = 4242;
    const Composed r = ComposeReport(year.dat(), 1, p);
    EXPECT_EQ(r.result.status, TReportResult::Failed);
    EXPECT_TRUE(r.result.message.contains(QStringLiteral("4242"))) << r.result.message.toStdString();
}

// ---- kind 2 --------------------------------------------------------------------------------

TEST_F(SideRegisters, AgencyDepositsCarryHeldRowsOfLastYearAndShowWithdrawals)
{
    // Carried rows keep the Gregorian year in their dates.
    agencyDeposit(QStringLiteral("20240915"), QStringLiteral("C-HELD"), Baht(3000), {}, {}, 7);
    // Carried over but wholly drawn, so it is expected to be left out even though its withdrawal
    // on 15 October 2024 lies inside the period.
    agencyDeposit(QStringLiteral("20240916"), QStringLiteral("C-DRAWN"), Baht(1000), Baht(1000), QStringLiteral("25671015"), 7);
    // 500 of 2,000 drawn leaves the deposit held, with its withdrawal shown beside it.
    agencyDeposit(QStringLiteral("25671010"), QStringLiteral("D-PART"), Baht(2000), Baht(500), QStringLiteral("25671120"));
    // Drawn in full, but a deposit of this year, so it stays listed, unlike C-DRAWN. The last
    // argument sets FLAGS1, which the report shows as a bank cheque.
    agencyDeposit(QStringLiteral("25671011"), QStringLiteral("D-FULL"), Baht(800), Baht(800), QStringLiteral("25671121"), 0, 1);
    // 1 June 2025, after the period's end on 31 March.
    agencyDeposit(QStringLiteral("25680601"), QStringLiteral("D-LATER"), Baht(100));

    // The selection is checked by itself first, so a wrong row is told apart from a wrong layout.
    const std::vector<TAgencyDeposit> rows = AgencyDeposits(year.db(), QDate(2024, 10, 1), QDate(2025, 3, 31));
    QStringList numbers;
    for (const TAgencyDeposit &d : rows)
        numbers << d.billNo;
    EXPECT_EQ(numbers, (QStringList{"C-HELD", "D-PART", "D-FULL"}));

    const Composed r = ComposeReport(year.dat(), 2, period(QDate(2024, 10, 1), QDate(2025, 3, 31)));
    expectClean(r);
    const QStringList texts = BodyTexts(r.pages);
    EXPECT_EQ(After(texts, QStringLiteral("C-HELD"), 2), QStringLiteral("3,000.00"));
    EXPECT_EQ(After(texts, QStringLiteral("C-HELD"), 4), QStringLiteral("ถืออยู่"));   // no withdrawal: empty number and date
    EXPECT_EQ(After(texts, QStringLiteral("D-PART"), 4), QStringLiteral("W-D-PART"));
    EXPECT_EQ(After(texts, QStringLiteral("W-D-PART")), ThaiDateText(true, QDate(2024, 11, 20)));
    EXPECT_EQ(After(texts, QStringLiteral("W-D-PART"), 2), QStringLiteral("ถืออยู่"));
    EXPECT_EQ(After(texts, QStringLiteral("W-D-PART"), 4), QStringLiteral("500.00"));   // what was drawn back
    EXPECT_EQ(After(texts, QStringLiteral("D-FULL"), 3), QStringLiteral("เช็คธนาคาร"));
    EXPECT_EQ(After(texts, QStringLiteral("W-D-FULL"), 2), QStringLiteral("ถอนแล้ว"));
    // One such line for each listed deposit with a withdrawal, D-PART and D-FULL; C-HELD has none.
    EXPECT_EQ(texts.count(QStringLiteral("  - ถอนคืนแล้ว")), 2);
}

// ---- kind 3 --------------------------------------------------------------------------------

TEST_F(SideRegisters, LoanDebtorsListThePeriodsLoansAndOweWhatTheLoansTableOwes)
{
    // The 1,000 in cash and 4,000 in documents repeat the two rows below, because the total owed
    // comes from the loan and the running balance from its documents.
    const int a = loan(QStringLiteral("25671005"), QStringLiteral("L-A"), Baht(10000), Baht(1000), Baht(4000));
    document(a, QStringLiteral("25671020"), QStringLiteral("DOC-A1"), Baht(4000), Baht(6000), false);
    document(a, QStringLiteral("25671025"), QStringLiteral("DOC-A2"), Baht(1000), Baht(5000), true);
    loan(QStringLiteral("25671101"), QStringLiteral("L-B"), Baht(2500.75));
    // Repaid in full within October: it adds nothing to the total and has to be missing from the
    // period that starts in November.
    const int c = loan(QStringLiteral("25671010"), QStringLiteral("L-C"), Baht(300), Baht(300));
    document(c, QStringLiteral("25671015"), QStringLiteral("DOC-C1"), Baht(300), Amount(), true);
    // carried from last year with a Gregorian date, still owed
    loan(QStringLiteral("20240901"), QStringLiteral("L-OLD"), Baht(700));
    loan(QStringLiteral("25680301"), QStringLiteral("L-LATE"), Baht(50));

    const Composed r = ComposeReport(year.dat(), 3, wholeYear());
    expectClean(r);
    const QStringList texts = BodyTexts(r.pages);
    // 10,000 repaid by a document of 4,000 and cash of 1,000 leaves 5,000.
    EXPECT_EQ(After(texts, QStringLiteral("DOC-A1"), 1), QStringLiteral("4,000.00"));   // in the documents column
    EXPECT_EQ(After(texts, QStringLiteral("DOC-A1"), 2), QStringLiteral("6,000.00"));
    EXPECT_EQ(After(texts, QStringLiteral("DOC-A2"), 1), QStringLiteral("1,000.00"));
    EXPECT_EQ(After(texts, QStringLiteral("DOC-A2"), 2), QStringLiteral("5,000.00"));
    EXPECT_EQ(After(texts, QStringLiteral("P-L-B"), 1), QStringLiteral("2,500.75"));   // no documents: the whole loan
    const Amount owed = ScalarAmount(year.db(), QStringLiteral("SELECT SUM(RECEIVE-CASH-DOCU) FROM TB_DEBT"));
    // 5,000 for L-A, 2,500.75 for L-B, 0 for L-C, 700 for L-OLD and 50 for L-LATE.
    EXPECT_EQ(owed, Baht(8250.75));
    EXPECT_EQ(After(texts, QStringLiteral("รวมลูกหนี้คงเหลือ")), MoneyText(owed));

    // A period from November: the October loans repaid in October are not listed; what
    // was still owed at its start is; a loan after its end is not.
    const QStringList nov = BodyTexts(ComposeReport(year.dat(), 3, period(QDate(2024, 11, 1), QDate(2025, 1, 31))).pages);
    // contains() on a list compares whole texts, so "L-A" is found only as the contract number and
    // not inside "P-L-A".
    for (const char *listed : {"L-A", "L-B", "L-OLD"})
        EXPECT_TRUE(nov.contains(QString::fromLatin1(listed))) << listed;
    for (const char *left : {"L-C", "L-LATE"})
        EXPECT_FALSE(nov.contains(QString::fromLatin1(left))) << left;
    // The year's 8,250.75 without the 50 of L-LATE, which was lent on 1 March, after the period.
    EXPECT_EQ(After(nov, QStringLiteral("รวมลูกหนี้คงเหลือ")), QStringLiteral("8,200.75"));
}

// ---- kind 9 --------------------------------------------------------------------------------

TEST_F(SideRegisters, GuaranteeRegisterTotalsWhatIsStillHeld)
{
    guarantee(QStringLiteral("ค้ำประกันงานทาสี"), Baht(5000), 1);
    guarantee(QStringLiteral("ค้ำประกันงานหลังคา"), Baht(2000.5), 2, QStringLiteral("W-9"), Baht(2000.5));
    guarantee(QStringLiteral("คืนแล้ว"), Baht(900), 3, QStringLiteral("W-10"), Baht(900));
    // Start and end on the same day, for which the register is expected to print "-" as the length
    // of the guarantee.
    guarantee(QStringLiteral("วันเดียว"), Baht(100), 1, {}, {}, QStringLiteral("25671101"), QStringLiteral("25671101"));

    const Composed r = ComposeReport(year.dat(), 9);
    expectClean(r);
    const QStringList texts = BodyTexts(r.pages);
    // Status 3 is returned and drops out; status 2, lodged with the parent agency, still counts:
    // 5,000 + 2,000.50 + 100 = 7,100.50.
    const Amount held = ScalarAmount(year.db(), QStringLiteral("SELECT SUM(RECEIVE) FROM TB_INSURE WHERE RESERV<>3"));
    EXPECT_EQ(After(texts, QStringLiteral("รวมเงิน")), MoneyText(held));
    EXPECT_EQ(MoneyText(held), QStringLiteral("7,100.50"));
    EXPECT_EQ(After(texts, QStringLiteral("W-9")), QStringLiteral("2,000.50"));
    EXPECT_EQ(After(texts, QStringLiteral("ค้ำประกันงานหลังคา"), 9), QStringLiteral("ฝากต้นสังกัด"));
    EXPECT_EQ(After(texts, QStringLiteral("วันเดียว"), 5), QStringLiteral("-"));
    EXPECT_EQ(After(texts, QStringLiteral("คืนแล้ว"), 10), QStringLiteral("ถอนแล้ว"));
}

// ---- kind 11 -------------------------------------------------------------------------------

TEST_F(SideRegisters, RevenueRegisterPrintsThreeTypesAPassAndTheBalanceOfAllTypes)
{
    const int t1 = revenueType(QStringLiteral("ค่าขายของ"));
    const int t2 = revenueType(QStringLiteral("ค่าปรับ"));
    const int t3 = revenueType(QStringLiteral("ดอกเบี้ย"));
    const int t4 = revenueType(QStringLiteral("ค่าเช่า"));
    // After the six movements the balance of all types reads 100, 140, 160, 60, 67.25 and 77.25;
    // the types end on 0, 20, 7.25 and 50.
    revenue(t1, QStringLiteral("25671105"), Baht(100), {});
    revenue(t4, QStringLiteral("25671110"), Baht(40), {});
    revenue(t2, QStringLiteral("25671215"), Baht(20), {});
    revenue(t1, QStringLiteral("25680110"), {}, Baht(100));
    revenue(t3, QStringLiteral("25680120"), Baht(7.25), {});
    revenue(t4, QStringLiteral("25680205"), Baht(10), {});

    const Composed r = ComposeReport(year.dat(), 11);
    expectClean(r);
    // Four types at three a pass make two passes, each on a page of its own. The checks below read
    // page 1 as the first pass and page 2 as the second.
    ASSERT_EQ(r.pages.Count(), 2);
    const QStringList first = BodyTexts(r.pages, 1), second = BodyTexts(r.pages, 2);
    EXPECT_TRUE(first.contains(QStringLiteral("ดอกเบี้ย")));
    EXPECT_FALSE(first.contains(QStringLiteral("ค่าเช่า")));
    EXPECT_TRUE(second.contains(QStringLiteral("ค่าเช่า")));
    EXPECT_FALSE(second.contains(QStringLiteral("ค่าขายของ")));

    // December closes with December's own year; January's months follow.
    EXPECT_EQ(first.count(QStringLiteral("รวมเดือนธันวาคม 2567")), 1);
    EXPECT_EQ(first.count(QStringLiteral("รวมเดือนมกราคม 2568")), 1);
    // Type 4 moved in November and February only.
    EXPECT_EQ(second.filter(QStringLiteral("รวมเดือน")), (QStringList{"รวมเดือนพฤศจิกายน 2567", "รวมเดือนกุมภาพันธ์ 2568"}));

    // The last column of the year rows holds the balance of every type, which is what
    // the revenue types hold; the group's own columns hold their types' balances.
    const Amount held = ScalarAmount(year.db(), QStringLiteral("SELECT SUM(BALANCE) FROM TB_RREWD"));
    EXPECT_EQ(held, Baht(77.25));
    // The first pass ends in January, before type 4's last 10 came in.
    const int lastYearRow = int(first.lastIndexOf(QStringLiteral("รวมแต่ต้นปี")));
    ASSERT_GE(lastYearRow, 0);
    EXPECT_EQ(first[lastYearRow + 1], QStringLiteral("67.25"));
    EXPECT_EQ(second[second.lastIndexOf(QStringLiteral("รวมแต่ต้นปี")) + 1], MoneyText(held));
    // November: types 1 and 4 received; the month's all-type balance is 140.
    const int nov = int(first.indexOf(QStringLiteral("รวมเดือนพฤศจิกายน 2567")));
    EXPECT_EQ(first[nov + 1], QStringLiteral("140.00"));
}

// With no types there is nothing to divide into passes, but the report still prints one page and
// leaves out the year row, where kind 1 fails without its account.
TEST_F(SideRegisters, RevenueRegisterWithoutTypesIsAnEmptyPage)
{
    const Composed r = ComposeReport(year.dat(), 11);
    ASSERT_EQ(r.result.status, TReportResult::Printed);
    EXPECT_EQ(r.pages.Count(), 1);
    EXPECT_FALSE(BodyTexts(r.pages).contains(QStringLiteral("รวมแต่ต้นปี")));
}

// ---- kind 14 -------------------------------------------------------------------------------

TEST_F(SideRegisters, BorrowingOwesWhatTheBorrowingTableHoldsOpen)
{
    // B1 and B2 share the ids 1 and 0 and form one group; B3 has a sub-item and forms another.
    // Open are 1,000 and 400.50, two entries in all.
    borrowing(1, 0, QStringLiteral("เงินอุดหนุนรายหัว"), {}, QStringLiteral("B1"), Baht(1000), false);
    borrowing(1, 0, QStringLiteral("เงินอุดหนุนรายหัว"), {}, QStringLiteral("B2"), Baht(250), true);
    borrowing(11, 3, QStringLiteral("เงินรายได้สถานศึกษา"), QStringLiteral("บริจาค"), QStringLiteral("B3"), Baht(400.5), false);

    const Composed r = ComposeReport(year.dat(), 14);
    expectClean(r);
    const QStringList texts = BodyTexts(r.pages);
    const Amount open = ScalarAmount(year.db(), QStringLiteral("SELECT SUM(CASH) FROM TB_BDDEBT WHERE FLAGS=0"));
    EXPECT_EQ(After(texts, QStringLiteral("ค้างชำระคืนทั้งหมด")), MoneyText(open));
    EXPECT_EQ(After(texts, QStringLiteral("ค้างชำระคืนทั้งหมด"), 2), QStringLiteral("2 รายการ"));
    // The caption of the grand total contains that of the group totals, so the filter finds two
    // groups and the total.
    EXPECT_EQ(texts.filter(QStringLiteral("ค้างชำระคืน")).size(), 3);
    // An exact match passes over the longer caption and finds the first group's total, which
    // leaves out the repaid 250 of B2.
    EXPECT_EQ(After(texts, QStringLiteral("ค้างชำระคืน")), QStringLiteral("1,000.00"));
    EXPECT_EQ(texts.count(QStringLiteral("เงินอุดหนุนรายหัว")), 1);   // on the group's first row only
    EXPECT_EQ(texts.count(QStringLiteral("  - บริจาค")), 1);

    year.db().QueryExecSQL(QStringLiteral("UPDATE TB_BDDEBT SET FLAGS=1"));
    const QStringList repaid = BodyTexts(ComposeReport(year.dat(), 14).pages);
    // Nothing owed prints an empty amount.
    EXPECT_EQ(After(repaid, QStringLiteral("ค้างชำระคืนทั้งหมด")), QStringLiteral("0 รายการ"));
}

// ---- long registers -------------------------------------------------------------------------

TEST_F(SideRegisters, LongRegistersRepeatTheirHeadAndKeepEveryDrawingOnThePage)
{
    TDataUtil &db = year.db();
    // All rows go in under one transaction, which has to be committed before the reports are
    // composed below.
    TDataUtil::Transaction tx(db);
    const int bank = InsertBank(db, QStringLiteral("555-5-55555-5"));
    Amount running;
    for (int i = 0; i < 90; ++i) {
        // Every third day, the last 267 days after the first, on 25 June 2025, so all rows stay
        // inside the year.
        const QString date = DateToKey(QDate(2024, 10, 1).addDays(i * 3));
        running += Baht(100 + i);
        // No ledger posts these movements, so each row is given its balance here and the account
        // receives the final one after the loops.
        InsertMovement(db, bank, date, Baht(100 + i), Amount(), 0, running);
        // Deposits 0, 3, 6 and so on have 10 drawn back on the day they were made, so rows with
        // and without a withdrawal alternate.
        agencyDeposit(date, QStringLiteral("G%1").arg(i), Baht(1000 + i), i % 3 ? Amount() : Baht(10),
                      i % 3 ? QString() : date);
        // The loans carry 0 to 3 documents in turn, giving entries of different heights for the
        // page breaks. Three documents leave 4,900, 4,800 and 4,700.
        const int l = loan(date, QStringLiteral("L%1").arg(i), Baht(5000));
        for (int d = 0; d < i % 4; ++d)
            document(l, date, QStringLiteral("D%1-%2").arg(i).arg(d), Baht(100), Baht(5000 - 100 * (d + 1)), d % 2);
        // The status runs through 1, 2 and 3.
        guarantee(QStringLiteral("สัญญาที่ %1").arg(i), Baht(1000), 1 + i % 3, QStringLiteral("W%1").arg(i), Baht(1000));
        // Ten borrowings to a group, nine groups, every second one repaid.
        borrowing(1 + i / 10, 0, QStringLiteral("กิจกรรม %1").arg(i / 10), {}, QStringLiteral("B%1").arg(i), Baht(50), i % 2);
    }
    // A fourth type forces a second pass of kind 11.
    for (int t = 0; t < 4; ++t)
        revenueType(QStringLiteral("ประเภท %1").arg(t + 1));
    // The id works out as the smallest one plus i % 4, which relies on the four types having
    // consecutive ids but not on their starting at 1. Each fifth movement also pays out 5.
    for (int i = 0; i < 120; ++i)
        revenue(1 + i % 4 + int(ScalarInt(db, QStringLiteral("SELECT MIN(ID) FROM TB_RREWD"))) - 1,
                DateToKey(QDate(2024, 10, 1).addDays(i * 2)), Baht(10 + i), i % 5 ? Amount() : Baht(5));
    db.QueryExecSQL(QStringLiteral("UPDATE TB_BANK SET BALANCE=%1 WHERE ID=?").arg(running.toSqlText()), {bank});
    tx.commit();

    // A null closing caption marks a kind whose last page is not checked for one.
    const struct {
        int kind;
        const char *head;   // a caption of the table head
        const char *closing;   // the last block's caption
    } cases[] = {
        {1, "คงเหลือ", nullptr}, {2, "เอกสารการถอน", nullptr}, {3, "การส่งใช้เงินยืม", "รวมลูกหนี้คงเหลือ"},
        {9, "เงินคืนผู้มีสิทธิ", "รวมเงิน"}, {11, "รวมทุก", "รวมแต่ต้นปี"}, {14, "ที่เอกสารยืม", "ค้างชำระคืนทั้งหมด"},
    };
    // Letter is wider and shorter than A4, so rows break at other places and columns have other
    // widths to fit.
    for (const QString &paper : {QStringLiteral("A4"), QStringLiteral("Letter")}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(QStringLiteral("kind %1 on %2").arg(c.kind).arg(paper).toStdString());
            ReportParams p = wholeYear();
            p.ReportRecordId = bank;
            const Composed r = ComposeReport(year.dat(), c.kind, p, paper);
            expectClean(r);
            // With a single page the repeated head would not be tested at all.
            ASSERT_GE(r.pages.Count(), 2);
            for (int n = 1; n <= r.pages.Count(); ++n)
                EXPECT_GE(CountText(r.pages, n, QString::fromUtf8(c.head)), 1) << "page " << n;
            if (c.closing) {
                // The closing block has to stand on the last page, after all rows.
                EXPECT_GE(CountText(r.pages, r.pages.Count(), QString::fromUtf8(c.closing)), 1);
            }
        }
    }
    // Kind 1 still ends on the account's balance after pages of movements.
    ReportParams p = wholeYear();
    p.ReportRecordId = bank;
    // 90 times 100 plus the sum of 0 to 89 is 9,000 + 4,005, so the register closes on 13,005.
    EXPECT_EQ(BodyTexts(ComposeReport(year.dat(), 1, p).pages).last(), MoneyText(running));
}

} // namespace
