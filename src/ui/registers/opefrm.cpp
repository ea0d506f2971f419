/*
 * Shows a modal dialog of opening balances in five table tabs: one budget row per activity, plus
 * lists of revenue, guarantees, loans and deposits. Loading writes the stored entries into the
 * tables as text, and saving reads that text back into an OpeningData, so between the two the
 * cells are the working copy. Each edit goes through one cell handler, which refuses bad picks and
 * carries the sums of the revenue, guarantee and deposit lists into the budget tab. The handler's
 * own writes would trigger it again, so m_filling is raised around every write to the tables.
 * Saving happens only after a confirmation, and the dialog closes only when the save succeeds.
 */
#include "opefrm.h"

#include "cyclewidgets.h"
#include "dateedit.h"
#include "datfrm.h"
#include "format.h"
#include "masterfrm.h"
#include "prompt.h"
#include "uihelpers.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

// The values serve as the position of the page in m_tabs and as the index into m_grids and the
// per-tab column tables below, so a new or moved tab means changing all of them together.
enum Tab { Budget, Revenue, Guarantee, Loan, Deposit };

// A pick-list cell: a drop-down of "<ID>..<name>" items.
class PickDelegate : public QStyledItemDelegate {
public:
    // Takes a function instead of a finished list, so the items are fetched anew for each editor
    // that opens.
    PickDelegate(std::function<QStringList()> items, QObject *parent) : QStyledItemDelegate(parent), m_items(std::move(items)) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        // The blank first item lets the user empty the cell again, and it is what setEditorData
        // falls back to.
        box->addItem(QString());
        box->addItems(m_items());
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        // findText gives -1 for text that is not in the list, and qMax turns that into index 0,
        // the blank item.
        box->setCurrentIndex(qMax(0, box->findText(index.data().toString())));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }

private:
    std::function<QStringList()> m_items;
};

// A date cell: the Buddhist-era date input over the cell, "DD/MM/YYYY" written back.
class DateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return new TDateEdit(parent);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        const QDate d = Opening::GridTextToDate(index.data().toString());
        // A cell that is empty or holds no valid date opens on today's date.
        static_cast<TDateEdit *>(editor)->setDate(d.isValid() ? d : QDate::currentDate());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, TDateEdit::FormatBE(static_cast<TDateEdit *>(editor)->date()));
    }
};

// Finds the full "<ID>..<name>" text for a stored ID, so that the cell holds exactly what the
// drop-down offers and ItemID can get the ID back. With "3..A" and "7..B", ID 7 gives "7..B"; an
// ID not in the list gives an empty string.
QString itemFor(const QStringList &items, int id)
{
    for (const QString &item : items)
        if (ItemID(item) == id)
            return item;
    return QString();
}

// Zero becomes a blank cell rather than a formatted zero. This matters beyond looks: budgetChanged
// takes any non-blank amount as something entered.
QString money(Amount a)
{
    return a.isZero() ? QString() : FormatMoney(QString::fromLatin1(kMoneyFormat), a);
}

// An invalid date becomes a blank cell.
QString gridDate(const QDate &d)
{
    return d.isValid() ? TDateEdit::FormatBE(d) : QString();
}

// Shown by cellChanged when a pick column receives text that is not in the item form.
const char *const kPickOnly = "เป็นคอลัมน์ที่ต้องเลือกจากรายการให้เลือก ไม่สามารถพิมพ์ข้อมูลใส่เองได้";

}  // namespace

// Builds the widgets first, then loads, since load writes into the grids and the header inputs.
TOpeFrm::TOpeFrm(TDatFrm &dat, QWidget *parent) : QDialog(parent), m_dat(dat), m_ope(dat)
{
    PrepareDialog(this, QStringLiteral("รายการเปิดบัญชี"));
    setObjectName(QStringLiteral("OpeFrm"));
    resize(900, 600);
    auto *outer = new QVBoxLayout(this);

    const DocumentHeader header = AddDocumentHeader(this, QStringLiteral("รายละเอียดบันทึกรายการเปิดบัญชี .-"));
    m_edit1 = header.edit1;
    m_date1 = header.date1;
    m_edit2 = header.edit2;
    m_button3 = new QPushButton(header.panel);
    m_button3->setObjectName(QStringLiteral("SpeedButton3"));
    header.layout->addWidget(m_button3, 0, 5);
    outer->addWidget(header.panel);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    const char *names[] = {"OGrid", "RGrid", "IGrid", "WGrid", "VGrid"};
    const QStringList titles[] = {
        {"#", "กิจกรรม/กิจกรรมย่อย", "เงินสด", "ธนาคาร", "จากบัญชีธนาคาร", "ฝากต้นสังกัด"},
        {"วันที่", "ที่เอกสาร", "ประเภทรายได้", "คำอธิบาย", "จำนวนเงิน", "บัญชีธนาคาร"},
        {"วันที่", "ที่เอกสาร", "เจ้าของสัญญา", "จำนวนเงิน", "วันครบอายุ", "ประเภท", "สถานะ"},
        {"วันที่", "เลขเอกสาร", "ชื่อผู้ยืม", "จำนวนเงิน", "กิจกรรม", "กิจกรรมย่อย"},
        {"วันที่", "ที่เอกสาร", "รายละเอียด", "จำนวนเงิน", "ประเภท", "กิจกรรม", "กิจกรรมย่อย"}};
    const QStringList tabTitles{"ทะเบียนคุมงบประมาณ", "เงินรายได้แผ่นดิน", "เงินประกันสัญญา", "ลูกหนี้เงินยืม", "เงินฝากต้นสังกัด"};
    for (int t = 0; t < 5; ++t) {
        QTableWidget *grid = AddGridTab(m_tabs, names[t], tabTitles[t], titles[t]);
        grid->installEventFilter(this);
        // The delete menu is for the four lists only; the budget rows are the activities
        // themselves and are not deleted here.
        if (t != Budget)
            grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The signal carries only row and column, so the lambda adds the grid it came from.
        connect(grid, &QTableWidget::cellChanged, this, [this, grid](int r, int c) { cellChanged(grid, r, c); });
        connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint &pos) {
            const int row = grid->rowAt(pos.y());
            // rowAt gives -1 below the last row. A row without a document number gets no menu, as
            // the menu text and the question name the row by that number.
            if (row < 0 || cell(grid, row, 1).isEmpty())
                return;
            QMenu menu;
            menu.addAction(QStringLiteral("ลบ \"เอกสารเลขที่ %1\"").arg(cell(grid, row, 1)), this, [this, grid, row] { DeleteRow(grid, row); });
            // The position arrives in viewport coordinates, not those of the whole grid with its
            // headers, so it is mapped from the viewport.
            menu.exec(grid->viewport()->mapToGlobal(pos));
        });
        m_grids[t] = grid;
        // The column of each tab that takes up the spare width: the name or description text.
        static const int textColumn[] = {OName, 3, 2, 2, 2};
        grid->horizontalHeader()->setSectionResizeMode(textColumn[t], QHeaderView::Stretch);
    }
    auto banks = [this] { return m_ope.BankItems(); };
    auto mains = [this] { return m_ope.MainItems(); };
    auto subs = [this] { return m_ope.SubItems(); };
    auto pick = [this](int tab, int column, std::function<QStringList()> items) {
        // The view does not take ownership of a column delegate, so the dialog is made its parent
        // and deletes it.
        m_grids[tab]->setItemDelegateForColumn(column, new PickDelegate(std::move(items), this));
    };
    auto date = [this](int tab, int column) { m_grids[tab]->setItemDelegateForColumn(column, new DateDelegate(this)); };
    pick(Budget, OAccount, banks);
    date(Revenue, 0);
    pick(Revenue, 2, [this] { return m_ope.RevenueTypeItems(); });
    pick(Revenue, 5, banks);
    date(Guarantee, 0);
    date(Guarantee, 4);
    pick(Guarantee, 5, [] { return Opening::GuaranteeKindItems(); });
    pick(Guarantee, 6, [] { return Opening::GuaranteeStatusItems(); });
    date(Loan, 0);
    pick(Loan, 4, mains);
    pick(Loan, 5, subs);
    date(Deposit, 0);
    pick(Deposit, 4, [] { return Opening::DepositKindItems(); });
    pick(Deposit, 5, mains);
    pick(Deposit, 6, subs);
    outer->addWidget(m_tabs, 1);

    auto *bar = new QHBoxLayout;
    m_hint = new QLabel(QStringLiteral("(กดแป้นลูกศรลงเพื่อเพิ่มบรรทัดในตาราง, คลิกบรรทัดที่ต้องการลบแล้วคลิกขวา)"), this);
    bar->addWidget(m_hint);
    bar->addStretch(1);
    QPushButton *save = AddBarButton(this, bar, "SpeedButton1", 3, QStringLiteral("บันทึก"));
    QPushButton *cancel = AddBarButton(this, bar, "SpeedButton2", 2, QStringLiteral("ยกเลิก"));
    outer->addLayout(bar);

    connect(save, &QPushButton::clicked, this, &TOpeFrm::SpeedButton1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_button3, &QPushButton::clicked, this, &TOpeFrm::SpeedButton3Click);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TOpeFrm::tabChanged);
    // textEdited fires only for typing, not for setText, so load can fill the number without
    // rebuilding the description.
    connect(m_edit1, &QLineEdit::textEdited, this, &TOpeFrm::rebuildScript);
    connect(m_date1, &TDateEdit::dateChanged, this, &TOpeFrm::rebuildScript);
    EnterMovesFocus(this);
    Guarded(this, [this] { load(); });
    // The first tab became current before the signal was connected, so its button caption and hint
    // are set by hand.
    tabChanged(0);
}

QTableWidget *TOpeFrm::Grid(int tab) const
{
    return m_grids[tab];
}

// A cell that was never filled has no item at all; it reads as an empty string, the same as a
// blank one. Surrounding spaces are dropped.
QString TOpeFrm::cell(const QTableWidget *grid, int row, int column) const
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// Creates the item when the cell has none. Changing the text, alignment or flags can emit
// cellChanged, so callers keep m_filling set around it. readOnly only takes editing away: a later
// call with false leaves a read-only cell read-only, which is why the totals can rewrite such
// cells without passing it.
void TOpeFrm::setCell(QTableWidget *grid, int row, int column, const QString &text, bool readOnly)
{
    QTableWidgetItem *item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    item->setText(text);
    // Amount columns per tab, shown right-aligned. The -1 entries only pad the rows to three and
    // match no column.
    static const int amountColumns[][3] = {{OCash, OBank, OGoven}, {4, -1, -1}, {3, -1, -1}, {3, -1, -1}, {3, -1, -1}};
    const int tab = m_tabs->indexOf(grid);
    if (tab >= 0 && std::find(std::begin(amountColumns[tab]), std::end(amountColumns[tab]), column) != std::end(amountColumns[tab]))
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (readOnly)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
}

// Looks up the budget row by the text of its key cell: r1 = 5 and r2 = 0 look for "5:0". Gives -1
// when there is no such row, which callers must check before writing.
int TOpeFrm::BudgetRowOf(int r1, int r2) const
{
    const QString key = QStringLiteral("%1:%2").arg(r1).arg(r2);
    for (int r = 0; r < m_grids[Budget]->rowCount(); ++r)
        if (cell(m_grids[Budget], r, OKey) == key)
            return r;
    return -1;
}

// Replaces the description with one made from the number and date, including one the user typed
// over. It also runs when code changes the date, which is why load writes the stored description
// after setting the date.
void TOpeFrm::rebuildScript()
{
    m_edit2->setText(Opening::Description(m_edit1->text().trimmed(), m_date1->date()));
}

// Replaces the contents of all grids and the header with the stored entries. m_filling stays set
// throughout, so stored values are not checked or summed as if they had just been typed.
void TOpeFrm::load()
{
    m_filling = true;
    const OpeningData d = m_ope.Load();
    for (QTableWidget *g : m_grids)
        g->setRowCount(0);
    // Read once for all rows, as itemFor searches them for every row.
    const QStringList banks = m_ope.BankItems(), types = m_ope.RevenueTypeItems(), mains = m_ope.MainItems(),
                      subs = m_ope.SubItems();
    QTableWidget *o = m_grids[Budget];
    for (const OpeningBudgetRow &b : d.budget) {
        const int r = o->rowCount();
        o->insertRow(r);
        setCell(o, r, OKey, b.key(), true);
        setCell(o, r, OName, b.name, true);
        setCell(o, r, OCash, money(b.cash));
        setCell(o, r, OBank, money(b.bank));
        setCell(o, r, OAccount, b.bankId ? itemFor(banks, b.bankId) : QString());
        setCell(o, r, OGoven, money(b.goven), true);
    }
    auto addRow = [this](Tab tab, int id, const QStringList &cells) {
        QTableWidget *g = m_grids[tab];
        const int r = g->rowCount();
        g->insertRow(r);
        for (int c = 0; c < cells.size(); ++c)
            setCell(g, r, c, cells[c]);
        // The record's ID travels unseen on the first cell, and Gathered reads it back from there.
        // So cells must hold at least one string, or the row would have no item in column 0.
        g->item(r, 0)->setData(Qt::UserRole, id);
    };
    for (const OpeningRevenueRow &x : d.revenue) {
        addRow(Revenue, x.id, {gridDate(x.date), x.billNo, itemFor(types, x.typeId), x.script, money(x.amount),
                               x.bankId ? itemFor(banks, x.bankId) : QString()});
        // addRow appends, so the last row is the one just added. The flag has no column of its own
        // and sits beside the ID under the next role.
        m_grids[Revenue]->item(m_grids[Revenue]->rowCount() - 1, 0)->setData(Qt::UserRole + 1, x.carriedBank);
    }
    for (const OpeningGuaranteeRow &x : d.guarantees)
        addRow(Guarantee, x.id, {gridDate(x.date), x.billNo, x.owner, money(x.amount), gridDate(x.endDate),
                                 QStringLiteral("%1..%2").arg(x.kind).arg(Opening::GuaranteeKindLabel(x.kind)),
                                 QStringLiteral("%1..%2").arg(x.status).arg(Opening::GuaranteeStatusLabel(x.status))});
    for (const OpeningLoanRow &x : d.loans)
        addRow(Loan, x.id, {gridDate(x.date), x.billNo, x.borrower, money(x.amount), itemFor(mains, x.r1), x.r2 ? itemFor(subs, x.r2) : QString()});
    for (const OpeningDepositRow &x : d.deposits)
        addRow(Deposit, x.id, {gridDate(x.date), x.billNo, x.script, money(x.amount),
                               QStringLiteral("%1..%2").arg(x.kind).arg(Opening::DepositKindLabel(x.kind)), itemFor(mains, x.r1),
                               x.r2 ? itemFor(subs, x.r2) : QString()});
    // An empty list still gets one blank row with ID 0, so there is a line to type in.
    for (int t = Revenue; t <= Deposit; ++t)
        if (m_grids[t]->rowCount() == 0)
            addRow(Tab(t), 0, {QString()});
    m_edit1->setText(d.header.billNo);
    m_date1->setDate(d.header.date);
    m_edit2->setText(d.header.script);   // last, so the stored text stays
    m_filling = false;
    stretch();
}

// Reads the grids back into the structure that load started from, for saving and also for the
// running totals. Blank rows are not filtered out here, so whatever receives the data also gets
// those.
OpeningData TOpeFrm::Gathered() const
{
    OpeningData d;
    d.header = {m_edit1->text().trimmed(), m_date1->date(), m_edit2->text().trimmed()};
    const QTableWidget *o = m_grids[Budget];
    for (int r = 0; r < o->rowCount(); ++r) {
        OpeningBudgetRow b;
        // Undoes the key text: "12:-1" gives r1 = 12 and r2 = -1. value() returns an empty string
        // for a missing part, which becomes 0.
        const QStringList key = cell(o, r, OKey).split(QLatin1Char(':'));
        b.r1 = key.value(0).toInt();
        b.r2 = key.value(1).toInt();
        b.name = cell(o, r, OName);
        b.cash = TextToAmount(cell(o, r, OCash));
        b.bank = TextToAmount(cell(o, r, OBank));
        b.goven = TextToAmount(cell(o, r, OGoven));
        b.bankId = ItemID(cell(o, r, OAccount));
        d.budget.push_back(b);
    }
    // A row inserted without items has no first cell; it counts as ID 0, the same as the blank row
    // load adds.
    auto idOf = [](const QTableWidget *g, int r) { return g->item(r, 0) ? g->item(r, 0)->data(Qt::UserRole).toInt() : 0; };
    auto dateOf = [this](const QTableWidget *g, int r, int c) { return Opening::GridTextToDate(cell(g, r, c)); };
    const QTableWidget *g = m_grids[Revenue];
    for (int r = 0; r < g->rowCount(); ++r)
        d.revenue.push_back({idOf(g, r), dateOf(g, r, 0), cell(g, r, 1), ItemID(cell(g, r, 2)), cell(g, r, 3),
                             TextToAmount(cell(g, r, 4)), ItemID(cell(g, r, 5)),
                             g->item(r, 0) && g->item(r, 0)->data(Qt::UserRole + 1).toBool()});
    g = m_grids[Guarantee];
    for (int r = 0; r < g->rowCount(); ++r)
        d.guarantees.push_back({idOf(g, r), dateOf(g, r, 0), cell(g, r, 1), cell(g, r, 2), TextToAmount(cell(g, r, 3)), dateOf(g, r, 4),
                                ItemID(cell(g, r, 5)), ItemID(cell(g, r, 6))});
    g = m_grids[Loan];
    for (int r = 0; r < g->rowCount(); ++r)
        d.loans.push_back({idOf(g, r), dateOf(g, r, 0), cell(g, r, 1), cell(g, r, 2), TextToAmount(cell(g, r, 3)), ItemID(cell(g, r, 4)),
                           ItemID(cell(g, r, 5))});
    g = m_grids[Deposit];
    for (int r = 0; r < g->rowCount(); ++r)
        d.deposits.push_back({idOf(g, r), dateOf(g, r, 0), cell(g, r, 1), cell(g, r, 2), TextToAmount(cell(g, r, 3)), ItemID(cell(g, r, 4)),
                              ItemID(cell(g, r, 5)), ItemID(cell(g, r, 6))});
    return d;
}

// Handles every cell edit. Changes made by code while m_filling is set return at once, which keeps
// load and the handlers below from calling back into here.
void TOpeFrm::cellChanged(QTableWidget *grid, int row, int column)
{
    if (m_filling)
        return;
    m_filling = true;
    const int tab = m_tabs->indexOf(grid);
    // The drop-down columns checked for typed text. The budget tab's list is empty, so its account
    // column is not checked here.
    static const std::vector<int> pickColumns[] = {{}, {2, 5}, {5, 6}, {4, 5}, {4, 5, 6}};
    const QString text = cell(grid, row, column);
    bool ok = true;
    // A picked item contains "..", as in "3..Name". Text without it, such as "Name", is refused
    // and the cell is blanked and made current again; a blank cell is allowed.
    if (std::find(pickColumns[tab].begin(), pickColumns[tab].end(), column) != pickColumns[tab].end() && !text.isEmpty()
        && !text.contains(QLatin1String(".."))) {
        Prompts().Error(this, QString::fromUtf8(kPickOnly));
        setCell(grid, row, column, QString());
        grid->setCurrentCell(row, column);
        ok = false;
    }
    if (ok) {
        switch (tab) {
        case Budget: budgetChanged(row, column); break;
        case Revenue: revenueTotals(); break;
        case Guarantee: guaranteeTotals(); break;
        // Loans have no sum carried to the budget tab, so only the activity pair is checked.
        case Loan:
            if (column == 4 || column == 5)
                pairChanged(grid, row, 4);
            break;
        // The pair comes first: pairChanged may blank the activity cells, and the totals must be
        // summed over what is left.
        case Deposit:
            if (column == 5 || column == 6)
                pairChanged(grid, row, 5);
            depositTotals();
            break;
        }
    }
    m_filling = false;
}

// Refuses entries on budget rows that must be filled elsewhere. Runs with m_filling set, so
// blanking cells does not start another check.
void TOpeFrm::budgetChanged(int row, int column)
{
    QTableWidget *o = m_grids[Budget];
    if (column < OCash)
        return;
    const QStringList key = cell(o, row, OKey).split(QLatin1Char(':'));
    const int r1 = key.value(0).toInt(), r2 = key.value(1).toInt();
    const QString name = cell(o, row, OName);
    // Looks at all three input cells of the row, not just the changed one. OGoven is left out
    // because it is computed, not typed.
    const bool typed = !cell(o, row, OCash).isEmpty() || !cell(o, row, OBank).isEmpty() || !cell(o, row, OAccount).isEmpty();
    auto clear = [&] {
        for (int c : {OCash, OBank, OAccount})
            setCell(o, row, c, QString());
    };
    // Comes before the general check because only the account is blanked here; the cash and bank
    // sums that revenueTotals put on this row stay.
    if (column == OAccount && r1 == m_dat.Settings.Reward && !cell(o, row, OAccount).isEmpty()) {
        Prompts().Error(this, QStringLiteral("รายการเงินได้แผ่นดินควรบันทึกบัญชีธนาคารในแท๊ปของเงินรายได้แผ่นดิน"));
        setCell(o, row, OAccount, QString());
        return;
    }
    if (!typed)
        return;
    // r2 = -1 marks a main activity whose amounts belong on its sub-activity rows. Cash typed on
    // the row "4:-1" is refused and blanked, while "4:2" takes it unless activity 4 is one of the
    // two below.
    if (r2 == -1) {
        Prompts().Error(this, QStringLiteral("รายการ \"%1\" เป็นรายการหลัก ควรบันทึกข้อมูลในรายการย่อย").arg(name));
        clear();
    } else if (r1 == m_dat.Settings.Insure || r1 == m_dat.Settings.Reward) {
        Prompts().Error(this, QStringLiteral("รายการเปิดบัญชีของ \"%1\" ควรใช้แท๊ปรายการเฉพาะของรายการนั้น").arg(name));
        clear();
    }
}

// Checks a main activity and its sub-activity, which must sit in neighbouring columns: 4 and 5 for
// loans, 5 and 6 for deposits. A sub-activity without a main one is blanked. If the main activity
// has no sub-activities, both cells are blanked so the user picks the pair again. A main activity
// alone is accepted.
void TOpeFrm::pairChanged(QTableWidget *grid, int row, int mainColumn)
{
    const QString main = cell(grid, row, mainColumn), sub = cell(grid, row, mainColumn + 1);
    if (main.isEmpty()) {
        if (!sub.isEmpty()) {
            Prompts().Error(this, QStringLiteral("ยังไม่ได้เลือกกิจกรรมหลัก ให้เลือกกิจกรรมหลักก่อน"));
            setCell(grid, row, mainColumn + 1, QString());
        }
        return;
    }
    if (!sub.isEmpty() && !m_ope.HasSubActivities(ItemID(main))) {
        Prompts().Error(this, QStringLiteral("กิจกรรม \"%1\" ไม่มีกิจกรรมย่อยในทะเบียน ไม่สามารถกำหนดกิจกรรมย่อยได้").arg(ItemName(main)));
        setCell(grid, row, mainColumn, QString());
        setCell(grid, row, mainColumn + 1, QString());
    }
}

// Sums the whole revenue grid again, rather than adjusting by the changed row, and puts cash and
// bank on the Reward activity's row. A zero sum leaves the cell blank. Nothing is written when the
// budget has no row with that key and r2 = 0.
void TOpeFrm::revenueTotals()
{
    const Funds f = m_ope.RevenueFunds(Gathered().revenue);
    const int row = BudgetRowOf(m_dat.Settings.Reward, 0);
    if (row < 0)
        return;
    setCell(m_grids[Budget], row, OCash, money(f.cash));
    setCell(m_grids[Budget], row, OBank, money(f.bank));
}

// Works like revenueTotals for the Insure activity, but its sums go to the cash and OGoven
// columns; the bank cell is not touched.
void TOpeFrm::guaranteeTotals()
{
    const Funds f = m_ope.GuaranteeFunds(Gathered().guarantees);
    const int row = BudgetRowOf(m_dat.Settings.Insure, 0);
    if (row < 0)
        return;
    setCell(m_grids[Budget], row, OCash, money(f.cash));
    setCell(m_grids[Budget], row, OGoven, money(f.goven));
}

// First rewrites the typed amounts in the money format, leaving blank ones blank, then carries the
// sums to the budget tab. Unlike the other two, it has a total per activity pair, so several
// budget rows may change.
void TOpeFrm::depositTotals()
{
    QTableWidget *v = m_grids[Deposit];
    for (int r = 0; r < v->rowCount(); ++r)
        if (!cell(v, r, 3).isEmpty())
            setCell(v, r, 3, FormatMoney(QString::fromLatin1(kMoneyFormat), TextToAmount(cell(v, r, 3))));
    for (const auto &[key, total] : m_ope.DepositTotals(Gathered().deposits)) {
        const int row = BudgetRowOf(key.first, key.second);
        // A pair without a budget row is skipped.
        if (row >= 0)
            setCell(m_grids[Budget], row, OGoven, money(total), true);
    }
}

// Asks first, then removes the row from the grid only; the stored entries are not touched until
// the user saves.
void TOpeFrm::DeleteRow(QTableWidget *grid, int row)
{
    const QString item = QStringLiteral("ลบ \"เอกสารเลขที่ %1\"").arg(cell(grid, row, 1));
    if (!Prompts().Ask(this, QStringLiteral("ยืนยัน") + item + QStringLiteral(" ใช่หรือไม่ ?")))
        return;
    grid->removeRow(row);
    // Keeps at least one line to type in, as load does. The new row has no items, so it reads as
    // blank with ID 0.
    if (grid->rowCount() == 0)
        grid->insertRow(0);
    // Removing a row does not emit cellChanged, so the totals are redone here. The flag stops
    // their writes from re-entering cellChanged.
    m_filling = true;
    const int tab = m_tabs->indexOf(grid);
    if (tab == Revenue)
        revenueTotals();
    else if (tab == Guarantee)
        guaranteeTotals();
    else if (tab == Deposit)
        depositTotals();
    m_filling = false;
}

// Fits the extra button and the hint to the tab. The button opens the bank list on the budget tab
// and the revenue types on the revenue tab, matching SpeedButton3Click. The hint on adding and
// deleting lines is hidden for the budget, whose rows are fixed.
void TOpeFrm::tabChanged(int tab)
{
    m_button3->setVisible(tab == Budget || tab == Revenue);
    m_button3->setText(tab == Revenue ? QStringLiteral("เพิ่ม/ลบรายได้แผ่นดิน") : QStringLiteral("เพิ่ม/ลบบัญชีธนาคาร"));
    m_hint->setVisible(tab != Budget);
    stretch();
}

void TOpeFrm::SpeedButton3Click()
{
    // the pick lists read the tables each time they open, so they follow at once
    if (m_tabs->currentIndex() == Revenue)
        OpenCategoryList(this, m_dat, 2);
    else
        OpenBankList(this, m_dat);
}

// Asks, saves, and closes only on success. When Guarded reports failure or the save is refused,
// the dialog stays open with the entries as typed.
void TOpeFrm::SpeedButton1Click()
{
    if (!Prompts().Ask(this, OpeningEntries::SaveQuestion()))
        return;
    SaveResult r;
    if (!Guarded(this, [&] { r = m_ope.Save(Gathered()); }))
        return;
    if (!r.ok) {
        Prompts().Error(this, r.refusal.message);
        // Brings up the tab the refusal is about: Borrower leads to the loans, BillNo to the
        // deposits, and any other field to the budget.
        m_tabs->setCurrentIndex(r.refusal.field == Field::Borrower ? Loan : r.refusal.field == Field::BillNo ? Deposit : Budget);
        m_tabs->currentWidget()->setFocus();
        return;
    }
    Prompts().Info(this, OpeningEntries::SavedMessage());
    accept();
}

// Lets GridRowKeys handle key presses on the four lists, such as the down arrow that adds a line.
// A key it handled is swallowed, so the grid does not act on it as well. The budget grid is left
// out because its rows are fixed.
bool TOpeFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        for (int t = Revenue; t <= Deposit; ++t)
            if (watched == m_grids[t] && GridRowKeys(m_grids[t], static_cast<QKeyEvent *>(event)->key()))
                return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Fits the columns of all grids to their text. Run after loading and on each tab change, so edited
// cells are fitted the next time a tab is opened.
void TOpeFrm::stretch()
{
    for (QTableWidget *g : m_grids)
        g->resizeColumnsToContents();
}

// Blocks until the dialog closes. The dialog keeps a reference to dat, which must live that long;
// whether the user saved is not reported back.
void OpenOpeningEntries(QWidget *parent, TDatFrm &dat)
{
    TOpeFrm f(dat, parent);
    f.exec();
}
