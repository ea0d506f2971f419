/*
 * Collects the details of one deposit with the parent agency and hands them to m_entry to save.
 * The constructor builds the rows with the base dialog's Add helpers, loads the entry and only
 * then connects the signals, so loading does not rewrite a stored description. While the dialog is
 * open, the chosen source drives the balance and cheque inputs, and the kind, document number and
 * date drive the description. On a save the base dialog calls SaveEntry, which passes Inputs() on,
 * and looks in m_fields for the input a refusal names.
 */
#include "depfrm.h"

#include "dateedit.h"
#include "datfrm.h"
#include "format.h"
#include "readlists.h"
#include "uihelpers.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

void FillAgencyBankList(TDatFrm &dat, QComboBox *list, int selectId)
{
    // Clearing and refilling would otherwise fire currentIndexChanged on a half-built list. The
    // signals stay blocked until the function returns, so a caller that depends on the choice must
    // refresh its own state afterwards.
    const QSignalBlocker block(list);
    list->clear();
    list->addItem(QStringLiteral("เงินสด   [0]"), 0);
    for (const BankRow &b : BankRows(dat.Util()))
        list->addItem(b.account.trimmed() + QStringLiteral(" : ") + b.name.trimmed() + QStringLiteral("   [%1]").arg(b.id), b.id);
    // An ID that is not in the list gives -1 here and falls back to row 0, cash. With accounts 4
    // and 7 listed, selectId 7 gives index 2, because cash takes index 0.
    const int at = list->findData(selectId);
    list->setCurrentIndex(at < 0 ? 0 : at);
}

TDepFrm::TDepFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent)
    : TEntryFrm(dat, context, AgencyText::DepositCaption, QStringLiteral("รายละเอียดการรับเงิน .-"), 5, parent), m_entry(dat, context)
{
    m_billNo = AddEdit("Edit1", QStringLiteral("ที่เอกสาร"));
    m_date = AddDate("DateTimePicker1", QStringLiteral("ลงวันที่"));
    m_amount = AddEdit("Edit2", QStringLiteral("จำนวนเงิน"), true);
    m_source = new QComboBox(m_details);
    m_source->setObjectName(QStringLiteral("ComboBox1"));
    AddRow(QStringLiteral("ส่งฝากออกจาก"), m_source);
    m_balance = AddBalance("Label10", QStringLiteral("ยอดคงเหลือ"));
    m_cheque = AddEdit("Edit3", QStringLiteral("เลขเช็ค"));
    auto *box = new QWidget(m_details);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_kind[i] = new QRadioButton(AgencyText::KindName(i), box);
        m_kind[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        group->addButton(m_kind[i], i);
        h->addWidget(m_kind[i]);
    }
    h->addStretch();
    AddRow(QStringLiteral("ประเภทส่งฝาก"), box);
    m_script = AddEdit("Edit4", QStringLiteral("คำอธิบาย"));
    m_fields = {{Field::Amount, m_amount}, {Field::Bank, m_source},  {Field::BillNo, m_billNo},
                {Field::Script, m_script}, {Field::Date, m_date},    {Field::Cheque, m_cheque}};

    ClearControls(m_details);
    const AgencyDepositInput in = m_entry.Load();
    // in.kind indexes m_kind directly, so it must be 0 to 2.
    m_kind[in.kind]->setChecked(true);
    FillAgencyBankList(dat, m_source, in.bankId);
    if (!context.isNew()) {
        m_billNo->setText(in.billNo);
        m_date->setDate(in.date);
        m_amount->setText(in.amountText);
        m_cheque->setText(in.chequeNo);
        m_script->setText(in.script);
    }
    // Called by hand because the list was filled with its signals blocked and the connection is
    // made only below.
    SourceChanged();
    connect(m_source, &QComboBox::currentIndexChanged, this, [this] { SourceChanged(); });
    connect(group, &QButtonGroup::idClicked, this, [this] { Describe(); });
    // textEdited fires for typing but not for setText, so a number put in by code leaves the
    // description alone.
    connect(m_billNo, &QLineEdit::textEdited, this, [this] { Describe(); });
    connect(m_date, &TDateEdit::dateChanged, this, [this] { Describe(); });
}

int TDepFrm::Kind() const
{
    for (int i = 0; i < 3; ++i)
        if (m_kind[i]->isChecked())
            return i;
    return AgencyCash;
}

void TDepFrm::SourceChanged()
{
    const int bank = m_source->currentData().toInt();
    m_balance->setEnabled(bank > 0);
    m_cheque->setEnabled(bank > 0);
    m_balance->setText(bank > 0 ? MoneyText(BankBalance(m_dat, bank)) : QStringLiteral("0.00"));
}

// Replaces the whole description, including words typed into it by hand.
void TDepFrm::Describe()
{
    m_script->setText(AgencyDepositEntry::Description(Kind(), m_billNo->text(), m_date->date()));
}

AgencyDepositInput TDepFrm::Inputs() const
{
    AgencyDepositInput in;
    in.billNo = m_billNo->text();
    in.date = m_date->date();
    in.amountText = m_amount->text();
    in.bankId = m_source->currentData().toInt();
    // A cheque number can remain in the disabled input after a switch to cash; it is dropped here,
    // not cleared on screen, so switching back to an account brings it back.
    in.chequeNo = in.bankId > 0 ? m_cheque->text() : QString();
    in.kind = Kind();
    in.script = m_script->text();
    return in;
}

SaveResult TDepFrm::SaveEntry()
{
    return m_entry.Save(Inputs());
}

bool OpenAgencyDepositDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context)
{
    TDepFrm f(dat, context, parent);
    return f.exec() == QDialog::Accepted;
}
