/*
 * Checks the conversions between dates, eight-digit date keys, Thai date texts, numbers, Thai
 * number words and "id..name" list items. Buddhist Era years run 543 ahead of the Common Era, and
 * the date helpers accept both, telling them apart by the size of the year. Unusable input is
 * handled in two ways that callers must keep apart: some values fall back to today or 0, others
 * throw std::invalid_argument. The wording tests go from plain numbers to baht amounts and then to
 * the pieces a long amount may be broken into.
 */
#include "format.h"

#include <gtest/gtest.h>
#include <stdexcept>

// Thai expectations are plain UTF-8 literals, compared as std::string.
static std::string U(const QString &s) { return s.toStdString(); }

static bool IsToday(const QDate &d)
{
    // tolerate a run across midnight
    return d == QDate::currentDate() || d == QDate::currentDate().addDays(-1);
}

TEST(Format, EncodeDateBE)
{
    // 2557 is above 2450, so it is read as Buddhist Era: 2557 - 543 = 2014.
    EXPECT_EQ(EncodeDateBE(2557, 10, 1), QDate(2014, 10, 1));
    EXPECT_EQ(EncodeDateBE(2014, 10, 1), QDate(2014, 10, 1));  // year <= 2450 kept
    EXPECT_EQ(EncodeDateBE(2557, 12, 31), QDate(2014, 12, 31));
    // 13 mod 12 = 1, so the month wraps to January without carrying into the year.
    EXPECT_EQ(EncodeDateBE(2557, 13, 1), QDate(2014, 1, 1));   // month mod 12, year unchanged
    EXPECT_EQ(EncodeDateBE(2557, 24, 5), QDate(2014, 12, 5));  // 24 mod 12 = 0 -> 12
    EXPECT_EQ(EncodeDateBE(2559, 2, 29), QDate(2016, 2, 29));
    EXPECT_TRUE(IsToday(EncodeDateBE(0, 5, 5)));
    EXPECT_TRUE(IsToday(EncodeDateBE(2557, 0, 1)));            // month 0 is a zero part: today
    EXPECT_TRUE(IsToday(EncodeDateBE(2557, 5, 0)));
    // 2558 is 2015, not a leap year. An impossible day throws; it is not moved to a neighbouring
    // date.
    EXPECT_THROW(EncodeDateBE(2558, 2, 29), std::invalid_argument);
    EXPECT_THROW(EncodeDateBE(2557, 4, 31), std::invalid_argument);
    // A negative month is neither wrapped nor treated as a zero part.
    EXPECT_THROW(EncodeDateBE(2557, -1, 1), std::invalid_argument);
}

TEST(Format, DateKeys)
{
    EXPECT_EQ(DateToKey(QDate(2014, 10, 1)), "25571001");
    EXPECT_EQ(DateToKey(QDate(2015, 1, 5)), "25580105");
    EXPECT_EQ(DateToKey(QDate(2557, 10, 1)), "25571001");  // a year above 2500 is already BE
    EXPECT_EQ(DateToKey(QDate()), "");
    // Both eras name the same day here, and surrounding spaces are ignored.
    for (const char *key : {"25571001", "20141001", "  25571001 "})
        EXPECT_EQ(KeyToDate(QString::fromLatin1(key)), QDate(2014, 10, 1)) << key;
    // These keys fall back to today, while those of the next loop throw. The difference matters
    // for 25570231: it is made of digits, but it names 31 February.
    for (const char *key : {"", "   ", "abc", "2557x", "1,000"})
        EXPECT_TRUE(IsToday(KeyToDate(QString::fromLatin1(key)))) << key;
    for (const char *key : {"25570231", "2557", "255710", "2557-1-1", "+.+.+.+."})
        EXPECT_THROW(KeyToDate(QString::fromLatin1(key)), std::invalid_argument) << key;
    // The range crosses 29 February 2016, so the round trip covers a leap day as well as two month
    // ends.
    for (QDate d = QDate(2016, 1, 1); d < QDate(2016, 3, 5); d = d.addDays(1))
        EXPECT_EQ(KeyToDate(DateToKey(d)), d);
}

TEST(Format, ThaiDates)
{
    EXPECT_EQ(U(MonthName(1, true)), "ม.ค.");
    EXPECT_EQ(U(MonthName(2, false)), "กุมภาพันธ์");
    EXPECT_EQ(U(MonthName(12, true)), "ธ.ค.");
    EXPECT_EQ(U(MonthName(12, false)), "ธันวาคม");
    EXPECT_EQ(MonthName(0, true), "");
    EXPECT_EQ(MonthName(13, false), "");
    // The short form keeps the last two digits of the Buddhist year: 2015 + 543 = 2558, shown as
    // 58.
    EXPECT_EQ(U(ThaiDateText(true, QDate(2015, 1, 5))), "5 ม.ค.58");
    EXPECT_EQ(U(ThaiDateText(true, QDate(2014, 10, 1))), "1 ต.ค.57");
    EXPECT_EQ(U(ThaiDateText(false, QDate(2014, 10, 1))), "1 ตุลาคม 2557");
    EXPECT_EQ(U(ThaiDateText(true, QDate(2000, 3, 15))), "15 มี.ค.43");
    EXPECT_EQ(U(ThaiDateText(false, QDate(2557, 11, 30))), "30 พฤศจิกายน 2557");
    EXPECT_EQ(U(KeyToThaiDate("25571001")), "1 ต.ค.57");
    EXPECT_EQ(U(KeyToThaiDate("20150105")), "5 ม.ค.58");
    EXPECT_EQ(KeyToThaiDate("  "), "");
    // The later date comes first and both ends count: 31 October back to 1 October is 30 days
    // apart, plus 1.
    EXPECT_EQ(DaysInclusive(QDate(2014, 10, 31), QDate(2014, 10, 1)), 31);
    EXPECT_EQ(DaysInclusive(QDate(2014, 10, 1), QDate(2014, 10, 1)), 1);
    EXPECT_EQ(DaysInclusive(QDate(2015, 9, 30), QDate(2014, 10, 1)), 365);
    // The fiscal year starts on 1 October and is named after the year it ends in: November 2014
    // gives 2014 + 543 + 1 = 2558, while September 2014 still belongs to 2557.
    EXPECT_EQ(FiscalYearOf(QDate(2014, 11, 15)), 2558);
    EXPECT_EQ(FiscalYearOf(QDate(2014, 9, 15)), 2557);
    EXPECT_EQ(FiscalYearOf(QDate(2014, 10, 1)), 2558);
}

TEST(Format, NumberTexts)
{
    // The fraction is cut off, not rounded, and the thousands comma is skipped.
    EXPECT_EQ(TextToInt("1,234.99"), 1234);
    EXPECT_EQ(TextToInt(" -7 "), -7);
    EXPECT_EQ(TextToInt("abc"), 0);
    EXPECT_EQ(TextToInt(""), 0);
    // Acceptance does not mean the text converts to one number: 2557-1-1 passes although its signs
    // stand in the middle.
    for (const char *yes : {"", "123", " 12 ", "-1.5", "+3", "2557-1-1"})
        EXPECT_TRUE(IsNumberText(QString::fromLatin1(yes))) << yes;
    for (const char *no : {".", ",", "-", "+", " - ", "1,000", "12a", "1 2"})
        EXPECT_FALSE(IsNumberText(QString::fromLatin1(no))) << no;
    EXPECT_FALSE(IsNumberText(QStringLiteral("๑๒")));
    EXPECT_EQ(IntToStrPad(7, 2), "07");
    EXPECT_EQ(IntToStrPad(0, 3), "000");
    EXPECT_EQ(IntToStrPad(2557, 4), "2557");
    // The width is a minimum, so longer numbers keep all their digits.
    EXPECT_EQ(IntToStrPad(12345, 2), "12345");
    EXPECT_EQ(IfThenText(true, "a", "b"), "a");
    EXPECT_EQ(MinInt(3, -2), -2);
    EXPECT_EQ(MaxInt(3, -2), 3);
}

TEST(Format, NumberWords)
{
    struct Case { int64_t n; const char *words; };
    // A final one after a higher place is spelt เอ็ด, as in 11, 101 and 1000001. Millions are
    // spelt as a number of their own followed by ล้าน, so 21000021 uses the same wording for 21 on
    // both sides.
    const Case cases[] = {
        {0, ""}, {1, "หนึ่ง"}, {10, "สิบ"}, {11, "สิบเอ็ด"}, {20, "ยี่สิบ"}, {21, "ยี่สิบเอ็ด"},
        {101, "หนึ่งร้อยเอ็ด"}, {200, "สองร้อย"}, {1001, "หนึ่งพันเอ็ด"},
        {1250, "หนึ่งพันสองร้อยห้าสิบ"}, {1000000, "หนึ่งล้าน"}, {1000001, "หนึ่งล้านเอ็ด"},
        {9999999, "เก้าล้านเก้าแสนเก้าหมื่นเก้าพันเก้าร้อยเก้าสิบเก้า"},
        {10000001, "สิบล้านเอ็ด"}, {11000000, "สิบเอ็ดล้าน"}, {12500000, "สิบสองล้านห้าแสน"},
        {21000021, "ยี่สิบเอ็ดล้านยี่สิบเอ็ด"}, {100000001, "หนึ่งร้อยล้านเอ็ด"},
        {1000000000000, "หนึ่งล้านล้าน"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(U(NumberWords(c.n)), c.words) << c.n;
}

TEST(Format, BahtText)
{
    struct Case { int64_t units; const char *words; };
    // Units are rounded to whole satang before wording: 50 units become 1 satang, 49 become zero,
    // and 9990 carry over into one baht. Amounts below one baht leave the baht part out.
    const Case cases[] = {
        {12505000, "หนึ่งพันสองร้อยห้าสิบบาทห้าสิบสตางค์"}, {2500, "ยี่สิบห้าสตางค์"},
        {1000000, "หนึ่งร้อยบาทถ้วน"}, {10000, "หนึ่งบาทถ้วน"}, {100, "หนึ่งสตางค์"},
        {0, "ศูนย์"}, {212100, "ยี่สิบเอ็ดบาทยี่สิบเอ็ดสตางค์"},
        {50, "หนึ่งสตางค์"}, {49, "ศูนย์"}, {9990, "หนึ่งบาทถ้วน"},  // rounded to two decimals
        {100000010000, "สิบล้านเอ็ดบาทถ้วน"}, {-1000000, "ลบหนึ่งร้อยบาทถ้วน"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(U(BahtText(Amount::fromUnits(c.units))), c.words) << c.units;
}

// Every power of ten from one satang to a million million baht: each place's boundary
// (ten million is where the millions are spelt as a group of their own).
TEST(Format, BahtTextOfEveryPowerOfTen)
{
    const char *const baht[] = {"หนึ่ง", "สิบ", "หนึ่งร้อย", "หนึ่งพัน", "หนึ่งหมื่น", "หนึ่งแสน", "หนึ่งล้าน",
                                "สิบล้าน", "หนึ่งร้อยล้าน", "หนึ่งพันล้าน", "หนึ่งหมื่นล้าน", "หนึ่งแสนล้าน", "หนึ่งล้านล้าน"};
    // Starts at one baht and grows tenfold per word, so the thirteenth word stands for
    // 1000000000000 baht, or 10 to the 16th units, still well inside int64_t.
    int64_t units = Amount::kScale;
    for (const char *words : baht) {
        EXPECT_EQ(U(BahtText(Amount::fromUnits(units))), std::string(words) + "บาทถ้วน") << units;
        units *= 10;
    }
    EXPECT_EQ(U(BahtText(Amount::fromUnits(100))), "หนึ่งสตางค์");
    EXPECT_EQ(U(BahtText(Amount::fromUnits(1000))), "สิบสตางค์");
}

TEST(Format, BahtWordsBreakOnlyBetweenPlaceTerms)
{
    struct Case { int64_t units; QStringList words; };
    // The minus word stays joined to the first term, so a break cannot separate it from its
    // number. In 12,500,000 baht, สิบ and สองล้าน are separate terms.
    const Case cases[] = {
        {750000, {"เจ็ดสิบ", "ห้า", "บาท", "ถ้วน"}},
        {12505000, {"หนึ่งพัน", "สองร้อย", "ห้าสิบ", "บาท", "ห้าสิบ", "สตางค์"}},
        {125000000000, {"สิบ", "สองล้าน", "ห้าแสน", "บาท", "ถ้วน"}},
        {-2100, {"ลบยี่สิบ", "เอ็ด", "สตางค์"}},
        {0, {"ศูนย์"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BahtWords(Amount::fromUnits(c.units)), c.words) << c.units;
    // Joined, the words are BahtText, over the whole range of digits and places.
    for (int64_t units = 1; units < 1000000000000000; units = units * 7 + 3)
        EXPECT_EQ(BahtWords(Amount::fromUnits(units)).join(QString()), BahtText(Amount::fromUnits(units))) << units;
}

TEST(Format, ListItems)
{
    const QString item = QStringLiteral("12..ค่าวัสดุ");
    EXPECT_EQ(ItemKey(item), "12");
    EXPECT_EQ(ItemKey(" 7 "), "7");
    EXPECT_EQ(ItemKey("abc"), "abc");
    EXPECT_EQ(U(ItemName(item)), "ค่าวัสดุ");
    EXPECT_EQ(ItemName("12...x"), "x");
    // A single dot is no separator, so a decimal number is returned whole.
    EXPECT_EQ(ItemName("1.5"), "1.5");
    EXPECT_EQ(ItemName("abc"), "abc");
    EXPECT_EQ(ItemID(item), 12);
    // A real item with ID 0 and a text without an ID both give 0, so the result alone cannot tell
    // them apart.
    EXPECT_EQ(ItemID(QStringLiteral("0..ไม่มีกิจกรรมย่อย")), 0);
    EXPECT_EQ(ItemID(""), 0);
    EXPECT_EQ(ItemID("abc"), 0);

    QString text = "a|b||c";
    // SplitFirst removes the returned part and its separator from the caller's variable, so the
    // calls below depend on their order.
    EXPECT_EQ(SplitFirst(text, "|"), "a");
    EXPECT_EQ(text, "b||c");
    EXPECT_EQ(SplitFirst(text, "|"), "b");
    EXPECT_EQ(SplitFirst(text, "|"), "");
    EXPECT_EQ(SplitFirst(text, "|"), "c");
    EXPECT_EQ(text, "");
    text = "x::y";
    EXPECT_EQ(SplitFirst(text, "::"), "x");
    EXPECT_EQ(text, "y");
    text = "whole";
    EXPECT_EQ(SplitFirst(text, ""), "whole");
    EXPECT_EQ(text, "");
}
