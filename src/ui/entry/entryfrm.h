#pragma once
// The frame every entry dialog shares: a header with the activity's names, a details
// panel for the inputs, and a bar with the status text at the left and "บันทึก" /
// "ยกเลิก" at the right. Saving asks first, shows a refusal and focuses its input, or
// confirms and closes.

#include "entrycommon.h"

#include <QDialog>
#include <map>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TDatFrm;
class TDateEdit;
class TPanel;

class TEntryFrm : public QDialog {
    Q_OBJECT
public:
    // The entry being edited (-1 while new; the new ID after a save).
    int EntryId() const { return m_ctx.entryId; }

public slots:
    void BitBtn1Click();   // "บันทึก"
    void BitBtn2Click();   // "ยกเลิก"

protected:
    TEntryFrm(TDatFrm &dat, const EntryContext &context, const QString &caption, const QString &detailsCaption, int dialogNo,
              QWidget *parent);

    // The first showing: a new entry's dates moved into the open year, long texts shown
    // from their start, the focus on the first input.
    void showEvent(QShowEvent *event) override;

    // What each entry dialog provides.
    virtual QString Question() const = 0;
    virtual SaveResult SaveEntry() = 0;
    virtual void BankListChanged() {}
    // A refusal that offers the master list of its input: by default the bank list.
    virtual void OfferList(Field field, QComboBox *list);

    // Inputs on the details panel, one row each; returns the input.
    QLineEdit *AddEdit(const char *name, const QString &label, bool amount = false);
    TDateEdit *AddDate(const char *name, const QString &label);
    QComboBox *AddBankList(const char *name, const QString &label);
    // The expense category list (ComboBox1) with its list button (SpeedButton2), which
    // calls OfferList(Field::Category, ...).
    QComboBox *AddCategoryList(const QString &label);
    QLabel *AddBalance(const char *name, const QString &label);
    void AddRow(const QString &label, QWidget *input, const QString &after = QString());

    // Fills the bank list: account selectId chosen, else the first one.
    void FillBanks(QComboBox *list, int selectId = 0);
    // Shows the chosen account's balance ("0.00" for none).
    void ShowBalance(QComboBox *list, QLabel *label);
    // The chosen account's ID (0: none) and its text as descriptions name it.
    static int BankIdOf(const QComboBox *list);
    static QString AccountTextOf(const QComboBox *list);
    // Opens the bank account list, then refills the list keeping the choice.
    void OpenBankList(QComboBox *list);
    void SetStatus();
    // The input a refusal points at.
    QWidget *FieldWidget(Field field) const;

    TDatFrm &m_dat;
    EntryContext m_ctx;
    int m_dialogNo;
    TPanel *m_details = nullptr;
    QGridLayout *m_grid = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    int m_row = 0;
    bool m_opened = false;
    std::map<Field, QWidget *> m_fields;   // filled by each dialog
};
