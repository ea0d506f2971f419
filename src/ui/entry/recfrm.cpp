/*
 * Builds two modal entry dialogs on TEntryFrm, one for money received by transfer and one for bank
 * interest. Each constructor lays out the inputs, fills the bank list, loads the stored values
 * when the context is not new, and only then connects its signals. From there on, changes by the
 * user refresh the balance and rebuild the description. On saving, Inputs() copies the widgets
 * into a plain struct, and the entry object held by the dialog does the storing.
 */
#include "recfrm.h"

#include "dateedit.h"
#include "format.h"
#include "uihelpers.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

// ---- transfer receipt ----------------------------------------------------

TRecFrm::TRecFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent)
    : TEntryFrm(dat, context, QStringLiteral("บันทึกการรับโอน"), QStringLiteral("รายละเอียดการรับโอนเงิน .-"), 1, parent),
      m_entry(dat, context)
{
    m_billNo = AddEdit("Edit1", QStringLiteral("ที่เอกสาร"));
    m_date = AddDate("DateTimePicker1", QStringLiteral("ลงวันที่"));
    m_amount = AddEdit("Edit2", QStringLiteral("จำนวนเงิน"), true);
    auto *funds = new QWidget(m_details);
    auto *h = new QHBoxLayout(funds);
    h->setContentsMargins(0, 0, 0, 0);
    auto *group = new QButtonGroup(this);
    const QString words[] = {QStringLiteral("เป็นเงินสด"), QStringLiteral("เข้าบัญชีเงินฝาก"), QStringLiteral("เข้าเงินฝากต้นสังกัด")};
    for (int i = 0; i < 3; ++i) {
        m_fund[i] = new QRadioButton(words[i], funds);
        m_fund[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        group->addButton(m_fund[i], i);
        h->addWidget(m_fund[i]);
    }
    h->addStretch();
    AddRow(QStringLiteral("ประเภทการรับโอน"), funds);
    m_bank = AddBankList("ComboBox1", QStringLiteral("ชื่อบัญชีธนาคาร"));
    m_balance = AddBalance("Label10", QStringLiteral("ยอดคงเหลือ"));
    m_cheque = AddEdit("Edit3", QStringLiteral("เลขที่เช็ค (ถ้ามี)"));
    // The label is picked out of the grid row that AddEdit() has just filled, so this must stay
    // directly after the cheque input: another Add call would move m_row on. The cast gives null
    // if the cell holds no QLabel, which Refresh() checks for.
    m_chequeLabel = qobject_cast<QLabel *>(m_grid->itemAtPosition(m_row - 1, 0)->widget());
    m_script = AddEdit("Edit4", QStringLiteral("คำอธิบาย"));
    m_fields = {{Field::Amount, m_amount}, {Field::Bank, m_bank}, {Field::BillNo, m_billNo},
                {Field::Cheque, m_cheque}, {Field::Script, m_script}, {Field::Date, m_date}};

    // open: empty inputs, the bank list, cash chosen, the refresh
    ClearControls(m_details);
    FillBanks(m_bank);
    m_fund[0]->setChecked(true);
    Refresh();
    if (!context.isNew()) {
        const ReceiptInput in = m_entry.Load();
        const QSignalBlocker b1(m_billNo), b2(m_date), b3(group);
        m_billNo->setText(in.billNo);
        m_amount->setText(in.amountText);
        m_date->setDate(in.date);
        // The stored fund doubles as the button index, so the fund constants must keep matching
        // the order of the buttons. A value outside 0 to 2, say 5, selects button 0 instead of
        // reading past the array.
        m_fund[in.fund >= 0 && in.fund <= 2 ? in.fund : 0]->setChecked(true);
        // Runs after the fund, number and date are set, because it reads them, and before the
        // description is restored below, because it overwrites that text.
        Refresh();
        if (in.fund == FundBank) {
            m_cheque->setText(in.chequeNo);
            SelectItemByID(m_bank, in.bankId);
            ShowBalance(m_bank, m_balance);
        }
        m_script->setText(in.script);   // the stored description stays after loading
    }
    // idClicked and textEdited report only actions of the user, but currentIndexChanged also fires
    // when code changes the list, so connecting after the load keeps the setup quiet.
    connect(group, &QButtonGroup::idClicked, this, [this] { Refresh(); });
    connect(m_billNo, &QLineEdit::textEdited, this, [this] { Refresh(); });
    connect(m_date, &TDateEdit::dateChanged, this, [this] { Refresh(); });
    connect(m_bank, &QComboBox::currentIndexChanged, this, [this] { ShowBalance(m_bank, m_balance); });
}

int TRecFrm::Fund() const
{
    // Cash is the fallback, so the result is a valid fund even while no button is checked.
    return m_fund[1]->isChecked() ? FundBank : m_fund[2]->isChecked() ? FundAgency : FundCash;
}

// Brings the form in line with the chosen fund and replaces the description, including one typed
// by hand. Disabling the bank inputs does not empty them: Inputs() still passes on the account and
// cheque number, whatever the fund.
void TRecFrm::Refresh()
{
    const bool bank = Fund() == FundBank;
    m_bank->setEnabled(bank);
    m_balance->setEnabled(bank);
    m_cheque->setEnabled(bank);
    if (m_chequeLabel)
        m_chequeLabel->setEnabled(bank);
    ShowBalance(m_bank, m_balance);
    m_script->setText(ReceiptEntry::Description(Fund(), m_billNo->text(), m_date->date()));
}

void TRecFrm::BankListChanged()
{
    // The description is left alone here, since it depends on fund, number and date but not on the
    // account.
    ShowBalance(m_bank, m_balance);
}

ReceiptInput TRecFrm::Inputs() const
{
    ReceiptInput in;
    in.billNo = m_billNo->text();
    in.date = m_date->date();
    in.amountText = m_amount->text();
    in.fund = Fund();
    in.bankId = BankIdOf(m_bank);
    in.chequeNo = m_cheque->text();
    in.script = m_script->text();
    return in;
}

SaveResult TRecFrm::SaveEntry()
{
    return m_entry.Save(Inputs());
}

// ---- bank interest -------------------------------------------------------

TDebFrm::TDebFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent)
    : TEntryFrm(dat, context, QStringLiteral("บันทึกรับดอกเบี้ยเงินฝากธนาคาร"), QStringLiteral("รายละเอียดการรับเงิน .-"), 2, parent),
      m_entry(dat, context)
{
    m_bank = AddBankList("ComboBox1", QStringLiteral("บัญชีธนาคาร"));
    m_balance = AddBalance("Label10", QStringLiteral("คงเหลือ"));
    m_billNo = AddEdit("Edit1", QStringLiteral("ที่เอกสาร"));
    m_date = AddDate("DateTimePicker1", QStringLiteral("ลงวันที่"));
    m_amount = AddEdit("Edit2", QStringLiteral("จำนวนเงิน"), true);
    m_script = AddEdit("Edit3", QStringLiteral("คำอธิบาย"));
    m_fields = {{Field::Amount, m_amount}, {Field::Bank, m_bank}, {Field::BillNo, m_billNo},
                {Field::Script, m_script}, {Field::Date, m_date}};

    ClearControls(m_details);
    FillBanks(m_bank);
    if (!context.isNew()) {
        const InterestInput in = m_entry.Load();
        m_billNo->setText(in.billNo);
        m_amount->setText(in.amountText);
        m_date->setDate(in.date);
        FillBanks(m_bank, in.bankId);
    }
    ShowBalance(m_bank, m_balance);
    // Runs for new and stored entries alike, and after the account list is settled, because the
    // text is built from the selected account.
    Describe();
    connect(m_bank, &QComboBox::currentIndexChanged, this, [this] {
        ShowBalance(m_bank, m_balance);
        Describe();
    });
    connect(m_billNo, &QLineEdit::textEdited, this, [this] { Describe(); });
}

void TDebFrm::Describe()
{
    m_script->setText(InterestEntry::Description(AccountTextOf(m_bank)));
}

void TDebFrm::BankListChanged()
{
    ShowBalance(m_bank, m_balance);
    // Unlike in the receipt dialog, the account is part of the description, so a changed bank list
    // means a new text.
    Describe();
}

InterestInput TDebFrm::Inputs() const
{
    InterestInput in;
    in.bankId = BankIdOf(m_bank);
    in.billNo = m_billNo->text();
    in.date = m_date->date();
    in.amountText = m_amount->text();
    in.script = m_script->text();
    return in;
}

SaveResult TDebFrm::SaveEntry()
{
    return m_entry.Save(Inputs());
}

bool OpenReceiptDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context)
{
    // The dialog lives on the stack and exec() blocks, so its inputs are gone on return and the
    // caller learns only whether it was accepted.
    TRecFrm f(dat, context, parent);
    return f.exec() == QDialog::Accepted;
}

bool OpenInterestDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context)
{
    TDebFrm f(dat, context, parent);
    return f.exec() == QDialog::Accepted;
}
