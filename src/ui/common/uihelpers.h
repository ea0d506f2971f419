#pragma once
// Window helpers every dialog uses: titled panels, standard action buttons and icons,
// clearing an input page, grid column widths, list selection by ID, month and font lists,
// Enter moving to the next input, and the common dialog frame.

#include "amount.h"
#include "listrows.h"

#include <QDate>
#include <QFrame>
#include <QString>
#include <functional>
#include <vector>

class QAbstractButton;
class QAction;
class QComboBox;
class QDialog;
class QIcon;
class QPainter;
class QTableView;
class QTableWidget;

// A panel whose caption is painted as a rounded tab in its top-left corner. The tag
// picks the tab colour (tags above 100 use the entry of tag - 100 with a flat left edge).
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(const QString &caption = QString(), int tag = 0, QWidget *parent = nullptr);
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    int tag() const { return m_tag; }
    void setTag(int tag);
    // Height of the title tab; layouts leave this much room at the top.
    int titleHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    int m_tag = 0;
};

// Paints a panel's title tab (see TPanel).
void PaintPanelTitle(QPainter &painter, const QWidget *panel, const QString &caption, int tag);
// The fill colour of a title tab for a tag (0-15; a disabled panel gets its own entry).
QColor PanelTitleColor(int tag, bool enabled);

// Caption, hint and icon of a standard action (0 add, 1 delete, 2 cancel, 3 save,
// 4 search, 5 edit, 6 select).
void SetActionButton(QAbstractButton *button, int action);
// Icon `index` (0-41) of the shared icon list; larger indexes give a null icon.
QIcon ButtonIcon(int index);
void SetButtonIcon(int index, QAbstractButton *button);
void SetButtonIcon(int index, QAction *action);

// Resets every input under container: edits and memos emptied, check boxes and radio
// buttons off, lists without selection or text, dates `day` (today when not given),
// labels whose "tag" property is 1 emptied.
void ClearControls(QWidget *container, const QDate &day = QDate());
// An amount put into an input for the officer to change: the amount format, a minus sign
// in place of brackets, "0.00" for nothing.
QString AmountInputText(Amount amount);
// The day of fiscal year `fiscalYear` (Buddhist Era) nearest to `day`: the day itself when
// it lies in the year, else the year's first (1 October) or last day (30 September); `day`
// unchanged without a year.
QDate DayInFiscalYear(int fiscalYear, const QDate &day = QDate::currentDate());

// Column i gets percents[i] per cent of the grid's usable width, or the width of its
// widest value when that is more; the column whose percentage is 0 takes what is left.
// An empty list gives the first column everything.
void SetColumnWidths(QTableView *grid, const std::vector<int> &percents);
// The grid is at least tall enough for its titles and `rows` rows.
void ShowRows(QTableView *grid, int rows);
// Column `index` takes the usable width minus all other columns.
void StretchColumn(QTableView *grid, int index);
// Moves the widget so that its right edge is 4 pixels left of `right`.
void PlaceRight(QWidget *widget, int right);

// Row editing keys of an input grid: Down on the last row, when its first cell is not
// empty, appends a row and moves to it; Up from the row before an empty last row removes
// that row while another stays; Delete on a row whose second cell is not empty asks
// "ต้องการลบบรรทัดที่เลือกใช่หรือไม่ ?" and deletes it unless the answer is No. Returns
// whether the key was taken.
bool GridRowKeys(QTableWidget *grid, int key);

// Selects the first item whose ID (the number before "..") is id; nothing selected
// and an empty text when there is none.
void SelectItemByID(QComboBox *list, int id);
// ---- master list rows as list items "<ID>..<text>" ---------------------------
// "<ID>..<BACC> :: <BNAME>"
QString BankItemText(const BankRow &bank);
// "<ID>..<name>"
QString NamedItemText(const NamedRow &row);
// "<ID>..<name>" of an activity; "0..ไม่มีกิจกรรมย่อย" for ID 0.
QString ActivityItemText(int id, const QString &name);
// The list filled with the accounts, the first one chosen.
void FillBankList(QComboBox *list, const std::vector<BankRow> &banks);

// The twelve long month names, month (1-12, else 1) selected.
void FillMonthList(QComboBox *list, int month);
// The installed font families; `current` selected when present.
void FillFontList(QComboBox *list, const QString &current);

// Enter in an input of the window moves the focus to the next input, past the last one to
// the window's save button (see SetSaveButton); Enter on a focused button clicks it.
void EnterMovesFocus(QWidget *window);
// The button Enter reaches after the last input of the window.
void SetSaveButton(QWidget *window, QAbstractButton *save);
// Runs show(row) whenever the grid's current row changes, however it moves (mouse,
// arrows, Page keys, Home/End, a row set by the program).
void FollowCurrentRow(QTableWidget *grid, const std::function<void(int)> &show);
// Runs tick(row) whenever a check box in `column` becomes ticked, by the mouse, by Space
// or by the program.
void OnRowTicked(QTableWidget *grid, int column, const std::function<void(int)> &tick);
// The common frame of a dialog: caption, modal, optionally borderless, centred over its
// parent or the screen when shown.
void PrepareDialog(QDialog *dialog, const QString &caption, bool borderless = false);
void CenterWindow(QWidget *window);
