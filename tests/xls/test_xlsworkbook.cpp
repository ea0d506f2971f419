#include "xlsworkbook.h"
#include "readback.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using Line = XlsCellStyle::Line;
using HAlign = XlsCellStyle::HAlign;
using VAlign = XlsCellStyle::VAlign;

namespace {

QString u(const char *utf8) { return QString::fromUtf8(utf8); }

XlsCellStyle style(const std::function<void(XlsCellStyle &)> &edit)
{
    XlsCellStyle s;
    edit(s);
    return s;
}

std::string text(const QJsonValue &v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).toStdString()
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact).toStdString();
}

// Saves workbooks into a temporary folder and reads them back through xlrd. Every file must
// come back without structural problems and without xlrd warnings.
class XlsRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_XLRD();
        ASSERT_TRUE(dir.isValid());
    }

    QJsonObject roundTrip(XlsWorkbook &book, const QString &name)
    {
        const QString path = dir.filePath(name);
        if (!book.save(path)) {
            ADD_FAILURE() << "save failed: " << book.errorString().toStdString();
            return {};
        }
        QString error;
        const QJsonObject report = readBack(path, &error);
        if (report.isEmpty()) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        EXPECT_EQ(report["problems"].toArray(), QJsonArray()) << text(report["problems"]);
        EXPECT_EQ(report["warnings"].toArray(), QJsonArray()) << text(report["warnings"]);
        return report;
    }

    static QJsonValue value(const QJsonObject &r, int row, int column)
    {
        return r["values"].toArray()[row].toArray()[column];
    }
    static int type(const QJsonObject &r, int row, int column)
    {
        return r["types"].toArray()[row].toArray()[column].toInt(-1);
    }
    static QJsonObject xf(const QJsonObject &r, int row, int column)
    {
        const int index = r["xfs"].toArray()[row].toArray()[column].toInt(-1);
        return r["xf"].toObject()[QString::number(index)].toObject();
    }
    // Record names in order, each run of equal records counted once.
    static QStringList recordNames(const QJsonObject &r, const char *part)
    {
        QStringList names;
        for (const QJsonValue &run : r[part].toArray())
            names << run.toArray()[0].toString();
        return names;
    }
    static int recordCount(const QJsonObject &r, const char *part, const QString &name)
    {
        int n = 0;
        for (const QJsonValue &run : r[part].toArray())
            if (run.toArray()[0].toString() == name)
                n += run.toArray()[1].toInt();
        return n;
    }

    QTemporaryDir dir;
};

enum CellType { Empty = 0, Text = 1, Number = 2, Blank = 6 };

} // namespace

TEST_F(XlsRoundTrip, ValuesStylesAndLayout)
{
    const QString sheetName = u("งบเดือน ม.ค. 2567");
    XlsWorkbook book(sheetName);
    ASSERT_TRUE(book.setDefaultFont(QStringLiteral("TH Sarabun New"), 14));

    // Row 0: text of every kind; row 1: doubles; row 2: money, which must arrive as the
    // double nearest its decimal value.
    const QString texts[] = {u("ผู้ใหญ่ดื่มน้ำ ๑๒๓"), QStringLiteral("Cash book"),
                             u("ค่า Internet เดือน ก.พ."), QString(), u("café"), u("€ 5 และ ¥")};
    for (int c = 0; c < 6; ++c)
        ASSERT_TRUE(book.setText(0, c, texts[c]));
    const double doubles[] = {0.0, -1.5, 0.1, 1e15, 123456789.0123, -2.5e-7};
    for (int c = 0; c < 6; ++c)
        ASSERT_TRUE(book.setNumber(1, c, doubles[c]));
    struct Money { int64_t units; const char *decimal; };
    const Money money[] = {{12345678, "1234.5678"}, {-1, "-0.0001"}, {999999999999999, "99999999999.9999"},
                           {150000, "15"}, {-123456789, "-12345.6789"}, {0, "0"}};
    const int moneyStyle = book.addStyle(style([](XlsCellStyle &s) { s.numberFormat = "#,##0.00"; }));
    for (int c = 0; c < 6; ++c)
        ASSERT_TRUE(book.setNumber(2, c, Amount::fromUnits(money[c].units), moneyStyle));

    // From row 4: one cell per style, and a styled blank beside it.
    struct StyleCase {
        XlsCellStyle style;
        const char *format;
        const char *font;
        int height;
        bool bold, italic;
        int halign, valign;
        bool wrap;
        std::array<int, 4> borders; // left, right, top, bottom
    };
    const StyleCase cases[] = {
        {style([](XlsCellStyle &s) { s.numberFormat = "#,##0.00"; s.hAlign = HAlign::Right; s.setBorders(Line::Thin); }),
         "#,##0.00", "TH Sarabun New", 280, false, false, 3, 2, false, {1, 1, 1, 1}},
        {style([](XlsCellStyle &s) { s.numberFormat = "0"; }),
         "0", "TH Sarabun New", 280, false, false, 0, 2, false, {0, 0, 0, 0}},
        {style([](XlsCellStyle &s) { s.numberFormat = "#,##0"; s.left = Line::Thin; }),
         "#,##0", "TH Sarabun New", 280, false, false, 0, 2, false, {1, 0, 0, 0}},
        {style([](XlsCellStyle &s) { s.numberFormat = "0.00"; s.top = Line::Medium; s.bottom = Line::Double; }),
         "0.00", "TH Sarabun New", 280, false, false, 0, 2, false, {0, 0, 2, 6}},
        {style([](XlsCellStyle &s) { s.numberFormat = "#,##0.00;(#,##0.00);\"-\""; }),
         "#,##0.00;(#,##0.00);\"-\"", "TH Sarabun New", 280, false, false, 0, 2, false, {0, 0, 0, 0}},
        {style([](XlsCellStyle &s) { s.numberFormat = u("#,##0.00\" บาท\""); }),
         "#,##0.00\" บาท\"", "TH Sarabun New", 280, false, false, 0, 2, false, {0, 0, 0, 0}},
        {style([](XlsCellStyle &s) {
             s.bold = true; s.fontName = "Angsana New"; s.fontSize = 16; s.hAlign = HAlign::Center;
             s.vAlign = VAlign::Center; s.wrap = true; s.setBorders(Line::Thin); }),
         "General", "Angsana New", 320, true, false, 2, 1, true, {1, 1, 1, 1}},
        {style([](XlsCellStyle &s) { s.italic = true; s.hAlign = HAlign::Left; s.vAlign = VAlign::Top; s.fontSize = 9.5; }),
         "General", "TH Sarabun New", 190, false, true, 1, 0, false, {0, 0, 0, 0}},
        {style([](XlsCellStyle &s) { s.bold = true; s.right = Line::Thin; s.bottom = Line::Thin; }),
         "General", "TH Sarabun New", 280, true, false, 0, 2, false, {0, 1, 0, 1}},
    };
    const int caseCount = int(std::size(cases));
    for (int i = 0; i < caseCount; ++i) {
        const int id = book.addStyle(cases[i].style);
        ASSERT_GT(id, 0) << i;
        ASSERT_EQ(book.addStyle(cases[i].style), id) << "an equal style gets the same id";
        ASSERT_TRUE(book.setNumber(4 + i, 0, 1234.5, id));
        ASSERT_TRUE(book.setBlank(4 + i, 1, id));
    }

    // Replacing a cell, and cells set out of order.
    const int late = 4 + caseCount + 1;
    ASSERT_TRUE(book.setText(late + 3, 3, QStringLiteral("three")));
    ASSERT_TRUE(book.setText(late, 0, QStringLiteral("old")));
    ASSERT_TRUE(book.setNumber(late + 3, 1, 1));
    ASSERT_TRUE(book.setNumber(late, 0, 7));
    ASSERT_TRUE(book.setNumber(late + 1, 2, 22));

    ASSERT_TRUE(book.setColumnWidth(0, 30));
    ASSERT_TRUE(book.setColumnWidth(1, 12.5));
    for (int c = 5; c <= 7; ++c)
        ASSERT_TRUE(book.setColumnWidth(c, 10));
    ASSERT_TRUE(book.setRowHeight(2, 30));
    ASSERT_TRUE(book.setRowHeight(late + 2, 45)); // a row with a height and no cells

    const QJsonObject r = roundTrip(book, QStringLiteral("values.xls"));
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r["sheet_names"].toArray(), QJsonArray{sheetName});

    for (int c = 0; c < 6; ++c) {
        if (texts[c].isEmpty()) {
            EXPECT_EQ(type(r, 0, c), Blank) << "empty text is stored as a blank cell";
        } else {
            EXPECT_EQ(type(r, 0, c), Text) << c;
            EXPECT_EQ(value(r, 0, c).toString(), texts[c]) << c;
        }
        EXPECT_EQ(type(r, 1, c), Number) << c;
        EXPECT_EQ(value(r, 1, c).toDouble(), doubles[c]) << c;
        EXPECT_EQ(value(r, 2, c).toDouble(), QString::fromLatin1(money[c].decimal).toDouble()) << money[c].decimal;
    }
    EXPECT_EQ(xf(r, 2, 0)["format"].toString(), "#,##0.00");
    EXPECT_EQ(xf(r, 1, 0)["format"].toString(), "General");
    EXPECT_EQ(xf(r, 1, 0)["font"].toObject()["name"].toString(), "TH Sarabun New");

    for (int i = 0; i < caseCount; ++i) {
        const StyleCase &c = cases[i];
        for (int column : {0, 1}) {
            EXPECT_EQ(type(r, 4 + i, column), column == 0 ? Number : Blank) << i;
            const QJsonObject x = xf(r, 4 + i, column);
            const QJsonObject font = x["font"].toObject();
            EXPECT_EQ(x["format"].toString(), u(c.format)) << i;
            EXPECT_EQ(font["name"].toString(), u(c.font)) << i;
            EXPECT_EQ(font["height"].toInt(), c.height) << i;
            EXPECT_EQ(font["bold"].toBool(), c.bold) << i;
            EXPECT_EQ(font["weight"].toInt(), c.bold ? 700 : 400) << i;
            EXPECT_EQ(font["italic"].toBool(), c.italic) << i;
            EXPECT_EQ(x["halign"].toInt(), c.halign) << i;
            EXPECT_EQ(x["valign"].toInt(), c.valign) << i;
            EXPECT_EQ(x["wrap"].toBool(), c.wrap) << i;
            EXPECT_EQ(x["borders"].toArray(),
                      (QJsonArray{c.borders[0], c.borders[1], c.borders[2], c.borders[3]})) << i;
            // Lines in the automatic colour (black), and nothing drawn across the cell.
            for (int side = 0; side < 4; ++side)
                EXPECT_EQ(x["border_colours"].toArray()[side].toInt(), c.borders[size_t(side)] ? 0x40 : 0) << i;
            EXPECT_EQ(x["diagonals"].toArray(), (QJsonArray{0, 0, 0})) << i;
            EXPECT_FALSE(x["is_style"].toBool()) << i;
        }
    }

    EXPECT_EQ(value(r, late, 0).toDouble(), 7.0);
    EXPECT_EQ(value(r, late + 1, 2).toDouble(), 22.0);
    EXPECT_EQ(value(r, late + 3, 1).toDouble(), 1.0);
    EXPECT_EQ(value(r, late + 3, 3).toString(), "three");
    EXPECT_EQ(type(r, late + 3, 2), Empty);

    const QJsonObject widths = r["column_widths"].toObject();
    EXPECT_EQ(widths["0"].toInt(), 30 * 256);
    EXPECT_EQ(widths["1"].toInt(), 3200);
    for (const char *c : {"5", "6", "7"})
        EXPECT_EQ(widths[c].toInt(), 2560) << c;
    EXPECT_FALSE(widths.contains("2"));

    const QJsonObject heights = r["row_heights"].toObject();
    EXPECT_EQ(heights["2"].toArray(), (QJsonArray{600, true}));
    EXPECT_EQ(heights[QString::number(late + 2)].toArray(), (QJsonArray{900, true}));
    // Rows without a set height are not marked custom and have room for their largest font.
    const QJsonArray plain = heights["1"].toArray();
    EXPECT_FALSE(plain[1].toBool());
    EXPECT_GE(plain[0].toInt(), 280);
    EXPECT_GE(heights[QString::number(4 + 6)].toArray()[0].toInt(), 320);

    // Records in the order the format lays down.
    EXPECT_EQ(recordNames(r, "globals"),
              (QStringList{"BOF", "INTERFACEHDR", "MMS", "INTERFACEEND", "WRITEACCESS", "CODEPAGE", "DSF",
                           "RRTABID", "WINDOW1", "BACKUP", "HIDEOBJ", "DATE1904", "CALCPRECISION",
                           "REFRESHALL", "BOOKBOOL", "FONT", "FORMAT", "XF", "STYLE", "USESELFS",
                           "BOUNDSHEET", "COUNTRY", "SST", "EXTSST", "EOF"}));
    EXPECT_EQ(recordCount(r, "globals", "XF"), 16 + 1 + caseCount); // the money style too
    // Fonts 0-3 and the two styles' own fonts (Angsana New 16 bold; italic 9.5; bold).
    EXPECT_EQ(recordCount(r, "globals", "FONT"), 4 + 3);
    QStringList sheet = recordNames(r, "sheet_records");
    const int cellsFrom = sheet.indexOf("DIMENSIONS") + 1, cellsTo = sheet.indexOf("WINDOW2");
    ASSERT_GT(cellsTo, cellsFrom);
    const QStringList cellTable = sheet.mid(cellsFrom, cellsTo - cellsFrom);
    sheet.erase(sheet.begin() + cellsFrom, sheet.begin() + cellsTo);
    EXPECT_EQ(sheet, (QStringList{"BOF", "INDEX", "CALCMODE", "CALCCOUNT", "CALCREFMODE", "CALCITER",
                                  "CALCDELTA", "SAVERECALC", "PRINTHEADERS", "PRINTGRIDLINES", "GRIDSET",
                                  "GUTS", "DEFAULTROWHEIGHT", "WSBOOL", "HEADER", "FOOTER", "HCENTER",
                                  "VCENTER", "SETUP", "DEFCOLWIDTH", "COLINFO", "DIMENSIONS", "WINDOW2",
                                  "EOF"}));
    EXPECT_EQ(cellTable.front(), "ROW");
    EXPECT_EQ(cellTable.back(), "DBCELL");
    for (const QString &name : cellTable)
        EXPECT_TRUE(QStringList({"ROW", "LABELSST", "NUMBER", "BLANK", "DBCELL"}).contains(name)) << name.toStdString();
    EXPECT_EQ(r["dbcells"].toInt(), 1);
}

TEST_F(XlsRoundTrip, MergedRangesAcrossSeveralRecords)
{
    XlsWorkbook book(QStringLiteral("Merges"));
    XlsCellStyle boxed;
    boxed.bold = true;
    boxed.hAlign = HAlign::Center;
    boxed.setBorders(Line::Thin);
    const int box = book.addStyle(boxed);
    boxed.setBorders(Line::Double);
    const int doubleBox = book.addStyle(boxed);

    // A styled heading over two rows and four columns: the whole area takes its style.
    ASSERT_TRUE(book.setText(0, 0, u("รายการรับ-จ่าย"), box));
    ASSERT_TRUE(book.mergeCells(0, 0, 1, 3));
    // An explicit cell inside a merge keeps its own content and style.
    ASSERT_TRUE(book.setNumber(1, 3, 5));
    // An unstyled heading adds nothing.
    ASSERT_TRUE(book.setText(0, 5, QStringLiteral("plain")));
    ASSERT_TRUE(book.mergeCells(0, 5, 0, 7));
    // 2,500 more: more than two MERGEDCELLS records' worth (1,026 each).
    QSet<QString> expected{"0 2 0 4", "0 1 5 8"};
    for (int k = 0; k < 2500; ++k) {
        const int row = 10 + 2 * (k / 5), column = (k % 5) * 3;
        ASSERT_TRUE(book.mergeCells(row, column, row + (k % 2), column + 1)) << k;
        expected << QStringLiteral("%1 %2 %3 %4").arg(row).arg(row + (k % 2) + 1).arg(column).arg(column + 2);
        if (k % 2 == 1)
            continue;
        ASSERT_TRUE(book.setNumber(row, column, k));
    }

    QJsonObject r = roundTrip(book, QStringLiteral("merges.xls"));
    ASSERT_FALSE(r.isEmpty());
    QSet<QString> merged;
    for (const QJsonValue &m : r["merged"].toArray()) {
        const QJsonArray a = m.toArray();
        merged << QStringLiteral("%1 %2 %3 %4").arg(a[0].toInt()).arg(a[1].toInt()).arg(a[2].toInt()).arg(a[3].toInt());
    }
    EXPECT_EQ(merged.size(), 2502);
    EXPECT_EQ(merged, expected);
    EXPECT_EQ(recordCount(r, "sheet_records", "MERGEDCELLS"), 3);

    for (int row : {0, 1}) {
        for (int column = 0; column < 3; ++column) {
            if (row == 0 && column == 0)
                continue;
            EXPECT_EQ(type(r, row, column), Blank) << row << "," << column;
            EXPECT_EQ(xf(r, row, column)["borders"].toArray(), (QJsonArray{1, 1, 1, 1})) << row << "," << column;
        }
    }
    EXPECT_EQ(value(r, 1, 3).toDouble(), 5.0);
    EXPECT_EQ(xf(r, 1, 3)["borders"].toArray(), (QJsonArray{0, 0, 0, 0}));
    EXPECT_EQ(type(r, 0, 6), Empty);
    EXPECT_EQ(value(r, 10, 0).toDouble(), 0.0);
    EXPECT_EQ(value(r, 10 + 2 * (2498 / 5), (2498 % 5) * 3).toDouble(), 2498.0);

    // Restyling the heading and saving again restyles the area too.
    ASSERT_TRUE(book.setText(0, 0, u("รายการรับ-จ่าย"), doubleBox));
    r = roundTrip(book, QStringLiteral("merges2.xls"));
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(xf(r, 1, 2)["borders"].toArray(), (QJsonArray{6, 6, 6, 6}));
    EXPECT_EQ(r["merged"].toArray().size(), 2502);
}

// Long strings fill the shared-string table past one record, so it goes on in CONTINUE
// records, with strings split across the boundaries (UTF-16 Thai and one-byte Latin alike).
TEST_F(XlsRoundTrip, SharedStringsContinueAcrossRecords)
{
    // Writes the strings down column 0 (in that order they make the table), and the first
    // few again in column 1: shared, not stored twice.
    // `records` and `splits` are exact when `exact`, lower bounds otherwise.
    auto check = [this](const QStringList &strings, const QString &name, int records, int splits, bool exact) {
        XlsWorkbook book(QStringLiteral("Strings"));
        for (int i = 0; i < strings.size(); ++i)
            ASSERT_TRUE(book.setText(i, 0, strings[i]));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(book.setText(i, 1, strings[i]));
        const QJsonObject r = roundTrip(book, name);
        ASSERT_FALSE(r.isEmpty());
        const QJsonObject sst = r["sst"].toObject();
        if (exact) {
            EXPECT_EQ(sst["records"].toInt(), records) << name.toStdString();
            EXPECT_EQ(sst["split_strings"].toInt(), splits) << name.toStdString();
        } else {
            EXPECT_GE(sst["records"].toInt(), records) << name.toStdString();
            EXPECT_GE(sst["split_strings"].toInt(), splits) << name.toStdString();
        }
        EXPECT_EQ(sst["unique"].toInt(), strings.size());
        EXPECT_EQ(sst["total"].toInt(), strings.size() + 3);
        for (int i = 0; i < strings.size(); ++i)
            ASSERT_EQ(value(r, i, 0).toString(), strings[i]) << name.toStdString() << " string " << i;
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(value(r, i, 1).toString(), strings[i]) << name.toStdString() << " string " << i;
    };

    // Records end exactly where strings do. The table's data has 8 bytes of counts and each
    // string a 3-byte header, so 8213 one-byte characters fill the first record to its 8224
    // bytes and the next string starts a CONTINUE (without an option byte); 8219 then leave
    // 2 bytes, too few for a header, so the Thai string after it starts the third record,
    // where the next one is split into the fourth.
    check({QString(8213, 'a'), QString(8219, 'b'), u("ถัดไป"), QString(8218, 'c'), u("จบ")},
          QStringLiteral("edges.xls"), 4, 1, true);

    // Bulk: long Thai and Latin strings of varied lengths, so boundaries fall at odd and even
    // offsets. A three-letter string first puts the next string's characters at byte 17, so
    // a run of surrogate pairs reaches the end of the record with half a pair: the pair has
    // to move to the next record whole (each part is decoded on its own).
    QStringList strings{QStringLiteral("abc"), QString::fromUtf8("😀").repeated(3000)};
    const QString thaiWords = u("ค่าวัสดุสำนักงานประจำเดือนมกราคม ");
    for (int i = 0; i < 60; ++i) {
        strings << QStringLiteral("%1 ").arg(i) + thaiWords.repeated(20 + i % 7).left(700 + 13 * i);
        strings << QStringLiteral("Latin %1 ").arg(i) + QString(300 + 37 * i, QChar('a' + i % 26));
    }
    strings << thaiWords.repeated(1000).left(XlsWorkbook::kMaxTextLength);
    check(strings, QStringLiteral("bulk.xls"), 10, 9, false);
}

// 60,000 rows of ten columns: a stream of more than 109 FAT sectors (so the compound file
// needs DIFAT sectors) and 1,875 row blocks.
TEST_F(XlsRoundTrip, SixtyThousandRows)
{
    constexpr int kRows = 60000, kColumns = 10;
    XlsWorkbook book(u("สมุดเงินสด"));
    const int money = book.addStyle(style([](XlsCellStyle &s) { s.numberFormat = "#,##0.00"; s.setBorders(Line::Thin); }));
    const int whole = book.addStyle(style([](XlsCellStyle &s) { s.numberFormat = "0"; }));
    auto units = [](int row, int column) { return int64_t(row) * 7919 * column - 500000 * column; };
    for (int row = 0; row < kRows; ++row) {
        ASSERT_TRUE(book.setText(row, 0, u("รายการที่ ") + QString::number(row)));
        ASSERT_TRUE(book.setNumber(row, 1, row, whole));
        for (int column = 2; column < kColumns; ++column)
            ASSERT_TRUE(book.setNumber(row, column, Amount::fromUnits(units(row, column)), money));
    }

    const QJsonObject r = roundTrip(book, QStringLiteral("large.xls"));
    ASSERT_FALSE(r.isEmpty());
    EXPECT_GT(r["container"].toObject()["fat_sectors"].toInt(), 109);
    EXPECT_GE(r["container"].toObject()["difat_sectors"].toInt(), 1);
    EXPECT_EQ(r["dbcells"].toInt(), kRows / 32);

    const QJsonArray values = r["values"].toArray();
    ASSERT_EQ(values.size(), kRows);
    int wrong = 0;
    for (int row = 0; row < kRows && wrong < 5; ++row) {
        const QJsonArray v = values[row].toArray();
        bool ok = v.size() == kColumns && v[0].toString() == u("รายการที่ ") + QString::number(row)
            && v[1].toDouble() == row;
        for (int column = 2; ok && column < kColumns; ++column)
            ok = v[column].toDouble() == Amount::fromUnits(units(row, column)).toSqlText().toDouble();
        if (!ok) {
            ++wrong;
            ADD_FAILURE() << "row " << row << ": " << text(v);
        }
    }
    EXPECT_EQ(xf(r, kRows - 1, kColumns - 1)["format"].toString(), "#,##0.00");
    EXPECT_EQ(xf(r, kRows - 1, kColumns - 1)["borders"].toArray(), (QJsonArray{1, 1, 1, 1}));
}

// Cells at the last row and column: the row index spans every block, and the blocks without
// rows still get their DBCELL.
TEST_F(XlsRoundTrip, CornersOfTheSheet)
{
    XlsWorkbook book(QStringLiteral("Corners"));
    ASSERT_TRUE(book.setNumber(0, 0, 1));
    ASSERT_TRUE(book.setText(XlsWorkbook::kMaxRows - 1, XlsWorkbook::kMaxColumns - 1, u("ท้ายสุด")));
    ASSERT_TRUE(book.setColumnWidth(XlsWorkbook::kMaxColumns - 1, 20));
    const QJsonObject r = roundTrip(book, QStringLiteral("corners.xls"));
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r["dbcells"].toInt(), XlsWorkbook::kMaxRows / 32);
    EXPECT_EQ(value(r, 0, 0).toDouble(), 1.0);
    EXPECT_EQ(value(r, XlsWorkbook::kMaxRows - 1, XlsWorkbook::kMaxColumns - 1).toString(), u("ท้ายสุด"));
    EXPECT_EQ(r["column_widths"].toObject()["255"].toInt(), 20 * 256);

    // An empty workbook is a valid file too.
    XlsWorkbook empty(QStringLiteral("Empty"));
    const QJsonObject e = roundTrip(empty, QStringLiteral("empty.xls"));
    ASSERT_FALSE(e.isEmpty());
    EXPECT_EQ(e["values"].toArray(), QJsonArray());
    EXPECT_EQ(e["container"].toObject()["stream_size"].toInt(), 4096);
}

// Further sheets of one workbook: each keeps its own cells, merged ranges and widths, the
// shared strings serve them all, and a name may not repeat.
TEST_F(XlsRoundTrip, SeveralSheets)
{
    XlsWorkbook book(QStringLiteral("CashBook"));
    const int bold = book.addStyle(style([](XlsCellStyle &s) { s.bold = true; }));
    ASSERT_TRUE(book.setText(0, 0, u("สมุดเงินสด"), bold));
    ASSERT_TRUE(book.mergeCells(0, 0, 0, 3));
    ASSERT_TRUE(book.setNumber(XlsWorkbook::kMaxRows - 1, 1, 1.5));
    ASSERT_TRUE(book.setColumnWidth(2, 40));
    ASSERT_TRUE(book.addSheet(QStringLiteral("CashBook 2")));
    ASSERT_TRUE(book.setText(0, 0, u("สมุดเงินสด"), bold));   // the same shared string
    ASSERT_TRUE(book.setText(1, 1, u("ต่อ")));
    ASSERT_TRUE(book.mergeCells(1, 1, 2, 2));
    ASSERT_TRUE(book.setColumnWidth(0, 12));
    EXPECT_EQ(book.sheetCount(), 2);

    const QJsonObject r = roundTrip(book, QStringLiteral("sheets.xls"));
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r["sheet_names"].toArray(), (QJsonArray{"CashBook", "CashBook 2"}));
    EXPECT_EQ(r["values"].toArray().size(), XlsWorkbook::kMaxRows);
    EXPECT_EQ(value(r, XlsWorkbook::kMaxRows - 1, 1).toDouble(), 1.5);
    EXPECT_EQ(r["merged"].toArray(), (QJsonArray{QJsonArray{0, 1, 0, 4}}));
    EXPECT_EQ(r["column_widths"].toObject().keys(), QStringList{"2"});
    const QJsonArray further = r["further_sheets"].toArray();
    ASSERT_EQ(further.size(), 1);
    const QJsonObject second = further[0].toObject();
    const QJsonArray values = second["values"].toArray();
    ASSERT_EQ(values.size(), 3);   // the merged range reaches row 2
    EXPECT_EQ(values[0].toArray()[0].toString(), u("สมุดเงินสด"));
    EXPECT_EQ(values[1].toArray()[1].toString(), u("ต่อ"));
    EXPECT_EQ(second["merged"].toArray(), (QJsonArray{QJsonArray{1, 3, 1, 3}}));
    EXPECT_EQ(second["column_widths"].toObject().keys(), QStringList{"0"});

    for (const QString &name : {QStringLiteral("a"), QStringLiteral("a:b")}) {
        XlsWorkbook refused(QStringLiteral("A"));
        EXPECT_FALSE(refused.addSheet(name)) << name.toStdString();
        EXPECT_FALSE(refused.errorString().isEmpty());
        EXPECT_EQ(refused.sheetCount(), 1);
    }
}

TEST(XlsWorkbook, SheetNames)
{
    for (const QString &name : {u("สมุดเงินสด"), QStringLiteral("Sheet1"), QString(31, QChar(0x0E01)),
                                QStringLiteral("a'b (2567)")})
        EXPECT_TRUE(XlsWorkbook::isValidSheetName(name)) << name.toStdString();
    const QString bad[] = {QString(), QString(32, 'x'), "a:b", "a\\b", "a/b", "a?b", "a*b", "a[b", "a]b",
                           "'abc", "abc'", QStringLiteral("a\tb")};
    for (const QString &name : bad) {
        QString why;
        EXPECT_FALSE(XlsWorkbook::isValidSheetName(name, &why)) << name.toStdString();
        EXPECT_FALSE(why.isEmpty()) << name.toStdString();
    }
}

// Bad input is refused with a message, the first message is kept, and save() then writes
// nothing: the folder ends up exactly as it was.
TEST(XlsWorkbook, BadInputIsRefusedAndNothingIsWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case { const char *what; std::function<bool(XlsWorkbook &)> call; };
    const Case cases[] = {
        {"row past the end", [](XlsWorkbook &b) { return b.setNumber(65536, 0, 1); }},
        {"negative row", [](XlsWorkbook &b) { return b.setText(-1, 0, "x"); }},
        {"column past the end", [](XlsWorkbook &b) { return b.setNumber(0, 256, 1); }},
        {"negative column", [](XlsWorkbook &b) { return b.setBlank(0, -1, 0); }},
        {"unknown style", [](XlsWorkbook &b) { return b.setNumber(0, 0, 1, 7); }},
        {"not a number", [](XlsWorkbook &b) { return b.setNumber(0, 0, std::nan("")); }},
        {"infinity", [](XlsWorkbook &b) { return b.setNumber(0, 0, HUGE_VAL); }},
        {"text too long", [](XlsWorkbook &b) { return b.setText(0, 0, QString(32768, 'x')); }},
        {"reversed merge", [](XlsWorkbook &b) { return b.mergeCells(3, 0, 2, 1); }},
        {"overlapping merge", [](XlsWorkbook &b) { return b.mergeCells(0, 0, 1, 1) && b.mergeCells(1, 1, 2, 2); }},
        {"merge past the end", [](XlsWorkbook &b) { return b.mergeCells(0, 0, 65536, 1); }},
        {"column width", [](XlsWorkbook &b) { return b.setColumnWidth(1, 256); }},
        {"column of width", [](XlsWorkbook &b) { return b.setColumnWidth(256, 10); }},
        {"row height", [](XlsWorkbook &b) { return b.setRowHeight(1, 410); }},
        {"row of height", [](XlsWorkbook &b) { return b.setRowHeight(65536, 10); }},
        {"default font name", [](XlsWorkbook &b) { return b.setDefaultFont(QString(), 10); }},
        {"default font size", [](XlsWorkbook &b) { return b.setDefaultFont("Tahoma", 0); }},
        {"style font name", [](XlsWorkbook &b) {
             XlsCellStyle s; s.fontName = QString(32, 'f'); return b.addStyle(s) >= 0; }},
        {"style font size", [](XlsWorkbook &b) { XlsCellStyle s; s.fontSize = 500; return b.addStyle(s) >= 0; }},
        {"style format", [](XlsWorkbook &b) {
             XlsCellStyle s; s.numberFormat = QString(256, '0'); return b.addStyle(s) >= 0; }},
        {"too many number formats", [](XlsWorkbook &b) {
             for (int i = 0; i < 300; ++i) {
                 XlsCellStyle s; s.numberFormat = QStringLiteral("0.0%1").arg(i);
                 if (b.addStyle(s) < 0) return false;
             }
             return true; }},
        {"too many fonts", [](XlsWorkbook &b) {
             for (int i = 0; i < 600; ++i) {
                 XlsCellStyle s; s.fontName = QStringLiteral("Font %1").arg(i);
                 if (b.addStyle(s) < 0) return false;
             }
             return true; }},
        {"sheet name", [](XlsWorkbook &) { return false; }}, // the workbook below gets a bad name
    };
    const QString path = dir.filePath("out.xls");
    for (const Case &c : cases) {
        const bool badName = std::string(c.what) == "sheet name";
        XlsWorkbook book(badName ? QStringLiteral("Cash/Bank") : QStringLiteral("Sheet"));
        EXPECT_FALSE(c.call(book)) << c.what;
        const QString first = book.errorString();
        EXPECT_FALSE(first.isEmpty()) << c.what;
        // Later good calls still work, a later error does not replace the first one.
        EXPECT_TRUE(book.setNumber(5, 5, 1)) << c.what;
        book.setNumber(0, 999, 1);
        EXPECT_EQ(book.errorString(), first) << c.what;
        EXPECT_FALSE(book.save(path)) << c.what;
        EXPECT_EQ(book.errorString(), first) << c.what;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList()) << c.what;
    }

    // A file already at the path stays as it was.
    {
        QFile keep(path);
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("keep");
    }
    XlsWorkbook book(QStringLiteral("Sheet"));
    EXPECT_FALSE(book.setNumber(70000, 0, 1));
    EXPECT_FALSE(book.save(path));
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"out.xls"});
}

// A path that cannot be written fails that save only: the same workbook saves elsewhere.
TEST(XlsWorkbook, UnwritablePathFailsThatSaveOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    XlsWorkbook book(u("สมุดเงินสด"));
    ASSERT_TRUE(book.setText(0, 0, u("ยอดยกมา")));
    for (const QString &bad : {dir.filePath("missing/folder/out.xls"), dir.path()}) {
        EXPECT_FALSE(book.save(bad)) << bad.toStdString();
        EXPECT_TRUE(book.errorString().contains(bad)) << book.errorString().toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_TRUE(book.save(dir.filePath("out.xls"))) << book.errorString().toStdString();
    EXPECT_TRUE(book.errorString().isEmpty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"out.xls"});
}
