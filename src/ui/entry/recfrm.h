#pragma once
// The transfer receipt dialog ("บันทึกการรับโอน") and the bank interest dialog
// ("บันทึกรับดอกเบี้ยเงินฝากธนาคาร").
//
// Controls: Edit1 document number, DateTimePicker1 date, Edit2 amount, RadioButton1-3 fund
// (cash, bank account, parent agency), ComboBox1 bank account with SpeedButton1 for the
// account list, Label10 balance, Edit3 cheque number, Edit4 description; BitBtn1 save,
// BitBtn2 cancel. The interest dialog has ComboBox1, Label10, Edit1, DateTimePicker1,
// Edit2 and Edit3 (description).

#include "entryfrm.h"
#include "receiptentry.h"

class QRadioButton;

class TRecFrm : public TEntryFrm {
    Q_OBJECT
public:
    TRecFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent = nullptr);
    ReceiptInput Inputs() const;
    int Fund() const;

protected:
    QString Question() const override { return ReceiptEntry::Question(); }
    SaveResult SaveEntry() override;
    void BankListChanged() override;

private:
    void Refresh();

    ReceiptEntry m_entry;
    QLineEdit *m_billNo, *m_amount, *m_cheque, *m_script;
    TDateEdit *m_date;
    QRadioButton *m_fund[3];
    QComboBox *m_bank;
    QLabel *m_balance, *m_chequeLabel = nullptr;
};

class TDebFrm : public TEntryFrm {
    Q_OBJECT
public:
    TDebFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent = nullptr);
    InterestInput Inputs() const;

protected:
    QString Question() const override { return InterestEntry::Question(); }
    SaveResult SaveEntry() override;
    void BankListChanged() override;

private:
    void Describe();

    InterestEntry m_entry;
    QComboBox *m_bank;
    QLabel *m_balance;
    QLineEdit *m_billNo, *m_amount, *m_script;
    TDateEdit *m_date;
};

// Open a dialog modally on a new entry (entryId -1) or a stored one; true when saved.
bool OpenReceiptDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context);
bool OpenInterestDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context);
