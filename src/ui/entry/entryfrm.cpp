/*
 * Provides the shared frame and save sequence of the entry dialogs. The constructor builds the
 * header, an empty details panel and the button bar; a derived constructor then adds its inputs
 * with the Add helpers, each taking the next row of m_grid, and fills m_fields. Work that needs
 * those inputs to exist waits for the first showEvent. BitBtn1Click drives a save through the
 * virtual Question and SaveEntry, and uses m_fields to turn a refusal into the input to focus.
 * Derived dialogs share m_row, m_fields and m_save directly.
 */
#include "entryfrm.h"

#include "dateedit.h"
#include "datfrm.h"
#include "format.h"
#include "masterfrm.h"
#include "prompt.h"
#include "readlists.h"
#include "uihelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TEntryFrm::TEntryFrm(TDatFrm &dat, const EntryContext &context, const QString &caption, const QString &detailsCaption,
                     int dialogNo, QWidget *parent)
    : QDialog(parent), m_dat(dat), m_ctx(context), m_dialogNo(dialogNo)
{
    PrepareDialog(this, caption);
    auto *outer = new QVBoxLayout(this);

    // the activity the entry belongs to
    auto *header = new TPanel(QStringLiteral("รายละเอียดกิจกรรม .-"), 1, this);
    header->setObjectName(QStringLiteral("Panel1"));
    auto *hg = new QGridLayout(header);
    hg->setContentsMargins(10, header->titleHeight() + 6, 10, 8);
    TDataUtil &db = dat.Util();
    // Adds one header row with a label and a read-only line; the text is fixed for the life of the
    // dialog, as the lines are not kept in members.
    auto addName = [&](int row, const QString &label, const char *name, const QString &text, bool enabled) {
        hg->addWidget(new QLabel(label, header), row, 0);
        auto *e = new QLineEdit(text, header);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        e->setEnabled(enabled);
        e->setFocusPolicy(Qt::ClickFocus);   // read only: Enter and Tab go past it
        hg->addWidget(e, row, 1);
    };
    addName(0, QStringLiteral("กิจกรรม"), "EditMain", ActivityItemText(context.r1id, ActivityName(db, 1, context.r1id)), true);
    // An r2id of 0 means the activity has no sub-activity, and the line is greyed out.
    addName(1, QStringLiteral("กิจกรรมย่อย"), "EditSub", ActivityItemText(context.r2id, ActivityName(db, 2, context.r2id)), context.r2id != 0);
    hg->setColumnStretch(1, 1);
    outer->addWidget(header);

    m_details = new TPanel(detailsCaption, 2, this);
    m_details->setObjectName(QStringLiteral("Panel2"));
    m_grid = new QGridLayout(m_details);
    m_grid->setContentsMargins(10, m_details->titleHeight() + 6, 10, 8);
    // Column 0 holds the labels, column 1 the inputs and column 2 an optional unit; only the
    // inputs grow with the dialog.
    m_grid->setColumnStretch(1, 1);
    outer->addWidget(m_details, 1);

    auto *bar = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusLabel"));
    // The stretch of 1 gives the status text the spare width and so pushes both buttons to the
    // right.
    bar->addWidget(m_status, 1);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("BitBtn1"));
    SetActionButton(m_save, 3);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("BitBtn2"));
    SetActionButton(m_cancel, 2);
    m_cancel->setText(QStringLiteral("ยกเลิก"));
    bar->addWidget(m_save);
    bar->addWidget(m_cancel);
    outer->addLayout(bar);
    connect(m_save, &QPushButton::clicked, this, &TEntryFrm::BitBtn1Click);
    connect(m_cancel, &QPushButton::clicked, this, &TEntryFrm::BitBtn2Click);
    SetStatus();
    EnterMovesFocus(this);
    SetSaveButton(this, m_save);
    setMinimumWidth(560);
}

void TEntryFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The rest is for the first showing only. Running it again would move dates the user has set
    // and connect textChanged a second time.
    if (m_opened)
        return;
    m_opened = true;
    // never narrower than the rows ask: a width set by a dialog cuts no caption
    const int least = minimumSizeHint().width();
    if (minimumWidth() < least)
        setMinimumWidth(least);
    if (m_ctx.isNew() && m_dat.FiscalYear > 0) {
        // Done here and not in the constructor because the date inputs are added later, by the
        // derived constructor. An existing entry keeps its stored dates, and without an open year
        // nothing is moved.
        for (TDateEdit *d : m_details->findChildren<TDateEdit *>())
            d->setDate(DayInFiscalYear(m_dat.FiscalYear, d->date()));
    }
    for (QLineEdit *e : findChildren<QLineEdit *>()) {
        e->setCursorPosition(0);
        // a text put in by the dialog (a description made from the inputs) shows its start
        connect(e, &QLineEdit::textChanged, e, [e] {
            // While the user types in the input the cursor must stay where it is, so only text set
            // from outside is scrolled back to its start.
            if (!e->hasFocus())
                e->setCursorPosition(0);
        });
    }
    // the focus starts on the document number, else on the first input
    for (QLabel *l : m_details->findChildren<QLabel *>())
        if (l->text() == QStringLiteral("ที่เอกสาร") && l->buddy() && l->buddy()->isEnabled()) {
            // The label's buddy, set by AddRow, leads to the input. The match is on the exact
            // label text, so a dialog that words this label differently gets the fallback below.
            l->buddy()->setFocus(Qt::TabFocusReason);
            return;
        }
    // Walks the tab order from the panel and stops at the first widget outside it. Hidden,
    // disabled and click-only widgets are passed over, since the keyboard could not reach them.
    for (QWidget *w = m_details->nextInFocusChain(); w && m_details->isAncestorOf(w); w = w->nextInFocusChain())
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
}

void TEntryFrm::SetStatus()
{
    m_status->setText(QStringLiteral("Tag: %1, ID: %2").arg(m_dialogNo).arg(m_ctx.entryId));
}

// Returns null for a field the dialog did not enter in m_fields, so callers must check the result.
QWidget *TEntryFrm::FieldWidget(Field field) const
{
    auto it = m_fields.find(field);
    return it == m_fields.end() ? nullptr : it->second;
}

// Lays out one label and input on the next free row. Without a trailing text the input spans
// columns 1 and 2; with one, such as the unit of an amount, that text takes column 2.
void TEntryFrm::AddRow(const QString &label, QWidget *input, const QString &after)
{
    auto *l = new QLabel(label, m_details);
    l->setBuddy(input);
    m_grid->addWidget(l, m_row, 0);
    if (after.isEmpty()) {
        m_grid->addWidget(input, m_row, 1, 1, 2);
    } else {
        m_grid->addWidget(input, m_row, 1);
        m_grid->addWidget(new QLabel(after, m_details), m_row, 2);
    }
    ++m_row;
}

QLineEdit *TEntryFrm::AddEdit(const char *name, const QString &label, bool amount)
{
    auto *e = new QLineEdit(m_details);
    e->setObjectName(QLatin1String(name));
    if (amount)
        e->setAlignment(Qt::AlignRight);
    AddRow(label, e, amount ? QStringLiteral("บาท") : QString());
    return e;
}

TDateEdit *TEntryFrm::AddDate(const char *name, const QString &label)
{
    auto *d = new TDateEdit(m_details);
    d->setObjectName(QLatin1String(name));
    // Starts on today; for a new entry the first showing may move it into the open year.
    d->setDate(QDate::currentDate());
    AddRow(label, d);
    return d;
}

QComboBox *TEntryFrm::AddBankList(const char *name, const QString &label)
{
    auto *row = new QWidget(m_details);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *list = new QComboBox(row);
    list->setObjectName(QLatin1String(name));
    auto *button = new QToolButton(row);
    button->setObjectName(QStringLiteral("SpeedButton1"));
    button->setToolTip(QStringLiteral("เพิ่ม/แก้ไขบัญชีธนาคาร"));
    SetButtonIcon(1, button);
    h->addWidget(list, 1);
    h->addWidget(button);
    AddRow(label, row);
    connect(button, &QToolButton::clicked, this, [this, list] { OpenBankList(list); });
    return list;
}

QComboBox *TEntryFrm::AddCategoryList(const QString &label)
{
    auto *row = new QWidget(m_details);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *list = new QComboBox(row);
    list->setObjectName(QStringLiteral("ComboBox1"));
    auto *button = new QToolButton(row);
    button->setObjectName(QStringLiteral("SpeedButton2"));
    button->setToolTip(QStringLiteral("เพิ่ม/แก้ไขหมวดรายจ่าย"));
    SetButtonIcon(1, button);
    h->addWidget(list, 1);
    h->addWidget(button);
    AddRow(label, row);
    // Goes through the virtual OfferList, which does nothing for Category in this class, so a
    // dialog using this list must override it for the button to work.
    connect(button, &QToolButton::clicked, this, [this, list] { OfferList(Field::Category, list); });
    return list;
}

QLabel *TEntryFrm::AddBalance(const char *name, const QString &label)
{
    auto *l = new QLabel(m_details);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    AddRow(label, l, QStringLiteral("บาท"));
    return l;
}

// Signals are blocked during the refill, so handlers of the list's change signal do not run and
// the caller must refresh what depends on the choice. With selectId 0 the row chosen by
// FillBankList stays.
void TEntryFrm::FillBanks(QComboBox *list, int selectId)
{
    const QSignalBlocker block(list);
    FillBankList(list, BankRows(m_dat.Util()));
    if (selectId != 0)
        SelectItemByID(list, selectId);
}

void TEntryFrm::ShowBalance(QComboBox *list, QLabel *label)
{
    // no account chosen shows "0.00"; an account shows its balance (empty when zero)
    const int id = BankIdOf(list);
    label->setText(id > 0 ? MoneyText(BankBalance(m_dat, id)) : QStringLiteral("0.00"));
}

// Reads the ID out of the visible item text, not the item data, so the lists used with it must
// keep the text form that ItemID expects.
int TEntryFrm::BankIdOf(const QComboBox *list)
{
    return ItemID(list->currentText());
}

QString TEntryFrm::AccountTextOf(const QComboBox *list)
{
    return ItemName(list->currentText());
}

void TEntryFrm::OpenBankList(QComboBox *list)
{
    // The choice is remembered by ID because the refill rebuilds the rows and an index could then
    // point at another account.
    const int current = BankIdOf(list);
    ::OpenBankList(this, m_dat);
    FillBanks(list, current);
    // FillBanks is silent, so the dialog is told explicitly and can refresh its balance.
    BankListChanged();
}

void TEntryFrm::OfferList(Field field, QComboBox *list)
{
    if (field == Field::Bank)
        OpenBankList(list);
}

// Runs question, save and result in order. Declining the question, a failed save and a refusal
// each return early and leave the dialog open with its inputs intact; only a successful save
// reaches accept().
void TEntryFrm::BitBtn1Click()
{
    if (!Prompts().Ask(this, Question()))
        return;
    SaveResult r;
    // the save runs as one operation: on a failure nothing of it was written
    if (!Guarded(this, [&] { r = SaveEntry(); }))
        return;
    if (!r.ok) {
        const Refusal &no = r.refusal;
        QWidget *focus = FieldWidget(no.field);
        // Some refusals mean a master list lacks an item. Their message is then asked as a
        // question, and a yes opens the list, provided that m_fields maps the field to a combo
        // box.
        if (no.offerList) {
            if (Prompts().Ask(this, no.message)) {
                if (auto *list = qobject_cast<QComboBox *>(focus))
                    OfferList(no.field, list);
            }
        } else {
            Prompts().Error(this, no.message);
        }
        // The focus goes to the refused input even when the offered list was declined.
        if (focus)
            focus->setFocus();
        return;
    }
    // Stored before accept() so that EntryId() gives the saved ID to a caller once exec() has
    // returned.
    m_ctx.entryId = r.id;
    SetStatus();
    Prompts().Info(this, EntryText::Saved);
    accept();
}

void TEntryFrm::BitBtn2Click()
{
    reject();
}
