/*
 * Records money taken back from the parent agency against one earlier deposit. FillGrid lists the
 * deposits in m_rows, and TickRow keeps a single one ticked and copies its remaining amount into
 * the amount input. Grid row r and m_rows[r] describe the same deposit, which is how TickRow and
 * TickedRow get from a tick to an ID. A new entry takes its deposit from the tick, while an
 * existing one keeps the ID loaded into m_depositRow and its grid is disabled. Saving runs through
 * the base dialog, which calls SaveEntry.
 */
#include "dewfrm.h"

#include "dateedit.h"
#include "depfrm.h"
#include "format.h"
#include "prompt.h"
#include "uihelpers.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {
// Keeps zero amounts blank in the grid, so a deposit with nothing withdrawn does not show a zero
// there.
QString moneyOrEmpty(Amount a) { return a.isZero() ? QString() : MoneyText(a); }
}

TDewFrm::TDewFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent)
    : TEntryFrm(dat, context, AgencyText::WithdrawalCaption, QStringLiteral("รายละเอียดการถอนส่งฝากต้นสังกัด .-"), 6, parent),
      m_entry(dat, context)
{
    m_billNo = AddEdit("Edit1", QStringLiteral("ที่เอกสาร"));
    m_date = AddDate("DateTimePicker1", QStringLiteral("ลงวันที่"));
    m_amount = AddEdit("Edit2", QStringLiteral("จำนวนเงิน"), true);
    m_target = new QComboBox(m_details);
    m_target->setObjectName(QStringLiteral("ComboBox1"));
    AddRow(QStringLiteral("รับเข้าเป็น"), m_target);
    m_cheque = AddEdit("Edit3", QStringLiteral("เลขเช็ค (ถ้ามี)"));
    m_script = AddEdit("Edit4", QStringLiteral("คำอธิบาย"));
    auto *hint = new QLabel(QStringLiteral("ทำเครื่องหมายเลือกรายการที่ต้องการ .-"), m_details);
    // m_row is the base dialog's next free grid row. Widgets placed without AddRow must advance it
    // themselves, or the next one lands on top of them; the span of 3 covers the label, input and
    // unit columns.
    m_grid->addWidget(hint, m_row++, 0, 1, 3);
    m_gridRows = new QTableWidget(0, 10, m_details);
    m_gridRows->setObjectName(QStringLiteral("StringGrid1"));
    m_gridRows->setHorizontalHeaderLabels({QStringLiteral("เลือก"), QStringLiteral("Code"), QStringLiteral("วันที่"), QStringLiteral("ที่เอกสาร"),
                                           QStringLiteral("จำนวนเงิน"), QStringLiteral("ถอนแล้วเมื่อ"), QStringLiteral("ที่เอกสาร"),
                                           QStringLiteral("จำนวนเงิน"), QStringLiteral("คงเหลือ"), QStringLiteral("ประเภท")});
    m_gridRows->verticalHeader()->hide();
    m_gridRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridRows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gridRows->setColumnWidth(0, 40);
    m_gridRows->setColumnWidth(1, 50);
    m_gridRows->setColumnWidth(9, 120);
    ShowRows(m_gridRows, 4);
    // every column, "คงเหลือ" included, shows whole: the columns fit their texts
    m_gridRows->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_gridRows->horizontalHeader()->setStretchLastSection(true);
    setMinimumWidth(940);
    m_grid->addWidget(m_gridRows, m_row++, 0, 1, 3);
    m_fields = {{Field::Amount, m_amount}, {Field::Bank, m_target},  {Field::BillNo, m_billNo}, {Field::Script, m_script},
                {Field::Date, m_date},     {Field::Cheque, m_cheque}, {Field::Rows, m_gridRows}};

    ClearControls(m_details);
    const AgencyWithdrawalInput in = m_entry.Load();
    FillAgencyBankList(dat, m_target, in.bankId);
    if (!context.isNew()) {
        // Kept apart from the grid because Inputs() ignores the ticks while an existing entry is
        // edited.
        m_depositRow = in.depositRowId;
        m_billNo->setText(in.billNo);
        m_date->setDate(in.date);
        m_amount->setText(in.amountText);
        m_cheque->setText(in.chequeNo);
        m_script->setText(in.script);
    } else {
        // A new entry starts with a description made from the empty document number and the
        // current date; an existing one keeps its stored text.
        Describe();
    }
    // FillGrid comes first because it may disable m_target, which TargetChanged reads to decide on
    // the cheque input. Both run before the tick handlers are connected, so filling the cells does
    // not count as ticking.
    FillGrid();
    TargetChanged();
    connect(m_target, &QComboBox::currentIndexChanged, this, [this] { TargetChanged(); });
    connect(m_billNo, &QLineEdit::textEdited, this, [this] { Describe(); });
    connect(m_date, &TDateEdit::dateChanged, this, [this] { Describe(); });
    // a tick by the mouse or by Space picks the row and its amount
    OnRowTicked(m_gridRows, 0, [this](int row) { TickRow(row); });
    connect(m_gridRows, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 0)
            TickRow(row);
    });
}

void TDewFrm::FillGrid()
{
    m_rows = m_entry.Deposits();
    m_gridRows->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const GovenRow &g = m_rows[size_t(r)];
        // A zero withdrawal means nothing was drawn yet, so the withdrawal's date and document
        // number are left blank too.
        const bool drawn = !g.withdrawal.isZero();
        const QString cells[] = {QStringLiteral("0"), QString::number(g.id), KeyToThaiDate(g.billDate), g.billNo, moneyOrEmpty(g.receive),
                                 drawn ? KeyToThaiDate(g.wdate) : QString(), drawn ? g.wnumb : QString(), moneyOrEmpty(g.withdrawal),
                                 moneyOrEmpty(g.remaining()), AgencyText::KindName(g.kind)};
        for (int c = 0; c < 10; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == 0) {
                item->setText(QString());
                // When an existing entry is edited, the rows listed are shown ticked; for a new
                // one they start clear. Setting a check state is also what makes the tick box
                // appear in the cell.
                item->setCheckState(!m_ctx.isNew() ? Qt::Checked : Qt::Unchecked);
            }
            if (c == 4 || c == 7 || c == 8)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_gridRows->setItem(r, c, item);
        }
    }
    // A lone deposit with money left is picked at once, which also fills in the amount. With two
    // or more the user must choose, and a lone deposit that is used up is left unticked so that no
    // error pops up during construction.
    if (m_ctx.isNew() && m_rows.size() == 1 && !m_rows[0].remaining().isZero())
        TickRow(0);
    const bool any = !m_rows.empty();
    m_save->setEnabled(any);
    // The cheque input is not in this list because TargetChanged decides it from both the target's
    // enabled state and the chosen account.
    for (QWidget *w : {static_cast<QWidget *>(m_billNo), static_cast<QWidget *>(m_date), static_cast<QWidget *>(m_amount),
                       static_cast<QWidget *>(m_target), static_cast<QWidget *>(m_script)})
        w->setEnabled(any);
    // The deposit of a saved withdrawal cannot be changed here, so the grid can be ticked for a
    // new entry only.
    m_gridRows->setEnabled(m_ctx.isNew());
}

// Acts as a radio choice over the tick boxes: ticking row 2 of 4 clears rows 0, 1 and 3, and
// calling it for the row already ticked keeps it ticked. A row number outside m_rows is ignored.
// The amount typed so far is replaced by what remains of the deposit.
void TDewFrm::TickRow(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    const GovenRow &g = m_rows[size_t(row)];
    // A deposit with nothing left is refused: its own tick is taken off again, while a tick on
    // another row and the amount already entered stay as they are.
    if (g.remaining().isZero()) {
        {
            const QSignalBlocker block(m_gridRows);
            m_gridRows->item(row, 0)->setCheckState(Qt::Unchecked);
        }
        m_gridRows->viewport()->update();
        Prompts().Error(this, AgencyText::NothingLeft);
        return;
    }
    {
        // Changing the check states emits the table's item signals, which could call back into
        // this method for each row; blocking them makes the change a single step.
        const QSignalBlocker block(m_gridRows);
        for (int r = 0; r < m_gridRows->rowCount(); ++r)
            m_gridRows->item(r, 0)->setCheckState(r == row ? Qt::Checked : Qt::Unchecked);
    }
    m_gridRows->viewport()->update();
    m_amount->setText(g.remaining().toSqlText());
    Describe();
}

// Returns the ID of the first ticked deposit, not its row number, or -1 when none is ticked.
int TDewFrm::TickedRow() const
{
    for (int r = 0; r < m_gridRows->rowCount(); ++r)
        if (m_gridRows->item(r, 0)->checkState() == Qt::Checked)
            return m_rows[size_t(r)].id;
    return -1;
}

void TDewFrm::TargetChanged()
{
    m_cheque->setEnabled(m_target->isEnabled() && m_target->currentData().toInt() > 0);
}

void TDewFrm::Describe()
{
    m_script->setText(AgencyWithdrawalEntry::Description(m_billNo->text(), m_date->date()));
}

AgencyWithdrawalInput TDewFrm::Inputs() const
{
    AgencyWithdrawalInput in;
    // For a new entry this is -1 when no row is ticked, and it is passed to the save in that form.
    in.depositRowId = m_ctx.isNew() ? TickedRow() : m_depositRow;
    in.billNo = m_billNo->text();
    in.date = m_date->date();
    in.amountText = m_amount->text();
    in.bankId = m_target->currentData().toInt();
    in.chequeNo = in.bankId > 0 ? m_cheque->text() : QString();
    in.script = m_script->text();
    return in;
}

SaveResult TDewFrm::SaveEntry()
{
    return m_entry.Save(Inputs());
}

bool OpenAgencyWithdrawalDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context)
{
    TDewFrm f(dat, context, parent);
    return f.exec() == QDialog::Accepted;
}
