#pragma once
// The key columns of an order of many rows (a table too large to hold, ordered on a thread),
// held compactly: each column keeps its distinct values once, as stored (null, whole number,
// floating number, text, bytes), and for each row only the number of its value among them. A
// column of a ledger holds few distinct values, so millions of rows cost four bytes a row and
// column.
//
// Filled one row after the other, every column of a row in order; then ordered once (takeOrder):
// the rows in the order TSortProxy::sortedRows gives rows holding the same values, to the row
// (the same comparison of values, the keys ascending or descending, rows equal on every key in
// row order). The storage of each column is let go of as soon as the order is made by it.
#include "platform/TSortProxy.h"

#include <QtGlobal>
#include <string>
#include <vector>

class TKeyColumns {
public:
    // `columns` columns; column `rowOrderColumn` (-1: none) holds values that ascend with the rows,
    // no two equal (the rowid of a table read in rowid order): its values are not kept, each row's
    // place stands for them.
    TKeyColumns(int columns, int rowOrderColumn);

    int columnCount() const { return int(m_columns.size()); }
    int rowCount() const { return m_rows; }
    int rowOrderColumn() const { return m_rowOrderColumn; }

    // ---- filling: one row after the other, every column of a row in order ----
    void appendNull();
    void appendInteger(qint64 v);
    void appendReal(double v);
    void appendText(const char *utf8, int bytes);
    void appendBlob(const void *data, int bytes);
    // Ends the row just filled; every column must have been appended.
    void endRow();
    // Room for `rows` rows (filled as they come: the room costs no memory until then), so that
    // the columns never grow by copies; rowsReserved() tells it.
    void reserve(size_t rows);
    size_t rowsReserved() const { return m_reserved; }
    // Appends the rows of `part` (the same columns, the rows that follow these), letting go of it.
    void appendRowsOf(TKeyColumns &part);

    // The rows (their numbers, from 0) in the order of `keys` (columns of these; a key on another
    // column is left out); none where the row order column held anything but whole numbers
    // ascending with the rows. Lets go of every column: the rows are no longer held afterwards.
    std::vector<int> takeOrder(const QList<TSortKey> &keys);

    // Bytes held.
    size_t memoryUsed() const;

private:
    struct Column {
        // The value number of each row, in pieces (a piece for each part of the rows read apart,
        // appendRowsOf), the rows of each piece after those of the one before.
        std::vector<std::vector<quint32>> valueOfRow;
        size_t rowsHeld() const;
        // The value numbers of every row in one piece.
        const std::vector<quint32> &whole();
        // The distinct values: their kind (TRowSet::CellType), their number's bits or where their
        // bytes begin, the length of their bytes.
        std::vector<quint8> types;
        std::vector<quint64> bits;
        std::vector<quint32> lengths;
        std::string bytes;
        // Open addressing over the distinct values (their number + 1; 0: a free slot).
        std::vector<quint32> places;
        bool largeIntegers = false; // beyond 2^53 either way
        bool reals = false;
        // The value number of a value, added where it is new.
        quint32 valueOf(quint8 type, quint64 bits, const char *data, quint32 length);
        bool sameValue(quint32 v, quint8 type, quint64 bits, const char *data, quint32 length) const;
        int compare(quint32 a, quint32 b) const;
        void grow();
        // The rank of each distinct value in ascending order (values comparing equal share one),
        // reversed where `descending`; `count` gets the number of ranks.
        std::vector<quint32> ranks(bool descending, quint32 *count) const;
    };
    void append(quint8 type, quint64 bits, const char *data, quint32 length);
    // The order as TSortProxy::sortedRows gives it for rows holding these values, by the rows
    // themselves (for values its comparison does not order consistently).
    std::vector<int> orderOfRows(const QList<TSortKey> &keys);

    std::vector<Column> m_columns;
    int m_rowOrderColumn = -1;
    int m_filling = 0; // the column appended next
    int m_rows = 0;
    size_t m_reserved = 0;
    qint64 m_firstInRowOrder = 0;
    qint64 m_lastInRowOrder = 0;
    bool m_rowOrderKept = true; // the row order column holds whole numbers ascending with the rows
};
