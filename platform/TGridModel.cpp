#include "platform/TGridModel.h"

#include "platform/FormatFloat.h"
#include "platform/TRowSet.h"

#include <QFontMetricsF>

TGridModel::TGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void TGridModel::setRows(std::shared_ptr<const TRowSet> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    const int n = m_rows ? m_rows->columnCount() : 0;
    m_headings = m_rows ? m_rows->columnNames() : QStringList();
    m_formats = QStringList();
    for (int i = 0; i < n; ++i)
        m_formats << QString();
    endResetModel();
}

void TGridModel::replaceRows(std::shared_ptr<const TRowSet> rows)
{
    if (!m_rows || !rows || rows->columnNames() != m_rows->columnNames() || rows->rowCount() != m_rows->rowCount()) {
        setRows(std::move(rows));
        return;
    }
    m_rows = std::move(rows);
    if (rowCount() > 0 && columnCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QString TGridModel::fieldName(int column) const
{
    if (!m_rows || column < 0 || column >= m_rows->columnCount())
        return QString();
    return m_rows->columnNames().at(column);
}

int TGridModel::fieldColumn(const QString &name) const
{
    return m_rows ? m_rows->columnIndex(name) : -1;
}

QVariant TGridModel::value(int row, int column) const
{
    if (!m_rows || row < 0 || row >= m_rows->rowCount() || column < 0 || column >= m_rows->columnCount())
        return QVariant();
    return m_rows->value(row, column);
}

qreal TGridModel::widestNumberWidth(int column, const QFontMetricsF &metrics) const
{
    const QString format = displayFormat(column);
    if (format.isEmpty() || !m_rows || column < 0 || column >= m_rows->columnCount())
        return 0;
    bool any = false;
    double least = 0, most = 0;
    for (int r = 0; r < m_rows->rowCount(); ++r) {
        double number = 0;
        if (!m_rows->toNumber(r, column, &number))
            continue;
        least = any ? qMin(least, number) : number;
        most = any ? qMax(most, number) : number;
        any = true;
    }
    if (!any)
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
        for (QChar &c : text)
            if (c.isDigit())
                c = widestDigit;
        widest = qMax(widest, metrics.horizontalAdvance(text));
    }
    return widest;
}

QString TGridModel::displayText(int row, int column) const
{
    if (!m_rows || row < 0 || row >= m_rows->rowCount() || column < 0 || column >= m_rows->columnCount())
        return QString();
    const QString &format = m_formats.at(column);
    if (!format.isEmpty()) {
        double number = 0;
        if (m_rows->toNumber(row, column, &number))
            return FormatFloatPattern(number, format);
    }
    return m_rows->text(row, column);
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
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column));
}

QString TGridModel::displayFormat(int column) const
{
    return column >= 0 && column < m_formats.size() ? m_formats.at(column) : QString();
}

int TGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_rows ? 0 : m_rows->rowCount();
}

int TGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_rows ? 0 : m_rows->columnCount();
}

QVariant TGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_rows)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case RawValueRole:
    case Qt::EditRole:
        return value(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (!m_formats.value(index.column()).isEmpty())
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
    return section + 1;
}

Qt::ItemFlags TGridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}
