/*
 * Runs the year-end closing from a dialog: it shows a preview, takes the header of the opening
 * entries and starts the closing. The constructor builds the widgets, then load() fills them from
 * a single ClosingPreview. The save button goes through a year check and one or two questions
 * before YearClosing::Close() gets the header and a progress window. The outcome is kept in
 * m_result, which the messages and LastResult() read. The grids are display only; nothing is read
 * back from them.
 */
#include "clofrm.h"

#include "cyclewidgets.h"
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
#include <set>

TCloFrm::TCloFrm(TDatFrm &dat, QWidget *parent) : QDialog(parent), m_dat(dat), m_closing(dat)
{
    PrepareDialog(this, QStringLiteral("ปิดบัญชีประจำปี"));
    setObjectName(QStringLiteral("CloFrm"));
    resize(900, 600);
    auto *outer = new QVBoxLayout(this);

    const DocumentHeader header = AddDocumentHeader(this, QStringLiteral("รายละเอียดรายการปิดบัญชี .-"));
    m_edit1 = header.edit1;
    m_date1 = header.date1;
    m_edit2 = header.edit2;
    m_edit3 = new QLineEdit(header.panel);
    m_edit3->setObjectName(QStringLiteral("Edit3"));
    m_edit3->setMaxLength(4);
    header.layout->addWidget(new QLabel(QStringLiteral("ปิดไปสร้างรายการเปิดบัญชีใหม่ให้ปี"), header.panel), 0, 4);
    header.layout->addWidget(m_edit3, 0, 5);
    outer->addWidget(header.panel);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    // Index t means the same tab in names, titles, tabTitles and m_grids, and again in the three
    // arrays of load(). A new tab needs an entry at the same position in each, and the count 6
    // raised in both loops and in the header.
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
        QTableWidget *grid = AddGridTab(m_tabs, names[t], tabTitles[t], titles[t]);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_grids[t] = grid;
    }
    outer->addWidget(m_tabs, 1);

    auto *bar = new QHBoxLayout;
    m_check = new QCheckBox(QStringLiteral("เมื่อปิดบัญชีเสร็จแล้ว ให้เปิดแฟ้มข้อมูลของปีใหม่ด้วยเลย"), this);
    m_check->setObjectName(QStringLiteral("CheckBox1"));
    bar->addWidget(m_check);
    bar->addStretch(1);
    QPushButton *save = AddBarButton(this, bar, "SpeedButton2", 3, QStringLiteral("บันทึก"));
    QPushButton *cancel = AddBarButton(this, bar, "SpeedButton1", 2, QStringLiteral("ยกเลิก"));
    outer->addLayout(bar);
    connect(save, &QPushButton::clicked, this, &TCloFrm::SpeedButton2Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter and Tab go as the header reads: number, date, new year, description
    setTabOrder(m_date1, m_edit3);
    setTabOrder(m_edit3, m_edit2);
    EnterMovesFocus(this);
    SetSaveButton(this, save);
    Guarded(this, [this] { load(); });
}

// tab runs from 0 to 5 in the order of the tabs.
QTableWidget *TCloFrm::Grid(int tab) const
{
    return m_grids[tab];
}

void TCloFrm::load()
{
    const ClosingPreview p = m_closing.Load();
    const std::vector<QStringList> *rows[] = {&p.budget, &p.revenue, &p.guarantees, &p.loans, &p.deposits, &p.banks};
    // textColumn is the column that takes the spare width, amountColumns are those aligned right.
    // For tab 2, the guarantees, column 3 (the owner) stretches and column 4 (the amount) goes
    // right.
    static const int textColumn[] = {1, 1, 3, 3, 3, 1};
    static const std::set<int> amountColumns[] = {{2, 3, 4}, {2}, {4}, {4, 5, 6}, {4}, {2}};
    for (int t = 0; t < 6; ++t) {
        QTableWidget *g = m_grids[t];
        g->setRowCount(int(rows[t]->size()));
        // Both column limits matter: a row shorter than the titles leaves its last cells empty, a
        // longer one loses the surplus.
        for (int r = 0; r < g->rowCount(); ++r)
            for (int c = 0; c < (*rows[t])[r].size() && c < g->columnCount(); ++c) {
                auto *item = new QTableWidgetItem((*rows[t])[r][c]);
                if (amountColumns[t].count(c))
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                g->setItem(r, c, item);
            }
        g->resizeColumnsToContents();
        g->horizontalHeader()->setSectionResizeMode(textColumn[t], QHeaderView::Stretch);
    }
    m_tabs->setCurrentIndex(0);
    m_edit1->clear();
    m_date1->setDate(DayInFiscalYear(m_dat.FiscalYear));
    m_edit3->setText(QString::number(m_closing.DefaultNewYear()));
    m_edit2->setText(m_closing.DefaultScript());
    m_check->setChecked(false);
}

void TCloFrm::SpeedButton2Click()
{
    // CheckYear() hands back the year itself in the id of its SaveResult, so year.id below is a
    // year number and not a row id.
    const SaveResult year = m_closing.CheckYear(m_edit3->text());
    if (!year.ok) {
        Prompts().Error(this, year.refusal.message);
        m_edit3->setFocus();
        return;
    }
    if (!Prompts().Ask(this, m_closing.ConfirmQuestion(year.id)))
        return;
    if (m_closing.TargetExists(year.id) && !Prompts().Ask(this, YearClosing::ExistsQuestion(year.id)))
        return;
    const ClosingHeader h{m_edit1->text().trimmed(), m_date1->date(), m_edit2->text().trimmed(), m_edit3->text()};
    TProFrm progress(this);
    progress.show();
    // When Guarded() returns false, m_result may still hold the outcome of an earlier attempt, so
    // done has to be tested before m_result is read.
    const bool done = Guarded(this, [&] { m_result = m_closing.Close(h, &progress); });
    progress.close();
    if (!done)
        return;
    if (!m_result.ok) {
        Prompts().Error(this, m_result.refusal.message);
        return;
    }
    if (!m_result.warnings.isEmpty())
        Prompts().Warning(this, m_result.warnings.join(QLatin1Char('\n')));
    Prompts().Info(this, YearClosing::DoneMessage());
    // accept() comes first so that the dialog is already hidden while the main window changes
    // year. Without the tick or the callback the dialog stays open.
    if (m_check->isChecked() && OpenNewYear) {
        accept();
        OpenNewYear(m_result.newYear);
    }
}

void OpenYearClosing(QWidget *parent, TDatFrm &dat, const std::function<void(int)> &openYear)
{
    TCloFrm f(dat, parent);
    // Set before exec(), since the save button can call it as soon as the dialog runs.
    f.OpenNewYear = openYear;
    f.exec();
}
