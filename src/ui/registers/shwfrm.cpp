/*
 * Fills five tabs of register grids and prints or exports the one in view. LoadTab() reads a tab's
 * rows from m_registers again each time that tab comes up. On the first tab the account selected
 * above decides which movements show below, and m_movementRows keeps those movements so that a
 * double-clicked row can be traced back to its record. Deleting one reloads both grids. Printing
 * goes through the hooks in m_host, while export takes its sheet from m_registers and not from the
 * cells on screen. The helpers ahead of the dialog's methods build the grids, panels, group
 * captions and cells.
 */
#include "shwfrm.h"

#include "datfrm.h"
#include "format.h"
#include "perioddialog.h"
#include "printwindows.h"
#include "prompt.h"
#include "sheetdialog.h"
#include "sheets.h"
#include "uihelpers.h"
#include "xlsworkbook.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QPainter>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Sets up what the dialog's grids share: cells can't be edited, and one whole row is selected at a
// time, so the current row stands for the selection. The parent passed here is provisional,
// because gridPanel() moves the grid into its panel.
QTableWidget *makeGrid(const char *name, QWidget *parent)
{
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    // One line of text plus 8 pixels; loadLoans() later overrides this height for rows that wrap.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->setAlternatingRowColors(true);
    return grid;
}

// Captions over groups of columns, drawn above the column titles: (first column, span,
// caption). They follow the columns as they are sized and scrolled.
struct Group {
    // The caption covers `column` up to `column + span - 1`, so {5, 3} covers columns 5, 6 and 7.
    int column, span;
    QString caption;
};
class GroupHeader : public QWidget {
public:
    // The grid must lie under `parent` by the time this is painted, because GroupRect() maps the
    // grid's position through it.
    GroupHeader(QTableView *grid, std::vector<Group> groups, QWidget *parent)
        : QWidget(parent), m_grid(grid), m_groups(std::move(groups))
    {
        setObjectName(QStringLiteral("GroupHeader"));
        setFixedHeight(fontMetrics().height() + 8);
        // No positions are stored. Each of these signals only asks for a repaint, and paintEvent()
        // works out the rectangles afresh.
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { update(); });
        connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { update(); });
        connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    }
    QStringList Captions() const
    {
        QStringList out;
        for (const Group &g : m_groups)
            out << g.caption;
        return out;
    }
    // The span of group `i` in this widget's coordinates.
    QRect GroupRect(int i) const
    {
        const Group &g = m_groups[size_t(i)];
        QHeaderView *h = m_grid->horizontalHeader();
        // sectionViewportPosition() counts from the left edge of the grid's viewport and already
        // allows for scrolling. The offset turns that into this widget's coordinates: the grid's
        // place in the shared parent, less this widget's own, plus the frame drawn around the
        // viewport. The row header is hidden, so it adds nothing.
        const int offset = m_grid->mapTo(parentWidget(), QPoint(0, 0)).x() - x() + m_grid->frameWidth();
        // For {8, 3} the last column is 10, and the right edge is where column 10 starts plus its
        // width.
        const int last = g.column + g.span - 1;
        const int left = h->sectionViewportPosition(g.column) + offset;
        const int right = h->sectionViewportPosition(last) + h->sectionSize(last) + offset;
        return QRect(left, 0, right - left, height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        for (int i = 0; i < int(m_groups.size()); ++i) {
            // drawRect() with a thin pen draws its right and bottom lines one pixel beyond the
            // rectangle's size, so it is shrunk by one to keep them inside the widget.
            const QRect r = GroupRect(i).adjusted(0, 0, -1, -1);
            p.fillRect(r, palette().button());
            p.setPen(palette().mid().color());
            p.drawRect(r);
            p.setPen(palette().buttonText().color());
            p.drawText(r, Qt::AlignCenter, m_groups[size_t(i)].caption);
        }
    }

private:
    QTableView *m_grid;
    std::vector<Group> m_groups;
};

// A panel with its caption over a grid that fills it.
TPanel *gridPanel(const QString &caption, QTableWidget *grid, QWidget *parent, std::vector<Group> groups = {})
{
    // The panel draws its own caption, so the top margin has to clear the title height or the grid
    // would cover it.
    auto *panel = new TPanel(caption, 1, parent);
    auto *l = new QVBoxLayout(panel);
    l->setContentsMargins(6, panel->titleHeight() + 6, 6, 6);
    // No gap, so that the group captions sit directly on the column titles.
    l->setSpacing(0);
    // Done before the GroupHeader is made, so that grid and header share the panel as parent.
    grid->setParent(panel);
    if (!groups.empty())
        l->addWidget(new GroupHeader(grid, std::move(groups), panel));
    l->addWidget(grid);
    return panel;
}

// Column titles; the text columns named in `stretch` take the room left.
void setColumns(QTableWidget *grid, const QStringList &titles, const std::vector<int> &stretch)
{
    // The column count comes first, because a resize mode can only be set on a section that
    // exists. All columns are then fitted to their contents, and those in `stretch` are switched
    // over afterwards.
    grid->setColumnCount(int(titles.size()));
    grid->setHorizontalHeaderLabels(titles);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (int c : stretch)
        grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
}

QTableWidgetItem *textItem(const QString &text)
{
    return new QTableWidgetItem(text);
}

// Right-aligned so that the figures in a column line up. The item has no owner until setRow()
// hands it to a grid.
QTableWidgetItem *moneyItem(Amount amount)
{
    auto *item = new QTableWidgetItem(MoneyText(amount));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The row must already exist, so callers set the row count first. setItem() takes ownership of
// each item and deletes the one it replaces, which is why the loaders can refill a grid without
// clearing it.
void setRow(QTableWidget *grid, int row, const std::vector<QTableWidgetItem *> &items)
{
    for (size_t c = 0; c < items.size(); ++c)
        grid->setItem(row, int(c), items[c]);
}

} // namespace

// Builds the tabs in the order of RegisTab, because CurrentTab() and LoadTab() cast the tab index
// straight to that type. Moving a tab here without changing the enum would load and print the
// wrong register.
TShwFrm::TShwFrm(TDatFrm &dat, QWidget *parent) : QDialog(parent), m_dat(dat), m_registers(dat)
{
    PrepareDialog(this, QStringLiteral("ทะเบียนคุมเงินที่เกี่ยวข้อง"));
    auto *outer = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));

    // 1: bank accounts over their movements
    auto *banks = new QWidget(m_tabs);
    auto *bl = new QVBoxLayout(banks);
    bl->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Vertical, banks);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setToolTip(QStringLiteral("เลื่อนขึ้น/ลงเพื่อปรับมุมมอง"));
    m_accounts = makeGrid("DBGrid1", banks);
    setColumns(m_accounts, {QStringLiteral("เลขบัญชี"), QStringLiteral("ชื่อบัญชี"), QStringLiteral("คงเหลือ")}, {1});
    m_splitter->addWidget(gridPanel(QStringLiteral("รายชื่อบัญชีเงินฝากธนาคาร .-"), m_accounts, m_splitter));
    m_movements = makeGrid("DBGrid2", banks);
    setColumns(m_movements, {QStringLiteral("วันที่"), QStringLiteral("ที่เอกสาร"), QStringLiteral("รายการ"),
                             QStringLiteral("ฝาก"), QStringLiteral("ถอน"), QStringLiteral("คงเหลือ")}, {2});
    m_splitter->addWidget(gridPanel(QStringLiteral("รายการฝาก/ถอนเงินฝาก .- (ดับเบิ้ลคลิกบรรทัดที่ต้องการลบ)"),
                                    m_movements, m_splitter));
    bl->addWidget(m_splitter);
    m_tabs->addTab(banks, QStringLiteral("บัญชีเงินฝากธนาคาร"));

    // 2: expense categories
    m_categories = makeGrid("DBGrid3", m_tabs);
    setColumns(m_categories, {QStringLiteral("ชื่อหมวดรายจ่าย"), QStringLiteral("จำนวนเงิน")}, {0});
    m_tabs->addTab(gridPanel(QStringLiteral("ยอดเงินรวมหมวดรายจ่าย .-"), m_categories, m_tabs),
                   QStringLiteral("เงินคงเหลือหมวดรายจ่าย"));

    // 3: loan debtors
    m_loans = makeGrid("StringGrid1", m_tabs);
    // Twelve columns, some with the same title; the group captions below tell them apart. Column
    // 11, the amount left, belongs to no group.
    setColumns(m_loans, {QStringLiteral("กิจกรรม"), QStringLiteral("ที่เอกสาร"), QStringLiteral("วันที่"), QStringLiteral("ผู้ยืม"),
                         QStringLiteral("ยอดยืม"), QStringLiteral("เลขที่"), QStringLiteral("วันที่"),
                         QStringLiteral("จำนวนเงิน"), QStringLiteral("ที่เอกสาร"), QStringLiteral("วันที่"),
                         QStringLiteral("จำนวนเงิน"), QStringLiteral("คงเหลือ")},
               {0, 3});
    // the activity and the borrower share what the figures leave and wrap onto more lines
    // of their row instead of pushing the figures off the screen
    m_loans->setWordWrap(true);
    // With wrapping on, text is not cut short with dots; loadLoans() makes the rows tall enough
    // for it.
    m_loans->setTextElideMode(Qt::ElideNone);
    m_tabs->addTab(gridPanel(QStringLiteral("รายละเอียดลูกหนี้เงินยืม .-"), m_loans, m_tabs,
                             {{0, 5, QStringLiteral("รายการยืม")}, {5, 3, QStringLiteral("ส่งใช้เป็นเอกสาร")},
                              {8, 3, QStringLiteral("ส่งใช้เป็นเงินสด")}}),
                   QStringLiteral("ลูกหนี้เงินยืม"));

    // 4: deposits with the parent agency
    m_deposits = makeGrid("StringGrid2", m_tabs);
    setColumns(m_deposits, {QStringLiteral("กิจกรรม"), QStringLiteral("ที่เอกสาร"), QStringLiteral("วันที่"),
                            QStringLiteral("ประเภท"), QStringLiteral("จำนวนเงิน"), QStringLiteral("ถอนเมื่อ"),
                            QStringLiteral("ที่เอกสาร"), QStringLiteral("จำนวนเงิน"), QStringLiteral("ถอนแล้ว")},
               {0});
    m_tabs->addTab(gridPanel(QStringLiteral("รายละเอียดการส่งฝากต้นสังกัด .-"), m_deposits, m_tabs),
                   QStringLiteral("รายการส่งฝากต้นสังกัด"));

    // 5: borrowing between activities
    m_borrowings = makeGrid("StringGrid3", m_tabs);
    setColumns(m_borrowings, {QStringLiteral("กิจกรรมหลัก"), QStringLiteral("กิจกรรมย่อย"), QStringLiteral("กิจกรรมหลัก"),
                              QStringLiteral("กิจกรรมย่อย"), QStringLiteral("ที่เอกสาร"), QStringLiteral("ลว."),
                              QStringLiteral("จำนวนเงิน"), QStringLiteral("คืนเมื่อ")},
               {0, 2});
    // The groups cover columns 0-1, 2-3 and 4-7, which is all eight. The panel's own caption is
    // empty.
    m_tabs->addTab(gridPanel(QString(), m_borrowings, m_tabs,
                             {{0, 2, QStringLiteral("กิจกรรมผู้ยืม")}, {2, 2, QStringLiteral("กิจกรรมให้ยืม")},
                              {4, 4, QStringLiteral("รายละเอียดการยืม/คืนเงิน")}}),
                   QStringLiteral("รายการยืมระหว่างกิจกรรม"));
    outer->addWidget(m_tabs, 1);

    auto *bar = new QHBoxLayout;
    auto *excel = new QPushButton(QStringLiteral("บันทึกเอ็กเซล"), this);
    excel->setObjectName(QStringLiteral("SpeedButton3"));
    auto *print = new QPushButton(QStringLiteral("พิมพ์"), this);
    print->setObjectName(QStringLiteral("SpeedButton1"));
    auto *close = new QPushButton(QStringLiteral("ยกเลิก"), this);
    close->setObjectName(QStringLiteral("SpeedButton2"));
    SetButtonIcon(34, close);
    // In a QDialog an auto-default button is pressed by Enter, so this keeps Enter from starting
    // an export, a print or a close.
    for (QPushButton *b : {excel, print, close})
        b->setAutoDefault(false);
    bar->addStretch();
    bar->addWidget(excel);
    bar->addWidget(print);
    bar->addWidget(close);
    outer->addLayout(bar);

    connect(excel, &QPushButton::clicked, this, &TShwFrm::SpeedButton3Click);
    connect(print, &QPushButton::clicked, this, &TShwFrm::SpeedButton1Click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Connected only after the tabs are added: the first addTab() already changes the current
    // index, and loading then would reach grids that had not been created.
    connect(m_tabs, &QTabWidget::currentChanged, this, &TShwFrm::LoadTab);
    // Picking another account refills the lower grid. loadAccounts() blocks this signal while it
    // fills the upper one.
    connect(m_accounts, &QTableWidget::itemSelectionChanged, this, [this] { Guarded(this, [this] { loadMovements(); }); });
    connect(m_movements, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { DeleteMovement(row); });

    // Default hooks; SetReportHost() replaces the whole set, not single entries. `today` is left
    // unset, and print() then uses the current date.
    m_host.output = [](TPrintControl &pc) { RunPreview(pc); };
    m_host.askPeriod = [this](bool range, QDate &start, QDate &end) { return ShowPeriodDialog(range, start, end, this); };
    m_host.showError = [this](const QString &text) { Prompts().Error(this, text); };
    resize(980, 600);
    // The signal was not yet connected when the first tab became current, so its rows are loaded
    // here by hand.
    LoadTab(0);
}

RegisTab TShwFrm::CurrentTab() const
{
    return RegisTab(m_tabs->currentIndex());
}

// The id is stored under Qt::UserRole in the first cell of the row by loadAccounts(). 0 stands for
// no selection, and the callers rely on that.
int TShwFrm::SelectedAccount() const
{
    const int row = m_accounts->currentRow();
    const QTableWidgetItem *item = row < 0 ? nullptr : m_accounts->item(row, 0);
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

// Moving to another row fires the selection signal, which loads that account's movements. An id
// that is not listed leaves the selection as it was.
void TShwFrm::SelectAccount(int id)
{
    for (int r = 0; r < m_accounts->rowCount(); ++r) {
        if (m_accounts->item(r, 0)->data(Qt::UserRole).toInt() == id) {
            m_accounts->selectRow(r);
            return;
        }
    }
}

void TShwFrm::LoadTab(int index)
{
    Guarded(this, [&] {
        switch (RegisTab(index)) {
        // The selected id is read before the grid is refilled, so coming back to this tab keeps
        // the same account.
        case RegisTab::Banks: loadAccounts(SelectedAccount()); break;
        case RegisTab::Categories: loadCategories(); break;
        case RegisTab::Loans: loadLoans(); break;
        case RegisTab::Agency: loadDeposits(); break;
        case RegisTab::Borrowing: loadBorrowings(); break;
        }
    });
}

// Refills the accounts and selects `selectId`, or the first row if that id is not listed. With ids
// 4, 7 and 9, asking for 7 selects row 1 and asking for 5 selects row 0. An empty list selects
// nothing.
void TShwFrm::loadAccounts(int selectId)
{
    const auto accounts = m_registers.Accounts();
    // Without this, filling and selecting would fire the selection signal and load the movements
    // an extra time. The single load is the explicit call at the end.
    QSignalBlocker block(m_accounts);
    m_accounts->setRowCount(int(accounts.size()));
    int selectRow = accounts.empty() ? -1 : 0;
    for (size_t r = 0; r < accounts.size(); ++r) {
        const auto &a = accounts[r];
        auto *first = textItem(a.bacc);
        first->setData(Qt::UserRole, a.id);
        setRow(m_accounts, int(r), {first, textItem(a.bname), moneyItem(a.balance)});
        if (a.id == selectId)
            selectRow = int(r);
    }
    if (selectRow >= 0)
        m_accounts->selectRow(selectRow);
    loadMovements();
}

// Keeps m_movementRows in step with the grid, row for row, because DeleteMovement() uses the grid
// row as its index. With no account selected both become empty.
void TShwFrm::loadMovements()
{
    const int bkid = SelectedAccount();
    m_movementRows = bkid ? m_registers.Movements(bkid) : std::vector<RelatedRegisters::Movement>{};
    m_movements->setRowCount(int(m_movementRows.size()));
    for (size_t r = 0; r < m_movementRows.size(); ++r) {
        const auto &m = m_movementRows[r];
        setRow(m_movements, int(r), {textItem(m.date), textItem(m.billNo), textItem(m.script), moneyItem(m.receive),
                                     moneyItem(m.pay), moneyItem(m.balance)});
    }
}

void TShwFrm::loadCategories()
{
    const auto rows = m_registers.Categories();
    m_categories->setRowCount(int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        setRow(m_categories, int(r), {textItem(rows[r].name), moneyItem(rows[r].balance)});
}

void TShwFrm::loadLoans()
{
    const auto rows = m_registers.Loans();
    m_loans->setRowCount(int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto &l = rows[r];
        setRow(m_loans, int(r),
               {textItem(l.activity), textItem(l.billNo), textItem(l.date), textItem(l.borrower), moneyItem(l.amount),
                textItem(l.dNumb), textItem(l.dDate), moneyItem(l.docu), textItem(l.cNumb), textItem(l.cDate),
                moneyItem(l.cash), moneyItem(l.Left())});
    }
    // Runs after the cells are filled, because the height of a wrapped row depends on its text.
    m_loans->resizeRowsToContents();
}

void TShwFrm::loadDeposits()
{
    const auto rows = m_registers.Deposits();
    m_deposits->setRowCount(int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto &d = rows[r];
        // The last column shows a check mark in place of text, set from the row's Withdrawn().
        auto *tick = textItem(QString());
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        tick->setCheckState(d.Withdrawn() ? Qt::Checked : Qt::Unchecked);
        setRow(m_deposits, int(r), {textItem(d.activity), textItem(d.billNo), textItem(d.date), textItem(d.kind),
                                    moneyItem(d.amount), textItem(d.wDate), textItem(d.wNumb), moneyItem(d.withdrawal),
                                    tick});
    }
}

void TShwFrm::loadBorrowings()
{
    const auto rows = m_registers.Borrowings();
    m_borrowings->setRowCount(int(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto &b = rows[r];
        setRow(m_borrowings, int(r),
               {textItem(b.borrowerMain), textItem(b.borrowerSub), textItem(b.lenderMain), textItem(b.lenderSub),
                textItem(b.billNo), textItem(b.date), moneyItem(b.cash), textItem(b.payDate)});
    }
}

// Asks first, then deletes by record id. A row outside the loaded movements is ignored.
void TShwFrm::DeleteMovement(int row)
{
    if (row < 0 || row >= int(m_movementRows.size()))
        return;
    // A copy, so the movement asked about and the one deleted stay the same whatever happens to
    // m_movementRows in between.
    const RelatedRegisters::Movement m = m_movementRows[size_t(row)];
    if (!Prompts().Ask(this, RelatedRegisters::DeleteQuestion(m)))
        return;
    Guarded(this, [&] {
        // Remembered before the reload so the same account stays selected. The accounts are
        // reloaded as well as the movements, since they show a balance, and this happens after a
        // refusal too.
        const int account = SelectedAccount();
        const SaveResult r = m_registers.DeleteMovement(m.id);
        if (!r.ok)
            Prompts().Error(this, r.refusal.message);
        loadAccounts(account);
    });
}

// Both dates start as today, and `askPeriod` lets the user change them in place. If the period is
// asked for but the hook is missing or returns false, nothing is printed. `recordId` narrows a
// report to one record, here the bank account; the other reports leave it at 0.
void TShwFrm::print(int kind, bool askPeriod, int recordId)
{
    ReportParams params;
    const QDate today = m_host.today ? m_host.today() : QDate::currentDate();
    params.StartDate = params.EndDate = today;
    params.ReportRecordId = recordId;
    if (askPeriod && !(m_host.askPeriod && m_host.askPeriod(true, params.StartDate, params.EndDate)))
        return;
    PrintReport(kind, params, m_dat, m_host);
}

// Maps the tab to its report kind and says whether a period is asked for. The bank tab has two
// reports: choice 0 prints kind 0 for all accounts, choice 1 prints kind 1 for the selected
// account over a period, and any other answer prints nothing.
void TShwFrm::SpeedButton1Click()
{
    switch (CurrentTab()) {
    case RegisTab::Banks: {
        const int choice = Prompts().Option(this, QStringLiteral("เลือกรูปแบบรายงาน"), QStringLiteral("สรุปยอดคงเหลือเงินฝาก"),
                                            QStringLiteral("รายละเอียดฝาก/ถอนบัญชีที่เลือก"));
        if (choice == 0) {
            print(0, false);
        } else if (choice == 1) {
            // Checked before the period is asked for, because 0 is not a usable account id.
            if (SelectedAccount() == 0)
                Prompts().Error(this, QStringLiteral("ยังไม่ได้เลือกบัญชีเงินฝากธนาคาร"));
            else
                print(1, true, SelectedAccount());
        }
        break;
    }
    case RegisTab::Categories: print(4, false); break;
    // The debtors are listed for a period: the loans of the period and those still owed
    // when it began.
    case RegisTab::Loans: print(3, true); break;
    case RegisTab::Agency: print(2, true); break;
    case RegisTab::Borrowing: print(14, false); break;
    }
}

void TShwFrm::SpeedButton3Click()
{
    // An empty path means no file was chosen, so nothing is written.
    const QString path = AskSheetPath(this, QDir::home().filePath(QStringLiteral("Regis data.xls")));
    if (path.isEmpty())
        return;
    Guarded(this, [&] {
        XlsWorkbook book(RelatedRegisters::SheetName());
        FillRegisWorkbook(book, m_registers.Sheet(CurrentTab()));
        SaveSheetAndTell(this, book, path, SheetText::SavedTo(path));
    });
}

// The dialog lives on the stack and exec() blocks until it is closed, so `dat` must outlive only
// this call.
void OpenRelatedRegisters(QWidget *parent, TDatFrm &dat)
{
    TShwFrm f(dat, parent);
    f.exec();
}
