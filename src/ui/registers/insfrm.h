#pragma once
// The contract guarantee register ("บัญชีเงินประกันสัญญา"): the list of guarantees with
// its options menu, the page that enters or edits a guarantee and the page that pays one
// back; printing kind 9 and the spreadsheet "Insure data".
//
// Controls: DBGrid1 the list; Edit1 document number, Date1 its date, Date2 held since,
// Date3 contract end, Edit2 contractor, Edit3 amount, RadioGroup1 kind, RadioGroup2
// action; on the pay-back page Edit4 document number, Date4 its date, Edit5 amount;
// SpeedButton1 options (PopupMenu1: MenuNew, MenuEdit, MenuDelete, MenuSend, MenuPayBack),
// SpeedButton3 spreadsheet, SpeedButton6 print/save, SpeedButton2 cancel.

#include "guaranteeregister.h"
#include "registerfrm.h"

#include <map>

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class TDateEdit;

class TInsFrm : public TRegisterFrm {
    Q_OBJECT
public:
    enum Page { ListPage = 0, EditPage = 1, PayBackPage = 2 };
    TInsFrm(TDatFrm &dat, QWidget *parent = nullptr);

    int CurrentGuarantee() const { return m_current; }
    int RowCount() const;
    void SelectGuarantee(int id);

public slots:
    void NewClick();
    void EditClick();
    void DeleteClick();
    void SendClick();
    void PayBackClick();
    void SpeedButton3Click();   // spreadsheet
    void SpeedButton6Click();   // print / save
    void SpeedButton2Click();   // cancel

protected:
    void FitColumns() override;

private:
    void reload(int cursorId);
    void updateMenu();
    void setPage(int page);
    void setCurrent(int id);
    void showRefusal(const Refusal &refusal);
    std::optional<GuaranteeRow> cursorRow();
    void save();
    void savePayBack();

    GuaranteeRegister m_reg;
    QStandardItemModel *m_model;
    QTableView *m_grid;
    QLineEdit *m_billNo, *m_owner, *m_amount, *m_withNo, *m_payAmount;
    TDateEdit *m_date, *m_since, *m_end, *m_payDate;
    QButtonGroup *m_kind, *m_action;
    QGroupBox *m_actionBox;
    QLabel *m_payInfo;
    QAction *m_new, *m_edit, *m_delete, *m_send, *m_payBack;
    QPushButton *m_export;
    std::map<Field, QWidget *> m_fields;
    int m_current = -1;
};

// Opens the register modally on the guarantee activity.
void OpenGuaranteeRegister(QWidget *parent, TDatFrm &dat);
