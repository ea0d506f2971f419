#pragma once
// Excel 97-2003 (.xls) workbooks: one workbook with one or more named sheets, text and
// number cells, cell styles (number format, font, alignment, thin/medium/double borders per
// side), merged ranges, column widths and row heights. Cells, merges, widths and heights go
// to the sheet added last.
//
//     XlsWorkbook book(QStringLiteral("สมุดเงินสด"));
//     XlsCellStyle head;
//     head.bold = true;
//     head.hAlign = XlsCellStyle::HAlign::Center;
//     head.setBorders(XlsCellStyle::Line::Thin);
//     const int headStyle = book.addStyle(head);
//     XlsCellStyle money;
//     money.numberFormat = QStringLiteral("#,##0.00");
//     book.setText(0, 0, QStringLiteral("รายการ"), headStyle);
//     book.setNumber(1, 2, amount, book.addStyle(money));
//     if (!book.save(path)) show(book.errorString());
//
// Errors: every call that can fail returns false (addStyle returns -1) and keeps the first
// bad input's text; save() refuses to write while one is kept, so a caller that checks only
// save() still learns about it. save() writes to a temporary file in the target folder and
// renames it into place, so a failed save leaves whatever was at the path untouched; a
// path that cannot be written is reported by that save() only.

#include "amount.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

struct XlsCellStyle {
    enum class HAlign : uint8_t { General, Left, Center, Right };
    enum class VAlign : uint8_t { Bottom, Center, Top };
    enum class Line : uint8_t { None, Thin, Medium, Double };

    QString numberFormat;   // "" is General; "#,##0.00", "0", "#,##0", "0.00" or any pattern
    QString fontName;       // "" is the workbook's font
    double fontSize = 0;    // points; 0 is the workbook's size
    bool bold = false;
    bool italic = false;
    HAlign hAlign = HAlign::General;
    VAlign vAlign = VAlign::Bottom;
    bool wrap = false;
    Line left = Line::None;
    Line right = Line::None;
    Line top = Line::None;
    Line bottom = Line::None;

    // The same line on all four sides.
    XlsCellStyle &setBorders(Line line)
    {
        left = right = top = bottom = line;
        return *this;
    }
    bool operator==(const XlsCellStyle &o) const;
    bool operator!=(const XlsCellStyle &o) const { return !(*this == o); }
};

class XlsWorkbook {
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;
    static constexpr int kMaxTextLength = 32767;

    // The sheet name is checked here (see isValidSheetName); a bad one is kept as the error.
    explicit XlsWorkbook(const QString &sheetName);

    // 1 to 31 characters, none of : \ / ? * [ ], not starting or ending with an apostrophe.
    static bool isValidSheetName(const QString &name, QString *why = nullptr);

    // Starts a further sheet after the others; what is set from here on goes to it. The
    // name is checked as the first one's and may not repeat another sheet's (case aside).
    bool addSheet(const QString &name);
    int sheetCount() const { return int(m_sheets.size()); }
    QString sheetName(int index) const { return m_sheets.at(size_t(index)).name; }

    // The font of every style that leaves fontName / fontSize empty. Tahoma 10 unless set.
    bool setDefaultFont(const QString &name, double points);

    // Returns the id to pass to the cell setters; an equal style gives the same id. Id 0 is
    // the default style (General, workbook font, no borders). -1 on a bad style.
    int addStyle(const XlsCellStyle &style);

    // Rows 0..65535, columns 0..255. Setting a cell again replaces it. Empty text makes a
    // blank cell with the style.
    bool setText(int row, int column, const QString &text, int style = 0);
    bool setNumber(int row, int column, double value, int style = 0);
    // Money enters the spreadsheet here as a double (units / 10000).
    bool setNumber(int row, int column, Amount value, int style = 0);
    // An empty cell that carries a style (borders of an empty box, for example).
    bool setBlank(int row, int column, int style);

    // A merged range, inclusive. It may not overlap another one. When saving, the empty
    // cells of the range take the style of its top-left cell, so borders and fills cover
    // the whole merged area. A one-cell range is accepted and ignored.
    bool mergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn);

    // Width in characters of the workbook font's digits (Excel's unit); 0 to 255.
    bool setColumnWidth(int column, double characters);
    // Height in points; 0.1 to 409.
    bool setRowHeight(int row, double points);

    bool save(const QString &path);
    QString errorString() const { return m_error.isEmpty() ? m_saveError : m_error; }

private:
    // A merged range, inclusive.
    struct Range {
        uint16_t firstRow, lastRow;
        uint8_t firstColumn, lastColumn;
    };
    // MergeFill is a blank added by save() inside a merged range; the next save redoes it.
    enum class CellKind : uint8_t { Text, Number, Blank, MergeFill };
    struct Cell {
        union {
            double number;
            uint32_t sst; // index into m_strings
        };
        uint16_t row;
        uint8_t column;
        CellKind kind;
        uint16_t style;
        uint32_t key() const { return (uint32_t(row) << 8) | column; }
    };

    // What one sheet holds.
    struct Sheet {
        QString name;
        std::vector<Cell> cells;                     // sorted by (row, column) after normalize()
        bool sorted = true;
        bool hasFills = false;
        std::vector<Range> merges;
        std::array<uint16_t, kMaxColumns> columnWidths{}; // 1/256 character; 0 is default
        std::vector<uint16_t> rowHeights;            // twips; 0 is default
    };

    bool fail(const QString &message);
    bool checkCell(int row, int column, int style);
    void put(const Cell &cell);
    Sheet &sheet() { return m_sheets.back(); }
    static void normalize(Sheet &sheet);
    QByteArray buildWorkbookStream() const;
    class StreamBuilder;

    std::vector<Sheet> m_sheets;
    QString m_error;     // the first bad input; kept
    QString m_saveError; // why the last save() could not write the file
    QString m_fontName = QStringLiteral("Tahoma");
    double m_fontSize = 10;
    std::vector<XlsCellStyle> m_styles;          // index = style id; [0] is the default
    QHash<QString, int> m_styleIds;              // style key -> id
    QSet<QString> m_fonts;                       // fonts and formats the styles name
    QSet<QString> m_numberFormats;
    std::vector<QString> m_strings;              // shared strings in first-use order
    QHash<QString, uint32_t> m_stringIds;
};
