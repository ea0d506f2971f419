/*
 * Tests typed money and dates before an entry is written, and rounds computed amounts to whole
 * satang. CheckEntryInput joins the two tests: the date first, then the amounts in their given
 * order, and the first refusal is the answer. Nothing is kept between calls; the open year is read
 * from TDatFrm's FiscalYear each time.
 */
#include "inputrules.h"

#include "datfrm.h"
#include "format.h"

#include <algorithm>

Amount ShareToSatang(Amount amount, int64_t numerator, int64_t denominator)
{
    // in satang: units × numerator / (denominator × units per satang), half away from zero
    const __int128 p = static_cast<__int128>(amount.units()) * numerator;
    const __int128 d = static_cast<__int128>(denominator) * (Amount::kScale / 100);
    // Division cuts toward zero and the remainder takes the sign of p, so the tests below step q
    // away from zero. With a kScale of 10000, -0.005 is -50 units: q is 0, r is -50, and -100 <=
    // -100 makes q -1, or -0.01.
    __int128 q = p / d;
    const __int128 r = p % d;
    if (r * 2 >= d)
        ++q;
    else if (r * 2 <= -d)
        --q;
    return Amount::fromUnits(static_cast<int64_t>(q * (Amount::kScale / 100)));
}

Amount RoundToSatang(Amount a)
{
    return ShareToSatang(a, 1, 1);
}

bool IsWholeSatangText(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    Amount a;
    if (!Amount::parse(t, &a))
        return true;
    if (t.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        // an exponent: the value decides (past the fourth decimal it is rounded, so a
        // text like "1.000001e0" passes as whole)
        return IsWholeSatang(a);
    }
    // The digits are judged as text, because parsing rounds past the fourth decimal: "1.000001"
    // would otherwise pass as 1.
    const int point = t.indexOf(QLatin1Char('.'));
    if (point < 0)
        return true;
    QString fraction = t.mid(point + 1);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return fraction.size() <= 2;
}

SaveResult CheckWholeSatang(const MoneyInput &amount)
{
    if (IsWholeSatangText(amount.text))
        return SaveResult::saved(0);
    return SaveResult::refused(InputText::NotWholeSatang.arg(amount.name, amount.text.trimmed()), amount.field);
}

SaveResult CheckWholeSatang(std::initializer_list<MoneyInput> amounts)
{
    for (const MoneyInput &m : amounts) {
        const SaveResult r = CheckWholeSatang(m);
        if (!r.ok)
            return r;
    }
    return SaveResult::saved(0);
}

std::pair<QDate, QDate> FiscalYearBounds(int fiscalYear)
{
    // Year 2567 gives 2024: 1 October 2023 to 30 September 2024.
    const int gregorian = fiscalYear - 543;
    return {QDate(gregorian - 1, 10, 1), QDate(gregorian, 9, 30)};
}

QString OutsideYearMessage(const QDate &day, int fiscalYear)
{
    const auto [first, last] = FiscalYearBounds(fiscalYear);
    return QStringLiteral("วันที่ %1 ไม่อยู่ในปีงบประมาณ %2 ที่เปิดอยู่ (%3 ถึง %4): เลือกวันที่ในปีงบประมาณนี้")
        .arg(day.isValid() ? ThaiDateText(false, day) : QStringLiteral("(ไม่ได้ระบุ)"))
        .arg(fiscalYear)
        .arg(ThaiDateText(false, first), ThaiDateText(false, last));
}

SaveResult CheckDateInYear(const TDatFrm &dat, const QDate &day)
{
    const auto [first, last] = FiscalYearBounds(dat.FiscalYear);
    if (day.isValid() && day >= first && day <= last)
        return SaveResult::saved(0);
    return SaveResult::refused(OutsideYearMessage(day, dat.FiscalYear), Field::Date);
}

QDate NearestDayInYear(const TDatFrm &dat, const QDate &day)
{
    const auto [first, last] = FiscalYearBounds(dat.FiscalYear);
    // In year 2567, 15 October 2024 becomes 30 September 2024.
    return std::clamp(day, first, last);
}

SaveResult CheckEntryInput(const TDatFrm &dat, const QDate &day, std::initializer_list<MoneyInput> amounts)
{
    const SaveResult date = CheckDateInYear(dat, day);
    return date.ok ? CheckWholeSatang(amounts) : date;
}
