#pragma once
// The certificate dialog ("รายละเอียดหนังสือรับรองภาษี .-") with the payee register on a
// second page: the certificate page prints the certificate into the preview; the payee
// list adds, edits and deletes payees.
//
// Controls: certificate page Edit1 withholder, Edit2 address, Edit3 tax number, Edit4
// signer, Edit5 signer's title, Date1 signing date, ComboBox1 payee with SpeedButton1 for
// the register, Label20 payee address, Label21 payee tax number, Label22 payee type,
// Label23 amount, Label24 tax; payee list DBGrid1; payee form Edit6 name, Edit7 address,
// Edit8 tax number, RadioButton1/2 type; BitBtn3 add, BitBtn1 print / delete / save,
// BitBtn2 cancel.

#include "certificateentry.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class TDateEdit;

class TVenFrm : public QDialog {
    Q_OBJECT
public:
    TVenFrm(TDatFrm &dat, const CertificateSeed &seed, QWidget *parent = nullptr);
    int CertificateId() const { return m_certificateId; }
    CertificateInput Inputs() const;
    enum Page { CertificatePage, PayeeListPage, PayeeFormPage };
    Page CurrentPage() const;

public slots:
    void BitBtn1Click();   // print / delete / save, by page
    void BitBtn2Click();   // cancel: one page back, or close
    void BitBtn3Click();   // add a payee
    void OpenRegister();

private:
    void ShowPage(Page page);
    void FillPayees(int select);
    void PayeeChanged();
    void FillPayeeList(int select);
    void EditPayee(int row);

    TDatFrm &m_dat;
    CertificateEntry m_entry;
    PayeeRegister m_payees;
    int m_certificateId = -1;
    int m_payeeId = -1;
    QStackedWidget *m_pages;
    QLineEdit *m_edit[9] = {};
    TDateEdit *m_date;
    QComboBox *m_payee;
    QLabel *m_payeeAddress, *m_payeeTaxId, *m_payeeType;
    Amount m_amount, m_tax;
    QTableWidget *m_list;
    QRadioButton *m_types[2];
    QPushButton *m_middle, *m_cancel, *m_add;
};
