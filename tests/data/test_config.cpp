// Settings of a year: lookups, numbers, writes, and the values read on opening.
#include "tempyear.h"

#include <gtest/gtest.h>

TEST(Config, ReadsWithDefaultsAndParsesNumbersLoosely)
{
    // A new TempYear has an empty TB_CONFIG, so the first reads find no row and must hand back the
    // caller's default.
    TempYear y;
    TConfig &c = y.dat().Config();
    EXPECT_EQ(c.ReadString("System", "Nothing", "def"), "def");
    EXPECT_EQ(c.LastStatus(), TConfig::NotFound);
    EXPECT_EQ(c.ReadInteger("System", "Nothing", 42), 42);

    // Expected results per stored text: asInt drops the fraction toward zero, so -3.5 gives -3,
    // and asUnits counts 1/10000 baht, so " 7 " gives 70000.
    struct Case { const char *stored; qint64 asInt; int64_t asUnits; };
    const Case cases[] = {
        {"1,234.56", 1234, 12345600}, {"abc", 0, 0}, {"", 0, 0}, {" 7 ", 7, 70000}, {"-3.5", -3, -35000},
    };
    for (const Case &k : cases) {
        c.WriteString("System", "N", QString::fromUtf8(k.stored));
        // The default 99 is not among the expected results: once a row exists, text without a
        // number, even an empty one, reads as 0.
        EXPECT_EQ(c.ReadInteger("System", "N", 99), k.asInt) << k.stored;
        EXPECT_EQ(c.ReadCurrency("System", "N", Amount::fromBaht(99)).units(), k.asUnits) << k.stored;
    }
    // Five writes to the same sector and item leave one row, so a write replaces the earlier
    // value.
    EXPECT_EQ(ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_CONFIG WHERE SECTOR='System' AND ITEMS='N'"), 1);
}

TEST(Config, SectorsAreCaseSensitiveAndValuesStoredAsTyped)
{
    TempYear y;
    TConfig &c = y.dat().Config();
    // The apostrophes would break SQL built by plain quoting, and the Thai letters would show a
    // wrong character set.
    const QString value = QStringLiteral("โรงเรียนบ้าน'หนองบัว'");
    c.WriteString("SYSTEM", "PEOPLE1", value);
    EXPECT_EQ(c.ReadString("System", "PEOPLE1", "none"), "none");
    EXPECT_EQ(c.ReadString("SYSTEM", "PEOPLE1", "none"), value);
    c.WriteFloat("System", "TaxRate", Amount::fromUnits(15000));
    // 15000 units are 1.5 baht, stored as text without trailing zeros.
    EXPECT_EQ(c.ReadString("System", "TaxRate", ""), "1.5");
}

TEST(Config, OpeningReadsTheYearSettings)
{
    TempYear y;
    const YearSettings &s = y.dat().Settings;
    EXPECT_EQ(s.Company, QStringLiteral("สำนักงบประมาณหน่วยงานย่อย"));
    EXPECT_EQ(s.Insure, 8);
    EXPECT_EQ(s.Reward, 7);
    EXPECT_EQ(s.TaxID, 10);
    EXPECT_EQ(s.Font, "AngsanaUPC");
    EXPECT_EQ(s.Number, QStringLiteral("ศธ 01234.01"));
    EXPECT_EQ(s.TaxRate, Amount::fromBaht(1));
    // defaults are not written: the table holds only what the officer set
    EXPECT_EQ(ScalarInt(y.db(), "SELECT COUNT(*) FROM TB_CONFIG"), 0);

    y.dat().Config().WriteString("System", "TaxID", "12");
    y.dat().Config().WriteString("SYSTEM", "PEOPLE2", QStringLiteral("นางสาวสมศรี ใจดี"));
    y.dat().Config().WriteString("System", "BudNo", "x");
    // Settings are filled on opening, so the three writes show only after this.
    y.reopen();
    EXPECT_EQ(y.dat().Settings.TaxID, 12);
    // PEOPLE2 lands in index 1: items count from 1, the array from 0.
    EXPECT_EQ(y.dat().Settings.People[1], QStringLiteral("นางสาวสมศรี ใจดี"));
    EXPECT_EQ(y.dat().Settings.BudNo, 0);   // a stored value that does not parse is 0, not the default
}

TEST(Config, AFailedReadReachesTheCallerInsteadOfTheDefault)
{
    TempYear y;
    TConfig missing(y.db(), QStringLiteral("TB_NOSUCH"));
    EXPECT_THROW(missing.ReadString("System", "Password", ""), DbError);
    EXPECT_THROW(missing.ReadInteger("System", "TaxID", 10), DbError);

    // a settings table that fails on reading: the year does not open on defaults
    y.dat().Config().WriteString("System", "Password", "x");
    y.db().QueryExecSQL("DROP TABLE TB_CONFIG");
    // The view keeps the table's name and columns, so the query is accepted and the division by
    // zero fails only when the row is read.
    y.db().QueryExecSQL("CREATE VIEW TB_CONFIG (ID, SECTOR, ITEMS, VALS) AS SELECT 1, 'System', 'Password', "
                        "CAST(1/0 AS VARCHAR(10)) FROM RDB$DATABASE");
    EXPECT_THROW(y.reopen(), DbError);
    // The flag stays false after a failed read, which tells real settings from mere defaults.
    EXPECT_FALSE(y.dat().SettingsRead);
}
