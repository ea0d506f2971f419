/*
 * Converts money between text, database values and whole units of 1/10000, in integers except
 * where a database value arrives as a double. Amount::parse accepts one plain number and reports
 * failure; TextToAmount and AmountFromDb go through it and turn failure into zero. On the way out
 * toSqlText keeps all four decimals, while toFixed2 and FormatMoney round half away from zero. The
 * output functions work on the magnitude and add the sign last.
 */
#include "amount.h"

#include <QVariant>

namespace {

// Parses the digits of a decimal mantissa with an exponent into units of 1/10000,
// rounding half away from zero. All arithmetic is on integers.
bool parseExact(const QString &raw, int64_t *out)
{
    const QString s = raw.trimmed();
    if (s.isEmpty())
        return false;
    int i = 0;
    const int n = s.size();
    bool neg = false;
    if (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')) {
        neg = s[i] == QLatin1Char('-');
        ++i;
    }
    QString digits;      // mantissa digits without the point
    int pointPos = -1;   // number of digits before the point
    int seen = 0;
    for (; i < n; ++i) {
        const QChar c = s[i];
        // isDigit alone also accepts digits of other scripts, Thai ones among them, so the second
        // test lets only ASCII through.
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            ++seen;
        } else if (c == QLatin1Char('.') && pointPos < 0) {
            pointPos = seen;
        } else {
            // Only an exponent may follow. A comma or a second point makes the parse fail below,
            // which is why TextToAmount removes commas first.
            break;
        }
    }
    if (digits.isEmpty())
        return false;
    if (pointPos < 0)
        pointPos = seen;
    int exponent = 0;
    if (i < n) {
        if (s[i] != QLatin1Char('e') && s[i] != QLatin1Char('E'))
            return false;
        ++i;
        bool expNeg = false;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
            expNeg = s[i] == QLatin1Char('-');
            ++i;
        }
        if (i >= n)
            return false;
        int e = 0;
        for (; i < n; ++i) {
            const QChar c = s[i];
            if (!(c.isDigit() && c.unicode() < 128))
                return false;
            e = e * 10 + c.digitValue();
            // The limit keeps e, and the sum in intDigits, far from int overflow.
            if (e > 400)
                return false;
        }
        exponent = expNeg ? -e : e;
    }
    // value = 0.digits * 10^(pointPos + exponent); we want value * 10^4.
    const int intDigits = pointPos + exponent + 4;  // digits that fall before the unit point
    // strip leading zeros for the overflow check
    int64_t units = 0;
    bool roundUp = false;
    // 12.34567 has the digits 1234567 and intDigits 2 + 0 + 4 = 6: units becomes 123456, the next
    // digit 7 rounds it up, and the result is 123457, or 12.3457. Digits after that one don't
    // matter. A negative intDigits, as for 5e-6, leaves zero.
    for (int k = 0; k < digits.size(); ++k) {
        const int d = digits[k].digitValue();
        if (k < intDigits) {
            if (units > (INT64_MAX - d) / 10)
                return false;
            units = units * 10 + d;
        } else if (k == intDigits) {
            roundUp = d >= 5;
            break;
        }
    }
    for (int k = digits.size(); k < intDigits; ++k) {
        if (units > INT64_MAX / 10)
            return false;
        units *= 10;
    }
    if (roundUp)
        ++units;
    *out = neg ? -units : units;
    return true;
}

QString groupDigits(const QString &digits)
{
    QString out;
    const int n = digits.size();
    for (int k = 0; k < n; ++k) {
        if (k > 0 && (n - k) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[k];
    }
    return out;
}

}  // namespace

bool Amount::parse(const QString &text, Amount *out)
{
    int64_t units = 0;
    if (!parseExact(text, &units))
        return false;
    *out = fromUnits(units);
    return true;
}

QString Amount::toSqlText() const
{
    // Adding 1 before negating keeps the lowest int64_t, whose magnitude no int64_t can hold, from
    // overflowing.
    const uint64_t a = m_units < 0 ? uint64_t(-(m_units + 1)) + 1 : uint64_t(m_units);
    QString s = QString::number(a / kScale);
    uint64_t frac = a % kScale;
    if (frac) {
        QString f = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    if (m_units < 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

// Gives the magnitude only; toFixed2 adds the sign itself. 12.345 is 123450 units, and (123450 +
// 50) / 100 = 1235, so the parts are 12 and 35.
void Amount::splitBahtSatang(int64_t *baht, int *satang) const
{
    const int64_t a = m_units < 0 ? -m_units : m_units;
    const int64_t cents = (a + 50) / 100;  // half away from zero at the third decimal
    *baht = cents / 100;
    *satang = int(cents % 100);
}

QString Amount::toFixed2() const
{
    int64_t baht;
    int satang;
    splitBahtSatang(&baht, &satang);
    QString s = QString::number(baht) + QLatin1Char('.') + QString::number(satang).rightJustified(2, QLatin1Char('0'));
    // An amount that rounds to nothing gets no minus: -0.004 prints 0.00.
    if (m_units < 0 && (baht || satang))
        s.prepend(QLatin1Char('-'));
    return s;
}

// Text that can't be read gives zero, the same as an entered 0; Amount::parse tells the two apart.
Amount TextToAmount(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(','));
    Amount a;
    if (!Amount::parse(t.trimmed(), &a))
        return Amount();
    return a;
}

Amount AmountFromDb(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return Amount();
    if (value.typeId() == QMetaType::Double) {
        // The driver hands DECIMAL(x,4) over as the double nearest to units/10000;
        // scaling back and rounding recovers the units exactly below 2^51.
        const double units = value.toDouble() * double(Amount::kScale);
        return Amount::fromUnits(qRound64(units));
    }
    Amount a;
    if (Amount::parse(value.toString(), &a))
        return a;
    return Amount();
}

// -1234.5678 in #,##0.00 has div 100: (12345678 + 50) / 100 = 123457 splits into 1234 and 57 and
// prints (1,234.57). Zero prints nothing. All characters after the point count as decimals, so the
// pattern must end with them.
QString FormatMoney(const QString &format, Amount amount)
{
    if (amount.isZero())
        return QString();
    const int point = format.indexOf(QLatin1Char('.'));
    const int decimals = point < 0 ? 0 : int(format.size() - point - 1);
    const bool grouping = format.contains(QLatin1Char(','));
    const int64_t a = amount.units() < 0 ? -amount.units() : amount.units();
    // round half away from zero to the pattern's decimals (at most four)
    int64_t div = 1;
    for (int k = decimals; k < 4; ++k)
        div *= 10;
    const int64_t scaled = (a + div / 2) / div;  // units of 10^-decimals
    int64_t pow = 1;
    for (int k = 0; k < decimals && k < 4; ++k)
        pow *= 10;
    const QString whole = QString::number(scaled / pow);
    QString text = grouping ? groupDigits(whole) : whole;
    if (decimals > 0) {
        QString frac = QString::number(scaled % pow).rightJustified(qMin(decimals, 4), QLatin1Char('0'));
        // Amounts hold four decimals, so a longer pattern is filled up with zeros.
        while (frac.size() < decimals)
            frac += QLatin1Char('0');
        text += QLatin1Char('.') + frac;
    }
    if (amount.isNegative())
        return QLatin1Char('(') + text + QLatin1Char(')');
    return text;
}
