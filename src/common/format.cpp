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

// ---- dates ---------------------------------------------------------------

QDate EncodeDateBE(int year, int month, int day)
{
    if (year == 0 || month == 0 || day == 0) {
        const DateBE today = DecodeDateBE(QDate::currentDate());
        year = today.year;
        month = today.month;
        day = today.day;
    }
    month %= 12;
    if (month == 0)
        month = 12;
    if (year > 2450)
        year -= 543;
    const QDate date(year, month, day);
    if (!date.isValid())
        throw std::invalid_argument(QStringLiteral("EncodeDateBE: impossible date %1-%2-%3 (Gregorian year-month-day)")
                                        .arg(year).arg(month).arg(day).toStdString());
    return date;
}

QString DateToKey(const QDate &date)
{
    if (!date.isValid())
        return QString();
    const DateBE d = DecodeDateBE(date);
    return IntToStrPad(d.year, 4) + IntToStrPad(d.month, 2) + IntToStrPad(d.day, 2);
}

static int StrictInt(const QString &key, const QString &part, const char *what)
{
    bool ok = false;
    const int v = part.toInt(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("KeyToDate: \"%1\" has no valid %2")
                                        .arg(key, QLatin1String(what)).toStdString());
    return v;
}

QDate KeyToDate(const QString &key)
{
    const QString k = key.trimmed();
    if (k.isEmpty() || !IsNumberText(k))
        return QDate::currentDate();
    int year = StrictInt(k, k.mid(0, 4), "year");
    const int month = StrictInt(k, k.mid(4, 2), "month");
    const int day = StrictInt(k, k.mid(6, 2), "day");
    if (year < 2500)
        year += 543;
    return EncodeDateBE(year, month, day);
}

QString MonthName(int month, bool shortName)
{
    static const char *const kShort[12] = {
        "ม.ค.", "ก.พ.", "มี.ค.", "เม.ย.", "พ.ค.", "มิ.ย.",
        "ก.ค.", "ส.ค.", "ก.ย.", "ต.ค.", "พ.ย.", "ธ.ค.",
    };
    static const char *const kLong[12] = {
        "มกราคม", "กุมภาพันธ์", "มีนาคม", "เมษายน", "พฤษภาคม", "มิถุนายน",
        "กรกฎาคม", "สิงหาคม", "กันยายน", "ตุลาคม", "พฤศจิกายน", "ธันวาคม",
    };
    if (month < 1 || month > 12)
        return QString();
    return QString::fromUtf8(shortName ? kShort[month - 1] : kLong[month - 1]);
}

QString ThaiDateText(bool shortName, const QDate &date)
{
    if (!date.isValid())
        return QString();
    DateBE d = DecodeDateBE(date);
    if (d.year < 2445)
        d.year += 543;
    QString s = QString::number(d.day) + QLatin1Char(' ') + MonthName(d.month, shortName);
    if (shortName)
        s += IntToStrPad(d.year % 100, 2);
    else
        s += QLatin1Char(' ') + QString::number(d.year);
    return s;
}

QString KeyToThaiDate(const QString &key)
{
    if (key.trimmed().isEmpty())
        return QString();
    return ThaiDateText(true, KeyToDate(key));
}

int DaysInclusive(const QDate &later, const QDate &earlier)
{
    return int(earlier.daysTo(later)) + 1;
}

// ---- numbers and amounts -------------------------------------------------

bool IsNumberText(const QString &text)
{
    const QString t = text.trimmed();
    if (t == QLatin1String(".") || t == QLatin1String(",") || t == QLatin1String("-") || t == QLatin1String("+"))
        return false;
    for (const QChar c : t) {
        const bool ok = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')
                        || c == QLatin1Char('-') || c == QLatin1Char('.');
        if (!ok)
            return false;
    }
    return true;
}

QString IntToStrPad(int64_t value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// higher: a non-zero group of millions stands above n (a final one then reads "เอ็ด").
// Appends the words of n, one place term each ("เจ็ดสิบ", "ห้า"): the units a line of
// words may break between.
static void NumberWordsGroup(int64_t n, bool higher, QStringList &terms)
{
    static const char *const kDigit[10] = {"", "หนึ่ง", "สอง", "สาม", "สี่", "ห้า", "หก", "เจ็ด", "แปด", "เก้า"};
    static const char *const kPlace[7] = {"", "สิบ", "ร้อย", "พัน", "หมื่น", "แสน", "ล้าน"};
    if (n <= 0)
        return;
    if (n >= 10000000) {
        NumberWordsGroup(n / 1000000, higher, terms);
        terms.last() += QStringLiteral("ล้าน");
        NumberWordsGroup(n % 1000000, true, terms);
        return;
    }
    int64_t power = 1000000;
    for (int p = 6; p >= 0; --p, power /= 10) {
        const int d = int((n / power) % 10);
        if (d == 0)
            continue;
        if (d == 1 && p == 1)
            terms << QStringLiteral("สิบ");
        else if (d == 1 && p == 0)
            terms << ((n > 1 || higher) ? QStringLiteral("เอ็ด") : QStringLiteral("หนึ่ง"));
        else if (d == 2 && p == 1)
            terms << QStringLiteral("ยี่สิบ");
        else
            terms << QString::fromUtf8(kDigit[d]) + QString::fromUtf8(kPlace[p]);
    }
}

QString NumberWords(int64_t n)
{
    QStringList terms;
    NumberWordsGroup(n, false, terms);
    return terms.join(QString());
}

QStringList BahtWords(Amount amount)
{
    int64_t baht = 0;
    int satang = 0;
    amount.splitBahtSatang(&baht, &satang);  // absolute value, rounded to two decimals
    if (baht == 0 && satang == 0)
        return {QStringLiteral("ศูนย์")};
    QStringList terms;
    if (baht != 0) {
        NumberWordsGroup(baht, false, terms);
        terms << QStringLiteral("บาท");
    }
    if (satang != 0) {
        NumberWordsGroup(satang, false, terms);
        terms << QStringLiteral("สตางค์");
    } else {
        terms << QStringLiteral("ถ้วน");
    }
    if (amount.isNegative())
        terms.first().prepend(QStringLiteral("ลบ"));
    return terms;
}

QString BahtText(Amount amount)
{
    return BahtWords(amount).join(QString());
}

// ---- list items "<ID>..<name>" -------------------------------------------

QString ItemKey(const QString &item)
{
    const QString t = item.trimmed();
    const int dot = t.indexOf(QLatin1Char('.'));
    return dot < 0 ? t : t.left(dot);
}

QString ItemName(const QString &item)
{
    int i = item.indexOf(QLatin1String(".."));
    if (i < 0)
        return item;
    while (i < item.size() && item.at(i) == QLatin1Char('.'))
        ++i;
    return item.mid(i);
}

int ItemID(const QString &item)
{
    return int(TextToInt(ItemKey(item)));
}

QString SplitFirst(QString &text, const QString &separator)
{
    const int i = separator.isEmpty() ? -1 : text.indexOf(separator);
    QString part;
    if (i < 0) {
        part = text;
        text.clear();
    } else {
        part = text.left(i);
        text.remove(0, i + separator.size());
    }
    return part;
}
