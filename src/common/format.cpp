#include "format.h"

#include <stdexcept>

int FiscalYearOf(const QDate &date)
{
    const DateBE d = DecodeDateBE(date);
    return d.month >= 10 ? d.year + 1 : d.year;
}

DateBE DecodeDateBE(const QDate &date)
{
    DateBE d{date.year(), date.month(), date.day()};
    if (d.year <= 2500)
        d.year += 543;
    return d;
}

int64_t TextToInt(const QString &text)
{
    QString t = text.trimmed();
    const int dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        t.truncate(dot);
    t.remove(QLatin1Char(','));
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    return ok ? v : 0;
}
