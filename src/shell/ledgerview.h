#pragma once
// What the main window shows, read without a display: the ledger of one activity (one
// query into memory), its fund balances, the open borrowing note, the per-activity
// report menus, and the texts derived from a ledger row.

#include "amount.h"
#include "posting.h"
#include "reportkinds.h"

#include <QAbstractTableModel>
#include <QString>
#include <vector>

class TDataUtil;
struct YearSettings;

struct LedgerLine {
    int id = 0, r1 = 0, r2 = 0, mcode = 0;
    int reserv1 = 0, reserv2 = 0, reserv3 = 0;
    int tid = 0, flagx = 0, flags = 0;
    QString billNo, billDate, script, matName;
    Amount receive, debt, match, cash, bank, goven, reserv4;

    Amount totalMatch() const { return debt + match; }      // T_MATCH
    Amount balance() const { return cash + bank + goven; }  // P_BALANCE
};

// Every ledger row of the activity, oldest first (BILLDATE, then ID).
std::vector<LedgerLine> LoadLedger(TDataUtil &db, int r1, int r2);

// What the widths of the grid's columns depend on: the dates to measure, the document
// numbers and category names within four characters of the longest, and the smallest
// and largest value of each amount column.
struct LedgerShape {
    int rows = 0;
    QStringList dates;
    QStringList billNos;
    QStringList matNames;
    std::vector<Amount> amounts;   // per amount column (Receive..Goven): min, max
    bool empty = true;
};
// The shape of an activity's ledger from one aggregate query: the row count, the amount
// extremes and every day from the first date to the last (the texts are left to the rows
// as they are read).
LedgerShape ReadLedgerShape(TDataUtil &db, int r1, int r2);
// The same from rows in memory, texts included.
LedgerShape ShapeOf(const std::vector<LedgerLine> &lines);
// Stored balances of a main (level 1) or sub-activity (level 2); zero when missing.
Funds ActivityFunds(TDataUtil &db, int level, int id);
// Whether the main activity has entries of its own (R2ID 0).
bool MainHasOwnEntries(TDataUtil &db, int r1);
// "มียอดยืมจาก <lender> <amount> บ." for an open borrowing of the activity; "" when none.
QString BorrowingNote(TDataUtil &db, int r1, int r2);
// "Bath: " + the entry amount: "1,500.00.-" when whole, "1,500.50" with satang.
QString BathText(Amount reserv4);
// The entry dialog that edits a row (the kind table's, by the row's columns); None for
// kinds edited elsewhere.
EntryDialog EditDialogFor(const LedgerLine &line);
// Why the ledger may not delete a row: a row the guarantee or the state revenue register
// owns hangs on that register's rows and bank movements, which only the register's own
// deletion undoes; "" for any other row.
QString DeleteRefusal(const LedgerLine &line);
// "แก้ไข "เอกสารเลขที่ X"" / "ลบ "เอกสารเลขที่ X"".
QString PopupCaption(const QString &verb, const QString &billNo);

// One item of the per-activity report menus: a caption with a report kind, or a caption
// over sub-items (kind 0).
struct ReportMenuItem {
    QString caption;
    int kind = 0;
    TActivityRef activity;   // the activity an item prints, passed as IDs
    std::vector<ReportMenuItem> children;
};
// The activity items of the register menu (kind R1ID*100+R2ID) or the category menu
// (R1ID*10000+R2ID), leaving out the state-revenue and guarantee activities; each item
// carries its activity's IDs, which the report takes over the kind's encoding.
std::vector<ReportMenuItem> ActivityReportItems(TDataUtil &db, const YearSettings &settings, bool categoryMenu);

// The ledger grid: columns วันที่, ที่เอกสาร, รายการ, รับ, ลูกหนี้, หมวด, ค่าใช้จ่าย, รวมจ่าย,
// เงินสด, ธนาคาร, ต้นสังกัด; texts are made when a cell is painted.
class LedgerModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Date, BillNo, Script, Receive, Debt, MatName, Match, TotalMatch, Cash, Bank, Goven, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;
    void Load(std::vector<LedgerLine> lines);
    // The activity's ledger read as the grid needs it: the number of rows at once (given,
    // or counted when -1), the rows themselves a page at a time when first shown, each
    // page read by its place in the order (BILLDATE, ID) or from the key of a page
    // already read beside it.
    void LoadActivity(TDataUtil &db, int r1, int r2, int rows = -1);
    void Clear();
    const LedgerLine &Line(int row) const;
    int RowOf(int entryId) const;   // -1 when not listed

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString CellText(const LedgerLine &line, int column);
    // A date key as the grid shows it (a damaged key as it is stored).
    static QString DateText(const QString &key);
    static QString MoneyText(Amount a);

signals:
    // Rows read from the database for the first time (the window widens its columns to
    // their texts).
    void rowsRead(int first, int last) const;

private:
    static constexpr int kPage = 128;
    void loadPage(size_t page) const;
    std::vector<LedgerLine> readRows(bool ascending, const QString &after, const QVariantList &keys, int count,
                                     int skip) const;

    // where the rows are read from a page at a time (none when loaded whole)
    TDataUtil *m_db = nullptr;
    int m_r1 = 0, m_r2 = 0;
    int m_rows = 0;
    mutable std::vector<std::vector<LedgerLine>> m_pages;   // empty until read
};
