#pragma once
// The reconciliation dialog: account, month and year on top, the month's working list
// (or the page of one item), and a bar with add, print/save and cancel. A thin form over
// Reconciliation; printing stores the bank name and both balances, then prints kind 18.

#include "reconciliation.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class TDateEdit;
class TPanel;
class TPrintControl;

class TCheFrm : public QDialog {
    Q_OBJECT
public:
    enum Mode { ListMode, EditMode };

    explicit TCheFrm(TDatFrm &dat, QWidget *parent = nullptr);

    int Mode() const { return m_mode; }
    int CurrentId() const { return m_currentId; }
    // The key the inputs name now (year 0 while the year is incomplete).
    ReconcileKey Key() const;
    const std::vector<ChequeItem> &Items() const { return m_items; }
    // Where the printed statement goes (default: the preview window).
    std::function<void(TPrintControl &)> previewOutput;

public slots:
    void LoadList();             // reads (and completes) the list of the key
    void SpeedButton1Click();    // print / save
    void SpeedButton2Click();    // cancel
    void SpeedButton3Click();    // add
    void MenuItem6Click();       // edit the row under the cursor
    void MenuItem5Click();       // delete it
    void MenuItem7Click();       // start the list anew

private:
    void setMode(int mode);
    void showView(const ReconcileView &view);
    void showRefusal(const Refusal &refusal);
    void rowMenu();
    const ChequeItem *cursorItem() const;
    void selectId(int id);

    TDatFrm &m_dat;
    Reconciliation m_rec;
    std::vector<ChequeItem> m_items;
    int m_mode = ListMode;
    int m_currentId = -1;

    QComboBox *m_account, *m_month;
    QLineEdit *m_year, *m_statement, *m_register, *m_bankName;
    TDateEdit *m_date;
    QStackedWidget *m_pages;
    QTableView *m_grid;
    QStandardItemModel *m_model;
    QLabel *m_note;
    TPanel *m_editPage;
    QLineEdit *m_billNo, *m_chequeNo, *m_amount, *m_script;
    TDateEdit *m_itemDate;
    QCheckBox *m_receipt;
    QRadioButton *m_marks[3];
    QLabel *m_idLabel;
    QPushButton *m_print, *m_cancel, *m_add;
    QMenu *m_rowMenu;
};

void OpenReconciliation(QWidget *parent, TDatFrm &dat);
