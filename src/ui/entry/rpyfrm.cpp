/*
 * Records money handed back from an earlier payment, which the user picks by ticking a row in a
 * table. The constructor builds the form, loads the entry and its candidate payments, and fills
 * the table from m_rows. TickRow() makes the tick boxes behave as a single choice and derives
 * category and description from the ticked payment. Inputs() turns the tick back into a payment id
 * for RefundEntry to save. Table row r always stands for m_rows[r], so sorting or refilling one
 * without the other would refund the wrong payment.
 */
#include "rpyfrm.h"

#include "dateedit.h"
#include "datfrm.h"
#include "format.h"
#include "masterfrm.h"
#include "readlists.h"
#include "uihelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>

TRPyFrm::TRPyFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent)
    : TEntryFrm(dat, context, RefundText::Caption, QStringLiteral("คืนเงินจากการจ่ายค่าใช้จ่ายไม่หมด .-"), 7, parent), m_entry(dat, context)
{
    m_billNo = AddEdit("Edit1", QStringLiteral("ที่เอกสาร"));
    m_date = AddDate("DateTimePicker1", QStringLiteral("ลงวันที่"));
    m_amount = AddEdit("Edit2", QStringLiteral("จำนวนเงิน"), true);
    m_script = AddEdit("Edit3", QStringLiteral("คำอธิบาย"));
    m_category = AddCategoryList(QStringLiteral("หมวดรายจ่าย"));
    m_grid->addWidget(new QLabel(QStringLiteral("ทำเครื่องหมายเลือกรายการที่ต้องการส่งคืนเงิน .-"), m_details), m_row++, 0, 1, 3);
    m_gridRows = new QTableWidget(0, 7, m_details);
    m_gridRows->setObjectName(QStringLiteral("StringGrid1"));
    m_gridRows->setHorizontalHeaderLabels({QStringLiteral("เลือก"), QStringLiteral("#"), QStringLiteral("วันที่"), QStringLiteral("ที่เอกสาร"),
                                           QStringLiteral("รายการ"), QStringLiteral("หมวดรายจ่าย"), QStringLiteral("จำนวนเงิน")});
    m_gridRows->verticalHeader()->hide();
    m_gridRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridRows->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A width of 0 marks the column that gets no fixed size; column 4 is stretched over the
    // remaining space below.
    const int widths[] = {40, 50, 80, 90, 0, 110, 100};
    for (int c = 0; c < 7; ++c)
        if (widths[c])
            m_gridRows->setColumnWidth(c, widths[c]);
    m_gridRows->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    ShowRows(m_gridRows, 4);
    // the description keeps a readable width beside the fixed columns
    m_gridRows->horizontalHeader()->setMinimumSectionSize(40);
    setMinimumWidth(820);
    m_grid->addWidget(m_gridRows, m_row++, 0, 1, 3);
    m_fields = {{Field::Amount, m_amount}, {Field::Category, m_category}, {Field::BillNo, m_billNo},
                {Field::Script, m_script}, {Field::Date, m_date},         {Field::Rows, m_gridRows}};

    ClearControls(m_details);
    // Loaded for a new entry as well, because its category id seeds the list; the other values are
    // shown only for an edit.
    const RefundInput in = m_entry.Load();
    FillCategories(in.categoryId);
    m_rows = m_entry.Rows();
    m_gridRows->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const RefundRow &p = m_rows[size_t(r)];
        const QString cells[] = {QString(), QString::number(p.id), KeyToThaiDate(p.billDate), p.billNo, p.script, p.matName, MoneyText(p.amount)};
        for (int c = 0; c < 7; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // An edit opens with the payment ticked whose id equals the entry id of the context.
            if (c == 0)
                item->setCheckState(p.id == context.entryId ? Qt::Checked : Qt::Unchecked);
            if (c == 6)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_gridRows->setItem(r, c, item);
        }
    }
    if (!context.isNew()) {
        // an edit shows what was saved, the description as typed
        m_billNo->setText(in.billNo);
        m_date->setDate(in.date);
        m_amount->setText(in.amountText);
        m_script->setText(in.script);
    } else if (m_rows.size() == 1) {
        // With a single payment there is nothing to choose, so a new entry starts with it ticked.
        // An edit must not come through here, as TickRow() would replace the saved category and
        // description.
        TickRow(0);
    }
    // a tick by the mouse or by Space picks the row and its category and description
    OnRowTicked(m_gridRows, 0, [this](int row) {
        if (m_ctx.isNew())
            TickRow(row);
    });
    // Reacts to a click anywhere in the tick cell, not just on the box. Clicking the ticked row
    // again ticks it once more, so on a new entry a click moves the choice but does not clear it.
    connect(m_gridRows, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 0 && m_ctx.isNew())
            TickRow(row);
    });
}

void TRPyFrm::FillCategories(int select)
{
    const QSignalBlocker block(m_category);
    m_category->clear();
    for (const NamedRow &row : CategoryRows(m_dat.Util()))
        m_category->addItem(NamedItemText(row));
    // With zero or a negative id the selection stays whatever the refilled list shows by itself.
    if (select > 0)
        SelectItemByID(m_category, select);
}

void TRPyFrm::TickRow(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    {
        // setCheckState() makes the table emit itemChanged, so without the blocker listeners would
        // be called in the middle of the loop, while two rows may still be ticked.
        const QSignalBlocker block(m_gridRows);
        for (int r = 0; r < m_gridRows->rowCount(); ++r)
            m_gridRows->item(r, 0)->setCheckState(r == row ? Qt::Checked : Qt::Unchecked);
    }
    m_gridRows->viewport()->update();
    SelectItemByID(m_category, m_rows[size_t(row)].mcode);
    m_script->setText(RefundEntry::Description(m_rows[size_t(row)]));
}

void TRPyFrm::OfferList(Field field, QComboBox *list)
{
    if (field != Field::Category) {
        TEntryFrm::OfferList(field, list);
        return;
    }
    // The id is noted before the refill empties the list. Going by id rather than by text finds
    // the category again even if it was renamed in the meantime.
    const int current = ItemID(m_category->currentText());
    OpenCategoryList(this, m_dat, 1);
    FillCategories(current);
}

RefundInput TRPyFrm::Inputs() const
{
    RefundInput in;
    // With payments 12, 15 and 18 listed and the second row ticked, paymentId becomes 15. Without
    // a tick it keeps the default of RefundInput, and if several rows were ticked the last one
    // would win.
    for (int r = 0; r < m_gridRows->rowCount(); ++r)
        if (m_gridRows->item(r, 0)->checkState() == Qt::Checked)
            in.paymentId = m_rows[size_t(r)].id;
    in.billNo = m_billNo->text();
    in.date = m_date->date();
    in.amountText = m_amount->text();
    in.categoryId = ItemID(m_category->currentText());
    in.script = m_script->text();
    return in;
}

SaveResult TRPyFrm::SaveEntry()
{
    return m_entry.Save(Inputs());
}

bool OpenRefundDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context)
{
    TRPyFrm f(dat, context, parent);
    return f.exec() == QDialog::Accepted;
}
