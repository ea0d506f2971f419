#pragma once
// The parent-agency deposit dialog ("บันทึกส่งฝากต้นสังกัด").
//
// Controls: Edit1 document number, DateTimePicker1 date, Edit2 amount, Edit3 cheque
// number, ComboBox1 source ("เงินสด   [0]" or an account), Label10 balance, RadioButton1-3
// kind, Edit4 description; BitBtn1 save, BitBtn2 cancel.

#include "agencyentry.h"
#include "entryfrm.h"

class QRadioButton;

// The source and target list of both parent-agency dialogs: "เงินสด   [0]", then each
// account as BACC + " : " + BNAME + "   [" + ID + "]"; the item's data is the account ID.
void FillAgencyBankList(TDatFrm &dat, QComboBox *list, int selectId);

class TDepFrm : public TEntryFrm {
    Q_OBJECT
public:
    TDepFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent = nullptr);
    AgencyDepositInput Inputs() const;

protected:
    QString Question() const override { return AgencyText::DepositQuestion; }
    SaveResult SaveEntry() override;

private:
    void SourceChanged();
    void Describe();
    int Kind() const;

    AgencyDepositEntry m_entry;
    QLineEdit *m_billNo, *m_amount, *m_cheque, *m_script;
    TDateEdit *m_date;
    QComboBox *m_source;
    QLabel *m_balance;
    QRadioButton *m_kind[3];
};

bool OpenAgencyDepositDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context);
