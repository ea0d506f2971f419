#include "reportfont.h"

#include <QFontDatabase>
#include <gtest/gtest.h>

TEST(ReportFont, MissingFamilyFallsBackToAnInstalledThaiFont)
{
    struct Case {
        const char *name;
        QStringList installed;
        QStringList thai;
        const char *want;
    };
    const Case cases[] = {
        // Installed: kept, in the installed spelling.
        {"AngsanaUPC", {"Laksaman", "angsanaupc"}, {"Laksaman"}, "angsanaupc"},
        // Missing: Laksaman first, then the rest of its collection in order.
        {"AngsanaUPC", {"DejaVu Sans", "Loma", "Laksaman", "Garuda"}, {"Loma", "Laksaman", "Garuda"}, "Laksaman"},
        {"AngsanaUPC", {"DejaVu Sans", "Loma", "Norasi", "Garuda"}, {"Loma", "Norasi", "Garuda"}, "Garuda"},
        {"AngsanaUPC", {"DejaVu Sans", "Norasi"}, {"Norasi"}, "Norasi"},
        // None of those: any family that covers Thai.
        {"AngsanaUPC", {"DejaVu Sans", "Noto Sans Thai"}, {"Noto Sans Thai"}, "Noto Sans Thai"},
        // No Thai font at all: left to the system.
        {"AngsanaUPC", {"DejaVu Sans"}, {}, "AngsanaUPC"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ChooseFontFamily(QString::fromLatin1(c.name), c.installed, c.thai),
                  QString::fromLatin1(c.want))
            << c.want;
    }
}

TEST(ReportFont, ResolvesAgainstTheInstalledFonts)
{
    // fonts-thai-tlwg is part of the setup.
    const QString family = ResolveFontFamily(QString::fromLatin1(kDefaultReportFont));
    EXPECT_EQ(family, "Laksaman");
    EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::Thai));
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("laksaman")), "Laksaman");
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("Garuda")), "Garuda");
}
