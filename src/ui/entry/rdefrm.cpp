/*
 * Runs the loan repayment dialog: a grid of the activity's loans, the inputs of one repayment, and
 * a second grid with the documents already entered against the selected loan. FillLoans reads the
 * loans into m_loanRows and the grid, row for row, and SelectLoan follows the current row to show
 * its documents and, for a new repayment, to propose an amount. A borrower search can move the
 * dialog to another activity, which reloads the loans and tells the window through MoveActivity.
 * Saving passes Inputs(), with the id of the selected loan, to m_entry.
 */
#include "rdefrm.h"

#include "dateedit.h"
#include "datfrm.h"
#include "f85frm.h"
#include "format.h"
#include "prompt.h"
#include "readlists.h"
#include "uihelpers.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

namespace {

// The stretch column takes the width left over. Whole rows are selected, one at a time, so the
// current row can stand for the selected record.
QTableWidget *readOnlyGrid(QWidget *parent, const char *name, const QStringList &titles, int stretch)
{
    auto *g = new QTableWidget(0, titles.size(), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(titles);
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->horizontalHeader()->setSectionResizeMode(stretch, QHeaderView::Stretch);
    g->setMinimumHeight(80);
    return g;
}

// A balance settled to nothing still reads "0.00".
QString moneyOrZero(Amount a)
{
    return a.isZero() ? QStringLiteral("0.00") : MoneyText(a);
}

// The row must exist already, so callers set the row count first. The grid owns the items and
// deletes the old one when a cell is filled again. The money list names the columns aligned right,
// such as {3, 4} for the amount and balance of a document.
void setRow(QTableWidget *g, int row, const QStringList &cells, std::initializer_list<int> money)
{
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        for (int m : money)
            if (m == c)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->setItem(row, c, item);
    }
}

}  // namespace

TRDeFrm::TRDeFrm(TDatFrm &dat, const EntryContext &context, QWidget *parent)
    : TEntryFrm(dat, context, RepaymentText::Caption, QStringLiteral("บันทึกการส่งใช้เงินยืม .-"), 8, parent), m_entry(dat, context)
{
    auto *top = new QWidget(m_details);
    auto *th = new QHBoxLayout(top);
    th->setContentsMargins(0, 0, 0, 0);
    th->addWidget(new QLabel(QStringLiteral("รายการลูกหนี้เงินยืม .- (ดับเบิ้ลคลิกบรรทัดที่ต้องการ \"ลบ\")"), top), 1);
    auto *search = new QToolButton(top);
    search->setObjectName(QStringLiteral("SpeedButton1"));
    search->setText(QStringLiteral("ค้นหาลูกหนี้"));
    th->addWidget(search);
    m_grid->addWidget(top, m_row++, 0, 1, 3);
    m_loans = readOnlyGrid(m_details, "DBGrid1",
                           {QStringLiteral("ที่เอกสาร"), QStringLiteral("วันที่"), QStringLiteral("เลขใบยืม"), QStringLiteral("รายการ"),
                            QStringLiteral("ยอดเงินยืม"), QStringLiteral("ยอดล้างหนี้"), QStringLiteral("คงเหลือ")},
                           3);
    // several loans, each column whole beside the borrower's name
    ShowRows(m_loans, 3);
    // Column 3 holds the borrower and keeps the stretch mode that readOnlyGrid gave it.
    for (int c = 0; c < m_loans->columnCount(); ++c)
        if (c != 3)
            m_loans->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    setMinimumWidth(860);
    m_grid->addWidget(m_loans, m_row++, 0, 1, 3);

    // the document number and its date share a row, and the notes under the inputs
    // another, so that the list shows several loans on a 1024x768 screen
    auto *billRow = new QWidget(m_details);
    auto *bh = new QHBoxLayout(billRow);
    bh->setContentsMargins(0, 0, 0, 0);
    m_billNo = new QLineEdit(billRow);
    m_billNo->setObjectName(QStringLiteral("Edit1"));
    bh->addWidget(m_billNo, 1);
    auto *dateLabel = new QLabel(QStringLiteral("ลงวันที่"), billRow);
    bh->addWidget(dateLabel);
    m_date = new TDateEdit(billRow);
    m_date->setObjectName(QStringLiteral("DateTimePicker1"));
    m_date->setDate(QDate::currentDate());
    dateLabel->setBuddy(m_date);
    bh->addWidget(m_date, 1);
    auto *billLabel = new QLabel(QStringLiteral("ที่เอกสาร"), m_details);
    billLabel->setBuddy(m_billNo);
    m_grid->addWidget(billLabel, m_row, 0);
    m_grid->addWidget(billRow, m_row++, 1, 1, 2);
    auto *amountRow = new QWidget(m_details);
    auto *ah = new QHBoxLayout(amountRow);
    ah->setContentsMargins(0, 0, 0, 0);
    m_amount = new QLineEdit(amountRow);
    m_amount->setObjectName(QStringLiteral("Edit2"));
    m_amount->setAlignment(Qt::AlignRight);
    ah->addWidget(m_amount, 1);
    ah->addWidget(new QLabel(QStringLiteral("บาท     ประเภทการส่งใช้"), amountRow));
    auto *group = new QButtonGroup(this);
    const QString kinds[] = {QStringLiteral("เงินสด"), QStringLiteral("เอกสารล้างหนี้")};
    for (int i = 0; i < 2; ++i) {
        m_kind[i] = new QRadioButton(kinds[i], amountRow);
        m_kind[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        group->addButton(m_kind[i], i);
        ah->addWidget(m_kind[i]);
    }
    AddRow(QStringLiteral("จำนวนเงิน"), amountRow);
    m_script = AddEdit("Edit3", QStringLiteral("คำอธิบาย"));
    m_loanLine = new QLabel(m_details);
    m_loanLine->setObjectName(QStringLiteral("Label20"));
    m_grid->addWidget(m_loanLine, m_row++, 0, 1, 3);
    auto *notes = new QWidget(m_details);
    auto *nh = new QHBoxLayout(notes);
    nh->setContentsMargins(0, 0, 0, 0);
    nh->addWidget(new QLabel(QStringLiteral("รายการส่งใช้เงินยืมแล้ว .-"), notes), 1);
    nh->addWidget(new QLabel(QStringLiteral("*** คลิกเลือกรายการที่ต้องการชำระจากตารางด้านบน ***"), notes));
    m_grid->addWidget(notes, m_row++, 0, 1, 3);
    m_docs = readOnlyGrid(m_details, "DBGrid2",
                          {QStringLiteral("เอกสาร"), QStringLiteral("วันที่"), QStringLiteral("รายการ"), QStringLiteral("จำนวนเงิน"),
                           QStringLiteral("คงเหลือ"), QStringLiteral("ประเภท")},
                          2);
    m_grid->addWidget(m_docs, m_row++, 0, 1, 3);

    // "พิมพ์การคืน" sits beside "บันทึก"
    m_print = new QPushButton(QStringLiteral("พิมพ์การคืน"), this);
    m_print->setObjectName(QStringLiteral("BitBtn3"));
    // The base form's button bar is expected as the last item of its layout, and the print button
    // goes in just before cancel.
    if (auto *bar = qobject_cast<QHBoxLayout *>(layout()->itemAt(layout()->count() - 1)->layout()))
        bar->insertWidget(bar->indexOf(m_cancel), m_print);
    m_fields = {{Field::Amount, m_amount}, {Field::BillNo, m_billNo}, {Field::Script, m_script},
                {Field::Date, m_date},     {Field::Rows, m_loans}};

    ClearControls(m_details);
    const RepaymentInput in = m_entry.Load();
    // The loans come first: FillLoans picks a kind and writes a description of its own, which the
    // stored values below must then overwrite.
    FillLoans(in.loanId);
    if (!context.isNew()) {
        m_billNo->setText(in.billNo);
        m_date->setDate(in.date);
        m_amount->setText(in.amountText);
        // The stored kind is used directly as the index of the radio button, so it must be 0 or 1,
        // in the order cash, documents.
        m_kind[in.kind]->setChecked(true);
        m_script->setText(in.script);
        m_loans->setEnabled(false);   // an edit stays on its loan
        search->setEnabled(false);
    }
    connect(search, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(m_print, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    // Connected after the first load, which has already shown its loan by calling SelectLoan
    // directly.
    FollowCurrentRow(m_loans, [this](int row) { SelectLoan(row); });
    // A double click opens a menu with one item instead of deleting at once, and DeleteLoanClick
    // asks again. A dismissed menu returns null, which does not match del.
    connect(m_loans, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (row < 0 || row >= int(m_loanRows.size()))
            return;
        QMenu menu(this);
        QAction *del = menu.addAction(RepaymentText::DeleteCaption(m_loanRows[size_t(row)].billNo));
        del->setObjectName(QStringLiteral("MenuItem1"));
        if (menu.exec(QCursor::pos()) == del)
            DeleteLoanClick(row);
    });
    // These connections serve a stored repayment as well, so changing its kind, number or date
    // rewrites its description.
    connect(group, &QButtonGroup::idClicked, this, [this] { Describe(); });
    connect(m_billNo, &QLineEdit::textEdited, this, [this] { Describe(); });
    connect(m_date, &TDateEdit::dateChanged, this, [this] { Describe(); });
}

// Reloads the loans of the entry's current activity and selects the one with the id selectLoan, or
// the first row if none has it. Callers without a preference pass -1.
void TRDeFrm::FillLoans(int selectLoan)
{
    // The rows are replaced before the grid is resized, because resizing can move the current row
    // and so call SelectLoan, which reads them.
    m_loanRows = LoansOf(m_dat.Util(), m_entry.Context().r1id, m_entry.Context().r2id);
    m_loans->setRowCount(int(m_loanRows.size()));
    int select = 0;
    for (int r = 0; r < int(m_loanRows.size()); ++r) {
        const LoanRow &l = m_loanRows[size_t(r)];
        setRow(m_loans, r,
               {l.billNo, KeyToThaiDate(l.billDate), l.loanNo, l.borrower, MoneyText(l.receive), moneyOrZero(l.settled()), moneyOrZero(l.balance())},
               {4, 5, 6});
        if (l.id == selectLoan)
            select = r;
    }
    const bool any = !m_loanRows.empty();
    // Without a loan there is nothing a repayment could belong to, so saving is switched off, and
    // printing below as well.
    m_save->setEnabled(any);
    for (QWidget *w : m_details->findChildren<QWidget *>())
        if (w != m_loans && !w->isAncestorOf(m_loans) && w->objectName() != QLatin1String("SpeedButton1") &&
            !qobject_cast<QLabel *>(w))
            w->setEnabled(any);
    m_print->setEnabled(any);
    if (any) {
        SelectLoan(select);
        // SelectLoan has just made a row current, so CurrentLoan() is not null here. A loan whose
        // docu is zero starts on repayment by documents, any other on cash.
        m_kind[CurrentLoan()->docu.isZero() ? 1 : 0]->setChecked(true);
        // setChecked sends no idClicked, so the description for the new kind has to be written by
        // this call.
        Describe();
    } else {
        // SelectLoan did not run, so the documents and the summary line of the previous loan would
        // otherwise stay on screen.
        m_docs->setRowCount(0);
        m_loanLine->clear();
    }
}

// The grid row is also the index into m_loanRows, which holds as long as the grid is not sorted by
// itself. Null when no row is current; the pointer is valid only until FillLoans replaces the
// rows.
const LoanRow *TRDeFrm::CurrentLoan() const
{
    const int row = m_loans->currentRow();
    return row >= 0 && row < int(m_loanRows.size()) ? &m_loanRows[size_t(row)] : nullptr;
}

// Called by FillLoans and whenever the current row changes, so it must cope with a row of -1,
// which it ignores. The documents are read from the database on every call.
void TRDeFrm::SelectLoan(int row)
{
    if (row < 0 || row >= int(m_loanRows.size()))
        return;
    if (m_loans->currentRow() != row) {
        const QSignalBlocker quiet(m_loans);   // shown here, not again through FollowCurrentRow
        m_loans->setCurrentCell(row, 0);
    }
    const LoanRow &l = m_loanRows[size_t(row)];
    const std::vector<RepaymentDoc> docs = DocumentsOf(m_dat.Util(), l.id);
    m_docs->setRowCount(int(docs.size()));
    for (int r = 0; r < int(docs.size()); ++r) {
        const RepaymentDoc &d = docs[size_t(r)];
        setRow(m_docs, r, {d.billNo, KeyToThaiDate(d.billDate), d.script, MoneyText(d.amount), moneyOrZero(d.balance), RepaymentText::KindName(d.kind)},
               {3, 4});
    }
    m_loanLine->setText(QStringLiteral("รับคืนจาก %1   เลขเอกสาร %2   ลว. %3   คงเหลือ %4 บาท")
                            .arg(l.borrower, l.billNo, KeyToThaiDate(l.billDate), MoneyText(l.balance())));
    // A new repayment proposes the whole balance: with 2000 outstanding the amount becomes 2000,
    // replacing what was typed. An edit keeps its stored amount.
    if (m_ctx.isNew()) {
        m_amount->setText(l.balance().toSqlText());
        Describe();
    }
}

// The cash button alone decides, so with neither button ticked the kind is documents.
int TRDeFrm::Kind() const
{
    return m_kind[0]->isChecked() ? RepayCash : RepayDocuments;
}

// Replaces the description, typed text included. Without a selected loan it stays as it is,
// because the borrower's name is part of the wording.
void TRDeFrm::Describe()
{
    const LoanRow *l = CurrentLoan();
    if (l)
        m_script->setText(LoanRepaymentEntry::Description(l->borrower, Kind(), m_billNo->text(), m_date->date()));
}

// Both fields belong to the base form and are found by object name. A sub-activity id of 0 means
// there is none, and its field is greyed out.
void TRDeFrm::ShowActivity()
{
    TDataUtil &db = m_dat.Util();
    const EntryContext &c = m_entry.Context();
    if (auto *main = findChild<QLineEdit *>(QStringLiteral("EditMain")))
        main->setText(ActivityItemText(c.r1id, ActivityName(db, 1, c.r1id)));
    if (auto *sub = findChild<QLineEdit *>(QStringLiteral("EditSub"))) {
        sub->setText(ActivityItemText(c.r2id, ActivityName(db, 2, c.r2id)));
        sub->setEnabled(c.r2id != 0);
    }
}

// A cancelled or blank prompt, a failed search and a search without a match all return before
// anything changes, so the dialog stays on its activity.
void TRDeFrm::SpeedButton1Click()
{
    QString text;
    if (!Prompts().Input(this, RepaymentText::SearchTitle, RepaymentText::SearchPrompt, text) || text.trimmed().isEmpty())
        return;
    std::optional<std::pair<int, int>> found;
    if (!Guarded(this, [&] { found = FindBorrower(m_dat.Util(), text); }))
        return;
    if (!found) {
        Prompts().Error(this, RepaymentText::NotFound(text.trimmed()));
        return;
    }
    // The entry and the form each keep a context of their own, and both must name the new
    // activity: FillLoans and ShowActivity read the entry's.
    m_entry.SetActivity(found->first, found->second);
    m_ctx.r1id = found->first;
    m_ctx.r2id = found->second;
    ShowActivity();
    // OpenRepaymentDialog reads this mark to decide whether the window has to go back.
    m_moved = true;
    // The callback is optional, and calling an empty std::function would throw.
    if (MoveActivity)
        MoveActivity(found->first, found->second);
    FillLoans(-1);
}

void TRDeFrm::DeleteLoanClick(int row)
{
    if (row < 0 || row >= int(m_loanRows.size()))
        return;
    // A copy, because the reload at the end replaces m_loanRows and a reference into it would
    // dangle.
    const LoanRow l = m_loanRows[size_t(row)];
    if (!Prompts().Ask(this, QStringLiteral("ยืนยัน") + RepaymentText::DeleteCaption(l.billNo) + QStringLiteral(" ใช่หรือไม่ ?")))
        return;
    SaveResult r;
    if (!Guarded(this, [&] { r = m_entry.DeleteLoan(l.id); }))
        return;
    if (!r.ok)
        Prompts().Error(this, r.refusal.message);
    // A refused deletion reloads the list as well, so the grid shows what is stored. If the call
    // itself failed, the method has already returned and the old list stays.
    FillLoans(-1);
}

// Only the loan's id goes to the report, so a repayment still being typed has no part in it.
void TRDeFrm::BitBtn3Click()
{
    const LoanRow *l = CurrentLoan();
    if (!l || !Prompts().Ask(this, RepaymentText::PrintQuestion))
        return;
    PrintRecordReport(this, m_dat, 20, l->id);
}

// The loan id is -1 when no loan is selected, and the amount goes on as typed text, so judging
// both is left to the entry's Save.
RepaymentInput TRDeFrm::Inputs() const
{
    RepaymentInput in;
    const LoanRow *l = CurrentLoan();
    in.loanId = l ? l->id : -1;
    in.billNo = m_billNo->text();
    in.date = m_date->date();
    in.amountText = m_amount->text();
    in.kind = Kind();
    in.script = m_script->text();
    return in;
}

SaveResult TRDeFrm::SaveEntry()
{
    return m_entry.Save(Inputs());
}

// The search changes only the dialog's own contexts, so context still names the activity the
// dialog was opened with. After a save the window stays on the activity that was found.
bool OpenRepaymentDialog(QWidget *parent, TDatFrm &dat, const EntryContext &context, const std::function<void(int, int)> &moveActivity)
{
    TRDeFrm f(dat, context, parent);
    f.MoveActivity = moveActivity;
    const bool saved = f.exec() == QDialog::Accepted;
    // a search moved the window; without a save it goes back
    if (!saved && moveActivity && f.Moved())
        moveActivity(context.r1id, context.r2id);
    return saved;
}
