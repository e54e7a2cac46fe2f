#pragma once
// Read-only table model over a result set held in memory (TRowSet): the data source that
// links a query to a grid. The headings and display formats of its columns are set by
// field name after each opening (TMoney::SetupGridColumns); a new result set brings back
// the defaults: the field name as heading and no display format.
//
// Roles: Qt::DisplayRole is the text the grid shows (the display format for number
// columns, otherwise the one text rule); RawValueRole is the stored value itself.
#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

#include "platform/TNumberRange.h"

class QFontMetricsF;
class TPendingRows;
class TRowSet;

class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { RawValueRole = Qt::UserRole + 1 };

    explicit TGridModel(QObject *parent = nullptr);

    // Shows another result set (or none); a model reset.
    void setRows(std::shared_ptr<const TRowSet> rows);
    // Shows a result set not yet in memory (TPendingRows): its row count, column names and number
    // ranges are there at once, and each row is read with its page where it is looked at (data(),
    // value(), displayText(), rowHolding()); rows() and rowSet(), which give every row, wait for
    // them.
    void setPendingRows(std::shared_ptr<TPendingRows> pending);
    TPendingRows *pendingRows() const { return m_pending.get(); }
    // Waits for rows still being read (nothing when none are).
    void waitForRows() const;
    // The rows that hold row `row` and its row number among them, without waiting for the whole
    // rows (null when there is no such row or it cannot be read).
    const TRowSet *rowHolding(int row, int *local) const;
    // The source rows `rows` in that order as one row set, where the rows are not all in memory:
    // read by their ids in a few statements (TPendingRows::rowsAt), not a page for each. Null where
    // the rows on show are in memory (read them through data()) or cannot be given so.
    std::shared_ptr<const TRowSet> pendingRowsAt(const std::vector<int> &rows) const;
    // The text a cell of such rows shows (as data() shows it).
    QString textOf(const TRowSet &rows, int row, int column) const { return cellText(rows, row, column); }
    // Shows rows of the same columns and row count in place of the ones on show (values worked
    // out into an open list), keeping headings and display formats; any other rows are a new
    // result set (setRows).
    void replaceRows(std::shared_ptr<const TRowSet> rows);
    std::shared_ptr<const TRowSet> rows() const
    {
        waitForRows();
        return m_rows;
    }
    const TRowSet *rowSet() const
    {
        waitForRows();
        return m_rows.get();
    }

    QString fieldName(int column) const;
    // Column whose field name is exactly `name`, -1 when none.
    int fieldColumn(const QString &name) const;
    // The stored value (null as std::nullptr_t) and the shown text of a cell.
    QVariant value(int row, int column) const;
    QString displayText(int row, int column) const;

    void setHeading(int column, const QString &heading);
    QString heading(int column) const;
    // A column with a display format is a number column (FormatFloatPattern).
    void setDisplayFormat(int column, const QString &pattern);
    QString displayFormat(int column) const;
    // The width that every text of a number column needs in a font: its largest and its
    // smallest value formatted, each digit as wide as the font's widest digit (0 for a column
    // without a display format).
    qreal widestNumberWidth(int column, const QFontMetricsF &metrics) const;
    // The smallest and the largest number of a column (numbers and number texts); false when the
    // column holds none. Worked out once per result set and column: a copy of the rows shown
    // before that differs in one row (TRowSet::derivation) gets it from theirs without reading
    // every row.
    bool numberRange(int column, double *least, double *most) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // The pending rows are here and shown in their place (sent before anything reads them).
    void pendingRowsArrived(TPendingRows *pending);
    // The table of the pending rows on show has changed since their ids were read: rows not yet
    // read are not shown beside them, and whoever shows them reads the table anew.
    void rowsOutdated();

private:
    void showRows(std::shared_ptr<const TRowSet> rows, std::shared_ptr<TPendingRows> pending);
    void takeArrivedRows(TPendingRows *pending);
    QVariant cellData(const TRowSet &rows, int row, int column, int role) const;
    QString cellText(const TRowSet &rows, int row, int column) const;

    // A column's range over one row set (by its serial).
    struct NumberRange : TNumberRange {
        quint64 serial = 0;
    };
    bool rangeFromDerivation(int column, NumberRange *range) const;

    std::shared_ptr<const TRowSet> m_rows;
    std::shared_ptr<TPendingRows> m_pending;
    QStringList m_columnNames; // of the rows on show, pending or not
    mutable std::vector<NumberRange> m_ranges; // newest last
    QStringList m_headings;
    QStringList m_formats;
};
