#include "programsettings.h"

#include "datautil.h"

#include <QSettings>

bool ShowHiddenReportItems(const TDataUtil &db)
{
    QSettings conf(db.ResourcePath(QStringLiteral("quillo.conf")), QSettings::IniFormat);
    return conf.value(QStringLiteral("Reports/ShowHidden"), false).toBool();
}
