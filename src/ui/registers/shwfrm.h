#pragma once
// The related-registers viewer: five tabs over RelatedRegisters, read-only apart from
// deleting a bank movement no entry owns; each tab prints through its report kind and
// exports to the spreadsheet "Regis data".

#include "printreport.h"
#include "relatedregisters.h"

#include <QDialog>

class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class TDatFrm;

class TShwFrm : public QDialog {
    Q_OBJECT
public:
    explicit TShwFrm(TDatFrm &dat, QWidget *parent = nullptr);

    // Where printing goes (the preview window unless replaced) and how periods are asked.
    void SetReportHost(const TReportHost &host) { m_host = host; }
    RegisTab CurrentTab() const;
    // The account selected in the upper grid of the first tab (0 when none).
    int SelectedAccount() const;
    void SelectAccount(int id);

public slots:
    void SpeedButton1Click();   // print the current tab
    void SpeedButton3Click();   // export the current tab
    void DeleteMovement(int row);   // double-click in the movements grid
    void LoadTab(int index);

private:
    void loadAccounts(int selectId);
    void loadMovements();
    void loadCategories();
    void loadLoans();
    void loadDeposits();
    void loadBorrowings();
    void print(int kind, bool askPeriod, int recordId = 0);

    TDatFrm &m_dat;
    RelatedRegisters m_registers;
    TReportHost m_host;
    QTabWidget *m_tabs;
    QSplitter *m_splitter;
    QTableWidget *m_accounts, *m_movements, *m_categories, *m_loans, *m_deposits, *m_borrowings;
    std::vector<RelatedRegisters::Movement> m_movementRows;
};

// Opens the viewer from the main window.
void OpenRelatedRegisters(QWidget *parent, TDatFrm &dat);
