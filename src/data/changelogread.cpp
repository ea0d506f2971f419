/*
 * Turns the text stored in change log rows back into something that can be searched and read.
 * Parsed change lines let ReadChangeLogOfActivity trace which activity a ledger row belonged to at
 * each moment, walking from its present state in TB_BUDGET back through the log. The second half
 * words the same lines for people: columns get Thai labels, and values are shown as money, dates,
 * references or flags according to a table of labels. EntryHistory::Load joins these pieces into a
 * caption and display lines for one ledger entry. Lines that do not fit the expected shape are
 * skipped when searching but shown as they stand when displaying.
 */
#include "changelogread.h"

#include "amount.h"
#include "datautil.h"
#include "format.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <map>
#include <stdexcept>

namespace {

// The spaces belong to the separator: both parsers skip kArrow.size() characters, three in all, to
// reach the value after it.
const QString kArrow = QStringLiteral(" → ");

struct Activity {
    int r1 = 0, r2 = 0;
};

bool inActivity(const Activity &a, const ChangeLogActivity &wanted)
{
    return a.r1 == wanted.r1 && (wanted.anySub || a.r2 == wanted.r2);
}

}  // namespace

bool ChangeLogRowChange::added() const
{
    return action == QStringLiteral("เพิ่ม");
}

bool ChangeLogRowChange::removed() const
{
    return action == QStringLiteral("ลบ");
}

// The pointer goes into this row's own columns, so it holds only while the row lives and its
// columns are left alone. Null means the log did not list the column, which callers must tell
// apart from a column listed with an empty value.
const ChangeLogColumn *ChangeLogRowChange::column(const QString &name) const
{
    for (const ChangeLogColumn &c : columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

// "B12 แก้ไข" followed by "  R1ID: 4 → 5" gives one row with tag B, ID 12 and one column, 4 before
// and 5 after. Indentation alone decides whether a line is a column or opens a row, and a column
// goes to the last row opened.
std::vector<ChangeLogRowChange> ParseChangeLines(const QString &changes)
{
    std::vector<ChangeLogRowChange> rows;
    for (const QString &line : changes.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char(' '))) {
            // "  COLUMN: before → after" under its row's line
            const int colon = line.indexOf(QStringLiteral(": "));
            // The search starts past the first ": ", which ends the column name, so a later colon
            // stays part of the value.
            const int arrow = line.indexOf(kArrow, colon + 1);
            if (rows.empty() || colon < 0 || arrow < 0)
                continue;
            // In "  R1ID: 4 → 5" the colon is at 6 and the separator starts at 9, so the value
            // before is the 9 - 6 - 2 = 1 character at 8, and the value after starts at 12. Values
            // are not trimmed here; only the name is.
            rows.back().columns.push_back({line.left(colon).trimmed(), line.mid(colon + 2, arrow - colon - 2),
                                           line.mid(arrow + kArrow.size())});
            continue;
        }
        // "B12 แก้ไข"
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        bool ok = false;
        const int id = name.mid(1).toInt(&ok);
        // A header must be a letter followed by a whole number that fits an int. Other unindented
        // text opens no row.
        if (name.size() < 2 || !name[0].isLetter() || !ok)
            continue;
        ChangeLogRowChange r;
        r.tag = name[0];
        r.id = id;
        // Everything past the first space is kept, so an action of several words stays whole.
        r.action = line.section(QLatin1Char(' '), 1).trimmed();
        rows.push_back(r);
    }
    return rows;
}

// "B12 D7 B15" with tag B gives 12 and 15, in the order written; an ID named twice is returned
// twice.
std::vector<int> TouchedIds(const QString &touched, QChar tag)
{
    std::vector<int> ids;
    for (const QString &name : touched.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = name.mid(1).toInt(&ok);
        // name[0] exists because SkipEmptyParts leaves no empty names, even where two spaces meet.
        if (name[0] == tag && ok)
            ids.push_back(id);
    }
    return ids;
}

// Returns the log rows at which some touched ledger row stood in the wanted activity before or
// after the operation. The backward walk relies on ReadChangeLog giving the oldest row first.
// Suppose entry 12 now stands at activity 5, sub-activity 3, and a log row says "R1ID: 4 → 5": it
// was at 5/3 after and 4/3 before, so that log row is found under both activities, and older ones
// are judged against 4/3.
std::vector<ChangeLogRow> ReadChangeLogOfActivity(TDataUtil &db, const ChangeLogFilter &filter,
                                                  const ChangeLogActivity &activity)
{
    // The whole log (of the entry, when one is asked for): a row's activity at a log row
    // is traced back from where the row stands now, through every later log row.
    ChangeLogFilter all;
    // The date limits are deliberately not passed on: a move made after filter.to must still be
    // undone to know where the row stood earlier.
    all.entryId = filter.entryId;
    std::vector<ChangeLogRow> rows = ReadChangeLog(db, all);

    std::map<int, Activity> known;   // ledger row -> its activity after the log row at hand
    {
        // A ledger row since removed is missing here, and stays unknown until the walk reaches the
        // log row that removed it.
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, R1ID, R2ID FROM TB_BUDGET"));
        while (q.next())
            known[q.value(0).toInt()] = {q.value(1).toInt(), q.value(2).toInt()};
    }
    // Matches are flagged during the backward walk and collected afterwards, so the result keeps
    // the log's order and a log row touching several matching entries appears once.
    std::vector<bool> wanted(rows.size(), false);
    // The test comes before the decrement, so the body sees the last index first and 0 last, and
    // an empty log never enters it.
    for (size_t i = rows.size(); i-- > 0;) {
        const std::vector<ChangeLogRowChange> changes = ParseChangeLines(rows[i].changes);
        for (int id : TouchedIds(rows[i].touched, QLatin1Char('B'))) {
            const ChangeLogRowChange *change = nullptr;
            for (const ChangeLogRowChange &c : changes)
                if (c.tag == QLatin1Char('B') && c.id == id)
                    change = &c;
            // the row's activity after this log row and before it, where known
            Activity after, before;
            bool hasAfter = false, hasBefore = false;
            if (const auto it = known.find(id); it != known.end()) {
                after = it->second;
                hasAfter = true;
            }
            // Touched without change lines of its own: the entry's activity is the same on both
            // sides, so the known one is kept for older log rows.
            if (!change) {
                wanted[i] = wanted[i] || (hasAfter && inActivity(after, activity));
                continue;
            }
            // A column left out of an added or removed row held nothing (or zero); left out
            // of an edit, it did not change.
            const ChangeLogColumn *r1 = change->column(QStringLiteral("R1ID"));
            const ChangeLogColumn *r2 = change->column(QStringLiteral("R2ID"));
            if (change->removed()) {
                // After a removal the ID has no row, whatever was known under it; only the values
                // before count.
                hasAfter = false;
            } else if (hasAfter || change->added()) {
                // Starting from zeros keeps a column the added row does not list from taking over
                // a value known from later.
                if (change->added())
                    after = Activity();
                if (r1)
                    after.r1 = r1->after.toInt();
                if (r2)
                    after.r2 = r2->after.toInt();
                hasAfter = true;
            }
            // The state before is the state after with the listed columns put back, or zeros plus
            // the listed columns for a removal. An edit of a row whose later state is unknown
            // yields nothing and matches nothing.
            if (!change->added() && (hasAfter || change->removed())) {
                before = change->removed() ? Activity() : after;
                if (r1)
                    before.r1 = r1->before.toInt();
                if (r2)
                    before.r2 = r2->before.toInt();
                hasBefore = true;
            }
            wanted[i] = wanted[i] || (hasAfter && inActivity(after, activity)) || (hasBefore && inActivity(before, activity));
            // This log row's state before is the state after for the next older one. An added row
            // did not exist earlier, so its ID is forgotten; an older row under the same ID
            // becomes known again only through its own removal or addition.
            if (hasBefore)
                known[id] = before;
            else
                known.erase(id);
        }
    }
    std::vector<ChangeLogRow> out;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QDate day = rows[i].at.date();
        // Both days are included, and an invalid one leaves that end open. Moving the row out is
        // fine because rows is not read again after its turn.
        if (wanted[i] && (!filter.from.isValid() || day >= filter.from) && (!filter.to.isValid() || day <= filter.to))
            out.push_back(std::move(rows[i]));
    }
    return out;
}

// ---- texts of a row --------------------------------------------------------------------

QString ChangeLogDateText(const QDateTime &at)
{
    return ThaiDateText(true, at.date());
}

QString ChangeLogTimeText(const QDateTime &at)
{
    return at.time().toString(QStringLiteral("HH:mm:ss"));
}

// Gives the desk first, then the system user, with the way of signing in added in brackets when
// there was one.
QStringList ChangeLogWhoLines(const ChangeLogRow &row)
{
    QStringList lines{row.desk};
    // Both values go into one arg call, so a "%2" inside a user name is not taken for a
    // placeholder.
    lines << (row.appUser.isEmpty() ? row.osUser : QStringLiteral("%1 (%2)").arg(row.osUser, row.appUser));
    return lines;
}

namespace {

// How a column's value reads.
enum class ValueKind {
    Text,
    Money,   // baht and satang
    Date,    // a date key, as the reports write it
    Ref,     // the ID of a row of another table, named as the log names it ("K2")
    Kind,    // an entry kind
    Flag,    // 1: yes
};

struct ColumnLabel {
    const char *column;
    char tag;          // the table (0: any table holding the column)
    const char *label;
    ValueKind kind;
    char ref;          // the tag of the table a Ref names
};

// The columns the log holds, by the tables that hold them; a table's own label comes
// before the one for any table.
const ColumnLabel kLabels[] = {
    {"RECEIVE", 'D', "ฝาก", ValueKind::Money, 0},
    {"PAY", 'D', "ถอน", ValueKind::Money, 0},
    {"RESERV", 'D', "ของรายการ", ValueKind::Ref, 'B'},
    {"USECHECK", 'D', "ใช้เช็ค", ValueKind::Flag, 0},
    {"PAYCHECK", 'D', "เช็คผ่านบัญชีแล้ว", ValueKind::Flag, 0},
    {"RECEIVE", 'N', "ยืม", ValueKind::Money, 0},
    {"CASH", 'N', "ส่งใช้เป็นเงินสด", ValueKind::Money, 0},
    {"DOCU", 'N', "ส่งใช้เป็นใบสำคัญ", ValueKind::Money, 0},
    {"RESERV", 'N', "ของรายการ", ValueKind::Ref, 'B'},
    {"FLAGS", 'B', "ประเภท", ValueKind::Kind, 0},
    {"FLAGX", 'B', "รายการคู่", ValueKind::Ref, 'B'},
    {"RESERV2", 'B', "รายการเงินฝาก", ValueKind::Ref, 'D'},
    {"RESERV4", 'B', "จำนวนเงิน", ValueKind::Money, 0},
    {"ACCEPT", 'Q', "ผ่านบัญชีแล้ว", ValueKind::Flag, 0},
    {"R1ID", 'S', "ของกิจกรรม", ValueKind::Ref, 'A'},
    {"R1ID", 0, "กิจกรรม", ValueKind::Ref, 'A'},
    {"R2ID", 0, "กิจกรรมย่อย", ValueKind::Ref, 'S'},
    {"BKID", 0, "บัญชีธนาคาร", ValueKind::Ref, 'K'},
    {"MCODE", 0, "หมวดรายจ่าย", ValueKind::Ref, 'M'},
    {"BDID", 0, "ของรายการ", ValueKind::Ref, 'B'},
    {"VEID", 0, "ผู้รับเงิน", ValueKind::Ref, 'V'},
    {"BILLNO", 0, "เลขที่", ValueKind::Text, 0},
    {"BILLNO2", 0, "เลขที่สัญญายืม", ValueKind::Text, 0},
    {"BLNO", 0, "เลขที่สัญญายืม", ValueKind::Text, 0},
    {"BILLDATE", 0, "วันที่", ValueKind::Date, 0},
    {"XDATE", 0, "วันที่", ValueKind::Date, 0},
    {"EDATE", 0, "วันครบกำหนด", ValueKind::Date, 0},
    {"CDATE", 0, "วันที่ส่งใช้เงินสด", ValueKind::Date, 0},
    {"DDATE", 0, "วันที่ส่งใช้ใบสำคัญ", ValueKind::Date, 0},
    {"SCRIPT", 0, "รายการ", ValueKind::Text, 0},
    {"RECEIVE", 0, "รับ", ValueKind::Money, 0},
    {"DEBT", 0, "ยืม", ValueKind::Money, 0},
    {"MATCH", 0, "จ่าย", ValueKind::Money, 0},
    {"MATNAME", 0, "ชื่อหมวด", ValueKind::Text, 0},
    {"CASH", 0, "เงินสด", ValueKind::Money, 0},
    {"BANK", 0, "เงินฝากธนาคาร", ValueKind::Money, 0},
    {"GOVEN", 0, "เงินฝากต้นสังกัด", ValueKind::Money, 0},
    {"BALANCE", 0, "ยอดคงเหลือ", ValueKind::Money, 0},
    {"PRICE", 0, "จำนวนเงิน", ValueKind::Money, 0},
    {"TAX", 0, "ภาษี", ValueKind::Money, 0},
    {"RNAME", 0, "ชื่อ", ValueKind::Text, 0},
    {"NAME", 0, "ชื่อ", ValueKind::Text, 0},
    {"BACC", 0, "เลขที่บัญชี", ValueKind::Text, 0},
    {"BNAME", 0, "ชื่อบัญชี", ValueKind::Text, 0},
    {"ADDRESS", 0, "ที่อยู่", ValueKind::Text, 0},
    {"TAXID", 0, "เลขประจำตัวผู้เสียภาษี", ValueKind::Text, 0},
    {"CHECKNO", 0, "เลขที่เช็ค", ValueKind::Text, 0},
    {"CHEQUENO", 0, "เลขที่เช็ค", ValueKind::Text, 0},
    {"PURPOSE", 0, "วัตถุประสงค์", ValueKind::Text, 0},
    {"FORTHAT", 0, "เพื่อ", ValueKind::Text, 0},
    {"XDAY", 0, "จำนวนวัน", ValueKind::Text, 0},
    {"XMONTH", 0, "เดือน", ValueKind::Text, 0},
    {"XYEAR", 0, "ปี", ValueKind::Text, 0},
};

// RECEIVE under tag D finds the bank movement's label at once, while under B it falls back to the
// one for any table. Null means the column has no label, and callers then show its raw name and
// value.
const ColumnLabel *labelOf(QChar tag, const QString &column)
{
    const ColumnLabel *any = nullptr;
    for (const ColumnLabel &l : kLabels) {
        if (column != QLatin1String(l.column))
            continue;
        if (l.tag == tag.toLatin1())
            return &l;
        if (l.tag == 0 && !any)
            any = &l;
    }
    return any;
}

// Text that does not parse as an amount comes back unchanged, so figures that are not money can
// pass through here too.
QString moneyText(const QString &value)
{
    Amount a;
    if (!Amount::parse(value, &a))
        return value;
    return a.isZero() ? QStringLiteral("0.00") : MoneyText(a);
}

QString dateText(const QString &value)
{
    static const QRegularExpression key(QStringLiteral("^\\d{8}$"));
    if (!key.match(value).hasMatch())
        return value;
    // Eight digits need not form a real date; a key the conversion rejects is shown as stored
    // instead of stopping the whole listing.
    try {
        return KeyToThaiDate(value);
    } catch (const std::invalid_argument &) {
        return value;
    }
}

// A value of a column, "-" for none.
QString valueText(const ColumnLabel *label, const QString &value, const ChangeLogKindNames &kindName)
{
    if (value.isEmpty())
        return QStringLiteral("-");
    if (!label)
        return value;
    switch (label->kind) {
    case ValueKind::Money:
        return moneyText(value);
    case ValueKind::Date:
        return dateText(value);
    case ValueKind::Ref: {
        bool ok = false;
        const int id = value.toInt(&ok);
        if (!ok || id < 0)
            return value;
        // With ref K, 2 reads "K2". Zero means no row is referred to and reads "-", like an empty
        // value.
        return id == 0 ? QStringLiteral("-") : QLatin1Char(label->ref) + value;
    }
    case ValueKind::Kind: {
        bool ok = false;
        const int kind = value.toInt(&ok);
        // kindName may be an empty function; the stored number is shown then.
        return ok && kindName ? kindName(kind) : value;
    }
    case ValueKind::Flag:
        return value == QLatin1String("0") ? QStringLiteral("ไม่") : value == QLatin1String("1") ? QStringLiteral("ใช่") : value;
    case ValueKind::Text:
        break;
    }
    return value;
}

// "  COLUMN: before → after": the column's name when it is one (a column or a setting),
// else empty (a figure of the operation itself, labelled in Thai).
bool splitFigure(const QString &line, QString &name, QString &before, QString &after)
{
    // When ": " or the arrow is missing, the three outputs are left untouched. Otherwise name is
    // filled whether or not it is a column's; isColumnName tells the two apart.
    const int colon = line.indexOf(QStringLiteral(": "));
    const int arrow = line.indexOf(kArrow, colon + 1);
    if (colon < 0 || arrow < 0)
        return false;
    name = line.left(colon).trimmed();
    before = line.mid(colon + 2, arrow - colon - 2).trimmed();
    after = line.mid(arrow + kArrow.size()).trimmed();
    return true;
}

// Only Latin letters, digits and underscores pass, which keeps Thai-labelled figures from being
// read as columns.
bool isColumnName(const QString &name)
{
    static const QRegularExpression column(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    return column.match(name).hasMatch();
}

}  // namespace

// An unknown tag gives a null string. A new tag needs a case here and a place in the list of
// ChangeLogTagLegend, or the legend will omit it.
QString ChangeLogTagName(QChar tag)
{
    switch (tag.toLatin1()) {
    case 'B': return QStringLiteral("รายการบัญชี");
    case 'D': return QStringLiteral("รายการเงินฝากธนาคาร");
    case 'A': return QStringLiteral("กิจกรรม");
    case 'S': return QStringLiteral("กิจกรรมย่อย");
    case 'K': return QStringLiteral("บัญชีธนาคาร");
    case 'M': return QStringLiteral("หมวดรายจ่าย");
    case 'R': return QStringLiteral("ประเภทเงินรายได้แผ่นดิน");
    case 'C': return QStringLiteral("ค่าที่ตั้งไว้ของปี");
    case 'V': return QStringLiteral("ผู้รับเงิน");
    case 'T': return QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย");
    case 'L': return QStringLiteral("สัญญายืมเงิน");
    case 'N': return QStringLiteral("ทะเบียนลูกหนี้เงินยืม");
    case 'Q': return QStringLiteral("รายการกระทบยอดเงินฝากธนาคาร");
    default: return QString();
    }
}

QString ChangeLogTagLegend()
{
    QStringList parts;
    for (const char tag : {'B', 'D', 'N', 'A', 'S', 'K', 'M', 'R', 'V', 'T', 'L', 'Q', 'C'})
        parts << QStringLiteral("%1 = %2").arg(QString(QLatin1Char(tag)), ChangeLogTagName(QLatin1Char(tag)));
    return QStringLiteral("อักษรหน้ารหัสรายการ: ") + parts.join(QStringLiteral(", "));
}

// Folds each touched row and its columns into one line: "B12 แก้ไข" with "  BILLNO: 5 → 6" becomes
// "B12 แก้ไข: เลขที่ 5 → 6". A row is held in current and items until something else begins, and
// flush then writes it out.
QStringList ChangeLogDetailLines(const ChangeLogRow &row, const ChangeLogKindNames &kindName)
{
    static const QRegularExpression header(QStringLiteral("^([A-Z])(\\d+) (\\S.*)$"));
    QStringList out;
    QString current;         // the line of the row being read
    QStringList items;       // its columns
    QChar tag;
    QString action;
    const auto flush = [&] {
        // With no row open this writes nothing, so it can be called freely; a row without columns
        // is written as its header alone.
        if (!current.isEmpty())
            out << (items.isEmpty() ? current : current + QStringLiteral(": ") + items.join(QStringLiteral("; ")));
        current.clear();
        items.clear();
    };
    for (const QString &line : row.changes.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString name, before, after;
        if (!line.startsWith(QLatin1Char(' '))) {
            const QRegularExpressionMatch m = header.match(line);
            // The finished row must go out before current is replaced or a plain line is added, or
            // the output would lose the log's order.
            flush();
            if (m.hasMatch()) {
                tag = m.captured(1).at(0);
                action = m.captured(3).trimmed();
                current = m.captured(1) + m.captured(2) + QLatin1Char(' ') + action;
            } else {
                out << line.trimmed();
            }
            continue;
        }
        if (!splitFigure(line, name, before, after)) {
            // An indented line without a before and after also closes the open row, so it appears
            // after the columns read so far.
            flush();
            out << line.trimmed();
            continue;
        }
        // An indented line counts as a column only under an open row and with a column-like name.
        if (current.isEmpty() || !isColumnName(name)) {
            // a figure of the operation itself: the year's totals before and after
            flush();
            out << QStringLiteral("%1: %2 → %3").arg(name, before.isEmpty() ? QStringLiteral("-") : moneyText(before),
                                                     after.isEmpty() ? QStringLiteral("-") : moneyText(after));
            continue;
        }
        const ColumnLabel *label = labelOf(tag, name);
        const QString shown = label ? QString::fromUtf8(label->label) : name;
        // An added row shows just its new value, and a removed one just its old, rather than an
        // arrow from or to "-". If the other side does hold a value, both are shown.
        if (action == QStringLiteral("เพิ่ม") && before.isEmpty())
            items << shown + QLatin1Char(' ') + valueText(label, after, kindName);
        else if (action == QStringLiteral("ลบ") && after.isEmpty())
            items << shown + QLatin1Char(' ') + valueText(label, before, kindName);
        else
            items << QStringLiteral("%1 %2 → %3").arg(shown, valueText(label, before, kindName), valueText(label, after, kindName));
    }
    // The last row has no line after it to push it out.
    flush();
    return out;
}

// ---- the history of one entry --------------------------------------------------------------

EntryHistory::EntryHistory(TDataUtil &db, int entryId, ChangeLogKindNames kindName)
    : m_db(db), m_entryId(entryId), m_kindName(std::move(kindName))
{
}

// Rebuilds the caption and lines from scratch, so it can be called again after a change. A removed
// entry still has its history, since the log is read by ID; only the caption differs. The entry ID
// must not be 0, which the filter takes as every row.
void EntryHistory::Load()
{
    m_lines.clear();
    QSqlQuery q = m_db.OpenQuery(QStringLiteral("SELECT BILLNO, SCRIPT FROM TB_BUDGET WHERE ID=?"), {m_entryId});
    if (q.next())
        m_caption = QStringLiteral("รายการเลขที่ %1 : %2").arg(q.value(0).toString().trimmed(), q.value(1).toString().trimmed());
    else
        m_caption = QStringLiteral("รายการรหัส %1 (ลบแล้ว)").arg(m_entryId);
    ChangeLogFilter filter;
    filter.entryId = m_entryId;
    for (const ChangeLogRow &r : ReadChangeLog(m_db, filter)) {
        Line l;
        l.id = r.id;
        l.when = ChangeLogDateText(r.at) + QLatin1Char(' ') + ChangeLogTimeText(r.at);
        l.who = ChangeLogWhoLines(r).join(QLatin1Char('\n'));
        l.operation = r.operation;
        l.details = ChangeLogDetailLines(r, m_kindName).join(QLatin1Char('\n'));
        m_lines.push_back(l);
    }
}
