#include "ledgerview.h"

#include "printreport.h"

#include "datautil.h"
#include "datfrm.h"
#include "format.h"

#include <QSqlQuery>
#include <functional>
#include <map>

namespace {

QString money(Amount a)
{
    return FormatMoney(QString::fromLatin1(kMoneyFormat), a);
}

}  // namespace

std::vector<LedgerLine> LoadLedger(TDataUtil &db, int r1, int r2)
{
    std::vector<LedgerLine> lines;
    QSqlQuery q = db.OpenQuery(QStringLiteral(
                                   "SELECT ID, R1ID, R2ID, BILLNO, BILLDATE, SCRIPT, RECEIVE, DEBT, MCODE, MATCH, CASH, BANK, GOVEN, "
                                   "RESERV1, RESERV2, RESERV3, RESERV4, MATNAME, TID, FLAGX, FLAGS FROM TB_BUDGET "
                                   "WHERE R1ID=? AND R2ID=? ORDER BY BILLDATE ASC, ID ASC"),
                               {r1, r2});
    while (q.next()) {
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
        lines.push_back(std::move(l));
    }
    return lines;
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
    m_lines = std::move(lines);
    endResetModel();
}

void LedgerModel::Clear()
{
    Load({});
}

int LedgerModel::RowOf(int entryId) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].id == entryId)
            return int(i);
    return -1;
}

int LedgerModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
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

QVariant LedgerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_lines.size()))
        return QVariant();
    const LedgerLine &l = m_lines[size_t(index.row())];
    if (role == Qt::DisplayRole) {
        if (index.column() == Date) {
            try {
                return CellText(l, Date);
            } catch (const std::exception &) {
                return l.billDate;   // a damaged date key is shown as it is stored
            }
        }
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
