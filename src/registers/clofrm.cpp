/*
 * Shows a preview of the year-end closing in six tables and carries the closing out on request.
 * The constructor builds the form and then calls load, which fills it with the rows and default
 * header values from m_closing. The save button checks the new year, asks for confirmation, runs
 * the closing with a progress window and shows the outcome. OpenYearClosing opens the dialog for
 * callers and passes in the callback that opens the new year.
 */
#include "clofrm.h"

#include "dateedit.h"
#include "datfrm.h"
#include "profrm.h"
#include "prompt.h"
#include "uihelpers.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

TCloFrm::TCloFrm(TDatFrm &dat, QWidget *parent) : QDialog(parent), m_dat(dat), m_closing(dat)
{
    PrepareDialog(this, QStringLiteral("ปิดบัญชีประจำปี"));
    setObjectName(QStringLiteral("CloFrm"));
    resize(900, 600);
    auto *outer = new QVBoxLayout(this);

    auto *header = new TPanel(QStringLiteral("รายละเอียดรายการปิดบัญชี .-"), 0, this);
    header->setObjectName(QStringLiteral("Panel1"));
    auto *hl = new QGridLayout(header);
    hl->setContentsMargins(10, header->titleHeight() + 8, 10, 8);
    m_edit1 = new QLineEdit(header);
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_date1 = new TDateEdit(header);
    m_date1->setObjectName(QStringLiteral("Date1"));
    m_edit2 = new QLineEdit(header);
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    m_edit3 = new QLineEdit(header);
    m_edit3->setObjectName(QStringLiteral("Edit3"));
    m_edit3->setMaxLength(4);
    hl->addWidget(new QLabel(QStringLiteral("ที่เอกสาร"), header), 0, 0);
    hl->addWidget(m_edit1, 0, 1);
    hl->addWidget(new QLabel(QStringLiteral("ลงวันที่"), header), 0, 2);
    hl->addWidget(m_date1, 0, 3);
    hl->addWidget(new QLabel(QStringLiteral("ปิดไปสร้างรายการเปิดบัญชีใหม่ให้ปี"), header), 0, 4);
    hl->addWidget(m_edit3, 0, 5);
    hl->addWidget(new QLabel(QStringLiteral("คำอธิบาย"), header), 1, 0);
    hl->addWidget(m_edit2, 1, 1, 1, 5);
    hl->setColumnStretch(1, 1);
    outer->addWidget(header);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    // names, titles and tabTitles run in parallel by tab index, and load fills the grids in the
    // same order. A new tab needs an entry in each list and in load's two arrays, and a higher
    // limit in both loops.
    const char *names[] = {"OGrid", "RGrid", "IGrid", "WGrid", "VGrid", "KGrid"};
    const QStringList titles[] = {
        {"#", "กิจกรรม/กิจกรรมย่อย", "เงินสด", "ธนาคาร", "ฝากต้นสังกัด"},
        {"#", "ประเภทรายได้", "จำนวนเงิน"},
        {"#", "วันที่", "ที่เอกสาร", "เจ้าของสัญญา", "จำนวนเงิน", "วันครบอายุ", "ประเภท", "สถานะ"},
        {"#", "วันที่", "เลขเอกสาร", "ชื่อผู้ยืม", "จำนวนเงิน", "ชำระแล้ว", "คงเหลือ", "กิจกรรม", "กิจกรรมย่อย"},
        {"#", "วันที่", "ที่เอกสาร", "รายละเอียด", "จำนวนเงิน", "ประเภท", "กิจกรรม", "กิจกรรมย่อย"},
        {"เลขบัญชี", "ชื่อบัญชี", "ยอดคงเหลือ"}};
    const QStringList tabTitles{"ทะเบียนคุมงบประมาณ", "เงินรายได้แผ่นดิน", "เงินประกันสัญญา", "ลูกหนี้เงินยืม", "เงินฝากต้นสังกัด",
                                "บัญชีเงินฝากธนาคาร"};
    for (int t = 0; t < 6; ++t) {
        auto *grid = new QTableWidget(0, int(titles[t].size()), m_tabs);
        grid->setObjectName(QLatin1String(names[t]));
        grid->setHorizontalHeaderLabels(titles[t]);
        grid->verticalHeader()->hide();
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_grids[t] = grid;
        m_tabs->addTab(grid, tabTitles[t]);
    }
    outer->addWidget(m_tabs, 1);

    auto *bar = new QHBoxLayout;
    m_check = new QCheckBox(QStringLiteral("เมื่อปิดบัญชีเสร็จแล้ว ให้เปิดแฟ้มข้อมูลของปีใหม่ด้วยเลย"), this);
    m_check->setObjectName(QStringLiteral("CheckBox1"));
    bar->addWidget(m_check, 1);
    auto *save = new QPushButton(this);
    save->setObjectName(QStringLiteral("SpeedButton2"));
    SetActionButton(save, 3);
    save->setText(QStringLiteral("บันทึก"));
    auto *cancel = new QPushButton(this);
    cancel->setObjectName(QStringLiteral("SpeedButton1"));
    SetActionButton(cancel, 2);
    cancel->setText(QStringLiteral("ยกเลิก"));
    bar->addWidget(save);
    bar->addWidget(cancel);
    outer->addLayout(bar);
    connect(save, &QPushButton::clicked, this, &TCloFrm::SpeedButton2Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    EnterMovesFocus(this);
    // Comes last, since load writes into the widgets created above.
    Guarded(this, [this] { load(); });
}

QTableWidget *TCloFrm::Grid(int tab) const
{
    return m_grids[tab];
}

void TCloFrm::load()
{
    const ClosingPreview p = m_closing.Load();
    const std::vector<QStringList> *rows[] = {&p.budget, &p.revenue, &p.guarantees, &p.loans, &p.deposits, &p.banks};
    // Per tab, the column handed to StretchColumn: a name or description, such as the borrower in
    // column 3 of the loans.
    static const int textColumn[] = {1, 1, 3, 3, 3, 1};
    for (int t = 0; t < 6; ++t) {
        QTableWidget *g = m_grids[t];
        g->setRowCount(int(rows[t]->size()));
        // Cells beyond the header's columns are dropped, and a shorter row leaves its last cells
        // without an item. setItem gives the item to the table, which deletes it.
        for (int r = 0; r < g->rowCount(); ++r)
            for (int c = 0; c < (*rows[t])[r].size() && c < g->columnCount(); ++c)
                g->setItem(r, c, new QTableWidgetItem((*rows[t])[r][c]));
        g->resizeColumnsToContents();
        StretchColumn(g, textColumn[t]);
    }
    m_tabs->setCurrentIndex(0);
    m_edit1->clear();
    m_date1->setDate(QDate::currentDate());
    m_edit3->setText(QString::number(m_closing.DefaultNewYear()));
    m_edit2->setText(m_closing.DefaultScript());
    m_check->setChecked(false);
}

// A refusal or a negative answer before Close returns with the form still open and its text kept,
// so the user can correct it and save again.
void TCloFrm::SpeedButton2Click()
{
    // On success, id carries the checked year as a number for the questions below.
    const SaveResult year = m_closing.CheckYear(m_edit3->text());
    if (!year.ok) {
        Prompts().Error(this, year.refusal.message);
        m_edit3->setFocus();
        return;
    }
    if (!Prompts().Ask(this, m_closing.ConfirmQuestion(year.id)))
        return;
    // The operands' order matters: the second question appears just when TargetExists reports
    // something for that year.
    if (m_closing.TargetExists(year.id) && !Prompts().Ask(this, YearClosing::ExistsQuestion(year.id)))
        return;
    const ClosingHeader h{m_edit1->text().trimmed(), m_date1->date(), m_edit2->text().trimmed(), m_edit3->text()};
    TProFrm progress(this);
    progress.show();
    // If Guarded reports failure, the assignment may not have taken place, so m_result could hold
    // an older value and is not read.
    const bool done = Guarded(this, [&] { m_result = m_closing.Close(h, &progress); });
    // Closed before the outcome is looked at, so that the progress window does not stay up beside
    // the message boxes.
    progress.close();
    if (!done)
        return;
    if (!m_result.ok) {
        Prompts().Error(this, m_result.refusal.message);
        return;
    }
    // Warnings accompany a closing that succeeded, so they are shown and the done message still
    // follows.
    if (!m_result.warnings.isEmpty())
        Prompts().Warning(this, m_result.warnings.join(QLatin1Char('\n')));
    Prompts().Info(this, YearClosing::DoneMessage());
    if (m_check->isChecked() && OpenNewYear) {
        // accept hides the dialog, but exec returns after this slot ends, so the dialog and
        // m_result are still alive while OpenNewYear runs.
        accept();
        OpenNewYear(m_result.newYear);
    }
}

void OpenYearClosing(QWidget *parent, TDatFrm &dat, const std::function<void(int)> &openYear)
{
    TCloFrm f(dat, parent);
    // Has to be set before exec. With an empty function the ticked box has no effect.
    f.OpenNewYear = openYear;
    f.exec();
}
