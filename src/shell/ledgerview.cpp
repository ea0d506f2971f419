#include "ledgerview.h"

#include "printreport.h"

#include "datautil.h"
#include "datfrm.h"
#include "format.h"

#include <QSet>
#include <QSqlQuery>
#include <functional>
#include <map>

namespace {

QString money(Amount a)
{
    return FormatMoney(QString::fromLatin1(kMoneyFormat), a);
}

}  // namespace

namespace {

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
    s.empty = lines.empty();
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
    const QString where = QStringLiteral(" FROM TB_BUDGET WHERE R1ID=? AND R2ID=?");
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT COUNT(*), MIN(RECEIVE), MAX(RECEIVE), MIN(DEBT), MAX(DEBT), MIN(MATCH), "
                                              "MAX(MATCH), MIN(DEBT+MATCH), MAX(DEBT+MATCH), MIN(CASH), MAX(CASH), MIN(BANK), "
                                              "MAX(BANK), MIN(GOVEN), MAX(GOVEN), MAX(CHAR_LENGTH(TRIM(BILLNO))), "
                                              "MAX(CHAR_LENGTH(TRIM(MATNAME)))") + where,
                               {r1, r2});
    if (!q.next() || q.value(0).toInt() == 0)
        return s;
    s.empty = false;
    for (int i = 1; i <= 14; ++i)
        s.amounts.push_back(AmountFromDb(q.value(i)));
    const int billNoLength = q.value(15).toInt(), matNameLength = q.value(16).toInt();
    q.finish();
    auto texts = [&](const char *column, int longest) {
        QStringList out;
        QSqlQuery t = db.OpenQuery(QStringLiteral("SELECT DISTINCT TRIM(%1)").arg(QLatin1String(column)) + where +
                                       QStringLiteral(" AND CHAR_LENGTH(TRIM(%1))+4>=?").arg(QLatin1String(column)),
                                   {r1, r2, longest});
        while (t.next() && out.size() < 40)
            out << t.value(0).toString();
        return out;
    };
    s.billNos = texts("BILLNO", billNoLength);
    s.matNames = texts("MATNAME", matNameLength);
    QSqlQuery d = db.OpenQuery(QStringLiteral("SELECT DISTINCT TRIM(BILLDATE)") + where, {r1, r2});
    while (d.next())
        s.dates << d.value(0).toString();
    return s;
}

Funds ActivityFunds(TDataUtil &db, int level, int id)
{
    Funds f;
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
    return db.HasRows(QStringLiteral("SELECT FIRST 1 1 FROM TB_BUDGET WHERE R1ID=? AND R2ID=0"), {r1});
}

QString BorrowingNote(TDataUtil &db, int r1, int r2)
{
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT R1NM_2, CASH FROM TB_BDDEBT WHERE R1ID_1=? AND R2ID_1=? AND FLAGS=0 ORDER BY ID"),
                               {r1, r2});
    QString lender;
    Amount sum;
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

int EditDialogFor(const LedgerLine &l)
{
    switch (EntryKind(l.flags)) {
    case EntryKind::Receipt:
        return (!l.reserv4.isZero() && l.reserv3 != 0) ? 2 : 1;
    case EntryKind::Payment:
        return 3;
    case EntryKind::BankTransfer:
        return 4;
    case EntryKind::AgencyTransfer:
        return l.reserv1 != 0 ? 6 : 5;
    case EntryKind::ExpenseRefund:
        return 7;
    case EntryKind::LoanRepayment:
        return 8;
    default:
        return 0;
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
    m_lines = std::move(lines);
    m_ids.clear();
    m_dates.clear();
    for (const LedgerLine &l : m_lines) {
        m_ids.push_back(l.id);
        m_dates.push_back(l.billDate);
    }
    m_pageLoaded.assign((m_lines.size() + kPage - 1) / kPage, true);
    endResetModel();
}

void LedgerModel::LoadActivity(TDataUtil &db, int r1, int r2)
{
    std::vector<int> ids;
    std::vector<QString> dates;
    QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, BILLDATE FROM TB_BUDGET WHERE R1ID=? AND R2ID=? ORDER BY BILLDATE ASC, ID ASC"),
                               {r1, r2});
    while (q.next()) {
        ids.push_back(q.value(0).toInt());
        dates.push_back(q.value(1).toString());
    }
    q.finish();
    beginResetModel();
    m_db = &db;
    m_r1 = r1;
    m_r2 = r2;
    m_ids = std::move(ids);
    m_dates = std::move(dates);
    m_lines.assign(m_ids.size(), LedgerLine());
    m_pageLoaded.assign((m_ids.size() + kPage - 1) / kPage, false);
    endResetModel();
}

void LedgerModel::loadPage(size_t page) const
{
    m_pageLoaded[page] = true;
    const size_t first = page * kPage, last = qMin(m_ids.size(), first + kPage) - 1;
    // the page's rows by their place: from the first row's (date, ID) to the last one's
    QSqlQuery q = m_db->OpenQuery(QStringLiteral("SELECT %1 FROM TB_BUDGET WHERE R1ID=? AND R2ID=? AND BILLDATE>=? AND BILLDATE<=? "
                                                 "AND (BILLDATE>? OR ID>=?) AND (BILLDATE<? OR ID<=?) ORDER BY BILLDATE ASC, ID ASC")
                                      .arg(QLatin1String(kLineColumns)),
                                  {m_r1, m_r2, m_dates[first], m_dates[last], m_dates[first], m_ids[first], m_dates[last], m_ids[last]});
    size_t row = first;
    while (q.next()) {
        LedgerLine l = lineAt(q);
        while (row <= last && m_ids[row] != l.id)
            ++row;   // a row gone since the order was read stays empty
        if (row > last)
            break;
        m_lines[row++] = std::move(l);
    }
}

const LedgerLine &LedgerModel::Line(int row) const
{
    const size_t page = size_t(row) / kPage;
    if (!m_pageLoaded[page])
        loadPage(page);
    return m_lines[size_t(row)];
}

void LedgerModel::Clear()
{
    Load({});
}

int LedgerModel::RowOf(int entryId) const
{
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == entryId)
            return int(i);
    return -1;
}

int LedgerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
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
    if (!index.isValid() || index.row() >= int(m_ids.size()))
        return QVariant();
    const LedgerLine *line = nullptr;
    try {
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
        if (index.column() == Receive || index.column() == Debt || index.column() >= Match)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role == Qt::ToolTipRole && index.column() == Script)
        return l.script;
    return QVariant();
}

QVariant LedgerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole) {
        static const char *const titles[ColumnCount] = {"วันที่", "ที่เอกสาร", "รายการ", "รับ", "ลูกหนี้", "หมวด",
                                                        "ค่าใช้จ่าย", "รวมจ่าย", "เงินสด", "ธนาคาร", "ต้นสังกัด"};
        if (section >= 0 && section < ColumnCount)
            return QString::fromUtf8(titles[section]);
    }
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return QVariant();
}
