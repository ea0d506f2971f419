#pragma once
// Borrowing from another activity and paying it back ("ยืม/รับคืนเงินจากกิจกรรมอื่น"); the
// dialog stays open for the next event.
//
// Controls: DBGrid1 the activity's loans from others, RadioButton1 borrow with ComboBox1
// (lender) and ComboBox2 (its sub-activity), RadioButton2 repay with Label5/Label6 (the
// selected loan's lender), Edit1 document number, DateTimePicker1 date, Edit2 amount,
// RadioButton3 cash / RadioButton4 bank, Edit3 description; BitBtn1 save, BitBtn2 close.

#include "borrowentry.h"

#include <QDialog>
#include <map>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TDateEdit;

class TDbtFrm : public QDialog {
    Q_OBJECT
public:
    TDbtFrm(TDatFrm &dat, int r1id, int r2id, QWidget *parent = nullptr);
    BorrowInput Inputs() const;
    void SelectLoan(int row);

public slots:
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FillGrid(int selectRowId);
    void LenderChanged();
    void SubChanged();
    void RefreshFunds();
    void ApplyChoice();
    bool Repaying() const;
    const BorrowRow *CurrentLoan() const;

    TDatFrm &m_dat;
    BorrowEntry m_entry;
    QTableWidget *m_gridRows;
    QRadioButton *m_borrow, *m_repay, *m_cash, *m_bank;
    QComboBox *m_lender, *m_lenderSub;
    QLabel *m_repayMain, *m_repaySub;
    QLineEdit *m_billNo, *m_amount, *m_script;
    TDateEdit *m_date;
    QPushButton *m_save;
    std::vector<BorrowRow> m_rows;
    std::map<Field, QWidget *> m_fields;
    bool m_opened = false;
};

void OpenBorrowDialog(QWidget *parent, TDatFrm &dat, int r1id, int r2id);
