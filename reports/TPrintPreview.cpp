/*
 * Shows a report as a column of pages in a scroll area, inside a dialog with a tool bar. The
 * dialog owns the layout and the paper rectangles; the scroll area holds just the zoom and the
 * scroll position, and asks the dialog for page count, paper size and drawing. Scrolling repaints
 * the view and reports the current page, which the dialog puts into its page box; the box scrolls
 * the view in turn. Structural changes of the grid's model replace the layout through a timer,
 * while changed cells cause just a repaint. Report, grid and printer are kept as bare pointers and
 * must outlive the dialog.
 */
#include "reports/TPrintPreview.h"

#include "platform/Modal.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QLabel>
#include <QPageLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Paper and printable area are measured at this resolution, so at zoom 1.0 one layout pixel is one
// screen pixel.
constexpr double kLayoutDpi = 96.0;
constexpr int kGap = 12; // screen pixels around and between the pages

} // namespace

// ---------------------------------------------------------------------------------------------
// The pages

TPreviewPages::TPreviewPages(TPrintPreview *preview) : QAbstractScrollArea(preview), m_preview(preview)
{
    setObjectName(QStringLiteral("previewPages"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

double TPreviewPages::pageStride() const
{
    // Only the paper scales with the zoom; the gap stays in screen pixels. Paper 1100 high at zoom
    // 0.5 gives 550 + 12 = 562.
    return m_preview->paperRect().height() * m_zoom + kGap;
}

void TPreviewPages::setZoom(double zoom)
{
    // The page is read before the zoom changes, since the scroll position only makes sense with
    // the old stride. The scroll range must then follow the new zoom before showPage(), because
    // the scroll bar cuts a value to its range.
    const int page = currentPage();
    m_zoom = qBound(0.1, zoom, 8.0);
    updateScrollBars();
    showPage(page);
    // Needed where the scroll value stays the same, as on the first page: scrollContentsBy() is
    // not called then.
    viewport()->update();
}

void TPreviewPages::fitWidth()
{
    m_fitWidth = true;
    // A gap is left on either side: a view 824 wide with paper 800 wide gives (824 - 24) / 800 =
    // 1.0. The lower bound of 1.0 keeps an empty paper rectangle from dividing by zero.
    setZoom((viewport()->width() - 2 * kGap) / qMax(1.0, m_preview->paperRect().width()));
}

void TPreviewPages::fitPage()
{
    m_fitWidth = false;
    const QRectF paper = m_preview->paperRect();
    // The tighter of the two directions decides, so that neither side of the page is cut off.
    setZoom(qMin((viewport()->width() - 2 * kGap) / qMax(1.0, paper.width()),
                 (viewport()->height() - 2 * kGap) / qMax(1.0, paper.height())));
}

int TPreviewPages::currentPage() const
{
    // Rounds to the page whose top is nearest: with a stride of 562, a scroll value of 280 is
    // still page 0 and 281 is page 1.
    const int page = int((verticalScrollBar()->value() + pageStride() / 2) / pageStride());
    return qBound(0, page, m_preview->pageCount() - 1);
}

void TPreviewPages::showPage(int page)
{
    page = qBound(0, page, m_preview->pageCount() - 1);
    // Page tops lie one gap below a multiple of the stride, so the gap above the page stays in
    // sight.
    verticalScrollBar()->setValue(int(std::lround(page * pageStride())));
}

void TPreviewPages::updateScrollBars()
{
    const QRectF paper = m_preview->paperRect();
    // Each stride includes the gap below its page; the extra gap is the one above the first. Three
    // pages of stride 562 give 1698, so a view 600 high scrolls from 0 to 1098.
    const double height = m_preview->pageCount() * pageStride() + kGap;
    verticalScrollBar()->setRange(0, qMax(0, int(height) - viewport()->height()));
    verticalScrollBar()->setPageStep(qMax(1, int(pageStride())));
    verticalScrollBar()->setSingleStep(20);
    const int width = int(paper.width() * m_zoom) + 2 * kGap;
    horizontalScrollBar()->setRange(0, qMax(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
}

void TPreviewPages::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    refit();
}

void TPreviewPages::refit()
{
    if (m_fitWidth)
        fitWidth();
    else
        fitPage();
}

void TPreviewPages::scrollContentsBy(int, int)
{
    viewport()->update();
    Q_EMIT currentPageChanged(currentPage());
}

void TPreviewPages::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRectF paper = m_preview->paperRect();
    const QRectF printable = m_preview->printableRect();
    const double width = paper.width() * m_zoom;
    const double height = paper.height() * m_zoom;
    // A page narrower than the view is centred; a wider one starts at the gap and moves with the
    // scroll bar.
    const double left = qMax<double>(kGap, (viewport()->width() - width) / 2) - horizontalScrollBar()->value();
    const double top = kGap - verticalScrollBar()->value();
    const QRect shown = event->rect();
    // Only the pages that meet the area to paint are drawn.
    const int first = qMax(0, int((shown.top() - top) / pageStride()));
    // With stride 562, scrolled by 562 in a view 600 high, top is -550 and the indexes run from 0
    // to 2. Page 0 ends exactly at the view's edge, so the intersection test below drops it.
    const int last = qMin(m_preview->pageCount() - 1, int((shown.bottom() - top) / pageStride()));
    for (int page = first; page <= last; ++page) {
        const QRectF box(left, top + page * pageStride(), width, height);
        if (!box.intersects(shown))
            continue;
        painter.fillRect(box.translated(3, 3), QColor(0, 0, 0, 80));
        painter.fillRect(box, Qt::white);
        // Each box is in view coordinates, so the clip and transform of one page must be undone
        // before the next.
        painter.save();
        painter.setClipRect(box);
        painter.translate(box.topLeft());
        // Points pass through these transforms last to first: the margin is added in layout
        // pixels, then scaled, then moved to the box. A margin of 40 at zoom 0.5 thus becomes 20
        // screen pixels.
        painter.scale(m_zoom, m_zoom);
        painter.translate(printable.topLeft() - paper.topLeft());
        m_preview->drawPage(painter, page);
        painter.restore();
        ++m_drawn;
    }
}

// ---------------------------------------------------------------------------------------------
// The window

TPrintPreview::TPrintPreview(const TGridReport *report, const TDBGrid *grid, const QString &title, QPrinter *printer,
                             QWidget *parent)
    : QDialog(parent),
      m_report(report),
      m_grid(grid),
      m_title(title),
      m_printer(printer)
{
    setSizeGripEnabled(true);
    resize(900, 700);
    // The layout comes first, because pageCount() reads it when the page box and its total are set
    // up below.
    m_layout = report->Layout(printer, grid);
    const QPageLayout page = printer->pageLayout();
    m_paper = QRectF(page.fullRectPixels(int(kLayoutDpi)));
    m_printable = QRectF(page.paintRectPixels(int(kLayoutDpi)));

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("previewToolbar"));
    m_pages = new TPreviewPages(this);
    auto action = [this](const QString &name, const QString &caption, QStyle::StandardPixmap icon,
                         const QKeySequence &key, auto handler) {
        QAction *a = m_toolbar->addAction(StandardIcon(icon), caption);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    action(QStringLiteral("actPreviewFitWidth"), QStringLiteral("适合宽度"),
           QStyle::SP_ToolBarHorizontalExtensionButton, QKeySequence(), [this] { m_pages->fitWidth(); });
    action(QStringLiteral("actPreviewFitPage"), QStringLiteral("整页"), QStyle::SP_DesktopIcon, QKeySequence(),
           [this] { m_pages->fitPage(); });
    action(QStringLiteral("actPreviewZoomIn"), QStringLiteral("放大"), QStyle::SP_ArrowUp, QKeySequence::ZoomIn,
           [this] { m_pages->setZoom(m_pages->zoom() * 1.25); });
    action(QStringLiteral("actPreviewZoomOut"), QStringLiteral("缩小"), QStyle::SP_ArrowDown, QKeySequence::ZoomOut,
           [this] { m_pages->setZoom(m_pages->zoom() / 1.25); });
    m_toolbar->addSeparator();
    action(QStringLiteral("actPreviewFirst"), QStringLiteral("首页"), QStyle::SP_MediaSkipBackward,
           QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { m_pages->showPage(0); });
    action(QStringLiteral("actPreviewPrevious"), QStringLiteral("上一页"), QStyle::SP_MediaSeekBackward, QKeySequence(),
           [this] { m_pages->showPage(m_pages->currentPage() - 1); });
    m_pageNumber = new QSpinBox(this);
    m_pageNumber->setObjectName(QStringLiteral("spinPreviewPage"));
    m_pageNumber->setRange(1, pageCount());
    // Typing 120 jumps once, when the entry is finished, rather than to pages 1 and 12 on the way.
    m_pageNumber->setKeyboardTracking(false);
    m_toolbar->addWidget(m_pageNumber);
    m_pageTotal = new QLabel(QStringLiteral(" / %1 ").arg(pageCount()), this);
    m_pageTotal->setObjectName(QStringLiteral("lblPreviewPages"));
    m_toolbar->addWidget(m_pageTotal);
    action(QStringLiteral("actPreviewNext"), QStringLiteral("下一页"), QStyle::SP_MediaSeekForward, QKeySequence(),
           [this] { m_pages->showPage(m_pages->currentPage() + 1); });
    action(QStringLiteral("actPreviewLast"), QStringLiteral("末页"), QStyle::SP_MediaSkipForward,
           QKeySequence(Qt::CTRL | Qt::Key_End), [this] { m_pages->showPage(pageCount() - 1); });
    m_toolbar->addSeparator();
    action(QStringLiteral("actPreviewPrint"), QStringLiteral("打印"), QStyle::SP_DialogSaveButton, QKeySequence::Print,
           [this] { printClicked(); });
    action(QStringLiteral("actPreviewClose"), QStringLiteral("关闭"), QStyle::SP_DialogCloseButton, QKeySequence(),
           [this] { reject(); });

    connect(m_pageNumber, &QSpinBox::valueChanged, this, [this](int n) {
        // The box counts from 1, the view from 0. A page that is already current keeps its scroll
        // position instead of jumping to its top.
        if (n - 1 != m_pages->currentPage())
            m_pages->showPage(n - 1);
    });
    connect(m_pages, &TPreviewPages::currentPageChanged, this, &TPrintPreview::pageChanged);
    connect(this, &TPrintPreview::paintRequested, this,
            [this](QPrinter *target) { m_report->print(target, m_grid, m_title); });

    // The rows on show changed: laid out again once the change is whole; cells read since: drawn.
    m_relayout = new QTimer(this);
    m_relayout->setSingleShot(true);
    // Fires on return to the event loop; a start() while it is pending restarts it, so a burst of
    // model signals leads to one new layout.
    m_relayout->setInterval(0);
    connect(m_relayout, &QTimer::timeout, this, &TPrintPreview::layOutAgain);
    if (const QAbstractItemModel *model = grid->model()) {
        const auto relayout = [this] { m_relayout->start(); };
        connect(model, &QAbstractItemModel::modelReset, this, relayout);
        connect(model, &QAbstractItemModel::layoutChanged, this, relayout);
        connect(model, &QAbstractItemModel::rowsInserted, this, relayout);
        connect(model, &QAbstractItemModel::rowsRemoved, this, relayout);
        connect(model, &QAbstractItemModel::columnsInserted, this, relayout);
        connect(model, &QAbstractItemModel::columnsRemoved, this, relayout);
        connect(model, &QAbstractItemModel::headerDataChanged, this, relayout);
        connect(model, &QAbstractItemModel::dataChanged, m_pages->viewport(),
                [this] { m_pages->viewport()->update(); });
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_pages, 1);
    m_pages->setFocus();
}

void TPrintPreview::drawPage(QPainter &painter, int page) const
{
    m_report->DrawPage(painter, m_layout, m_grid, m_title, page);
}

void TPrintPreview::layOutAgain()
{
    // Read while the old layout and paper still match the scroll position.
    const int page = m_pages->currentPage();
    m_layout = m_report->Layout(m_printer, m_grid);
    const QPageLayout paper = m_printer->pageLayout();
    m_paper = QRectF(paper.fullRectPixels(int(kLayoutDpi)));
    m_printable = QRectF(paper.paintRectPixels(int(kLayoutDpi)));
    {
        // A smaller range changes the box's value, say from 40 to 25, which would scroll the view
        // before it is fitted again.
        const QSignalBlocker quiet(m_pageNumber);
        m_pageNumber->setRange(1, pageCount());
    }
    m_pageTotal->setText(QStringLiteral(" / %1 ").arg(pageCount()));
    // Fitted to the new pages, at the page shown before where it is still there.
    m_pages->refit();
    m_pages->showPage(page);
    // Called directly, as no scroll signal comes when the scroll value has not changed.
    pageChanged(m_pages->currentPage());
    m_pages->viewport()->update();
}

void TPrintPreview::pageChanged(int page)
{
    // Without the blocker, following the scroll position would come back through valueChanged as a
    // request to scroll.
    const QSignalBlocker quiet(m_pageNumber);
    m_pageNumber->setValue(page + 1);
}

void TPrintPreview::printClicked()
{
    QPrintDialog dialog(m_printer, this);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    // The print dialog has put its choices into m_printer by now; a cancelled dialog prints
    // nothing.
    if (Modal::Exec(dialog) == QDialog::Accepted)
        m_report->PrintWithProgress(m_printer, m_grid, m_title, this);
}
