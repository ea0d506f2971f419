#pragma once
// The payment dialog ("บันทึกการจ่ายเงิน"): an expense or a loan, in cash or by cheque,
// with income tax withheld.
//
// Controls: Edit1 document number, DateTimePicker1 date, Edit2 amount, ComboBox1 category
// with SpeedButton2 for the category list, RadioButton1/2 payment mode (cash, cheque),
// RadioButton3/4 payment type (expense, loan), ComboBox2 bank account with SpeedButton1
// for the account list, Label10 balance, Edit3 cheque number, Edit4 loan number with
// Label13 "/" + fiscal year, Edit5 borrower, BitBtn3 loan contract form; on the
// withholding panel Panel3: CheckBox1 tax withheld, Edit6 tax amount, Label12 breakdown,
// CheckBox2 tax held, ComboBox3 holding activity, ComboBox4 its sub-activity, Edit7
// immediate tax cheque, BitBtn4 certificate; Edit8 description; BitBtn1 save, BitBtn2 cancel.

#include "entryfrm.h"
#include "paymententry.h"

class QCheckBox;
class QRadioButton;

class TPayFrm : public TEntryFrm {
    Q_OBJECT
public:
    TPayFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent = nullptr);
    PaymentInput Inputs() const;

    // The loan contract form and the certificate saved from this dialog (-1: none).
    int FormId() const { return m_formId; }
    int CertificateId() const { return m_certificateId; }
    Amount TaxAmount() const;
    Amount GrossAmount() const;
    QDate PaymentDate() const;
    const EntryContext &Context() const { return m_ctx; }

public slots:
    void BitBtn3Click();   // "พิมพ์ใบยืม"
    void BitBtn4Click();   // "พิมพ์รับรองภาษี"
    void reject() override;

protected:
    QString Question() const override { return PaymentText::Question; }
    SaveResult SaveEntry() override;
    void BankListChanged() override;
    void OfferList(Field field, QComboBox *list) override;

private:
    int Mode() const;
    int Type() const;
    void ModeRules();
    void TypeRules();
    void TaxRules(bool setAmount);
    void HoldingRules();
    void FillHoldingSubs(int select);
    void Describe();
    void FillCategories(int select);

    PaymentEntry m_entry;
    QLineEdit *m_billNo, *m_amount, *m_cheque, *m_loanNo, *m_borrower, *m_tax, *m_taxCheque, *m_script;
    TDateEdit *m_date;
    QComboBox *m_category, *m_bank, *m_holdMain, *m_holdSub;
    QLabel *m_balance, *m_breakdown, *m_subLabel, *m_taxChequeLabel;
    QRadioButton *m_mode[2], *m_type[2];
    QCheckBox *m_taxBox, *m_holdBox;
    QPushButton *m_loanButton, *m_certButton;
    QWidget *m_bankRow, *m_taxPanel;
    QList<QWidget *> m_chequeWidgets, m_loanWidgets;
    int m_formId = -1;
    int m_certificateId = -1;
};

bool OpenPaymentDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context);
