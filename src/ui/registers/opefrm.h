#pragma once
// The opening-entries dialog: a header (document number, date, description) and five
// grids (activity balances, state revenue, guarantees, loans, parent-agency deposits).
// It edits the grids and leaves loading and saving to OpeningEntries.

#include "openingentries.h"

#include <QDialog>

class QLineEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TDateEdit;
class TDatFrm;

class TOpeFrm : public QDialog {
    Q_OBJECT
public:
    explicit TOpeFrm(TDatFrm &dat, QWidget *parent = nullptr);

    // Budget grid columns.
    enum { OKey, OName, OCash, OBank, OAccount, OGoven };
    // What the grids hold now, as the engine takes it.
    OpeningData Gathered() const;
    QTableWidget *Grid(int tab) const;
    int BudgetRowOf(int r1, int r2) const;   // -1 when none
    // Removes a row of tabs 2-5 after asking, as the row's pop-up menu does.
    void DeleteRow(QTableWidget *grid, int row);

public slots:
    void SpeedButton1Click();   // save
    void SpeedButton3Click();   // bank accounts (tab 1) / revenue types (tab 2)

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void cellChanged(QTableWidget *grid, int row, int column);
    void budgetChanged(int row, int column);
    void pairChanged(QTableWidget *grid, int row, int mainColumn);
    void revenueTotals();
    void guaranteeTotals();
    void depositTotals();
    void setCell(QTableWidget *grid, int row, int column, const QString &text, bool readOnly = false);
    QString cell(const QTableWidget *grid, int row, int column) const;
    void tabChanged(int tab);
    void rebuildScript();
    void stretch();

    TDatFrm &m_dat;
    OpeningEntries m_ope;
    QLineEdit *m_edit1, *m_edit2;
    TDateEdit *m_date1;
    QPushButton *m_button3;
    QLabel *m_hint;
    QTabWidget *m_tabs;
    QTableWidget *m_grids[5];
    bool m_filling = false;
};

void OpenOpeningEntries(QWidget *parent, TDatFrm &dat);
