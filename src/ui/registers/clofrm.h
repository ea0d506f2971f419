#pragma once
// The year-end closing dialog: the header of the new year's opening entries, the year to
// close into, six read-only grids of what will be carried, and the choice to open the new
// year afterwards. The work itself is YearClosing's.

#include "yearclosing.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class TDateEdit;
class TDatFrm;

class TCloFrm : public QDialog {
    Q_OBJECT
public:
    explicit TCloFrm(TDatFrm &dat, QWidget *parent = nullptr);

    // Opens a year in the main window (its year selection); called after a successful
    // closing when CheckBox1 is ticked.
    std::function<void(int year)> OpenNewYear;
    QTableWidget *Grid(int tab) const;
    const ClosingResult &LastResult() const { return m_result; }

public slots:
    void SpeedButton2Click();   // close the year

private:
    void load();

    TDatFrm &m_dat;
    YearClosing m_closing;
    QLineEdit *m_edit1, *m_edit2, *m_edit3;
    TDateEdit *m_date1;
    QCheckBox *m_check;
    QTabWidget *m_tabs;
    QTableWidget *m_grids[6];
    ClosingResult m_result;
};

// Opens the dialog; openYear is the main window's year selection.
void OpenYearClosing(QWidget *parent, TDatFrm &dat, const std::function<void(int)> &openYear);
