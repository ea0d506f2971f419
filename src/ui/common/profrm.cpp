/*
 * Shows how far a long loop has come in a small modal window. The caller sets a title and a
 * maximum, then reports each unit of work; these calls end in refresh(), which rewrites the
 * caption, tab colour and bar and, once the window is visible, lets waiting events run. That is
 * how the cancel button gets its click in the middle of a loop. The click sets a flag and calls
 * OnCancel; stopping the work is left to the caller.
 */
#include "profrm.h"

#include "uihelpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TProFrm::TProFrm(QWidget *parent) : QDialog(parent)
{
    PrepareDialog(this, QStringLiteral("Please wait . . ."), true);
    // PrepareDialog() replaces the window flags as a whole, so the on-top flag has to be added
    // after it.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new TPanel(QString(), 0, this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    auto *pl = new QVBoxLayout(m_panel);
    pl->setContentsMargins(10, m_panel->titleHeight() + 10, 10, 10);
    m_bar = new QProgressBar(m_panel);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    pl->addWidget(m_bar);
    auto *row = new QHBoxLayout;
    row->addStretch();
    m_cancel = new QPushButton(QStringLiteral("ยกเลิก"), m_panel);
    m_cancel->setObjectName(QStringLiteral("BitBtn1"));
    SetButtonIcon(30, m_cancel);
    row->addWidget(m_cancel);
    pl->addLayout(row);
    outer->addWidget(m_panel);
    setFixedWidth(460);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (OnCancel) {
            m_cancelled = true;
            OnCancel();
        }
    });
}

void TProFrm::setTitle(const QString &title)
{
    m_title = title;
    refresh();
}

void TProFrm::setMax(int max)
{
    m_max = qMax(0, max);
    m_position = 0;
    refresh();
}

void TProFrm::step()
{
    if (m_position < m_max)
        ++m_position;
    refresh();
}

QString TProFrm::PanelCaption() const
{
    return m_panel->caption();
}

int TProFrm::PanelTag() const
{
    return m_panel->tag();
}

void TProFrm::refresh()
{
    if (m_max > 5) {
        // Integer steps of 15 percent: position 50 of 100 gives tag 3, a finished run gives 6.
        int tag = m_position * 100 / m_max / 15;
        if (tag >= 16)
            tag -= 15;
        m_panel->setTag(tag);
    }
    m_panel->setCaption(m_title + QStringLiteral("  [%1 of %2].").arg(m_position).arg(m_max));
    // Qt shows a range of 0 to 0 as a busy indicator, so a maximum of 0 becomes an empty bar of 1.
    m_bar->setRange(0, qMax(1, m_max));
    m_bar->setValue(m_position);
    if (isVisible()) {
        repaint();
        QApplication::processEvents();   // the window is modal: only its own button takes input
    }
}
