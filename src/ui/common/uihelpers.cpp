/*
 * Draws titled panels, maps icon and action numbers to buttons, fills and clears inputs, sizes
 * grid columns and sets up dialogs. Lasting behaviour is attached to the widgets themselves:
 * EnterMovesFocus() installs an event filter that moves the focus on Enter, and PrepareDialog()
 * installs one that calls CenterWindow() at each showing. Both filters are children of their
 * window and go away with it. SetSaveButton() reaches the Enter filter through a property on the
 * window, so the two can be set up in either order. Row handlers are signal connections that end
 * with their grid.
 */
#include "uihelpers.h"

#include "dateedit.h"
#include "format.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include "prompt.h"
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

// ---- titled panels ---------------------------------------------------------

QColor PanelTitleColor(int tag, bool enabled)
{
    // Sixteen tab colours from cool to warm; the progress window walks through them.
    static const QRgb table[16] = {0x2E6DA4, 0x3A7FBF, 0x2F8F83, 0x3C9D5D, 0x5FA83A, 0x8AAE2F, 0xB5A82A, 0xC99A26,
                                   0xD08424, 0xD46E25, 0xD65A2B, 0xCF4633, 0xC0393B, 0xA93A5C, 0x8E3E7A, 0x6B4391};
    if (!enabled)
        return QColor(0x9A9A9A);
    // A tag above 100 carries a shape flag as well as a colour: 103 uses colour 3 and
    // PaintPanelTitle() gives it a square left corner. What remains is clamped to the table, so
    // 120 becomes 20 and then 15, and a negative tag gives 0.
    if (tag > 100)
        tag -= 100;
    return QColor(table[qBound(0, tag, 15)]);
}

void PaintPanelTitle(QPainter &p, const QWidget *panel, const QString &caption, int tag)
{
    // An empty caption still gets a tab as wide as this placeholder; the placeholder is measured
    // but not drawn.
    const QString text = caption.isEmpty() ? QStringLiteral("XXXXXXXXXX") : caption;
    QFont f = panel->font();
    f.setBold(true);
    const QFontMetrics fm(f);
    // Must stay equal to TPanel::titleHeight(), which layouts use to keep their content below the
    // tab.
    const int h = fm.height() + 6;
    // The 24 pixels are a margin of 12 on each side; the text is drawn from x = 12.
    const int w = fm.horizontalAdvance(text) + 24;
    const bool flatLeft = tag > 100;
    const qreal r = 8;
    QPainterPath path;
    const QRectF rect(0.5, 0.5, w, h);
    if (flatLeft) {
        // Square on the left and at the bottom, rounded at the top right corner alone.
        path.moveTo(rect.left(), rect.top());
        path.lineTo(rect.right() - r, rect.top());
        path.quadTo(rect.right(), rect.top(), rect.right(), rect.top() + r);
        path.lineTo(rect.right(), rect.bottom());
        path.lineTo(rect.left(), rect.bottom());
        path.closeSubpath();
    } else {
        // The rounded shape is made 8 pixels too tall and then cut back to rect. That cuts off its
        // lower corners, so the tab is round at the top and straight where it meets the panel.
        path.addRoundedRect(rect.adjusted(0, 0, 0, r), r, r);
        path = path.intersected([&] { QPainterPath clip; clip.addRect(rect); return clip; }());
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, PanelTitleColor(tag, panel->isEnabled()));
    p.setFont(f);
    p.setPen(Qt::white);
    if (!caption.isEmpty())
        p.drawText(QRectF(12, 0, w - 12, h), Qt::AlignVCenter | Qt::AlignLeft, caption);
    p.restore();
}

TPanel::TPanel(const QString &caption, int tag, QWidget *parent) : QFrame(parent), m_caption(caption), m_tag(tag)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
}

void TPanel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TPanel::setTag(int tag)
{
    m_tag = tag;
    update();
}

// Measured with the bold font, as the painting does; the normal font could give another height.
int TPanel::titleHeight() const
{
    QFont f = font();
    f.setBold(true);
    return QFontMetrics(f).height() + 6;
}

// The frame is drawn first so that the tab lies on top of it.
void TPanel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    PaintPanelTitle(p, this, m_caption, m_tag);
}

// ---- buttons and icons -----------------------------------------------------

QIcon ButtonIcon(int index)
{
    // The shared icon list by index; pictures come from the desktop style.
    static const QStyle::StandardPixmap map[42] = {
        QStyle::SP_DialogApplyButton,   // 0 accept
        QStyle::SP_FileDialogNewFolder, // 1 add
        QStyle::SP_FileLinkIcon,        // 2 attach
        QStyle::SP_ArrowBack,           // 3 back
        QStyle::SP_FileDialogDetailedView, // 4 board
        QStyle::SP_FileDialogListView,  // 5 books
        QStyle::SP_DesktopIcon,         // 6 brush
        QStyle::SP_FileDialogInfoView,  // 7 calendar
        QStyle::SP_DriveHDIcon,         // 8 cart
        QStyle::SP_FileDialogContentsView, // 9 chart
        QStyle::SP_DialogDiscardButton, // 10 cut
        QStyle::SP_DriveFDIcon,         // 11 database
        QStyle::SP_TrashIcon,           // 12 delete
        QStyle::SP_ArrowDown,           // 13 down
        QStyle::SP_ArrowDown,           // 14 download
        QStyle::SP_MessageBoxInformation, // 15 email
        QStyle::SP_DirIcon,             // 16 folder
        QStyle::SP_DialogHelpButton,    // 17 help
        QStyle::SP_DirHomeIcon,         // 18 home
        QStyle::SP_MessageBoxInformation, // 19 info
        QStyle::SP_VistaShield,         // 20 lock
        QStyle::SP_FileIcon,            // 21 news
        QStyle::SP_ArrowForward,        // 22 next
        QStyle::SP_FileIcon,            // 23 page
        QStyle::SP_FileDialogDetailedView, // 24 pencil
        QStyle::SP_FileDialogContentsView, // 25 pie
        QStyle::SP_DialogSaveButton,    // 26 print
        QStyle::SP_BrowserReload,       // 27 process
        QStyle::SP_ComputerIcon,        // 28 puzzle
        QStyle::SP_BrowserReload,       // 29 refresh
        QStyle::SP_DialogCancelButton,  // 30 remove
        QStyle::SP_DialogSaveButton,    // 31 save
        QStyle::SP_FileDialogContentsView, // 32 search
        QStyle::SP_VistaShield,         // 33 security
        QStyle::SP_TitleBarCloseButton, // 34 shutdown
        QStyle::SP_ComputerIcon,        // 35 tools
        QStyle::SP_TrashIcon,           // 36 trash
        QStyle::SP_DialogOpenButton,    // 37 unlock
        QStyle::SP_ArrowUp,             // 38 up
        QStyle::SP_DirHomeIcon,         // 39 user
        QStyle::SP_MessageBoxWarning,   // 40 warning
        QStyle::SP_DriveNetIcon,        // 41 wired
    };
    // The table has 42 entries, so 0 to 41 are the valid indexes. Anything else gives a null icon.
    if (index < 0 || index > 41)
        return QIcon();
    return QApplication::style()->standardIcon(map[index]);
}

// An index out of range leaves the present icon in place, whereas setting the null icon of
// ButtonIcon() would remove it.
void SetButtonIcon(int index, QAbstractButton *button)
{
    if (index >= 0 && index <= 41)
        button->setIcon(ButtonIcon(index));
}

void SetButtonIcon(int index, QAction *action)
{
    if (index >= 0 && index <= 41)
        action->setIcon(ButtonIcon(index));
}

// Sets caption, hint and icon together from one row of the table: action 3 gives the save texts
// with icon 31. A number outside 0 to 6 leaves the button untouched.
void SetActionButton(QAbstractButton *button, int action)
{
    struct Act { const char *caption; const char *hint; int icon; };
    static const Act acts[7] = {
        {"เพิ่ม", "เพิ่มข้อมูล", 1},
        {"ลบ", "ลบข้อมูล", 12},
        {"ยกเลิก", "ยกเลิกเพิ่ม/แก้ไขข้อมูล", 30},
        {"บันทึก", "บันทึกข้อมูล", 31},
        {"ค้นหา", "ค้นหาข้อมูล", 32},
        {"แก้ไข", "แก้ไขข้อมูล", 24},
        {"เลือก", "เลือกข้อมูลที่เลือกไว้", 2},
    };
    if (action < 0 || action > 6)
        return;
    button->setText(QString::fromUtf8(acts[action].caption));
    button->setToolTip(QString::fromUtf8(acts[action].hint));
    SetButtonIcon(acts[action].icon, button);
}

// ---- inputs ----------------------------------------------------------------

QString AmountInputText(Amount a)
{
    if (a.isZero())
        return QStringLiteral("0.00");
    // MoneyText() gets the amount without its sign, and the minus is put in front here, so a
    // negative amount has the same digits as its positive twin.
    return a.isNegative() ? QLatin1Char('-') + MoneyText(-a) : MoneyText(a);
}

// Moves a day into the fiscal year, given in the Buddhist Era, which runs from 1 October to 30
// September. Year 2567 becomes 2024 and covers 1 October 2023 to 30 September 2024, so 5 November
// 2024 is returned as 30 September 2024. A day inside the range, or a year of 0 or less, returns
// the day as given.
QDate DayInFiscalYear(int fiscalYear, const QDate &day)
{
    if (fiscalYear <= 0)
        return day;
    const int gregorian = fiscalYear - 543;
    const QDate first(gregorian - 1, 10, 1), last(gregorian, 9, 30);
    return day < first ? first : day > last ? last : day;
}

// Resets the inputs at any depth below container, but not container itself. Qt's change signals
// are still emitted, so handlers connected to these inputs run during the clearing.
void ClearControls(QWidget *container, const QDate &day)
{
    const auto children = container->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (auto *d = qobject_cast<TDateEdit *>(w)) {
            // A date input is not emptied: it goes back to the given day, or to today when that
            // day is not valid.
            d->setDate(day.isValid() ? day : QDate::currentDate());
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // the line edit inside a combo box or a date edit belongs to its owner
            if (!qobject_cast<QComboBox *>(e->parentWidget()) && !qobject_cast<TDateEdit *>(e->parentWidget()))
                e->clear();
        } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
            c->setChecked(false);
        } else if (auto *r = qobject_cast<QRadioButton *>(w)) {
            // A checked auto-exclusive radio button refuses to be unchecked, so the exclusivity is
            // lifted for the change and then put back as it was.
            const bool exclusive = r->autoExclusive();
            r->setAutoExclusive(false);
            r->setChecked(false);
            r->setAutoExclusive(exclusive);
        } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
            cb->setCurrentIndex(-1);
            // Typed text can stand in an editable list whose index is already -1, so it is cleared
            // separately.
            if (cb->isEditable())
                cb->clearEditText();
        } else if (auto *l = qobject_cast<QListWidget *>(w)) {
            l->clearSelection();
            l->setCurrentRow(-1);
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            m->clear();
        } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
            t->clear();
        } else if (auto *lab = qobject_cast<QLabel *>(w)) {
            // Labels marked with the property "tag" = 1 show data and are emptied; the others are
            // captions and stay.
            if (lab->property("tag").toInt() == 1)
                lab->clear();
        }
    }
}

// Shares out the visible width by percent, with 0 for the column that takes the rest. At 600
// pixels, {20, 0, 30} gives 120, 300 and 180, provided contents and titles fit. Call it when the
// grid is filled and has its final size, since both are measured here. An empty list gives the
// first column the whole width.
void SetColumnWidths(QTableView *grid, const std::vector<int> &percents)
{
    const int columns = grid->model() ? grid->model()->columnCount() : 0;
    if (columns == 0)
        return;
    const int usable = grid->viewport()->width();
    if (percents.empty()) {
        grid->setColumnWidth(0, usable);
        return;
    }
    int used = 0;
    int rest = -1;
    // Columns beyond the list keep their width. The cast below is needed because QTableView makes
    // sizeHintForColumn() protected, while it is public in QAbstractItemView.
    for (int i = 0; i < columns && i < int(percents.size()); ++i) {
        if (percents[size_t(i)] == 0) {
            // Remembered until the other widths are known. If several columns have 0, the last one
            // gets the rest and the earlier ones keep their width.
            rest = i;
            continue;
        }
        // never narrower than the widest value or the title it shows
        const int w = qMax(usable * percents[size_t(i)] / 100,
                           qMax(static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(i), grid->horizontalHeader()->sectionSizeHint(i)));
        grid->setColumnWidth(i, w);
        used += w;
    }
    // Wide contents can use up more than the viewport; the column then still gets 20 pixels and
    // the grid scrolls.
    if (rest >= 0)
        grid->setColumnWidth(rest, qMax(20, usable - used));
}

// Sets a minimum height that fits the given number of rows without scrolling. With a header of 24,
// rows of 30 and a frame of 1, five rows need 24 + 150 + 2 + 2 = 178 pixels. isHidden() is asked
// because isVisible() is also false before the window is shown.
void ShowRows(QTableView *grid, int rows)
{
    const int header = grid->horizontalHeader()->isHidden() ? 0 : grid->horizontalHeader()->sizeHint().height();
    const int row = grid->verticalHeader()->defaultSectionSize();
    grid->setMinimumHeight(header + rows * row + 2 * grid->frameWidth() + 2);
}

// Gives one column what the visible others leave over, but at least 40 pixels: in a viewport of
// 500, others of 320 leave 180, and others of 480 give 40. Set the other widths first.
void StretchColumn(QTableView *grid, int index)
{
    const int columns = grid->model() ? grid->model()->columnCount() : 0;
    if (index < 0 || index >= columns)
        return;
    int others = 0;
    for (int i = 0; i < columns; ++i)
        if (i != index && !grid->isColumnHidden(i))
            others += grid->columnWidth(i);
    grid->setColumnWidth(index, qMax(40, grid->viewport()->width() - others));
}

// Leaves a gap of 4 pixels before right: with right = 300 and a width of 80 the widget moves to x
// = 216. Its width must be final by then.
void PlaceRight(QWidget *widget, int right)
{
    widget->move(right - 4 - widget->width(), widget->y());
}

namespace {

QString cellText(QTableWidget *grid, int row, int column)
{
    // A cell that was never filled has no item; it counts as blank, the same as one holding
    // spaces.
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text().trimmed() : QString();
}

bool rowEmpty(QTableWidget *grid, int row)
{
    for (int c = 0; c < grid->columnCount(); ++c)
        if (!cellText(grid, row, c).isEmpty())
            return false;
    return true;
}

}  // namespace

// Handles the keys that add and remove rows in a typed grid. True means the key was used up here,
// false that the grid should treat it as usual. Without a current row nothing is done.
bool GridRowKeys(QTableWidget *grid, int key)
{
    const int row = grid->currentRow();
    const int last = grid->rowCount() - 1;
    if (row < 0)
        return false;
    // Down on the last row appends a row, but not while its first cell is blank, so blank rows do
    // not pile up.
    if (key == Qt::Key_Down && row == last) {
        if (cellText(grid, row, 0).isEmpty())
            return false;
        grid->insertRow(grid->rowCount());
        grid->setCurrentCell(grid->rowCount() - 1, qMax(0, grid->currentColumn()));
        return true;
    }
    // Takes a blank last row away again. With four rows, the third current and the fourth blank,
    // Up removes the fourth and the third stays current.
    if (key == Qt::Key_Up && row == last - 1 && grid->rowCount() > 1 && rowEmpty(grid, last)) {
        grid->removeRow(last);
        grid->setCurrentCell(row, qMax(0, grid->currentColumn()));
        return true;
    }
    // Asks first when the second cell has text. The key counts as handled after a No as well, so
    // it does not go on to clear a cell.
    if (key == Qt::Key_Delete && grid->columnCount() > 1 && !cellText(grid, row, 1).isEmpty()) {
        if (Prompts().Ask(grid, QStringLiteral("ต้องการลบบรรทัดที่เลือกใช่หรือไม่ ?")))
            grid->removeRow(row);
        return true;
    }
    return false;
}

void SelectItemByID(QComboBox *list, int id)
{
    // Deselects first, so an id that is not in the list leaves nothing chosen instead of the
    // former item.
    list->setCurrentIndex(-1);
    if (list->isEditable())
        list->clearEditText();
    for (int i = 0; i < list->count(); ++i) {
        const QString item = list->itemText(i);
        // Blank items are skipped before their id is read, so they cannot match. The first item
        // with the id wins.
        if (!item.trimmed().isEmpty() && ItemID(item) == id) {
            list->setCurrentIndex(i);
            return;
        }
    }
}

QString BankItemText(const BankRow &bank)
{
    return QStringLiteral("%1..%2").arg(bank.id).arg(AccountText(bank));
}

// The name goes in with the last arg(), so a "%1" inside it is kept as text. Row 3 named "A" gives
// "3..A".
QString NamedItemText(const NamedRow &row)
{
    return QStringLiteral("%1..%2").arg(row.id).arg(row.name);
}

QString ActivityItemText(int id, const QString &name)
{
    // Id 0 stands for having no sub-activity and has a fixed text; the name passed with it is
    // ignored.
    if (id == 0)
        return QStringLiteral("0..ไม่มีกิจกรรมย่อย");
    return QStringLiteral("%1..%2").arg(id).arg(name);
}

void FillBankList(QComboBox *list, const std::vector<BankRow> &banks)
{
    list->clear();
    for (const BankRow &b : banks)
        list->addItem(BankItemText(b));
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

void FillMonthList(QComboBox *list, int month)
{
    list->clear();
    for (int m = 1; m <= 12; ++m)
        list->addItem(MonthName(m, false));
    // Items count from 0 and months from 1: month 10 selects index 9. A month outside 1 to 12
    // selects the first.
    list->setCurrentIndex((month >= 1 && month <= 12 ? month : 1) - 1);
}

void FillFontList(QComboBox *list, const QString &current)
{
    list->clear();
    list->addItems(QFontDatabase::families());
    // A font that is not installed here keeps its name in an editable list, so it is not silently
    // swapped for another.
    const int i = list->findText(current);
    if (i >= 0)
        list->setCurrentIndex(i);
    else if (list->isEditable())
        list->setEditText(current);
}

// ---- dialogs ---------------------------------------------------------------

namespace {

// Property name shared by SetSaveButton(), which writes it, and EnterFilter, which reads it.
const char *const kSaveButton = "enterSaveButton";

// Makes Enter act like Tab across the inputs of a window. One filter, owned by the window, watches
// both the window and the widgets in it; an Enter it has dealt with is not passed on.
class EnterFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // inputs a window adds after it was set up (the inputs of a derived dialog) are
        // watched from its first showing on
        if (event->type() == QEvent::Show && watched == parent()) {
            watchChildren(static_cast<QWidget *>(watched));
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        QWidget *w = qobject_cast<QWidget *>(watched);
        if (!w)
            return false;
        if (isButton(w)) {
            // the focused button is clicked, whether or not it is a default button
            auto *button = static_cast<QAbstractButton *>(w);
            // A disabled button still swallows the key; otherwise the dialog could press its
            // default button instead.
            if (button->isEnabled() && button->isVisible())
                button->click();
            return true;
        }
        // The inner line edit has the focus while the user types, so the search starts from the
        // list, date or spin box around it. Otherwise the owner's other parts could be taken for
        // the next input.
        if (qobject_cast<QLineEdit *>(w) && w->parentWidget()
            && (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<TDateEdit *>(w->parentWidget())
                || qobject_cast<QAbstractSpinBox *>(w->parentWidget())))
            w = w->parentWidget();
        if (!isInput(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QAbstractItemView *>(w))
            return false;   // a memo takes Enter as a new line, a grid as its own key
        QWidget *window = w->window();
        auto *save = qobject_cast<QAbstractButton *>(window->property(kSaveButton).value<QObject *>());
        // A save button that is hidden or disabled cannot be a stop. It then counts as not set,
        // and the search may stop at another button.
        if (save && !(save->isEnabled() && save->isVisibleTo(window)))
            save = nullptr;
        // the next input, else the window's save button; grids that are only read, a list's
        // helper button, print and list buttons beside the inputs and the inner line edit of
        // a list or date are stepped over
        QWidget *next = w->nextInFocusChain();
        // The focus chain is a ring, so reaching w again means there is no other stop; the guard
        // bounds the walk. A stop must be visible, enabled, reachable by Tab, in the same window
        // and outside w. With a save button set, other push buttons are passed over.
        for (int guard = 0; next && next != w && guard < 500; ++guard) {
            if (next->isVisibleTo(window) && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) && next->window() == window
                && !w->isAncestorOf(next) && !(qobject_cast<QLineEdit *>(next) && qobject_cast<QComboBox *>(next->parentWidget()))
                && !sameChoice(w, next) && (isInput(next) || (isButton(next) && (!save || next == save))))
                break;
            next = next->nextInFocusChain();
        }
        if (next && next != w) {
            next->setFocus(Qt::TabFocusReason);
            // Selecting the old text lets the next typed character replace it.
            if (auto *e = qobject_cast<QLineEdit *>(next))
                e->selectAll();
        }
        // Swallowed even when no stop was found, so Enter in an input does not trigger the
        // dialog's default button.
        return true;
    }

    static bool isButton(const QWidget *w)
    {
        // Check boxes and radio buttons are abstract buttons too, but here they are inputs: Enter
        // leaves them and does not toggle them.
        return qobject_cast<const QAbstractButton *>(w) && !qobject_cast<const QCheckBox *>(w) && !qobject_cast<const QRadioButton *>(w)
               && !qobject_cast<const QToolButton *>(w);
    }

    // Where Enter stops: an input, or a grid the officer types into.
    static bool isInput(const QWidget *w)
    {
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) || qobject_cast<const TDateEdit *>(w)
            || qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
            || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w))
            return true;
        // A grid without edit triggers is just for reading and is stepped over.
        const auto *grid = qobject_cast<const QAbstractItemView *>(w);
        return grid && grid->editTriggers() != QAbstractItemView::NoEditTriggers;
    }

    // Radio buttons of one choice are one input: Enter leaves the choice.
    static bool sameChoice(const QWidget *a, const QWidget *b)
    {
        const auto *ra = qobject_cast<const QRadioButton *>(a), *rb = qobject_cast<const QRadioButton *>(b);
        if (!ra || !rb)
            return false;
        // If either button is in a group, the groups decide; a grouped and an ungrouped button
        // differ because one group is null. Without groups, Qt's own rule applies: auto-exclusive
        // buttons under the same parent.
        if (ra->group() || rb->group())
            return ra->group() == rb->group();
        return ra->autoExclusive() && rb->autoExclusive() && ra->parentWidget() == rb->parentWidget();
    }

public:
    // Reaches widgets at any depth that exist now. One created while the window is open is picked
    // up at the next showing.
    void watchChildren(QWidget *window)
    {
        const auto children = window->findChildren<QWidget *>();
        for (QWidget *w : children)
            w->installEventFilter(this);   // installing twice still calls the filter once
    }
};

// Centres its window each time it is shown.
class CenterOnShow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched == parent())
            CenterWindow(static_cast<QWidget *>(watched));
        // The event is passed on, so the window's normal show handling still runs.
        return false;
    }
};

}  // namespace

void EnterMovesFocus(QWidget *window)
{
    auto *filter = new EnterFilter(window);
    window->installEventFilter(filter);
    filter->watchChildren(window);
}

void SetSaveButton(QWidget *window, QAbstractButton *save)
{
    // A raw pointer is stored, so the button has to live as long as the window handles Enter.
    // Passing null removes the setting.
    window->setProperty(kSaveButton, QVariant::fromValue<QObject *>(save));
}

void FollowCurrentRow(QTableWidget *grid, const std::function<void(int)> &show)
{
    // The signal also comes when just the column changes, and with row -1 when the grid is
    // emptied; both are filtered out, so show runs once for each row entered.
    QObject::connect(grid, &QTableWidget::currentCellChanged, grid, [show](int row, int, int previous, int) {
        if (row != previous && row >= 0)
            show(row);
    });
}

void OnRowTicked(QTableWidget *grid, int column, const std::function<void(int)> &tick)
{
    // itemChanged also reports ticks set by code, so block the grid's signals while filling it.
    // Removing a tick is ignored.
    QObject::connect(grid, &QTableWidget::itemChanged, grid, [grid, column, tick](QTableWidgetItem *item) {
        if (item->column() != column || item->checkState() != Qt::Checked || grid->signalsBlocked())
            return;
        tick(item->row());
    });
}

// Centres over the parent's top-level window if that is visible, otherwise in the screen area left
// free by task bars. A window of 400 by 300 over a parent of 800 by 600 at (100, 100) lands near
// (300, 250). Frame sizes are used so that title bars count.
void CenterWindow(QWidget *window)
{
    QWidget *parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QRect area;
    if (parent && parent->isVisible())
        area = parent->frameGeometry();
    else if (QScreen *s = window->screen())
        area = s->availableGeometry();
    if (area.isValid()) {
        QRect g = window->frameGeometry();
        g.moveCenter(area.center());
        window->move(g.topLeft());
    }
}

// Call it before the dialog is shown, because setWindowFlags() hides a visible window. It also
// overwrites flags set earlier, so extra ones must be added afterwards.
void PrepareDialog(QDialog *dialog, const QString &caption, bool borderless)
{
    dialog->setWindowTitle(caption);
    dialog->setModal(true);
    // CustomizeWindowHint turns off the default decorations, which leaves the title and the close
    // button named here.
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
    if (borderless)
        flags = Qt::Dialog | Qt::FramelessWindowHint;
    dialog->setWindowFlags(flags);
    dialog->setSizeGripEnabled(false);
    dialog->installEventFilter(new CenterOnShow(dialog));
}
