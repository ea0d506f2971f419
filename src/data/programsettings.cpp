/*
 * Reads one switch from the settings ini file, false when the key is missing.
 */
#include "programsettings.h"

#include "datautil.h"

#include <QSettings>

bool ShowHiddenReportItems(const TDataUtil &db)
{
    QSettings conf(db.SettingsPath(), QSettings::IniFormat);
    return conf.value(QStringLiteral("Reports/ShowHidden"), false).toBool();
}
