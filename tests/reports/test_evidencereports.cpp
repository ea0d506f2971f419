// The receipt, payment and voucher registers: which entries each lists, what it adds up,
// and that the three payment registers agree with each other and with the ledger.
#include "evidencereports.h"
#include "datfrm.h"
#include "format.h"
#include "generate.h"
#include "maintenance.h"
#include "reportfixture.h"
#include "spending.h"
#include "tempyear.h"

#include <gtest/gtest.h>

namespace {

TestEntry row(int flags, const QString &date, Amount r4, int reserv1 = 0, int reserv2 = 0)
{
    TestEntry e;
    e.flags = flags;
    e.date = date;
    e.r4 = r4;
    e.reserv1 = reserv1;
    e.reserv2 = reserv2;
    return e;
}

class EvidenceReports : public ::testing::Test {
protected:
    int add(TestEntry e) { return InsertEntry(year.db(), e); }
    ReportParams period(const QDate &from, const QDate &to)
    {
        ReportParams p;
        p.StartDate = from;
        p.EndDate = to;
        return p;
    }
    // The small year: one entry of every kind on activity 1 in October and November.
    void smallYear()
    {
        TestEntry open = row(7, QStringLiteral("25671001"), Amount());
        open.cash = Baht(1000);
        open.bank = Baht(2000);
        add(open);
        TestEntry r = row(1, QStringLiteral("25671002"), Baht(100));   // cash receipt
        r.receive = r.r4;
        add(r);
        r = row(1, QStringLiteral("25671102"), Baht(70), 2);   // received into the parent agency's fund
        r.receive = r.r4;
        add(r);
        add(row(3, QStringLiteral("25671103"), Baht(40), 1));   // bank to cash
        TestEntry p = row(2, QStringLiteral("25671104"), Baht(300));   // expense
        p.match = p.r4;
        p.mcode = 3;
        p.billNo = QStringLiteral("บจ 1/68");
        add(p);
        p = row(2, QStringLiteral("25671105"), Baht(120));   // loan
        p.debt = p.r4;
        p.billNo = QStringLiteral("บค 2/68");
        add(p);
        TestEntry refund = row(5, QStringLiteral("25671106"), Baht(25));
        refund.match = Baht(-25);
        refund.mcode = 3;
        add(refund);
        TestEntry back = row(11, QStringLiteral("25671107"), Baht(500), 2, 4);   // guarantee paid back
        back.r1 = 8;
        add(back);
        TestEntry remit = row(12, QStringLiteral("25671108"), Baht(60), 1, 4);   // revenue remitted
        remit.r1 = 7;
        remit.match = remit.r4;
        remit.mcode = 7;
        add(remit);
        TestEntry in = row(12, QStringLiteral("25671109"), Baht(80), 1, 1);   // revenue received
        in.r1 = 7;
        in.receive = in.r4;
        add(in);
        TestEntry lend = row(14, QStringLiteral("25671110"), Baht(33));
        lend.debt = lend.r4;
        add(lend);
        RecalculateBalances(year.dat(), 1, 0, 0);
    }

    TempYear year{2568};
};

} // namespace

TEST_F(EvidenceReports, ReceiptsShowEachFundAndTheAgencyInItsOwnColumn)
{
    smallYear();
    const TEvidenceRegister reg = ComputeReceiptRegister(year.db(), QDate(2024, 11, 1), QDate(2024, 11, 30));
    // Before the period: the opening balances and the cash receipt.
    EXPECT_EQ(reg.fundsBefore, (Funds{Baht(1100), Baht(2000), {}}));
    ASSERT_EQ(reg.rows.size(), 3u);   // agency receipt, transfer, revenue received
    EXPECT_EQ(reg.rows[0].funds, (Funds{{}, {}, Baht(70)}));
    EXPECT_EQ(reg.rows[1].funds, (Funds{Baht(40), Baht(-40), {}}));
    EXPECT_EQ(reg.rows[1].funds.total(), Amount());
    EXPECT_EQ(reg.rows[2].funds, (Funds{Baht(80), {}, {}}));
    ASSERT_EQ(reg.months.size(), 1u);
    EXPECT_EQ(reg.months[0].funds, (Funds{Baht(120), Baht(-40), Baht(70)}));

    const Composed c = ComposeReport(year.dat(), 5, period(QDate(2024, 11, 1), QDate(2024, 11, 30)));
    ASSERT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("รวมเดือนพฤศจิกายน 2567")), 1);
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("รวมตั้งแต่ต้นปี 2567")), 1);
    EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("1,220.00")), 1);   // cash since 1 October
    EXPECT_TRUE(OutsideMargins(c).isEmpty()) << OutsideMargins(c).join(QLatin1Char('\n')).toStdString();
}

TEST_F(EvidenceReports, PaymentRegistersCountRefundsNegativeAndTheGuaranteePaidBack)
{
    smallYear();
    const TEvidenceRegister reg = ComputePaymentRegister(year.db(), QDate(2024, 10, 1), QDate(2024, 11, 30));
    ASSERT_EQ(reg.rows.size(), 6u);
    Amount spent, lent;
    for (const TEvidenceRow &r : reg.rows) {
        spent += r.spent;
        lent += r.lent;
    }
    EXPECT_EQ(spent, Baht(300 + 120 - 25 + 500 + 60 + 33));
    EXPECT_EQ(lent, Baht(120 + 33));
    EXPECT_EQ(reg.rows[1].contract, QString());
    EXPECT_EQ(VoucherColumn(QStringLiteral("บจ 1/68")), 1);
    EXPECT_EQ(VoucherColumn(QStringLiteral("บค 2/68")), 0);
    EXPECT_EQ(VoucherColumn(QStringLiteral("12/68")), 0);

    // Kinds 6, 15 and 17 print the same spending for the same period.
    const QString total = MoneyText(spent);   // 988.00
    for (int kind : {6, 15, 17}) {
        SCOPED_TRACE(kind);
        const Composed c = ComposeReport(year.dat(), kind, period(QDate(2024, 10, 1), QDate(2024, 11, 30)));
        ASSERT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
        EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("(25.00)")), 1);   // the refund
        EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("เงินรับฝากประกันสัญญา")), kind == 15 ? 0 : 1);
        EXPECT_TRUE(OutsideMargins(c).isEmpty()) << OutsideMargins(c).join(QLatin1Char('\n')).toStdString();
        if (kind == 6) {   // lent and spent otherwise, in two columns
            EXPECT_EQ(CountText(c.pages, 1, QStringLiteral("153.00")), 2);
            EXPECT_EQ(CountText(c.pages, 1, MoneyText(spent - lent)), 2);
        } else {
            EXPECT_EQ(CountText(c.pages, 1, total), 2);   // the month's and the year's
        }
    }
    // The voucher register puts each number in its series' column.
    const Composed v = ComposeReport(year.dat(), 15, period(QDate(2024, 11, 1), QDate(2024, 11, 30)));
    ASSERT_EQ(v.result.status, TReportResult::Printed);
    EXPECT_EQ(CountText(v.pages, 1, QStringLiteral("ทะเบียนคุมใบสำคัญคู่จ่าย")), 1);
}

TEST_F(EvidenceReports, GeneratedYearTotalsAgreeWithTheLedger)
{
    GenerateOptions options;
    options.entries = 400;
    options.seed = 11;
    GenerateSampleYear(year.dat(), options);
    const QDate from(2024, 12, 1), to(2025, 5, 31);

    const TEvidenceRegister pay = ComputePaymentRegister(year.db(), from, to);
    Amount spent;
    for (const TEvidenceMonth &m : pay.months)
        spent += m.spent;
    // What the ledger says was paid: every listed payment's amount, refunds back.
    const QString keys = QStringLiteral(" AND BILLDATE>='25671201' AND BILLDATE<='25680531'");
    const Amount paid = ScalarAmount(year.db(), QStringLiteral("SELECT COALESCE(SUM(RESERV4), 0) FROM TB_BUDGET WHERE %1 AND FLAGS<>5")
                                                    .arg(ListedPaymentSql()) + keys);
    const Amount refunded = ScalarAmount(year.db(), QStringLiteral("SELECT COALESCE(SUM(RESERV4), 0) FROM TB_BUDGET WHERE FLAGS=5") + keys);
    EXPECT_GT(spent, Amount());
    EXPECT_EQ(spent, paid - refunded);

    // Receipts: what came in (transfers between the funds add nothing).
    const TEvidenceRegister rec = ComputeReceiptRegister(year.db(), from, to);
    Funds in;
    for (const TEvidenceMonth &m : rec.months)
        in += m.funds;
    const Amount received = ScalarAmount(year.db(),
        QStringLiteral("SELECT COALESCE(SUM(RESERV4), 0) FROM TB_BUDGET WHERE (FLAGS IN (1, 13) OR (FLAGS=6 AND RESERV1=0) "
                       "OR (FLAGS IN (11, 12) AND RESERV2=1))") + keys);
    EXPECT_GT(received, Amount());
    EXPECT_EQ(in.total(), received);

    for (int kind : {5, 6, 15, 17}) {
        SCOPED_TRACE(kind);
        ReportParams p = period(from, to);
        const Composed c = ComposeReport(year.dat(), kind, p);
        ASSERT_EQ(c.result.status, TReportResult::Printed) << c.result.message.toStdString();
        EXPECT_TRUE(OutsideMargins(c).isEmpty()) << OutsideMargins(c).join(QLatin1Char('\n')).toStdString();
        // The last "since the start of the year" row ends the document.
        if (kind != 6)
            EXPECT_GE(CountText(c.pages, c.pages.Count(),
                                MoneyText(kind == 5 ? rec.fundsBefore.cash + in.cash : spent + pay.spentBefore)), 1);
    }
}
