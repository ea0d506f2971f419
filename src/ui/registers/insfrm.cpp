/*
 * Drives the guarantee register as one dialog with three stacked pages: the list, the entry page
 * and the pay-back page. Menu actions take the row under the cursor through cursorRow(), and the
 * page on show decides what the print/save and cancel buttons do. m_current carries the id from
 * the action that opens a page to save() or savePayBack(); -1 stands for a new guarantee. After a
 * change the list is read again through reload() instead of being patched in place.
 */
#include "insfrm.h"

#include "dateedit.h"
#include "datfrm.h"
#include "format.h"
#include "sheetdialog.h"
#include "sheets.h"
#include "prompt.h"
#include "uihelpers.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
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
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Each button's id in the group is its index in items, so checkedId() and button(i) translate
// directly between a stored number and a radio button. Reordering items would therefore change
// what is saved. The object names follow the same index, as in RadioGroup1_0.
QGroupBox *radioGroup(QWidget *parent, const char *name, const QString &title, const QStringList &items, QButtonGroup *group)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    auto *h = new QHBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], box);
        b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        group->addButton(b, i);
        h->addWidget(b);
    }
    h->addStretch();
    return box;
}

QString contractText(const QString &billNo)
{
    return QStringLiteral("สัญญาเลขที่ \"") + billNo + QLatin1Char('"');
}

}  // namespace

TInsFrm::TInsFrm(TDatFrm &dat, QWidget *parent)
    : TRegisterFrm(dat, GuaranteeText::Caption, GuaranteeRegister(dat).ActivityText(), parent), m_reg(dat)
{
    // the list
    TPanel *list = AddPage(GuaranteeText::ListPage, "ListPage", nullptr);
    // The base class gets its activity text from a temporary GuaranteeRegister, because m_reg is a
    // member and does not exist until the base is constructed.
    auto *lv = new QVBoxLayout(list);
    lv->setContentsMargins(6, list->titleHeight() + 6, 6, 6);
    m_model = new QStandardItemModel(this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("วันที่"), QStringLiteral("เลขสัญญา"), QStringLiteral("เจ้าของสัญญา"),
                                        QStringLiteral("จำนวนเงิน"), QStringLiteral("วันครบอายุ"), QStringLiteral("เลขใบถอน"),
                                        QStringLiteral("วันที่ถอน"), QStringLiteral("ประเภท"), QStringLiteral("สถานะ")});
    m_grid = AddGrid(list, m_model, "DBGrid1");
    lv->addWidget(m_grid);
    // A double click reaches EditClick() without passing through the menu, so that slot has to
    // check by itself whether the row may be edited.
    connect(m_grid, &QTableView::doubleClicked, this, &TInsFrm::EditClick);

    // entering or editing a guarantee
    QGridLayout *g = nullptr;
    AddPage(GuaranteeText::EditPage, "EditPage", &g);
    // Looks the page up by its enum value, so the AddPage() calls must stay in the order of enum
    // Page.
    QWidget *editPage = m_pages->widget(EditPage);
    int row = 0;
    // Adds one line to the entry page and advances row. When a unit text is given, the input
    // shares its cell with that text in a box of its own.
    auto addRow = [&](const QString &label, QWidget *w, const QString &after = QString()) {
        g->addWidget(new QLabel(label, editPage), row, 0);
        if (after.isEmpty()) {
            g->addWidget(w, row, 1);
        } else {
            auto *h = new QHBoxLayout;
            h->addWidget(w);
            h->addWidget(new QLabel(after, editPage));
            h->addStretch();
            g->addLayout(h, row, 1);
        }
        ++row;
    };
    auto edit = [&](const char *name) {
        auto *e = new QLineEdit(editPage);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto date = [&](const char *name, QWidget *page) {
        auto *d = new TDateEdit(page);
        d->setObjectName(QLatin1String(name));
        return d;
    };
    m_billNo = edit("Edit1");
    addRow(QStringLiteral("ที่เอกสาร"), m_billNo);
    m_date = date("Date1", editPage);
    addRow(QStringLiteral("ลงวันที่"), m_date);
    m_since = date("Date2", editPage);
    addRow(QStringLiteral("รับฝากตั้งแต่"), m_since);
    m_end = date("Date3", editPage);
    addRow(QStringLiteral("ครบสัญญาวันที่"), m_end);
    m_owner = edit("Edit2");
    addRow(QStringLiteral("ชื่อคู่สัญญา"), m_owner);
    m_amount = edit("Edit3");
    m_amount->setAlignment(Qt::AlignRight);
    addRow(QStringLiteral("จำนวนเงิน"), m_amount, QStringLiteral("บาท"));
    m_kind = new QButtonGroup(this);
    QStringList kinds;
    for (int k = 0; k <= 3; ++k)
        kinds << GuaranteeRegister::KindLabel(k);
    // The radio boxes span both columns, so they go round addRow() and have to advance row
    // themselves.
    g->addWidget(radioGroup(editPage, "RadioGroup1", QStringLiteral("ประเภท"), kinds, m_kind), row++, 0, 1, 2);
    m_action = new QButtonGroup(this);
    m_actionBox = radioGroup(editPage, "RadioGroup2", QStringLiteral("การดำเนินการ"),
                             {QStringLiteral("ยังไม่ทราบขั้นตอน"), QStringLiteral("รับไว้ก่อนรอดำเนินการต่อไป"),
                              QStringLiteral("รับแล้วส่งฝากต้นสังกัดทันที")},
                             m_action);
    g->addWidget(m_actionBox, row++, 0, 1, 2);
    // Tells showRefusal() which input of the entry page a refused field belongs to. A field left
    // out here gets its message but no focus.
    m_fields = {{Field::Amount, m_amount}, {Field::BillNo, m_billNo}, {Field::Name, m_owner}};

    // paying back
    QGridLayout *p = nullptr;
    AddPage(GuaranteeText::PayBackPage, "PayBackPage", &p);
    QWidget *payPage = m_pages->widget(PayBackPage);
    m_payInfo = new QLabel(payPage);
    m_payInfo->setObjectName(QStringLiteral("PayInfo"));
    // Names and numbers typed by users go into this label; as plain text, a character such as < is
    // shown and not read as markup.
    m_payInfo->setTextFormat(Qt::PlainText);
    p->addWidget(m_payInfo, 0, 0, 1, 2);
    m_withNo = new QLineEdit(payPage);
    m_withNo->setObjectName(QStringLiteral("Edit4"));
    p->addWidget(new QLabel(QStringLiteral("เลขเอกสารถอน"), payPage), 1, 0);
    p->addWidget(m_withNo, 1, 1);
    m_payDate = date("Date4", payPage);
    p->addWidget(new QLabel(QStringLiteral("ลงวันที่"), payPage), 2, 0);
    p->addWidget(m_payDate, 2, 1);
    m_payAmount = new QLineEdit(payPage);
    m_payAmount->setObjectName(QStringLiteral("Edit5"));
    m_payAmount->setAlignment(Qt::AlignRight);
    auto *ph = new QHBoxLayout;
    ph->addWidget(m_payAmount);
    ph->addWidget(new QLabel(QStringLiteral("บาท"), payPage));
    ph->addStretch();
    p->addWidget(new QLabel(QStringLiteral("จำนวนเงินที่ถอน"), payPage), 3, 0);
    p->addLayout(ph, 3, 1);

    // the bar
    m_export = new QPushButton(QStringLiteral("บันทึกเอ็กเซล"), this);
    m_export->setObjectName(QStringLiteral("SpeedButton3"));
    m_export->setAutoDefault(false);
    m_bar->insertWidget(2, m_export);
    m_print->setObjectName(QStringLiteral("SpeedButton6"));
    m_new = AddMenuItem("MenuNew", QStringLiteral("เพิ่มสัญญาใหม่"));
    // The empty captions are filled by updateMenu(), which puts the contract number into them.
    m_edit = AddMenuItem("MenuEdit", QString());
    m_delete = AddMenuItem("MenuDelete", QString());
    m_menu->addSeparator();
    m_send = AddMenuItem("MenuSend", QString());
    m_payBack = AddMenuItem("MenuPayBack", QStringLiteral("คู่สัญญาถอนประกัน"));
    connect(m_new, &QAction::triggered, this, &TInsFrm::NewClick);
    connect(m_edit, &QAction::triggered, this, &TInsFrm::EditClick);
    connect(m_delete, &QAction::triggered, this, &TInsFrm::DeleteClick);
    connect(m_send, &QAction::triggered, this, &TInsFrm::SendClick);
    connect(m_payBack, &QAction::triggered, this, &TInsFrm::PayBackClick);
    connect(m_menu, &QMenu::aboutToShow, this, &TInsFrm::updateMenu);
    connect(m_export, &QPushButton::clicked, this, &TInsFrm::SpeedButton3Click);
    connect(m_print, &QPushButton::clicked, this, &TInsFrm::SpeedButton6Click);
    connect(m_cancel, &QPushButton::clicked, this, &TInsFrm::SpeedButton2Click);
    // The selection model belongs to the model now set on the grid. Setting another model would
    // replace it and lose this connection.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TInsFrm::updateMenu);

    // the activity holds what its open guarantees add up to
    m_reg.Settle();
    reload(0);
    setCurrent(-1);
    setPage(ListPage);
}

int TInsFrm::RowCount() const
{
    return m_model->rowCount();
}

void TInsFrm::SelectGuarantee(int id)
{
    SelectId(m_grid, id);
}

void TInsFrm::FitColumns()
{
    // One width for each of the nine header labels set in the constructor. A new column needs an
    // entry here, a label there and a cell in reload().
    SetColumnWidths(m_grid, {10, 10, 0, 12, 10, 9, 10, 11, 10});
}

void TInsFrm::reload(int cursorId)
{
    // The old rows go before the new ones are read, so a failed load leaves no outdated list on
    // screen.
    m_model->removeRows(0, m_model->rowCount());
    Guarded(this, [&] {
        for (const GuaranteeRow &r : m_reg.Load())
            AppendGridRow(m_model, r.id,
                          {KeyToThaiDate(r.billDate), r.billNo, r.script, GridMoney(r.receive), KeyToThaiDate(r.edate), r.withNo,
                           KeyToThaiDate(r.withDate), GuaranteeRegister::KindLabel(r.kind), GuaranteeRegister::StatusLabel(r.status)},
                          {3});
    });
    FitColumns();
    SelectId(m_grid, cursorId);
    updateMenu();
}

std::optional<GuaranteeRow> TInsFrm::cursorRow()
{
    // The cells hold formatted text only, so the id is used to get the full row from m_reg. An id
    // of 0 or less means that no guarantee is under the cursor.
    const int id = CurrentId(m_grid);
    if (id <= 0)
        return std::nullopt;
    return m_reg.Find(id);
}

void TInsFrm::updateMenu()
{
    const std::optional<GuaranteeRow> row = cursorRow();
    const QString t = contractText(row ? row->billNo : QString());
    m_edit->setText(QStringLiteral("แก้ไข") + t);
    m_delete->setText(QStringLiteral("ลบ") + t);
    // One menu item serves both directions: for a deposited guarantee it offers the withdrawal,
    // otherwise the sending. DeleteClick() and SendClick() build their questions from these
    // captions, so the captions must match the row under the cursor.
    m_send->setText(row && row->status == GuaranteeDeposited ? QStringLiteral("ถอน") + t + QStringLiteral(" จากต้นสังกัด")
                                                              : QStringLiteral("ส่ง") + t + QStringLiteral(" ฝากต้นสังกัด"));
    // Editing, sending and paying back need an open guarantee, while deleting needs just a row.
    const bool open = row && row->open();
    m_edit->setEnabled(open);
    m_send->setEnabled(open);
    m_payBack->setEnabled(open);
    m_delete->setEnabled(bool(row));
}

void TInsFrm::setCurrent(int id)
{
    m_current = id;
    m_status->setText(GuaranteeRegister::StatusText(id));
}

// The print button turns into the save button away from the list. Its caption and icon must agree
// with the choice SpeedButton6Click() makes from the same page index.
void TInsFrm::setPage(int page)
{
    ShowPage(page);
    const bool list = page == ListPage;
    m_options->setVisible(list);
    m_export->setVisible(list);
    m_print->setText(list ? QStringLiteral("พิมพ์") : QStringLiteral("บันทึก"));
    SetButtonIcon(list ? 26 : 3, m_print);
    if (list)
        m_grid->setFocus();
}

void TInsFrm::showRefusal(const Refusal &refusal)
{
    Prompts().Error(this, refusal.message);
    // The focus is moved after the message has been closed. Field::Amount exists on two pages: on
    // the entry page the map leads to m_amount, on the pay-back page the second branch picks
    // m_payAmount.
    const auto it = m_fields.find(refusal.field);
    if (it != m_fields.end() && m_pages->currentIndex() == EditPage)
        it->second->setFocus();
    else if (refusal.field == Field::Amount && m_pages->currentIndex() == PayBackPage)
        m_payAmount->setFocus();
}

void TInsFrm::NewClick()
{
    setCurrent(-1);
    ClearControls(m_pages->widget(EditPage), DayInFiscalYear(m_dat.FiscalYear));
    // The presets follow ClearControls() so that clearing cannot undo them. The action box is
    // enabled again because EditClick() may have left it disabled.
    m_kind->button(1)->setChecked(true);
    m_action->button(1)->setChecked(true);
    m_actionBox->setEnabled(true);
    setPage(EditPage);
    m_billNo->setFocus();
}

void TInsFrm::EditClick()
{
    const std::optional<GuaranteeRow> row = cursorRow();
    if (!row || !row->open())
        return;
    setCurrent(row->id);
    ClearControls(m_pages->widget(EditPage), DayInFiscalYear(m_dat.FiscalYear));
    m_billNo->setText(row->billNo);
    m_owner->setText(row->script);
    // The input gets the plain SQL text of the amount, not the display form used in the list.
    m_amount->setText(row->receive.toSqlText());
    m_date->setDate(KeyToDate(row->billDate));
    m_since->setDate(KeyToDate(row->sdate));
    m_end->setDate(KeyToDate(row->edate));
    // button() returns null for a kind that has no radio button, hence the test.
    if (QAbstractButton *b = m_kind->button(row->kind))
        b->setChecked(true);
    // A status above 2 has no button of its own and shows as the last one: status 3 gives min(3,
    // 2) = 2.
    if (QAbstractButton *b = m_action->button(std::min(row->status, 2)))
        b->setChecked(true);
    // The action can be chosen for a new guarantee only. When editing it is just shown, though
    // save() still passes on the checked id.
    m_actionBox->setEnabled(false);
    setPage(EditPage);
    m_billNo->setFocus();
}

void TInsFrm::DeleteClick()
{
    const std::optional<GuaranteeRow> row = cursorRow();
    if (!row || !Prompts().Ask(this, m_delete->text() + QStringLiteral(" ใช่หรือไม่ ?")))
        return;
    Guarded(this, [&] {
        const SaveResult r = m_reg.Delete(row->id);
        if (!r.ok)
            showRefusal(r.refusal);
    });
    // The list is read again even after a refusal. No id is carried over, as the row may be gone.
    reload(0);
}

void TInsFrm::SendClick()
{
    const std::optional<GuaranteeRow> row = cursorRow();
    if (!row || !row->open() || !Prompts().Ask(this, QStringLiteral("ต้องการ") + m_send->text() + QStringLiteral(" ใช่หรือไม่ ?")))
        return;
    Guarded(this, [&] {
        const SaveResult r = m_reg.SendOrWithdraw(row->id);
        if (!r.ok)
            showRefusal(r.refusal);
    });
    // Keeps the cursor on the same guarantee, so the menu then offers the opposite step if its
    // status has changed.
    reload(row->id);
}

void TInsFrm::PayBackClick()
{
    const std::optional<GuaranteeRow> row = cursorRow();
    if (!row || !row->open())
        return;
    setCurrent(row->id);
    // All eight values go into a single arg() call, which replaces them in one pass. With chained
    // calls, a "%2" inside a contractor's name would be taken for a place marker.
    m_payInfo->setText(QStringLiteral("สัญญาเลขที่ %1 ลว. %2  ชื่อคู่สัญญา %3\nรับฝากตั้งแต่ %4  ครบสัญญาวันที่ %5\n"
                                      "จำนวนเงิน %6 บาท  ประเภท %7  สถานะ %8")
                           .arg(row->billNo, KeyToThaiDate(row->billDate), row->script, KeyToThaiDate(row->sdate),
                                KeyToThaiDate(row->edate), GridMoney(row->receive), GuaranteeRegister::KindLabel(row->kind),
                                GuaranteeRegister::StatusLabel(row->status)));
    m_withNo->clear();
    // The full amount held is offered; the user can change it before saving.
    m_payAmount->setText(row->receive.toSqlText());
    const QDate end = KeyToDate(row->edate);
    // The contract's end is offered as the date, or today when the stored end is not a valid date.
    m_payDate->setDate(DayInFiscalYear(m_dat.FiscalYear, end.isValid() ? end : QDate::currentDate()));
    setPage(PayBackPage);
    m_withNo->setFocus();
}

void TInsFrm::SpeedButton3Click()
{
    const QString path = AskSheetPath(this, QStringLiteral("Insure data.xls"));
    if (path.isEmpty())
        return;
    Guarded(this, [&] {
        const QString failure = ExportSheet(QStringLiteral("insure"), SheetParams(), m_dat, path);
        // ExportSheet() reports by its return value: empty text means success, other text is the
        // message to show.
        if (failure.isEmpty())
            Prompts().Info(this, SheetText::SavedTo(path));
        else
            Prompts().Error(this, failure);
    });
}

void TInsFrm::save()
{
    GuaranteeInput in;
    in.billNo = m_billNo->text();
    in.date = m_date->date();
    in.since = m_since->date();
    in.end = m_end->date();
    in.script = m_owner->text();
    in.amountText = m_amount->text();
    // checkedId() is -1 when no button is checked; max() turns that into 0, the first button.
    in.kind = std::max(0, m_kind->checkedId());
    in.action = std::max(0, m_action->checkedId());
    SaveResult r;
    // On a failure or a refusal the page stays open with what was typed, so the user can correct
    // it and save again.
    if (!Guarded(this, [&] { r = m_reg.Save(m_current, in); }))
        return;
    if (!r.ok) {
        showRefusal(r.refusal);
        return;
    }
    // For a new guarantee r.id is the number it has just been given. The status line and the list
    // cursor move to it before the list is shown.
    setCurrent(r.id);
    reload(r.id);
    setPage(ListPage);
}

void TInsFrm::savePayBack()
{
    if (!Prompts().Ask(this, GuaranteeText::PayBackQuestion))
        return;
    SaveResult r;
    // m_current was set by PayBackClick(), the one way to this page. The amount goes in as typed,
    // and m_reg decides whether to accept it.
    if (!Guarded(this, [&] { r = m_reg.PayBack(m_current, {m_withNo->text(), m_payDate->date(), m_payAmount->text()}); }))
        return;
    if (!r.ok) {
        showRefusal(r.refusal);
        return;
    }
    Prompts().Info(this, GuaranteeText::PaidBack);
    reload(r.id);
    setPage(ListPage);
}

void TInsFrm::SpeedButton6Click()
{
    switch (m_pages->currentIndex()) {
    case ListPage:
        PrintKind(9);
        break;
    case EditPage:
        save();
        break;
    default:
        savePayBack();
        break;
    }
}

void TInsFrm::SpeedButton2Click()
{
    if (m_pages->currentIndex() == ListPage) {
        reject();
        return;
    }
    // Leaves the entry or pay-back page without saving. The inputs keep their text, which is why
    // NewClick() and EditClick() clear them on opening.
    setPage(ListPage);
}

void OpenGuaranteeRegister(QWidget *parent, TDatFrm &dat)
{
    TInsFrm frm(dat, parent);
    frm.exec();
}
