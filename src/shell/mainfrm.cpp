/*
 * Drives the main window, where a main and a sub-activity are picked, their balances and ledger
 * are shown, and other dialogs are started from menus, keys and the grid's pop-up. Control runs
 * down one chain: AfterOpen fills the main list, mainActivityChanged the sub list, and
 * subActivityChanged calls RefreshBalances, which reads the figures and fits the columns. The data
 * module reports back through three callbacks set in the constructor and cleared in the
 * destructor. While code fills a list, m_filling mutes its signals. Commands are stored in
 * m_commands under the object names given in kMenu, so those names are keys.
 */
#include "mainfrm.h"

#include "backuprestore.h"
#include "chefrm.h"
#include "datfrm.h"
#include "deletion.h"
#include "desktopentry.h"
#include "format.h"
#include "historyfrm.h"
#include "logfrm.h"
#include "maintenance.h"
#include "clofrm.h"
#include "masterfrm.h"
#include "opefrm.h"
#include "ownfrm.h"
#include "pasfrm.h"
#include "passwordstore.h"
#include "profrm.h"
#include "shwfrm.h"
#include "printdevices.h"
#include "programsettings.h"
#include "prompt.h"
#include "uihelpers.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

// The three headings over the ledger grid, each spanning its group of columns.
class GridHeader : public QWidget {
public:
    // Nothing about the columns is stored here. The headings are placed from the grid's live
    // header at each paint, so a resized column or a sideways scroll just has to trigger a
    // repaint.
    GridHeader(QTableView *grid, QWidget *parent) : QWidget(parent), m_grid(grid)
    {
        setObjectName(QStringLiteral("GridHeader"));
        setFixedHeight(fontMetrics().height() + 8);
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { update(); });
        connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    }
    // Left edge and width of a section, in this widget's coordinates.
    QRect sectionRect(int section) const
    {
        // Column numbers of LedgerModel::Column: Date to Script (0-2), Receive to TotalMatch
        // (3-7), Cash to Goven (8-10). A column added to or moved in that enum has to be followed
        // here, or a heading spans the wrong group.
        static const int first[3] = {0, 3, 8}, last[3] = {2, 7, 10};
        QHeaderView *h = m_grid->horizontalHeader();
        // Section positions count from the viewport's left edge, which lies inside the grid's
        // frame and to the right of the row header when that is visible. The offset converts them
        // to this widget, whose left edge is the grid's because both stand in one layout.
        // Scrolling is already part of the position, so it may be negative.
        const int offset = m_grid->frameWidth() + (m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0);
        const int left = h->sectionViewportPosition(first[section]) + offset;
        const int right = h->sectionViewportPosition(last[section]) + h->sectionSize(last[section]) + offset;
        return QRect(left, 0, right - left, height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        static const char *const titles[3] = {"รายละเอียดรายการ", "รายละเอียดรับ/จ่าย", "ยอดคงเหลือ"};
        QPainter p(this);
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        for (int i = 0; i < 3; ++i) {
            // drawRect with a one-pixel pen draws an outline one pixel wider and taller than its
            // rectangle, so the rectangle is shrunk to keep the right and bottom lines inside the
            // section.
            const QRect r = sectionRect(i).adjusted(0, 0, -1, -1);
            p.fillRect(r, palette().button());
            p.setPen(palette().mid().color());
            p.drawRect(r);
            p.setPen(palette().buttonText().color());
            p.drawText(r, Qt::AlignCenter, QString::fromUtf8(titles[i]));
        }
    }

private:
    QTableView *m_grid;
};

namespace {

// Title from construction until Start sets the longer one.
const QString kEmptyTitle = QStringLiteral("ทะเบียนคุมงบประมาณหน่วยงานย่อย");
// The file types of the backup and restore dialogs.
const QString kDatabaseFilter = QStringLiteral("ไฟล์ฐานข้อมูล (*.fdb);;ทุกไฟล์ (*)");

// The menus of the window, in order: each entry is a submenu, an item, a report item (its
// tag is the report kind it prints) or a separator, in the menu named `parent` (none:
// the menu bar). Items stay disabled until a command is plugged in.
enum class MenuKind { Menu, Item, Report, Separator };
// One row of the menu table. The name becomes the action's object name and its key in m_commands;
// it may be null for a separator. A tag or icon of -1 means none, while 0 is a real value for
// both.
struct MenuEntry {
    MenuKind kind;
    const char *parent;
    const char *name;
    const char *caption;
    int tag = -1;
    int icon = -1;
};
// Order matters: buildMenus resolves a parent with menus.at, which throws for a menu not built
// yet, so a menu has to stand above its entries. Items and separators need a parent, because they
// are added to it without a null test; only a Menu row may hang on the menu bar.
const MenuEntry kMenu[] = {
    {MenuKind::Menu, nullptr, "MenuItem1", "เปิดแฟ้มข้อมูล"},
    {MenuKind::Item, "MenuItem1", "MenuItem2", "เลือกปี งปม.", -1, 16},
    {MenuKind::Separator, "MenuItem1", nullptr, nullptr},
    {MenuKind::Item, "MenuItem1", "MenuItem3", "เลิกงาน", -1, 34},

    {MenuKind::Menu, nullptr, "MenuItem4", "จัดการข้อมูล"},
    {MenuKind::Menu, "MenuItem4", "MenuItem6", "บันทึกรายการรับเงิน"},
    {MenuKind::Item, "MenuItem6", "MenuItem7", "รับโอนเงินหรือรับเงินประเภทอื่น"},
    {MenuKind::Item, "MenuItem6", "MenuItem8", "รับดอกเบี้ยเงินฝากธนาคาร (ไม่ใช่ประเภทเงินรายได้แผ่นดิน)"},
    {MenuKind::Menu, "MenuItem4", "MenuItem9", "บันทึกรายการจ่ายเงิน"},
    {MenuKind::Item, "MenuItem9", "MenuItem10", "จ่ายเป็นค่าใช้จ่ายหรือเงินยืม"},
    {MenuKind::Item, "MenuItem9", "MenuItem11", "ฝาก/ถอนเงินฝากธนาคาร"},
    {MenuKind::Item, "MenuItem9", "MenuItem12", "ส่งฝากต้นสังกัด"},
    {MenuKind::Item, "MenuItem9", "MenuItem13", "ถอนการส่งฝากจากต้นสังกัด"},
    {MenuKind::Item, "MenuItem9", "MenuItem14", "รับคืนเงินจ่ายค่าใช้จ่ายไม่หมด"},
    {MenuKind::Item, "MenuItem9", "MenuItem15", "รับคืนเงินจากลูกหนี้เงินยืม"},
    {MenuKind::Item, "MenuItem9", "MenuItem16", "บันทึกยืม/รับคืนเงินจากกิจกรรมอื่น"},
    {MenuKind::Separator, "MenuItem4", nullptr, nullptr},
    {MenuKind::Item, "MenuItem4", "MenuItem17", "บันทึกเงินประกันสัญญา", 1},
    {MenuKind::Item, "MenuItem4", "MenuItem18", "บันทึกเงินรายได้แผ่นดิน", 2},
    {MenuKind::Item, "MenuItem4", "MenuItem19", "แสดงข้อมูลทะเบียนต่าง ๆ"},
    {MenuKind::Separator, "MenuItem4", nullptr, nullptr},
    {MenuKind::Menu, "MenuItem4", "MenuItem20", "พิมพ์รายงานข้อมูล", -1, 26},
    {MenuKind::Report, "MenuItem20", "MenuItem21", "ทะเบียนคุมหลักฐานการรับเงิน", 5},
    {MenuKind::Report, "MenuItem20", "MenuItem22", "ทะเบียนคุมหลักฐานการจ่ายเงิน", 6},
    {MenuKind::Menu, "MenuItem20", "MenuItem44", "ทะเบียนคุมเงินนอกงบประมาณ"},
    {MenuKind::Menu, "MenuItem20", "MenuItem62", "ทะเบียนคุมเงินนอกงบประมาณ แยกตามหมวดรายจ่าย"},
    {MenuKind::Menu, "MenuItem20", "MenuItem23", "รายงานเงินคงเหลือประจำวัน"},
    {MenuKind::Report, "MenuItem23", "MenuItem24", "สร้างแบบพิมพ์ทางเครื่องพิมพ์", 7},
    {MenuKind::Item, "MenuItem23", "MenuItem53", "บันทึกเป็นไฟล์สเปรดชีต"},
    {MenuKind::Report, "MenuItem20", "MenuItem25", "บันทึกการรับเงินเพื่อเก็บรักษา", 12},
    {MenuKind::Item, "MenuItem20", "MenuItem26", "งบเทียบยอดเงินฝากธนาคาร"},
    {MenuKind::Report, "MenuItem20", "MenuItem27", "รายการเปิดบัญชี", 10},
    {MenuKind::Report, "MenuItem20", "MenuItem28", "บัญชีสรุปยอดเงินคงเหลือ", 8},
    {MenuKind::Report, "MenuItem20", "MenuItem63", "ทะเบียนคุมการเปลี่ยนแปลงข้อมูล", 22},
    {MenuKind::Separator, "MenuItem20", "MenuItem56", nullptr},
    {MenuKind::Menu, "MenuItem20", "MenuItem57", "รายงานตามระเบียบฯ 2515"},
    {MenuKind::Menu, "MenuItem57", "MenuItem29", "สร้างแบบพิมพ์ทางเครื่องพิมพ์"},
    {MenuKind::Report, "MenuItem29", "MenuItem30", "สมุดเงินสด", 13},
    {MenuKind::Report, "MenuItem29", "MenuItem31", "ทะเบียนคุมใบสำคัญคู่จ่าย", 15},
    {MenuKind::Report, "MenuItem29", "MenuItem32", "ทะเบียนคุมหลักฐานการจ่ายเงิน", 17},
    {MenuKind::Menu, "MenuItem57", "MenuItem33", "บันทึกไฟล์สเปรดชีต"},
    {MenuKind::Item, "MenuItem33", "MenuItem34", "สมุดเงินสด"},
    {MenuKind::Item, "MenuItem33", "MenuItem35", "ทะเบียนคุมใบสำคัญคู่จ่าย"},
    {MenuKind::Separator, "MenuItem4", nullptr, nullptr},
    {MenuKind::Item, "MenuItem4", "MenuItem36", "สร้างรายการเปิดบัญชี"},
    {MenuKind::Item, "MenuItem4", "MenuItem37", "ปิดบัญชีสิ้นปีงบประมาณ"},
    {MenuKind::Item, "MenuItem4", "MenuItem38", "คำนวณปรับปรุงยอดคงเหลือใหม่", -1, 29},

    {MenuKind::Menu, nullptr, "MenuItem45", "จัดการข้อมูลระบบ"},
    {MenuKind::Item, "MenuItem45", "MenuItem46", "ตั้งค่ารายละเอียดหน่วยงาน", -1, 35},
    {MenuKind::Menu, "MenuItem45", "MenuItem47", "จัดการทะเบียนข้อมูล"},
    {MenuKind::Item, "MenuItem47", "MenuItem48", "รายชื่อบัญชีธนาคาร"},
    {MenuKind::Item, "MenuItem47", "MenuItem49", "ประเภทเงินรายได้แผ่นดิน", 0},
    {MenuKind::Item, "MenuItem47", "MenuItem50", "รายชื่อหมวดรายจ่าย", 1},
    {MenuKind::Item, "MenuItem45", "MenuItem51", "สร้างรหัสเปิดโปรแกรม", -1, 20},
    {MenuKind::Separator, "MenuItem45", nullptr, nullptr},
    {MenuKind::Item, "MenuItem45", "MenuItem52", "ตรวจสอบ/ลบข้อมูลขยะ"},
    {MenuKind::Item, "MenuItem45", "MenuItem54", "ยกเลิกข้อมูลทั้งหมด", -1, 40},
    {MenuKind::Separator, "MenuItem45", nullptr, nullptr},
    {MenuKind::Menu, "MenuItem45", "MenuItem55", "การสำรองข้อมูล"},
    {MenuKind::Item, "MenuItem55", "MenuItem58", "สำรองข้อมูลในโปรแกรมลงดิสค์", -1, 31},
    {MenuKind::Item, "MenuItem55", "MenuItem59", "เรียกข้อมูลที่สำรองไว้เข้ามาในโปรแกรม", -1, 14},
    {MenuKind::Item, "MenuItem55", "MenuItem60", "อัพเดรทโปรแกรม"},
};

}  // namespace

template <typename F>
void TMainFrm::run(F &&f)
{
    // The command goes through Guarded with this window as its owner; the focus repair below comes
    // after it, when the command's own dialogs are done.
    Guarded(this, std::forward<F>(f));
    // back from a dialog the window takes the keys again (a window manager may leave no
    // window active when a modal dialog closes)
    if (isVisible() && !QApplication::activeModalWidget()) {
        activateWindow();
        raise();
        // The grid gets the keys only when no widget has them or the one that does belongs to
        // another window. A list of this window that still holds the focus keeps it.
        QWidget *focus = QApplication::focusWidget();
        if ((!focus || focus->window() != this) && m_grid && m_grid->isEnabled())
            m_grid->setFocus(Qt::OtherFocusReason);
    }
}

// The widgets are built first and the data module last, because the callbacks set below use the
// grid, the model and the labels. setSignedIn also needs the image and panels that buildPanels
// makes. Opening a year is left to Start.
TMainFrm::TMainFrm(const QString &appDir, const QString &resourceDir, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainFrm"));
    setWindowTitle(kEmptyTitle);
    InstallPrintWindows();
    buildPanels();
    buildMenus();
    buildStatusBar();
    setSignedIn(false);
    // the preferred size, within the screen's free area less a title bar and a panel
    QSize size(1180, 760);
    // The two sides are limited separately. A free area of 1024 x 740 gives a limit of 1000 x 668,
    // so both shrink; at 1920 x 1040 the limit is 1896 x 968 and the preferred 1180 x 760 stands.
    if (QScreen *s = screen())
        size = size.boundedTo(s->availableGeometry().size() - QSize(24, 72));
    resize(size);

    m_dat = std::make_unique<TDatFrm>(appDir, resourceDir);
    m_dat->Changed = [this](const ChangeNotice &notice) {
        // with no entry to go to (one deleted) the cursor keeps its place: on the entry
        // that followed, not back at the year's first
        const int row = m_grid->currentIndex().row();
        // The row had to be noted before this call, because the reload picks the current row
        // itself and falls back to row 0 when it gets -1.
        RefreshBalances(notice.selectId);
        if (notice.selectId == -1 && row > 0 && m_model->rowCount() > 0) {
            // After row 4 of 10 is deleted, row 4 holds the entry that followed. After the last
            // one, row 9, is deleted, 9 rows remain and qMin(9, 8) gives the new last row. Old row
            // 0 needs no step, as the reload has already chosen it.
            const QModelIndex at = m_model->index(qMin(row, m_model->rowCount() - 1), 0);
            m_grid->setCurrentIndex(at);
            m_grid->scrollTo(at);
        }
    };
    // another desk's change keeps the officer on the entry they were on
    m_dat->OtherDeskChanged = [this] {
        const LedgerLine *line = CurrentLine();
        RefreshBalances(line ? line->id : -1);
    };
    m_dat->AfterOpen = [this] { AfterOpen(); };
}

TMainFrm::~TMainFrm()
{
    // The callbacks capture this, and m_dat is destroyed only after this body has run. Clearing
    // them first keeps whatever the data module does on its way out from calling into a window
    // that is already being taken apart.
    if (m_dat) {
        m_dat->AfterOpen = nullptr;
        m_dat->Changed = nullptr;
        m_dat->OtherDeskChanged = nullptr;
    }
}

// ---- building the window -----------------------------------------------------

void TMainFrm::buildPanels()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 6);

    // Fills the window until sign-in. It shares the layout with the two panels, and setSignedIn
    // shows either the image or the panels.
    m_image = new QLabel(central);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setScaledContents(true);
    m_image->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_image, 1);

    // upper panel: the activity lists and their balances
    m_panel1 = new TPanel(QStringLiteral("รายละเอียดกิจกรรมที่แสดงอยู่ .-"), 101, central);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    auto *g = new QGridLayout(m_panel1);
    g->setContentsMargins(10, m_panel1->titleHeight() + 4, 10, 8);
    g->setHorizontalSpacing(6);
    auto *hint = new QLabel(QStringLiteral("(เลือกกิจกรรมที่ต้องการทำรายการ และคลิ๊ก + เปิดทะเบียนกิจกรรม)"), m_panel1);
    hint->setObjectName(QStringLiteral("Label15"));
    hint->setStyleSheet(QStringLiteral("color: #2E6DA4;"));
    m_label16 = new QLabel(m_panel1);
    m_label16->setObjectName(QStringLiteral("Label16"));
    m_label16->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label16->setStyleSheet(QStringLiteral("color: #C0392B; font-weight: bold;"));
    m_label16->hide();
    // the hint and the borrowing note share the top row: the hint's length never widens
    // the columns of the lists below it
    auto *top = new QHBoxLayout;
    top->addWidget(hint);
    top->addStretch(1);
    top->addWidget(m_label16);
    g->addLayout(top, 0, 0, 1, 7);

    // Wide enough for a negative amount with eight digits before the point, in parentheses. The
    // headings and the value boxes use the same minimum, which keeps grid columns 3 to 6 aligned.
    const int moneyWidth = fontMetrics().horizontalAdvance(QStringLiteral("(99,999,999.99)")) + 16;
    static const char *const heads[4] = {"เงินสด", "ธนาคาร", "ต้นสังกัด", "รวมทั้งสิ้น"};
    for (int i = 0; i < 4; ++i) {
        auto *h = new QLabel(QString::fromUtf8(heads[i]), m_panel1);
        h->setObjectName(QStringLiteral("Label%1").arg(3 + i));
        h->setAlignment(Qt::AlignCenter);
        h->setMinimumWidth(moneyWidth);
        QFont f = h->font();
        f.setBold(true);
        h->setFont(f);
        g->addWidget(h, 1, 3 + i);
    }
    auto money = [&](int number) {
        auto *l = new QLabel(m_panel1);
        l->setObjectName(QStringLiteral("Label%1").arg(number));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(moneyWidth);
        l->setMinimumHeight(fontMetrics().height() + 10);
        l->setStyleSheet(QStringLiteral("QLabel { background: white; padding-right: 4px; }"));
        return l;
    };
    auto *label1 = new QLabel(QStringLiteral("กิจกรรมหลัก"), m_panel1);
    label1->setObjectName(QStringLiteral("Label1"));
    auto *label2 = new QLabel(QStringLiteral("กิจกรรมย่อย"), m_panel1);
    label2->setObjectName(QStringLiteral("Label2"));
    m_combo1 = new QComboBox(m_panel1);
    m_combo1->setObjectName(QStringLiteral("ComboBox1"));
    m_combo1->setMaxVisibleItems(20);
    // The size hint comes from 16 characters instead of the longest entry, so a long activity name
    // cannot widen the panel. The stretch on column 1 hands the list the width that is left.
    m_combo1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo1->setMinimumContentsLength(16);
    m_combo2 = new QComboBox(m_panel1);
    m_combo2->setObjectName(QStringLiteral("ComboBox2"));
    m_combo2->setMaxVisibleItems(20);
    m_combo2->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo2->setMinimumContentsLength(16);
    m_speed1 = new QToolButton(m_panel1);
    m_speed1->setObjectName(QStringLiteral("SpeedButton1"));
    m_speed1->setToolTip(QStringLiteral("คลิก เพิ่ม/แก้ไข/ลบทะเบียน"));
    m_speed1->setProperty("tag", 0);
    m_speed2 = new QToolButton(m_panel1);
    m_speed2->setObjectName(QStringLiteral("SpeedButton2"));
    m_speed2->setToolTip(QStringLiteral("คลิก เพิ่ม/แก้ไข/ลบทะเบียน"));
    m_speed2->setProperty("tag", 1);
    // Both buttons show just their icon; the "+" text set here is not painted in the icon-only
    // style.
    for (QToolButton *b : {m_speed1, m_speed2}) {
        b->setText(QStringLiteral("+"));
        SetButtonIcon(1, b);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    g->addWidget(label1, 2, 0);
    g->addWidget(m_combo1, 2, 1);
    g->addWidget(m_speed1, 2, 2);
    g->addWidget(label2, 3, 0);
    g->addWidget(m_combo2, 3, 1);
    g->addWidget(m_speed2, 3, 2);
    // Labels 7 to 10 belong to the main activity and 11 to 14 to the sub-activity, each set in the
    // order cash, bank, goven, total. setMoneyLabels writes by the same index, so the two orders
    // have to agree with the headings above.
    for (int i = 0; i < 4; ++i) {
        m_mainLabels[i] = money(7 + i);
        m_subLabels[i] = money(11 + i);
        g->addWidget(m_mainLabels[i], 2, 3 + i);
        g->addWidget(m_subLabels[i], 3, 3 + i);
    }
    m_label17 = new QLabel(QStringLiteral("*** กิจกรรมหลักมีรายการรับ/จ่ายแล้ว ไม่สามารถเพิ่มกิจกรรมย่อยได้ ***"), m_panel1);
    m_label17->setObjectName(QStringLiteral("Label17"));
    m_label17->setStyleSheet(QStringLiteral("color: #C0392B;"));
    m_label17->hide();
    // This note lies over the same cells of row 3 as the sub list, its button and the sub
    // balances. It stays readable because mainActivityChanged and RefreshBalances hide those while
    // it is shown.
    g->addWidget(m_label17, 3, 1, 1, 6);
    g->setColumnStretch(1, 1);
    layout->addWidget(m_panel1);

    // lower panel: the ledger
    m_panel2 = new TPanel(QStringLiteral("รายละเอียดการรับจ่ายงบประมาณ .-"), 102, central);
    m_panel2->setObjectName(QStringLiteral("Panel2"));
    auto *v = new QVBoxLayout(m_panel2);
    v->setContentsMargins(8, m_panel2->titleHeight() + 4, 8, 8);
    // Without a gap the group headings sit directly on the grid, so the two look like one table.
    v->setSpacing(0);
    auto *note = new QLabel(QStringLiteral("*** ดับเบิ้ลคลิกบรรทัดที่ต้องการแก้ไข/ลบ ***"), m_panel2);
    note->setObjectName(QStringLiteral("Label18"));
    note->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    note->setStyleSheet(QStringLiteral("color: #C0392B;"));
    v->addWidget(note);
    v->addSpacing(4);
    m_grid = new QTableView(m_panel2);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_model = new LedgerModel(this);
    m_grid->setModel(m_model);
    // rows read as the grid scrolls may hold wider texts than the shape read at selection
    connect(m_model, &LedgerModel::rowsRead, this, &TMainFrm::widenLedgerColumns);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setAlternatingRowColors(true);
    m_grid->setWordWrap(false);
    m_grid->verticalHeader()->hide();
    // Rows of one fixed height need no size hint from their cells. Heights that follow the
    // contents would make the view ask for rows that have not been shown, which defeats reading
    // the ledger a page at a time.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    m_grid->horizontalHeader()->setMinimumHeight(fontMetrics().height() + 10);
    QHeaderView *h = m_grid->horizontalHeader();
    h->setMinimumSectionSize(40);
    // An empty shape sizes the columns from their titles and sample texts, so the grid is usable
    // before a ledger has been read.
    fitLedgerColumns(LedgerShape());
    // the description takes the width the other columns leave, but never so little that
    // it cannot be read: below that the grid scrolls sideways
    m_grid->viewport()->installEventFilter(this);
    m_grid->installEventFilter(this);   // Enter, F2, Delete and the menu key on an entry
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_gridHeader = new GridHeader(m_grid, m_panel2);
    v->addWidget(m_gridHeader);
    v->addWidget(m_grid, 1);
    layout->addWidget(m_panel2, 1);
    setCentralWidget(central);

    m_gpop = new QMenu(this);
    m_gpop->setObjectName(QStringLiteral("GPop"));
    m_edit = m_gpop->addAction(QStringLiteral("แก้ไข"));
    m_edit->setObjectName(QStringLiteral("MenuItem40"));
    SetButtonIcon(24, m_edit);
    m_delete = m_gpop->addAction(QStringLiteral("ลบ"));
    m_delete->setObjectName(QStringLiteral("MenuItem42"));
    SetButtonIcon(12, m_delete);
    m_gpop->addSeparator();
    // the entry's change log, also by Ctrl+H anywhere in the window
    m_history = m_gpop->addAction(QStringLiteral("ประวัติการแก้ไขรายการ"));
    m_history->setObjectName(QStringLiteral("MenuItem64"));
    m_history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    addActions({m_edit, m_delete, m_history});   // reachable by name from the window
    connect(m_edit, &QAction::triggered, this, [this] { EditCurrentEntry(); });
    connect(m_delete, &QAction::triggered, this, [this] { DeleteCurrentEntry(); });
    connect(m_history, &QAction::triggered, this, [this] { ShowCurrentHistory(); });

    // clear, addItems and setCurrentIndex can each emit this signal. The code that fills a list
    // sets m_filling around those calls and then calls the handler once, instead of reading the
    // ledger for each intermediate state. The sub list below follows the same rule.
    connect(m_combo1, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        if (!m_filling)
            mainActivityChanged();
    });
    connect(m_combo2, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        if (!m_filling)
            subActivityChanged();
    });
    connect(m_speed1, &QToolButton::clicked, this, [this] { openActivityList(1); });
    connect(m_speed2, &QToolButton::clicked, this, [this] { openActivityList(2); });
    // Must come after setModel, because the view creates a new selection model for each model it
    // is given.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ledgerRowChanged(); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { ledgerDoubleClicked(); });
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // the mouse's pop-up at the pointer, the menu key's beside the current row
        const QModelIndex current = m_grid->currentIndex();
        QPoint place = at;
        if (current.isValid() && !m_grid->viewport()->rect().contains(at))
            place = m_grid->visualRect(current).bottomLeft();
        if (current.isValid())
            ledgerMenu(m_grid->viewport()->mapToGlobal(place));
    });
}

// Creates a menu item whose command is looked up when it is triggered, not when it is built. A
// command can therefore be plugged in or replaced later without a new connection, and a name with
// no command, or an empty one, does nothing.
QAction *TMainFrm::addItem(QMenu *menu, const QString &caption, const QString &name, int tag)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(name);
    if (tag >= 0)
        a->setProperty("tag", tag);
    a->setEnabled(false);   // until a command is plugged in
    connect(a, &QAction::triggered, this, [this, name] {
        auto it = m_commands.find(name);
        if (it != m_commands.end() && it->second)
            run(it->second);
    });
    return a;
}

// The object name proper goes to the menu's action, and the QMenu itself gets it with "Menu"
// appended. Item(name) thus finds the action that shows, hides or disables the whole submenu.
QMenu *TMainFrm::addMenu(QMenu *parent, const QString &caption, const QString &name)
{
    QMenu *m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(name + QStringLiteral("Menu"));
    m->menuAction()->setObjectName(name);
    return m;
}

void TMainFrm::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    std::map<QString, QMenu *> menus;
    for (const MenuEntry &e : kMenu) {
        QMenu *parent = e.parent ? menus.at(QLatin1String(e.parent)) : nullptr;
        const QString name = QLatin1String(e.name);
        QAction *action = nullptr;
        switch (e.kind) {
        case MenuKind::Menu: {
            QMenu *menu = addMenu(parent, QString::fromUtf8(e.caption), name);
            menus[name] = menu;
            action = menu->menuAction();
            break;
        }
        case MenuKind::Item:
        case MenuKind::Report:
            action = addItem(parent, QString::fromUtf8(e.caption), name, e.tag);
            break;
        case MenuKind::Separator:
            action = parent->addSeparator();
            // Only a separator that code has to find carries a name: Start hides MenuItem56
            // together with the submenu below it.
            if (e.name)
                action->setObjectName(name);
            break;
        }
        if (e.icon >= 0)
            SetButtonIcon(e.icon, action);
    }
    // The table leaves these two menus empty; rebuildReportMenus fills them with the activities of
    // the open year.
    m_reportMenu = menus.at(QStringLiteral("MenuItem44"));
    m_categoryMenu = menus.at(QStringLiteral("MenuItem62"));

    // the shell's own commands
    SetCommand(QStringLiteral("MenuItem2"), [this] { ChooseYear(); });
    SetCommand(QStringLiteral("MenuItem3"), [this] { close(); });
    SetCommand(QStringLiteral("MenuItem36"), [this] { OpenOpeningEntries(this, *m_dat); });
    // The closing command receives SwitchYear, so a change of year it asks for goes through the
    // same disconnect, open and fall-back steps as one chosen by hand.
    SetCommand(QStringLiteral("MenuItem37"), [this] { OpenYearClosing(this, *m_dat, [this](int year) { SwitchYear(year); }); });
    SetCommand(QStringLiteral("MenuItem38"), [this] { Recalculate(); });
    SetCommand(QStringLiteral("MenuItem46"), [this] { EditAgencySettings(*m_dat, this); });
    SetCommand(QStringLiteral("MenuItem19"), [this] { OpenRelatedRegisters(this, *m_dat); });
    SetCommand(QStringLiteral("MenuItem48"), [this] { OpenBankList(this, *m_dat); });
    SetCommand(QStringLiteral("MenuItem26"), [this] { OpenReconciliation(this, *m_dat); });
    SetCommand(QStringLiteral("MenuItem49"), [this] { OpenCategoryList(this, *m_dat, 0); });
    SetCommand(QStringLiteral("MenuItem50"), [this] { OpenCategoryList(this, *m_dat, 1); });
    SetCommand(QStringLiteral("MenuItem51"), [this] { ChangePassword(); });
    SetCommand(QStringLiteral("MenuItem52"), [this] { Junk(); });
    SetCommand(QStringLiteral("MenuItem54"), [this] { CancelAll(); });
    SetCommand(QStringLiteral("MenuItem58"), [this] { Backup(); });
    SetCommand(QStringLiteral("MenuItem59"), [this] { Restore(); });
    // the two registers are reached through the menu only once their windows exist
    m_commands[QStringLiteral("MenuItem17")] = [this] { openRegister(KindOwner::GuaranteeRegister); };
    // Both are written straight into m_commands, since SetCommand would enable the items at once.
    // SetRegisterHandler enables them.
    m_commands[QStringLiteral("MenuItem18")] = [this] { openRegister(KindOwner::RevenueRegister); };
    // the report items print through the report handler
    for (const MenuEntry &e : kMenu) {
        if (e.kind != MenuKind::Report)
            continue;
        // Copied into the lambda, which outlives the loop. Like the registers, report items are
        // stored without being enabled; updateReportItems decides that from what the report
        // handler offers.
        const int kind = e.tag;
        m_commands[QLatin1String(e.name)] = [this, kind] { reportClicked(kind); };
    }
}

void TMainFrm::buildStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("Bar"));
    // AfterOpen rewrites panels 0 to 3 and ledgerRowChanged panel 4; panel 5 keeps this text.
    static const char *const initial[6] = {"Type: FB Embed", "Year: ", "DB: ", "Location: ", "Bath: ", "Quillo"};
    for (int i = 0; i < 6; ++i) {
        m_status[i] = new QLabel(QString::fromUtf8(initial[i]), this);
        m_status[i]->setObjectName(QStringLiteral("BarPanel%1").arg(i));
        m_status[i]->setFrameShape(QFrame::StyledPanel);
        m_status[i]->setFrameShadow(QFrame::Sunken);
        m_status[i]->setContentsMargins(4, 0, 4, 0);
        // Panel 3, the folder, takes the spare width, while the others stay as wide as their text.
        statusBar()->addWidget(m_status[i], i == 3 ? 1 : 0);
    }
    m_status[5]->setToolTip(QStringLiteral("Quillo — ทะเบียนคุมงบประมาณหน่วยงานย่อย"));
    // a long folder never widens the window: the panel shows what fits, the hint the rest
    m_status[3]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// ---- plugging commands in -------------------------------------------------------

QAction *TMainFrm::Item(const QString &objectName) const
{
    // The search covers nested submenus too. An unknown name gives a null pointer.
    const auto actions = findChildren<QAction *>(objectName);
    return actions.isEmpty() ? nullptr : actions.first();
}

// Stores the command, replacing an earlier one for the same name, and enables its item. The menus
// have to exist by then: a name not found now is kept, but no item is enabled for it.
void TMainFrm::SetCommand(const QString &objectName, std::function<void()> fn)
{
    m_commands[objectName] = std::move(fn);
    if (QAction *a = Item(objectName))
        a->setEnabled(true);
}

// The handler is called with the entry's ID, then the selected main and sub-activity, as
// EditCurrentEntry passes them. One handler is kept per dialog; a later one replaces it.
void TMainFrm::SetEditHandler(EntryDialog dialog, std::function<void(int, int, int)> fn)
{
    m_editHandlers[dialog] = std::move(fn);
}

// Takes a pair: one function says whether a kind can be printed, the other prints it. The items
// are updated at once, and menus filled later ask the same function, so it does not matter whether
// a year is opened before or after this call.
void TMainFrm::SetReportHandler(std::function<bool(int)> available, std::function<void(int)> print)
{
    m_reportAvailable = std::move(available);
    m_reportPrint = std::move(print);
    updateReportItems();
}

// Optional: without this handler an activity's report item falls back to the plain print function
// with its kind number.
void TMainFrm::SetActivityReportHandler(std::function<void(int, TActivityRef)> print)
{
    m_activityPrint = std::move(print);
}

void TMainFrm::SetRegisterHandler(KindOwner which, std::function<void()> fn)
{
    // Other owners have no register item in the menu, so they are ignored.
    if (which != KindOwner::GuaranteeRegister && which != KindOwner::RevenueRegister)
        return;
    m_registers[which] = std::move(fn);
    // An empty function disables the item again.
    if (QAction *a = Item(which == KindOwner::GuaranteeRegister ? QStringLiteral("MenuItem17") : QStringLiteral("MenuItem18")))
        a->setEnabled(bool(m_registers[which]));
}

void TMainFrm::updateReportItems()
{
    for (const MenuEntry &e : kMenu)
        if (e.kind == MenuKind::Report)
            if (QAction *a = Item(QLatin1String(e.name)))
                a->setEnabled(m_reportAvailable && m_reportAvailable(e.tag));
    // Items made for activities have no object name and are recognised by their "kind" property.
    // Separators and submenu captions lack it and are passed over. findChildren is recursive, so
    // items inside submenus are reached as well.
    for (QMenu *menu : {m_reportMenu, m_categoryMenu}) {
        const auto actions = menu->findChildren<QAction *>();
        for (QAction *a : actions)
            if (a->property("kind").isValid())
                a->setEnabled(m_reportAvailable && m_reportAvailable(a->property("kind").toInt()));
    }
}

void TMainFrm::reportClicked(int kind)
{
    if (m_reportPrint)
        m_reportPrint(kind);
}

// ---- start --------------------------------------------------------------------

void TMainFrm::setSignedIn(bool signedIn)
{
    m_image->setVisible(!signedIn);
    m_panel1->setVisible(signedIn);
    m_panel2->setVisible(signedIn);
    menuBar()->setEnabled(signedIn);
}

// Does its work once; later calls return true at once. The year is opened and the ledger filled
// before the sign-in question, since the password store is built on the data module, while the
// panels stay hidden until the answer is in. The result tells the caller whether the user was let
// in.
bool TMainFrm::Start(const StartOptions &options)
{
    if (m_started)
        return true;
    m_started = true;
    setWindowTitle(QStringLiteral("ทะเบียนคุมงบประมาณหน่วยงานย่อย ปี 2544 for 32/64B. V.3.37") + QStringLiteral(" [เฉพาะในสังกัด ")
                   + QStringLiteral("Tolvenmark") + QStringLiteral("]") + QStringLiteral("..."));
    // This one switch governs three entries: MenuItem56 and MenuItem57 here, and MenuItem53 after
    // a successful sign-in.
    const bool showHidden = ShowHiddenReportItems(m_dat->Util());
    for (const char *name : {"MenuItem56", "MenuItem57"})
        if (QAction *a = Item(QString::fromLatin1(name)))
            a->setVisible(showHidden);
    const QString logo = m_dat->AppDir() + QStringLiteral("varnoke.png");
    if (QFileInfo::exists(logo))
        m_image->setPixmap(QPixmap(logo));

    run([&] {
        const int year = m_dat->StartYear();
        m_dat->OpenYear(year);
    });
    // Also covers a year that failed to open: with no connection or no activity selected, this
    // clears the grid and blanks the amounts.
    RefreshBalances(-1);
    if (options.desktopShortcut)
        ensureDesktopShortcut(options);

    PasswordStore store(*m_dat);
    // SignInHook, when set, answers in place of the box, so the window can be started without
    // anyone at the keyboard.
    const bool signedIn = SignInHook ? SignInHook(store) : SignIn(store, this);
    setSignedIn(signedIn);
    if (signedIn && !showHidden) {
        if (QAction *a = Item(QStringLiteral("MenuItem53")))
            a->setVisible(false);
    }
    return signedIn;
}

void TMainFrm::ensureDesktopShortcut(const StartOptions &options)
{
    QStringList args;
    // The folder is stored as an absolute path because the shortcut may start the program from
    // another working directory, where a relative one would point elsewhere. Without the argument
    // no option is written.
    if (!options.appDirArgument.isEmpty())
        args << QStringLiteral("--app-dir") << QDir(options.appDirArgument).absolutePath();
    // the program's own icon (installed with it), else the unit's logo of the data folder
    QString icon = m_dat->Util().ProgramPath(QStringLiteral("quillo.png"));
    if (!QFileInfo::exists(icon))
        icon = m_dat->AppDir() + QStringLiteral("varnoke.png");
    // If neither picture exists, an empty icon path is passed.
    EnsureDesktopShortcut(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QCoreApplication::applicationFilePath(),
                          m_dat->AppDir(), args, QFileInfo::exists(icon) ? icon : QString());
}

// ---- after opening, activity changes, balances -----------------------------------------

void TMainFrm::AfterOpen()
{
    // Brings the window in line with the open year: report menus, status panels, the main list
    // and, through mainActivityChanged, the rest. openActivityList calls it too, because edited
    // activities change both the lists and the report menus.
    TDataUtil &db = m_dat->Util();
    rebuildReportMenus();
    m_status[1]->setText(QStringLiteral("Year: %1").arg(m_dat->FiscalYear));
    const QFileInfo file(db.DatabasePath());
    m_status[2]->setText(QStringLiteral("DB: ") + file.fileName());
    QString location = QDir::toNativeSeparators(file.absolutePath());
    const bool server = db.ConnectKind() == ConnectRecord::FirebirdServer;
    // The path belongs to the server's machine, so it keeps its forward slashes; a local path
    // above is shown in this system's own style.
    if (server)   // the server, then its folder
        location = db.Record().hostName + QLatin1Char(':') + file.absolutePath();
    m_status[0]->setText(server ? QStringLiteral("Type: FB Server") : QStringLiteral("Type: FB Embed"));
    m_status[3]->setText(QStringLiteral("Location: ") + location);
    m_status[3]->setToolTip(m_status[3]->text());
    // the connection record holds the server's password: others reading it is said first
    const QString connectWarning = ConnectFileWarning(m_dat->AppDir() + QStringLiteral("CONNECT.conf"));
    if (!connectWarning.isEmpty()) {
        // Put in front because a text too long for the panel is cut at its right end. The hint
        // then holds the warning in place of the location.
        m_status[3]->setText(connectWarning + QStringLiteral("  ") + m_status[3]->text());
        m_status[3]->setToolTip(connectWarning);
    }
    QStringList mains;
    if (db.Connected())
        mains = db.FillList(QStringLiteral("SELECT * FROM TB_REGIS1 ORDER BY ID ASC"), {QStringLiteral("ID"), QStringLiteral("RNAME")});
    m_filling = true;
    m_combo1->clear();
    m_combo1->addItems(mains);
    // With no activities the index is -1 and the current text empty, which the methods below read
    // as nothing selected.
    m_combo1->setCurrentIndex(mains.isEmpty() ? -1 : 0);
    m_filling = false;
    mainActivityChanged();
}

int TMainFrm::SelectedActivity(int level) const
{
    const QComboBox *c = level == 1 ? m_combo1 : m_combo2;
    // The ID is parsed from the text of the entry, not taken from its position, which is why the
    // lists are filled with ID and RNAME together.
    return ItemID(c->currentText());
}

void TMainFrm::SelectMainActivity(int id)
{
    // The selection is made silently and followed by one explicit call, so the window reloads
    // exactly once, even when this activity was already the current one.
    m_filling = true;
    SelectItemByID(m_combo1, id);
    m_filling = false;
    mainActivityChanged();
}

void TMainFrm::mainActivityChanged()
{
    // Rebuilds what depends on the main activity, then passes on to the sub-activity and the
    // balances.
    run([&] {
        TDataUtil &db = m_dat->Util();
        const bool selected = !m_combo1->currentText().trimmed().isEmpty() && db.Connected();
        const int id = SelectedActivity(1);
        // A main activity either has entries of its own or is divided into sub-activities. When it
        // has its own, the note takes the place of the sub list and its button, and the list is
        // left empty.
        const bool own = selected && MainHasOwnEntries(db, id);
        m_combo2->setVisible(!own);
        m_speed2->setVisible(!own);
        m_label17->setVisible(own);
        m_filling = true;
        m_combo2->clear();
        if (!own && selected) {
            const QStringList subs = db.FillList(QStringLiteral("SELECT * FROM TB_REGIS2 WHERE R1ID=? ORDER BY ID ASC"),
                                                 {QStringLiteral("ID"), QStringLiteral("RNAME")}, {id});
            m_combo2->addItems(subs);
            m_combo2->setCurrentIndex(subs.isEmpty() ? -1 : 0);
        }
        m_combo2->setEnabled(m_combo2->count() > 0);
        m_filling = false;
        // The guarantee and state revenue activities are booked through their own registers, so
        // the receive and pay menus are switched off while one of them is selected.
        const bool bookable = selected && id != m_dat->Settings.Reward && id != m_dat->Settings.Insure;
        // Both items are used without a null test, so these two names have to stay in kMenu.
        Item(QStringLiteral("MenuItem6"))->setEnabled(bookable);
        Item(QStringLiteral("MenuItem9"))->setEnabled(bookable);
    });
    // A query that throws inside the lambda skips the reset there. Left true, the flag would keep
    // both lists from reacting to the user, so it is cleared again out here.
    m_filling = false;
    subActivityChanged();
}

void TMainFrm::subActivityChanged()
{
    RefreshBalances(-1);
}

// Without a selection the labels are blank instead of zero, which keeps "nothing chosen" apart
// from a real balance of 0.
void TMainFrm::setMoneyLabels(QLabel *const labels[4], const Funds &f, bool show)
{
    const QString format = QString::fromLatin1(kMoneyFormat);
    labels[0]->setText(show ? FormatMoney(format, f.cash) : QString());
    labels[1]->setText(show ? FormatMoney(format, f.bank) : QString());
    labels[2]->setText(show ? FormatMoney(format, f.goven) : QString());
    labels[3]->setText(show ? FormatMoney(format, f.total()) : QString());
}

// Reloads the balances, the borrowing note and the ledger of the current selection and moves the
// cursor to the entry selectId; -1 means no particular entry. It is the common end of selection
// changes, data changes and maintenance.
void TMainFrm::RefreshBalances(int selectId)
{
    // isHidden reports the list's own state. isVisible would also be false while the panel is
    // hidden before sign-in, and a selected sub-activity would then be ignored.
    const bool subListShown = !m_combo2->isHidden();
    for (QLabel *l : m_subLabels) {
        l->setEnabled(subListShown);
        l->setVisible(m_label17->isHidden());
    }
    run([&] {
        TDataUtil &db = m_dat->Util();
        const bool mainSelected = db.Connected() && !m_combo1->currentText().trimmed().isEmpty();
        const bool subSelected = mainSelected && subListShown && !m_combo2->currentText().trimmed().isEmpty();
        const int main = SelectedActivity(1), sub = SelectedActivity(2);
        // read everything first: a failed query leaves the window as it was
        Funds mainFunds, subFunds;
        QString note;
        LedgerShape shape;
        if (mainSelected) {
            mainFunds = ActivityFunds(db, 1, main);
            if (subSelected)
                subFunds = ActivityFunds(db, 2, sub);
            note = BorrowingNote(db, main, sub);
            // The row count found here is handed to LoadActivity, which would otherwise have to
            // count the rows itself.
            shape = ReadLedgerShape(db, main, sub);
            // the number of rows now, the rows themselves as the grid shows them
            m_model->LoadActivity(db, main, sub, shape.rows);
        } else {
            m_model->Clear();
        }
        setMoneyLabels(m_mainLabels, mainFunds, mainSelected);
        setMoneyLabels(m_subLabels, subFunds, subSelected);
        m_label16->setText(note);
        m_label16->setVisible(!note.isEmpty());
        // Done before a row is selected, because showing rows can emit rowsRead and widen the
        // columns. In the opposite order this fit, which may also narrow, would undo that
        // widening.
        fitLedgerColumns(shape);
        // An entry that is not in this ledger gives -1 and falls back to row 0. In an empty ledger
        // row stays -1 and nothing is selected.
        int row = selectId != -1 ? m_model->RowOf(selectId) : -1;
        if (row < 0 && m_model->rowCount() > 0)
            row = 0;
        if (row >= 0) {
            m_grid->setCurrentIndex(m_model->index(row, 0));
            m_grid->scrollTo(m_model->index(row, 0));
        }
    });
    // Called directly because an empty ledger selects no row, so there may be no signal to clear
    // the previous entry's amount from the status bar.
    ledgerRowChanged();
}

// ---- the ledger grid ------------------------------------------------------------

const LedgerLine *TMainFrm::CurrentLine() const
{
    const QModelIndex i = m_grid->currentIndex();
    if (!i.isValid() || i.row() >= m_model->rowCount())
        return nullptr;
    // Points into the model's own rows, so it is good only until the ledger is loaded again.
    // Callers copy the ID before they start anything that may reload.
    return &m_model->Line(i.row());
}

void TMainFrm::ledgerRowChanged()
{
    const LedgerLine *l = CurrentLine();
    m_status[4]->setText(l ? BathText(l->reserv4) : QStringLiteral("Bath: "));
}

void TMainFrm::ledgerDoubleClicked()
{
    const LedgerLine *l = CurrentLine();
    if (!l)
        return;
    // For other activities a double-click offers the choice of edit or delete, while Enter and F2
    // go through ledgerOpen and edit at once.
    if (l->r1 == m_dat->Settings.Insure || l->r1 == m_dat->Settings.Reward)
        ledgerOpen();   // a register's line opens its register
    else
        ledgerMenu(QCursor::pos());
}

void TMainFrm::ledgerMenu(const QPoint &at)
{
    const LedgerLine *l = CurrentLine();
    if (!l)
        return;
    m_edit->setText(PopupCaption(QStringLiteral("แก้ไข"), l->billNo));
    m_delete->setText(PopupCaption(QStringLiteral("ลบ"), l->billNo));
    // Editing is offered only when the window for this kind of entry has been plugged in. Delete
    // stays available, and DeleteCurrentEntry explains a refusal.
    m_edit->setEnabled(m_editHandlers.count(EditDialogFor(*l)) > 0);
    m_gpop->popup(at);
}

void TMainFrm::ledgerOpen()
{
    const LedgerLine *l = CurrentLine();
    if (!l)
        return;
    // The activity decides, not the kind of entry: lines of the two register activities lead to
    // the register, others to their edit window.
    if (l->r1 == m_dat->Settings.Insure)
        openRegister(KindOwner::GuaranteeRegister);
    else if (l->r1 == m_dat->Settings.Reward)
        openRegister(KindOwner::RevenueRegister);
    else
        EditCurrentEntry();
}

void TMainFrm::EditCurrentEntry()
{
    const LedgerLine *l = CurrentLine();
    if (!l)
        return;
    auto it = m_editHandlers.find(EditDialogFor(*l));
    if (it == m_editHandlers.end())
        return;
    // Copied before the handler runs, since saving an entry may reload the ledger and leave l
    // pointing at nothing. The activities passed are the selected ones, not those stored in the
    // line.
    const int id = l->id, r1 = SelectedActivity(1), r2 = SelectedActivity(2);
    run([&] { it->second(id, r1, r2); });
}

void TMainFrm::ShowCurrentHistory()
{
    const LedgerLine *l = CurrentLine();
    if (!l || !m_dat->Util().Connected())
        return;
    const int id = l->id;
    run([&] { ShowEntryHistory(this, *m_dat, id); });
}

void TMainFrm::DeleteCurrentEntry()
{
    const LedgerLine *l = CurrentLine();
    if (!l)
        return;
    // The question below runs its own event loop, in which a change from another desk may reload
    // the ledger. The copied ID still names the entry the user was asked about.
    const int id = l->id;
    // Checked before the question, so nobody confirms a deletion that is then refused.
    const QString refusal = DeleteRefusal(*l);
    if (!refusal.isEmpty()) {
        Prompts().Error(this, refusal);
        return;
    }
    if (!Prompts().Ask(this, DeleteQuestion(l->billNo)))
        return;
    // No reload here: the window follows through the Changed callback, which keeps the cursor at
    // the same row number.
    run([&] { DeleteEntry(*m_dat, id); });
}

void TMainFrm::openRegister(KindOwner which)
{
    // A register with no handler, or with an empty one, does nothing, whether it was called from
    // the menu or from a ledger line.
    if (!m_registers.count(which) || !m_registers[which])
        return;
    // the register's activity is the one the window shows while it is open
    const int id = which == KindOwner::GuaranteeRegister ? m_dat->Settings.Insure : m_dat->Settings.Reward;
    // Skipped when the activity is already shown, which saves a reload and keeps the current row.
    if (SelectedActivity(1) != id)
        SelectMainActivity(id);
    run(m_registers[which]);
}

void TMainFrm::openActivityList(int level)
{
    if (!m_dat->Util().Connected())
        return;
    // the activity shown before the list opened stays selected while it still exists
    const int main = SelectedActivity(1), sub = SelectedActivity(2);
    // Compares IDs because positions shift when activities are added or removed.
    auto listed = [](const QComboBox *list, int id) {
        for (int i = 0; i < list->count(); ++i)
            if (ItemID(list->itemText(i)) == id)
                return true;
        return false;
    };
    if (level == 1) {
        run([&] { OpenActivityList(this, *m_dat, main, -1); });
        // Run separately, so the lists and menus are rebuilt even when the dialog ended in an
        // error.
        run([&] { AfterOpen(); });
        // AfterOpen has put the list on its first entry. The earlier activity is chosen again if
        // it is still there; otherwise the first one stays.
        if (main != SelectedActivity(1) && listed(m_combo1, main))
            SelectMainActivity(main);
    } else {
        // A sub-activity needs a main activity to belong to, so with none selected the list is not
        // opened.
        if (main == 0 && m_combo1->currentText().trimmed().isEmpty())
            return;
        run([&] { OpenActivityList(this, *m_dat, main, sub); });
        mainActivityChanged();
    }
    // Refilling has put the sub list on its first entry. The earlier choice comes back unless
    // there was none, it is already selected, it no longer exists, or the list is hidden because
    // the main activity has its own entries.
    if (sub != 0 && sub != SelectedActivity(2) && !m_combo2->isHidden() && listed(m_combo2, sub)) {
        m_filling = true;
        SelectItemByID(m_combo2, sub);
        m_filling = false;
        subActivityChanged();
    }
}

// ---- report menus ------------------------------------------------------------------

void TMainFrm::fillReportMenu(QMenu *menu, const std::vector<ReportMenuItem> &items)
{
    for (const ReportMenuItem &item : items) {
        // An item with children is only a caption: its own kind is not used, and the children are
        // filled in by the same method.
        if (!item.children.empty()) {
            QMenu *sub = menu->addMenu(item.caption);
            fillReportMenu(sub, item.children);
            continue;
        }
        QAction *a = menu->addAction(item.caption);
        // Marks the action for updateReportItems, which finds these nameless items by this
        // property.
        a->setProperty("kind", item.kind);
        a->setProperty("tag", item.kind);
        a->setEnabled(m_reportAvailable && m_reportAvailable(item.kind));
        const int kind = item.kind;
        // Copied, because the list of items is gone once the menus are filled and the lambda runs
        // much later.
        const TActivityRef activity = item.activity;
        connect(a, &QAction::triggered, this, [this, kind, activity] {
            // IDs are preferred because the number can be ambiguous: with R1ID*100+R2ID, 412
            // stands for activity 4 with sub 12 as well as activity 3 with sub 112. An item
            // without IDs prints by its kind alone.
            run([&] {
                if (m_activityPrint && activity.r1 != 0)
                    m_activityPrint(kind, activity);
                else
                    reportClicked(kind);
            });
        });
    }
}

void TMainFrm::rebuildReportMenus()
{
    m_reportMenu->clear();
    m_categoryMenu->clear();
    // clear removes the actions, but the QMenu objects of the submenus remain children of this
    // menu and would pile up with each rebuild. deleteLater waits for the event loop, so a menu
    // still in use further up the call stack is not destroyed under it.
    for (QMenu *m : m_reportMenu->findChildren<QMenu *>())
        m->deleteLater();
    for (QMenu *m : m_categoryMenu->findChildren<QMenu *>())
        m->deleteLater();
    // The total over all activities comes first and does not depend on the database, so it is
    // present even when there is no connection and the method returns early.
    QAction *total = m_categoryMenu->addAction(QStringLiteral("รวมเงินนอกงบประมาณแยกตามหมวดรายจ่าย"));
    total->setProperty("kind", 16);
    total->setProperty("tag", 16);
    total->setEnabled(m_reportAvailable && m_reportAvailable(16));
    connect(total, &QAction::triggered, this, [this] { run([&] { reportClicked(16); }); });
    m_categoryMenu->addSeparator();
    TDataUtil &db = m_dat->Util();
    if (!db.Connected())
        return;
    fillReportMenu(m_reportMenu, ActivityReportItems(db, m_dat->Settings, false));
    fillReportMenu(m_categoryMenu, ActivityReportItems(db, m_dat->Settings, true));
}

// ---- shell commands ------------------------------------------------------------------

void TMainFrm::ChooseYear()
{
    QString text = QString::number(m_dat->FiscalYear);
    if (!Prompts().Input(this, QStringLiteral("เปิดแฟ้มข้อมูล"), QStringLiteral("ใส่ปี งปม.ที่ต้องการ"), text))
        return;
    const int year = int(TextToInt(text));
    // A year of 0 or the one already open ends quietly. This test comes before the range check, so
    // -5 or 12000 gets the error message while 0 does not.
    if (year == 0 || year == m_dat->FiscalYear)
        return;
    if (year < 1 || year > 9999) {
        Prompts().Error(this, QStringLiteral("ปีงบประมาณ \"%1\" ไม่ถูกต้อง ใส่เป็นปี พ.ศ. เช่น 2568").arg(text.trimmed()));
        return;
    }
    SwitchYear(year);
}

void TMainFrm::SwitchYear(int year)
{
    const int previous = m_dat->FiscalYear;
    TDataUtil &db = m_dat->Util();
    if (db.Connected())
        db.Disconnect();
    // Caught here and not left to run, because the old connection is already closed and has to be
    // restored. A previous year of 0 means none was open, so nothing is reopened. The second
    // attempt has its own run, which keeps a further failure apart from the first.
    try {
        m_dat->OpenYear(year);
    } catch (const DbError &e) {
        Prompts().Error(this, e.message());
        // the year that was open comes back rather than leaving the window without one
        if (previous > 0)
            run([&] { m_dat->OpenYear(previous); });
    }
}

void TMainFrm::ChangePassword()
{
    // The :: in the next line selects the free function; the member of the same name would hide
    // it.
    PasswordStore store(*m_dat);
    ::ChangePassword(store, this);
}

void TMainFrm::Backup()
{
    TDataUtil &db = m_dat->Util();
    const QString suggested = QFileInfo(db.DatabasePath()).fileName();
    const QString target = Prompts().SaveFile(this, QStringLiteral("สำรองข้อมูล"), suggested,
                                              kDatabaseFilter);
    if (target.isEmpty())
        return;
    // An error thrown here is left to run, which addItem wraps around each menu command. The other
    // shell commands count on the same.
    const QString message = BackupRestore::Backup(*m_dat, target);
    Prompts().Info(this, message);
}

void TMainFrm::Restore()
{
    const QString source = Prompts().OpenFile(this, QStringLiteral("เปิดไฟล์ข้อมูลที่สำรองไว้"), QString(),
                                              kDatabaseFilter);
    if (source.isEmpty())
        return;
    const BackupRestore::RestoreResult r = BackupRestore::Restore(*m_dat, source);
    Prompts().Info(this, r.message);
}

void TMainFrm::Recalculate()
{
    // A negative answer is a cancel, 0 the selected activity, anything else all of them. Only the
    // full run shows a progress window.
    const int choice = Prompts().Option(this, MaintenanceText::RecalcCaption, MaintenanceText::RecalcSelected, MaintenanceText::RecalcAll);
    if (choice < 0)
        return;
    if (choice == 0) {
        RecalculateBalances(*m_dat, 0, SelectedActivity(1), SelectedActivity(2));
    } else {
        TProFrm progress(this);
        progress.show();
        RecalculateBalances(*m_dat, 1, SelectedActivity(1), SelectedActivity(2), &progress);
        progress.close();
    }
    Prompts().Info(this, MaintenanceText::Done);
}

void TMainFrm::CancelAll()
{
    if (!Prompts().Ask(this, MaintenanceText::CancelQuestion))
        return;
    {
        // The inner block ends the progress window before the closing message appears.
        TProFrm progress(this);
        progress.show();
        CancelAllData(*m_dat, &progress);
        progress.close();
    }
    // Works out the whole selection again, not just the balances, so that the sub list returns in
    // place of the note if the main activity no longer has entries of its own.
    mainActivityChanged();
    Prompts().Info(this, MaintenanceText::Done);
}

void TMainFrm::Junk()
{
    if (!Prompts().Ask(this, MaintenanceText::JunkQuestion))
        return;
    {
        TProFrm progress(this);
        progress.show();
        JunkCheck(*m_dat, &progress);
        progress.close();
    }
    // The selection itself stays, so reloading its figures is enough; -1 puts the cursor on the
    // first row.
    RefreshBalances(-1);
    Prompts().Info(this, MaintenanceText::Done);
}

QString TMainFrm::StatusText(int panel) const
{
    // A panel number outside 0 to 5 gives an empty text.
    return panel >= 0 && panel < 6 ? m_status[panel]->text() : QString();
}

void TMainFrm::fitLedgerColumns(const LedgerShape &shape)
{
    // A full fit may narrow columns as well, so a new ledger does not inherit the widths of the
    // one before.
    setLedgerColumns(shape, false);
}

void TMainFrm::widenLedgerColumns(int first, int last)
{
    if (last >= m_model->rowCount())
        return;   // read for a ledger since replaced
    // Lines with ID 0 are left out, so only real entries are measured.
    std::vector<LedgerLine> lines;
    for (int row = first; row <= last; ++row)
        if (m_model->Line(row).id != 0)
            lines.push_back(m_model->Line(row));
    setLedgerColumns(ShapeOf(lines), true);
}

// Sets the widths for a ledger. With widenOnly a column can grow but not shrink, so the grid does
// not jump back and forth as pages are read. The document number and category only record the
// width they want; stretchDescription sets the real one.
void TMainFrm::setLedgerColumns(const LedgerShape &shape, bool widenOnly)
{
    QHeaderView *h = m_grid->horizontalHeader();
    const QFontMetrics fm = m_grid->fontMetrics();
    const int padding = 12;
    bool changed = false;
    auto fit = [&](int column, int content) {
        // The title is the lower limit. With a title of 70 and content of 80 the column becomes
        // 92; in a widening pass a column already at 100 stays there.
        int w = qMax(h->sectionSizeHint(column), content + padding);
        if (widenOnly)
            w = qMax(w, h->sectionSize(column));
        if (w != h->sectionSize(column)) {
            h->resizeSection(column, w);
            changed = true;
        }
    };

    // dates: each one measured
    int widest = fm.horizontalAdvance(QStringLiteral("28 มี.ค.68"));
    for (const QString &date : shape.dates)
        widest = qMax(widest, fm.horizontalAdvance(LedgerModel::DateText(date)));
    fit(LedgerModel::Date, widest);

    // document numbers and categories: the longest texts measured, up to a readable limit
    const int textLimit = fm.averageCharWidth() * 24;
    auto fitText = [&](int column, const QString &sample, const QStringList &longest) {
        int w = fm.horizontalAdvance(sample);
        for (const QString &text : longest) {
            // Past the limit a longer text no longer changes the result, so measuring stops.
            if (w >= textLimit)
                break;
            w = qMax(w, fm.horizontalAdvance(text));
        }
        // the width the column would like: stretchDescription gives it what room allows
        int &want = column == LedgerModel::BillNo ? m_wantBillNo : m_wantMatName;
        // With an average character of 7 pixels the limit is 168, so a text of 200 asks for 168 +
        // 12 = 180. A wider title still wins.
        const int wanted = qMax(h->sectionSizeHint(column), qMin(w, textLimit) + padding);
        const int next = widenOnly ? qMax(want, wanted) : wanted;
        if (next != want) {
            want = next;
            changed = true;
        }
    };
    fitText(LedgerModel::BillNo, QStringLiteral("ที่เอกสาร"), shape.billNos);
    fitText(LedgerModel::MatName, QStringLiteral("ค่าสาธารณูปโภค"), shape.matNames);

    // amounts: the wider of the lowest and the highest value (a negative one shows in
    // parentheses, so a small refund may be wider than a larger payment); a column
    // without amounts keeps the width of its title
    const int amountColumns[] = {LedgerModel::Receive, LedgerModel::Debt, LedgerModel::Match, LedgerModel::TotalMatch,
                                 LedgerModel::Cash, LedgerModel::Bank, LedgerModel::Goven};
    for (size_t i = 0; i < std::size(amountColumns); ++i) {
        int w = 0;
        // Each column takes two values, lowest then highest: the fourth, TotalMatch, uses places 6
        // and 7, so at least 8 are needed. The order of amountColumns has to match the one in
        // which the shape was built.
        if (!shape.empty && shape.amounts.size() >= 2 * i + 2) {
            const Amount lo = shape.amounts[2 * i], hi = shape.amounts[2 * i + 1];
            w = qMax(fm.horizontalAdvance(LedgerModel::MoneyText(hi)), fm.horizontalAdvance(LedgerModel::MoneyText(lo)));
        }
        fit(amountColumns[i], w);
    }
    // A widening pass that changed nothing skips this, so scrolling through similar rows costs no
    // new layout.
    if (changed || !widenOnly)
        stretchDescription();
}

void TMainFrm::stretchDescription()
{
    // the date and the amounts always show whole; the document number, the category and
    // the description share what they leave: each gets the width it wants while there is
    // room, and when there is not (amounts in the hundreds of millions on a small screen)
    // they give it up down to their titles, the description first, so that the last
    // column stays on screen
    QHeaderView *h = m_grid->horizontalHeader();
    const QFontMetrics fm = m_grid->fontMetrics();
    int fixed = 0;
    for (int c = 0; c < LedgerModel::ColumnCount; ++c)
        if (c != LedgerModel::Script && c != LedgerModel::BillNo && c != LedgerModel::MatName)
            fixed += h->sectionSize(c);
    // What is left for the three text columns. It may be negative when the dates and amounts alone
    // are wider than the grid.
    const int room = m_grid->viewport()->width() - fixed;
    const int titleOf[3] = {h->sectionSizeHint(LedgerModel::BillNo), h->sectionSizeHint(LedgerModel::MatName),
                            h->sectionSizeHint(LedgerModel::Script)};
    const int readable = fm.horizontalAdvance(QStringLiteral("จ่ายค่าวัสดุ")) + 12;
    int bill = qMax(m_wantBillNo, titleOf[0]), mat = qMax(m_wantMatName, titleOf[1]);
    // With room 400, wants of 150 and 140 and readable 90, the description gets 110 and nothing is
    // cut.
    int script = room - bill - mat;
    if (script < readable) {
        // the description keeps what it can read, then the texts beside it give up width
        const int short1 = readable - script;
        // With room 350, wants 150 and 140, titles 60 and 50 and readable 90, script is 60, so 30
        // are missing. Spare is 90 + 90 = 180 and each column gives 15: 135, 125 and 90 for the
        // description. With room 150 all 180 are taken, leaving 60 and 50.
        const int spare = (bill - titleOf[0]) + (mat - titleOf[1]);
        const int taken = qMin(short1, spare);
        if (spare > 0) {
            // Each gives in proportion to what it has above its title. The 64-bit product cannot
            // overflow, and the category takes the remainder, so no pixel is lost to rounding.
            const int fromBill = int(qint64(taken) * (bill - titleOf[0]) / spare);
            bill -= fromBill;
            mat -= taken - fromBill;
        }
        // The description stops at its title. With room 150, and 60 and 50 beside it, 40 would
        // remain; a title of 50 makes the grid 10 pixels too wide, and it scrolls sideways.
        script = qMax(titleOf[2], room - bill - mat);
    }
    h->resizeSection(LedgerModel::BillNo, bill);
    h->resizeSection(LedgerModel::MatName, mat);
    h->resizeSection(LedgerModel::Script, script);
}

bool TMainFrm::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport already has its new width when this event arrives. The event is not consumed,
    // so the grid still handles it.
    if (m_grid && watched == m_grid->viewport() && event->type() == QEvent::Resize)
        stretchDescription();
    if (m_grid && watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the numeric keypad carries KeypadModifier, so that one is tolerated. With
        // Shift, Ctrl or Alt held the key goes to the grid as usual, so Shift+Delete, for
        // instance, does not delete an entry.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return QMainWindow::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            ledgerOpen();
            // Returning true keeps the key from the grid, which would otherwise act on it as well.
            return true;
        case Qt::Key_Delete:
            DeleteCurrentEntry();
            return true;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainFrm::closeEvent(QCloseEvent *event)
{
    event->accept();
}
