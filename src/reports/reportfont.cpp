#include "reportfont.h"

#include <QFontDatabase>
#include <QHash>
#include <QMutex>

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
