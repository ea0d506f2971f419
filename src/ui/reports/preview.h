#pragma once
// The print preview window: the composed pages of a TPrintControl, browsed page by page
// or by thumbnail, zoomed, printed whole or by page range, or saved as a PDF file.
// It only replays recorded pages: nothing is composed again and the database is never
// read.

#include "printwindows.h"

#include <QAbstractListModel>
#include <QCache>
#include <QDialog>
#include <QPixmap>
#include <QSize>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListView;
class QPrinter;
class QScrollArea;
class QToolButton;
class QPushButton;
class QFrame;
class QHBoxLayout;
class QVBoxLayout;
class TPageList;
class TPrintControl;
class TPrintProgress;

// ---- navigation and zoom rules (no widgets) -----------------------------------------

// The page a navigation button leads to: tag 0 first, 1 previous, 2 next, 3 last, a
// negative tag stays; the result is kept within 1..count.
int NavigatePage(int tag, int current, int count);
// The page for a typed text: blanks trimmed, read as a whole number (digits before a
// decimal point; anything else reads 0), kept within 1..count.
int TypedPage(const QString &text, int count);
// One zoom step of the page's size: each side grows or shrinks by trunc(side * 0.35)
// div 2. Growing stops at maxWidth (the height following the page's proportions).
QSize ZoomStep(const QSize &size, bool enlarge, int maxWidth);

// ---- thumbnails ---------------------------------------------------------------------

// One item per page, captioned "หน้า n"; the picture of a page is drawn the first time
// the list asks for it (only visible items are asked) and kept in a bounded cache.
class TThumbModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TThumbModel(const TPageList *pages, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void SetThumbSize(const QSize &size);
    QSize ThumbSize() const { return m_size; }
    // Pictures drawn so far (for tests of the laziness).
    int RenderedCount() const { return m_rendered; }

private:
    QPixmap render(int page) const;

    const TPageList *m_pages;
    QSize m_size;
    mutable QCache<int, QPixmap> m_cache;
    mutable int m_rendered = 0;
};

// ---- the window ---------------------------------------------------------------------

class TPreview : public QDialog {
    Q_OBJECT
public:
    explicit TPreview(TPrintControl *control, QWidget *parent = nullptr);
    ~TPreview() override;

    static constexpr int kThumbWidth = 160;
    static constexpr int kThumbDistance = 4;
    // The page is never shown larger than this many times its real size.
    static constexpr double kMaxZoom = 4.0;

    TPrintControl *PrintControl() const { return m_control; }
    int CurrentPage() const { return m_current; }
    bool Grid() const { return m_grid; }
    // The page's size on screen, pixels.
    QSize PageSize() const;

    // Shows page n (nothing outside 1..PageCount) and brings the toolbar up to date.
    void ShowPage(int n);
    void FirstBtnClick(int tag);
    void GoToTypedPage();
    void FullBtnClick();
    void WidthBtnClick();
    void GridBtnClick();
    // Zoom about a point of the page (page widget coordinates).
    void ZoomAt(const QPoint &pos, bool enlarge);
    void PrintBtnClick();
    void PdfBtnClick();

    // Seams for tests and the shell.
    // Stands in for the print dialog: set up the printer (range, output) and return
    // true to print, false to cancel.
    void SetPrintDialogHook(std::function<bool(QPrinter &)> hook);
    // Stands in for the save-file dialog: return the chosen path, or empty to cancel.
    void SetSaveFileHook(std::function<QString()> hook);
    void SetMessageHook(std::function<void(const QString &)> hook);

    TThumbModel *ThumbModel() const { return m_thumbModel; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class PageView;
    friend class PageView;

    void buildUi();
    void setFrame();
    void buildToolBar(QVBoxLayout *outer);
    void connectToolBar();
    void buildThumbnails(QHBoxLayout *body);
    void buildPageView(QHBoxLayout *body);
    void selectThumb(int index);
    void onThumbSelected(const QModelIndex &index);
    void setPageSize(const QSize &size);
    void placePage(const QPointF &keepPageFraction, const QPoint &atViewport);
    bool handleKey(QKeyEvent *event, bool released, QObject *watched);
    void message(const QString &text);
    double paperRatio() const;   // height / width of the current page's paper
    int maxPageWidth() const;

    enum class Fit { None, FullPage, PageWidth };

    TPrintControl *m_control;
    Fit m_fit = Fit::FullPage;   // kept while the window is resized, until a zoom
    int m_current = 1;
    bool m_grid = false;
    bool m_syncingThumb = false;
    QSize m_pageSize;

    QFrame *m_panel = nullptr;
    QToolButton *m_firstBtn = nullptr, *m_prevBtn = nullptr, *m_nextBtn = nullptr,
                *m_lastBtn = nullptr, *m_fullBtn = nullptr, *m_widthBtn = nullptr,
                *m_gridBtn = nullptr;
    QPushButton *m_printBtn = nullptr, *m_closeBtn = nullptr, *m_pdfBtn = nullptr;
    QLineEdit *m_pageNum = nullptr;
    QLabel *m_pageCount = nullptr;
    QListView *m_thumb = nullptr;
    TThumbModel *m_thumbModel = nullptr;
    QScrollArea *m_previewBox = nullptr;
    QWidget *m_canvas = nullptr;
    PageView *m_previewImg = nullptr;

    std::function<bool(QPrinter &)> m_printDialogHook;
    std::function<QString()> m_saveFileHook;
    std::function<void(const QString &)> m_messageHook;
};

// The windows the composer opens in a program with a display (see InstallPrintWindows):
// the preview, modal (nothing without a widget application); an information message box
// (a console warning without one); the progress window while printing (null without one).
void ShowPreviewWindow(TPrintControl &control);
void ShowPrintMessageBox(const QString &text);
std::unique_ptr<TPrintProgress> MakeProgressDialog();
