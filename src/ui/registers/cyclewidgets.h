#pragma once
// Pieces the opening-entries and closing dialogs share: the header of the opening
// document, the tabbed grids and the bar buttons.

#include <QString>
#include <QStringList>

class QBoxLayout;
class QDialog;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TDateEdit;
class TPanel;

// The header panel: "ที่เอกสาร" Edit1, "ลงวันที่" Date1 on the first row, "คำอธิบาย" Edit2
// on the second; further inputs go into *layout.
struct DocumentHeader {
    TPanel *panel;
    QGridLayout *layout;
    QLineEdit *edit1;
    TDateEdit *date1;
    QLineEdit *edit2;
};
DocumentHeader AddDocumentHeader(QDialog *dialog, const QString &caption);

// A grid page of the tab widget with its title row.
QTableWidget *AddGridTab(QTabWidget *tabs, const char *name, const QString &tabTitle, const QStringList &titles);

// A button of the bottom bar: standard action icon (3 save, 2 cancel) with its caption.
QPushButton *AddBarButton(QDialog *dialog, QBoxLayout *bar, const char *name, int action, const QString &caption);
