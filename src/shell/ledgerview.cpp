/*
 * Reads the ledger rows of one activity from TB_BUDGET and presents them as a table model, with
 * helpers for the texts and menus around the grid. LedgerModel holds rows in pages: Load fills
 * them from memory, while LoadActivity notes the row count and lets Line fetch a page when one of
 * its rows is first asked for. ShapeOf and ReadLedgerShape give sample values for sizing the grid,
 * from loaded rows or from one query. The page code depends on a fixed order by BILLDATE, then ID,
 * and on empty pages meaning "not read yet".
 */
#include "ledgerview.h"

#include "printreport.h"

#include "datautil.h"
#include "datfrm.h"
#include "format.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <map>

namespace {

QString money(Amount a)
{
    return FormatMoney(QString::fromLatin1(kMoneyFormat), a);
}

}  // namespace

namespace {

// lineAt reads these columns by position, so a column added or moved here must be changed there as
// well.
constexpr const char *kLineColumns = "ID, R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, DEBT, MCODE, MATCH, CASH, BANK, GOVEN, "
                                     "RESERV1, RESERV2, RESERV3, RESERV4, MATNAME, TID, FLAGX, FLAGS";

LedgerLine lineAt(const QSqlQuery &q)
{
    LedgerLine l;
    l.id = q.value(0).toInt();
    l.r1 = q.value(1).toInt();
    l.r2 = q.value(2).toInt();
    l.billNo = q.value(3).toString().trimmed();
    l.billDate = q.value(4).toString().trimmed();
    l.script = q.value(5).toString().trimmed();
    l.receive = AmountFromDb(q.value(6));
    l.debt = AmountFromDb(q.value(7));
    l.mcode = q.value(8).toInt();
    l.match = AmountFromDb(q.value(9));
    l.cash = AmountFromDb(q.value(10));
    l.bank = AmountFromDb(q.value(11));
    l.goven = AmountFromDb(q.value(12));
    l.reserv1 = q.value(13).toInt();
    l.reserv2 = q.value(14).toInt();
    l.reserv3 = q.value(15).toInt();
    l.reserv4 = AmountFromDb(q.value(16));
    l.matName = q.value(17).toString().trimmed();
    l.tid = q.value(18).toInt();
    l.flagx = q.value(19).toInt();
    l.flags = q.value(20).toInt();
    return l;
}

// The amount columns of the grid, in order, as values of a row.
Amount amountOf(const LedgerLine &l, int column)
{
    switch (column) {
    case LedgerModel::Receive: return l.receive;
    case LedgerModel::Debt: return l.debt;
    case LedgerModel::Match: return l.match;
    case LedgerModel::TotalMatch: return l.totalMatch();
    case LedgerModel::Cash: return l.cash;
    case LedgerModel::Bank: return l.bank;
    default: return l.goven;
    }
}
// ReadLedgerShape selects its MIN and MAX pairs in this same order; both functions must fill the
// shape's amounts alike.
constexpr int kAmountColumns[] = {LedgerModel::Receive, LedgerModel::Debt, LedgerModel::Match, LedgerModel::TotalMatch,
                                  LedgerModel::Cash, LedgerModel::Bank, LedgerModel::Goven};

// Texts within four characters of the longest (longest first, at most a few dozen).
QStringList longTexts(QStringList texts)
{
    int longest = 0;
    for (const QString &t : texts)
        longest = qMax(longest, int(t.size()));
    QStringList out;
    for (const QString &t : texts)
        if (t.size() + 4 >= longest && !out.contains(t) && out.size() < 40)
            out << t;
    return out;
}

}  // namespace

std::vector<LedgerLine> LoadLedger(TDataUtil &db, int r1, int r2)
{
    std::vector<LedgerLine> lines;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT %1 FROM TB_BUDGET WHERE R1ID=? AND R2ID=? ORDER BY BILLDATE ASC, ID ASC")
                                   .arg(QLatin1String(kLineColumns)),
                               {r1, r2});
    while (q.next())
        lines.push_back(lineAt(q));
    return lines;
}

LedgerShape ShapeOf(const std::vector<LedgerLine> &lines)
{
    LedgerShape s;
    s.rows = int(lines.size());
    s.empty = lines.empty();
    // An empty ledger stops here, because lines.front() below needs at least one row.
    if (s.empty)
        return s;
    QStringList billNos, matNames;
    QSet<QString> seen;
    for (const LedgerLine &l : lines) {
        if (!seen.contains(l.billDate)) {
            seen.insert(l.billDate);
            s.dates << l.billDate;
        }
        billNos << l.billNo;
        matNames << l.matName;
    }
    s.billNos = longTexts(billNos);
    s.matNames = longTexts(matNames);
    for (int c : kAmountColumns) {
        // Both ends are kept because a negative amount may be the widest text: 5, -1200 and 300
        // give -1200 and 300.
        Amount lo = amountOf(lines.front(), c), hi = lo;
        for (const LedgerLine &l : lines) {
            lo = qMin(lo, amountOf(l, c));
            hi = qMax(hi, amountOf(l, c));
        }
        s.amounts.push_back(lo);
        s.amounts.push_back(hi);
    }
    return s;
}

LedgerShape ReadLedgerShape(TDataUtil &db, int r1, int r2)
{
    LedgerShape s;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT COUNT(*), MIN(RECEIVE), MAX(RECEIVE), MIN(DEBT), MAX(DEBT), MIN(MATCH), "
                                              "MAX(MATCH), MIN(DEBT+MATCH), MAX(DEBT+MATCH), MIN(CASH), MAX(CASH), MIN(BANK), "
                                              "MAX(BANK), MIN(GOVEN), MAX(GOVEN), MIN(BILLDATE), MAX(BILLDATE) "
                                              "FROM TB_BUDGET WHERE R1ID=? AND R2ID=?"),
                               {r1, r2});
    // COUNT always yields a row, but for an activity without entries the minimums and maximums are
    // null, so the shape is returned as constructed.
    if (!q.next() || q.value(0).toInt() == 0)
        return s;
    s.empty = false;
    s.rows = q.value(0).toInt();
    // Columns 1 to 14 are seven pairs of smallest and largest amount; the dates follow at 15 and
    // 16. Document numbers and category names are not filled in here.
    for (int i = 1; i <= 14; ++i)
        s.amounts.push_back(AmountFromDb(q.value(i)));
    const QString firstKey = q.value(15).toString().trimmed(), lastKey = q.value(16).toString().trimmed();
    // every day between the first date and the last: the widest of them is at least as
    // wide as any date listed (a damaged key in between shows when its row is read)
    auto dateOf = [](const QString &key) {
        static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
        // A key must be eight digits before it is converted, and a conversion that throws counts
        // as no date. Either case leads to the two-key fallback below.
        try {
            return eightDigits.match(key).hasMatch() ? KeyToDate(key) : QDate();
        } catch (const std::exception &) {
            return QDate();
        }
    };
    QDate day = dateOf(firstKey);
    const QDate last = dateOf(lastKey);
    // The limit bounds the loop when a wrong key lies years away. Both ends are included, so keys
    // 30 days apart give 31 dates.
    if (day.isValid() && last.isValid() && day.daysTo(last) <= 400) {
        for (; day <= last; day = day.addDays(1))
            s.dates << DateToKey(day);
    } else {
        s.dates << firstKey << lastKey;
    }
    return s;
}

Funds ActivityFunds(TDataUtil &db, int level, int id)
{
    Funds f;
    // Level 1 reads the main activities and any other level the sub-activities. Without a matching
    // row the funds stay as constructed.
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT CASH, BANK, GOVEN FROM %1 WHERE ID=?")
                                   .arg(level == 1 ? QStringLiteral("TB_REGIS1") : QStringLiteral("TB_REGIS2")),
                               {id});
    if (q.next()) {
        f.cash = AmountFromDb(q.value(0));
        f.bank = AmountFromDb(q.value(1));
        f.goven = AmountFromDb(q.value(2));
    }
    return f;
}

bool MainHasOwnEntries(TDataUtil &db, int r1)
{
    // R2ID 0 marks an entry made directly on the main activity. FIRST 1 lets the query stop at the
    // first one.
    return db.HasRows(QStringLiteral("SELECT FIRST 1 1 FROM TB_BUDGET WHERE R1ID=? AND R2ID=0"), {r1});
}

QString BorrowingNote(TDataUtil &db, int r1, int r2)
{
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT R1NM_2, CASH FROM TB_BDDEBT WHERE R1ID_1=? AND R2ID_1=? AND FLAGS=0 ORDER BY ID"),
                               {r1, r2});
    QString lender;
    Amount sum;
    // Tracked apart from the sum, so rows that add up to zero still produce a note. With several
    // rows the amounts are added and the name comes from the row with the highest ID.
    bool any = false;
    while (q.next()) {
        any = true;
        lender = q.value(0).toString().trimmed();
        sum += AmountFromDb(q.value(1));
    }
    if (!any)
        return QString();
    return QStringLiteral("มียอดยืมจาก ") + lender + QLatin1Char(' ') + money(sum) + QStringLiteral(" บ.");
}

QString BathText(Amount reserv4)
{
    QString text;
    // The remainder is 0 for negative whole amounts too. Those are formatted without sign and get
    // the minus in front, so -500 is the text of 500 with "-" before and ".-" after it.
    if (reserv4.units() % Amount::kScale == 0) {
        // a whole amount as a plain number with ".-" after it (0 shows as 0.00)
        text = reserv4.isZero() ? QStringLiteral("0.00") : money(reserv4.abs());
        if (reserv4.isNegative())
            text.prepend(QLatin1Char('-'));
        text += QStringLiteral(".-");
    } else {
        text = money(reserv4);
    }
    return QStringLiteral("Bath: ") + text;
}

EntryDialog EditDialogFor(const LedgerLine &l)
{
    return DialogFor(l.flags, l.reserv1, l.reserv3, l.reserv4);
}

QString DeleteRefusal(const LedgerLine &l)
{
    // An empty result means the entry's owner does not object to deleting it here. Entries of the
    // two registers are refused with the name of the menu that can delete them.
    switch (OwnerOf(l.flags)) {
    case KindOwner::GuaranteeRegister:
        return QStringLiteral("รายการนี้เป็นของทะเบียนเงินประกันสัญญา ลบได้ที่เมนู \"บันทึกเงินประกันสัญญา\" เท่านั้น");
    case KindOwner::RevenueRegister:
        return QStringLiteral("รายการนี้เป็นของทะเบียนเงินรายได้แผ่นดิน ลบได้ที่เมนู \"บันทึกเงินรายได้แผ่นดิน\" เท่านั้น");
    default:
        return QString();
    }
}

QString PopupCaption(const QString &verb, const QString &billNo)
{
    return verb + QStringLiteral(" \"เอกสารเลขที่ ") + billNo + QLatin1Char('"');
}

std::vector<ReportMenuItem> ActivityReportItems(TDataUtil &db, const YearSettings &settings, bool categoryMenu)
{
    // the report framework builds the submenus
    const TActivityMenus menus = BuildActivityMenus(db, settings);
    // A std::function is used because the converter calls itself for submenus, which may be nested
    // to any depth.
    std::function<ReportMenuItem(const TReportMenuItem &)> convert = [&](const TReportMenuItem &t) {
        ReportMenuItem item;
        item.caption = t.caption;
        item.kind = t.tag;
        item.activity = t.activity;
        for (const TReportMenuItem &child : t.items)
            item.children.push_back(convert(child));
        return item;
    };
    std::vector<ReportMenuItem> items;
    for (const TReportMenuItem &t : categoryMenu ? menus.categories : menus.registers) {
        // The filter covers the top level; items inside submenus are converted without it.
        if (t.separator || t.action == TReportMenuItem::Report)
            continue;   // the window puts the category total and its separator itself
        items.push_back(convert(t));
    }
    return items;
}

// ---- the grid model --------------------------------------------------------

void LedgerModel::Load(std::vector<LedgerLine> lines)
{
    beginResetModel();
    m_db = nullptr;
    m_rows = int(lines.size());
    // Rounded up, so a partly filled last page counts: if kPage were 100, 250 rows would make 3
    // pages. All pages are filled here and m_db is null, so no later call goes to the database.
    m_pages.assign((lines.size() + kPage - 1) / kPage, {});
    for (size_t i = 0; i < lines.size(); ++i)
        m_pages[i / kPage].push_back(std::move(lines[i]));
    endResetModel();
}

void LedgerModel::LoadActivity(TDataUtil &db, int r1, int r2, int rows)
{
    // Counted before the reset begins: if the query throws, the model keeps its old content and
    // the view is not left inside an unfinished reset.
    if (rows < 0)
        rows = int(db.Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_BUDGET WHERE R1ID=? AND R2ID=?"), {r1, r2}).toInt());
    beginResetModel();
    // The model keeps this pointer for later page reads, so db must stay alive until the next load
    // or Clear.
    m_db = &db;
    m_r1 = r1;
    m_r2 = r2;
    m_rows = rows;
    // Each page starts empty, which marks it as unread.
    m_pages.assign((size_t(rows) + kPage - 1) / kPage, {});
    endResetModel();
}

std::vector<LedgerLine> LedgerModel::readRows(bool ascending, const QString &after, const QVariantList &keys, int count,
                                              int skip) const
{
    // the order of the activity's place index, either way, so that FIRST/SKIP walk it
    const QString way = ascending ? QString() : QStringLiteral(" DESC");
    // The bound values follow the order of the question marks: both activity ids first, then those
    // of the extra condition.
    QVariantList binds{m_r1, m_r2};
    binds += keys;
    QSqlQuery q = m_db->OpenQuery(QStringLiteral("SELECT FIRST %1 SKIP %2 %3 FROM TB_BUDGET WHERE R1ID=? AND R2ID=? %4 "
                                                 "ORDER BY R1ID%5, R2ID%5, BILLDATE%5, ID%5")
                                      .arg(count)
                                      .arg(skip)
                                      .arg(QLatin1String(kLineColumns), after, way),
                                  binds);
    std::vector<LedgerLine> rows;
    while (q.next())
        rows.push_back(lineAt(q));
    // A descending read returns the rows nearest the end first; turning them round gives callers
    // ascending order either way.
    if (!ascending)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

void LedgerModel::loadPage(size_t page) const
{
    // Picks the cheapest way to the page: onward from a loaded neighbour by key, else by skipping
    // from the nearer end. The last page may hold fewer than kPage rows.
    const int first = int(page) * kPage, count = qMin(kPage, m_rows - first);
    const auto readBeside = [&](size_t p) { return p < m_pages.size() && !m_pages[p].empty(); };
    std::vector<LedgerLine> rows;
    bool atEnd = true;   // where rows missing now (deleted since counting) leave their places
    // A blank filler row has id 0 and no date, so it cannot serve as the key to continue from.
    if (page > 0 && readBeside(page - 1) && m_pages[page - 1].back().id != 0 && !m_pages[page - 1].back().billDate.isEmpty()) {
        // on from the last row of the page before
        const LedgerLine &k = m_pages[page - 1].back();
        // The first date test is needed beside the bracket. After day 5, ID 7, the rows day 5/ID 9
        // and day 6/ID 2 qualify; day 4/ID 20 would pass on its ID alone.
        rows = readRows(true, QStringLiteral("AND BILLDATE>=? AND (BILLDATE>? OR ID>?)"), {k.billDate, k.billDate, k.id},
                        count, 0);
    } else if (readBeside(page + 1) && m_pages[page + 1].front().id != 0 && !m_pages[page + 1].front().billDate.isEmpty()) {
        // back from the first row of the page after
        const LedgerLine &k = m_pages[page + 1].front();
        rows = readRows(false, QStringLiteral("AND BILLDATE<=? AND (BILLDATE<? OR ID<?)"), {k.billDate, k.billDate, k.id},
                        count, 0);
        atEnd = false;
    } else if (first <= m_rows - (first + count)) {
        rows = readRows(true, QString(), {}, count, first);
    } else {
        // nearer the end: counted from the last row
        rows = readRows(false, QString(), {}, count, m_rows - (first + count));
        atEnd = false;
    }
    // Rows deleted since counting leave a gap, filled with blank lines so that each index up to
    // count stays valid. They go at the side where the read ran out.
    if (int(rows.size()) < count)
        rows.insert(atEnd ? rows.end() : rows.begin(), size_t(count) - rows.size(), LedgerLine());
    // Stored before the signal, so a receiver asking for these rows finds them loaded instead of
    // starting another read.
    m_pages[page] = std::move(rows);
    emit rowsRead(first, first + count - 1);
}

const LedgerLine &LedgerModel::Line(int row) const
{
    // The row must lie within the row count; it is not checked here. Reading a page may throw, and
    // the returned reference holds until the model is loaded anew.
    const size_t page = size_t(row) / kPage;
    if (m_pages[page].empty())
        loadPage(page);
    return m_pages[page][size_t(row) % kPage];
}

void LedgerModel::Clear()
{
    Load({});
}

int LedgerModel::RowOf(int entryId) const
{
    // Pages already read are searched first. Id 0 is excluded because the blank filler rows carry
    // it.
    for (size_t p = 0; p < m_pages.size(); ++p)
        for (size_t i = 0; i < m_pages[p].size(); ++i)
            if (m_pages[p][i].id == entryId && entryId != 0)
                return int(p * kPage + i);
    if (!m_db)
        return -1;
    // the entry's place: the rows of the activity before it in the order
    QSqlQuery q = m_db->OpenQuery(QStringLiteral("SELECT BILLDATE FROM TB_BUDGET WHERE ID=? AND R1ID=? AND R2ID=?"),
                                  {entryId, m_r1, m_r2});
    // The entry does not exist or belongs to another activity.
    if (!q.next())
        return -1;
    const QString key = q.value(0).toString().trimmed();
    q.finish();
    // The number of rows sorted before the entry is its zero-based place: three earlier rows put
    // it at row 3.
    const int row = m_db->Scalar(QStringLiteral("SELECT COUNT(*) FROM TB_BUDGET WHERE R1ID=? AND R2ID=? AND BILLDATE<=? "
                                                "AND (BILLDATE<? OR ID<?)"),
                                 {m_r1, m_r2, key, key, entryId})
                        .toInt();
    // The stored row count may be older than the table, and a place beyond it has no row in the
    // grid.
    if (row >= m_rows)
        return -1;
    // its page read around it by key, which is cheaper than walking to the page's place
    const size_t page = size_t(row) / kPage;
    const int first = int(page) * kPage, count = qMin(kPage, m_rows - first), before = row - first;
    if (m_pages[page].empty() && !key.isEmpty()) {
        std::vector<LedgerLine> rows;
        // Reads the part of the page before the entry backwards, then the part from the entry on;
        // ID>=? includes the entry itself.
        if (before > 0)
            rows = readRows(false, QStringLiteral("AND BILLDATE<=? AND (BILLDATE<? OR ID<?)"), {key, key, entryId}, before, 0);
        const std::vector<LedgerLine> rest =
            readRows(true, QStringLiteral("AND BILLDATE>=? AND (BILLDATE>? OR ID>=?)"), {key, key, entryId}, count - before, 0);
        // The page is accepted when both parts meet exactly at the entry. Otherwise it stays
        // unread and loadPage fetches it when needed.
        if (int(rows.size()) == before && !rest.empty() && rest.front().id == entryId) {
            rows.insert(rows.end(), rest.begin(), rest.end());
            // Pads the end with blank lines when fewer rows follow than the page has places.
            rows.resize(size_t(count));
            m_pages[page] = std::move(rows);
            emit rowsRead(first, first + count - 1);
        }
    }
    return row;
}

int LedgerModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gets 0.
    return parent.isValid() ? 0 : m_rows;
}

int LedgerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString LedgerModel::CellText(const LedgerLine &l, int column)
{
    switch (column) {
    case Date: return KeyToThaiDate(l.billDate);
    case BillNo: return l.billNo;
    case Script: return l.script;
    case Receive: return money(l.receive);
    case Debt: return money(l.debt);
    case MatName: return l.matName;
    case Match: return money(l.match);
    case TotalMatch: return money(l.totalMatch());
    case Cash: return money(l.cash);
    case Bank: return money(l.bank);
    case Goven: return money(l.goven);
    default: return QString();
    }
}

QString LedgerModel::DateText(const QString &key)
{
    try {
        // KeyToThaiDate may throw on a malformed key; data() therefore takes dates through here
        // and not through CellText.
        return KeyToThaiDate(key);
    } catch (const std::exception &) {
        return key;   // a damaged date key is shown as it is stored
    }
}

QString LedgerModel::MoneyText(Amount a)
{
    return money(a);
}

QVariant LedgerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return QVariant();
    const LedgerLine *line = nullptr;
    try {
        // Painting a cell can cause a database read here. An exception must not escape into the
        // view, so the cell stays blank.
        line = &Line(index.row());
    } catch (const std::exception &) {
        return QVariant();   // the year went away under the grid; the window reloads it
    }
    const LedgerLine &l = *line;
    if (role == Qt::DisplayRole) {
        if (index.column() == Date)
            return DateText(l.billDate);
        return CellText(l, index.column());
    }
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == Date)
            return int(Qt::AlignCenter);
        // Relies on the column order: from Match onward the columns are amounts, while MatName
        // sits between Debt and Match and stays left-aligned.
        if (index.column() == Receive || index.column() == Debt || index.column() >= Match)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The tooltip gives the whole description, which the column may be too narrow to show.
    if (role == Qt::ToolTipRole && index.column() == Script)
        return l.script;
    return QVariant();
}

QVariant LedgerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole) {
        // Listed in the order of the column constants, which serve as the index; a new column
        // needs its title at the same place.
        static const char *const titles[ColumnCount] = {"วันที่", "ที่เอกสาร", "รายการ", "รับ", "ลูกหนี้", "หมวด",
                                                        "ค่าใช้จ่าย", "รวมจ่าย", "เงินสด", "ธนาคาร", "ต้นสังกัด"};
        if (section >= 0 && section < ColumnCount)
            return QString::fromUtf8(titles[section]);
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}
