#pragma once
// The refund of unspent expense money ("รับคืนเงินจ่ายไม่หมด").
//
// Controls: Edit1 document number, DateTimePicker1 date, Edit2 amount, Edit3 description,
// ComboBox1 category with SpeedButton2 for the category list, StringGrid1 the payments
// with a tick column; BitBtn1 save, BitBtn2 cancel.

#include "entryfrm.h"
#include "refundentry.h"

#include <vector>

class QTableWidget;

class TRPyFrm : public TEntryFrm {
    Q_OBJECT
public:
    TRPyFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent = nullptr);
    RefundInput Inputs() const;
    // Ticks a payment (unticking the others): its category is chosen and the description
    // becomes its refund text.
    void TickRow(int row);

protected:
    QString Question() const override { return RefundText::Question; }
    SaveResult SaveEntry() override;
    void OfferList(Field field, QComboBox *list) override;

private:
    void FillCategories(int select);

    RefundEntry m_entry;
    QLineEdit *m_billNo, *m_amount, *m_script;
    TDateEdit *m_date;
    QComboBox *m_category;
    QTableWidget *m_gridRows;
    std::vector<RefundRow> m_rows;
};

bool OpenRefundDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context);
