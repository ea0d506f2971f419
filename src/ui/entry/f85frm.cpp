/*
 * Edits the loan agreement form, saves it and prints it. The constructor builds the inputs row by
 * row with small lambdas, loads the record into m_row and copies it to the widgets. From then on
 * the widgets hold the current values, and Inputs() lays them over a copy of m_row. BitBtn1Click
 * saves that row, makes it the new m_row and prints the record by its ID. The dialog stays open
 * afterwards, so the form can be changed, saved and printed again.
 */
#include "f85frm.h"

#include "dateedit.h"
#include "datfrm.h"
#include "format.h"
#include "printreport.h"
#include "printwindows.h"
#include "prompt.h"
#include "uihelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Prints one stored record by its ID. The report reads from dat and not from a dialog, so changes
// must be saved before this is called. The host supplies the two outlets the report needs: a
// preview window for its pages and an error box over parent for its messages.
void PrintRecordReport(QWidget *parent, TDatFrm &dat, int kind, int recordId)
{
    TReportHost host;
    host.output = [](TPrintControl &pc) { RunPreview(pc); };
    host.showError = [parent](const QString &text) { Prompts().Error(parent, text); };
    ReportParams params;
    params.ReportRecordId = recordId;
    PrintReport(kind, params, dat, host);
}

TF85Frm::TF85Frm(TDatFrm &dat, const LoanFormSeed &seed, const QString &mainText, const QString &subText, QWidget *parent)
    : QDialog(parent), m_dat(dat), m_seed(seed), m_entry(dat, seed)
{
    PrepareDialog(this, LoanFormText::Caption);
    auto *outer = new QVBoxLayout(this);
    auto *panel = new TPanel(QStringLiteral("ใส่รายละเอียดสัญญายืมเงินราชการ .-"), 2, this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *g = new QGridLayout(panel);
    g->setContentsMargins(10, panel->titleHeight() + 6, 10, 8);
    int row = 0;
    // related inputs share a row, so that the cost lines below show several lines on a
    // 1024x768 screen: each row holds one or two inputs, each after its label; the inputs
    // are made in the order Enter and Tab walk them
    QWidget *line = nullptr;
    QHBoxLayout *lineLayout = nullptr;
    // Opens a new row and points line and lineLayout at it; the lambdas below add to whichever row
    // was opened last. It returns the label so that the caller can set its buddy once the input
    // exists.
    auto startRow = [&](const QString &label) {
        line = new QWidget(panel);
        lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        auto *l = new QLabel(label, panel);
        g->addWidget(l, row, 0);
        g->addWidget(line, row++, 1, 1, 2);
        return l;
    };
    // Labels the input that was added last. The buddy is created before this runs, so the label is
    // inserted one place before the end: a row holding Edit3 and Edit4 has a count of 2, and the
    // label goes in at index 1, between them.
    auto secondLabel = [&](const QString &label, QWidget *buddy) {
        auto *l = new QLabel(label, line);
        l->setBuddy(buddy);
        lineLayout->insertWidget(lineLayout->count() - 1, l);
    };
    // The number is both the index in m_edit and the suffix of the object name; the load, Inputs()
    // and FieldWidget rely on the same numbers 1 to 8.
    auto edit = [&](int no) {
        auto *e = new QLineEdit(line);
        e->setObjectName(QStringLiteral("Edit%1").arg(no));
        lineLayout->addWidget(e, 1);
        m_edit[no] = e;
        return e;
    };
    auto date = [&](const char *name) {
        auto *d = new TDateEdit(line);
        d->setObjectName(QLatin1String(name));
        lineLayout->addWidget(d, 1);
        return d;
    };
    auto after = [&](const QString &text, const char *name = nullptr) {
        auto *l = new QLabel(text, line);
        if (name)
            l->setObjectName(QLatin1String(name));
        lineLayout->addWidget(l);
    };
    // startRow has to run before edit(1), which places its input on the current line. C++17
    // guarantees that order, as the expression before the arrow is evaluated before the arguments;
    // written the other way round, the input would land on the previous row.
    startRow(QStringLiteral("ใบยืมเลขที่"))->setBuddy(edit(1));
    after(QStringLiteral("/%1").arg(dat.FiscalYear), "Label13");
    startRow(QStringLiteral("ลงวันที่"))->setBuddy(m_date1 = date("Date1"));
    m_date2 = date("Date2");
    secondLabel(QStringLiteral("ครบกำหนด"), m_date2);
    startRow(QStringLiteral("ชื่อผู้ยืม"))->setBuddy(edit(2));
    startRow(QStringLiteral("ตำแหน่ง"))->setBuddy(edit(3));
    secondLabel(QStringLiteral("สังกัด"), edit(4));
    startRow(QStringLiteral("จังหวัด"))->setBuddy(edit(5));
    secondLabel(QStringLiteral("ขอยืมจาก"), edit(6));
    startRow(QStringLiteral("เพื่อเป็น คชจ.ในการ"))->setBuddy(edit(7));
    startRow(QStringLiteral("ชำระคืนภายใน"))->setBuddy(edit(8));
    after(QStringLiteral("วัน"));
    auto activityText = [&](const char *name, const QString &text) {
        auto *l = new QLabel(text, line);
        l->setObjectName(QLatin1String(name));
        lineLayout->addWidget(l, 1);
    };
    // This row shows fixed text, so its label gets no buddy.
    startRow(QStringLiteral("กิจกรรม"));
    activityText("Label15", QStringLiteral("%1 : %2").arg(seed.r1id).arg(ItemName(mainText)));
    // The sub-activity is named only if it has both an ID and a name that is not blank; otherwise
    // dashes stand in its place.
    activityText("Label16", seed.r2id != 0 && !ItemName(subText).trimmed().isEmpty()
                                ? QStringLiteral("กิจกรรมย่อย %1 : %2").arg(seed.r2id).arg(ItemName(subText))
                                : QStringLiteral("กิจกรรมย่อย ---"));
    g->addWidget(new QLabel(QStringLiteral("มีรายละเอียดดังนี้"), panel), row++, 0, 1, 3);
    m_grid = new QTableWidget(0, 2, panel);
    m_grid->setObjectName(QStringLiteral("EGrid"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("รายละเอียด"), QStringLiteral("จำนวนเงิน")});
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    // Wide enough for a nine-digit amount with separators and two decimals in the current font,
    // plus 16 pixels for the cell's margins.
    m_grid->setColumnWidth(1, m_grid->fontMetrics().horizontalAdvance(QStringLiteral("999,999,999.99")) + 16);
    m_grid->verticalHeader()->hide();
    ShowRows(m_grid, 5);
    g->addWidget(m_grid, row++, 0, 1, 3);
    auto *totalRow = new QHBoxLayout;
    totalRow->addStretch();
    totalRow->addWidget(new QLabel(QStringLiteral("รวมเงิน"), panel));
    m_total = new QLabel(panel);
    m_total->setObjectName(QStringLiteral("Label11"));
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_total->setMinimumWidth(80);
    totalRow->addWidget(m_total);
    g->addLayout(totalRow, row++, 0, 1, 3);
    g->setColumnStretch(1, 1);
    outer->addWidget(panel, 1);

    auto *bar = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusLabel"));
    bar->addWidget(m_status, 1);
    auto *print = new QPushButton(QStringLiteral("พิมพ์"), this);
    print->setObjectName(QStringLiteral("BitBtn1"));
    auto *cancel = new QPushButton(this);
    cancel->setObjectName(QStringLiteral("BitBtn2"));
    SetActionButton(cancel, 2);
    cancel->setText(QStringLiteral("ยกเลิก"));
    bar->addWidget(print);
    bar->addWidget(cancel);
    outer->addLayout(bar);
    connect(print, &QPushButton::clicked, this, &TF85Frm::BitBtn1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // open
    Guarded(this, [&] { m_row = m_entry.Load(); });
    m_edit[1]->setText(m_row.loanNo);
    // a new form is dated inside the open year
    m_date1->setDate(m_row.date.isValid() ? DayInFiscalYear(dat.FiscalYear, m_row.date) : DayInFiscalYear(dat.FiscalYear));
    m_date2->setDate(m_row.dueDate.isValid() ? m_row.dueDate : DayInFiscalYear(dat.FiscalYear));
    m_edit[2]->setText(m_row.name);
    m_edit[3]->setText(m_row.position);
    m_edit[4]->setText(m_row.unit);
    m_edit[5]->setText(m_row.province);
    m_edit[6]->setText(m_row.lender);
    m_edit[7]->setText(m_row.purpose);
    m_edit[8]->setText(m_row.days);
    for (int no = 1; no <= 8; ++no)
        m_edit[no]->setCursorPosition(0);   // a long text shows from its start
    // The grid gets one row per loaded line and offers no way to add more, so the number of lines
    // is set by what Load returns.
    m_grid->setRowCount(int(m_row.lines.size()));
    for (int i = 0; i < int(m_row.lines.size()); ++i) {
        m_grid->setItem(i, 0, new QTableWidgetItem(m_row.lines[size_t(i)].description));
        auto *amount = new QTableWidgetItem(m_row.lines[size_t(i)].amountText);
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(i, 1, amount);
    }
    ShowTotal();
    SetStatus();
    // Connected after the cells are filled, so the total is worked out once above and not again
    // for each cell during the load.
    connect(m_grid, &QTableWidget::cellChanged, this, [this] { ShowTotal(); });
    EnterMovesFocus(this);
    SetSaveButton(this, print);
    resize(620, 640);
}

// Maps the field named by a refusal to its input. The two dates have no case here, so a field
// without one gives null and the focus stays where it is.
QWidget *TF85Frm::FieldWidget(Field field) const
{
    switch (field) {
    case Field::Number: return m_edit[1];
    case Field::Borrower: return m_edit[2];
    case Field::Position: return m_edit[3];
    case Field::Unit: return m_edit[4];
    case Field::Province: return m_edit[5];
    case Field::Lender: return m_edit[6];
    case Field::Purpose: return m_edit[7];
    case Field::Days: return m_edit[8];
    case Field::Lines: return m_grid;
    default: return nullptr;
    }
}

LoanFormRow TF85Frm::Inputs() const
{
    // Starting from m_row keeps the values that have no input on the form, the record's ID among
    // them.
    LoanFormRow r = m_row;
    r.loanNo = m_edit[1]->text();
    r.date = m_date1->date();
    r.dueDate = m_date2->date();
    r.name = m_edit[2]->text();
    r.position = m_edit[3]->text();
    r.unit = m_edit[4]->text();
    r.province = m_edit[5]->text();
    r.lender = m_edit[6]->text();
    r.purpose = m_edit[7]->text();
    r.days = m_edit[8]->text();
    r.lines.clear();
    for (int i = 0; i < m_grid->rowCount(); ++i) {
        // A cell that never received an item returns null from item(), and it is read as empty
        // text. Rows with both cells empty are still passed on as lines.
        auto text = [&](int col) { return m_grid->item(i, col) ? m_grid->item(i, col)->text() : QString(); };
        r.lines.push_back({text(0), text(1)});
    }
    return r;
}

QString TF85Frm::LoanNo() const
{
    return m_edit[1]->text().trimmed();
}

QString TF85Frm::Borrower() const
{
    return m_edit[2]->text().trimmed();
}

// Adds up the amounts as they stand in the grid, not those loaded or saved, so the total follows
// each edit.
void TF85Frm::ShowTotal()
{
    m_total->setText(FormatMoney(QLatin1String(kMoneyFormat), LoanFormTotal(Inputs().lines)));
}

// Shows the ID held in m_row, so it must be called again whenever m_row is replaced.
void TF85Frm::SetStatus()
{
    m_status->setText(LoanFormEntry::StatusText(m_seed.bdid, m_row.id));
}

// Asks, saves and then prints. A declined question, a failed save or a refusal ends it before
// m_row changes, so the form keeps both the typed text and the last saved state.
void TF85Frm::BitBtn1Click()
{
    if (!Prompts().Ask(this, LoanFormText::Question))
        return;
    ShowTotal();
    // A named copy, because the same row is needed again after the save, when it becomes m_row.
    LoanFormRow row = Inputs();
    SaveResult r;
    if (!Guarded(this, [&] { r = m_entry.Save(row); }))
        return;
    if (!r.ok) {
        Prompts().Error(this, r.refusal.message);
        // Some refusals concern no input on this form, and FieldWidget then gives null.
        if (QWidget *input = FieldWidget(r.refusal.field))
            input->setFocus();
        return;
    }
    // Must come before the status and the print, which both read the ID from m_row.
    m_row = row;
    SetStatus();
    // Guarded separately from the save: if printing fails, the record is already stored and the
    // dialog stays open for another try.
    Guarded(this, [&] { PrintRecordReport(this, m_dat, 19, m_row.id); });
}
