#pragma once
// The frame the guarantee and state revenue registers share: the activity header, pages
// of which one shows at a time, and a bar with the status text at the left, the options
// menu button, the print/save button and "ยกเลิก" at the right. Printing goes through
// PrintReport into the preview.

#include "amount.h"
#include "printreport.h"

#include <QDialog>
#include <QStringList>
#include <vector>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class QToolButton;
class TDatFrm;
class TPanel;

class TRegisterFrm : public QDialog {
    Q_OBJECT
public:
    // Where printing goes: the preview by default; tests take the pages or the message.
    TReportHost &ReportHost() { return m_host; }
    QMenu *OptionsMenu() const { return m_menu; }
    int PageIndex() const;

protected:
    TRegisterFrm(TDatFrm &dat, const QString &caption, const QString &activityText, QWidget *parent);

    // A page with a titled panel; `grid` gets the page's input layout (null: none).
    TPanel *AddPage(const QString &caption, const char *name, QGridLayout **grid);
    void ShowPage(int index);
    // A read-only grid of whole rows on `parent`.
    QTableView *AddGrid(QWidget *parent, QStandardItemModel *model, const char *name);
    // The ID kept in column 0 of the grid's current row (0: none).
    static int CurrentId(const QTableView *grid);
    static void SelectId(QTableView *grid, int id);
    void PrintKind(int kind);
    QAction *AddMenuItem(const char *name, const QString &text);
    // Sets the list's column widths for the grid's present width.
    virtual void FitColumns() {}
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    TDatFrm &m_dat;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_status = nullptr;
    QToolButton *m_options = nullptr;
    QMenu *m_menu = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_cancel = nullptr;
    QHBoxLayout *m_bar = nullptr;

private:
    TReportHost m_host;
};

// One row of a register grid: the row's ID on every cell, amounts flush right.
void AppendGridRow(QStandardItemModel *model, int id, const QStringList &cells, const std::vector<int> &amountColumns);
// Money in the register grids: two decimals with separators, "0.00" for zero.
QString GridMoney(Amount amount);
