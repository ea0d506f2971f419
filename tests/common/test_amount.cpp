/*
 * Checks that money survives conversion from text, from database values and back to text as a
 * whole number of units, 10000 to the baht. Expected values are mostly written in units, so 1234.5
 * appears as 12345000. Parsing reports failure through its return value, while TextToAmount gives
 * 0 for text such as " 12a ". Display formatting rounds from the stored units.
 */
#include "amount.h"

#include <QVariant>
#include <gtest/gtest.h>

TEST(Amount, ParsesExactlyAndRoundsToFourDecimals)
{
    struct Case { const char *text; int64_t units; };
    // The fifth decimal decides the rounding, and a half goes away from zero: 0.00005 gives 1 unit
    // and -0.00005 gives -1, while 0.00004 gives 0.
    const Case cases[] = {
        {"0", 0}, {"1500", 15000000}, {"1234.5", 12345000}, {"-20.25", -202500},
        {"0.0001", 1}, {"1e-04", 1}, {"1E-4", 1}, {"2.5e3", 25000000},
        {"99999999999.99991", 999999999999999}, {"-99999999999.99991", -999999999999999},
        {"0.00005", 1}, {"0.00004", 0}, {"-0.00005", -1}, {"+7", 70000}, {".5", 5000},
        {"1234.5678", 12345678},
    };
    for (const Case &c : cases) {
        Amount a;
        ASSERT_TRUE(Amount::parse(QString::fromLatin1(c.text), &a)) << c.text;
        EXPECT_EQ(a.units(), c.units) << c.text;
    }
    for (const char *bad : {"", "abc", "12a", "1..2", "e5", "1e", "--1", "1,000"}) {
        // 42 is a marker: a rejected text must leave the target as it was.
        Amount a = Amount::fromUnits(42);
        EXPECT_FALSE(Amount::parse(QString::fromLatin1(bad), &a)) << bad;
        EXPECT_EQ(a.units(), 42);
    }
}

TEST(Amount, SqlTextIsPlainDecimal)
{
    EXPECT_EQ(Amount::fromBaht(1500).toSqlText(), "1500");
    EXPECT_EQ(Amount::fromUnits(12345000).toSqlText(), "1234.5");
    EXPECT_EQ(Amount::fromUnits(-202500).toSqlText(), "-20.25");
    EXPECT_EQ(Amount::fromUnits(1).toSqlText(), "0.0001");
    EXPECT_EQ(Amount().toSqlText(), "0");
    EXPECT_EQ(Amount::fromUnits(-1).toSqlText(), "-0.0001");
    // round trip through the text form
    for (int64_t u : {int64_t(0), int64_t(1), int64_t(-99999), int64_t(999999999999999), int64_t(123456789)}) {
        Amount back;
        ASSERT_TRUE(Amount::parse(Amount::fromUnits(u).toSqlText(), &back));
        EXPECT_EQ(back.units(), u);
    }
}

TEST(Amount, TextToAmountAndDriverValues)
{
    EXPECT_EQ(TextToAmount("1,234.99").units(), 12349900);
    EXPECT_EQ(TextToAmount(" 12a ").units(), 0);
    EXPECT_EQ(TextToAmount("  -5 ").units(), -50000);
    EXPECT_EQ(AmountFromDb(QVariant()).units(), 0);
    EXPECT_EQ(AmountFromDb(QVariant(QString("1e-04"))).units(), 1);
    // As a double, 0.1 + 0.2 lies slightly above 0.3, so the conversion must round to four
    // decimals to reach 3000.
    EXPECT_EQ(AmountFromDb(QVariant(0.1 + 0.2)).units(), 3000);
    EXPECT_EQ(AmountFromDb(QVariant(99999999999.9999)).units(), 999999999999999);
}

TEST(Amount, FormatMoney)
{
    const QString f = kMoneyFormat;
    EXPECT_EQ(FormatMoney(f, Amount::fromUnits(-12345000)), "(1,234.50)");
    EXPECT_EQ(FormatMoney(f, Amount()), "");
    EXPECT_EQ(FormatMoney(f, Amount::fromUnits(50)), "0.01");
    EXPECT_EQ(FormatMoney(f, Amount::fromUnits(49)), "0.00");
    EXPECT_EQ(FormatMoney(f, Amount::fromBaht(1234567890)), "1,234,567,890.00");
    // 999.9999 rounds up to 1000.00, so the thousands separator has to be placed after rounding.
    EXPECT_EQ(FormatMoney(f, Amount::fromUnits(9999999)), "1,000.00");
    EXPECT_EQ(FormatMoney("0.00", Amount::fromBaht(1234)), "1234.00");
    EXPECT_EQ(FormatMoney("#,##0", Amount::fromUnits(12345000)), "1,235");
}
