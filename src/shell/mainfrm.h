#pragma once
// The main window: the activity lists with their balances, the ledger of the selected
// activity, the menu of every command, the status bar, and the start-up sequence
// (year, sign-in). Commands whose windows come from other parts of the program are
// plugged in with SetCommand / SetEditHandler / SetReportHandler; until then their menu
// items stay disabled.

#include "ledgerview.h"

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class TDatFrm;
class TPanel;
class PasswordStore;
class GridHeader;

struct StartOptions {
    bool desktopShortcut = true;   // create the desktop launcher when missing
    QString appDirArgument;        // "--app-dir" given on the command line ("" when none)
};

class TMainFrm : public QMainWindow {
    Q_OBJECT
public:
    // Creates the window, then the data module on the data folder appDir (resources from
    // resourceDir).
    TMainFrm(const QString &appDir, const QString &resourceDir, QWidget *parent = nullptr);
    ~TMainFrm() override;

    TDatFrm &Dat() { return *m_dat; }

    // The first activation: caption, hidden items, logo, the start year, sign-in.
    // Returns whether the user signed in (the program ends otherwise).
    bool Start(const StartOptions &options = StartOptions());
    // Sign-in used by Start; the sign-in box unless replaced.
    std::function<bool(const PasswordStore &)> SignInHook;

    // Run after every opening of a year and after the activity list closes.
    void AfterOpen();
    // Balance labels and the ledger of the selected activity, the cursor on selectId
    // (-1: first row).
    void RefreshBalances(int selectId);
    // 1: the main activity of ComboBox1, 2: the sub-activity of ComboBox2 (0 when none).
    int SelectedActivity(int level) const;
    // Selects a main activity by ID and runs the change it brings.
    void SelectMainActivity(int id);

    // ---- commands ----------------------------------------------------------
    // The menu item named objectName runs fn; the item is enabled from then on.
    void SetCommand(const QString &objectName, std::function<void()> fn);
    // Editing an entry from the ledger with `dialog` (see EditDialogFor).
    void SetEditHandler(EntryDialog dialog, std::function<void(int entryId, int r1, int r2)> fn);
    // The report menus: available(kind) enables an item, print(kind) runs its click.
    void SetReportHandler(std::function<bool(int kind)> available, std::function<void(int kind)> print);
    // What the per-activity items run: the kind with the item's activity.
    void SetActivityReportHandler(std::function<void(int kind, TActivityRef activity)> print);
    // Opening the guarantee (1) or state revenue (2) register.
    void SetRegisterHandler(KindOwner which, std::function<void()> fn);
    QAction *Item(const QString &objectName) const;

    // ---- commands of the shell itself --------------------------------------
    void ChooseYear();
    // Opens another year in the window; the one open before comes back when it fails.
    void SwitchYear(int year);
    void ChangePassword();
    void Backup();
    void Restore();
    void Recalculate();
    void CancelAll();
    void Junk();
    void DeleteCurrentEntry();   // MenuItem42
    void EditCurrentEntry();     // MenuItem40
    // The change log of the entry under the cursor (MenuItem64, Ctrl+H).
    void ShowCurrentHistory();

    // The ledger row under the cursor (nullptr when none).
    const LedgerLine *CurrentLine() const;
    LedgerModel *Ledger() const { return m_model; }
    QString StatusText(int panel) const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPanels();
    void buildMenus();
    void buildStatusBar();
    QAction *addItem(QMenu *menu, const QString &caption, const QString &name, int tag = -1);
    QMenu *addMenu(QMenu *parent, const QString &caption, const QString &name);
    void mainActivityChanged();
    void subActivityChanged();
    void rebuildReportMenus();
    void fillReportMenu(QMenu *menu, const std::vector<ReportMenuItem> &items);
    void updateReportItems();
    void reportClicked(int kind);
    void ledgerRowChanged();
    // Date, document, category and amount columns as wide as their widest value; the
    // description takes the rest.
    void fitLedgerColumns(const LedgerShape &shape);
    void widenLedgerColumns(int first, int last);
    void setLedgerColumns(const LedgerShape &shape, bool widenOnly);
    void stretchDescription();
    void ledgerDoubleClicked();
    // Opens the current entry (Enter, F2): its edit dialog, or its register.
    void ledgerOpen();
    // The edit/delete pop-up of the current entry at `at` (global).
    void ledgerMenu(const QPoint &at);
    void openActivityList(int level);
    void openRegister(KindOwner which);
    void setMoneyLabels(QLabel *const labels[4], const Funds &funds, bool show);
    void setSignedIn(bool signedIn);
    void ensureDesktopShortcut(const StartOptions &options);
    template <typename F>
    void run(F &&f);

    std::unique_ptr<TDatFrm> m_dat;
    bool m_started = false;

    TPanel *m_panel1 = nullptr, *m_panel2 = nullptr;
    QLabel *m_image = nullptr;
    QComboBox *m_combo1 = nullptr, *m_combo2 = nullptr;
    QToolButton *m_speed1 = nullptr, *m_speed2 = nullptr;
    QLabel *m_mainLabels[4] = {};
    QLabel *m_subLabels[4] = {};
    QLabel *m_label16 = nullptr, *m_label17 = nullptr;
    QTableView *m_grid = nullptr;
    int m_wantBillNo = 0, m_wantMatName = 0;   // the widths their texts ask for
    GridHeader *m_gridHeader = nullptr;
    LedgerModel *m_model = nullptr;
    QMenu *m_gpop = nullptr;
    QAction *m_edit = nullptr, *m_delete = nullptr, *m_history = nullptr;
    QMenu *m_reportMenu = nullptr, *m_categoryMenu = nullptr;
    QLabel *m_status[6] = {};

    std::map<QString, std::function<void()>> m_commands;
    std::map<EntryDialog, std::function<void(int, int, int)>> m_editHandlers;
    std::function<bool(int)> m_reportAvailable;
    std::function<void(int)> m_reportPrint;
    std::function<void(int, TActivityRef)> m_activityPrint;
    std::map<KindOwner, std::function<void()>> m_registers;   // the guarantee and revenue registers
    bool m_filling = false;
};
