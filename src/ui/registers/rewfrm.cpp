/*
 * Runs the state revenue register as one dialog with four pages: the list, a receipt form, a form
 * shared by deposit and withdrawal, and a remittance form. Menu actions reset and fill a form,
 * then show it; the print/save button gathers its fields into an input struct and passes it to
 * m_reg through commit, which returns to a reloaded list on success and stays on the form
 * otherwise. m_current tells a new receipt (-1) from an edited one, and m_held mirrors the rows of
 * the grid last filled. m_filling silences the filter and grid handlers while code, not the user,
 * changes those widgets.
 */
#include "rewfrm.h"

#include "dateedit.h"
#include "datfrm.h"
#include "format.h"
#include "masterfrm.h"
#include "prompt.h"
#include "readlists.h"
#include "uihelpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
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
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *listButton(QWidget *parent, const char *name, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    SetButtonIcon(1, b);
    return b;
}

// Puts widgets side by side in one container so they fit a single grid cell. `stretch` is the
// index of the widget that takes the spare width; with -1 a trailing stretch keeps them at the
// left.
QWidget *row(QWidget *parent, const std::vector<QWidget *> &widgets, int stretch = -1)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < widgets.size(); ++i) {
        widgets[i]->setParent(w);
        h->addWidget(widgets[i], int(i) == stretch ? 1 : 0);
    }
    if (stretch < 0)
        h->addStretch();
    return w;
}

QLabel *moneyLabel(const char *name)
{
    auto *l = new QLabel;
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("999,999,999.99")) + 16);
    return l;
}

QTableWidget *heldGrid(QWidget *parent, const char *name, const QStringList &titles)
{
    auto *g = new QTableWidget(0, titles.size(), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(titles);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    return g;
}

QTableWidgetItem *fixedItem(const QString &text, bool right)
{
    auto *i = new QTableWidgetItem(text);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    if (right)
        i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return i;
}

// Gives the text after the first "..": "3..ABC" becomes "ABC". An entry without the dots, or an
// empty list, gives an empty string.
QString accountPart(const QComboBox *list)
{
    const QString text = list->currentText();
    const int at = text.indexOf(QStringLiteral(".."));
    return at < 0 ? QString() : text.mid(at + 2);
}

}  // namespace

// The activity text comes from a temporary RevenueRegister because the base class is constructed
// before m_reg exists. The AddPage calls must follow the order of the page constants used with
// ShowPage, and the first fill comes after the connections, once the widgets its handlers touch
// exist.
TRewFrm::TRewFrm(TDatFrm &dat, QWidget *parent)
    : TRegisterFrm(dat, RevenueText::Caption, RevenueRegister(dat).ActivityText(), parent), m_reg(dat)
{
    m_print->setObjectName(QStringLiteral("SpeedButton7"));

    // the list
    TPanel *list = AddPage(QStringLiteral("รายการเงินรายได้แผ่นดิน"), "ListPage", nullptr);
    auto *lv = new QVBoxLayout(list);
    lv->setContentsMargins(6, list->titleHeight() + 6, 6, 6);
    auto *filterPanel = new TPanel(QStringLiteral("รายละเอียดเงินรายได้แผ่นดิน .-"), 3, list);
    auto *fh = new QHBoxLayout(filterPanel);
    fh->setContentsMargins(8, filterPanel->titleHeight() + 4, 8, 4);
    m_filter = new QComboBox(filterPanel);
    m_filter->setObjectName(QStringLiteral("ComboBox1"));
    QToolButton *typeButton = listButton(filterPanel, "SpeedButton4", QStringLiteral("เพิ่ม/แก้ไขประเภท"));
    m_balance = moneyLabel("LabelBalance");
    fh->addWidget(new QLabel(QStringLiteral("เลือกประเภท"), filterPanel));
    fh->addWidget(m_filter, 1);
    fh->addWidget(typeButton);
    fh->addWidget(new QLabel(QStringLiteral("ยอดคงเหลือ"), filterPanel));
    fh->addWidget(m_balance);
    fh->addWidget(new QLabel(QStringLiteral("บาท"), filterPanel));
    lv->addWidget(filterPanel);
    m_model = new QStandardItemModel(this);
    m_grid = AddGrid(list, m_model, "DBGrid1");
    lv->addWidget(m_grid, 1);

    // receipt
    QGridLayout *g = nullptr;
    TPanel *receipt = AddPage(QStringLiteral("เพิ่ม/แก้ไขข้อมูล"), "ReceiptPage", &g);
    m_billNo = new QLineEdit(receipt);
    m_billNo->setObjectName(QStringLiteral("Edit1"));
    m_date = new TDateEdit(receipt);
    m_date->setObjectName(QStringLiteral("Date1"));
    m_type = new QComboBox(receipt);
    m_type->setObjectName(QStringLiteral("ComboBox2"));
    QToolButton *typeButton2 = listButton(receipt, "SpeedButton5", QStringLiteral("เพิ่ม/แก้ไข"));
    m_amount = new QLineEdit(receipt);
    m_amount->setObjectName(QStringLiteral("Edit2"));
    m_amount->setAlignment(Qt::AlignRight);
    m_script = new QLineEdit(receipt);
    m_script->setObjectName(QStringLiteral("Edit3"));
    m_cash = new QRadioButton(QStringLiteral("เงินสด"));
    m_cash->setObjectName(QStringLiteral("RadioButton1"));
    m_inBank = new QRadioButton(QStringLiteral("เงินฝากธนาคาร"));
    m_inBank->setObjectName(QStringLiteral("RadioButton2"));
    auto *how = new QButtonGroup(this);
    how->addButton(m_cash);
    how->addButton(m_inBank);
    m_bank = new QComboBox(receipt);
    m_bank->setObjectName(QStringLiteral("ComboBox3"));
    QToolButton *bankButton = listButton(receipt, "SpeedButton6", QStringLiteral("เพิ่ม/แก้ไขบัญชีธนาคาร"));
    m_bankBalance = moneyLabel("Label3");
    m_bankLabel = new QLabel(QStringLiteral("เข้าบัญชี"), receipt);
    int r = 0;
    // Captures r by reference and moves it on, so rows added by hand can follow in sequence; r is
    // set back to 0 for each new page.
    auto add = [&](QGridLayout *grid, QWidget *page, const QString &label, QWidget *w) {
        grid->addWidget(new QLabel(label, page), r, 0);
        grid->addWidget(w, r++, 1);
    };
    add(g, receipt, QStringLiteral("ที่เอกสาร"), m_billNo);
    add(g, receipt, QStringLiteral("ลงวันที่"), row(receipt, {m_date}));
    add(g, receipt, QStringLiteral("ประเภทรายได้"), row(receipt, {m_type, typeButton2}, 0));
    add(g, receipt, QStringLiteral("จำนวนเงิน"), row(receipt, {m_amount, new QLabel(QStringLiteral("บาท"))}));
    add(g, receipt, QStringLiteral("คำอธิบาย"), m_script);
    add(g, receipt, QStringLiteral("วิธีการรับ"), row(receipt, {m_cash, m_inBank}));
    // Added without `add`, which makes its own label: this one is a member because it is enabled
    // and disabled with the bank list.
    g->addWidget(m_bankLabel, r, 0);
    g->addWidget(row(receipt, {m_bank, bankButton, new QLabel(QStringLiteral("คงเหลือ")), m_bankBalance, new QLabel(QStringLiteral("บาท"))}, 0),
                 r++, 1);

    // deposit or withdrawal
    QGridLayout *t = nullptr;
    r = 0;
    TPanel *transfer = AddPage(QStringLiteral("ส่งรายได้แผ่นดินฝากธนาคาร"), "TransferPage", &t);
    m_transferNo = new QLineEdit(transfer);
    m_transferNo->setObjectName(QStringLiteral("Edit4"));
    m_transferDate = new TDateEdit(transfer);
    m_transferDate->setObjectName(QStringLiteral("Date2"));
    m_transferScript = new QLineEdit(transfer);
    m_transferScript->setObjectName(QStringLiteral("Edit5"));
    m_transferBank = new QComboBox(transfer);
    m_transferBank->setObjectName(QStringLiteral("ComboBox4"));
    m_transferBalance = moneyLabel("Label4");
    m_transferTotal = moneyLabel("LabelTotal");
    m_totalLabel = new QLabel(QStringLiteral("รวมส่งฝาก"));
    add(t, transfer, QStringLiteral("ที่เอกสาร"), m_transferNo);
    add(t, transfer, QStringLiteral("ลงวันที่"), row(transfer, {m_transferDate}));
    add(t, transfer, QStringLiteral("คำอธิบาย"), m_transferScript);
    m_amountTitle = new QLabel(QStringLiteral("ฝากเข้าบัญชี"), transfer);
    t->addWidget(m_amountTitle, r, 0);
    t->addWidget(row(transfer, {m_transferBank, new QLabel(QStringLiteral("คงเหลือ")), m_transferBalance, new QLabel(QStringLiteral("บาท"))}, 0),
                 r++, 1);
    t->addWidget(new QLabel(QStringLiteral("ระบุจำนวนในตารางด้านล่าง .-"), transfer), r++, 0, 1, 2);
    // Column 4 is the amount the user types; gridTotal, lines and the cell handler rely on that
    // number, and XGrid keeps it at the same place.
    m_rgrid = heldGrid(transfer, "RGrid", {"#", QStringLiteral("ประเภทรายได้แผ่นดิน"), QStringLiteral("เงินสดคงเหลือ"),
                                           QStringLiteral("เงินฝากคงเหลือ"), QStringLiteral("จำนวนส่งฝาก")});
    t->addWidget(m_rgrid, r++, 0, 1, 2);
    t->addWidget(row(transfer, {m_totalLabel, m_transferTotal, new QLabel(QStringLiteral("บาท"))}), r++, 1);

    // remittance
    QGridLayout *x = nullptr;
    r = 0;
    TPanel *remit = AddPage(QStringLiteral("ส่งรายได้แผ่นดินไปคลังฯ"), "RemitPage", &x);
    m_remitNo = new QLineEdit(remit);
    m_remitNo->setObjectName(QStringLiteral("Edit9"));
    m_remitDate = new TDateEdit(remit);
    m_remitDate->setObjectName(QStringLiteral("Date4"));
    m_remitTotal = moneyLabel("LabelRemit");
    m_remitScript = new QLineEdit(remit);
    m_remitScript->setObjectName(QStringLiteral("Edit10"));
    m_remitBank = new QComboBox(remit);
    m_remitBank->setObjectName(QStringLiteral("ComboBox7"));
    m_remitBalance = moneyLabel("Label7");
    add(x, remit, QStringLiteral("ที่เอกสาร"), m_remitNo);
    add(x, remit, QStringLiteral("ลงวันที่"), row(remit, {m_remitDate}));
    add(x, remit, QStringLiteral("จำนวนเงิน"), row(remit, {m_remitTotal, new QLabel(QStringLiteral("บาท"))}));
    add(x, remit, QStringLiteral("คำอธิบาย"), m_remitScript);
    add(x, remit, QStringLiteral("บัญธนาคาร"),
        row(remit, {m_remitBank, new QLabel(QStringLiteral("คงเหลือ")), m_remitBalance, new QLabel(QStringLiteral("บาท"))}, 0));
    m_xgrid = heldGrid(remit, "XGrid", {"#", QStringLiteral("ประเภทรายได้แผ่นดิน"), QStringLiteral("เงินสดคงเหลือ"),
                                        QStringLiteral("เงินฝากคงเหลือ"), QStringLiteral("จำนวนส่งคลัง"), QStringLiteral("ส่งเงินสด")});
    x->addWidget(m_xgrid, r++, 0, 1, 2);
    x->addWidget(new QLabel(QStringLiteral("รายการใดไม่ส่งคลังให้ระบุ \"จำนวนส่งคลัง\" เป็นช่องว่างหรือ 0 (ศูนย์)"), remit), r++, 0, 1, 2);

    // the menu
    m_receive = AddMenuItem("MenuReceive", QStringLiteral("รับเงินรายได้แผ่นดิน"));
    m_edit = AddMenuItem("MenuEdit", QString());
    m_delete = AddMenuItem("MenuDelete", QString());
    m_menu->addSeparator();
    m_deposit = AddMenuItem("MenuDeposit", QStringLiteral("ฝากเงินรายได้แผ่นดินเข้าธนาคาร"));
    m_withdraw = AddMenuItem("MenuWithdraw", QStringLiteral("ถอนเงินรายได้แผ่นดินจากธนาคาร"));
    m_remit = AddMenuItem("MenuRemit", QStringLiteral("ส่งเงินรายได้แผ่นดินไปคลังฯ"));
    connect(m_receive, &QAction::triggered, this, &TRewFrm::ReceiveClick);
    connect(m_edit, &QAction::triggered, this, &TRewFrm::EditClick);
    connect(m_delete, &QAction::triggered, this, &TRewFrm::DeleteClick);
    connect(m_deposit, &QAction::triggered, this, &TRewFrm::DepositClick);
    connect(m_withdraw, &QAction::triggered, this, &TRewFrm::WithdrawClick);
    connect(m_remit, &QAction::triggered, this, &TRewFrm::RemitClick);
    connect(m_menu, &QMenu::aboutToShow, this, &TRewFrm::updateMenu);
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        updateMenu();
        m_menu->popup(QCursor::pos());
    });
    connect(m_print, &QPushButton::clicked, this, &TRewFrm::SpeedButton7Click);
    connect(m_cancel, &QPushButton::clicked, this, &TRewFrm::SpeedButton2Click);

    // the lists, the descriptions, the grids
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this] {
        // fillTypes empties and refills this list; without the check, index changes there would
        // reload the register.
        if (!m_filling)
            reload(0);
    });
    auto typeList = [this] {
        Guarded(this, [&] { OpenCategoryList(this, m_dat, 2); });
        fillTypes();
        reload(0);
    };
    connect(typeButton, &QToolButton::clicked, this, typeList);
    connect(typeButton2, &QToolButton::clicked, this, typeList);
    connect(bankButton, &QToolButton::clicked, this, [this] {
        const int chosen = ItemID(m_bank->currentText());
        Guarded(this, [&] { OpenBankList(this, m_dat); });
        fillBanks(m_bank, m_bankBalance, chosen);
    });
    for (QLineEdit *e : {m_billNo})
        connect(e, &QLineEdit::textChanged, this, &TRewFrm::describeReceipt);
    connect(m_date, &TDateEdit::dateChanged, this, &TRewFrm::describeReceipt);
    connect(m_type, &QComboBox::currentIndexChanged, this, &TRewFrm::describeReceipt);
    // The slot reads the button rather than the signal's argument, which lets ReceiveClick fire it
    // by hand.
    connect(m_inBank, &QRadioButton::toggled, this, [this] {
        for (QWidget *w : {static_cast<QWidget *>(m_bank), static_cast<QWidget *>(m_bankLabel), static_cast<QWidget *>(m_bankBalance)})
            w->setEnabled(m_inBank->isChecked());
        describeReceipt();
    });
    connect(m_bank, &QComboBox::currentIndexChanged, this, [this] { showBalance(m_bank, m_bankBalance); });
    connect(m_transferNo, &QLineEdit::textChanged, this, &TRewFrm::describeTransfer);
    connect(m_transferDate, &TDateEdit::dateChanged, this, &TRewFrm::describeTransfer);
    connect(m_transferBank, &QComboBox::currentIndexChanged, this, [this] {
        showBalance(m_transferBank, m_transferBalance);
        describeTransfer();
    });
    connect(m_remitNo, &QLineEdit::textChanged, this, &TRewFrm::describeRemit);
    connect(m_remitDate, &TDateEdit::dateChanged, this, &TRewFrm::describeRemit);
    connect(m_remitBank, &QComboBox::currentIndexChanged, this, [this] { showBalance(m_remitBank, m_remitBalance); });
    connect(m_rgrid, &QTableWidget::cellChanged, this, &TRewFrm::transferCellChanged);
    connect(m_xgrid, &QTableWidget::cellChanged, this, &TRewFrm::remitCellChanged);

    fillTypes();
    reload(0);
    setCurrent(-1);
    setPage(ListPage);
}

int TRewFrm::RowCount() const
{
    return m_model->rowCount();
}

void TRewFrm::SelectRow(int id)
{
    SelectId(m_grid, id);
}

// Refills the filter and the receipt's type list while keeping the chosen types, which are
// remembered by ID because position and text may differ after the refill. If that leaves the
// filter without a selection, it goes back to the first entry, all types.
void TRewFrm::fillTypes()
{
    m_filling = true;
    const int filter = ItemID(m_filter->currentText()), type = ItemID(m_type->currentText());
    m_filter->clear();
    m_type->clear();
    m_filter->addItem(RevenueText::AllTypes);
    Guarded(this, [&] {
        for (const RevenueType &t : m_reg.Types()) {
            m_filter->addItem(NamedItemText({t.id, t.name, t.balance}));
            m_type->addItem(NamedItemText({t.id, t.name, t.balance}));
        }
    });
    SelectItemByID(m_filter, filter);
    if (m_filter->currentIndex() < 0)
        m_filter->setCurrentIndex(0);
    SelectItemByID(m_type, type);
    m_filling = false;
}

// A `select` of 0 leaves the choice that FillBankList made. The balance is set here directly, so
// it is right even if the refill sends no index change.
void TRewFrm::fillBanks(QComboBox *list, QLabel *balance, int select)
{
    Guarded(this, [&] { FillBankList(list, BankRows(m_dat.Util())); });
    if (select > 0)
        SelectItemByID(list, select);
    showBalance(list, balance);
}

// The amount starts at zero, so an empty list or an account that is not found shows "0.00".
void TRewFrm::showBalance(QComboBox *list, QLabel *balance)
{
    Amount a;
    Guarded(this, [&] {
        if (const std::optional<BankRow> bank = FindBank(m_dat.Util(), ItemID(list->currentText())))
            a = bank->balance;
    });
    balance->setText(GridMoney(a));
}

void TRewFrm::FitColumns()
{
    SetColumnWidths(m_grid, {10, 10, 0, 11, 11, 11, 14, 8});
}

// Rebuilds the list for the chosen filter, then places the cursor: on `cursorId` if it is there,
// otherwise on the first row. The order matters, because updateMenu reads both the current row and
// the balance label.
void TRewFrm::reload(int cursorId)
{
    const int type = ItemID(m_filter->currentText());
    // clear() drops the headers and columns too, so the titles are set again here and the widths
    // by FitColumns below.
    m_model->clear();
    m_model->setHorizontalHeaderLabels({QStringLiteral("วันที่"), QStringLiteral("ที่เอกสาร"), QStringLiteral("รายการ"),
                                        QStringLiteral("รับเข้า"), QStringLiteral("นำส่ง"), QStringLiteral("คงเหลือ"),
                                        QStringLiteral("ประเภท"), QStringLiteral("ถือครอง")});
    Guarded(this, [&] {
        // With all types shown (type 0) the balance column uses the row's `balance`; with one type
        // chosen it uses `sbalance`.
        for (const RevenueDetail &r : m_reg.Load(type))
            AppendGridRow(m_model, r.id,
                          {KeyToThaiDate(r.billDate), r.billNo, r.script, GridMoney(r.receive), GridMoney(r.pay),
                           GridMoney(type == 0 ? r.balance : r.sbalance), r.rname, RevenueRegister::HoldingLabel(r.holding)},
                          {3, 4, 5});
        m_balance->setText(GridMoney(m_reg.Balance(type)));
    });
    FitColumns();
    SelectId(m_grid, cursorId);
    updateMenu();
}

// Sets the action texts and decides what is allowed. Edit and delete need a current row that Find
// returns; deposit needs a cash row (holding 1) and withdrawal a bank row (holding 2), both with a
// non-zero balance; remittance needs the balance alone. Example: on a cash row with 500.00 in the
// label, deposit and remit are enabled and withdraw is not.
void TRewFrm::updateMenu()
{
    const int id = CurrentId(m_grid);
    RevenueDetail row;
    if (id > 0)
        Guarded(this, [&] { row = m_reg.Find(id); });
    const QString t = QStringLiteral(" \"เลขที่ ") + row.billNo + QLatin1Char('"');
    m_edit->setText(QStringLiteral("แก้ไข") + t);
    m_delete->setText(QStringLiteral("ลบ") + t);
    const bool rows = m_model->rowCount() > 0 && row.id > 0;
    m_edit->setEnabled(rows);
    m_delete->setEnabled(rows);
    const bool balance = !TextToAmount(m_balance->text()).isZero();
    m_deposit->setEnabled(balance && row.holding == 1);
    m_withdraw->setEnabled(balance && row.holding == 2);
    m_remit->setEnabled(balance);
}

// -1 stands for a new entry. saveReceipt passes the value to Receive, so it has to be right before
// a save, not just for the status text.
void TRewFrm::setCurrent(int id)
{
    m_current = id;
    m_status->setText(RevenueRegister::StatusText(id));
}

// The same button prints on the list and saves on a form. Hiding the options button off the list
// keeps the user from starting another entry while a form is open.
void TRewFrm::setPage(int page)
{
    ShowPage(page);
    const bool list = page == ListPage;
    m_options->setVisible(list);
    m_print->setText(list ? QStringLiteral("พิมพ์") : QStringLiteral("บันทึก"));
    SetButtonIcon(list ? 26 : 3, m_print);
    if (list)
        m_grid->setFocus();
}

// Tells the user why a save or delete was refused and returns false in each case. When the refusal
// offers a list, a yes opens the category or bank list and the combos are refilled; otherwise the
// message is shown and the focus goes to a matching field on the visible page.
bool TRewFrm::showRefusal(const Refusal &refusal)
{
    if (refusal.offerList) {
        if (Prompts().Ask(this, refusal.message)) {
            Guarded(this, [&] {
                if (refusal.field == Field::Category)
                    OpenCategoryList(this, m_dat, 2);
                else
                    OpenBankList(this, m_dat);
            });
            fillTypes();
            fillBanks(m_bank, m_bankBalance, ItemID(m_bank->currentText()));
            fillBanks(m_transferBank, m_transferBalance, ItemID(m_transferBank->currentText()));
        }
        return false;
    }
    Prompts().Error(this, refusal.message);
    // Stays null on the list page, where a refused delete has no field to go to.
    QWidget *focus = nullptr;
    switch (m_pages->currentIndex()) {
    case ReceiptPage:
        focus = refusal.field == Field::Amount ? static_cast<QWidget *>(m_amount)
                : refusal.field == Field::Bank ? static_cast<QWidget *>(m_bank)
                : refusal.field == Field::Category ? static_cast<QWidget *>(m_type)
                : refusal.field == Field::Script   ? static_cast<QWidget *>(m_script)
                                                   : static_cast<QWidget *>(m_billNo);
        break;
    case TransferPage:
        focus = refusal.field == Field::Bank ? static_cast<QWidget *>(m_transferBank) : static_cast<QWidget *>(m_rgrid);
        break;
    case RemitPage:
        focus = refusal.field == Field::Bank ? static_cast<QWidget *>(m_remitBank) : static_cast<QWidget *>(m_xgrid);
        break;
    default:
        break;
    }
    if (focus)
        focus->setFocus();
    return false;
}

// Composes the description again from type, method, number and date, replacing whatever stands in
// the field. It runs on changes to those inputs, so text typed by hand lasts only until the next
// such change.
void TRewFrm::describeReceipt()
{
    m_script->setText(RevenueRegister::ReceiptScript(ItemName(m_type->currentText()), m_inBank->isChecked(), m_billNo->text(),
                                                     m_date->date()));
}

void TRewFrm::describeTransfer()
{
    m_transferScript->setText(
        RevenueRegister::TransferScript(m_depositing, accountPart(m_transferBank), m_transferNo->text(), m_transferDate->date()));
}

void TRewFrm::describeRemit()
{
    m_remitScript->setText(RevenueRegister::RemitScript(m_remitNo->text(), m_remitDate->date()));
}

void TRewFrm::ReceiveClick()
{
    setCurrent(-1);
    ClearControls(m_pages->widget(ReceiptPage), DayInFiscalYear(m_dat.FiscalYear));
    fillTypes();
    if (m_type->count() > 0 && m_type->currentIndex() < 0)
        m_type->setCurrentIndex(0);
    fillBanks(m_bank, m_bankBalance, 0);
    m_cash->setChecked(true);
    // If the bank button was not checked, choosing cash does not toggle it and no signal comes.
    // Sending it by hand disables the bank fields, which are enabled when first built.
    emit m_inBank->toggled(false);
    setPage(ReceiptPage);
    m_billNo->setFocus();
}

// Loads the current row into the receipt form. Opening rows are refused, with a message, before
// the form is touched.
void TRewFrm::EditClick()
{
    const int id = CurrentId(m_grid);
    RevenueDetail row;
    Guarded(this, [&] { row = m_reg.Find(id); });
    if (row.id == 0)
        return;
    if (row.opening()) {
        Prompts().Error(this, RevenueText::OpeningRow);
        return;
    }
    ReceiveClick();
    // Must follow ReceiveClick, which sets -1; in the other order the save would go in as a new
    // entry.
    setCurrent(row.id);
    m_billNo->setText(row.billNo);
    m_date->setDate(KeyToDate(row.billDate));
    SelectItemByID(m_type, row.rid);
    // Adding the two covers a row whose amount stands in either column: 500 received and 0 paid
    // gives 500, and so does 0 and 500.
    m_amount->setText((row.receive + row.pay).toSqlText());
    (row.holding == 2 ? m_inBank : m_cash)->setChecked(true);
    fillBanks(m_bank, m_bankBalance, row.bankId);
    // Last, because the setters above fire describeReceipt, which would overwrite the saved
    // description with a composed one.
    m_script->setText(row.script);
}

// The question is the menu item's own text, so it names the document that updateMenu last put
// there. The list is reloaded even after a refusal.
void TRewFrm::DeleteClick()
{
    const int id = CurrentId(m_grid);
    if (id <= 0 || !Prompts().Ask(this, m_delete->text() + QStringLiteral(" ใช่หรือไม่ ?")))
        return;
    Guarded(this, [&] {
        const SaveResult r = m_reg.Delete(id);
        if (!r.ok)
            showRefusal(r.refusal);
    });
    reload(0);
}

// Fills one row per held type and leaves m_held in the same order, so row i of the grid belongs to
// m_held[i]; the cell handlers depend on that. m_filling is set because setItem sends cellChanged,
// and the handlers would then run on half-built rows.
void TRewFrm::fillHeldGrid(QTableWidget *grid, bool remit)
{
    m_filling = true;
    Guarded(this, [&] { m_held = m_reg.Held(); });
    grid->setRowCount(int(m_held.size()));
    for (int i = 0; i < int(m_held.size()); ++i) {
        const RevenueHeld &h = m_held[size_t(i)];
        grid->setItem(i, 0, fixedItem(QString::number(h.rid), false));
        grid->setItem(i, 1, fixedItem(h.name, false));
        grid->setItem(i, 2, fixedItem(GridMoney(h.cash), true));
        grid->setItem(i, 3, fixedItem(GridMoney(h.bank), true));
        auto *amount = new QTableWidgetItem;
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->setItem(i, 4, amount);
        if (remit) {
            // a type that holds cash only is sent from cash
            const bool cashOnly = h.bank.isZero() && !h.cash.isZero();
            // For cash 300.00 and bank 0.00 the tick is on and the amount is prefilled with 300;
            // for cash 300.00 and bank 200.00 the tick is off and the amount stays blank.
            auto *tick = new QTableWidgetItem;
            tick->setFlags((tick->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
            tick->setCheckState(cashOnly ? Qt::Checked : Qt::Unchecked);
            grid->setItem(i, 5, tick);
            if (cashOnly)
                amount->setText(h.cash.toSqlText());
        }
    }
    m_filling = false;
}

Amount TRewFrm::gridTotal(QTableWidget *grid) const
{
    Amount total;
    for (int i = 0; i < grid->rowCount(); ++i)
        if (QTableWidgetItem *a = grid->item(i, 4))
            total += TextToAmount(a->text());
    return total;
}

// Turns the grid into lines for the register. Blank amounts are left out, while a typed "0" is
// passed on. The amount goes as the typed text, and the cash mark is false unless `remit` is set.
// Example: type 3, "500", ticked gives {3, "500", true}.
std::vector<RevenueLine> TRewFrm::lines(QTableWidget *grid, bool remit) const
{
    std::vector<RevenueLine> out;
    for (int i = 0; i < grid->rowCount(); ++i) {
        const QTableWidgetItem *a = grid->item(i, 4);
        if (!a || a->text().trimmed().isEmpty())
            continue;
        const QTableWidgetItem *tick = remit ? grid->item(i, 5) : nullptr;
        out.push_back({grid->item(i, 0)->text().toInt(), a->text(), tick && tick->checkState() == Qt::Checked});
    }
    return out;
}

// Opens the shared page for a deposit or a withdrawal, changing the caption, titles and column
// header to suit. With an empty list it does nothing.
void TRewFrm::openTransfer(bool deposit)
{
    if (m_model->rowCount() == 0)
        return;
    // Set first, since clearing the fields can already fire describeTransfer, and the cell handler
    // picks cash or bank by it.
    m_depositing = deposit;
    setCurrent(-1);
    ClearControls(m_pages->widget(TransferPage), DayInFiscalYear(m_dat.FiscalYear));
    static_cast<TPanel *>(m_pages->widget(TransferPage))
        ->setCaption(deposit ? QStringLiteral("ส่งรายได้แผ่นดินฝากธนาคาร") : QStringLiteral("ถอนรายได้แผ่นดินจากธนาคาร"));
    m_amountTitle->setText(deposit ? QStringLiteral("ฝากเข้าบัญชี") : QStringLiteral("ถอนจากบัญชี"));
    m_rgrid->setHorizontalHeaderItem(4, new QTableWidgetItem(deposit ? QStringLiteral("จำนวนส่งฝาก") : QStringLiteral("จำนวนที่ถอน")));
    m_totalLabel->setText(deposit ? QStringLiteral("รวมส่งฝาก") : QStringLiteral("รวมที่ถอน"));
    fillBanks(m_transferBank, m_transferBalance, 0);
    fillHeldGrid(m_rgrid, false);
    // fillHeldGrid keeps the cell handler quiet, so a total left from the last use has to be reset
    // here.
    m_transferTotal->setText(GridMoney(Amount()));
    describeTransfer();
    setPage(TransferPage);
    m_transferNo->setFocus();
}

// Checks a typed amount against what the type holds: cash for a deposit, the bank balance for a
// withdrawal. With 300.00 in cash, a deposit of 300 is accepted and 301 is refused and blanked.
// The total is worked out again in both cases.
void TRewFrm::transferCellChanged(int row, int column)
{
    if (m_filling || column != 4 || row >= int(m_held.size()))
        return;
    QTableWidgetItem *item = m_rgrid->item(row, 4);
    const Amount amount = TextToAmount(item->text());
    const RevenueHeld &h = m_held[size_t(row)];
    const Amount available = m_depositing ? h.cash : h.bank;
    if (!amount.isZero() && available < amount) {
        Prompts().Error(this, m_depositing ? RevenueText::NoCash : RevenueText::NoDeposit);
        // Blanking the cell sends cellChanged again; the flag stops that second pass.
        m_filling = true;
        item->setText(QString());
        m_filling = false;
    }
    m_transferTotal->setText(GridMoney(gridTotal(m_rgrid)));
}

void TRewFrm::RemitClick()
{
    setCurrent(-1);
    ClearControls(m_pages->widget(RemitPage), DayInFiscalYear(m_dat.FiscalYear));
    fillBanks(m_remitBank, m_remitBalance, 0);
    fillHeldGrid(m_xgrid, true);
    // Rows that hold cash only come prefilled, so the total starts from the grid instead of zero.
    m_remitTotal->setText(GridMoney(gridTotal(m_xgrid)));
    describeRemit();
    setPage(RemitPage);
    m_remitNo->setFocus();
}

// Ticking column 5 puts the type's whole cash holding in the amount, and removing the tick blanks
// it. A typed amount leaves the tick as it is. Either way the total is worked out again.
void TRewFrm::remitCellChanged(int row, int column)
{
    if (m_filling || row >= int(m_held.size()))
        return;
    if (column == 5) {
        m_filling = true;
        const bool ticked = m_xgrid->item(row, 5)->checkState() == Qt::Checked;
        m_xgrid->item(row, 4)->setText(ticked ? m_held[size_t(row)].cash.toSqlText() : QString());
        m_filling = false;
    }
    m_remitTotal->setText(GridMoney(gridTotal(m_xgrid)));
}

// Common end of the three saves. If the save fails or is refused, the page stays open with what
// was typed, so the user can correct it; on success the list is reloaded with the cursor on the
// saved record's ID.
void TRewFrm::commit(const std::function<SaveResult()> &save)
{
    SaveResult r;
    if (!Guarded(this, [&] { r = save(); }))
        return;
    if (!r.ok) {
        showRefusal(r.refusal);
        return;
    }
    Prompts().Info(this, QStringLiteral("บันทึกข้อมูลเสร็จแล้ว"));
    setCurrent(-1);
    reload(r.id);
    setPage(ListPage);
}

// m_current decides between a new receipt (-1) and a change to an existing one. A list with no
// selection gives ID 0, and the amount is passed as typed. The bank ID is filled in for cash too,
// so `bank` is what tells the two apart.
void TRewFrm::saveReceipt()
{
    RevenueReceiptInput in;
    in.billNo = m_billNo->text();
    in.date = m_date->date();
    in.typeId = m_type->currentIndex() < 0 ? 0 : ItemID(m_type->currentText());
    in.amountText = m_amount->text();
    in.script = m_script->text();
    in.bank = m_inBank->isChecked();
    in.bankId = m_bank->currentIndex() < 0 ? 0 : ItemID(m_bank->currentText());
    commit([&] { return m_reg.Receive(m_current, in); });
}

void TRewFrm::saveTransfer()
{
    RevenueTransferInput in;
    in.deposit = m_depositing;
    in.billNo = m_transferNo->text();
    in.date = m_transferDate->date();
    in.script = m_transferScript->text();
    in.bankId = m_transferBank->currentIndex() < 0 ? 0 : ItemID(m_transferBank->currentText());
    in.lines = lines(m_rgrid, false);
    commit([&] { return m_reg.Transfer(in); });
}

void TRewFrm::saveRemit()
{
    RemittanceInput in;
    in.billNo = m_remitNo->text();
    in.date = m_remitDate->date();
    in.script = m_remitScript->text();
    in.bankId = m_remitBank->currentIndex() < 0 ? 0 : ItemID(m_remitBank->currentText());
    in.lines = lines(m_xgrid, true);
    commit([&] { return m_reg.Remit(in); });
}

// The visible page decides what the button does; the default branch is the remittance page, so a
// page added later needs its own case.
void TRewFrm::SpeedButton7Click()
{
    switch (m_pages->currentIndex()) {
    case ListPage:
        PrintKind(11);
        break;
    case ReceiptPage:
        saveReceipt();
        break;
    case TransferPage:
        saveTransfer();
        break;
    default:
        saveRemit();
        break;
    }
}

// On a form this drops the entry and returns to the list without a reload, since nothing was
// saved; on the list it closes the dialog.
void TRewFrm::SpeedButton2Click()
{
    if (m_pages->currentIndex() == ListPage) {
        reject();
        return;
    }
    setCurrent(-1);
    setPage(ListPage);
}

void OpenRevenueRegister(QWidget *parent, TDatFrm &dat)
{
    TRewFrm frm(dat, parent);
    frm.exec();
}
