#pragma once
// The master-list dialogs: a list page (read-only grid, double-click opens a row) and an
// edit page, with a bar of three buttons: "เพิ่ม"/"ลบ" in list mode, "บันทึก"/"ยกเลิก" in
// edit mode, and "ยกเลิก" closing the dialog in list mode.

#include "masterlists.h"

#include <QDialog>
#include <functional>
#include <map>
#include <memory>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class TDatFrm;
class TPanel;

class TMasterFrm : public QDialog {
    Q_OBJECT
public:
    enum Mode { EditMode = 0, ListMode = 1 };

    int Mode() const { return m_mode; }
    int CurrentId() const { return m_currentId; }
    // The ID of the row under the grid cursor (0 when the list is empty).
    int CursorId() const;
    int RowCount() const;
    void SelectId(int id);

public slots:
    void BitBtn1Click();   // add / save
    void BitBtn2Click();   // delete / cancel
    void OpenCurrentRow(); // double-click on the grid

protected:
    TMasterFrm(TDatFrm &dat, QWidget *parent);
    void SetMode(int mode);
    void Reload(int cursorId);
    // A labelled input on the edit page; amount inputs get "บาท" after them.
    // `field` is the input a refusal of that field focuses.
    QLineEdit *AddEdit(const char *name, const QString &label, bool amount, Field field, QLabel **labelOut = nullptr,
                       QLabel **bahtOut = nullptr);
    void SetColumns(const QStringList &titles, const std::vector<int> &percents, const std::vector<int> &amountColumns);
    void ShowRefusal(const Refusal &refusal);
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // What each list provides.
    virtual void FillRows() = 0;                         // AddRow for every row
    virtual void LoadRow(int id) = 0;                    // the row into the inputs
    virtual SaveResult Write(int currentId) = 0;         // checks and saves
    virtual QString RowName(int id) const = 0;           // for the delete question
    virtual SaveResult Remove(int id) = 0;               // deleted, or the refusal
    virtual void ModeChanged() {}

    void AddRow(int id, const QStringList &cells);

    TDatFrm &m_dat;
    TPanel *m_header;
    TPanel *m_listPage;
    TPanel *m_editPage;
    QGridLayout *m_editGrid;
    QTableView *m_grid;
    QStandardItemModel *m_model;
    QStackedWidget *m_pages;
    QPushButton *m_btn1, *m_btn2, *m_btn3;
    std::vector<QLineEdit *> m_inputs;
    std::map<Field, QLineEdit *> m_fieldInputs;

private:
    std::vector<int> m_percents;
    std::vector<int> m_amountColumns;
    int m_mode = ListMode;
    int m_currentId = -1;
    int m_editRows = 0;
};

class TRegFrm : public TMasterFrm {
    Q_OBJECT
public:
    TRegFrm(TDatFrm &dat, int mainId, int subId, QWidget *parent = nullptr);
    ActivityList &List() { return m_list; }

protected:
    void FillRows() override;
    void LoadRow(int id) override;
    SaveResult Write(int currentId) override;
    QString RowName(int id) const override;
    SaveResult Remove(int id) override;
    void ModeChanged() override;

private:
    ActivityList::Input input() const;
    ActivityList m_list;
    std::vector<ActivityList::Row> m_rows;
    QLabel *m_nameLabel, *m_bankLabel, *m_bankBaht;
};

class TBanFrm : public TMasterFrm {
    Q_OBJECT
public:
    explicit TBanFrm(TDatFrm &dat, QWidget *parent = nullptr);

protected:
    void FillRows() override;
    void LoadRow(int id) override;
    SaveResult Write(int currentId) override;
    QString RowName(int id) const override;
    SaveResult Remove(int id) override;

private:
    BankList::Input input() const;
    BankList m_list;
    std::vector<BankList::Row> m_rows;
};

class TMatFrm : public TMasterFrm {
    Q_OBJECT
public:
    TMatFrm(TDatFrm &dat, int kind, QWidget *parent = nullptr);

protected:
    void FillRows() override;
    void LoadRow(int id) override;
    SaveResult Write(int currentId) override;
    QString RowName(int id) const override;
    SaveResult Remove(int id) override;

private:
    CategoryList::Input input() const;
    CategoryList m_list;
    std::vector<CategoryList::Row> m_rows;
};

// Modal openers for the main window and the entry dialogs; callers refill their lists after.
void OpenActivityList(QWidget *parent, TDatFrm &dat, int mainId, int subId);
void OpenBankList(QWidget *parent, TDatFrm &dat);
void OpenCategoryList(QWidget *parent, TDatFrm &dat, int kind);
