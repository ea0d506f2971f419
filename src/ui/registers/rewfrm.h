#pragma once
// The state revenue register ("บัญชีเงินรายได้แผ่นดิน"): the movements with a type filter
// and their balance, receiving revenue in cash or into a bank, depositing revenue cash
// into a bank or withdrawing it, remitting to the treasury; printing kind 11.
//
// Controls: ComboBox1 type filter, SpeedButton4 type list, LabelBalance, DBGrid1 the list;
// receipt page Edit1, Date1, ComboBox2 type (SpeedButton5), Edit2 amount, Edit3
// description, RadioButton1 cash / RadioButton2 bank, ComboBox3 account (SpeedButton6),
// Label3 its balance; deposit/withdrawal page Edit4, Date2, Edit5, ComboBox4, Label4,
// RGrid, LabelTotal; remittance page Edit9, Date4, Edit10, ComboBox7, Label7, XGrid,
// LabelRemit; SpeedButton1 options (PopupMenu1: MenuReceive, MenuEdit, MenuDelete,
// MenuDeposit, MenuWithdraw, MenuRemit), SpeedButton7 print/save, SpeedButton2 cancel.

#include "registerfrm.h"
#include "revenueregister.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class TDateEdit;

class TRewFrm : public TRegisterFrm {
    Q_OBJECT
public:
    enum Page { ListPage = 0, ReceiptPage = 1, TransferPage = 2, RemitPage = 3 };
    TRewFrm(TDatFrm &dat, QWidget *parent = nullptr);

    int RowCount() const;
    void SelectRow(int id);
    int CurrentRow() const { return m_current; }

public slots:
    void ReceiveClick();
    void EditClick();
    void DeleteClick();
    void DepositClick() { openTransfer(true); }
    void WithdrawClick() { openTransfer(false); }
    void RemitClick();
    void SpeedButton7Click();   // print / save
    void SpeedButton2Click();   // cancel

protected:
    void FitColumns() override;

private:
    void reload(int cursorId);
    void updateMenu();
    void setPage(int page);
    void setCurrent(int id);
    void fillTypes();
    void fillBanks(QComboBox *list, QLabel *balance, int select);
    void showBalance(QComboBox *list, QLabel *balance);
    bool showRefusal(const Refusal &refusal);
    void describeReceipt();
    void describeTransfer();
    void describeRemit();
    void openTransfer(bool deposit);
    void fillHeldGrid(QTableWidget *grid, bool remit);
    void transferCellChanged(int row, int column);
    void remitCellChanged(int row, int column);
    std::vector<RevenueLine> lines(QTableWidget *grid, bool remit) const;
    Amount gridTotal(QTableWidget *grid) const;
    // Runs one save; a refusal is shown, a success confirmed and the list shown again.
    void commit(const std::function<SaveResult()> &save);
    void saveReceipt();
    void saveTransfer();
    void saveRemit();

    RevenueRegister m_reg;
    QComboBox *m_filter, *m_type, *m_bank, *m_transferBank, *m_remitBank;
    QLabel *m_balance, *m_bankBalance, *m_transferBalance, *m_remitBalance, *m_transferTotal, *m_remitTotal;
    QLabel *m_bankLabel, *m_amountTitle, *m_totalLabel;
    QStandardItemModel *m_model;
    QTableView *m_grid;
    QLineEdit *m_billNo, *m_amount, *m_script, *m_transferNo, *m_transferScript, *m_remitNo, *m_remitScript;
    TDateEdit *m_date, *m_transferDate, *m_remitDate;
    QRadioButton *m_cash, *m_inBank;
    QTableWidget *m_rgrid, *m_xgrid;
    QAction *m_receive, *m_edit, *m_delete, *m_deposit, *m_withdraw, *m_remit;
    std::vector<RevenueHeld> m_held;
    bool m_depositing = true;
    bool m_filling = false;
    int m_current = -1;
};

// Opens the register modally on the state revenue activity.
void OpenRevenueRegister(QWidget *parent, TDatFrm &dat);
