#pragma once
// Plain helpers shared by every dialog and report: numbers and amounts as text,
// Thai words, Buddhist-Era dates and date keys, "<ID>..<name>" list items.
// Stateless; no widgets.

#include "amount.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>

// ---- dates ---------------------------------------------------------------
struct DateBE {
    int year = 0;   // Buddhist Era
    int month = 0;
    int day = 0;
};

// Calendar parts with the year in the Buddhist Era (a year above 2500 is kept as is,
// any other gets 543 added).
DateBE DecodeDateBE(const QDate &date);
// Any part 0: today. Month taken mod 12 (0 -> 12); a year above 2450 has 543
// subtracted. An impossible day throws std::invalid_argument.
QDate EncodeDateBE(int year, int month, int day);
// "YYYYMMDD" with the Buddhist-Era year: 1 Oct 2014 -> "25571001"; "" for a null date.
QString DateToKey(const QDate &date);
// Reads a date key with a Buddhist-Era or Gregorian year; empty or non-numeric text
// gives today. A numeric key with non-numeric parts or an impossible date throws
// std::invalid_argument.
QDate KeyToDate(const QString &key);
// Month names 1-12, short ("ต.ค.") or long ("ตุลาคม"); "" outside 1-12.
QString MonthName(int month, bool shortName);
// "1 ต.ค.57" (short) or "1 ตุลาคม 2557" (long); "" for a null date.
QString ThaiDateText(bool shortName, const QDate &date);
// "" for an empty key, else ThaiDateText(true, KeyToDate(key)).
QString KeyToThaiDate(const QString &key);
// Whole days from earlier to later, both ends included.
int DaysInclusive(const QDate &later, const QDate &earlier);
// The fiscal year (Buddhist Era) a date belongs to: October-December count toward the next.
int FiscalYearOf(const QDate &date);

// ---- numbers and amounts -------------------------------------------------
// Trim, cut before the first '.', remove ',', parse; a parse error gives 0.
int64_t TextToInt(const QString &text);
// A text that is exactly ".", ",", "-" or "+" is not a number; otherwise true when every
// character is a digit, '+', '-' or '.' (empty counts as a number).
bool IsNumberText(const QString &text);
// Decimal text padded with leading '0' to at least width characters.
QString IntToStrPad(int64_t value, int width);
// Thai words of a non-negative integer ("ยี่สิบเอ็ด"); 0 gives "".
QString NumberWords(int64_t n);
// Thai words of an amount rounded to satang ("หนึ่งร้อยบาทถ้วน"); an amount that rounds
// to 0.00 gives "ศูนย์"; a negative amount is prefixed with "ลบ".
QString BahtText(Amount amount);
// BahtText as its words, one term a piece ("เจ็ดสิบ", "ห้า", "บาท", "ถ้วน"): joined they
// are BahtText; a line of words breaks only between them.
QStringList BahtWords(Amount amount);

inline QString IfThenText(bool flag, const QString &a, const QString &b) { return flag ? a : b; }
inline Amount IfThenAmount(bool flag, Amount a, Amount b) { return flag ? a : b; }
inline int64_t MinInt(int64_t a, int64_t b) { return a < b ? a : b; }
inline int64_t MaxInt(int64_t a, int64_t b) { return a > b ? a : b; }

// ---- list items "<ID>..<name>" -------------------------------------------
// Trimmed item up to its first '.' ("12..ค่าวัสดุ" -> "12"); without dots the whole item.
QString ItemKey(const QString &item);
// With "..": the part after that first run of dots ("ค่าวัสดุ"); otherwise the whole item.
QString ItemName(const QString &item);
// TextToInt(ItemKey(item)); 0 for an empty item.
int ItemID(const QString &item);
// Part before the first separator (removed with it from text); without the separator
// the whole text is returned and text becomes empty.
QString SplitFirst(QString &text, const QString &separator);
