// The rules every entry kind and register applies to typed input: money in whole satang,
// dates inside the open fiscal year, and the one rounding rule of computed amounts.
#include "registerfixture.h"

#include "agencyentry.h"
#include "banktransferentry.h"
#include "borrowentry.h"
#include "inputrules.h"
#include "loanformentry.h"
#include "masterlists.h"
#include "openingentries.h"
#include "paymententry.h"
#include "receiptentry.h"
#include "reconciliation.h"
#include "refundentry.h"
#include "repaymententry.h"

#include <functional>

namespace {

// Amounts are counted in ten-thousandths of a baht, so 1,234.56 is 12345600 units and one satang
// is 100; a rounded result is a multiple of 100.
TEST(InputRules, ComputedMoneyIsRoundedToTheSatangHalfAwayFromZero)
{
    struct Case { int64_t units; int64_t rounded; };
    // The pairs sit on both sides of the half: 12349 units (1.2349) falls to 1.23 while 12350
    // (1.2350) rises to 1.24. The negative pairs mirror them, so -12350 goes to -12400 and not up
    // towards zero.
    const Case cases[] = {
        {12345, 12300}, {12349, 12300}, {12350, 12400}, {12399, 12400}, {-12350, -12400}, {-12349, -12300}, {50, 100}, {49, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RoundToSatang(Amount::fromUnits(c.units)).units(), c.rounded) << c.units;
    // a share is computed exactly, then rounded once: 0.01 × 1/2 is half a satang -> 0.01,
    // 0.03 × 1/3 is one satang; a rate of 3 % of 1,234.56 is 37.0368 -> 37.04
    EXPECT_EQ(ShareToSatang(Amount::fromUnits(100), 1, 2).units(), 100);
    EXPECT_EQ(ShareToSatang(Amount::fromUnits(300), 1, 3).units(), 100);
    EXPECT_EQ(ShareToSatang(Amount::fromUnits(12345600), 3, 100).toFixed2(), "37.04");
    // withheld tax follows the same rule: 1 % of 0.50 is 0.005 -> 0.01, never 0.0050
    EXPECT_EQ(PaymentEntry::TaxFor(Amount::fromUnits(5000), Amount::fromBaht(1)).units(), 100);
    // The second argument is a percentage held in an Amount: three baht stands for 3 %, so this
    // has to agree with the 3/100 share above.
    EXPECT_EQ(PaymentEntry::TaxFor(Amount::fromUnits(12345600), Amount::fromBaht(3)).toFixed2(), "37.04");
    // Base and rate both have fractions here: 123.4567 at 1.5 % is 1.8518505, and the tax must
    // still come out in whole satang, 1.85.
    EXPECT_TRUE(IsWholeSatang(PaymentEntry::TaxFor(Amount::fromUnits(1234567), Amount::fromUnits(15000))));
}

// What counts is the value, not the number of digits typed: the last zero of "12.500" does no
// harm, and an exponent is worked out first, so 1.25E1 (12.5) passes while 1.2345e1 (12.345) does
// not.
TEST(InputRules, ATypedAmountPastTheSecondDecimalIsNotWholeSatang)
{
    // Empty text and "abc" pass as well, because this check looks for a fraction of a satang and
    // nothing else; whether the text is a number at all is a separate question.
    for (const char *whole : {"12", "12.5", "12.50", "12.500", "1,234.56", " 7.10 ", "-3.25", "", "abc", "1e2", "1.25E1"})
        EXPECT_TRUE(IsWholeSatangText(QString::fromUtf8(whole))) << whole;
    for (const char *broken : {"12.505", "0.001", "1,234.5678", "5937.1050", "1.00001", "1.2345e1"})
        EXPECT_FALSE(IsWholeSatangText(QString::fromUtf8(broken))) << broken;
}

// One case per entry kind and register: a save with the date and the amount given.
struct Kind {
    const char *name;
    // Hides the input type of each register behind the same two values, a date and typed text, so
    // that one loop can drive them.
    std::function<SaveResult(const QDate &, const QString &)> save;
};

struct InputRulesBooks : RegisterBooks, ::testing::Test {
    // Total rows over the listed tables, compared before and after a run to show whether a refused
    // save left a row behind. A new kind that writes to another table needs that table added here.
    int written()
    {
        int n = 0;
        for (const char *t : {"TB_BUDGET", "TB_DEPOSIT", "TB_RDETAIL", "TB_INSURE", "TB_GOVEN", "TB_DEBT", "TB_BDDEBT", "TB_8500"})
            n += count(t);
        return n;
    }
    // A new entry kind joins the year and satang checks with one more row here. Its other fields
    // must not cause a refusal of their own first, since the loop expects the refusal to be about
    // the value it passed.
    std::vector<Kind> kinds()
    {
        const EntryContext ctx{-1, 1, 0};
        return {
            {"receipt", [&](const QDate &d, const QString &a) { ReceiptInput in; in.date = d; in.amountText = a; return ReceiptEntry(dat, ctx).Save(in); }},
            {"interest", [&](const QDate &d, const QString &a) { InterestInput in; in.date = d; in.amountText = a; in.bankId = 1; return InterestEntry(dat, ctx).Save(in); }},
            {"payment", [&](const QDate &d, const QString &a) { PaymentInput in; in.date = d; in.amountText = a; return PaymentEntry(dat, ctx).Save(in); }},
            {"payment tax", [&](const QDate &d, const QString &a) {
                 // The payment itself is a valid 1000, so the amount under test is the tax, and a
                 // refusal over a fraction has to come from the tax input.
                 PaymentInput in; in.date = d; in.amountText = "1000"; in.taxWithheld = true; in.taxText = a;
                 return PaymentEntry(dat, ctx).Save(in); }},
            {"refund", [&](const QDate &d, const QString &a) { RefundInput in; in.date = d; in.amountText = a; return RefundEntry(dat, ctx).Save(in); }},
            {"bank transfer", [&](const QDate &d, const QString &a) { BankTransferInput in; in.date = d; in.amountText = a; in.bankId = 1; return BankTransferEntry(dat, ctx).Save(in); }},
            {"agency deposit", [&](const QDate &d, const QString &a) { AgencyDepositInput in; in.date = d; in.amountText = a; return AgencyDepositEntry(dat, ctx).Save(in); }},
            {"agency withdrawal", [&](const QDate &d, const QString &a) { AgencyWithdrawalInput in; in.date = d; in.amountText = a; return AgencyWithdrawalEntry(dat, ctx).Save(in); }},
            {"repayment", [&](const QDate &d, const QString &a) { RepaymentInput in; in.date = d; in.amountText = a; return LoanRepaymentEntry(dat, ctx).Save(in); }},
            {"borrowing", [&](const QDate &d, const QString &a) { BorrowInput in; in.date = d; in.amountText = a; in.lenderR1 = 2; return BorrowEntry(dat, ctx).Save(in); }},
            {"loan form", [&](const QDate &d, const QString &a) {
                 // Load must supply at least one line, since the amount goes into lines[0].
                 LoanFormEntry e(dat, {-1, -1, 1, 0, "1", "ครู"});
                 LoanFormRow row = e.Load();
                 row.date = d;
                 row.lines[0].amountText = a;
                 return e.Save(row); }},
            {"guarantee", [&](const QDate &d, const QString &a) { GuaranteeInput in = guarantee(a); in.date = d; return GuaranteeRegister(dat).Save(-1, in); }},
            {"guarantee pay back", [&](const QDate &d, const QString &a) { return GuaranteeRegister(dat).PayBack(1, {"ถ.1", d, a}); }},
            {"revenue receipt", [&](const QDate &d, const QString &a) { RevenueReceiptInput in = revenue(typeA, a); in.date = d; return RevenueRegister(dat).Receive(-1, in); }},
            {"revenue deposit", [&](const QDate &d, const QString &a) { return RevenueRegister(dat).Transfer({true, "ฝ.1", d, "x", 1, {{typeA, a, false}}}); }},
            {"revenue remittance", [&](const QDate &d, const QString &a) { return RevenueRegister(dat).Remit({"ส.1", d, "x", 1, {{typeA, a, true}}}); }},
            {"opening entries", [&](const QDate &d, const QString &a) {
                 // Here the text becomes an Amount before Save sees it, so the refusal has to
                 // rebuild "100.125" from the number rather than quote what was typed.
                 OpeningData data;
                 data.header = {"ยกมา", d, "ยอดยกมา"};
                 data.budget.push_back({1, 0, "กิจกรรม", TextToAmount(a), {}, {}, 0});
                 return OpeningEntries(dat).Save(data); }},
        };
    }
};

// Every kind refuses a date outside the open year (with the year's first and last day
// named) and an amount past the satang (naming its input), and writes nothing.
TEST_F(InputRulesBooks, EveryEntryKindAndRegisterRefusesADateOutsideTheYearAndAFractionOfASatang)
{
    const int before = written();
    const QDate inside(2024, 12, 1);
    for (const Kind &k : kinds()) {
        // 30 September and 1 October touch the year from either side and catch an off-by-one at
        // its ends; March 2026 lies well past it.
        for (const QDate &outside : {QDate(2024, 9, 30), QDate(2025, 10, 1), QDate(2026, 3, 15)}) {
            const SaveResult r = k.save(outside, "100");
            EXPECT_FALSE(r.ok) << k.name;
            EXPECT_EQ(r.refusal.field, Field::Date) << k.name;
            EXPECT_EQ(r.refusal.message, OutsideYearMessage(outside, dat.FiscalYear)) << k.name;
        }
        const SaveResult r = k.save(inside, "100.125");
        EXPECT_FALSE(r.ok) << k.name;
        EXPECT_TRUE(r.refusal.message.contains("100.125") && r.refusal.message.contains("ทศนิยมเกิน 2 ตำแหน่ง"))
            << k.name << ": " << r.refusal.message.toStdString();
        // The field to blame differs from kind to kind, so the check is just that the date, which
        // is good here, is not the one named.
        EXPECT_NE(r.refusal.field, Field::Date) << k.name;
    }
    EXPECT_EQ(written(), before);
    // the year's first and last days are inside it
    EXPECT_TRUE(CheckDateInYear(dat, QDate(2024, 10, 1)).ok);
    EXPECT_TRUE(CheckDateInYear(dat, QDate(2025, 9, 30)).ok);
}

// The registers without a date refuse fractions of a satang too, naming the input.
TEST_F(InputRulesBooks, MasterListsAndTheReconciliationRefuseAFractionOfASatang)
{
    // The saves run while the array is filled, in the order written and on the same books; the
    // loop merely inspects their results.
    struct Case { SaveResult result; QString input; Field field; };
    // One amount per row has a part of a satang and any others are whole, so the input named shows
    // which value was caught: 0.005 in the third place must blame the bank, 10.001 in the second
    // the cash.
    const Case cases[] = {
        {ActivityList(dat, -1, -1).Save(-1, {"กิจกรรมใหม่", "10", "0.005", "0"}), "ธนาคาร", Field::BankFund},
        {ActivityList(dat, -1, -1).Save(-1, {"กิจกรรมใหม่", "10.001", "0", "0"}), "เงินสด", Field::Cash},
        {BankList(dat).Save(-1, {"999-9", "บัญชีใหม่", "1,000.0001"}), "ยอดคงเหลือ", Field::Balance},
        {CategoryList(dat, 1).Save(-1, {"หมวดใหม่", "5.555"}), "ยอดคงเหลือ", Field::Balance},
        {Reconciliation(dat).StoreBalances({1, 12, 2567}, "บัญชี", "100", "200.501"), "ยอดคงเหลือจากธนาคาร", Field::Balance},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(c.result.ok) << c.input.toStdString();
        EXPECT_TRUE(c.result.refusal.message.startsWith(c.input)) << c.result.refusal.message.toStdString();
        EXPECT_EQ(c.result.refusal.field, c.field) << c.input.toStdString();
    }
}

}  // namespace
