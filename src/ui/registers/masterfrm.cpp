/*
 * Provides a common list-and-edit dialog and three forms built on it, for activities, bank
 * accounts and categories. TMasterFrm owns the grid, the edit page and the buttons, and switches
 * between ListMode and EditMode. A derived form supplies the data side through FillRows(),
 * LoadRow(), Write(), RowName() and Remove(). Its constructor must call AddEdit() and SetColumns()
 * before Reload() and SetMode(), because rows are aligned by the columns set and inputs are
 * addressed by the order in which they were added.
 */
#include "masterfrm.h"

#include "datfrm.h"
#include "dberror.h"
#include "format.h"
#include "prompt.h"
#include "uihelpers.h"

#include <QGridLayout>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Amounts in the lists: two decimals with separators, 0.00 for zero.
QString gridMoney(Amount a)
{
    if (a.isZero())
        return QStringLiteral("0.00");
    // The amount is formatted without its sign and the minus is put in front by hand, so -1234.5
    // shows as -1,234.50.
    const QString text = FormatMoney(QString::fromLatin1(kMoneyFormat), a.abs());
    return a.isNegative() ? QLatin1Char('-') + text : text;
}

}  // namespace

// ---- the common frame ------------------------------------------------------

TMasterFrm::TMasterFrm(TDatFrm &dat, QWidget *parent) : QDialog(parent), m_dat(dat)
{
    // The list is not filled here: a virtual call from this constructor would not reach the
    // derived FillRows(). Each derived constructor does it once its inputs and columns are set.
    PrepareDialog(this, QString());
    auto *outer = new QVBoxLayout(this);

    m_header = new TPanel(QStringLiteral("กิจกรรมย่อยในกิจกรรม .-"), 2, this);
    m_header->setObjectName(QStringLiteral("Panel1"));
    // Stays hidden unless TRegFrm lists the sub-activities of one activity.
    m_header->hide();
    outer->addWidget(m_header);

    m_pages = new QStackedWidget(this);
    m_listPage = new TPanel(QString(), 1, m_pages);
    m_listPage->setObjectName(QStringLiteral("ListPage"));
    auto *ll = new QVBoxLayout(m_listPage);
    ll->setContentsMargins(6, m_listPage->titleHeight() + 6, 6, 6);
    m_grid = new QTableView(m_listPage);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->setAlternatingRowColors(true);
    m_model = new QStandardItemModel(this);
    m_grid->setModel(m_model);
    ll->addWidget(m_grid);
    m_pages->addWidget(m_listPage);

    m_editPage = new TPanel(QStringLiteral("เพิ่ม/แก้ไขข้อมูล"), 0, m_pages);
    m_editPage->setObjectName(QStringLiteral("EditPage"));
    auto *el = new QVBoxLayout(m_editPage);
    el->setContentsMargins(16, m_editPage->titleHeight() + 14, 16, 10);
    m_editGrid = new QGridLayout;
    m_editGrid->setColumnStretch(1, 1);
    el->addLayout(m_editGrid);
    el->addStretch();
    m_pages->addWidget(m_editPage);
    outer->addWidget(m_pages, 1);

    auto *bar = new QHBoxLayout;
    m_btn1 = new QPushButton(this);
    m_btn1->setObjectName(QStringLiteral("BitBtn1"));
    m_btn2 = new QPushButton(this);
    m_btn2->setObjectName(QStringLiteral("BitBtn2"));
    m_btn3 = new QPushButton(QStringLiteral("ยกเลิก"), this);
    m_btn3->setObjectName(QStringLiteral("BitBtn3"));
    m_btn3->setToolTip(QStringLiteral("ปิดหน้าต่าง"));
    SetButtonIcon(34, m_btn3);
    // Without this, Qt would make the buttons automatic defaults of the dialog, and Enter in an
    // input could press one of them.
    for (QPushButton *b : {m_btn1, m_btn2, m_btn3})
        b->setAutoDefault(false);
    bar->addWidget(m_btn1);
    bar->addWidget(m_btn2);
    bar->addStretch();
    bar->addWidget(m_btn3);
    outer->addLayout(bar);

    connect(m_btn1, &QPushButton::clicked, this, &TMasterFrm::BitBtn1Click);
    connect(m_btn2, &QPushButton::clicked, this, &TMasterFrm::BitBtn2Click);
    connect(m_btn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableView::doubleClicked, this, &TMasterFrm::OpenCurrentRow);
    resize(720, 460);
}

// Adds one labelled line to the edit page. The order of the calls fixes the index in m_inputs by
// which the derived forms read and fill the inputs. labelOut and bahtOut may be null; bahtOut is
// written for amounts only.
QLineEdit *TMasterFrm::AddEdit(const char *name, const QString &label, bool amount, Field field, QLabel **labelOut,
                               QLabel **bahtOut)
{
    auto *l = new QLabel(label, m_editPage);
    auto *e = new QLineEdit(m_editPage);
    e->setObjectName(QLatin1String(name));
    l->setBuddy(e);
    m_editGrid->addWidget(l, m_editRows, 0);
    if (amount) {
        e->setAlignment(Qt::AlignRight);
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("999,999,999,999.99")) + 16);
        auto *row = new QHBoxLayout;
        row->addWidget(e);
        auto *baht = new QLabel(QStringLiteral("บาท"), m_editPage);
        row->addWidget(baht);
        row->addStretch();
        m_editGrid->addLayout(row, m_editRows, 1);
        if (bahtOut)
            *bahtOut = baht;
    } else {
        m_editGrid->addWidget(e, m_editRows, 1);
    }
    if (labelOut)
        *labelOut = l;
    ++m_editRows;
    m_inputs.push_back(e);
    // Lets ShowRefusal() find the input of a refused field. Two inputs with the same field would
    // leave just the later one in the map.
    m_fieldInputs[field] = e;
    return e;
}

// amountColumns counts from 0 and is read by AddRow(), so rows added before this call would not be
// aligned. For the activities {1, 2, 3} puts cash, bank and parent agency to the right and leaves
// the name on the left.
void TMasterFrm::SetColumns(const QStringList &titles, const std::vector<int> &percents, const std::vector<int> &amountColumns)
{
    m_model->setColumnCount(titles.size());
    m_model->setHorizontalHeaderLabels(titles);
    m_percents = percents;
    m_amountColumns = amountColumns;
}

void TMasterFrm::AddRow(int id, const QStringList &cells)
{
    QList<QStandardItem *> items;
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QStandardItem(cells[c]);
        // Each cell carries the row's id, though CursorId() and SelectId() read it from column 0.
        item->setData(id, Qt::UserRole);
        if (std::find(m_amountColumns.begin(), m_amountColumns.end(), c) != m_amountColumns.end())
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    m_model->appendRow(items);
}

int TMasterFrm::RowCount() const
{
    return m_model->rowCount();
}

int TMasterFrm::CursorId() const
{
    const QModelIndex i = m_grid->currentIndex();
    // 0 means that there is no current row.
    if (!i.isValid())
        return 0;
    return m_model->item(i.row(), 0)->data(Qt::UserRole).toInt();
}

void TMasterFrm::SelectId(int id)
{
    // When the id is not found the cursor stays where it is, which Reload() relies on.
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->item(r, 0)->data(Qt::UserRole).toInt() == id) {
            m_grid->setCurrentIndex(m_model->index(r, 0));
            m_grid->scrollTo(m_model->index(r, 0));
            return;
        }
}

void TMasterFrm::Reload(int cursorId)
{
    m_model->removeRows(0, m_model->rowCount());
    Guarded(this, [&] { FillRows(); });
    // The first row is the fallback: SelectId() then moves on if cursorId is in the list.
    // Reload(-1) therefore ends on the first row as long as no row has that id.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    SelectId(cursorId);
}

void TMasterFrm::SetMode(int mode)
{
    m_mode = mode;
    m_pages->setCurrentWidget(mode == ListMode ? static_cast<QWidget *>(m_listPage) : m_editPage);
    // The two buttons change roles with the mode, and BitBtn1Click() and BitBtn2Click() test the
    // same m_mode. In EditMode they are save (3) and cancel (2).
    SetActionButton(m_btn1, mode == ListMode ? 0 : 3);
    SetActionButton(m_btn2, mode == ListMode ? 1 : 2);
    m_btn3->setVisible(mode == ListMode);
    // Comes last, so an override sees the new mode and the page already switched.
    ModeChanged();
}

void TMasterFrm::ShowRefusal(const Refusal &refusal)
{
    Prompts().Error(this, refusal.message);
    auto it = m_fieldInputs.find(refusal.field);
    // The focus is set once the message is closed, and the refused text is selected so that typing
    // replaces it. A field without an input gets the message alone.
    if (it != m_fieldInputs.end()) {
        it->second->setFocus();
        it->second->selectAll();
    }
}

void TMasterFrm::BitBtn1Click()
{
    if (m_mode == ListMode) {
        // -1 tells Write() to add a row instead of changing one.
        m_currentId = -1;
        SetMode(EditMode);
        for (QLineEdit *e : m_inputs)
            e->clear();
        m_inputs.front()->setFocus();
        return;
    }
    SaveResult saved;
    // Whether the write fails or is refused, the edit page stays open and m_currentId is kept, so
    // the next press tries the same row again.
    if (!Guarded(this, [&] { saved = Write(m_currentId); }))
        return;
    if (!saved.ok) {
        ShowRefusal(saved.refusal);
        return;
    }
    SetMode(ListMode);
    // saved.id puts the cursor on the saved row; for a new row this is the first time its id is
    // known here.
    Reload(saved.id);
    m_currentId = -1;
}

void TMasterFrm::BitBtn2Click()
{
    // In EditMode this button cancels: the typed text is dropped and the list is not read again,
    // since nothing was written.
    if (m_mode == EditMode) {
        m_currentId = -1;
        SetMode(ListMode);
        return;
    }
    if (RowCount() == 0 || !m_grid->currentIndex().isValid())
        return;
    const int id = CursorId();
    if (!Prompts().Ask(this, MasterDeleteQuestion(RowName(id))))
        return;
    SaveResult removed;
    if (!Guarded(this, [&] { removed = Remove(id); }))
        return;
    if (!removed.ok) {
        ShowRefusal(removed.refusal);
        return;
    }
    // The position is noted before Reload() rebuilds the model, then limited to the rows left.
    // Deleting row 4 of five gives min(4, 3) = 3, the new last row; deleting row 1 keeps 1, where
    // the next row has moved up.
    const int row = m_grid->currentIndex().row();
    Reload(-1);
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(qMin(row, m_model->rowCount() - 1), 0));
}

void TMasterFrm::OpenCurrentRow()
{
    // Also stops a double click on an empty list. The id is read before the page changes and is
    // what the next save will write to.
    if (m_mode != ListMode || RowCount() == 0 || !m_grid->currentIndex().isValid())
        return;
    const int id = CursorId();
    SetMode(EditMode);
    m_currentId = id;
    LoadRow(id);
    m_inputs.front()->setFocus();
    m_inputs.front()->selectAll();
}

void TMasterFrm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The widths are shares of the grid's width, so they are worked out again at each resize and
    // once more when the dialog is shown.
    SetColumnWidths(m_grid, m_percents);
}

void TMasterFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    SetColumnWidths(m_grid, m_percents);
}

// ---- activities ------------------------------------------------------------

TRegFrm::TRegFrm(TDatFrm &dat, int mainId, int subId, QWidget *parent)
    : TMasterFrm(dat, parent), m_list(dat, mainId, subId)
{
    setObjectName(QStringLiteral("RegFrm"));
    setWindowTitle(QStringLiteral("บัญชีรายการชื่อกิจกรรม"));
    // These calls fix the indexes used below: 0 name, 1 cash, 2 bank, 3 parent agency. The bank
    // line also keeps its label and unit text, because ModeChanged() hides all three together.
    AddEdit("Edit1", m_list.NameLabel(), false, Field::Name, &m_nameLabel);
    AddEdit("Edit2", QStringLiteral("เงินสด"), true, Field::Cash);
    AddEdit("Edit3", QStringLiteral("ธนาคาร"), true, Field::BankFund, &m_bankLabel, &m_bankBaht);
    AddEdit("Edit4", QStringLiteral("ต้นสังกัด"), true, Field::Goven);
    SetColumns({m_list.NameLabel(), QStringLiteral("เงินสด"), QStringLiteral("ธนาคาร"), QStringLiteral("ต้นสังกัด")}, {0, 14, 14, 14},
               {1, 2, 3});
    m_listPage->setCaption(m_list.ListCaption());
    if (m_list.SubMode()) {
        auto *hl = new QHBoxLayout(m_header);
        hl->setContentsMargins(12, m_header->titleHeight() + 6, 12, 6);
        auto *l = new QLabel(QStringLiteral("กิจกรรม"), m_header);
        l->setObjectName(QStringLiteral("Label5"));
        auto *v = new QLabel(m_header);
        v->setObjectName(QStringLiteral("Label6"));
        Guarded(this, [&] { v->setText(m_list.HeaderText()); });
        hl->addWidget(l);
        hl->addWidget(v, 1);
        m_header->show();
    }
    EnterMovesFocus(this);
    // Whether the bank input shows depends on the row under the cursor. Connected before Reload(),
    // so that the first cursor move is already noticed.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ModeChanged(); });
    Reload(m_list.CursorId());
    SetMode(ListMode);
}

void TRegFrm::FillRows()
{
    // The rows are kept because LoadRow() and RowName() look them up by id without asking the list
    // again.
    m_rows = m_list.Load();
    for (const auto &r : m_rows)
        AddRow(r.id, {r.name, gridMoney(r.cash), gridMoney(r.bank), gridMoney(r.goven)});
}

void TRegFrm::LoadRow(int id)
{
    // The amounts come from m_rows and not from the grid cells, whose separators are for display.
    // An id that is not found leaves the inputs as they are.
    for (const auto &r : m_rows)
        if (r.id == id) {
            m_inputs[0]->setText(r.name);
            m_inputs[1]->setText(r.cash.toSqlText());
            m_inputs[2]->setText(r.bank.toSqlText());
            m_inputs[3]->setText(r.goven.toSqlText());
        }
}

ActivityList::Input TRegFrm::input() const
{
    // The values fill ActivityList::Input by position, as raw text; checking them is left to
    // Save().
    return {m_inputs[0]->text(), m_inputs[1]->text(), m_inputs[2]->text(), m_inputs[3]->text()};
}

SaveResult TRegFrm::Write(int currentId)
{
    return m_list.Save(currentId, input());
}

QString TRegFrm::RowName(int id) const
{
    for (const auto &r : m_rows)
        if (r.id == id)
            return r.name;
    return QString();
}

SaveResult TRegFrm::Remove(int id)
{
    return m_list.Delete(id);
}

void TRegFrm::ModeChanged()
{
    // CursorId() gives 0 on an empty list, so BankInputVisible() must cope with that. A hidden
    // input still takes part in input(), with whatever text it holds.
    const bool bank = m_list.BankInputVisible(CursorId());
    m_bankLabel->setVisible(bank);
    m_inputs[2]->setVisible(bank);
    m_bankBaht->setVisible(bank);
}

// ---- bank accounts ---------------------------------------------------------

TBanFrm::TBanFrm(TDatFrm &dat, QWidget *parent) : TMasterFrm(dat, parent), m_list(dat)
{
    setObjectName(QStringLiteral("BanFrm"));
    setWindowTitle(QStringLiteral("บัญชีเงินฝากธนาคาร"));
    // The indexes used below are 0 account number, 1 name, 2 balance.
    AddEdit("Edit1", QStringLiteral("เลขบัญชี"), false, Field::Account);
    AddEdit("Edit2", QStringLiteral("ชื่อบัญชี"), false, Field::Name);
    AddEdit("Edit3", QStringLiteral("ยอดคงเหลือ"), true, Field::Balance);
    SetColumns({QStringLiteral("เลขบัญชี"), QStringLiteral("ชื่อบัญชี"), QStringLiteral("ยอดคงเหลือ")}, {20, 0, 20}, {2});
    m_listPage->setCaption(QStringLiteral("รายชื่อบัญชีเงินฝากธนาคาร"));
    EnterMovesFocus(this);
    Reload(-1);
    SetMode(ListMode);
}

void TBanFrm::FillRows()
{
    // Kept for LoadRow() and RowName(), as in TRegFrm.
    m_rows = m_list.Load();
    for (const auto &r : m_rows)
        AddRow(r.id, {r.account, r.name, gridMoney(r.balance)});
}

void TBanFrm::LoadRow(int id)
{
    for (const auto &r : m_rows)
        if (r.id == id) {
            m_inputs[0]->setText(r.account);
            m_inputs[1]->setText(r.name);
            m_inputs[2]->setText(r.balance.toSqlText());
        }
}

BankList::Input TBanFrm::input() const
{
    // Must stay in the order of the members of BankList::Input.
    return {m_inputs[0]->text(), m_inputs[1]->text(), m_inputs[2]->text()};
}

SaveResult TBanFrm::Write(int currentId)
{
    return m_list.Save(currentId, input());
}

QString TBanFrm::RowName(int id) const
{
    // The delete question names the account by its name, not by its number.
    for (const auto &r : m_rows)
        if (r.id == id)
            return r.name;
    return QString();
}

SaveResult TBanFrm::Remove(int id)
{
    m_list.Delete(id);
    // Reports success once Delete() has returned, so BitBtn2Click() goes on to reload the list;
    // there is no refusal to show for this form.
    return SaveResult::saved(id);
}

// ---- categories ------------------------------------------------------------

TMatFrm::TMatFrm(TDatFrm &dat, int kind, QWidget *parent) : TMasterFrm(dat, parent), m_list(dat, kind)
{
    setObjectName(QStringLiteral("MatFrm"));
    // The captions and the name label come from m_list, which knows the kind, so one form serves
    // the different category lists.
    setWindowTitle(m_list.Caption());
    AddEdit("Edit1", m_list.NameLabel(), false, Field::Name);
    AddEdit("Edit2", QStringLiteral("ยอดคงเหลือ"), true, Field::Balance);
    SetColumns({m_list.NameLabel(), QStringLiteral("ยอดคงเหลือ")}, {0, 20}, {1});
    m_listPage->setCaption(m_list.ListCaption());
    EnterMovesFocus(this);
    Reload(-1);
    SetMode(ListMode);
}

void TMatFrm::FillRows()
{
    m_rows = m_list.Load();
    for (const auto &r : m_rows)
        AddRow(r.id, {r.name, gridMoney(r.balance)});
}

void TMatFrm::LoadRow(int id)
{
    for (const auto &r : m_rows)
        if (r.id == id) {
            m_inputs[0]->setText(r.name);
            m_inputs[1]->setText(r.balance.toSqlText());
        }
}

CategoryList::Input TMatFrm::input() const
{
    // By position again: name, then balance.
    return {m_inputs[0]->text(), m_inputs[1]->text()};
}

SaveResult TMatFrm::Write(int currentId)
{
    return m_list.Save(currentId, input());
}

QString TMatFrm::RowName(int id) const
{
    for (const auto &r : m_rows)
        if (r.id == id)
            return r.name;
    return QString();
}

SaveResult TMatFrm::Remove(int id)
{
    m_list.Delete(id);
    // Success is reported as in TBanFrm, with no refusal for a deletion.
    return SaveResult::saved(id);
}

// ---- openers ---------------------------------------------------------------

void OpenActivityList(QWidget *parent, TDatFrm &dat, int mainId, int subId)
{
    // The form lives on the stack and exec() blocks until it is closed. Its result is not passed
    // on, so a caller that shows the same data has to read it again.
    TRegFrm f(dat, mainId, subId, parent);
    f.exec();
}

void OpenBankList(QWidget *parent, TDatFrm &dat)
{
    TBanFrm f(dat, parent);
    f.exec();
}

void OpenCategoryList(QWidget *parent, TDatFrm &dat, int kind)
{
    TMatFrm f(dat, kind, parent);
    f.exec();
}
