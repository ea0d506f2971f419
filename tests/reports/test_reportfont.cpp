#include "reportfont.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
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

TEST(ReportFont, AStandInIsSizedSoTheWidestAmountFitsItsColumn)
{
    // The rule: 0.94 inch for "999,999,999.99" in 14 point bold, in hundredths, never
    // above the named size.
    const struct {
        double width;   // points
        double factor;
    } cases[] = {{50, 1.0}, {67.6, 1.0}, {67.7, 0.99}, {98, 0.69}, {130, 0.52}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(SizeFactorForAmountWidth(c.width), c.factor) << c.width;

    // An installed family keeps its size; the stand-in for the missing default is
    // smaller, and at the factor its widest amount fits 0.95 inch at 14 point bold.
    EXPECT_EQ(FallbackSizeFactor(QStringLiteral("Laksaman")), 1.0);
    const double factor = FallbackSizeFactor(QString::fromLatin1(kDefaultReportFont));
    EXPECT_LT(factor, 1.0);
    EXPECT_GT(factor, 0.5);
    QFont font(ResolveFontFamily(QString::fromLatin1(kDefaultReportFont)));
    font.setBold(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPointSizeF(14 * factor);
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(600 / 0.0254));
    device.setDotsPerMeterY(qRound(600 / 0.0254));
    EXPECT_LE(QFontMetricsF(font, &device).horizontalAdvance(QStringLiteral("999,999,999.99")) / 600, 0.95);
}
