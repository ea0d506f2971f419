/*
 * Creates named widgets on behalf of a dialog and hands them back for the caller to fill and
 * connect. Each new widget gets the dialog, panel or tab widget as its parent, so Qt deletes it
 * together with that parent.
 */
#include "cyclewidgets.h"

#include "dateedit.h"
#include "uihelpers.h"

#include <QBoxLayout>
#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

DocumentHeader AddDocumentHeader(QDialog *dialog, const QString &caption)
{
    DocumentHeader h;
    h.panel = new TPanel(caption, 0, dialog);
    h.panel->setObjectName(QStringLiteral("Panel1"));
    h.layout = new QGridLayout(h.panel);
    // The top margin keeps the inputs below the panel's own title.
    h.layout->setContentsMargins(10, h.panel->titleHeight() + 8, 10, 8);
    h.edit1 = new QLineEdit(h.panel);
    h.edit1->setObjectName(QStringLiteral("Edit1"));
    h.date1 = new TDateEdit(h.panel);
    h.date1->setObjectName(QStringLiteral("Date1"));
    h.edit2 = new QLineEdit(h.panel);
    h.edit2->setObjectName(QStringLiteral("Edit2"));
    h.layout->addWidget(new QLabel(QStringLiteral("ที่เอกสาร"), h.panel), 0, 0);
    h.layout->addWidget(h.edit1, 0, 1);
    h.layout->addWidget(new QLabel(QStringLiteral("ลงวันที่"), h.panel), 0, 2);
    h.layout->addWidget(h.date1, 0, 3);
    h.layout->addWidget(new QLabel(QStringLiteral("คำอธิบาย"), h.panel), 1, 0);
    // Spans columns 1 to 5, so inputs that a caller adds in columns 4 and 5 of the first row end
    // flush with the description.
    h.layout->addWidget(h.edit2, 1, 1, 1, 5);
    h.layout->setColumnStretch(1, 1);
    return h;
}

QTableWidget *AddGridTab(QTabWidget *tabs, const char *name, const QString &tabTitle, const QStringList &titles)
{
    auto *grid = new QTableWidget(0, int(titles.size()), tabs);
    grid->setObjectName(QLatin1String(name));
    grid->setHorizontalHeaderLabels(titles);
    grid->verticalHeader()->hide();
    tabs->addTab(grid, tabTitle);
    return grid;
}

QPushButton *AddBarButton(QDialog *dialog, QBoxLayout *bar, const char *name, int action, const QString &caption)
{
    auto *button = new QPushButton(dialog);
    button->setObjectName(QLatin1String(name));
    SetActionButton(button, action);
    // Set after SetActionButton() so that the caller's caption is the one that stays.
    button->setText(caption);
    bar->addWidget(button);
    return button;
}
