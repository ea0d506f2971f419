// The Workbook stream: BIFF8 records for the workbook globals followed by the worksheets.

#include "xlsworkbook.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace {

// Record types.
enum : quint16 {
    kBof = 0x0809, kEof = 0x000A, kInterfaceHdr = 0x00E1, kMms = 0x00C1, kInterfaceEnd = 0x00E2,
    kWriteAccess = 0x005C, kCodePage = 0x0042, kDsf = 0x0161, kRrTabId = 0x013D,
    kWindow1 = 0x003D, kBackup = 0x0040, kHideObj = 0x008D, kDate1904 = 0x0022,
    kCalcPrecision = 0x000E, kRefreshAll = 0x01B7, kBookBool = 0x00DA, kFont = 0x0031,
    kFormat = 0x041E, kXf = 0x00E0, kStyle = 0x0293, kUsesElfs = 0x0160, kBoundSheet = 0x0085,
    kCountry = 0x008C, kSst = 0x00FC, kContinue = 0x003C, kExtSst = 0x00FF,
    kIndex = 0x020B, kCalcMode = 0x000D, kCalcCount = 0x000C, kCalcRefMode = 0x000F,
    kCalcIter = 0x0011, kCalcDelta = 0x0010, kCalcSaveRecalc = 0x005F, kPrintRowCol = 0x002A,
    kPrintGrid = 0x002B, kGridSet = 0x0082, kGuts = 0x0080, kDefaultRowHeight = 0x0225,
    kWsBool = 0x0081, kHeader = 0x0014, kFooter = 0x0015, kHCenter = 0x0083, kVCenter = 0x0084,
    kSetup = 0x00A1, kDefColWidth = 0x0055, kColInfo = 0x007D, kDimensions = 0x0200,
    kRow = 0x0208, kLabelSst = 0x00FD, kNumber = 0x0203, kBlank = 0x0201, kDbCell = 0x00D7,
    kWindow2 = 0x023E, kMergedCells = 0x00E5,
};

constexpr int kMaxRecordData = 8224;
constexpr int kMergesPerRecord = 1026;   // 2 + 1026 * 8 bytes fits one record
constexpr int kRowsPerBlock = 32;
constexpr int kFirstCellXf = 15;         // XFs 0..14 are style XFs, 15 the default cell XF
constexpr int kFirstUserFont = 5;        // font index 4 does not exist
constexpr int kFirstUserFormat = 164;
constexpr quint16 kUnicodeCodePage = 1200;
constexpr quint16 kThailand = 66;        // country codes are telephone codes
constexpr quint16 kAutoColour = 0x40;    // system window text: borders drawn in black
constexpr quint16 kFontAutoColour = 0x7FFF;

// Number formats every reader knows by index; anything else gets a FORMAT record.
int builtInFormat(const QString &pattern)
{
    static const std::map<QString, int> known = {
        {QString(), 0}, {QStringLiteral("General"), 0}, {QStringLiteral("0"), 1},
        {QStringLiteral("0.00"), 2}, {QStringLiteral("#,##0"), 3}, {QStringLiteral("#,##0.00"), 4},
        {QStringLiteral("0%"), 9}, {QStringLiteral("0.00%"), 10}, {QStringLiteral("0.00E+00"), 11},
        {QStringLiteral("@"), 49},
    };
    const auto it = known.find(pattern);
    return it == known.end() ? -1 : it->second;
}

// The currency and accounting formats Excel always writes, in baht.
struct LocaleFormat {
    int index;
    const char16_t *pattern;
};
const LocaleFormat kLocaleFormats[] = {
    {5, u"\"฿\"#,##0;\\-\"฿\"#,##0"},
    {6, u"\"฿\"#,##0;[Red]\\-\"฿\"#,##0"},
    {7, u"\"฿\"#,##0.00;\\-\"฿\"#,##0.00"},
    {8, u"\"฿\"#,##0.00;[Red]\\-\"฿\"#,##0.00"},
    {42, u"_-\"฿\"* #,##0_-;\\-\"฿\"* #,##0_-;_-\"฿\"* \"-\"_-;_-@_-"},
    {41, u"_-* #,##0_-;\\-* #,##0_-;_-* \"-\"_-;_-@_-"},
    {44, u"_-\"฿\"* #,##0.00_-;\\-\"฿\"* #,##0.00_-;_-\"฿\"* \"-\"??_-;_-@_-"},
    {43, u"_-* #,##0.00_-;\\-* #,##0.00_-;_-* \"-\"??_-;_-@_-"},
};

bool fitsLatin1(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// Appends little-endian values to the stream being built and patches record lengths.
class Writer {
public:
    explicit Writer(QByteArray &b) : m_b(b) {}

    int pos() const { return m_b.size(); }
    void u8(quint8 v) { m_b.append(char(v)); }
    void u16(quint16 v) { char t[2]; qToLittleEndian(v, t); m_b.append(t, 2); }
    void u32(quint32 v) { char t[4]; qToLittleEndian(v, t); m_b.append(t, 4); }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char t[8];
        qToLittleEndian(bits, t);
        m_b.append(t, 8);
    }
    void patch16(int at, quint16 v) { qToLittleEndian(v, m_b.data() + at); }
    void patch32(int at, quint32 v) { qToLittleEndian(v, m_b.data() + at); }

    // Characters of a string, one byte each when every one fits, else UTF-16.
    void chars(const QString &s, int from, int count, bool wide)
    {
        const QChar *p = s.constData() + from;
        if (wide) {
            for (int i = 0; i < count; ++i)
                u16(p[i].unicode());
        } else {
            for (int i = 0; i < count; ++i)
                u8(quint8(p[i].unicode()));
        }
    }
    // Length byte, option byte, characters.
    void shortString(const QString &s)
    {
        const bool wide = !fitsLatin1(s);
        u8(quint8(s.size()));
        u8(wide ? 1 : 0);
        chars(s, 0, s.size(), wide);
    }
    // Two-byte length, option byte, characters.
    void longString(const QString &s)
    {
        const bool wide = !fitsLatin1(s);
        u16(quint16(s.size()));
        u8(wide ? 1 : 0);
        chars(s, 0, s.size(), wide);
    }

    int begin(quint16 type)
    {
        const int at = pos();
        u16(type);
        u16(0);
        return at;
    }
    void end(int at)
    {
        const int length = pos() - at - 4;
        Q_ASSERT(length <= kMaxRecordData);
        patch16(at + 2, quint16(length));
    }
    // A record whose data is a single 16-bit value.
    void record16(quint16 type, quint16 value)
    {
        u16(type);
        u16(2);
        u16(value);
    }
    void empty(quint16 type)
    {
        u16(type);
        u16(0);
    }

private:
    QByteArray &m_b;
};

void writeBof(Writer &w, quint16 substream)
{
    const int r = w.begin(kBof);
    w.u16(0x0600);     // BIFF8
    w.u16(substream);  // 0x0005 workbook globals, 0x0010 worksheet
    w.u16(0x0DBB);     // build
    w.u16(0x07CC);     // year
    w.u32(0);          // file history
    w.u32(0x00000006); // lowest BIFF version that can read it
    w.end(r);
}

// The font part of a style, as the FONT record stores it.
struct FontKey {
    QString name;
    quint16 twips;
    bool bold, italic;
    bool operator<(const FontKey &o) const
    {
        return std::tie(name, twips, bold, italic) < std::tie(o.name, o.twips, o.bold, o.italic);
    }
};

void writeFont(Writer &w, const FontKey &f)
{
    const int r = w.begin(kFont);
    w.u16(f.twips);
    // Bit 0 repeats "bold" for old readers; the weight below is what counts.
    w.u16(quint16((f.bold ? 0x0001 : 0) | (f.italic ? 0x0002 : 0)));
    w.u16(kFontAutoColour);
    w.u16(f.bold ? 700 : 400);
    w.u16(0); // no superscript / subscript
    w.u8(0);  // no underline
    w.u8(0);  // family: don't care
    w.u8(1);  // character set: default, so the system matches Thai and Latin alike
    w.u8(0);
    w.shortString(f.name);
    w.end(r);
}

quint8 lineCode(XlsCellStyle::Line line)
{
    switch (line) {
    case XlsCellStyle::Line::None: return 0;
    case XlsCellStyle::Line::Thin: return 1;
    case XlsCellStyle::Line::Medium: return 2;
    case XlsCellStyle::Line::Double: return 6;
    }
    return 0;
}

struct XfFields {
    quint16 font = 0;
    quint16 format = 0;
    bool style = false;
    quint8 usedFlags = 0; // bits 2..7 of byte 9: number, font, alignment, border, fill, protection
    XlsCellStyle::HAlign hAlign = XlsCellStyle::HAlign::General;
    XlsCellStyle::VAlign vAlign = XlsCellStyle::VAlign::Bottom;
    bool wrap = false;
    XlsCellStyle::Line left = XlsCellStyle::Line::None, right = XlsCellStyle::Line::None,
                       top = XlsCellStyle::Line::None, bottom = XlsCellStyle::Line::None;
};

void writeXf(Writer &w, const XfFields &x)
{
    const int r = w.begin(kXf);
    w.u16(x.font);
    w.u16(x.format);
    // Locked; a style XF has no parent (0xFFF), a cell XF inherits from style XF 0.
    w.u16(x.style ? 0xFFF5 : 0x0001);
    const quint8 vCode = x.vAlign == XlsCellStyle::VAlign::Top ? 0
        : x.vAlign == XlsCellStyle::VAlign::Center ? 1 : 2;
    w.u8(quint8(quint8(x.hAlign) | (x.wrap ? 0x08 : 0) | (vCode << 4)));
    w.u8(0); // no rotation
    w.u8(0); // no indent, no shrink, reading order by context
    w.u8(x.usedFlags);
    auto colour = [](XlsCellStyle::Line l) { return l == XlsCellStyle::Line::None ? 0u : kAutoColour; };
    w.u32(quint32(lineCode(x.left)) | (quint32(lineCode(x.right)) << 4)
          | (quint32(lineCode(x.top)) << 8) | (quint32(lineCode(x.bottom)) << 12)
          | (colour(x.left) << 16) | (colour(x.right) << 23));
    w.u32(colour(x.top) | (colour(x.bottom) << 7)); // no diagonal, no fill pattern
    w.u16(quint16(0x40 | (0x41 << 7)));             // pattern colours: system defaults
    w.end(r);
}

// The shared-string table. Records hold at most 8224 bytes of data, so the table goes on in
// CONTINUE records. A string's header (length and options) never splits; its characters may,
// and the part in the next record starts with the option byte again. EXTSST then lists
// where every dsst-th string begins.
void writeSharedStrings(Writer &w, const std::vector<QString> &strings, quint32 totalRefs)
{
    const int count = int(strings.size());
    const int perBucket = std::max(8, (count + 127) / 128);
    struct Bucket { quint32 streamPos; quint16 recordOffset; };
    std::vector<Bucket> buckets;

    int record = w.begin(kSst);
    w.u32(totalRefs);
    w.u32(quint32(count));
    auto room = [&] { return kMaxRecordData - (w.pos() - record - 4); };
    auto nextRecord = [&] {
        w.end(record);
        record = w.begin(kContinue);
    };

    for (int i = 0; i < count; ++i) {
        const QString &s = strings[size_t(i)];
        const bool wide = !fitsLatin1(s);
        const int unit = wide ? 2 : 1;
        if (room() < 3 + (s.isEmpty() ? 0 : unit))
            nextRecord();
        if (i % perBucket == 0)
            buckets.push_back({quint32(w.pos()), quint16(w.pos() - record)});
        w.u16(quint16(s.size()));
        w.u8(wide ? 1 : 0);
        int done = 0;
        for (;;) {
            int take = std::min(room() / unit, int(s.size()) - done);
            // Keep a surrogate pair in one record: each part is decoded on its own.
            if (take > 0 && done + take < s.size() && s.at(done + take - 1).isHighSurrogate())
                --take;
            w.chars(s, done, take, wide);
            done += take;
            if (done == s.size())
                break;
            nextRecord();
            w.u8(wide ? 1 : 0);
        }
    }
    w.end(record);

    const int r = w.begin(kExtSst);
    w.u16(quint16(perBucket));
    for (const Bucket &b : buckets) {
        w.u32(b.streamPos);
        w.u16(b.recordOffset);
        w.u16(0);
    }
    w.end(r);
}

} // namespace

// Writes the Workbook stream in named steps: what the records are made of (fonts and
// formats of the styles), the workbook globals, then each worksheet with its rows.
class XlsWorkbook::StreamBuilder {
public:
    explicit StreamBuilder(const XlsWorkbook &book)
        : m_book(book), w(stream), baseFont{book.m_fontName, twips(book.m_fontSize), false, false},
          styleFont(book.m_styles.size(), 0), styleTwips(book.m_styles.size(), baseFont.twips),
          styleFormat(book.m_styles.size(), 0), defaultHeight(quint16(std::lround(baseFont.twips * 1.3)))
    {
    }

    QByteArray build()
    {
        collectStyles();
        reserve();
        writeBookSettings();
        writeFontsAndFormats();
        writeCellFormats();
        writeSheetEntries();
        for (size_t k = 0; k < m_book.m_sheets.size(); ++k) {
            sheet = &m_book.m_sheets[k];
            rows.clear();
            collectRows();
            w.patch32(sheetOffsetFields[k], quint32(w.pos()));
            writeSheetSettings();
            writeColumns();
            writeDimensions();
            writeCellBlocks();
            writeSheetEnd(k == 0);
        }
        return stream;
    }

private:
    // A merged range and a cell of the book, as it keeps them.
    using Range = XlsWorkbook::Range;
    using Cell = XlsWorkbook::Cell;
    using Sheet = XlsWorkbook::Sheet;
    using CellKind = XlsWorkbook::CellKind;
    // Rows that get a ROW record: those with cells or an explicit height.
    struct RowInfo {
        quint16 row;
        size_t firstCell, endCell; // range in m_cells
        quint16 height;
        bool custom;
    };

    static quint16 twips(double points) { return quint16(std::lround(points * 20)); }

    // Fonts: the workbook font is font 0 (and, by custom, 1 to 3); the styles' own fonts
    // follow from index 5. Formats: built-in indexes, or custom ones from 164.
    void collectStyles()
    {
        const auto &m_styles = m_book.m_styles;
        const auto &m_fontName = m_book.m_fontName;
        for (size_t id = 0; id < m_styles.size(); ++id) {
            const XlsCellStyle &s = m_styles[id];
            const FontKey key{s.fontName.isEmpty() ? m_fontName : s.fontName,
                              s.fontSize > 0 ? twips(s.fontSize) : baseFont.twips, s.bold, s.italic};
            styleTwips[id] = key.twips;
            if (!(key < baseFont) && !(baseFont < key)) {
                styleFont[id] = 0;
            } else {
                auto it = fontIndex.find(key);
                if (it == fontIndex.end()) {
                    it = fontIndex.emplace(key, quint16(kFirstUserFont + userFonts.size())).first;
                    userFonts.push_back(key);
                }
                styleFont[id] = it->second;
            }
            const int builtIn = builtInFormat(s.numberFormat);
            if (builtIn >= 0) {
                styleFormat[id] = quint16(builtIn);
            } else {
                auto it = customFormatIndex.find(s.numberFormat);
                if (it == customFormatIndex.end()) {
                    it = customFormatIndex.emplace(s.numberFormat,
                                                   quint16(kFirstUserFormat + customFormats.size())).first;
                    customFormats.push_back(s.numberFormat);
                }
                styleFormat[id] = it->second;
            }
        }
    }

    void collectRows()
    {
        const auto &m_cells = sheet->cells;
        const auto &m_rowHeights = sheet->rowHeights;
        size_t i = 0;
        size_t explicitRow = 0;
        auto addHeightOnlyRowsBelow = [&](size_t limit) {
            for (; explicitRow < std::min(limit, m_rowHeights.size()); ++explicitRow)
                if (m_rowHeights[explicitRow])
                    rows.push_back({quint16(explicitRow), i, i, m_rowHeights[explicitRow], true});
        };
        while (i < m_cells.size()) {
            const quint16 r = m_cells[i].row;
            addHeightOnlyRowsBelow(r);
            size_t j = i;
            quint16 tallest = 0;
            while (j < m_cells.size() && m_cells[j].row == r) {
                tallest = std::max(tallest, styleTwips[m_cells[j].style]);
                ++j;
            }
            const quint16 set = r < m_rowHeights.size() ? m_rowHeights[r] : 0;
            // Rows without a set height get room for their largest font.
            const quint16 fitted = std::max(defaultHeight, quint16(std::lround(tallest * 1.3)));
            rows.push_back({r, i, j, set ? set : fitted, set != 0});
            explicitRow = size_t(r) + 1;
            i = j;
        }
        addHeightOnlyRowsBelow(m_rowHeights.size());
    }

    // An upper bound of the final size, so the buffer is allocated once: cell records, the
    // shared strings as UTF-16, ROW and DBCELL records, and room for everything else.
    void reserve()
    {
        qint64 estimate = 65536;
        for (const Sheet &sh : m_book.m_sheets) {
            const qint64 rowBound = qint64(sh.cells.size() + sh.rowHeights.size());
            estimate += 4096 + rowBound * 24 + (rowBound / kRowsPerBlock + 1) * 72;
            for (const Cell &c : sh.cells)
                estimate += c.kind == CellKind::Number ? 18 : c.kind == CellKind::Text ? 14 : 10;
        }
        for (const QString &s : m_book.m_strings)
            estimate += 3 + 2 * qint64(s.size()) + 1;
        estimate += (estimate / kMaxRecordData + 1) * 5;
        stream.reserve(qsizetype(estimate));
    }

    // ---- Workbook globals ----
    void writeBookSettings()
    {
        writeBof(w, 0x0005);
        w.record16(kInterfaceHdr, kUnicodeCodePage);
        { const int r = w.begin(kMms); w.u8(0); w.u8(0); w.end(r); }
        w.empty(kInterfaceEnd);
        {
            const int r = w.begin(kWriteAccess);
            w.longString(QStringLiteral("Quillo"));
            while (w.pos() - r - 4 < 112)
                w.u8(' ');
            w.end(r);
        }
        w.record16(kCodePage, kUnicodeCodePage);
        w.record16(kDsf, 0);
        w.record16(kRrTabId, 1);
        {
            const int r = w.begin(kWindow1);
            w.u16(360);    // window position and size, in twips
            w.u16(30);
            w.u16(15000);
            w.u16(9000);
            w.u16(0x0038); // horizontal and vertical scroll bars, sheet tabs
            w.u16(0);      // active sheet
            w.u16(0);      // first visible tab
            w.u16(1);      // selected sheets
            w.u16(600);    // tab bar width, per mille
            w.end(r);
        }
        w.record16(kBackup, 0);
        w.record16(kHideObj, 0);
        w.record16(kDate1904, 0);
        w.record16(kCalcPrecision, 1);
        w.record16(kRefreshAll, 0);
        w.record16(kBookBool, 0);
    }

    void writeFontsAndFormats()
    {
        for (int i = 0; i < 4; ++i)
            writeFont(w, baseFont);
        for (const FontKey &f : userFonts)
            writeFont(w, f);

        auto writeFormat = [&](int index, const QString &pattern) {
            const int r = w.begin(kFormat);
            w.u16(quint16(index));
            w.longString(pattern);
            w.end(r);
        };
        for (const LocaleFormat &f : kLocaleFormats)
            writeFormat(f.index, QString::fromUtf16(f.pattern));
        for (size_t i = 0; i < customFormats.size(); ++i)
            writeFormat(kFirstUserFormat + int(i), customFormats[i]);
    }

    // Style XF 0 (Normal) defines everything; style XFs 1..14 only a font; cell XF 15 is
    // the default cell format; then one cell XF per style, each defining all it holds.
    void writeCellFormats()
    {
        const auto &m_styles = m_book.m_styles;
        {
            XfFields normal;
            normal.style = true;
            writeXf(w, normal);
            XfFields fontOnly = normal;
            fontOnly.usedFlags = 0xF4;
            for (int i = 1; i < kFirstCellXf; ++i)
                writeXf(w, fontOnly);
            writeXf(w, XfFields());
            for (size_t id = 1; id < m_styles.size(); ++id) {
                const XlsCellStyle &s = m_styles[id];
                XfFields x;
                x.font = styleFont[id];
                x.format = styleFormat[id];
                x.usedFlags = 0xFC;
                x.hAlign = s.hAlign;
                x.vAlign = s.vAlign;
                x.wrap = s.wrap;
                x.left = s.left;
                x.right = s.right;
                x.top = s.top;
                x.bottom = s.bottom;
                writeXf(w, x);
            }
        }
        {
            const int r = w.begin(kStyle);
            w.u16(0x8000); // built-in style on XF 0
            w.u8(0);       // Normal
            w.u8(0xFF);
            w.end(r);
        }
        w.record16(kUsesElfs, 0);
    }

    // The sheets' entries (each offset patched once its sheet starts), the country and the
    // shared strings.
    void writeSheetEntries()
    {
        for (const Sheet &sh : m_book.m_sheets) {
            const int r = w.begin(kBoundSheet);
            sheetOffsetFields.push_back(w.pos());
            w.u32(0);  // where the sheet's BOF is; patched when it starts
            w.u8(0);   // visible
            w.u8(0);   // worksheet
            w.shortString(sh.name);
            w.end(r);
        }
        {
            const int r = w.begin(kCountry);
            w.u16(kThailand);
            w.u16(kThailand);
            w.end(r);
        }
        quint32 textCells = 0;
        for (const Sheet &sh : m_book.m_sheets)
            for (const Cell &c : sh.cells)
                if (c.kind == CellKind::Text)
                    ++textCells;
        writeSharedStrings(w, m_book.m_strings, textCells);
        w.empty(kEof);
    }

    // ---- The worksheet ----
    void writeSheetSettings()
    {
        writeBof(w, 0x0010);

        rowMic = rows.empty() ? 0 : rows.front().row;
        rowMac = rows.empty() ? 0 : quint32(rows.back().row) + 1;
        firstBlock = int(rowMic / kRowsPerBlock);
        blockCount = rows.empty() ? 0 : int((rowMac - 1) / kRowsPerBlock) - firstBlock + 1;

        const int indexRecord = w.begin(kIndex);
        w.u32(0);
        w.u32(rowMic);
        w.u32(rowMac);
        const int defColWidthField = w.pos();
        w.u32(0);
        dbCellFields = w.pos();
        for (int b = 0; b < blockCount; ++b)
            w.u32(0);
        w.end(indexRecord);

        w.record16(kCalcMode, 1);       // automatic
        w.record16(kCalcCount, 100);
        w.record16(kCalcRefMode, 1);    // A1 references
        w.record16(kCalcIter, 0);
        { const int r = w.begin(kCalcDelta); w.f64(0.001); w.end(r); }
        w.record16(kCalcSaveRecalc, 1);
        w.record16(kPrintRowCol, 0);
        w.record16(kPrintGrid, 0);
        w.record16(kGridSet, 1);
        { const int r = w.begin(kGuts); w.u16(0); w.u16(0); w.u16(0); w.u16(0); w.end(r); }
        { const int r = w.begin(kDefaultRowHeight); w.u16(0); w.u16(defaultHeight); w.end(r); }
        w.record16(kWsBool, 0x04C1);
        w.empty(kHeader);
        w.empty(kFooter);
        w.record16(kHCenter, 0);
        w.record16(kVCenter, 0);
        {
            const int r = w.begin(kSetup);
            w.u16(9);      // A4
            w.u16(100);    // scale
            w.u16(1);      // first page number
            w.u16(1);      // fit to 1 page wide
            w.u16(1);      // and 1 tall, when fitting is switched on
            w.u16(0x0002); // portrait
            w.u16(600);    // resolution
            w.u16(600);
            w.f64(0.5);    // header and footer margins, inches
            w.f64(0.5);
            w.u16(1);      // copies
            w.end(r);
        }
        w.patch32(defColWidthField, quint32(w.pos()));
        w.record16(kDefColWidth, 8);
    }

    void writeColumns()
    {
        const auto &m_columnWidths = sheet->columnWidths;
        for (int c = 0; c < kMaxColumns;) {
            const quint16 width = m_columnWidths[size_t(c)];
            int last = c;
            while (last + 1 < kMaxColumns && m_columnWidths[size_t(last + 1)] == width)
                ++last;
            if (width) {
                const int r = w.begin(kColInfo);
                w.u16(quint16(c));
                w.u16(quint16(last));
                w.u16(width);
                w.u16(kFirstCellXf);
                w.u16(0x0002); // width set by the user
                w.u16(0);
                w.end(r);
            }
            c = last + 1;
        }
    }

    void writeDimensions()
    {
        const auto &m_cells = sheet->cells;
        const auto &m_merges = sheet->merges;
        {
            // The used area: every cell, every row with a record, every merged range. (Every ROW
            // record has to lie inside it; xlrd, which counts only cells and merged ranges, notes
            // a difference when a row past the last cell has nothing but a height.)
            quint32 rwMic = rowMic, rwMac = rowMac;
            int colMic = kMaxColumns, colMac = 0;
            for (const RowInfo &ri : rows) {
                if (ri.firstCell == ri.endCell)
                    continue;
                colMic = std::min<int>(colMic, m_cells[ri.firstCell].column);
                colMac = std::max<int>(colMac, m_cells[ri.endCell - 1].column + 1);
            }
            for (const Range &m : m_merges) {
                rwMic = rwMac ? std::min<quint32>(rwMic, m.firstRow) : m.firstRow;
                rwMac = std::max<quint32>(rwMac, quint32(m.lastRow) + 1);
                colMic = std::min<int>(colMic, m.firstColumn);
                colMac = std::max<int>(colMac, m.lastColumn + 1);
            }
            if (colMac == 0)
                colMic = 0;
            const int r = w.begin(kDimensions);
            w.u32(rwMic);
            w.u32(rwMac);
            w.u16(quint16(colMic));
            w.u16(quint16(colMac));
            w.u16(0);
            w.end(r);
        }
    }

    // Cells in blocks of 32 rows: the blocks' ROW records, their cells, then a DBCELL that
    // points back at them. Every block between the first and the last row gets one (the
    // INDEX record counts on it), with a plain ROW record when the block has no rows.
    void writeCellBlocks()
    {
        const auto &m_cells = sheet->cells;
        size_t nextRow = 0;
        for (int b = 0; b < blockCount; ++b) {
            const quint32 blockEnd = quint32(firstBlock + b + 1) * kRowsPerBlock;
            size_t endRow = nextRow;
            while (endRow < rows.size() && rows[endRow].row < blockEnd)
                ++endRow;

            const int firstRowRecord = w.pos();
            std::vector<int> cellStarts;
            if (endRow == nextRow) {
                writeRow(quint16(blockEnd - kRowsPerBlock), nullptr, nullptr, defaultHeight, false);
                cellStarts.push_back(w.pos());
            } else {
                for (size_t k = nextRow; k < endRow; ++k) {
                    const RowInfo &ri = rows[k];
                    writeRow(ri.row, m_cells.data() + ri.firstCell, m_cells.data() + ri.endCell,
                             ri.height, ri.custom);
                }
                for (size_t k = nextRow; k < endRow; ++k) {
                    cellStarts.push_back(w.pos());
                    writeCells(rows[k]);
                }
            }
            const int dbCell = w.begin(kDbCell);
            w.u32(quint32(dbCell - firstRowRecord));
            int previous = firstRowRecord + 20; // the end of the first ROW record
            for (const int start : cellStarts) {
                w.u16(quint16(start - previous));
                previous = start;
            }
            w.end(dbCell);
            w.patch32(dbCellFields + 4 * b, quint32(dbCell));
            nextRow = endRow;
        }
    }

    void writeRow(quint16 row, const Cell *first, const Cell *end, quint16 height, bool custom)
    {
        const int r = w.begin(kRow);
        w.u16(row);
        w.u16(first == end ? 0 : first->column);
        w.u16(first == end ? 0 : quint16(end[-1].column + 1));
        w.u16(height);
        w.u16(0);
        w.u16(0);
        w.u16(quint16(0x0100 | (custom ? 0x0040 : 0)));
        w.u16(kFirstCellXf);
        w.end(r);
    }

    void writeCells(const RowInfo &ri)
    {
        for (size_t i = ri.firstCell; i < ri.endCell; ++i) {
            const Cell &c = sheet->cells[i];
            const quint16 xf = quint16(kFirstCellXf + c.style);
            switch (c.kind) {
            case CellKind::Text:
                w.u16(kLabelSst); w.u16(10);
                w.u16(c.row); w.u16(c.column); w.u16(xf); w.u32(c.sst);
                break;
            case CellKind::Number:
                w.u16(kNumber); w.u16(14);
                w.u16(c.row); w.u16(c.column); w.u16(xf); w.f64(c.number);
                break;
            case CellKind::Blank:
            case CellKind::MergeFill:
                w.u16(kBlank); w.u16(6);
                w.u16(c.row); w.u16(c.column); w.u16(xf);
                break;
            }
        }
    }

    void writeSheetEnd(bool first)
    {
        const auto &m_merges = sheet->merges;
        {
            const int r = w.begin(kWindow2);
            // Grid lines, headers, zeros, default header colour, outline symbols; the first
            // sheet is the one selected and shown.
            w.u16(first ? 0x06B6 : 0x00B6);
            w.u16(0);          // top row
            w.u16(0);          // left column
            w.u16(kAutoColour); // grid line colour
            w.u16(0);
            w.u16(0);          // page break preview zoom: default
            w.u16(0);          // normal zoom: default
            w.u32(0);
            w.end(r);
        }
        for (size_t i = 0; i < m_merges.size(); i += kMergesPerRecord) {
            const size_t n = std::min<size_t>(kMergesPerRecord, m_merges.size() - i);
            const int r = w.begin(kMergedCells);
            w.u16(quint16(n));
            for (size_t k = i; k < i + n; ++k) {
                const Range &m = m_merges[k];
                w.u16(m.firstRow);
                w.u16(m.lastRow);
                w.u16(m.firstColumn);
                w.u16(m.lastColumn);
            }
            w.end(r);
        }
        w.empty(kEof);
    }

    const XlsWorkbook &m_book;
    QByteArray stream;
    Writer w;
    const FontKey baseFont;
    std::map<FontKey, quint16> fontIndex;
    std::vector<FontKey> userFonts;
    std::vector<quint16> styleFont;
    std::vector<quint16> styleTwips;
    std::map<QString, quint16> customFormatIndex;
    std::vector<QString> customFormats;
    std::vector<quint16> styleFormat;
    const quint16 defaultHeight;
    const Sheet *sheet = nullptr;   // the sheet being written
    std::vector<RowInfo> rows;
    std::vector<int> sheetOffsetFields;
    quint32 rowMic = 0, rowMac = 0;
    int firstBlock = 0, blockCount = 0;
    int dbCellFields = 0;
};

QByteArray XlsWorkbook::buildWorkbookStream() const
{
    return StreamBuilder(*this).build();
}
