#pragma once
// The loan repayment dialog ("บันทึกส่งใช้เงินยืม").
//
// Controls: SpeedButton1 "ค้นหาลูกหนี้", DBGrid1 the loans of the activity (a double-click
// offers to delete the loan), Edit1 document number, DateTimePicker1 date, Edit2 amount,
// RadioButton1 cash / RadioButton2 documents, Edit3 description, Label20 the selected
// loan, DBGrid2 its documents; BitBtn1 save, BitBtn3 "พิมพ์การคืน", BitBtn2 cancel.

#include "entryfrm.h"
#include "repaymententry.h"

#include <functional>
#include <vector>

class QRadioButton;
class QTableWidget;

class TRDeFrm : public TEntryFrm {
    Q_OBJECT
public:
    TRDeFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent = nullptr);
    RepaymentInput Inputs() const;
    // The main window follows the borrower search (and goes back when nothing is saved).
    std::function<void(int r1, int r2)> MoveActivity;

    void SelectLoan(int row);
    void SpeedButton1Click();         // find a borrower
    void DeleteLoanClick(int row);    // the loan's pop-up item
    void BitBtn3Click();              // print the repayment list of the selected loan
    bool Moved() const { return m_moved; }

protected:
    QString Question() const override { return RepaymentText::Question; }
    SaveResult SaveEntry() override;

private:
    void FillLoans(int selectLoan);
    void Describe();
    void ShowActivity();
    int Kind() const;
    const LoanRow *CurrentLoan() const;

    LoanRepaymentEntry m_entry;
    QLineEdit *m_billNo, *m_amount, *m_script;
    TDateEdit *m_date;
    QRadioButton *m_kind[2];
    QLabel *m_loanLine;
    QTableWidget *m_loans, *m_docs;
    QPushButton *m_print;
    std::vector<LoanRow> m_loanRows;
    bool m_moved = false;
};

// Opens the dialog; moveActivity makes the main window follow the borrower search.
bool OpenRepaymentDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context,
                         const std::function<void(int r1, int r2)> &moveActivity = {});
