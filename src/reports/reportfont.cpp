#include "reportfont.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMutex>

#include <algorithm>
#include <cmath>

QStringList PreferredThaiFamilies()
{
    // Laksaman is drawn after the usual Thai official font; the others of the same
    // collection follow, text faces before display ones.
    return {QStringLiteral("Laksaman"), QStringLiteral("Garuda"), QStringLiteral("Loma"),
            QStringLiteral("Norasi"),   QStringLiteral("Kinnari"), QStringLiteral("Waree"),
            QStringLiteral("Umpush"),   QStringLiteral("Sawasdee")};
}

namespace {

QString findInstalled(const QString &name, const QStringList &installed)
{
    for (const QString &family : installed) {
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return family;
    }
    return QString();
}

} // namespace

QString ChooseFontFamily(const QString &name, const QStringList &installed,
                         const QStringList &thaiFamilies)
{
    QString found = findInstalled(name, installed);
    if (!found.isEmpty())
        return found;
    for (const QString &preferred : PreferredThaiFamilies()) {
        found = findInstalled(preferred, installed);
        if (!found.isEmpty())
            return found;
    }
    for (const QString &family : thaiFamilies) {
        found = findInstalled(family, installed);
        if (!found.isEmpty())
            return found;
    }
    return name;
}

QString ResolveFontFamily(const QString &name)
{
    static QMutex mutex;
    static QHash<QString, QString> cache;
    static QStringList installed;
    static QStringList thai;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    if (installed.isEmpty()) {
        installed = QFontDatabase::families();
        thai = QFontDatabase::families(QFontDatabase::Thai);
    }
    const QString family = ChooseFontFamily(name, installed, thai);
    cache.insert(name, family);
    return family;
}

double SizeFactorForAmountWidth(double amountWidth)
{
    // A one-inch column gives a right-aligned amount 0.95 inch; 0.94 inch (67.68 points)
    // leaves a hair for rounding to device pixels. Factors are kept to hundredths.
    constexpr double kRoom = 0.94 * 72;
    if (amountWidth <= kRoom)
        return 1.0;
    return std::floor(kRoom / amountWidth * 100) / 100;
}

double FallbackSizeFactor(const QString &name)
{
    static QMutex mutex;
    static QHash<QString, double> cache;
    const QString family = ResolveFontFamily(name);
    if (family.compare(name, Qt::CaseInsensitive) == 0)
        return 1.0;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(family);
    if (it != cache.constEnd())
        return *it;
    // Measured at 72 dots per inch, where a pixel is a point, unhinted as reports draw.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(72 / 0.0254));
    device.setDotsPerMeterY(qRound(72 / 0.0254));
    QFont font(family);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPointSizeF(14);
    const double width = QFontMetricsF(font, &device).horizontalAdvance(QStringLiteral("999,999,999.99"));
    const double factor = SizeFactorForAmountWidth(width);
    cache.insert(family, factor);
    return factor;
}
