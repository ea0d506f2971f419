/*
 * Builds an .xls workbook in memory and writes it out in one go. The setters check their
 * arguments, then append cells that refer to shared styles and strings by index, so a style has to
 * go through addStyle before a cell can use its id. Cells may arrive in any order and may repeat a
 * position; save sorts that out in normalize, then builds the stream and passes it to the compound
 * file writer. The first rejected argument stays in m_error and makes save refuse, while trouble
 * with the output file goes to m_saveError and leaves the workbook usable.
 */
#include "xlsworkbook.h"

#include "compoundfile.h"

#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// XF records past the 16 every workbook starts with; Excel 97 stops at about 4,000.
constexpr int kMaxStyles = 4000;
// A workbook holds at most 510 FONT and 218 FORMAT records, some of them always written.
constexpr int kMaxFonts = 500;
constexpr int kMaxNumberFormats = 200;

// The lookup key under which addStyle finds an equal style, so a field added to XlsCellStyle has
// to be added here too, or styles differing in that field alone would share one id. The separator
// keeps format "ab" with font "c" apart from format "a" with font "bc". Sizes that agree to ten
// significant digits count as the same.
QString styleKey(const XlsCellStyle &s)
{
    const QChar sep(0x1F);
    return s.numberFormat + sep + s.fontName + sep + QString::number(s.fontSize, 'g', 10) + sep
        + QString::number(int(s.bold)) + QString::number(int(s.italic))
        + QString::number(int(s.hAlign)) + QString::number(int(s.vAlign))
        + QString::number(int(s.wrap)) + QString::number(int(s.left))
        + QString::number(int(s.right)) + QString::number(int(s.top))
        + QString::number(int(s.bottom));
}

// Position text for error messages, zero-based like the setters' arguments: the top-left cell is
// "row 0, column 0".
QString cellName(int row, int column)
{
    return QStringLiteral("row %1, column %2").arg(row).arg(column);
}

} // namespace

// Compares by key so that equality here means exactly what addStyle treats as the same style.
bool XlsCellStyle::operator==(const XlsCellStyle &o) const
{
    return styleKey(*this) == styleKey(o);
}

XlsWorkbook::XlsWorkbook(const QString &sheetName)
{
    // Style 0 is the plain default and has to exist before any cell is checked: mergeCells passes
    // 0 to checkCell, and normalize reads 0 as "nothing to fill". Entering it in m_styleIds too
    // makes addStyle return 0 for a default style.
    m_styles.push_back(XlsCellStyle());
    m_styleIds.insert(styleKey(m_styles.front()), 0);
    m_sheets.emplace_back();
    m_sheets.back().name = sheetName;
    // A constructor has no result to return, so a bad name is recorded through fail and shows up
    // when save returns false. The sheet is added regardless.
    QString why;
    if (!isValidSheetName(sheetName, &why))
        fail(why);
}

bool XlsWorkbook::addSheet(const QString &name)
{
    QString why;
    if (!isValidSheetName(name, &why))
        return fail(why);
    // Names that differ only in case clash: "Data" is refused when "data" exists.
    for (const Sheet &s : m_sheets)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return fail(QStringLiteral("The workbook has a sheet named \"%1\" already.").arg(name));
    m_sheets.emplace_back();
    m_sheets.back().name = name;
    return true;
}

// Reports the first broken rule through why, which may be null. It leaves m_error alone, so a name
// can be tried here without spoiling the workbook; the constructor and addSheet pass the message
// to fail themselves.
bool XlsWorkbook::isValidSheetName(const QString &name, QString *why)
{
    auto bad = [why](const QString &message) {
        if (why)
            *why = message;
        return false;
    };
    if (name.isEmpty())
        return bad(QStringLiteral("The sheet name is empty."));
    if (name.size() > 31)
        return bad(QStringLiteral("The sheet name \"%1\" is longer than 31 characters.").arg(name));
    for (const QChar c : name) {
        if (QStringLiteral(":\\/?*[]").contains(c))
            return bad(QStringLiteral("The sheet name \"%1\" contains '%2', which a sheet name "
                                      "cannot contain (: \\ / ? * [ ]).").arg(name, c));
        if (c.unicode() < 0x20)
            return bad(QStringLiteral("The sheet name \"%1\" contains a control character.").arg(name));
    }
    if (name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return bad(QStringLiteral("The sheet name \"%1\" starts or ends with an apostrophe.").arg(name));
    return true;
}

// Keeps the first message, since later errors are often consequences of it, such as a cell using
// the -1 of a rejected style. The constant false lets callers write "return fail(...)".
bool XlsWorkbook::fail(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
    return false;
}

bool XlsWorkbook::setDefaultFont(const QString &name, double points)
{
    if (name.isEmpty() || name.size() > 31)
        return fail(QStringLiteral("The font name \"%1\" must have 1 to 31 characters.").arg(name));
    // Written as a negated range so that NaN, for which both comparisons are false, is rejected as
    // well.
    if (!(points >= 1 && points <= 409))
        return fail(QStringLiteral("The font size %1 is outside 1 to 409 points.").arg(points));
    m_fontName = name;
    m_fontSize = points;
    return true;
}

// Returns the id of an equal style if there is one, otherwise checks and registers a new one. The
// id is the index in m_styles. On failure it returns -1, which checkCell later refuses.
int XlsWorkbook::addStyle(const XlsCellStyle &style)
{
    const QString key = styleKey(style);
    const auto found = m_styleIds.constFind(key);
    if (found != m_styleIds.constEnd())
        return found.value();
    if (style.fontName.size() > 31) {
        fail(QStringLiteral("The font name \"%1\" is longer than 31 characters.").arg(style.fontName));
        return -1;
    }
    // Size 0 means that the style sets no size of its own, so it skips the range check. NaN is
    // unequal to 0 and fails the range, so it is rejected.
    if (style.fontSize != 0 && !(style.fontSize >= 1 && style.fontSize <= 409)) {
        fail(QStringLiteral("The font size %1 is outside 1 to 409 points.").arg(style.fontSize));
        return -1;
    }
    if (style.numberFormat.size() > 255) {
        fail(QStringLiteral("The number format \"%1\" is longer than 255 characters.")
                 .arg(style.numberFormat));
        return -1;
    }
    // The count includes the built-in style 0, so 3999 further styles fit, which is the number the
    // message gives.
    if (int(m_styles.size()) >= kMaxStyles) {
        fail(QStringLiteral("More than %1 different cell styles.").arg(kMaxStyles - 1));
        return -1;
    }
    // Counted as given (an empty font name may still turn out to be the workbook font), so
    // these are upper bounds of what the file will hold.
    const QString font = style.fontName + QChar(0x1F) + QString::number(style.fontSize, 'g', 10)
        + QString::number(int(style.bold)) + QString::number(int(style.italic));
    // A font already counted passes even at the limit: with 500 fonts in use, a new style that
    // differs only in alignment is still accepted.
    if (!m_fonts.contains(font) && m_fonts.size() >= kMaxFonts) {
        fail(QStringLiteral("More than %1 different fonts.").arg(kMaxFonts));
        return -1;
    }
    if (!m_numberFormats.contains(style.numberFormat) && m_numberFormats.size() >= kMaxNumberFormats) {
        fail(QStringLiteral("More than %1 different number formats.").arg(kMaxNumberFormats));
        return -1;
    }
    // Nothing is stored until all checks have passed, so a rejected style uses up no font or
    // number format.
    m_fonts.insert(font);
    m_numberFormats.insert(style.numberFormat);
    const int id = int(m_styles.size());
    m_styles.push_back(style);
    m_styleIds.insert(key, id);
    return id;
}

// Has to run before a setter narrows row, column and style to the small integers of Cell, because
// an out-of-range value would otherwise wrap to a different cell or style.
bool XlsWorkbook::checkCell(int row, int column, int style)
{
    if (row < 0 || row >= kMaxRows)
        return fail(QStringLiteral("Row %1 is outside the sheet (rows 0 to %2).").arg(row).arg(kMaxRows - 1));
    if (column < 0 || column >= kMaxColumns)
        return fail(QStringLiteral("Column %1 is outside the sheet (columns 0 to %2).")
                        .arg(column).arg(kMaxColumns - 1));
    if (style < 0 || style >= int(m_styles.size()))
        return fail(QStringLiteral("Unknown style %1 at %2.").arg(style).arg(cellName(row, column)));
    return true;
}

// Appends without looking for an earlier cell at the same position. An equal key clears the sorted
// flag too, because normalize drops duplicates only when it sorts. Filling a sheet row by row,
// left to right, keeps the flag set and saves the sort.
void XlsWorkbook::put(const Cell &cell)
{
    Sheet &s = sheet();
    if (!s.cells.empty() && cell.key() <= s.cells.back().key())
        s.sorted = false;
    s.cells.push_back(cell);
}

bool XlsWorkbook::setText(int row, int column, const QString &text, int style)
{
    if (!checkCell(row, column, style))
        return false;
    if (text.size() > kMaxTextLength)
        return fail(QStringLiteral("The text at %1 has %2 characters; a cell holds at most %3.")
                        .arg(cellName(row, column)).arg(text.size()).arg(kMaxTextLength));
    if (text.isEmpty())
        return setBlank(row, column, style); // what Excel itself stores for an empty cell
    // Equal texts share one entry: the first "Total" is appended and gets its index as id, and a
    // second "Total" reuses that id without growing m_strings.
    auto found = m_stringIds.constFind(text);
    uint32_t id;
    if (found != m_stringIds.constEnd()) {
        id = found.value();
    } else {
        id = uint32_t(m_strings.size());
        m_strings.push_back(text);
        m_stringIds.insert(text, id);
    }
    Cell c;
    c.sst = id;
    c.row = uint16_t(row);
    c.column = uint8_t(column);
    c.kind = CellKind::Text;
    c.style = uint16_t(style);
    put(c);
    return true;
}

bool XlsWorkbook::setNumber(int row, int column, double value, int style)
{
    if (!checkCell(row, column, style))
        return false;
    if (!std::isfinite(value))
        return fail(QStringLiteral("The number at %1 is not finite.").arg(cellName(row, column)));
    Cell c;
    c.number = value;
    c.row = uint16_t(row);
    c.column = uint8_t(column);
    c.kind = CellKind::Number;
    c.style = uint16_t(style);
    put(c);
    return true;
}

bool XlsWorkbook::setNumber(int row, int column, Amount value, int style)
{
    // The one place money becomes a double: the nearest double to the exact decimal value.
    return setNumber(row, column, double(value.units()) / double(Amount::kScale), style);
}

// A blank is a real cell with a style. Set after a value at the same position, it replaces that
// value in normalize; set inside a merged range, it keeps its own style instead of taking the
// corner's.
bool XlsWorkbook::setBlank(int row, int column, int style)
{
    if (!checkCell(row, column, style))
        return false;
    Cell c;
    c.number = 0;
    c.row = uint16_t(row);
    c.column = uint8_t(column);
    c.kind = CellKind::Blank;
    c.style = uint16_t(style);
    put(c);
    return true;
}

// Records the range without touching cells. The corner's style is read in normalize, so the corner
// may be written before or after the merge.
bool XlsWorkbook::mergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    if (!checkCell(firstRow, firstColumn, 0) || !checkCell(lastRow, lastColumn, 0))
        return false;
    const QString range = QStringLiteral("rows %1 to %2, columns %3 to %4")
                              .arg(firstRow).arg(lastRow).arg(firstColumn).arg(lastColumn);
    if (firstRow > lastRow || firstColumn > lastColumn)
        return fail(QStringLiteral("The merged range %1 is reversed.").arg(range));
    // A single cell needs no merging, so the call succeeds without recording a range.
    if (firstRow == lastRow && firstColumn == lastColumn)
        return true;
    // Two ranges overlap when both their row spans and their column spans meet. Rows 0 to 1,
    // columns 0 to 1 and rows 1 to 2, columns 1 to 2 share cell (1, 1) and clash; rows 0 to 1 and
    // rows 2 to 3 do not, since 2 <= 1 fails.
    for (const Range &m : sheet().merges) {
        if (firstRow <= m.lastRow && m.firstRow <= lastRow && firstColumn <= m.lastColumn
            && m.firstColumn <= lastColumn)
            return fail(QStringLiteral("The merged range %1 overlaps rows %2 to %3, columns %4 to %5.")
                            .arg(range).arg(m.firstRow).arg(m.lastRow).arg(m.firstColumn)
                            .arg(m.lastColumn));
    }
    sheet().merges.push_back(Range{uint16_t(firstRow), uint16_t(lastRow), uint8_t(firstColumn),
                             uint8_t(lastColumn)});
    return true;
}

// Widths are stored in 1/256 of a character: 10.5 becomes 2688, and the upper limit of 255 becomes
// 65280, which still fits 16 bits.
bool XlsWorkbook::setColumnWidth(int column, double characters)
{
    if (column < 0 || column >= kMaxColumns)
        return fail(QStringLiteral("Column %1 is outside the sheet (columns 0 to %2).")
                        .arg(column).arg(kMaxColumns - 1));
    if (!(characters >= 0 && characters <= 255))
        return fail(QStringLiteral("The width %1 of column %2 is outside 0 to 255 characters.")
                        .arg(characters).arg(column));
    // 0 is kept as "default" internally, so a zero width becomes the smallest real one.
    sheet().columnWidths[size_t(column)] = uint16_t(std::max(1L, std::lround(characters * 256)));
    return true;
}

bool XlsWorkbook::setRowHeight(int row, double points)
{
    if (row < 0 || row >= kMaxRows)
        return fail(QStringLiteral("Row %1 is outside the sheet (rows 0 to %2).").arg(row).arg(kMaxRows - 1));
    if (!(points >= 0.1 && points <= 409))
        return fail(QStringLiteral("The height %1 of row %2 is outside 0.1 to 409 points.")
                        .arg(points).arg(row));
    // The vector reaches only as far as the highest row given a height. Setting row 5 first makes
    // six entries, with rows 0 to 4 at 0, a value that no set height can have.
    if (sheet().rowHeights.size() <= size_t(row))
        sheet().rowHeights.resize(size_t(row) + 1, 0);
    // Heights are stored in twentieths of a point: 12.75 becomes 255, and the smallest allowed
    // height, 0.1, becomes 2.
    sheet().rowHeights[size_t(row)] = uint16_t(std::max(2L, std::lround(points * 20)));
    return true;
}

// Sorts the cells by position, keeps the last value set at each position, and refills the
// empty cells of merged ranges with the style of the range's top-left cell.
void XlsWorkbook::normalize(Sheet &sheet)
{
    // Fills left by an earlier save have to go first. They would otherwise pass for cells the
    // caller set and keep an outdated corner style or a fill for a changed range. Removing them
    // keeps the order of the rest, so the sorted flag stays true.
    if (sheet.hasFills) {
        sheet.cells.erase(std::remove_if(sheet.cells.begin(), sheet.cells.end(),
                                     [](const Cell &c) { return c.kind == CellKind::MergeFill; }),
                      sheet.cells.end());
        sheet.hasFills = false;
    }
    if (!sheet.sorted) {
        // The sort must be stable: cells with equal keys stay in the order they were set, so the
        // last of a run is the latest.
        std::stable_sort(sheet.cells.begin(), sheet.cells.end(),
                         [](const Cell &a, const Cell &b) { return a.key() < b.key(); });
        size_t out = 0;
        // Compacts in place, keeping the last cell of each run. Keys 5, 5, 7 leave the second 5
        // and the 7, and out ends at 2. The write index never overtakes the read index.
        for (size_t i = 0; i < sheet.cells.size(); ++i) {
            if (i + 1 < sheet.cells.size() && sheet.cells[i + 1].key() == sheet.cells[i].key())
                continue; // a later value at the same position wins
            sheet.cells[out++] = sheet.cells[i];
        }
        sheet.cells.resize(out);
        sheet.sorted = true;
    }

    // Binary search, so it relies on the sort above. The pointer it returns goes into sheet.cells,
    // which is why new fills are gathered in a separate vector while the loops still use corner.
    auto find = [&sheet](uint32_t key) {
        auto it = std::lower_bound(sheet.cells.begin(), sheet.cells.end(), key,
                                   [](const Cell &c, uint32_t k) { return c.key() < k; });
        return (it != sheet.cells.end() && it->key() == key) ? &*it : nullptr;
    };
    std::vector<Cell> fills;
    for (const Range &m : sheet.merges) {
        // The key holds the row above the low eight bits and the column in them, so row 2, column
        // 3 gives 515 and keys sort row by row.
        const Cell *corner = find((uint32_t(m.firstRow) << 8) | m.firstColumn);
        if (!corner || corner->style == 0)
            continue;
        for (int r = m.firstRow; r <= m.lastRow; ++r) {
            for (int c = m.firstColumn; c <= m.lastColumn; ++c) {
                const uint32_t key = (uint32_t(r) << 8) | uint32_t(c);
                // Cells that were set explicitly, the corner included, keep their own content and
                // style.
                if (find(key))
                    continue;
                Cell fill;
                fill.number = 0;
                fill.row = uint16_t(r);
                fill.column = uint8_t(c);
                fill.kind = CellKind::MergeFill;
                fill.style = corner->style;
                fills.push_back(fill);
            }
        }
    }
    if (!fills.empty()) {
        // Ranges are kept in the order they were merged, and two side by side interleave row by
        // row, so the fills need their own sort before merging. No key occurs twice, because
        // merged ranges do not overlap and occupied positions were skipped.
        auto byKey = [](const Cell &a, const Cell &b) { return a.key() < b.key(); };
        std::sort(fills.begin(), fills.end(), byKey);
        const auto middle = sheet.cells.insert(sheet.cells.end(), fills.begin(), fills.end());
        std::inplace_merge(sheet.cells.begin(), middle, sheet.cells.end(), byKey);
        sheet.hasFills = true;
    }
}

// Can be called again, after a failure to write as well as after success, since normalize undoes
// its own fills. An error kept in m_error stops it before any file is opened.
bool XlsWorkbook::save(const QString &path)
{
    m_saveError.clear();
    if (!m_error.isEmpty())
        return false;
    for (Sheet &s : m_sheets)
        normalize(s);
    const QByteArray stream = buildWorkbookStream();

    // A failure here says nothing about the workbook: it is reported, not kept, so the
    // caller may try another path.
    auto failed = [&](const QString &reason) {
        m_saveError = QStringLiteral("Cannot write \"%1\": %2").arg(path, reason);
        return false;
    };
    // QSaveFile writes to a temporary file and replaces the target in commit, so an existing file
    // at this path survives a failed write.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    QString error;
    if (!xls::writeCompoundFile(&file, QStringLiteral("Workbook"), stream, &error)) {
        file.cancelWriting();
        return failed(error);
    }
    // Errors can still surface at this last step, so success is reported only after commit.
    if (!file.commit())
        return failed(file.errorString());
    return true;
}
