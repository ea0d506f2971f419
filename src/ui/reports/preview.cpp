/*
 * Implements the print preview window: a tool bar, a column of page thumbnails and one large page,
 * with printing and PDF export of the same pages. Pages come from the TPrintControl and are drawn
 * by ReplayPage, at thumbnail scale in TThumbModel and at screen scale in PageView, so both views
 * share one page list. Buttons, keys, the page number field and the thumbnails all lead to
 * ShowPage, which sets the current page, while selectThumb moves the list to match. The fit mode
 * and page size decide how large the sheet is, and setPageSize lays it out. The free functions at
 * the end open the window, a message box and a progress dialog when a widget application is
 * running.
 */
#include "preview.h"

#include "format.h"
#include "pagelist.h"
#include "printcontrol.h"
#include "printdevices.h"
#include "printoutput.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// ---- rules ------------------------------------------------------------------------------

int NavigatePage(int tag, int current, int count)
{
    // An unknown tag keeps the current page, but the clamping below still applies to it.
    int page = current;
    switch (tag) {
    case 0: page = 1; break;
    case 1: page = current - 1; break;
    case 2: page = current + 1; break;
    case 3: page = count; break;
    default: break;
    }
    // The lower bound is checked last, so an empty document gives 1 and not 0. ShowPage then
    // refuses that page because it is above the page count.
    if (page > count) page = count;
    if (page < 1) page = 1;
    return page;
}

// Turns the text of the page number field into a page that can be shown. Empty or blank text, zero
// and negative numbers give 1, and a number above count gives count: "99" in a 12-page report
// becomes 12.
int TypedPage(const QString &text, int count)
{
    QString t = text;
    // Blanks and control characters at either end do not count.
    while (!t.isEmpty() && t.front().unicode() <= 0x20) t.remove(0, 1);
    while (!t.isEmpty() && t.back().unicode() <= 0x20) t.chop(1);
    // The number is held in 64 bits and clamped before it is narrowed to int. The final max covers
    // count 0, where the clamp above would leave 0.
    int64_t page = t.isEmpty() ? 1 : TextToInt(t);
    if (page <= 0) page = 1;
    if (page > count) page = count;
    return int(std::max<int64_t>(page, 1));
}

// One zoom step changes each side by half of 35 percent, rounded down twice. For 601 x 850 the
// steps are 210 / 2 = 105 and 297 / 2 = 148, so enlarging gives 706 x 998 and shrinking gives 496
// x 702.
QSize ZoomStep(const QSize &size, bool enlarge, int maxWidth)
{
    // At 5 pixels or less the step becomes 0 (5 * 0.35 truncates to 1, and 1 / 2 is 0), so
    // repeated shrinking stops before a side reaches zero.
    const int dW = int(std::trunc(size.width() * 0.35)) / 2;
    const int dH = int(std::trunc(size.height() * 0.35)) / 2;
    if (!enlarge)
        return QSize(size.width() - dW, size.height() - dH);
    QSize bigger(size.width() + dW, size.height() + dH);
    // Past the limit the width is pinned and the height follows in proportion: 601 x 850 with a
    // limit of 650 gives 650 x 919. A page already wider than the limit keeps its size, so
    // enlarging never makes it smaller. The width test also keeps the division from dividing by
    // zero.
    if (bigger.width() > maxWidth && size.width() > 0) {
        const int w = std::max(maxWidth, size.width());
        bigger = QSize(w, int(std::lround(double(size.height()) * w / size.width())));
    }
    return bigger;
}

// ---- thumbnails -------------------------------------------------------------------------

TThumbModel::TThumbModel(const TPageList *pages, QObject *parent)
    : QAbstractListModel(parent), m_pages(pages), m_size(TPreview::kThumbWidth, 226)
{
    // Enough pictures for a few screens of scrolling; older ones are drawn again.
    m_cache.setMaxCost(120);
}

// The list is flat: a valid parent means a question about the children of an item, and items have
// none.
int TThumbModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_pages ? 0 : m_pages->Count();
}

// Pictures are made only when the view asks for the decoration of a row, then kept under their
// page number. Rows count from 0 and pages from 1, so row 0 is page 1, also for Qt::UserRole.
QVariant TThumbModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const int page = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral("หน้า %1").arg(page);
    case Qt::DecorationRole: {
        if (QPixmap *cached = m_cache.object(page))
            return *cached;
        QPixmap pixmap = render(page);
        // The cache owns the pixmap given to it and may delete it when it makes room, so it gets
        // its own copy and the local one is returned.
        m_cache.insert(page, new QPixmap(pixmap));
        return pixmap;
    }
    case Qt::SizeHintRole:
        // Leaves room around the picture for the caption. It depends on the thumbnail size alone,
        // so asking for it draws no page.
        return QSize(m_size.width() + 8, m_size.height() + 28);
    case Qt::UserRole:
        return page;
    default:
        return QVariant();
    }
}

// Cached pictures have the old size, so they are dropped inside the model reset. A reset also
// clears the view's current item, so a selection has to be made after this call, as showEvent
// does.
void TThumbModel::SetThumbSize(const QSize &size)
{
    if (size == m_size)
        return;
    beginResetModel();
    m_size = size;
    m_cache.clear();
    endResetModel();
}

// Draws the printable area only, without the paper margins, at one scale for both directions. A
// printable width of 7.5 inches in a picture 150 pixels wide gives 20 pixels per inch. A page
// without a printable width stays a white picture, which also avoids the division by zero.
QPixmap TThumbModel::render(int page) const
{
    ++m_rendered;
    QImage image(m_size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const TPageGeometry &g = m_pages->Page(page).geometry;
    if (g.printableWidth > 0) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const double scale = m_size.width() / g.printableWidth;
        ReplayPage(*m_pages, page, p, QPointF(0, 0), scale, scale);
        p.setPen(QColor(0x80, 0x80, 0x80));
        // A one-pixel outline is painted one pixel beyond the rectangle at the right and bottom,
        // so the rectangle is reduced to keep the frame inside the picture.
        p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    }
    return QPixmap::fromImage(image);
}

// ---- the page widget ---------------------------------------------------------------------

class TPreview::PageView : public QWidget {
public:
    explicit PageView(TPreview *owner, QWidget *parent) : QWidget(parent), m_owner(owner)
    {
        setObjectName(QStringLiteral("PreviewImg"));
        setToolTip(QStringLiteral("คลิ๊กซ้ายขยาย/คลิ๊กขวาย่อ"));
        // Qt does not clear the background of such a widget, so paintEvent has to cover its whole
        // area on each call; the white sheet does that.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setCursor(Qt::CrossCursor);
    }

protected:
    // Reads the current page and grid flag from the owner at paint time, so whoever changes them
    // must call update() on this widget. An invalid page number or a paper width of zero leaves a
    // blank sheet.
    void paintEvent(QPaintEvent *) override
    {
        const TPageList &doc = m_owner->m_control->Pages();
        const int n = m_owner->m_current;
        QPainter p(this);
        // The sheet.
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        if (n < 1 || n > doc.Count())
            return;
        const TPageGeometry &g = doc.Page(n).geometry;
        if (g.paperWidth <= 0)
            return;
        // The widget stands for the whole paper, so its width sets the scale: 827 pixels for 8.27
        // inches gives 100 pixels per inch.
        const double s = width() / g.paperWidth;   // pixels per inch on screen
        const QRectF printable(g.left * s, g.top * s, g.printableWidth * s,
                               g.printableHeight * s);
        if (m_owner->m_grid) {
            QPen pen(QColor(0xC0, 0xC0, 0xC0), 0, Qt::DotLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(printable);
            // The lines lie at whole inches from the corner of the paper, not of the printable
            // area; a width of 8.27 inches gets lines at 1 to 8.
            for (int i = 1; i <= int(g.paperWidth); ++i)
                p.drawLine(QPointF(i * s, 0), QPointF(i * s, g.paperHeight * s));
            for (int j = 1; j <= int(g.paperHeight); ++j)
                p.drawLine(QPointF(0, j * s), QPointF(g.paperWidth * s, j * s));
        }
        p.setRenderHint(QPainter::Antialiasing);
        // Page content is placed relative to the printable area, hence the offset by its corner.
        // Drawing it last puts it over the grid.
        ReplayPage(doc, n, p, printable.topLeft(), s, s);
    }

    // The position is relative to the sheet itself, which is what ZoomAt expects. Buttons other
    // than left and right do nothing.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_owner->ZoomAt(event->position().toPoint(), true);
        else if (event->button() == Qt::RightButton)
            m_owner->ZoomAt(event->position().toPoint(), false);
    }

private:
    TPreview *m_owner;
};

// ---- the window ---------------------------------------------------------------------------

namespace {

// Places the button at a fixed x in the parent, with no layout involved, so the x values of the
// callers must leave 30 pixels for each button. The parent owns the button.
QToolButton *toolButton(QWidget *parent, const char *name, int x, QStyle::StandardPixmap icon,
                        const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(x, 2, 30, 30);
    b->setAutoRaise(true);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(20, 20));
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(hint);
    return b;
}

// Plain drawn icons for the buttons the style has no picture for.
QIcon drawnIcon(int kind)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.2));
    p.setBrush(Qt::white);
    if (kind == 0) {            // whole page
        p.drawRect(QRectF(5.5, 1.5, 9, 17));
        p.drawLine(QPointF(7.5, 5.5), QPointF(12.5, 5.5));
        p.drawLine(QPointF(7.5, 8.5), QPointF(12.5, 8.5));
    } else {                    // page width
        p.drawRect(QRectF(1.5, 4.5, 17, 11));
        p.drawLine(QPointF(4, 10), QPointF(16, 10));
        p.drawLine(QPointF(4, 10), QPointF(6.5, 7.5));
        p.drawLine(QPointF(4, 10), QPointF(6.5, 12.5));
        p.drawLine(QPointF(16, 10), QPointF(13.5, 7.5));
        p.drawLine(QPointF(16, 10), QPointF(13.5, 12.5));
    }
    return QIcon(pm);
}

QIcon gridIcon()
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1, Qt::DotLine));
    // Gives lines at 2, 7, 12 and 17 in both directions.
    for (int i = 2; i < 20; i += 5) {
        p.drawLine(i, 1, i, 18);
        p.drawLine(1, i, 18, i);
    }
    return QIcon(pm);
}

} // namespace

// The control must not be null and must outlive the window: the thumbnail model keeps a pointer to
// its page list, and painting reads the pages again each time.
TPreview::TPreview(TPrintControl *control, QWidget *parent)
    : QDialog(parent), m_control(control)
{
    setObjectName(QStringLiteral("TPreview"));
    buildUi();
}

TPreview::~TPreview() = default;

void TPreview::buildUi()
{
    setFrame();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildToolBar(outer);
    // The connections use the buttons, so this has to follow buildToolBar.
    connectToolBar();
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    outer->addLayout(body, 1);
    buildThumbnails(body);
    buildPageView(body);

    // Runs after all parts are built, because eventFilter compares against them and because
    // findChildren returns only widgets that exist now. A child added later would need the filter
    // installed separately, or its keys would bypass handleKey.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Caption, flags, background and first size of the window.
void TPreview::setFrame()
{
    setWindowTitle(QStringLiteral("ภาพตัวอย่างก่อนพิมพ์ . . ."));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE5, 0xE5, 0xE5));
    setPalette(pal);
    // opens large: most of the screen's free area
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    // This is the size used outside the maximized state; the fixed size serves when no screen is
    // known.
    resize(area.isValid() ? area.size() * 0.9 : QSize(715, 443));
}

// The bar along the top: page moves, page number, zoom and grid, PDF, print, close.
void TPreview::buildToolBar(QVBoxLayout *outer)
{
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("Panel1"));
    m_panel->setFixedHeight(34);
    m_panel->setFrameShape(QFrame::NoFrame);
    m_panel->setAutoFillBackground(true);
    QPalette pp = m_panel->palette();
    pp.setColor(QPalette::Window, QColor(0x89, 0x9F, 0xDA));
    m_panel->setPalette(pp);
    outer->addWidget(m_panel);

    m_firstBtn = toolButton(m_panel, "FirstBtn", 4, QStyle::SP_MediaSkipBackward, QString());
    m_prevBtn = toolButton(m_panel, "PrevBtn", 36, QStyle::SP_MediaSeekBackward, QString());
    m_pageNum = new QLineEdit(QStringLiteral("0"), m_panel);
    m_pageNum->setObjectName(QStringLiteral("PageNum"));
    m_pageNum->setGeometry(72, 4, 44, 26);
    m_pageNum->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pageCount = new QLabel(QStringLiteral("of 0 Page(s)."), m_panel);
    m_pageCount->setObjectName(QStringLiteral("PageCount"));
    m_pageCount->setGeometry(122, 8, 100, 18);
    m_nextBtn = toolButton(m_panel, "NextBtn", 224, QStyle::SP_MediaSeekForward, QString());
    m_lastBtn = toolButton(m_panel, "LastBtn", 256, QStyle::SP_MediaSkipForward, QString());
    m_fullBtn = toolButton(m_panel, "FullBtn", 304, QStyle::SP_TitleBarNormalButton,
                           QStringLiteral("Show Full Page"));
    m_widthBtn = toolButton(m_panel, "WidthBtn", 336, QStyle::SP_ToolBarHorizontalExtensionButton,
                            QStringLiteral("Show page width"));
    m_gridBtn = toolButton(m_panel, "GridBtn", 369, QStyle::SP_FileDialogDetailedView,
                           QStringLiteral("Show grid"));
    m_gridBtn->setIcon(gridIcon());
    // These replace the style's pictures that toolButton has just set.
    m_fullBtn->setIcon(drawnIcon(0));
    m_widthBtn->setIcon(drawnIcon(1));
    // A click flips the button's own checked state first; GridBtnClick then sets it from m_grid,
    // which is the state that counts.
    m_gridBtn->setCheckable(true);

    m_pdfBtn = new QPushButton(QStringLiteral("บันทึก PDF"), m_panel);
    m_pdfBtn->setObjectName(QStringLiteral("PdfBtn"));
    m_pdfBtn->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_printBtn = new QPushButton(QStringLiteral("พิมพ์"), m_panel);
    m_printBtn->setObjectName(QStringLiteral("PrintBtn"));
    m_printBtn->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    m_closeBtn = new QPushButton(QStringLiteral("ยกเลิก"), m_panel);
    m_closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    m_closeBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    for (QPushButton *b : {m_pdfBtn, m_printBtn, m_closeBtn}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        // Push buttons in a dialog are auto-default, so without this Enter in the page number
        // field would also press one of them.
        b->setAutoDefault(false);
        b->resize(b == m_pdfBtn ? 100 : 80, 30);
        // Only y is settled here; resizeEvent sets x, since these buttons follow the right edge of
        // the panel.
        b->move(b->x(), 2);
    }
}

void TPreview::connectToolBar()
{
    // The tags are the cases of NavigatePage: 0 first, 1 previous, 2 next, 3 last. handleKey
    // passes the same numbers to FirstBtnClick.
    m_firstBtn->setProperty("Tag", 0);
    m_prevBtn->setProperty("Tag", 1);
    m_nextBtn->setProperty("Tag", 2);
    m_lastBtn->setProperty("Tag", 3);
    for (QToolButton *b : {m_firstBtn, m_prevBtn, m_nextBtn, m_lastBtn}) {
        connect(b, &QToolButton::clicked, this,
                [this, b] { FirstBtnClick(b->property("Tag").toInt()); });
    }
    connect(m_pageNum, &QLineEdit::returnPressed, this, &TPreview::GoToTypedPage);
    connect(m_fullBtn, &QToolButton::clicked, this, &TPreview::FullBtnClick);
    connect(m_widthBtn, &QToolButton::clicked, this, &TPreview::WidthBtnClick);
    connect(m_gridBtn, &QToolButton::clicked, this, &TPreview::GridBtnClick);
    connect(m_printBtn, &QPushButton::clicked, this, &TPreview::PrintBtnClick);
    connect(m_pdfBtn, &QPushButton::clicked, this, &TPreview::PdfBtnClick);
    connect(m_closeBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// The column of page pictures at the left.
void TPreview::buildThumbnails(QHBoxLayout *body)
{
    m_thumb = new QListView(this);
    m_thumb->setObjectName(QStringLiteral("Thumb"));
    m_thumb->setFixedWidth(230);
    m_thumb->setCursor(Qt::PointingHandCursor);
    m_thumb->setViewMode(QListView::IconMode);
    // Together with wrapping turned off, this keeps the pictures in a single column.
    m_thumb->setFlow(QListView::TopToBottom);
    m_thumb->setWrapping(false);
    m_thumb->setMovement(QListView::Static);
    m_thumb->setResizeMode(QListView::Adjust);
    m_thumb->setSpacing(kThumbDistance);
    // Every item has the same size, so the list never asks for pictures it does not show.
    m_thumb->setUniformItemSizes(true);
    m_thumb->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont tf(QStringLiteral("Trebuchet MS"));
    tf.setPixelSize(12);
    m_thumb->setFont(tf);
    m_thumbModel = new TThumbModel(&m_control->Pages(), this);
    m_thumb->setModel(m_thumbModel);
    // The icon size has to equal the size of the model's pictures; showEvent changes both
    // together.
    m_thumb->setIconSize(m_thumbModel->ThumbSize());
    // setModel creates the selection model, so this connection has to come after it.
    connect(m_thumb->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onThumbSelected(current); });
    body->addWidget(m_thumb);
}

// The page shown large, in a scrolling box.
void TPreview::buildPageView(QHBoxLayout *body)
{
    m_previewBox = new QScrollArea(this);
    m_previewBox->setObjectName(QStringLiteral("PreviewBox"));
    m_previewBox->setFrameShape(QFrame::NoFrame);
    // setPageSize sizes the canvas itself, and scroll bars appear when it exceeds the viewport. A
    // resizable widget would be stretched by the scroll area instead.
    m_previewBox->setWidgetResizable(false);
    m_previewBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette bp = m_previewBox->palette();
    bp.setColor(QPalette::Window, QColor(0xDB, 0xE0, 0xF2));
    m_previewBox->setPalette(bp);
    m_previewBox->viewport()->setAutoFillBackground(true);
    m_previewBox->viewport()->setPalette(bp);
    m_canvas = new QWidget;
    m_canvas->setObjectName(QStringLiteral("PreviewCanvas"));
    m_canvas->setAutoFillBackground(false);
    m_previewImg = new PageView(this, m_canvas);
    // The scroll area takes ownership of the canvas, which in turn owns the page widget.
    m_previewBox->setWidget(m_canvas);
    body->addWidget(m_previewBox, 1);
}

QSize TPreview::PageSize() const
{
    return m_pageSize;
}

// Height divided by width, from the current page if it has a paper width, else from the control's
// paper size, else from upright A4 (297 / 210, about 1.414). The result lets the fit functions
// work even with no pages.
double TPreview::paperRatio() const
{
    const TPageList &doc = m_control->Pages();
    if (m_current >= 1 && m_current <= doc.Count()) {
        const TPageGeometry &g = doc.Page(m_current).geometry;
        if (g.paperWidth > 0)
            return g.paperHeight / g.paperWidth;
    }
    if (m_control->PaperWidthPx() > 0)
        return double(m_control->PaperHeightPx()) / m_control->PaperWidthPx();
    return 297.0 / 210.0;
}

// The width at which ZoomAt stops enlarging: the paper at its natural size on this screen times
// kMaxZoom. Paper of 8.27 inches at 96 dots per inch is about 793 pixels before that factor.
int TPreview::maxPageWidth() const
{
    const TPageList &doc = m_control->Pages();
    double inches = m_control->PaperWidth();
    if (m_current >= 1 && m_current <= doc.Count())
        inches = doc.Page(m_current).geometry.paperWidth;
    return int(inches * logicalDpiX() * kMaxZoom);
}

void TPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for instance when the window is restored
    // after being minimized. Returning here keeps the page and zoom the user had.
    if (event->spontaneous())
        return;
    // Thumbnails follow the printable area's proportions.
    const TPageList &doc = m_control->Pages();
    if (!doc.IsEmpty()) {
        const TPageGeometry &g = doc.Page(1).geometry;
        if (g.printableWidth > 0) {
            const float f = float(kThumbWidth / g.printableWidth);
            const QSize size(kThumbWidth, int(g.printableHeight * f));
            m_thumbModel->SetThumbSize(size);
            m_thumb->setIconSize(size);
        }
    }
    // Set before ShowPage so that it sees no change of paper; the FullBtnClick below does the
    // sizing once the page is known.
    m_current = 1;
    m_pageNum->setText(QStringLiteral("1"));
    m_pageCount->setText(QStringLiteral("of %1 page(s).").arg(m_control->PageCount()));
    ShowPage(1);
    selectThumb(0);
    FullBtnClick();
}

// The right-hand buttons are placed from the edge inwards: on an 800-pixel panel close is at 714,
// print at 630 and PDF at 526. The fit mode is then applied again; after a manual zoom the page
// keeps its size and is only centred anew.
void TPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int w = m_panel->width();
    m_closeBtn->move(w - m_closeBtn->width() - 6, 2);
    m_printBtn->move(m_closeBtn->x() - m_printBtn->width() - 4, 2);
    m_pdfBtn->move(m_printBtn->x() - m_pdfBtn->width() - 4, 2);
    if (m_fit == Fit::FullPage)
        FullBtnClick();
    else if (m_fit == Fit::PageWidth)
        WidthBtnClick();
    else if (!m_pageSize.isEmpty())
        setPageSize(m_pageSize);
}

// Makes n the current page and updates the buttons, the number field and the sheet. A page out of
// range changes nothing. The thumbnail list is not touched here, so callers follow up with
// selectThumb.
void TPreview::ShowPage(int n)
{
    if (n < 1 || n > m_control->PageCount())
        return;
    // Must be worked out before m_current changes, as it compares the old page's paper width with
    // the new one's, such as 8.27 and 11.69 inches.
    const bool shapeChanged = n != m_current && !m_pageSize.isEmpty()
        && m_control->Pages().Page(n).geometry.paperWidth
               != m_control->Pages().Page(m_current).geometry.paperWidth;
    m_current = n;
    m_prevBtn->setEnabled(n != 1);
    m_firstBtn->setEnabled(n != 1);
    m_nextBtn->setEnabled(n < m_control->PageCount());
    m_lastBtn->setEnabled(n < m_control->PageCount());
    m_pageNum->setText(QString::number(n));
    // Needs the new m_current, from which paperRatio takes its proportions. It also ends a manual
    // zoom or page-width fit, since the old size belongs to other paper.
    if (shapeChanged)
        FullBtnClick();
    m_previewImg->update();
}

// Takes a row counted from 0, not a page number. The flag is up while the current item changes,
// because that signal arrives during setCurrentIndex and onThumbSelected would otherwise start a
// second page change.
void TPreview::selectThumb(int index)
{
    if (index < 0 || index >= m_thumbModel->rowCount())
        return;
    m_syncingThumb = true;
    const QModelIndex mi = m_thumbModel->index(index);
    m_thumb->setCurrentIndex(mi);
    m_thumb->scrollTo(mi);
    m_syncingThumb = false;
}

// Handles a choice made by the user in the list. It goes through the number field, so a click on a
// picture and a typed number take the same path.
void TPreview::onThumbSelected(const QModelIndex &index)
{
    if (m_syncingThumb || !index.isValid())
        return;
    m_pageNum->setText(QString::number(index.row() + 1));
    GoToTypedPage();
}

void TPreview::FirstBtnClick(int tag)
{
    // The page is clamped, so "next" on the last page shows that page again.
    const int page = NavigatePage(tag, m_current, m_control->PageCount());
    ShowPage(page);
    selectThumb(page - 1);
}

void TPreview::GoToTypedPage()
{
    const int page = TypedPage(m_pageNum->text(), m_control->PageCount());
    ShowPage(page);
    // ShowPage writes the number for a valid page; this line matters when the document is empty,
    // where ShowPage returns early and the field would keep the typed text.
    m_pageNum->setText(QString::number(page));
    selectThumb(page - 1);
}

// The canvas fills at least the viewport and leaves 15 pixels around the page, which is centred in
// it. A 600 x 850 page in a 900 x 700 viewport gives a canvas of 900 x 880 with the page at (150,
// 15).
void TPreview::setPageSize(const QSize &size)
{
    m_pageSize = size;
    const QSize viewport = m_previewBox->viewport()->size();
    const int margin = 15;
    const QSize canvas(std::max(viewport.width(), size.width() + 2 * margin),
                       std::max(viewport.height(), size.height() + 2 * margin));
    m_canvas->resize(canvas);
    m_previewImg->setGeometry((canvas.width() - size.width()) / 2,
                              (canvas.height() - size.height()) / 2, size.width(),
                              size.height());
    m_previewImg->update();
}

void TPreview::placePage(const QPointF &fraction, const QPoint &atViewport)
{
    // Scroll so that the given point of the page (as a fraction of its size) lands at
    // the given point of the visible area.
    const QPoint inCanvas = m_previewImg->pos()
        + QPoint(int(fraction.x() * m_pageSize.width()), int(fraction.y() * m_pageSize.height()));
    // Relies on the position and size set by setPageSize, so that must run first. Scroll bars
    // limit the value to their range, so near an edge the point lands as close as scrolling
    // allows. A point at canvas x 615 meant for viewport x 450 scrolls to 165.
    m_previewBox->horizontalScrollBar()->setValue(inCanvas.x() - atViewport.x());
    m_previewBox->verticalScrollBar()->setValue(inCanvas.y() - atViewport.y());
}

void TPreview::FullBtnClick()
{
    m_fit = Fit::FullPage;
    // The whole sheet in view: as high as the box allows, narrower when a landscape
    // sheet would not fit across.
    const QSize vp = m_previewBox->viewport()->size();
    // 30 is twice the margin of setPageSize, so the canvas does not outgrow the viewport. In a 900
    // x 700 viewport upright A4 becomes 473 x 670; landscape A4 would be 947 wide, so it is cut to
    // 870 x 615.
    int h = std::max(1, vp.height() - 30);
    int w = std::max(1, int(h / paperRatio()));
    // The second condition keeps the width positive in a very narrow viewport.
    if (w > vp.width() - 30 && vp.width() > 31) {
        w = vp.width() - 30;
        h = std::max(1, int(w * paperRatio()));
    }
    setPageSize(QSize(w, h));
}

void TPreview::WidthBtnClick()
{
    m_fit = Fit::PageWidth;
    const int w = std::max(1, m_previewBox->viewport()->width() - 30);
    const int h = std::max(1, int(w * paperRatio()));
    setPageSize(QSize(w, h));
    // Shows the top of the page. resizeEvent calls this function too, so resizing in this mode
    // scrolls back to the top.
    placePage(QPointF(0, 0), QPoint(0, 0));
}

void TPreview::GridBtnClick()
{
    m_grid = !m_grid;
    m_gridBtn->setChecked(m_grid);
    m_previewImg->update();
}

void TPreview::ZoomAt(const QPoint &pos, bool enlarge)
{
    if (m_pageSize.isEmpty())
        return;
    // From here on resizeEvent keeps the chosen size instead of fitting the page again.
    m_fit = Fit::None;
    // Taken before setPageSize replaces m_pageSize: the same fraction of the new size finds the
    // clicked point again, which placePage then brings to the middle of the view.
    const QPointF fraction(double(pos.x()) / m_pageSize.width(),
                           double(pos.y()) / m_pageSize.height());
    setPageSize(ZoomStep(m_pageSize, enlarge, maxPageWidth()));
    const QSize vp = m_previewBox->viewport()->size();
    placePage(fraction, QPoint(vp.width() / 2, vp.height() / 2));
}

// The hook stands in for the print dialog: it may change the printer's settings, and its result
// tells whether to print. An empty function brings the dialog back.
void TPreview::SetPrintDialogHook(std::function<bool(QPrinter &)> hook)
{
    m_printDialogHook = std::move(hook);
}

// The hook returns the target path in place of the file dialog; an empty path counts as cancelled.
void TPreview::SetSaveFileHook(std::function<QString()> hook)
{
    m_saveFileHook = std::move(hook);
}

void TPreview::SetMessageHook(std::function<void(const QString &)> hook)
{
    m_messageHook = std::move(hook);
}

void TPreview::message(const QString &text)
{
    if (m_messageHook)
        m_messageHook(text);
    else
        QMessageBox::warning(this, windowTitle(), text);
}

// Presets a printer from the first page, lets the dialog or hook adjust it, then hands the chosen
// pages to PrintRange. The check for installed printers comes first, so it applies with a hook as
// well.
void TPreview::PrintBtnClick()
{
    const int count = m_control->PageCount();
    if (count < 1)
        return;
    // Without a printer the print dialog could only write a file, quietly, where the user
    // expects paper: the PDF command writes files.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        message(QStringLiteral("ไม่พบเครื่องพิมพ์ในเครื่องนี้ จึงพิมพ์ไม่ได้: ติดตั้งเครื่องพิมพ์ก่อน "
                               "หรือกด \"บันทึก PDF\" เพื่อบันทึกรายงานเป็นไฟล์"));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    const TPageGeometry &g = m_control->Pages().Page(1).geometry;
    printer.setPageSize(g.pageSize);
    printer.setPageOrientation(g.orientation);
    printer.setDocName(m_control->Title());
    printer.setFromTo(1, count);
    printer.setPrintRange(QPrinter::AllPages);
    bool accepted = false;
    if (m_printDialogHook) {
        accepted = m_printDialogHook(printer);
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setWindowTitle(QStringLiteral("Print Option . . ."));
        // All pages or a range; a "selection" would have nothing to print.
        dialog.setOptions(QAbstractPrintDialog::PrintPageRange
                          | QAbstractPrintDialog::PrintToFile
                          | QAbstractPrintDialog::PrintShowPageSize);
        dialog.setMinMax(1, count);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return;
    TQPrinterSide side(printer);
    // Read after the dialog, which may have changed it. The from and to pages count only in range
    // mode; otherwise pages 1 to count are printed.
    const bool range = printer.printRange() == QPrinter::PageRange;
    if (!m_control->PrintRange(range ? printer.fromPage() : 1, range ? printer.toPage() : count, &printer, &side)) {
        // Names what refused the job: the file when output goes to PDF, else the printer.
        const QString target = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                                             : printer.printerName();
        message(QStringLiteral("พิมพ์ไม่สำเร็จ: \"%1\" ไม่รับงานพิมพ์").arg(target));
    }
}

void TPreview::PdfBtnClick()
{
    if (m_control->PageCount() < 1)
        return;
    QString path;
    if (m_saveFileHook) {
        path = m_saveFileHook();
    } else {
        // The title is only a suggestion for the file name; a blank one is replaced so that the
        // dialog does not offer a bare ".pdf".
        QString suggested = m_control->Title().trimmed();
        if (suggested.isEmpty())
            suggested = QStringLiteral("report");
        path = QFileDialog::getSaveFileName(this, QStringLiteral("บันทึกเป็นไฟล์ PDF"),
                                            suggested + QStringLiteral(".pdf"),
                                            QStringLiteral("PDF (*.pdf)"));
    }
    if (path.isEmpty())
        return;
    // The check ignores case: "june" becomes "june.pdf", while "June.PDF" stays as it is.
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    QString error;
    if (!WritePdf(m_control->Pages(), path, &error))
        message(error);
}

// Returns true when the key is used up, which keeps it from the widget it was meant for. watched
// is that widget, as the arrow keys turn pages only in the thumbnail list.
bool TPreview::handleKey(QKeyEvent *event, bool released, QObject *watched)
{
    const int key = event->key();
    if (!released && key == Qt::Key_PageDown) {
        if (m_nextBtn->isEnabled())
            FirstBtnClick(2);
        // Used up even on the last page, so the focused widget does not scroll by itself.
        return true;
    }
    if (!released && key == Qt::Key_PageUp) {
        if (m_prevBtn->isEnabled())
            FirstBtnClick(1);
        return true;
    }
    // Presses are swallowed and only the final release acts. Holding a key produces repeated
    // releases marked as auto-repeat, so it still moves by one page.
    if (watched == m_thumb && (key == Qt::Key_Down || key == Qt::Key_Up)) {
        // The list does not move by itself: the release turns the page, once.
        if (released && !event->isAutoRepeat())
            FirstBtnClick(key == Qt::Key_Down ? 2 : 1);
        return true;
    }
    return false;
}

bool TPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Covers the page area only; the wheel over the thumbnails scrolls that list as usual.
    // Returning true keeps the scroll area from scrolling a second time.
    if (event->type() == QEvent::Wheel
        && (watched == m_previewBox->viewport() || watched == m_canvas
            || watched == m_previewImg)) {
        // One notch of the wheel scrolls the page by one line.
        const auto *wheel = static_cast<QWheelEvent *>(event);
        m_previewBox->verticalScrollBar()->triggerAction(
            wheel->angleDelta().y() < 0 ? QAbstractSlider::SliderSingleStepAdd
                                        : QAbstractSlider::SliderSingleStepSub);
        return true;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        if (handleKey(static_cast<QKeyEvent *>(event), event->type() == QEvent::KeyRelease,
                      watched))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The event filter sits on the child widgets, so keys sent to the dialog itself arrive here. Keys
// that handleKey leaves alone go on to QDialog, where Escape closes the window.
void TPreview::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event, false, this))
        return;
    QDialog::keyPressEvent(event);
}

// ---- glue for TPrintControl ------------------------------------------------------------------

void ShowPreviewWindow(TPrintControl &control)
{
    // The cast fails both without an application object and with a non-widget one, where creating
    // a window would abort the program.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("print preview needs a widget application");
        return;
    }
    TPreview preview(&control, QApplication::activeWindow());
    // Blocks until the window is closed, so the control is in use for the whole call.
    preview.exec();
}

void ShowPrintMessageBox(const QString &text)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QMessageBox::information(QApplication::activeWindow(), QStringLiteral("Quillo"), text);
    else
        qWarning("%s", qPrintable(text));
}

namespace {

// Shows the progress of a job in a QProgressDialog that exists only between Start and Finish.
// Outside that span Step does nothing and Cancelled is false.
class ProgressWindow : public TPrintProgress {
public:
    void Start(const QString &caption, int steps) override
    {
        m_dialog = std::make_unique<QProgressDialog>(caption, QStringLiteral("ยกเลิก"), 0, steps,
                                                     QApplication::activeWindow());
        m_dialog->setWindowTitle(caption);
        m_dialog->setWindowModality(Qt::WindowModal);
        // The dialog appears at once instead of after Qt's usual delay. Because it is modal,
        // setValue also processes events, which is how a click on the cancel button is noticed
        // while the job runs in Step calls.
        m_dialog->setMinimumDuration(0);
        m_dialog->setValue(0);
    }
    void Step() override
    {
        if (m_dialog)
            m_dialog->setValue(m_dialog->value() + 1);
    }
    bool Cancelled() const override { return m_dialog && m_dialog->wasCanceled(); }
    void Finish() override { m_dialog.reset(); }

private:
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace

// Gives null when there is no widget application, so the caller has to be ready to work without a
// progress object.
std::unique_ptr<TPrintProgress> MakeProgressDialog()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    return std::make_unique<ProgressWindow>();
}
