#include "platform/TDBGrid.h"

#include "platform/TGridModel.h"
#include "platform/TPendingRows.h"

#include <QApplication>
#include <QGlyphRun>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>
#include <utility>

namespace {

// Paints the plain cells (one line of text, no icon, no check box, not the focused cell) the way
// the style's item painting does, without its laying out the text first to find the text's
// place and size: the background (a plain colour filled directly, the highlight by the style),
// then the text laid out once and kept for the next paints, elided like the style elides it
// (same margins, alignment, font and colours). Every other cell is painted by the style itself.
class TGridCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        constexpr auto special = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration
            | QStyleOptionViewItem::WrapText;
        if ((opt.features & special) || (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing))
            || opt.direction != Qt::LeftToRight || opt.text.contains(QChar::LineSeparator)) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            return;
        }
        painter->save();
        painter->setClipRect(opt.rect);
        // The style fills a cell that is not highlighted with its background brush (from the
        // cell's corner, which a plain colour does not need), a highlighted one by its own rules.
        if ((opt.state & QStyle::State_Selected)
            || (opt.backgroundBrush.style() != Qt::NoBrush && opt.backgroundBrush.style() != Qt::SolidPattern))
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        else if (opt.backgroundBrush.style() == Qt::SolidPattern)
            painter->fillRect(opt.rect, opt.backgroundBrush.color());
        if (!opt.text.isEmpty()) {
            QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
            if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
                group = QPalette::Inactive;
            painter->setPen(opt.palette.color(
                group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
            const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
            const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
            const Shaped &shaped = shape(opt, textRect.width());
            const QRect placed = QStyle::alignedRect(opt.direction, opt.displayAlignment & Qt::AlignVertical_Mask,
                                                     QSize(textRect.width(), qCeil(shaped.height)), textRect);
            const QPointF origin(textRect.x(), placed.y());
            for (const QGlyphRun &run : shaped.runs)
                painter->drawGlyphRun(origin, run);
        }
        painter->restore();
    }

private:
    // A text laid out on one line of a width, elided where longer: its glyphs and the line's
    // height. The same texts come back in many cells (dates, kinds, names) and at every paint.
    struct Shaped {
        QList<QGlyphRun> runs;
        qreal height = 0;
    };
    struct Key {
        QString text;
        int width;
        int alignment;
        int elide;
        bool operator==(const Key &other) const
        {
            return width == other.width && alignment == other.alignment && elide == other.elide && text == other.text;
        }
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.width, key.alignment, key.elide);
        }
    };

    const Shaped &shape(const QStyleOptionViewItem &opt, int width) const
    {
        if (opt.font != m_font || m_shaped.size() > 20000) {
            m_shaped.clear();
            m_font = opt.font;
        }
        const Key key{opt.text, width, int(opt.displayAlignment), int(opt.textElideMode)};
        auto found = m_shaped.constFind(key);
        if (found != m_shaped.constEnd())
            return *found;
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(opt.direction);
        textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
        QTextLayout layout(opt.text, opt.font);
        layout.setTextOption(textOption);
        const QTextLine line = layoutLine(layout, width);
        Shaped shaped;
        shaped.height = line.height(); // placed by the whole text's height, elided or not
        if (line.naturalTextWidth() > width) {
            layout.setText(QFontMetrics(opt.font).elidedText(opt.text, opt.textElideMode, width));
            layoutLine(layout, width);
        }
        shaped.runs = layout.glyphRuns();
        return *m_shaped.insert(key, shaped);
    }

    static QTextLine layoutLine(QTextLayout &layout, int width)
    {
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        return line;
    }

    mutable QHash<Key, Shaped> m_shaped;
    mutable QFont m_font;
};

} // namespace

// A model of rows alone: the row heading made ready counts its rows from it until it is taken.
class TDBGrid::RowsOnly : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &, int) const override { return QVariant(); }
    void grow(int rows)
    {
        beginInsertRows(QModelIndex(), m_rows, m_rows + rows - 1);
        m_rows += rows;
        endInsertRows();
    }
    int rows() const { return m_rows; }

private:
    int m_rows = 0;
};

TDBGrid::TDBGrid(QWidget *parent) : QTableView(parent), m_proxy(new TSortProxy(this))
{
    // Before the views' own handling of a new result set: a row heading made ready for it takes
    // the place of the grid's own, which then never makes an entry for each of its rows.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &TDBGrid::takeReadyHeading);
    setModel(m_proxy);
    setItemDelegate(new TGridCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGrid::headingClicked);
    connect(m_proxy, &TSortProxy::sortApplied, this, [this] {
        const QList<TSortKey> &keys = m_proxy->sortColumns();
        if (keys.size() == 1)
            showSortMark(keys.first().column, keys.first().order);
    });
    // The table view repaints resized columns from a timer of its own, that is after the next
    // paint: a new result set, which sets every width again, was painted twice. Resized columns
    // are marked for painting at once instead (with the layout the next paint comes after).
    QObject::disconnect(horizontalHeader(), SIGNAL(sectionResized(int, int, int)), this, nullptr);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        viewport()->update();
        scheduleDelayedItemsLayout();
    });
    // A new result set brings new columns: no sort mark, no moves, default widths.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] {
        QHeaderView *header = horizontalHeader();
        header->setSortIndicatorShown(false);
        m_mark = TSortKey();
        for (int logical = 0; logical < header->count(); ++logical) {
            if (header->visualIndex(logical) != logical)
                header->moveSection(header->visualIndex(logical), logical);
            header->resizeSection(logical, header->defaultSectionSize());
        }
        m_fresh = true;
        showFirstRow();
    });
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, [this] {
        if (m_fresh)
            showFirstRow();
    });
}

void TDBGrid::expectRows(qint64 rows)
{
    // (A heading of more rows than this would be mostly memory taken long before it is needed.)
    constexpr qint64 kMostRowsMadeReady = qint64(1) << 26;
    if (rows < kRowsMadeReady || rows > kMostRowsMadeReady || m_fixed) {
        dropReadyHeading();
        return;
    }
    if (m_ready && m_readyRows->rows() > rows)
        dropReadyHeading();
    const bool growing = m_ready && m_readyRows->rows() < m_readyTarget;
    m_readyTarget = int(rows);
    if (!m_ready) {
        m_readyRows = new RowsOnly(this);
        m_ready = new QHeaderView(Qt::Vertical, this);
        m_ready->hide();
        m_ready->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        m_ready->setModel(m_readyRows);
    }
    if (!growing)
        QTimer::singleShot(0, this, &TDBGrid::makeReadyHeadingGrow);
}

void TDBGrid::makeReadyHeadingGrow()
{
    if (!m_ready)
        return;
    const int have = m_readyRows->rows();
    if (have >= m_readyTarget)
        return;
    // The first slice takes room of its own from the system (the C library serves less than 32 MB
    // from its heap, where a heading grown a slice at a time would leave the room it grew out of
    // held by the process): its 2^21 entries of 8 bytes and the list's rounding up make 32 MB.
    constexpr int kFirstSlice = 1 << 21;
    m_readyRows->grow(qMin(have == 0 ? kFirstSlice : kRowsPerSlice, m_readyTarget - have));
    if (m_readyRows->rows() < m_readyTarget)
        QTimer::singleShot(0, this, &TDBGrid::makeReadyHeadingGrow);
}

void TDBGrid::takeReadyHeading()
{
    if (!m_ready)
        return;
    const TGridModel *source = m_proxy->gridModel();
    const TPendingRows *pending = source ? source->pendingRows() : nullptr;
    // The first rows again (a write put into them): the rest is still to come.
    if (pending && pending->isFirstRows())
        return;
    // A few rows more than it holds (added meanwhile) are made when it is taken, mostly in the room
    // it has already.
    const int rows = m_proxy->rowCount();
    const int ready = m_readyRows->rows();
    if (m_fixed || rows > ready + ready / 64 || rows < ready - ready / 8 || rows < kRowsMadeReady) {
        dropReadyHeading();
        return;
    }
    QHeaderView *heading = std::exchange(m_ready, nullptr);
    RowsOnly *counted = std::exchange(m_readyRows, nullptr);
    const bool shown = !verticalHeader()->isHidden();
    // Its rows beyond the result's go (the room they took stays with it).
    heading->setModel(m_proxy);
    heading->setSelectionModel(selectionModel());
    setVerticalHeader(heading); // (the grid's own heading goes)
    heading->setVisible(shown);
    counted->deleteLater();
    ++m_readyTaken;
}

void TDBGrid::dropReadyHeading()
{
    if (m_ready)
        m_ready->deleteLater();
    if (m_readyRows)
        m_readyRows->deleteLater();
    m_ready = nullptr;
    m_readyRows = nullptr;
    m_readyTarget = 0;
}

void TDBGrid::showFirstRow()
{
    if (m_proxy->rowCount() == 0)
        return;
    m_placing = true;
    setCurrentIndex(m_proxy->index(0, 0)); // the whole row highlighted with it
    m_placing = false;
    scrollToTop();
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (!m_placing)
        m_fresh = false;
}

void TDBGrid::setRepaintEnabled(bool enabled)
{
    if (enabled)
        executeDelayedItemsLayout();
}

void TDBGrid::setDataSource(TGridModel *source)
{
    if (TGridModel *before = dataSource())
        disconnect(before, &QAbstractItemModel::dataChanged, this, &TDBGrid::widenNumberColumns);
    m_proxy->setGridModel(source);
    // Rows changed in place may hold longer amounts.
    if (source)
        connect(source, &QAbstractItemModel::dataChanged, this, &TDBGrid::widenNumberColumns, Qt::UniqueConnection);
}

int TDBGrid::numberColumnWidth(int column) const
{
    const TGridModel *source = dataSource();
    if (!source)
        return 0;
    const qreal text = source->widestNumberWidth(column, QFontMetricsF(font()));
    if (text <= 0)
        return 0;
    // The cell's text margins on both sides (as the cells are painted) and the grid line.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return qCeil(text) + 2 * margin + 2;
}

void TDBGrid::widenNumberColumn(int column)
{
    const int needed = numberColumnWidth(column);
    if (needed > columnWidth(column))
        setColumnWidth(column, needed);
}

void TDBGrid::widenNumberColumns(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    const TGridModel *source = dataSource();
    for (int c = topLeft.column(); source && c <= bottomRight.column(); ++c)
        if (!source->displayFormat(c).isEmpty())
            widenNumberColumn(c);
}

TGridModel *TDBGrid::dataSource() const
{
    return m_proxy->gridModel();
}

int TDBGrid::fieldCount() const
{
    return dataSource() ? dataSource()->columnCount() : 0;
}

QString TDBGrid::fieldName(int column) const
{
    return dataSource() ? dataSource()->fieldName(column) : QString();
}

int TDBGrid::fieldColumn(const QString &name) const
{
    return dataSource() ? dataSource()->fieldColumn(name) : -1;
}

int TDBGrid::currentSourceRow() const
{
    const QModelIndex current = currentIndex();
    if (m_proxy->rowCount() == 0 || !current.isValid() || !selectionModel()->isSelected(current))
        return -1;
    return m_proxy->sourceRow(current.row());
}

void TDBGrid::setCurrentShownRow(int row)
{
    setCurrentIndex(m_proxy->index(row, 0));
}

void TDBGrid::setColumnHeading(int column, const QString &heading)
{
    if (dataSource())
        dataSource()->setHeading(column, heading);
}

void TDBGrid::setColumnDisplayFormat(int column, const QString &pattern)
{
    // The model tells the grid of the column's new texts (widenNumberColumns).
    if (dataSource())
        dataSource()->setDisplayFormat(column, pattern);
}

void TDBGrid::moveColumnTo(int column, int position)
{
    QHeaderView *header = horizontalHeader();
    if (column < 0 || column >= header->count() || position < 0 || position >= header->count())
        return;
    header->moveSection(header->visualIndex(column), position);
    syncFixedColumns();
}

QList<int> TDBGrid::displayOrder() const
{
    QList<int> order;
    const QHeaderView *header = horizontalHeader();
    for (int v = 0; v < header->count(); ++v)
        order << header->logicalIndex(v);
    return order;
}

void TDBGrid::setCellColorCallback(TCellColorFunc callback)
{
    m_proxy->setCellColorCallback(std::move(callback));
}

QStringList TDBGrid::shownHeadings() const
{
    QStringList headings;
    for (int column : displayOrder())
        headings << m_proxy->headerData(column, Qt::Horizontal).toString();
    return headings;
}

QStringList TDBGrid::shownRows(const QString &separator) const
{
    QStringList rows;
    const QList<int> order = displayOrder();
    for (int r = 0; r < m_proxy->rowCount(); ++r) {
        QStringList cells;
        for (int column : order)
            cells << m_proxy->index(r, column).data().toString();
        rows << cells.join(separator);
    }
    return rows;
}

void TDBGrid::headingClicked(int column)
{
    const QList<TSortKey> &keys = m_proxy->sortColumns();
    Qt::SortOrder order = Qt::AscendingOrder;
    if (keys.size() == 1 && keys.first().column == column && keys.first().order == Qt::AscendingOrder)
        order = Qt::DescendingOrder;
    m_proxy->sort(column, order);
    // An order worked out on a thread is marked once it is shown (sortApplied); the mark of the
    // order on show stays meanwhile.
    if (!m_proxy->isSorting())
        showSortMark(column, order);
    else
        showMarkAgain();
}

void TDBGrid::showMarkAgain()
{
    for (QTableView *view : {static_cast<QTableView *>(this), static_cast<QTableView *>(m_fixed)}) {
        if (!view)
            continue;
        if (m_mark.column >= 0)
            view->horizontalHeader()->setSortIndicator(m_mark.column, m_mark.order);
        view->horizontalHeader()->setSortIndicatorShown(m_mark.column >= 0);
    }
}

void TDBGrid::showSortMark(int column, Qt::SortOrder order)
{
    m_mark = TSortKey{column, order};
    horizontalHeader()->setSortIndicator(column, order);
    horizontalHeader()->setSortIndicatorShown(true);
    if (m_fixed) {
        m_fixed->horizontalHeader()->setSortIndicator(column, order);
        m_fixed->horizontalHeader()->setSortIndicatorShown(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Fixed columns

void TDBGrid::setFixedColumns(int count)
{
    m_fixedCount = qMax(0, count);
    if (!m_fixed && m_fixedCount > 0) {
        m_fixed = new QTableView(this);
        m_fixed->setObjectName(QStringLiteral("fixedColumns"));
        m_fixed->setModel(m_proxy);
        m_fixed->setItemDelegate(itemDelegate());
        m_fixed->setSelectionModel(selectionModel());
        m_fixed->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_fixed->setSelectionMode(QAbstractItemView::SingleSelection);
        m_fixed->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_fixed->setFocusPolicy(Qt::NoFocus);
        m_fixed->setMouseTracking(true);
        m_fixed->setWordWrap(false);
        m_fixed->setFrameShape(QFrame::NoFrame);
        m_fixed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_fixed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_fixed->verticalHeader()->hide();
        m_fixed->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        m_fixed->horizontalHeader()->setSectionsClickable(true);
        m_fixed->horizontalHeader()->setSectionsMovable(false);
        m_fixed->horizontalHeader()->setHighlightSections(false);
        m_fixed->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        viewport()->stackUnder(m_fixed);
        connect(m_fixed->horizontalHeader(), &QHeaderView::sectionClicked, this, &TDBGrid::headingClicked);
        connect(m_fixed, &QAbstractItemView::doubleClicked, this, &QAbstractItemView::doubleClicked);
        connect(m_fixed, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
            setCurrentIndex(index);
            setFocus();
        });
        connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
            m_fixed->setColumnWidth(logical, size);
            placeFixedView();
        });
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_fixed->verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(m_fixed->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        // Connected after the grid's own reset handling, so it sees the default widths.
        connect(m_proxy, &QAbstractItemModel::modelReset, this, &TDBGrid::syncFixedColumns);
        connect(m_proxy, &QAbstractItemModel::layoutChanged, this,
                [this] { m_fixed->verticalScrollBar()->setValue(verticalScrollBar()->value()); });
    }
    if (!m_fixed)
        return;
    // Sideways scrolling by pixels, so that the fixed part never covers half a column.
    setHorizontalScrollMode(m_fixedCount > 0 ? QAbstractItemView::ScrollPerPixel : QAbstractItemView::ScrollPerItem);
    m_fixed->setVisible(m_fixedCount > 0);
    syncFixedColumns();
}

void TDBGrid::syncFixedColumns()
{
    if (!m_fixed || m_fixedCount == 0)
        return;
    const QHeaderView *header = horizontalHeader();
    QHeaderView *fixedHeader = m_fixed->horizontalHeader();
    for (int logical = 0; logical < header->count(); ++logical) {
        m_fixed->setColumnHidden(logical, header->visualIndex(logical) >= m_fixedCount);
        m_fixed->setColumnWidth(logical, header->sectionSize(logical));
    }
    for (int visual = 0; visual < qMin(m_fixedCount, header->count()); ++visual) {
        const int logical = header->logicalIndex(visual);
        fixedHeader->moveSection(fixedHeader->visualIndex(logical), visual);
    }
    fixedHeader->setSortIndicatorShown(header->isSortIndicatorShown());
    m_fixed->verticalScrollBar()->setValue(verticalScrollBar()->value());
    placeFixedView();
}

void TDBGrid::placeFixedView()
{
    if (!m_fixed || m_fixedCount == 0)
        return;
    const QHeaderView *header = horizontalHeader();
    int width = 0;
    for (int visual = 0; visual < qMin(m_fixedCount, header->count()); ++visual)
        width += header->sectionSize(header->logicalIndex(visual));
    m_fixed->horizontalHeader()->setFixedHeight(header->height());
    m_fixed->setGeometry(frameWidth(), frameWidth(), width, header->height() + viewport()->height());
}

void TDBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    placeFixedView();
}

QModelIndex TDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
    // Moving left onto a column under the fixed part brings it out from under it.
    if (m_fixedCount > 0 && cursorAction == MoveLeft && next.isValid()
        && horizontalHeader()->visualIndex(next.column()) >= m_fixedCount) {
        const int left = visualRect(next).left();
        if (left < m_fixed->width())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left - m_fixed->width());
    }
    return next;
}

void TDBGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // A cell of a fixed column is always in sight sideways: scroll only up or down for it.
    if (m_fixedCount > 0 && index.isValid() && horizontalHeader()->visualIndex(index.column()) < m_fixedCount) {
        const int sideways = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(sideways);
        return;
    }
    QTableView::scrollTo(index, hint);
}
