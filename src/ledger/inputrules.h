#pragma once
// The rules every entry kind and every register applies to what the officer typed, before
// anything is written: money is whole satang, and a date lies inside the open fiscal year.
// Computed amounts (withheld tax, a part of an amount) are brought to the satang by
// RoundToSatang, the one rounding rule of the program.

#include "amount.h"
#include "refusal.h"

#include <QDate>
#include <QString>
#include <initializer_list>
#include <utility>

class TDatFrm;

// ---- whole satang ------------------------------------------------------------------
// True when the amount has no part smaller than one satang.
inline bool IsWholeSatang(Amount a) { return a.units() % (Amount::kScale / 100) == 0; }
// The one rounding rule for computed money: to the nearest satang, half a satang away
// from zero (0.005 -> 0.01, -0.005 -> -0.01).
Amount RoundToSatang(Amount a);
// amount × numerator / denominator (denominator > 0) by the same rule, computed exactly:
// a rate of a payment, a part of an amount.
Amount ShareToSatang(Amount amount, int64_t numerator, int64_t denominator);
// True when a typed amount (',' allowed) has no digit past the second decimal that is
// not 0 ("12.50", "12.500" and "1,000" pass, "12.505" does not). A text that is no
// number passes: the kind's own check of the amount answers it.
bool IsWholeSatangText(const QString &text);

// One typed amount and the name of its input, as a refusal names it.
struct MoneyInput {
    QString text;
    QString name;
    Field field = Field::Amount;
};

namespace InputText {
// "%1": the input's name, "%2": what was typed
inline const QString NotWholeSatang =
    QStringLiteral("%1 \"%2\" มีทศนิยมเกิน 2 ตำแหน่ง: จำนวนเงินใส่ได้ถึงหลักสตางค์เท่านั้น");
inline const QString AmountName = QStringLiteral("จำนวนเงิน");
}

// The refusal of the first amount that is not whole satang, else ok.
SaveResult CheckWholeSatang(std::initializer_list<MoneyInput> amounts);
SaveResult CheckWholeSatang(const MoneyInput &amount);

// ---- the open fiscal year ----------------------------------------------------------
// The first and last day of a fiscal year (Buddhist Era): 1 October to 30 September.
std::pair<QDate, QDate> FiscalYearBounds(int fiscalYear);
// "วันที่ ... ไม่อยู่ในปีงบประมาณ ... ที่เปิดอยู่ (... ถึง ...)": the refusal of a day outside
// the year (an invalid day is named as not given).
QString OutsideYearMessage(const QDate &day, int fiscalYear);
// The refusal of a date outside the open year (pointing at the date input), else ok.
SaveResult CheckDateInYear(const TDatFrm &dat, const QDate &day);

// The day itself when it lies in the open year, else the year's nearest day.
QDate NearestDayInYear(const TDatFrm &dat, const QDate &day);

// Both rules at once: the date of the entry, then its amounts.
SaveResult CheckEntryInput(const TDatFrm &dat, const QDate &day, std::initializer_list<MoneyInput> amounts);
