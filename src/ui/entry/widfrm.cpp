/*
 * Lets the user enter or change one deposit to or withdrawal from a bank account. The constructor
 * builds the controls, sets the defaults and, for an existing entry, puts the loaded values over
 * them; the signals are connected last. From then on a change of account refreshes the balance,
 * while a click on a direction or an edit of the document number rewrites the description.
 * SaveEntry gathers the controls through Inputs and hands them to the entry object, whose result
 * it returns.
 */
#include "widfrm.h"

#include "dateedit.h"
#include "uihelpers.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

TWidFrm::TWidFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent)
    : TEntryFrm(dat, context, QStringLiteral("ฝาก/ถอนเงินฝากธนาคาร"), QStringLiteral("รายละเอียดการฝาก/ถอนบัญชีเงินฝากธนาคาร .-"), 4,
                parent),
      m_entry(dat, context)
{
    m_bank = AddBankList("ComboBox1", QStringLiteral("เลือกบัญชี"));
    m_balance = AddBalance("Label10", QStringLiteral("ยอดคงเหลือ"));
    m_billNo = AddEdit("Edit1", QStringLiteral("ที่เอกสาร"));
    m_date = AddDate("DateTimePicker1", QStringLiteral("ลงวันที่"));
    m_amount = AddEdit("Edit2", QStringLiteral("จำนวนเงิน"), true);
    auto *box = new QWidget(m_details);
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    auto *group = new QButtonGroup(this);
    const QString words[] = {QStringLiteral("ฝากเข้าบัญชีธนาคาร"), QStringLiteral("ถอนจากบัญชีธนาคาร")};
    for (int i = 0; i < 2; ++i) {
        m_direction[i] = new QRadioButton(words[i], box);
        m_direction[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        group->addButton(m_direction[i], i);
        h->addWidget(m_direction[i]);
    }
    h->addStretch();
    AddRow(QStringLiteral("ประเภทรายการ"), box);
    m_script = AddEdit("Edit3", QStringLiteral("คำอธิบาย"));
    // Pairs each Field value with its control; Direction points at the first of the two radio
    // buttons.
    m_fields = {{Field::Amount, m_amount}, {Field::Bank, m_bank}, {Field::BillNo, m_billNo},
                {Field::Script, m_script}, {Field::Date, m_date}, {Field::Direction, m_direction[0]}};

    ClearControls(m_details);
    FillBanks(m_bank);
    ShowBalance(m_bank, m_balance);
    m_direction[0]->setChecked(true);
    if (!context.isNew()) {
        const BankTransferInput in = m_entry.Load();
        m_billNo->setText(in.billNo);
        m_date->setDate(in.date);
        m_amount->setText(in.amountText);
        m_script->setText(in.script);
        m_direction[in.direction == WithdrawFromBank ? 1 : 0]->setChecked(true);
        // Fills the list again to select the stored account. The index signal is not connected
        // yet, so the balance is refreshed by hand.
        FillBanks(m_bank, in.bankId);
        ShowBalance(m_bank, m_balance);
    }
    connect(m_bank, &QComboBox::currentIndexChanged, this, [this] { ShowBalance(m_bank, m_balance); });
    // idClicked and textEdited answer to the user alone, not to setChecked or setText, so loading
    // an entry keeps its stored description.
    connect(group, &QButtonGroup::idClicked, this, [this] { Describe(); });
    connect(m_billNo, &QLineEdit::textEdited, this, [this] { Describe(); });
}

int TWidFrm::Direction() const
{
    // Whatever is not marked as a withdrawal counts as a deposit.
    return m_direction[1]->isChecked() ? WithdrawFromBank : DepositToBank;
}

void TWidFrm::Describe()
{
    // Replaces the whole description, including words typed by hand.
    m_script->setText(BankTransferEntry::Description(Direction(), AccountTextOf(m_bank)));
}

void TWidFrm::BankListChanged()
{
    ShowBalance(m_bank, m_balance);
}

BankTransferInput TWidFrm::Inputs() const
{
    BankTransferInput in;
    in.bankId = BankIdOf(m_bank);
    in.billNo = m_billNo->text();
    in.date = m_date->date();
    in.amountText = m_amount->text();
    in.direction = Direction();
    in.script = m_script->text();
    return in;
}

SaveResult TWidFrm::SaveEntry()
{
    return m_entry.Save(Inputs());
}

bool OpenBankTransferDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context)
{
    TWidFrm f(dat, context, parent);
    return f.exec() == QDialog::Accepted;
}
