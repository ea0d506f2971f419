// Agency settings and signers: what is written, in memory and in the year.
#include "agencysettings.h"
#include "datfrm.h"
#include "tempyear.h"

#include <gtest/gtest.h>

// Comparing as std::string makes a failed check print readable Thai text.
static std::string U(const QString &s) { return s.toStdString(); }

TEST(AgencySettings, SavedValuesComeBackWithTheYear)
{
    TempYear y;
    AgencyValues v = LoadAgency(y.dat());
    EXPECT_EQ(v.taxRate, "1");
    EXPECT_EQ(v.insure, 8);
    v.company = "โรงเรียนบ้านหนองบัว";
    v.bossName = "นายสมชาย ใจดี";
    // The rate is edited as text: "1.5" becomes Baht(1.5) in Settings as soon as it is saved, and
    // is stored as "1.5" in TB_CONFIG.
    v.taxRate = "1.5";
    v.reward = 0;   // no activity chosen
    v.taxId = 12;
    v.font = "Laksaman";
    SaveAgency(y.dat(), v);
    EXPECT_EQ(y.dat().Settings.TaxRate, Baht(1.5));
    y.reopen();
    // Taken only after the reopen, so that the checks below see what was read back from the year.
    const YearSettings &s = y.dat().Settings;
    EXPECT_EQ(U(s.Company), "โรงเรียนบ้านหนองบัว");
    EXPECT_EQ(U(s.BossName), "นายสมชาย ใจดี");
    EXPECT_EQ(s.TaxRate, Baht(1.5));
    EXPECT_EQ(ScalarText(y.db(), "SELECT VALS FROM TB_CONFIG WHERE SECTOR='System' AND ITEMS='TaxRate'"), "1.5");
    EXPECT_EQ(s.Reward, 0);
    EXPECT_EQ(s.TaxID, 12);
    EXPECT_EQ(s.Font, "Laksaman");

    // Text that is not a number does not stop the save; the stored rate becomes "0".
    v.taxRate = "abc";
    SaveAgency(y.dat(), v);
    EXPECT_EQ(ScalarText(y.db(), "SELECT VALS FROM TB_CONFIG WHERE SECTOR='System' AND ITEMS='TaxRate'"), "0");
}

TEST(Signers, EmptyOnANewYearThenAsConfirmed)
{
    TempYear y;
    Signers s = LoadSigners(y.dat());
    for (const QString &p : s.people)
        EXPECT_TRUE(p.isEmpty());
    s.people[0] = "นางสาวมาลี ศรีสุข";
    // Slot 1 is left empty on purpose: the third signer must come back at index 2 and not move up.
    s.people[2] = "นายทองดี มีสุข";
    SaveSigners(y.dat(), s);
    y.reopen();
    const Signers back = LoadSigners(y.dat());
    EXPECT_EQ(U(back.people[0]), "นางสาวมาลี ศรีสุข");
    EXPECT_EQ(back.people[1], "");
    EXPECT_EQ(U(y.dat().Settings.People[2]), "นายทองดี มีสุข");
}
