#pragma once
// The withdrawal from the parent agency ("บันทึกถอนคืนการส่งฝากต้นสังกัด").
//
// Controls: Edit1 document number, DateTimePicker1 date, Edit2 amount, ComboBox1 target
// ("เงินสด   [0]" or an account), Edit3 cheque number, Edit4 description, StringGrid1 the
// deposits with a tick column; BitBtn1 save, BitBtn2 cancel.

#include "agencyentry.h"
#include "entryfrm.h"

#include <vector>

class QTableWidget;

class TDewFrm : public TEntryFrm {
    Q_OBJECT
public:
    TDewFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent = nullptr);
    AgencyWithdrawalInput Inputs() const;
    // Ticks a deposit row (unticking the others) as a click on its tick box does.
    void TickRow(int row);

protected:
    QString Question() const override { return AgencyText::WithdrawalQuestion; }
    SaveResult SaveEntry() override;

private:
    void FillGrid();
    void TargetChanged();
    void Describe();
    int TickedRow() const;

    AgencyWithdrawalEntry m_entry;
    QLineEdit *m_billNo, *m_amount, *m_cheque, *m_script;
    TDateEdit *m_date;
    QComboBox *m_target;
    QTableWidget *m_gridRows;
    std::vector<GovenRow> m_rows;
    int m_depositRow = -1;
};

bool OpenAgencyWithdrawalDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context);
