#pragma once
// The bank deposit and withdrawal dialog ("ฝาก/ถอนเงินฝากธนาคาร").
//
// Controls: ComboBox1 account with SpeedButton1 for the account list, Label10 balance,
// Edit1 document number, DateTimePicker1 date, Edit2 amount, RadioButton1 deposit,
// RadioButton2 withdrawal, Edit3 description; BitBtn1 save, BitBtn2 cancel.

#include "banktransferentry.h"
#include "entryfrm.h"

class QRadioButton;

class TWidFrm : public TEntryFrm {
    Q_OBJECT
public:
    TWidFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent = nullptr);
    BankTransferInput Inputs() const;

protected:
    QString Question() const override { return BankTransferEntry::Question(); }
    SaveResult SaveEntry() override;
    void BankListChanged() override;

private:
    void Describe();
    int Direction() const;

    BankTransferEntry m_entry;
    QComboBox *m_bank;
    QLabel *m_balance;
    QLineEdit *m_billNo, *m_amount, *m_script;
    TDateEdit *m_date;
    QRadioButton *m_direction[2];
};

bool OpenBankTransferDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context);
