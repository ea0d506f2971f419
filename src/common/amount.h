#pragma once
// Money: a 64-bit count of 1/10000 baht. Every balance, sum and posting goes through
// this type; a double never touches a balance.

#include <QString>
#include <cstdint>

class Amount {
public:
    static constexpr int64_t kScale = 10000;

    constexpr Amount() = default;
    static constexpr Amount fromUnits(int64_t units) { Amount a; a.m_units = units; return a; }
    static constexpr Amount fromBaht(int64_t baht) { return fromUnits(baht * kScale); }

    // Exact parse of a numeric text: optional sign, digits, optional '.', digits, and an
    // optional exponent ("1e-04", "-2.5E+3"). Anything past the fourth decimal is rounded
    // half away from zero. Returns false (and leaves *out untouched) on anything else.
    static bool parse(const QString &text, Amount *out);

    constexpr int64_t units() const { return m_units; }
    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool isNegative() const { return m_units < 0; }
    constexpr Amount abs() const { return fromUnits(m_units < 0 ? -m_units : m_units); }

    // Plain decimal text for SQL and storage: no separators, '.' as point, no trailing
    // zeros ("1500", "1234.5", "-20.25", "0").
    QString toSqlText() const;
    // Always two decimals, no separators ("1234.50"); for display code and tests.
    QString toFixed2() const;
    // Whole baht and satang after rounding half away from zero to two decimals.
    void splitBahtSatang(int64_t *baht, int *satang) const;

    constexpr Amount operator-() const { return fromUnits(-m_units); }
    constexpr Amount operator+(Amount o) const { return fromUnits(m_units + o.m_units); }
    constexpr Amount operator-(Amount o) const { return fromUnits(m_units - o.m_units); }
    Amount &operator+=(Amount o) { m_units += o.m_units; return *this; }
    Amount &operator-=(Amount o) { m_units -= o.m_units; return *this; }
    constexpr bool operator==(Amount o) const { return m_units == o.m_units; }
    constexpr bool operator!=(Amount o) const { return m_units != o.m_units; }
    constexpr bool operator<(Amount o) const { return m_units < o.m_units; }
    constexpr bool operator<=(Amount o) const { return m_units <= o.m_units; }
    constexpr bool operator>(Amount o) const { return m_units > o.m_units; }
    constexpr bool operator>=(Amount o) const { return m_units >= o.m_units; }

private:
    int64_t m_units = 0;
};

// Reads a typed amount: every ',' removed, trimmed, parsed exactly; a parse error gives 0.
Amount TextToAmount(const QString &text);

// Reads an amount as the database driver hands it over (any numeric text, exponent
// included; null or empty is 0), rounded to 1/10000.
Amount AmountFromDb(const QVariant &value);

// Zero gives ""; a positive amount is formatted with the pattern (such as
// "###,###,###,##0.00": grouping when the pattern has ',', decimals as after '.');
// a negative amount gives "(" + the formatted absolute value + ")".
QString FormatMoney(const QString &format, Amount amount);

// The usual money pattern of the program.
inline const char *kMoneyFormat = "###,###,###,##0.00";
// An amount as reports print it and windows show it: kMoneyFormat, zero empty, negative
// in parentheses.
inline QString MoneyText(Amount amount) { return FormatMoney(QString::fromLatin1(kMoneyFormat), amount); }
