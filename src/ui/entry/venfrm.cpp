/*
 * Runs the dialog for a withholding tax certificate together with the register of payees it draws
 * on. Both live in one stacked widget with three pages: the certificate, the payee list and the
 * payee form. ShowPage() switches between them and relabels the shared buttons, whose handlers
 * branch on CurrentPage(). m_entry loads and saves the certificate, while m_payees reads and
 * writes the register. Going back from the list refills the payee box on the certificate, so
 * changes in the register show up there.
 */
#include "venfrm.h"

#include "dateedit.h"
#include "datfrm.h"
#include "f85frm.h"
#include "format.h"
#include "prompt.h"
#include "uihelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

TVenFrm::TVenFrm(TDatFrm &dat, const CertificateSeed &seed, QWidget *parent)
    : QDialog(parent), m_dat(dat), m_entry(dat, seed), m_payees(dat), m_certificateId(seed.certificateId)
{
    PrepareDialog(this, CertificateText::Caption);
    auto *outer = new QVBoxLayout(this);
    // The pages are added below in the order certificate, list, form. ShowPage() and CurrentPage()
    // cast between stack index and Page, so this order must match the enum.
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);

    // the certificate page
    auto *cert = new TPanel(QStringLiteral("รายละเอียดหนังสือรับรอง .-"), 2, m_pages);
    auto *g = new QGridLayout(cert);
    g->setContentsMargins(10, cert->titleHeight() + 6, 10, 8);
    // The three helpers below share this counter by reference and advance it, so the order of
    // their calls is the order of the rows on the page.
    int row = 0;
    auto heading = [&](const QString &text) {
        auto *l = new QLabel(text, cert);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        g->addWidget(l, row++, 0, 1, 3);
    };
    // The number serves as array index and as object name: 1 to 5 are the certificate inputs made
    // here, 6 to 8 belong to the payee form. Inputs() and the button handlers rely on these fixed
    // positions.
    auto edit = [&](int no, const QString &label) {
        m_edit[no] = new QLineEdit(cert);
        m_edit[no]->setObjectName(QStringLiteral("Edit%1").arg(no));
        g->addWidget(new QLabel(label, cert), row, 0);
        g->addWidget(m_edit[no], row++, 1, 1, 2);
    };
    // Without a unit text the value spans columns 1 and 2; with one, it keeps to column 1 and the
    // unit takes column 2.
    auto shown = [&](const char *name, const QString &label, const QString &after = QString()) {
        auto *l = new QLabel(cert);
        l->setObjectName(QLatin1String(name));
        l->setFrameShape(QFrame::StyledPanel);
        g->addWidget(new QLabel(label, cert), row, 0);
        g->addWidget(l, row, 1, 1, after.isEmpty() ? 2 : 1);
        if (!after.isEmpty())
            g->addWidget(new QLabel(after, cert), row, 2);
        ++row;
        return l;
    };
    heading(QStringLiteral("รายลละเอียดผู้หักภาษี .-"));
    edit(1, QStringLiteral("ชื่อผู้หักภาษี"));
    edit(2, QStringLiteral("ที่อยู่"));
    edit(3, QStringLiteral("เลขผู้เสียภาษี"));
    edit(4, QStringLiteral("ชื่อผู้ลงนาม"));
    edit(5, QStringLiteral("ตำแหน่ง"));
    m_date = new TDateEdit(cert);
    m_date->setObjectName(QStringLiteral("Date1"));
    g->addWidget(new QLabel(QStringLiteral("วันที่ลงนาม"), cert), row, 0);
    g->addWidget(m_date, row++, 1);
    heading(QStringLiteral("รายละเอียดผู้ถูกหักภาษี .-"));
    auto *payeeRow = new QWidget(cert);
    auto *ph = new QHBoxLayout(payeeRow);
    ph->setContentsMargins(0, 0, 0, 0);
    m_payee = new QComboBox(payeeRow);
    m_payee->setObjectName(QStringLiteral("ComboBox1"));
    auto *registerButton = new QToolButton(payeeRow);
    registerButton->setObjectName(QStringLiteral("SpeedButton1"));
    registerButton->setToolTip(QStringLiteral("เพิ่ม/แก้ไข"));
    SetButtonIcon(1, registerButton);
    ph->addWidget(m_payee, 1);
    ph->addWidget(registerButton);
    g->addWidget(new QLabel(QStringLiteral("ชื่อผู้ถูกหักภาษี"), cert), row, 0);
    g->addWidget(payeeRow, row++, 1, 1, 2);
    m_payeeAddress = shown("Label20", QStringLiteral("ที่อยู่"));
    m_payeeTaxId = shown("Label21", QStringLiteral("เลขผู้เสียภาษี"));
    m_payeeType = shown("Label22", QStringLiteral("ประเภท"));
    // Local pointers are enough for these two labels, since the amounts are written once while
    // opening and cannot be edited here.
    QLabel *amount = shown("Label23", QStringLiteral("จำนวนเงินค่าวัสดุ"), QStringLiteral("บาท"));
    QLabel *tax = shown("Label24", QStringLiteral("ค่าภาษีหัก ณ ที่จ่าย"), QStringLiteral("บาท"));
    g->setColumnStretch(1, 1);
    // The empty row after the last input takes the spare height and keeps the inputs together at
    // the top.
    g->setRowStretch(row, 1);
    m_pages->addWidget(cert);

    // the payee list
    auto *list = new TPanel(QStringLiteral("ทะเบียนรายชื่อผู้ขาย .-"), 3, m_pages);
    auto *lv = new QVBoxLayout(list);
    lv->setContentsMargins(10, list->titleHeight() + 6, 10, 8);
    m_list = new QTableWidget(0, 3, list);
    m_list->setObjectName(QStringLiteral("DBGrid1"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("ชื่อผู้ถูกหักภาษี"), QStringLiteral("เลขผู้เสียภาษี"), QStringLiteral("นิติบุคคล")});
    m_list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->setColumnWidth(1, 140);
    m_list->setColumnWidth(2, 80);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    lv->addWidget(m_list);
    m_pages->addWidget(list);

    // the payee form
    auto *form = new TPanel(QStringLiteral("ทะเบียนรายชื่อผู้ขาย .-"), 3, m_pages);
    auto *fg = new QGridLayout(form);
    fg->setContentsMargins(10, form->titleHeight() + 6, 10, 8);
    const QString labels[] = {QStringLiteral("ชือผู้ถูกหัก"), QStringLiteral("ที่อยู่"), QStringLiteral("เลขภาษี")};
    for (int i = 0; i < 3; ++i) {
        m_edit[6 + i] = new QLineEdit(form);
        m_edit[6 + i]->setObjectName(QStringLiteral("Edit%1").arg(6 + i));
        fg->addWidget(new QLabel(labels[i], form), i, 0);
        fg->addWidget(m_edit[6 + i], i, 1);
    }
    auto *types = new QWidget(form);
    auto *th = new QHBoxLayout(types);
    th->setContentsMargins(0, 0, 0, 0);
    // The button index is the payee type itself, 0 or 1, as TypeName() and the saving code use it.
    for (int i = 0; i < 2; ++i) {
        m_types[i] = new QRadioButton(CertificateText::TypeName(i), types);
        m_types[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        th->addWidget(m_types[i]);
    }
    th->addStretch();
    fg->addWidget(new QLabel(QStringLiteral("ประเภท"), form), 3, 0);
    fg->addWidget(types, 3, 1);
    fg->setRowStretch(4, 1);
    fg->setColumnStretch(1, 1);
    m_pages->addWidget(form);

    auto *bar = new QHBoxLayout;
    bar->addStretch();
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("BitBtn3"));
    SetActionButton(m_add, 0);
    m_add->setText(QStringLiteral("เพิ่ม"));
    m_middle = new QPushButton(this);
    m_middle->setObjectName(QStringLiteral("BitBtn1"));
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("BitBtn2"));
    SetActionButton(m_cancel, 2);
    m_cancel->setText(QStringLiteral("ยกเลิก"));
    bar->addWidget(m_add);
    bar->addWidget(m_middle);
    bar->addWidget(m_cancel);
    outer->addLayout(bar);

    // open
    CertificateInput in;
    // The result is not checked, so if the load does not succeed, the page is filled from the
    // defaults of CertificateInput.
    Guarded(this, [&] { in = m_entry.Load(); });
    m_edit[1]->setText(in.company);
    m_edit[2]->setText(in.address);
    m_edit[3]->setText(in.taxNo);
    m_edit[4]->setText(in.signer);
    m_edit[5]->setText(in.signerPosition);
    m_date->setDate(in.date);
    m_amount = in.amount;
    m_tax = in.tax;
    amount->setText(FormatMoney(QLatin1String(kMoneyFormat), in.amount));
    tax->setText(FormatMoney(QLatin1String(kMoneyFormat), in.tax));
    // Comes before the signals are connected; FillPayees() calls PayeeChanged() itself, so the
    // address, tax number and type are filled in anyway.
    FillPayees(in.payeeId);
    ShowPage(CertificatePage);

    connect(m_payee, &QComboBox::currentIndexChanged, this, [this] { PayeeChanged(); });
    connect(registerButton, &QToolButton::clicked, this, &TVenFrm::OpenRegister);
    connect(m_middle, &QPushButton::clicked, this, &TVenFrm::BitBtn1Click);
    connect(m_cancel, &QPushButton::clicked, this, &TVenFrm::BitBtn2Click);
    connect(m_add, &QPushButton::clicked, this, &TVenFrm::BitBtn3Click);
    // a payee opens by a double click or by Enter
    connect(m_list, &QTableWidget::activated, this, [this](const QModelIndex &at) { EditPayee(at.row()); });
    EnterMovesFocus(this);
    SetSaveButton(this, m_middle);
    resize(600, 560);
}

TVenFrm::Page TVenFrm::CurrentPage() const
{
    return Page(m_pages->currentIndex());
}

// The middle button has three roles: print on the certificate, delete on the list, save on the
// form. Its label and icon are set here and its action in BitBtn1Click(), so the two must be
// changed together. The icon table is indexed by Page, and the add button shows only on the list.
void TVenFrm::ShowPage(Page page)
{
    m_pages->setCurrentIndex(int(page));
    m_add->setVisible(page == PayeeListPage);
    static const int icons[] = {6, 1, 3};
    SetActionButton(m_middle, icons[page]);
    m_middle->setText(page == CertificatePage ? QStringLiteral("พิมพ์") : page == PayeeListPage ? QStringLiteral("ลบ") : QStringLiteral("บันทึ"));
}

void TVenFrm::FillPayees(int select)
{
    {
        // Emptying and refilling would fire currentIndexChanged for passing states and read payees
        // for nothing. The signal is held back, and PayeeChanged() runs once at the end, even if
        // the index is the same as before.
        const QSignalBlocker block(m_payee);
        m_payee->clear();
        Guarded(this, [&] { m_payee->addItems(m_payees.Items()); });
        m_payee->setCurrentIndex(0);
        // An id of zero or less leaves item 0 selected, which PayeeChanged() and Inputs() both
        // treat as no payee.
        if (select > 0)
            SelectItemByID(m_payee, select);
    }
    PayeeChanged();
}

void TVenFrm::PayeeChanged()
{
    Payee p;
    const int id = ItemID(m_payee->currentText());
    // The tests run from left to right, so the register is read only for a real choice. Item 0, an
    // item without an id and a payee that cannot be read all end in empty labels, so no details of
    // the previous payee remain.
    if (m_payee->currentIndex() > 0 && id > 0 && m_payees.Read(id, &p)) {
        m_payeeAddress->setText(p.address);
        m_payeeTaxId->setText(p.taxId);
        m_payeeType->setText(CertificateText::TypeName(p.types));
    } else {
        m_payeeAddress->clear();
        m_payeeTaxId->clear();
        m_payeeType->clear();
    }
}

CertificateInput TVenFrm::Inputs() const
{
    CertificateInput in;
    in.company = m_edit[1]->text();
    in.address = m_edit[2]->text();
    in.taxNo = m_edit[3]->text();
    in.signer = m_edit[4]->text();
    in.signerPosition = m_edit[5]->text();
    in.date = m_date->date();
    in.payeeId = m_payee->currentIndex() > 0 ? ItemID(m_payee->currentText()) : 0;
    // The amounts come from the loaded values, not from the labels, so formatting for display
    // cannot alter what is saved.
    in.amount = m_amount;
    in.tax = m_tax;
    return in;
}

void TVenFrm::OpenRegister()
{
    // The payee chosen on the certificate is selected in the list, so going straight back keeps
    // that choice.
    FillPayeeList(ItemID(m_payee->currentText()));
    ShowPage(PayeeListPage);
}

void TVenFrm::FillPayeeList(int select)
{
    std::vector<Payee> all;
    Guarded(this, [&] { all = m_payees.All(); });
    m_list->setRowCount(int(all.size()));
    for (int i = 0; i < int(all.size()); ++i) {
        auto *name = new QTableWidgetItem(all[size_t(i)].name);
        // The id travels with the name cell. Editing, deleting and going back all read it from
        // column 0, so that cell must exist and carry the id in each row.
        name->setData(Qt::UserRole, all[size_t(i)].id);
        m_list->setItem(i, 0, name);
        m_list->setItem(i, 1, new QTableWidgetItem(all[size_t(i)].taxId));
        auto *tick = new QTableWidgetItem;
        // Leaving out the user-checkable flag makes the tick display only; the type is changed on
        // the payee form.
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tick->setCheckState(all[size_t(i)].types != 0 ? Qt::Checked : Qt::Unchecked);
        m_list->setItem(i, 2, tick);
        if (all[size_t(i)].id == select)
            m_list->selectRow(i);
    }
}

void TVenFrm::EditPayee(int row)
{
    Payee p;
    // The payee is read again by id, since the table does not hold the address. If the row has no
    // item or the read fails, the list page simply stays.
    if (!m_list->item(row, 0) || !m_payees.Read(m_list->item(row, 0)->data(Qt::UserRole).toInt(), &p))
        return;
    // Remembered for saving: BitBtn1Click() passes this id along with the typed values, so the
    // form must not be shown before it is set.
    m_payeeId = p.id;
    m_edit[6]->setText(p.name);
    m_edit[7]->setText(p.address);
    m_edit[8]->setText(p.taxId);
    m_types[p.types != 0 ? 1 : 0]->setChecked(true);
    ShowPage(PayeeFormPage);
    m_edit[6]->setFocus();
}

void TVenFrm::BitBtn3Click()
{
    // The id -1 stands for a payee not yet stored. The inputs are cleared too, because the form is
    // reused and may still hold the payee edited last.
    m_payeeId = -1;
    for (int i = 6; i <= 8; ++i)
        m_edit[i]->clear();
    m_types[0]->setChecked(true);
    ShowPage(PayeeFormPage);
    m_edit[6]->setFocus();
}

void TVenFrm::BitBtn1Click()
{
    switch (CurrentPage()) {
    case CertificatePage: {
        SaveResult r;
        // Printing works from the stored certificate, so the save comes first. If it fails or is
        // refused, the handler returns before the report; a refusal also moves the focus to the
        // payee box.
        if (!Guarded(this, [&] { r = m_entry.Save(Inputs()); }))
            return;
        if (!r.ok) {
            Prompts().Error(this, r.refusal.message);
            m_payee->setFocus();
            return;
        }
        // The id returned by the save is the one to print, whatever id the dialog was opened with.
        m_certificateId = r.id;
        Guarded(this, [&] { PrintRecordReport(this, m_dat, 21, m_certificateId); });
        break;
    }
    case PayeeListPage: {
        const int row = m_list->currentRow();
        if (row < 0 || !m_list->item(row, 0))
            return;
        const int id = m_list->item(row, 0)->data(Qt::UserRole).toInt();
        if (!Prompts().Ask(this, CertificateText::DeleteQuestion(m_list->item(row, 0)->text())))
            return;
        SaveResult r;
        if (!Guarded(this, [&] { r = m_payees.Remove(id); }))
            return;
        if (!r.ok)
            Prompts().Error(this, r.refusal.message);
        // The list is read again even after a refusal, so it shows what the register really holds.
        // The -1 asks for no row to be selected.
        FillPayeeList(-1);
        break;
    }
    case PayeeFormPage: {
        // The values are given by position: id, name, address, tax number, type. They must follow
        // the member order of Payee.
        Payee p{m_payeeId, m_edit[6]->text(), m_edit[7]->text(), m_edit[8]->text(), m_types[1]->isChecked() ? 1 : 0};
        SaveResult r;
        if (!Guarded(this, [&] { r = m_payees.Save(p); }))
            return;
        if (!r.ok) {
            // The refused field decides the focus: Script goes to the address, Number to the tax
            // number, anything else to the name. The form stays open with the typed text so it can
            // be corrected.
            Prompts().Error(this, r.refusal.message);
            (r.refusal.field == Field::Script ? m_edit[7] : r.refusal.field == Field::Number ? m_edit[8] : m_edit[6])->setFocus();
            return;
        }
        m_payeeId = p.id;
        FillPayeeList(p.id);
        ShowPage(PayeeListPage);
        break;
    }
    }
}

// Steps back one page at a time, from form to list to certificate, and closes the dialog only from
// the certificate. Leaving the form drops what was typed without touching the register.
void TVenFrm::BitBtn2Click()
{
    switch (CurrentPage()) {
    case CertificatePage:
        reject();
        break;
    case PayeeListPage: {
        const int row = m_list->currentRow();
        // Going back also picks the payee: with the row of payee 7 current, 7 is selected on the
        // certificate. Without a current row the earlier choice is used again. The id must be
        // taken before FillPayees() empties the box.
        const int chosen = row >= 0 && m_list->item(row, 0) ? m_list->item(row, 0)->data(Qt::UserRole).toInt() : ItemID(m_payee->currentText());
        FillPayees(chosen);
        ShowPage(CertificatePage);
        break;
    }
    case PayeeFormPage:
        ShowPage(PayeeListPage);
        break;
    }
}
