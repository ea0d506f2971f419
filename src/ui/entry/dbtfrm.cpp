/*
 * Runs a dialog in which one activity, given by a main and a sub ID, borrows from another activity
 * or repays an earlier loan. The loans are held in m_rows in the same order as the grid rows, so
 * the grid's current row number finds the loan. A row change, a click on the borrow/repay choice
 * or a new lender refreshes the dependent inputs, ending in the cash and bank buttons. Saving
 * collects the inputs, hands them to m_entry and, on success, reloads the list.
 */
#include "dbtfrm.h"

#include "dateedit.h"
#include "datfrm.h"
#include "format.h"
#include "prompt.h"
#include "readlists.h"
#include "uihelpers.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

// The signals are connected only after the lists and the grid are filled, so the first state is
// set by direct calls. LenderChanged() comes before FillGrid() because the latter reaches
// ApplyChoice(), which reads both lender lists.
TDbtFrm::TDbtFrm(TDatFrm &dat, int r1id, int r2id, QWidget *parent)
    : QDialog(parent), m_dat(dat), m_entry(dat, {-1, r1id, r2id})
{
    PrepareDialog(this, BorrowText::Caption);
    auto *outer = new QVBoxLayout(this);
    TDataUtil &db = dat.Util();

    auto *header = new TPanel(QStringLiteral("รายละเอียดกิจกรรมที่จะบันทึกผู้ยืม/ผู้ส่งคืน .-"), 1, this);
    header->setObjectName(QStringLiteral("Panel1"));
    auto *hg = new QGridLayout(header);
    hg->setContentsMargins(10, header->titleHeight() + 6, 10, 8);
    hg->addWidget(new QLabel(QStringLiteral("กิจกรรม"), header), 0, 0);
    hg->addWidget(new QLabel(ActivityItemText(r1id, ActivityName(db, 1, r1id)), header), 0, 1);
    hg->addWidget(new QLabel(QStringLiteral("กิจกรรมย่อย"), header), 1, 0);
    hg->addWidget(new QLabel(ActivityItemText(r2id, ActivityName(db, 2, r2id)), header), 1, 1);
    hg->setColumnStretch(1, 1);
    outer->addWidget(header);

    auto *panel = new TPanel(QStringLiteral("รายการยืมจากกิจกรรมอื่น .- (กรณีส่งคืนให้คลิกเลือกบรรทัดที่จะส่งคืน)"), 2, this);
    panel->setObjectName(QStringLiteral("Panel2"));
    auto *g = new QGridLayout(panel);
    g->setContentsMargins(10, panel->titleHeight() + 6, 10, 8);
    int row = 0;
    m_gridRows = new QTableWidget(0, 7, panel);
    m_gridRows->setObjectName(QStringLiteral("DBGrid1"));
    m_gridRows->setHorizontalHeaderLabels({QStringLiteral("จากกิจกรรม"), QStringLiteral("จากกิจกรรมย่อย"), QStringLiteral("เมื่อวันที่"),
                                           QStringLiteral("เอกสาร"), QStringLiteral("จำนวนเงิน"), QStringLiteral("ชำระคืนเมื่อ"),
                                           QStringLiteral("ประเภท")});
    m_gridRows->verticalHeader()->hide();
    m_gridRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridRows->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gridRows->setSelectionMode(QAbstractItemView::SingleSelection);
    // Columns 2 to 6 start at 80 pixels; the two name columns stretch and share the rest of the
    // width.
    for (int c = 2; c < 7; ++c)
        m_gridRows->setColumnWidth(c, 80);
    m_gridRows->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_gridRows->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_gridRows->setMinimumHeight(120);
    g->addWidget(m_gridRows, row++, 0, 1, 4);

    auto *choice = new QButtonGroup(this);
    m_borrow = new QRadioButton(QStringLiteral("รายการยืมจากกิจกรรม"), panel);
    m_borrow->setObjectName(QStringLiteral("RadioButton1"));
    m_lender = new QComboBox(panel);
    m_lender->setObjectName(QStringLiteral("ComboBox1"));
    m_lenderSub = new QComboBox(panel);
    m_lenderSub->setObjectName(QStringLiteral("ComboBox2"));
    g->addWidget(m_borrow, row, 0);
    g->addWidget(m_lender, row, 1);
    g->addWidget(new QLabel(QStringLiteral("กิจกรรมย่อย"), panel), row, 2);
    g->addWidget(m_lenderSub, row++, 3);
    m_repay = new QRadioButton(QStringLiteral("ใช้คืนการยืมจากกิจกรรม"), panel);
    m_repay->setObjectName(QStringLiteral("RadioButton2"));
    m_repayMain = new QLabel(panel);
    m_repayMain->setObjectName(QStringLiteral("Label5"));
    m_repaySub = new QLabel(panel);
    m_repaySub->setObjectName(QStringLiteral("Label6"));
    g->addWidget(m_repay, row, 0);
    g->addWidget(m_repayMain, row, 1);
    g->addWidget(new QLabel(QStringLiteral("กิจกรรมย่อย"), panel), row, 2);
    g->addWidget(m_repaySub, row++, 3);
    choice->addButton(m_borrow, 0);
    choice->addButton(m_repay, 1);

    // Adds one labelled input at the current grid row and moves `row` on. The input spans columns
    // 1 to 3, or only 1 and 2 when a trailing text such as the currency needs column 3.
    auto edit = [&](const char *name, const QString &label, QWidget *input, const QString &after = QString()) {
        input->setObjectName(QLatin1String(name));
        auto *l = new QLabel(label, panel);
        l->setBuddy(input);
        g->addWidget(l, row, 0);
        g->addWidget(input, row, 1, 1, after.isEmpty() ? 3 : 2);
        if (!after.isEmpty())
            g->addWidget(new QLabel(after, panel), row, 3);
        ++row;
    };
    m_billNo = new QLineEdit(panel);
    edit("Edit1", QStringLiteral("เลขเอกสาร"), m_billNo);
    m_date = new TDateEdit(panel);
    m_date->setDate(DayInFiscalYear(dat.FiscalYear));
    edit("DateTimePicker1", QStringLiteral("ลงวันที่"), m_date);
    m_amount = new QLineEdit(panel);
    m_amount->setAlignment(Qt::AlignRight);
    edit("Edit2", QStringLiteral("จำนวนเงิน"), m_amount, QStringLiteral("บาท"));
    auto *fundRow = new QWidget(panel);
    auto *fh = new QHBoxLayout(fundRow);
    fh->setContentsMargins(0, 0, 0, 0);
    auto *funds = new QButtonGroup(this);
    m_cash = new QRadioButton(QStringLiteral("เป็นเงินสด"), fundRow);
    m_cash->setObjectName(QStringLiteral("RadioButton3"));
    m_bank = new QRadioButton(QStringLiteral("เป็นเงินฝากธนาคาร"), fundRow);
    m_bank->setObjectName(QStringLiteral("RadioButton4"));
    funds->addButton(m_cash, 0);
    funds->addButton(m_bank, 1);
    fh->addWidget(m_cash);
    fh->addWidget(m_bank);
    fh->addStretch();
    g->addWidget(fundRow, row++, 1, 1, 3);
    m_script = new QLineEdit(panel);
    edit("Edit3", QStringLiteral("คำอธิบาย"), m_script);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    outer->addWidget(panel, 1);

    auto *bar = new QHBoxLayout;
    bar->addStretch();
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("BitBtn1"));
    SetActionButton(m_save, 3);
    auto *close = new QPushButton(this);
    close->setObjectName(QStringLiteral("BitBtn2"));
    SetActionButton(close, 2);
    close->setText(QStringLiteral("ยกเลิก"));
    bar->addWidget(m_save);
    bar->addWidget(close);
    outer->addLayout(bar);
    // Maps the field named in a refused save to the input that gets the focus; an input left out
    // here is never focused that way.
    m_fields = {{Field::Amount, m_amount}, {Field::Lender, m_lender}, {Field::BillNo, m_billNo},
                {Field::Script, m_script}, {Field::Rows, m_gridRows}, {Field::Date, m_date}};

    // the lenders: every main activity but this one when it offers no other activity to
    // borrow from (this activity itself, or a main activity whose only sub-activity is this
    // one); its sub-activities, this one's own left out
    {
        const QSignalBlocker block(m_lender);
        // Example: r1id 5 has sub-activities 11 and 12, and r2id is 11. The query finds 12, so 5
        // stays among the lenders. Were 11 its only sub-activity, nothing would be found and 5
        // would be left out.
        const bool ownMainLends =
            db.HasRows(QStringLiteral("SELECT 1 FROM TB_REGIS2 WHERE R1ID=? AND ID<>?"), {r1id, r2id});
        QSqlQuery q = db.OpenQuery(QStringLiteral("SELECT ID, RNAME FROM TB_REGIS1 ORDER BY ID ASC"));
        while (q.next())
            if (q.value(0).toInt() != r1id || ownMainLends)
                m_lender->addItem(ActivityItemText(q.value(0).toInt(), q.value(1).toString().trimmed()));
    }
    LenderChanged();
    FillGrid(-1);
    connect(m_lender, &QComboBox::currentIndexChanged, this, [this] { LenderChanged(); });
    connect(m_lenderSub, &QComboBox::currentIndexChanged, this, [this] { SubChanged(); });
    // idClicked is emitted for clicks by the user, not for setChecked(), so code that checks a
    // button itself has to call ApplyChoice() afterwards.
    connect(choice, &QButtonGroup::idClicked, this, [this] { ApplyChoice(); });
    FollowCurrentRow(m_gridRows, [this](int r) { SelectLoan(r); });
    connect(m_save, &QPushButton::clicked, this, &TDbtFrm::BitBtn1Click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    EnterMovesFocus(this);
    SetSaveButton(this, m_save);
    setMinimumWidth(640);
}

void TDbtFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // the officer starts on the first input of the choice made, not on the list
    if (!m_opened) {
        // A window can get more than one show event, for instance when restored; the flag keeps
        // later ones from moving the focus away from where the officer is working.
        m_opened = true;
        // ApplyChoice() disables the lender list for a repayment, so its enabled state tells which
        // input comes first.
        QWidget *first = m_lender->isEnabled() ? static_cast<QWidget *>(m_lender) : m_billNo;
        first->setFocus(Qt::TabFocusReason);
    }
}

// Reloads the loans and selects the one whose ID is selectRowId. If none matches, as with the -1
// passed at start-up, the last row is taken: index 2 of three loans.
void TDbtFrm::FillGrid(int selectRowId)
{
    // m_rows is replaced before the row count changes, because removing grid rows can move the
    // current row and run SelectLoan(), which must index the new loans.
    m_rows = BorrowRowsOf(m_dat.Util(), m_entry.Context().r1id, m_entry.Context().r2id);
    m_gridRows->setRowCount(int(m_rows.size()));
    int select = int(m_rows.size()) - 1;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const BorrowRow &b = m_rows[size_t(r)];
        const QString cells[] = {b.lenderName, b.lenderSubName, KeyToThaiDate(b.billDate), b.billNo, MoneyText(b.amount),
                                 KeyToThaiDate(b.payDate), b.fund == BorrowBank ? QStringLiteral("ธนาคาร") : QStringLiteral("เงินสด")};
        for (int c = 0; c < 7; ++c)
            m_gridRows->setItem(r, c, new QTableWidgetItem(cells[c]));
        if (b.id == selectRowId)
            select = r;
    }
    // Without loans there is nothing to repay, so borrowing is the only choice left. SelectLoan()
    // enables repayment again once a loan is listed.
    if (m_rows.empty()) {
        m_borrow->setChecked(true);
        m_repay->setEnabled(false);
        ApplyChoice();
    } else {
        SelectLoan(select);
    }
}

// The pointer leads into m_rows and is valid only until the next FillGrid(). It is null when no
// row is current, so callers must test it.
const BorrowRow *TDbtFrm::CurrentLoan() const
{
    const int row = m_gridRows->currentRow();
    return row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)] : nullptr;
}

// Makes a loan the current one and starts a fresh entry for it: repayment if it is still open, a
// new borrowing if it is already repaid, with the repay button then disabled. A row outside m_rows
// is ignored.
void TDbtFrm::SelectLoan(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    if (m_gridRows->currentRow() != row) {
        const QSignalBlocker quiet(m_gridRows);   // shown here, not again through FollowCurrentRow
        m_gridRows->setCurrentCell(row, 0);
    }
    const BorrowRow &b = m_rows[size_t(row)];
    m_repay->setEnabled(!b.repaid);
    (b.repaid ? m_borrow : m_repay)->setChecked(true);
    m_billNo->clear();
    m_date->setDate(DayInFiscalYear(m_dat.FiscalYear));
    m_repayMain->setText(b.lenderName);
    m_repaySub->setText(b.lenderSubName);
    // Must come last, as it reads the current row and the checked button set above.
    ApplyChoice();
}

// The mode rests on this one button, so borrowing is assumed while neither is checked, as when the
// constructor first calls LenderChanged().
bool TDbtFrm::Repaying() const
{
    return m_repay->isChecked();
}

// Rebuilds the sub-activity list for the chosen lender. Its signals are blocked meanwhile, so that
// clearing and refilling do not each run SubChanged(); one call at the end covers the finished
// list.
void TDbtFrm::LenderChanged()
{
    const QSignalBlocker block(m_lenderSub);
    m_lenderSub->clear();
    const int main = ItemID(m_lender->currentText());
    if (main > 0) {
        QSqlQuery q = m_dat.Util().OpenQuery(QStringLiteral("SELECT ID, RNAME FROM TB_REGIS2 WHERE ID<>? AND R1ID=? ORDER BY ID ASC"),
                                             {m_entry.Context().r2id, main});
        while (q.next())
            m_lenderSub->addItem(ActivityItemText(q.value(0).toInt(), q.value(1).toString().trimmed()));
    }
    m_lenderSub->setEnabled(!Repaying() && m_lenderSub->count() > 0);
    SubChanged();
}

// For a borrowing, a change of lender drops the typed amount and rewrites the description,
// replacing any edits to it. For a repayment both stay as ApplyChoice() set them.
void TDbtFrm::SubChanged()
{
    if (!Repaying()) {
        m_amount->clear();
        m_script->setText(BorrowText::BorrowDescription(ItemName(m_lender->currentText()),
                                                        m_lenderSub->count() > 0 ? ItemName(m_lenderSub->currentText()) : QString()));
    }
    RefreshFunds();
}

// Looks up the money of the side that pays: this activity for a repayment, the lender for a
// borrowing, with sub-activity 0 when the lender has none listed.
void TDbtFrm::RefreshFunds()
{
    Funds f;
    if (Repaying())
        f = m_entry.FundsOf(m_entry.Context().r1id, m_entry.Context().r2id);
    else
        f = m_entry.FundsOf(ItemID(m_lender->currentText()), m_lenderSub->count() > 0 ? ItemID(m_lenderSub->currentText()) : 0);
    m_cash->setEnabled(!f.cash.isZero());
    m_bank->setEnabled(!f.bank.isZero());
    // Cash wins when both have money, even if bank was checked before. With cash 0.00 and bank
    // 500.00, cash is disabled and bank is checked. With neither, the check stays where it was.
    if (m_cash->isEnabled())
        m_cash->setChecked(true);
    else if (m_bank->isEnabled())
        m_bank->setChecked(true);
}

// Brings the inputs in line with the checked button: the lender lists serve a borrowing, the two
// lender labels a repayment.
void TDbtFrm::ApplyChoice()
{
    const bool repay = Repaying();
    m_lender->setEnabled(!repay);
    m_lenderSub->setEnabled(!repay && m_lenderSub->count() > 0);
    m_repayMain->setEnabled(repay);
    m_repaySub->setEnabled(repay);
    m_amount->setReadOnly(repay);   // a repayment returns the whole loan
    const BorrowRow *b = CurrentLoan();
    if (repay && b) {
        m_amount->setText(b->amount.toSqlText());
        // A lender sub-activity ID of 0 means none, so no sub-activity name goes into the
        // description.
        m_script->setText(BorrowText::RepayDescription(b->lenderName, b->lenderR2 != 0 ? b->lenderSubName : QString()));
        RefreshFunds();
    } else {
        // Also refreshes the funds, so both branches end with the cash and bank buttons up to
        // date.
        SubChanged();
    }
}

// Takes a snapshot of the inputs for saving. Lender IDs and loan row are filled in either mode,
// the row being -1 when none is current, and `mode` tells which was chosen. The amount is passed
// on as typed, without being parsed here.
BorrowInput TDbtFrm::Inputs() const
{
    BorrowInput in;
    in.mode = Repaying() ? BorrowRepay : BorrowNew;
    in.lenderR1 = ItemID(m_lender->currentText());
    in.lenderR2 = m_lenderSub->count() > 0 ? ItemID(m_lenderSub->currentText()) : 0;
    const BorrowRow *b = CurrentLoan();
    in.loanRowId = b ? b->id : -1;
    in.billNo = m_billNo->text();
    in.date = m_date->date();
    in.amountText = m_amount->text();
    in.fund = m_bank->isChecked() ? BorrowBank : BorrowCash;
    in.script = m_script->text();
    return in;
}

void TDbtFrm::BitBtn1Click()
{
    if (!Prompts().Ask(this, BorrowText::Question))
        return;
    SaveResult r;
    // `r` is read only when Guarded() reports success; otherwise the dialog stays open with its
    // inputs untouched.
    if (!Guarded(this, [&] { r = m_entry.Save(Inputs()); }))
        return;
    if (!r.ok) {
        Prompts().Error(this, r.refusal.message);
        // A refusal also keeps the inputs, and the focus moves to the field at fault when m_fields
        // knows it.
        auto it = m_fields.find(r.refusal.field);
        if (it != m_fields.end())
            it->second->setFocus();
        return;
    }
    Prompts().Info(this, EntryText::Saved);
    // Reloading selects the saved row and resets the inputs through SelectLoan(), leaving the
    // dialog open for another entry.
    FillGrid(r.id);
}

// exec() returns only when the dialog is closed, so it can live on the stack. Its result is not
// needed, since saving happens while it is open.
void OpenBorrowDialog(QWidget *parent, TDatFrm &dat, int r1id, int r2id)
{
    TDbtFrm f(dat, r1id, r2id, parent);
    f.exec();
}
