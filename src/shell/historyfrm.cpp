/*
 * Shows the recorded changes of one ledger entry in a modal, read-only grid. ShowEntryHistory
 * loads the history first and then builds the dialog from it; the constructor copies the texts
 * into its widgets and keeps no reference to the history.
 */
#include "historyfrm.h"

#include "changelogread.h"
#include "datfrm.h"
#include "ledgerwrite.h"
#include "uihelpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

THistoryFrm::THistoryFrm(const EntryHistory &history, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HistoryFrm"));
    PrepareDialog(this, QStringLiteral("ประวัติการแก้ไขรายการ"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new TPanel(QStringLiteral("ประวัติการแก้ไขรายการ .-"), 1, this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *pl = new QVBoxLayout(panel);
    // The panel draws its title inside its own area, so the top margin leaves that height plus 8
    // pixels free.
    pl->setContentsMargins(12, panel->titleHeight() + 8, 12, 12);
    m_caption = new QLabel(history.Caption(), panel);
    m_caption->setObjectName(QStringLiteral("Label1"));
    m_caption->setWordWrap(true);
    pl->addWidget(m_caption);

    // The grid is created with its full row count, since setItem ignores cells outside the grid.
    m_grid = new QTableWidget(int(history.Lines().size()), 4, panel);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("วันเวลา"), QStringLiteral("เครื่อง/ผู้ใช้"),
                                       QStringLiteral("การดำเนินการ"), QStringLiteral("รายละเอียด")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setWordWrap(true);
    m_grid->setTextElideMode(Qt::ElideNone);
    m_grid->verticalHeader()->hide();
    // Rows grow with their wrapped text; with eliding off as well, a long list of changes can be
    // read whole.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    QHeaderView *h = m_grid->horizontalHeader();
    h->setSectionResizeMode(3, QHeaderView::Stretch);
    int row = 0;
    for (const EntryHistory::Line &l : history.Lines()) {
        const QString cells[] = {l.when, l.who, l.operation, l.details};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            m_grid->setItem(row, c, item);
        }
        ++row;
    }
    // the time, the desk and the operation as wide as their texts with room beside them;
    // the changes take the rest
    m_grid->resizeColumnsToContents();
    for (int c = 0; c < 3; ++c)
        h->resizeSection(c, h->sectionSize(c) + 16);
    pl->addWidget(m_grid, 1);
    auto *empty = new QLabel(QStringLiteral("ยังไม่มีบันทึกการเปลี่ยนแปลงของรายการนี้"), panel);
    empty->setObjectName(QStringLiteral("Label2"));
    // The note shows just for an entry without log rows, when the grid above it has a header and
    // nothing else.
    empty->setVisible(history.Lines().empty());
    pl->addWidget(empty);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("ปิด"), panel);
    close->setObjectName(QStringLiteral("BitBtn1"));
    SetButtonIcon(30, close);
    buttons->addWidget(close);
    pl->addLayout(buttons);
    outer->addWidget(panel);
    // Closing by the button ends in reject, the same way as Esc; the caller ignores the result.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // the newest row is the last: the grid starts on it
    resize(900, 540);
    // After the loop row equals the number of lines, so the last one is row - 1. An empty history
    // has no cell to select.
    if (row > 0) {
        m_grid->setCurrentCell(row - 1, 0);
        m_grid->scrollToBottom();
    }
    m_grid->setFocus();
}

void ShowEntryHistory(QWidget *parent, TDatFrm &dat, int entryId)
{
    // A failed load throws before the dialog exists, so no empty window appears.
    EntryHistory history(dat.Util(), entryId, KindLogNameOf);
    history.Load();
    THistoryFrm f(history, parent);
    f.exec();
}
