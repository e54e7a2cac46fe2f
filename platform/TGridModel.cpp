/*
 * Serves a result set to the views as a table, either complete (m_rows) or still being read
 * (m_pending); setting one drops the other. Cell reads go through rowHolding(), which hides the
 * difference, and then through cellText() or cellData(), which apply the column's format. When the
 * pending rows arrive, takeArrivedRows() switches to the complete set without a model reset.
 * Number ranges are kept in m_ranges by the row set's serial and the column, so that column widths
 * seldom need a full read.
 */
#include "platform/TGridModel.h"

#include "platform/FormatFloat.h"
#include "platform/TPendingRows.h"
#include "platform/TRowSet.h"

#include <QFontMetricsF>

TGridModel::TGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void TGridModel::setRows(std::shared_ptr<const TRowSet> rows)
{
    beginResetModel();
    showRows(std::move(rows), nullptr);
    endResetModel();
}

void TGridModel::setPendingRows(std::shared_ptr<TPendingRows> pending)
{
    beginResetModel();
    showRows(nullptr, std::move(pending));
    endResetModel();
}

// Callers wrap this in a model reset and pass at most one of the two sources.
void TGridModel::showRows(std::shared_ptr<const TRowSet> rows, std::shared_ptr<TPendingRows> pending)
{
    // Others may keep the old pending object alive, so its signals must be cut off here.
    if (m_pending)
        disconnect(m_pending.get(), nullptr, this, nullptr);
    m_rows = std::move(rows);
    m_pending = std::move(pending);
    if (m_pending) {
        connect(m_pending.get(), &TPendingRows::rowsArrived, this, &TGridModel::takeArrivedRows);
        // Rows not read while the file was held are painted again once they may be read.
        connect(m_pending.get(), &TPendingRows::pagesReadable, this, [this](TPendingRows *p) {
            if (p == m_pending.get() && rowCount() > 0 && columnCount() > 0)
                Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        });
        connect(m_pending.get(), &TPendingRows::outdated, this, [this](TPendingRows *p) {
            if (p == m_pending.get())
                Q_EMIT rowsOutdated();
        });
        m_columnNames = m_pending->columnNames();
    } else {
        m_columnNames = m_rows ? m_rows->columnNames() : QStringList();
    }
    m_headings = m_columnNames;
    // Holds one entry per column, possibly empty; cellText() indexes it without a check of its
    // own.
    m_formats = QStringList();
    for (int i = 0; i < m_columnNames.size(); ++i)
        m_formats << QString();
}

// Although const, this can change the model: takeArrivedRows() replaces m_rows and empties
// m_pending. Read m_rows after the call, not before.
void TGridModel::waitForRows() const
{
    if (m_pending)
        m_pending->arrival(); // takeArrivedRows() has taken them when this returns
}

void TGridModel::takeArrivedRows(TPendingRows *pending)
{
    if (pending != m_pending.get())
        return;
    // The pending object stays alive until everything showing it has taken the rows.
    const std::shared_ptr<TPendingRows> keep = m_pending;
    disconnect(pending, nullptr, this, nullptr);
    const TPendingRows::Arrival &arrival = pending->arrival();
    m_rows = arrival.rows;
    // The ranges worked out with the reading: a copy of these rows that differs in one row gets
    // its own from them.
    for (const TPendingRows::NumberRange &r : arrival.ranges) {
        if (!m_rows)
            break;
        NumberRange range;
        static_cast<TNumberRange &>(range) = r;
        range.serial = m_rows->serial();
        m_ranges.push_back(range);
    }
    // Several ranges may have been added at once, hence a loop; the oldest go first.
    while (m_ranges.size() > 16)
        m_ranges.erase(m_ranges.begin());
    // Done before the signal, so that its listeners already see the complete rows.
    m_pending.reset();
    Q_EMIT pendingRowsArrived(pending);
    // Rows shown empty while the file was held are painted again (this may run inside a paint).
    if (pending->rowsMissed() && m_rows)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (rowCount() > 0 && columnCount() > 0)
                    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
            },
            Qt::QueuedConnection);
}

// Finds the row set that holds a row and the row's number within that set, which callers must use
// instead of the model's row. Null means there is nothing to read. The model keeps ownership, so
// the pointer must not outlive a change of rows.
const TRowSet *TGridModel::rowHolding(int row, int *local) const
{
    if (m_pending)
        return m_pending->rowHolding(row, local);
    if (!m_rows || row < 0 || row >= m_rows->rowCount())
        return nullptr;
    *local = row;
    return m_rows.get();
}

std::shared_ptr<const TRowSet> TGridModel::pendingRowsAt(const std::vector<int> &rows) const
{
    return m_pending ? m_pending->rowsAt(rows) : nullptr;
}

void TGridModel::replaceRows(std::shared_ptr<const TRowSet> rows)
{
    // With the same columns and row count the rows are swapped without a reset, so headings,
    // formats and the views' selection survive. Any other case, including null rows, starts afresh
    // through setRows().
    if (m_pending || !m_rows || !rows || rows->columnNames() != m_rows->columnNames()
        || rows->rowCount() != m_rows->rowCount()) {
        setRows(std::move(rows));
        return;
    }
    m_rows = std::move(rows);
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QString TGridModel::fieldName(int column) const
{
    return column >= 0 && column < m_columnNames.size() ? m_columnNames.at(column) : QString();
}

int TGridModel::fieldColumn(const QString &name) const
{
    // The match is exact and case-sensitive; of two columns with the same name, the first is
    // found.
    return int(m_columnNames.indexOf(name));
}

QVariant TGridModel::value(int row, int column) const
{
    int local = 0;
    const TRowSet *rows = rowHolding(row, &local);
    if (!rows || column < 0 || column >= rows->columnCount())
        return QVariant();
    return rows->value(local, column);
}

// Works out the range of a set that differs from an earlier one in a single row, without reading
// the column. It needs m_rows to be set, which numberRange() has checked. After false the contents
// of *range are of no use, and the caller overwrites the numbers.
bool TGridModel::rangeFromDerivation(int column, NumberRange *range) const
{
    const TRowSet::Derivation &d = m_rows->derivation();
    if (d.kind == TRowSet::NotDerived || d.row < 0 || d.row >= m_rows->rowCount())
        return false;
    const NumberRange *base = nullptr;
    for (const NumberRange &r : m_ranges)
        if (r.serial == d.base && r.column == column)
            base = &r;
    if (!base)
        return false;
    *range = *base;
    if (d.kind == TRowSet::RowReplaced) {
        if (!d.before || d.before->rowCount() != 1 || d.before->columnCount() != m_rows->columnCount())
            return false;
        // The replaced row's number leaves the range; where it was the only row holding the
        // smallest or the largest number, the new extreme is not known without reading.
        double old = 0;
        if (d.before->toNumber(0, column, &old)) {
            // With 3, 3 and 9 in the column, replacing one 3 keeps the least at 3 with one row
            // left. Replacing the 9 gives up, since the next largest number is unknown.
            if ((old == range->least && range->leastRows <= 1) || (old == range->most && range->mostRows <= 1))
                return false;
            range->leastRows -= old == range->least;
            range->mostRows -= old == range->most;
        }
    }
    double number = 0;
    if (m_rows->toNumber(d.row, column, &number))
        range->add(number);
    return true;
}

// Tries the cheapest source first: the pending rows' own answer, then a kept range, then one
// derived from an earlier set, and last a read of the whole column. When it returns false there
// are no numbers, and *least and *most must not be used.
bool TGridModel::numberRange(int column, double *least, double *most) const
{
    bool any = false;
    if (m_pending && m_pending->numberRange(column, &any, least, most))
        return any;
    // Reached when the pending rows cannot answer yet; from here on the complete set is needed.
    waitForRows();
    if (!m_rows || column < 0 || column >= m_rows->columnCount())
        return false;
    const quint64 serial = m_rows->serial();
    for (const NumberRange &r : m_ranges) {
        if (r.serial == serial && r.column == column) {
            *least = r.least;
            *most = r.most;
            return r.any;
        }
    }
    NumberRange range;
    if (!rangeFromDerivation(column, &range))
        static_cast<TNumberRange &>(range) = TNumberRange::Of(*m_rows, column);
    range.serial = serial;
    range.column = column;
    m_ranges.push_back(range);
    if (m_ranges.size() > 16)
        m_ranges.erase(m_ranges.begin());
    *least = range.least;
    *most = range.most;
    return range.any;
}

// Measures just the smallest and the largest number instead of formatting the whole column; both
// count because a minus sign can make the smaller one longer. Gives 0 without a format or without
// numbers.
qreal TGridModel::widestNumberWidth(int column, const QFontMetricsF &metrics) const
{
    const QString format = displayFormat(column);
    double least = 0, most = 0;
    if (format.isEmpty() || !numberRange(column, &least, &most))
        return 0;
    qreal digit = 0;
    QChar widestDigit = QLatin1Char('0');
    for (char d = '0'; d <= '9'; ++d) {
        const qreal w = metrics.horizontalAdvance(QLatin1Char(d));
        if (w > digit) {
            digit = w;
            widestDigit = QLatin1Char(d);
        }
    }
    qreal widest = 0;
    for (double value : {least, most}) {
        QString text = FormatFloatPattern(value, format);
        // Digits may differ in width, so each is replaced by the widest: if that is 8, "1,110.00"
        // is measured as "8,888.88". Signs and separators stay as they are.
        for (QChar &c : text)
            if (c.isDigit())
                c = widestDigit;
        widest = qMax(widest, metrics.horizontalAdvance(text));
    }
    return widest;
}

QString TGridModel::displayText(int row, int column) const
{
    int local = 0;
    const TRowSet *rows = rowHolding(row, &local);
    return rows ? cellText(*rows, local, column) : QString();
}

QString TGridModel::cellText(const TRowSet &rows, int row, int column) const
{
    if (column < 0 || column >= rows.columnCount())
        return QString();
    const QString &format = m_formats.at(column);
    if (!format.isEmpty()) {
        double number = 0;
        // A value that is no number, such as a null or plain text, falls through to its
        // unformatted text.
        if (rows.toNumber(row, column, &number))
            return FormatFloatPattern(number, format);
    }
    return rows.text(row, column);
}

void TGridModel::setHeading(int column, const QString &heading)
{
    if (column < 0 || column >= m_headings.size())
        return;
    m_headings[column] = heading;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

QString TGridModel::heading(int column) const
{
    return column >= 0 && column < m_headings.size() ? m_headings.at(column) : QString();
}

void TGridModel::setDisplayFormat(int column, const QString &pattern)
{
    if (column < 0 || column >= m_formats.size())
        return;
    m_formats[column] = pattern;
    // The whole column is announced, because a format changes the alignment as well as the text.
    // Without rows there is no valid index to announce.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column));
}

QString TGridModel::displayFormat(int column) const
{
    return column >= 0 && column < m_formats.size() ? m_formats.at(column) : QString();
}

int TGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    if (m_pending)
        return m_pending->rowCount();
    return m_rows ? m_rows->rowCount() : 0;
}

int TGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columnNames.size());
}

QVariant TGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Answered from the format alone, before any row is looked up, as are the roles refused below.
    if (role == Qt::TextAlignmentRole)
        return !m_formats.value(index.column()).isEmpty()
            ? QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter))
            : QVariant();
    if (role != Qt::DisplayRole && role != RawValueRole && role != Qt::EditRole)
        return QVariant();
    int local = 0;
    const TRowSet *rows = rowHolding(index.row(), &local);
    return rows ? cellData(*rows, local, index.column(), role) : QVariant();
}

// Gives a cell's data to a caller that already holds its row set. The alignment rule is the same
// as in data() and must be kept in step with it.
QVariant TGridModel::cellData(const TRowSet &rows, int row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return cellText(rows, row, column);
    case RawValueRole:
    case Qt::EditRole:
        if (column < 0 || column >= rows.columnCount())
            return QVariant();
        // The stored value, without the display format.
        return rows.value(row, column);
    case Qt::TextAlignmentRole:
        if (!m_formats.value(column).isEmpty())
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return heading(section);
    // Rows are numbered from 1 in the row heading.
    return section + 1;
}

Qt::ItemFlags TGridModel::flags(const QModelIndex &index) const
{
    // No editable flag is given, so views offer no editing.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
