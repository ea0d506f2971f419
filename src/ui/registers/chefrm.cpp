/*
 * Reconciles a bank account for one month: it lists the month's items, lets the user add, change
 * or delete them, and prints the statement. Account, month and year form the key; a change to one
 * of them runs LoadList, which fetches the view that showView puts into the grid, the note and the
 * balance fields. The dialog is in list mode or edit mode, and setMode switches the page, the
 * buttons and the key fields together. The slots check that mode first, because one button both
 * prints and saves. Grid rows and m_items must keep the same order, since the item under the
 * cursor is found by its row number.
 */
#include "chefrm.h"

#include "dateedit.h"
#include "datfrm.h"
#include "format.h"
#include "printreport.h"
#include "printwindows.h"
#include "prompt.h"
#include "readlists.h"
#include "reconcilereport.h"
#include "uihelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kPrintQuestion = QStringLiteral("พิมพ์งบเปรียบเทียบธนาคารใช่หรือไม่ ?");
const QString kResetQuestion = QStringLiteral("ยืนยันจะยกเลิกรายการที่มีอยู่ทั้งหมดเพื่อเริ่มต้นสร้างรายการใหม่ใช่หรือไม่ ?");

// The width is measured from a sample amount plus 16 pixels for the frame. It limits only the size
// on screen, not how many characters can be typed.
QLineEdit *moneyEdit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("999,999,999.99")) + 16);
    return e;
}

// A stored balance as the officer types one: the amount format, "0.00" for nothing.
QString typedMoney(const QString &stored)
{
    Amount a;
    // Blank text, or text that does not parse as an amount, goes back unchanged, so the field
    // shows what is stored instead of a made-up number.
    if (stored.trimmed().isEmpty() || !Amount::parse(stored.trimmed(), &a))
        return stored;
    return AmountInputText(a);
}

}  // namespace

// Builds the controls first, then fills them, then connects the signals, and loads at the end.
// LoadList touches nearly all the controls, so it must not run before they exist.
TCheFrm::TCheFrm(TDatFrm &dat, QWidget *parent) : QDialog(parent), m_dat(dat), m_rec(dat)
{
    setObjectName(QStringLiteral("CheFrm"));
    PrepareDialog(this, QStringLiteral("งบเทียบยอดเงินฝากธนาคาร"));
    auto *outer = new QVBoxLayout(this);

    // account, month and year, and the two balances
    auto *head = new TPanel(QStringLiteral("งบเทียบยอดเงินฝากธนาคาร (เฉพาะเงินฝากกระแสรายวัน) .-"), 2, this);
    head->setObjectName(QStringLiteral("Panel1"));
    auto *hg = new QGridLayout(head);
    // The top margin leaves room for the panel's own title, with 6 pixels below it.
    hg->setContentsMargins(10, head->titleHeight() + 6, 10, 8);
    m_account = new QComboBox(head);
    m_account->setObjectName(QStringLiteral("ComboBox1"));
    m_account->setMinimumWidth(260);
    m_register = moneyEdit("Edit3", head);
    m_bankName = new QLineEdit(head);
    m_bankName->setObjectName(QStringLiteral("Edit4"));
    m_month = new QComboBox(head);
    m_month->setObjectName(QStringLiteral("ComboBox2"));
    m_year = new QLineEdit(head);
    m_year->setObjectName(QStringLiteral("Edit1"));
    m_year->setAlignment(Qt::AlignCenter);
    // Four characters hold a Buddhist-era year such as 2567.
    m_year->setMaxLength(4);
    m_year->setMaximumWidth(m_year->fontMetrics().horizontalAdvance(QStringLiteral("99999")) + 16);
    m_statement = moneyEdit("Edit2", head);
    // LoadList sets this date to the month's last day; a date entered by hand lasts until the next
    // load and is the one handed to the report.
    m_date = new TDateEdit(head);
    m_date->setObjectName(QStringLiteral("Date1"));
    auto *monthRow = new QHBoxLayout;
    monthRow->addWidget(m_month, 1);
    monthRow->addWidget(new QLabel(QStringLiteral("ปี"), head));
    monthRow->addWidget(m_year);
    hg->addWidget(new QLabel(QStringLiteral("เลือกบัญชี"), head), 0, 0);
    hg->addWidget(m_account, 0, 1);
    hg->addWidget(new QLabel(QStringLiteral("ยอดคงเหลือตามทะเบียน"), head), 0, 2);
    hg->addWidget(m_register, 0, 3);
    hg->addWidget(new QLabel(QStringLiteral("บาท   ธนาคาร"), head), 0, 4);
    hg->addWidget(m_bankName, 0, 5);
    hg->addWidget(new QLabel(QStringLiteral("เลือกเดือน"), head), 1, 0);
    hg->addLayout(monthRow, 1, 1);
    hg->addWidget(new QLabel(QStringLiteral("ยอดคงเหลือจากธนาคาร"), head), 1, 2);
    hg->addWidget(m_statement, 1, 3);
    hg->addWidget(new QLabel(QStringLiteral("บาท    ณ วันที่"), head), 1, 4);
    hg->addWidget(m_date, 1, 5);
    hg->setColumnStretch(5, 1);
    outer->addWidget(head);

    // the list, or the page of one item
    m_pages = new QStackedWidget(this);
    auto *listPage = new QWidget(m_pages);
    auto *ll = new QVBoxLayout(listPage);
    ll->setContentsMargins(0, 0, 0, 0);
    m_grid = new QTableView(listPage);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setToolTip(QStringLiteral("ดับเบิ้ลคลิกในบรรทัดที่ต้องการเพื่อเรียกเมนู"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // The column order here must match the order of the cells in showView: column 4 is money in,
    // column 5 money out.
    m_model = new QStandardItemModel(0, 7, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("วันที่"), QStringLiteral("ที่เอกสาร"), QStringLiteral("เลขเช็ค"),
                                        QStringLiteral("รายการ"), QStringLiteral("ฝาก"), QStringLiteral("ถอน"),
                                        QStringLiteral("บันทึก")});
    m_grid->setModel(m_model);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    ll->addWidget(m_grid);
    // The line under the grid tells why the list is empty: no account, a refused load or a month
    // without movements.
    m_note = new QLabel(listPage);
    m_note->setObjectName(QStringLiteral("Label22"));
    ll->addWidget(m_note);
    m_pages->addWidget(listPage);

    // This page must be added second, because setMode picks the pages by index: 0 for the list, 1
    // for the item.
    m_editPage = new TPanel(QStringLiteral("เพิ่ม/แก้ไขรายการ .-"), 0, m_pages);
    m_editPage->setObjectName(QStringLiteral("Panel3"));
    auto *eg = new QGridLayout(m_editPage);
    eg->setContentsMargins(16, m_editPage->titleHeight() + 10, 16, 10);
    m_billNo = new QLineEdit(m_editPage);
    m_billNo->setObjectName(QStringLiteral("Edit5"));
    m_itemDate = new TDateEdit(m_editPage);
    m_itemDate->setObjectName(QStringLiteral("Date2"));
    m_chequeNo = new QLineEdit(m_editPage);
    m_chequeNo->setObjectName(QStringLiteral("Edit6"));
    m_amount = moneyEdit("Edit7", m_editPage);
    m_receipt = new QCheckBox(QStringLiteral("รับเงินเข้าบัญชีธนาคาร"), m_editPage);
    m_receipt->setObjectName(QStringLiteral("CheckBox1"));
    m_script = new QLineEdit(m_editPage);
    m_script->setObjectName(QStringLiteral("Edit8"));
    m_idLabel = new QLabel(m_editPage);
    m_idLabel->setObjectName(QStringLiteral("Label21"));
    // The position of each text is the value kept in xflags: 0, 1 or 2. Changing the order would
    // change the meaning of stored items.
    const QString marks[3] = {QStringLiteral("ธนาคารบันทึกแต่ ร.ร.ยังไม่บันทึก"), QStringLiteral("ธนาคารยังไม่บันทึกแต่ ร.ร.บันทึกแล้ว"),
                              QStringLiteral("ธนาคารและโรงเรียนบันทึกไว้แล้ว")};
    auto *markRow = new QHBoxLayout;
    // The three buttons share one parent, so Qt lets only one of them be checked at a time without
    // a button group.
    for (int i = 0; i < 3; ++i) {
        m_marks[i] = new QRadioButton(marks[i], m_editPage);
        m_marks[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        markRow->addWidget(m_marks[i]);
    }
    markRow->addStretch();
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(m_itemDate);
    dateRow->addWidget(new QLabel(QStringLiteral("เลขที่เช็ค/ใบโอน"), m_editPage));
    dateRow->addWidget(m_chequeNo, 1);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(m_amount);
    amountRow->addWidget(new QLabel(QStringLiteral("บาท   เป็นรายการ"), m_editPage));
    amountRow->addWidget(m_receipt);
    amountRow->addStretch();
    auto *billRow = new QHBoxLayout;
    billRow->addWidget(m_billNo, 1);
    billRow->addWidget(m_idLabel);
    // A label uses the current row and the field beside it moves the counter on. After five rows
    // the counter is 5, so the stretch goes to the empty row below the form and keeps the fields
    // at the top.
    int row = 0;
    eg->addWidget(new QLabel(QStringLiteral("ที่เอกสาร"), m_editPage), row, 0);
    eg->addLayout(billRow, row++, 1);
    eg->addWidget(new QLabel(QStringLiteral("วันที่"), m_editPage), row, 0);
    eg->addLayout(dateRow, row++, 1);
    eg->addWidget(new QLabel(QStringLiteral("จำนวนเงิน"), m_editPage), row, 0);
    eg->addLayout(amountRow, row++, 1);
    eg->addWidget(new QLabel(QStringLiteral("ประเภท"), m_editPage), row, 0);
    eg->addLayout(markRow, row++, 1);
    eg->addWidget(new QLabel(QStringLiteral("คำอธิบายรายการ"), m_editPage), row, 0);
    eg->addWidget(m_script, row++, 1);
    eg->setRowStretch(row, 1);
    eg->setColumnStretch(1, 1);
    m_pages->addWidget(m_editPage);
    outer->addWidget(m_pages, 1);

    auto *bar = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("เพิ่ม"), this);
    m_add->setObjectName(QStringLiteral("SpeedButton3"));
    SetButtonIcon(1, m_add);
    m_print = new QPushButton(this);
    m_print->setObjectName(QStringLiteral("SpeedButton1"));
    m_cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    m_cancel->setObjectName(QStringLiteral("SpeedButton2"));
    SetButtonIcon(30, m_cancel);
    bar->addStretch();
    for (QPushButton *b : {m_add, m_print, m_cancel}) {
        // Push buttons in a QDialog are auto-default, so Enter in a field could otherwise press
        // one and print or save.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    outer->addLayout(bar);

    m_rowMenu = new QMenu(this);
    // The first two actions start without text; rowMenu finds them by position, edit at 0 and
    // delete at 1, and labels them. A new action has to go after these two.
    auto *edit = m_rowMenu->addAction(QString());
    edit->setObjectName(QStringLiteral("MenuItem6"));
    auto *remove = m_rowMenu->addAction(QString());
    remove->setObjectName(QStringLiteral("MenuItem5"));
    m_rowMenu->addSeparator();
    auto *reset = m_rowMenu->addAction(QStringLiteral("ล้างรายการทั้งหมดและเริ่มต้นข้อมูลใหม่"));
    reset->setObjectName(QStringLiteral("MenuItem7"));
    connect(edit, &QAction::triggered, this, &TCheFrm::MenuItem6Click);
    connect(remove, &QAction::triggered, this, &TCheFrm::MenuItem5Click);
    connect(reset, &QAction::triggered, this, &TCheFrm::MenuItem7Click);

    connect(m_print, &QPushButton::clicked, this, &TCheFrm::SpeedButton1Click);
    connect(m_cancel, &QPushButton::clicked, this, &TCheFrm::SpeedButton2Click);
    connect(m_add, &QPushButton::clicked, this, &TCheFrm::SpeedButton3Click);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { rowMenu(); });

    // opening: the month and year of today, or of the open year's nearest day, the first account
    const DateBE today = DecodeDateBE(DayInFiscalYear(m_dat.FiscalYear));
    // The result is not checked: when the accounts can't be read, the dialog still opens and
    // LoadList shows the note for a missing account.
    Guarded(this, [&] { FillBankList(m_account, BankRows(m_dat.Util())); });
    FillMonthList(m_month, today.month);
    m_year->setText(QString::number(today.year));
    // the list follows the inputs once each is finished, not at every key
    connect(m_account, &QComboBox::currentIndexChanged, this, &TCheFrm::LoadList);
    // Connected only after the lists are filled; otherwise filling them would start loads with a
    // half-set key.
    connect(m_month, &QComboBox::currentIndexChanged, this, &TCheFrm::LoadList);
    connect(m_year, &QLineEdit::editingFinished, this, &TCheFrm::LoadList);
    EnterMovesFocus(this);
    // Filling the fields above triggered no load, so the first one is called here.
    LoadList();
    setMode(ListMode);
    resize(980, 600);
}

ReconcileKey TCheFrm::Key() const
{
    // The list index counts from 0 and the month from 1, so index 1 gives month 2. The year is in
    // the Buddhist era, and LoadList takes 0 as no usable year.
    return {ItemID(m_account->currentText()), m_month->currentIndex() + 1, Reconciliation::YearOf(m_year->text())};
}

void TCheFrm::LoadList()
{
    const ReconcileKey key = Key();
    // the statement is dated by the month it reconciles: its last day
    const QDate first(key.year - 543, key.month, 1);
    // Year 2567 and month 2 give 1 February 2024; the month has 29 days, so adding 28 gives 29
    // February. The year needs its own test, because year 0 would become -543, which QDate accepts
    // as valid.
    if (key.year > 0 && first.isValid())
        m_date->setDate(first.addDays(first.daysInMonth() - 1));
    // Grid and m_items are emptied together before the first possible return, so a failed load
    // can't leave another month's rows under the new key.
    m_model->removeRows(0, m_model->rowCount());
    m_items.clear();
    m_note->clear();
    if (m_account->currentIndex() < 0) {
        m_note->setText(ReconcileText::NoAccount());
        return;
    }
    // A year that can't be used leaves the list blank without a message.
    if (key.year == 0)
        return;
    ReconcileView view;
    SaveResult loaded;
    // A failure under Guarded ends here with an empty list, while a refusal returned by Load is
    // shown in the note below.
    if (!Guarded(this, [&] { loaded = m_rec.Load(key, &view); }))
        return;
    if (!loaded.ok) {
        m_note->setText(loaded.refusal.message);
        return;
    }
    showView(view);
}

// Shows a view from either LoadList or a reset. It empties the model itself, because the reset
// path does not go through LoadList.
void TCheFrm::showView(const ReconcileView &view)
{
    // Kept in the order of the rows added below; cursorItem and selectId rely on row n being item
    // n.
    m_items = view.items;
    m_model->removeRows(0, m_model->rowCount());
    for (const ChequeItem &c : m_items) {
        const QString money = MoneyText(c.price);
        QList<QStandardItem *> cells;
        // The amount goes into one of two columns: a receipt of 500 fills column 4 and leaves
        // column 5 blank, a payment the reverse.
        for (const QString &text : {KeyToThaiDate(c.billDate), c.billNo, c.chequeNo, c.script, c.receipt ? money : QString(),
                                    c.receipt ? QString() : money, ReconcileText::RecordedText(c.xflags)})
            cells << new QStandardItem(text);
        cells[4]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cells[5]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cells[0]->setData(c.id, Qt::UserRole);
        m_model->appendRow(cells);
    }
    // Selects the first row so that there is a current item; selectId may move the selection
    // afterwards.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    const ReconcileKey key = Key();
    m_note->setText(m_items.empty() ? ReconcileText::NoMovements(key.month, key.year) : QString());
    m_bankName->setText(view.bankName);
    m_register->setText(typedMoney(view.registerText));
    m_statement->setText(typedMoney(view.statementText));
}

// Sets all that differs between the two modes in one place, so the text on the shared button
// agrees with what SpeedButton1Click does in that mode.
void TCheFrm::setMode(int mode)
{
    m_mode = mode;
    m_pages->setCurrentIndex(mode == ListMode ? 0 : 1);
    m_add->setVisible(mode == ListMode);
    m_print->setText(mode == ListMode ? QStringLiteral("พิมพ์") : QStringLiteral("บันทึก"));
    SetButtonIcon(mode == ListMode ? 26 : 31, m_print);
    // the key stays as it is while an item is edited
    for (QWidget *w : {static_cast<QWidget *>(m_account), static_cast<QWidget *>(m_month), static_cast<QWidget *>(m_year)})
        w->setEnabled(mode == ListMode);
}

// Returns null when no row is current. The pointer leads into m_items and is good only until
// showView or LoadList replaces that list.
const ChequeItem *TCheFrm::cursorItem() const
{
    const QModelIndex i = m_grid->currentIndex();
    if (!i.isValid() || i.row() >= int(m_items.size()))
        return nullptr;
    return &m_items[size_t(i.row())];
}

// When no item has this id, the selection stays where it was.
void TCheFrm::selectId(int id)
{
    for (size_t r = 0; r < m_items.size(); ++r)
        if (m_items[r].id == id)
            m_grid->setCurrentIndex(m_model->index(int(r), 0));
}

void TCheFrm::rowMenu()
{
    const ChequeItem *c = cursorItem();
    // Without an item there is nothing to name in the labels, so no menu appears.
    if (!c)
        return;
    const QString label = QStringLiteral("\"เช็ค/ใบโอนเลขที่ %1\"").arg(c->chequeNo);
    m_rowMenu->actions().at(0)->setText(QStringLiteral("แก้ไข ") + label);
    m_rowMenu->actions().at(1)->setText(QStringLiteral("ลบ ") + label);
    // The chosen action runs its slot from within this call and may reload m_items, so c must not
    // be used after it.
    m_rowMenu->exec(QCursor::pos());
}

// Shows the message, then takes the user to the field at fault with its text selected for
// retyping. A field without a case here gets the message alone.
void TCheFrm::showRefusal(const Refusal &refusal)
{
    Prompts().Error(this, refusal.message);
    QWidget *target = nullptr;
    switch (refusal.field) {
    case Field::Bank: target = m_account; break;
    case Field::Date: target = m_year; break;
    case Field::Amount: target = m_amount; break;
    // Balance stands for the bank's figure and BankFund for the register's, two names that are
    // easily swapped.
    case Field::Balance: target = m_statement; break;
    case Field::BankFund: target = m_register; break;
    default: break;
    }
    // In edit mode the account and the year are disabled and can't take the focus, so a refusal
    // about them leaves it where it is.
    if (target && target->isEnabled()) {
        target->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(target))
            e->selectAll();
    }
}

void TCheFrm::SpeedButton3Click()
{
    if (m_mode != ListMode)
        return;
    // -1 tells Save that no listed item is being changed, although the label shows the ID as 0.
    m_currentId = -1;
    // The date comes from the open fiscal year: today, or the nearest day when today lies outside
    // it.
    ClearControls(m_editPage, DayInFiscalYear(m_dat.FiscalYear));
    m_idLabel->setText(QStringLiteral("(ID: 0)"));
    // Gives a new item a mark from the start, so that saving it untouched sends 0 and not -1.
    m_marks[0]->setChecked(true);
    setMode(EditMode);
    m_billNo->setFocus();
}

void TCheFrm::MenuItem6Click()
{
    const ChequeItem *c = cursorItem();
    if (m_mode != ListMode || !c)
        return;
    // Remembered for Save, since the cursor is not consulted again when the item is stored.
    m_currentId = c->id;
    // Clears the page before filling it, so nothing from the item edited earlier shows through.
    ClearControls(m_editPage, DayInFiscalYear(m_dat.FiscalYear));
    m_billNo->setText(c->billNo);
    // A stored date that can't be converted throws. Today's date then takes its place, and the
    // item can still be opened.
    try {
        m_itemDate->setDate(KeyToDate(c->billDate));
    } catch (const std::exception &) {
        m_itemDate->setDate(QDate::currentDate());
    }
    m_chequeNo->setText(c->chequeNo);
    m_amount->setText(c->price.toSqlText());
    m_script->setText(c->script);
    // Tests the range before indexing the array of three buttons; a value such as 5 would reach
    // past its end.
    if (c->xflags >= 0 && c->xflags <= 2)
        m_marks[c->xflags]->setChecked(true);
    m_receipt->setChecked(c->receipt);
    m_idLabel->setText(QStringLiteral("(ID: %1)").arg(c->id));
    setMode(EditMode);
    m_billNo->setFocus();
}

void TCheFrm::MenuItem5Click()
{
    const ChequeItem *c = cursorItem();
    if (m_mode != ListMode || !c)
        return;
    // The question names the cheque number, so the user can see which row is about to go.
    if (!Prompts().Ask(this, ReconcileText::DeleteQuestion(c->chequeNo)))
        return;
    SaveResult r;
    if (!Guarded(this, [&] { r = m_rec.Delete(c->id); }))
        return;
    // After a refusal the list is read again as well, so the rows shown match what is stored.
    if (!r.ok)
        showRefusal(r.refusal);
    LoadList();
}

void TCheFrm::MenuItem7Click()
{
    if (m_mode != ListMode || !Prompts().Ask(this, kResetQuestion))
        return;
    ReconcileView view;
    SaveResult r;
    // Reset hands back the new view, so it is shown without another load. On a failure or refusal
    // the present list stays on screen.
    if (!Guarded(this, [&] { r = m_rec.Reset(Key(), &view); }))
        return;
    if (!r.ok) {
        showRefusal(r.refusal);
        return;
    }
    showView(view);
    Prompts().Info(this, QStringLiteral("เริ่มต้นรายการใหม่แล้ว"));
}

// Saves the item in edit mode, otherwise stores the balances and prints.
void TCheFrm::SpeedButton1Click()
{
    const ReconcileKey key = Key();
    if (m_mode == EditMode) {
        // Stays -1 when no mark is checked; otherwise it becomes the button's index, the same
        // value MenuItem6Click reads from xflags.
        int recorded = -1;
        for (int i = 0; i < 3; ++i)
            if (m_marks[i]->isChecked())
                recorded = i;
        const ChequeInput in{m_billNo->text(), m_itemDate->date(), m_chequeNo->text(), m_amount->text(),
                             m_receipt->isChecked(), recorded, m_script->text()};
        SaveResult r;
        // Both early returns leave edit mode on, so what was typed is still there to correct.
        if (!Guarded(this, [&] { r = m_rec.Save(key, m_currentId, in); }))
            return;
        if (!r.ok) {
            showRefusal(r.refusal);
            return;
        }
        setMode(ListMode);
        // the balances typed meanwhile stay as they are
        const QString reg = m_register->text(), statement = m_statement->text();
        // LoadList ends in showView, which writes the stored balances into both fields. The texts
        // are therefore taken before it and put back after it.
        LoadList();
        m_register->setText(reg);
        m_statement->setText(statement);
        // Uses the id returned by Save, because m_currentId is still -1 for a new item. This moves
        // the cursor from the first row to the saved one.
        selectId(r.id);
        m_currentId = -1;
        return;
    }
    if (!Prompts().Ask(this, kPrintQuestion))
        return;
    SaveResult stored;
    // The balances are not among the report's parameters, which carry only the key and the date.
    // They are stored first, and nothing is printed if that fails.
    if (!Guarded(this, [&] { stored = m_rec.StoreBalances(key, m_bankName->text(), m_register->text(), m_statement->text()); }))
        return;
    if (!stored.ok) {
        showRefusal(stored.refusal);
        return;
    }
    TReportHost host;
    // An output set in previewOutput takes precedence; without one the report opens in the preview
    // window.
    host.output = previewOutput;
    if (!host.output)
        host.output = [](TPrintControl &pc) { RunPreview(pc); };
    host.showError = [this](const QString &text) { Prompts().Error(this, text); };
    ReportParams params = ReconcileParams(key, m_date->date());
    PrintReport(18, params, m_dat, host);
}

void TCheFrm::SpeedButton2Click()
{
    // In edit mode, cancelling goes back to the list without a reload, so the rows and typed
    // balances stay as they were. In list mode it closes the dialog.
    if (m_mode == EditMode) {
        m_currentId = -1;
        setMode(ListMode);
        return;
    }
    reject();
}

void OpenReconciliation(QWidget *parent, TDatFrm &dat)
{
    // The dialog lives on the stack and exec blocks until it closes. Its result is not needed,
    // because changes are stored while it is open.
    TCheFrm frm(dat, parent);
    frm.exec();
}
