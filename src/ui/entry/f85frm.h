#pragma once
// The loan contract dialog ("รายละเอียดใบยืมเงิน"): the particulars of form 8500 and its
// cost lines; "พิมพ์" saves the form and prints it into the preview.
//
// Controls: Edit1 loan number with Label13 "/" + fiscal year, Date1 date, Date2 due date,
// Edit2 borrower, Edit3 position, Edit4 affiliation, Edit5 province, Edit6 lent from,
// Edit7 purpose, Edit8 days; Label15 activity, Label16 sub-activity; EGrid cost lines
// (description, amount), Label11 total; StatusLabel; BitBtn1 print, BitBtn2 cancel.

#include "loanformentry.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QTableWidget;
class TDateEdit;

class TF85Frm : public QDialog {
    Q_OBJECT
public:
    TF85Frm(TDatFrm &dat, const LoanFormSeed &seed, const QString &mainText, const QString &subText, QWidget *parent = nullptr);

    int FormId() const { return m_row.id; }
    QString LoanNo() const;
    QString Borrower() const;
    LoanFormRow Inputs() const;

public slots:
    void BitBtn1Click();   // "พิมพ์"

private:
    void ShowTotal();
    void SetStatus();

    TDatFrm &m_dat;
    LoanFormSeed m_seed;
    LoanFormEntry m_entry;
    LoanFormRow m_row;
    // The input a refusal points at (none when the form has no such input).
    QWidget *FieldWidget(Field field) const;

    QLineEdit *m_edit[9] = {};
    TDateEdit *m_date1, *m_date2;
    QTableWidget *m_grid;
    QLabel *m_total, *m_status;
};

// Prints a one-record report kind into the preview.
void PrintRecordReport(QWidget *parent, TDatFrm &dat, int kind, int recordId);
