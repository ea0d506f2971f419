/*
 * Builds the common dialog frame for registers: an activity header, a stack of pages, and a bottom
 * bar with status, options menu, print and cancel buttons. The constructor makes the empty frame;
 * a derived class then adds pages, grids and menu items through the helpers and connects the
 * buttons itself, since nothing here does so. Grid rows carry their record ID in Qt::UserRole,
 * written by AppendGridRow and read back by CurrentId and SelectId, so those three must agree on
 * the role. FitColumns runs on show and on resize, which lets a derived class tie column widths to
 * the real grid width.
 */
#include "registerfrm.h"

#include "format.h"
#include "printwindows.h"
#include "prompt.h"
#include "uihelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TRegisterFrm::TRegisterFrm(TDatFrm &dat, const QString &caption, const QString &activityText, QWidget *parent)
    : QDialog(parent), m_dat(dat)
{
    PrepareDialog(this, caption);
    auto *outer = new QVBoxLayout(this);
    auto *header = new TPanel(QStringLiteral("รายละเอียดกิจกรรม .-"), 1, this);
    header->setObjectName(QStringLiteral("Panel1"));
    auto *hg = new QGridLayout(header);
    hg->setContentsMargins(10, header->titleHeight() + 6, 10, 8);
    // Click focus keeps these read-only fields out of the Tab order while still letting the user
    // select and copy text from an enabled one.
    auto addName = [&](int row, const QString &label, const char *name, const QString &text, bool enabled) {
        hg->addWidget(new QLabel(label, header), row, 0);
        auto *e = new QLineEdit(text, header);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        e->setEnabled(enabled);
        e->setFocusPolicy(Qt::ClickFocus);
        hg->addWidget(e, row, 1);
    };
    addName(0, QStringLiteral("กิจกรรม"), "EditMain", activityText, true);
    addName(1, QStringLiteral("กิจกรรมย่อย"), "EditSub", QStringLiteral("0..ไม่มีกิจกรรมย่อย"), false);
    hg->setColumnStretch(1, 1);
    outer->addWidget(header);

    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);

    m_bar = new QHBoxLayout;
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusLabel"));
    m_bar->addWidget(m_status, 1);
    m_options = new QToolButton(this);
    m_options->setObjectName(QStringLiteral("SpeedButton1"));
    m_options->setText(QStringLiteral("ตัวเลือก"));
    m_options->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_menu = new QMenu(m_options);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    m_options->setMenu(m_menu);
    m_bar->addWidget(m_options);
    m_print = new QPushButton(QStringLiteral("พิมพ์"), this);
    m_cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    m_cancel->setObjectName(QStringLiteral("SpeedButton2"));
    SetButtonIcon(34, m_cancel);
    // A QPushButton in a QDialog is auto-default, so without this Return in an input field could
    // press print or cancel.
    for (QPushButton *b : {m_print, m_cancel}) {
        b->setAutoDefault(false);
        m_bar->addWidget(b);
    }
    outer->addLayout(m_bar);

    m_host.output = [](TPrintControl &pc) { RunPreview(pc); };
    m_host.showError = [this](const QString &text) { Prompts().Error(this, text); };
    EnterMovesFocus(this);
    resize(900, 600);
}

void TRegisterFrm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FitColumns();
}

void TRegisterFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FitColumns();
}

int TRegisterFrm::PageIndex() const
{
    return m_pages->currentIndex();
}

// The page's index in the stack is the order of the AddPage calls, so a derived class must add
// pages in the order of its own page constants. With a null `grid` the page has no layout and the
// caller must install one.
TPanel *TRegisterFrm::AddPage(const QString &caption, const char *name, QGridLayout **grid)
{
    auto *page = new TPanel(caption, 2, m_pages);
    page->setObjectName(QLatin1String(name));
    if (grid) {
        auto *v = new QVBoxLayout(page);
        v->setContentsMargins(12, page->titleHeight() + 8, 12, 8);
        *grid = new QGridLayout;
        (*grid)->setColumnStretch(1, 1);
        v->addLayout(*grid);
        // Takes up the spare height so the input rows stay together at the top.
        v->addStretch();
    }
    m_pages->addWidget(page);
    return page;
}

void TRegisterFrm::ShowPage(int index)
{
    m_pages->setCurrentIndex(index);
}

QTableView *TRegisterFrm::AddGrid(QWidget *parent, QStandardItemModel *model, const char *name)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(QLatin1String(name));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->setAlternatingRowColors(true);
    grid->setModel(model);
    return grid;
}

// Returns 0 when nothing is current, so 0 must not be used as a real record ID.
int TRegisterFrm::CurrentId(const QTableView *grid)
{
    const QModelIndex i = grid->currentIndex();
    if (!i.isValid())
        return 0;
    return grid->model()->index(i.row(), 0).data(Qt::UserRole).toInt();
}

// Without a match the current row is left alone, and the first row is chosen only if there is no
// current one; passing 0 after a reload therefore puts the cursor on the first row.
void TRegisterFrm::SelectId(QTableView *grid, int id)
{
    QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data(Qt::UserRole).toInt() == id) {
            grid->setCurrentIndex(m->index(r, 0));
            grid->scrollTo(m->index(r, 0));
            return;
        }
    if (m->rowCount() > 0 && !grid->currentIndex().isValid())
        grid->setCurrentIndex(m->index(0, 0));
}

void TRegisterFrm::PrintKind(int kind)
{
    ReportParams params;
    Guarded(this, [&] { PrintReport(kind, params, m_dat, m_host); });
}

QAction *TRegisterFrm::AddMenuItem(const char *name, const QString &text)
{
    QAction *a = m_menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
}

void AppendGridRow(QStandardItemModel *model, int id, const QStringList &cells, const std::vector<int> &amountColumns)
{
    QList<QStandardItem *> items;
    for (int c = 0; c < cells.size(); ++c) {
        auto *item = new QStandardItem(cells[c]);
        item->setData(id, Qt::UserRole);
        if (std::find(amountColumns.begin(), amountColumns.end(), c) != amountColumns.end())
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    // appendRow hands the items to the model, which deletes them.
    model->appendRow(items);
}

QString GridMoney(Amount a)
{
    if (a.isZero())
        return QStringLiteral("0.00");
    // The sign is put by hand in front of the formatted absolute value, so -1234.5 gives
    // "-1,234.50".
    const QString text = FormatMoney(QString::fromLatin1(kMoneyFormat), a.abs());
    return a.isNegative() ? QLatin1Char('-') + text : text;
}
