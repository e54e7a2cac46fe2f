#pragma once
// The rows of one result set, held in memory after the statement that produced them has
// been read to its end and finalized. Values keep their stored kind (null, integer,
// floating, text, bytes); texts are kept as UTF-8 in one block, so a large ledger costs
// little memory and is compared without conversion.
//
// Row sets are filled once and then only read; they are shared between the query that
// made them and the grid model that shows them (std::shared_ptr<const TRowSet>).
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class TRowSet {
public:
    enum CellType : quint8 { Null, Integer, Real, Text, Blob };

    explicit TRowSet(const QStringList &columnNames);

    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    const QStringList &columnNames() const { return m_names; }
    // Index of the column named exactly `name` (letter case counts), -1 when none.
    int columnIndex(const QString &name) const;

    // ---- filling: one row after the other, every column of a row in order ----
    // Storage grows in chunks (4096 rows of cells, texts in blocks of up to 4 MB): filling never
    // copies what is already held. reserve() only sizes the lists of chunks.
    void reserve(int rows, qsizetype textBytes = 0);
    void appendNull() { newCell(Null).i = 0; }
    void appendInteger(qint64 v) { newCell(Integer).i = v; }
    void appendReal(double v) { newCell(Real).d = v; }
    void appendText(const char *utf8, int bytes) { appendBytes(Text, utf8, bytes); }
    void appendBlob(const void *data, int bytes) { appendBytes(Blob, data, bytes); }
    // Ends the row just filled; every column must have been appended.
    void endRow() { ++m_rows; }
    // Replaces one cell of a filled row set (a copy being prepared for showing) by a number.
    void setReal(int row, int column, double v)
    {
        const size_t n = cellIndex(row, column);
        m_types[n / kChunkCells(m_columns)][n % kChunkCells(m_columns)] = Real;
        value(n).d = v;
    }
    // Appends a copy of one row of another row set with the same columns.
    void appendRowOf(const TRowSet &other, int row);

    // ---- copies that differ in one row ----
    // The copy shares every chunk of cells and every text block with this row set except the
    // chunk it changes, so it costs a few thousand cells whatever the number of rows. Both return
    // nullptr when `other` has other columns (or the copy cannot be made; read the rows anew).
    // This row set with row `row` replaced by row `otherRow` of `other`.
    std::shared_ptr<TRowSet> withRowReplaced(int row, const TRowSet &other, int otherRow) const;
    // This row set with row `otherRow` of `other` appended.
    std::shared_ptr<TRowSet> withRowAppended(const TRowSet &other, int otherRow) const;

    // ---- reading ----
    CellType type(int row, int column) const { return typeAt(pos(row, column)); }
    bool isNull(int row, int column) const { return type(row, column) == Null; }
    // The value as a QVariant: null (std::nullptr_t), qlonglong, double, QString or QByteArray.
    QVariant value(int row, int column) const;
    // The number of an Integer or a Real cell as stored (no conversion: read the type first).
    qint64 integer(int row, int column) const { return value(pos(row, column)).i; }
    double real(int row, int column) const { return value(pos(row, column)).d; }
    // The value by the one text rule (ValueToText).
    QString text(int row, int column) const;
    // UTF-8 bytes of a text or blob cell (empty for other kinds).
    QByteArrayView bytes(int row, int column) const;
    // The cell as a number: numeric cells, and texts that are number texts.
    bool toNumber(int row, int column, double *value) const;
    // Orders two rows on one column as SQLite does: null < numbers < texts < blobs;
    // numbers by value, texts and blobs byte by byte. Returns <0, 0 or >0.
    int compare(int rowA, int rowB, int column) const;
    // One cell as compare orders it: its type, its number (whole or floating) or its bytes.
    struct Cell {
        CellType type;
        qint64 integer;
        double real;
        const char *data;
        quint32 length;
    };
    static int compareCells(const Cell &a, const Cell &b)
    {
        auto rank = [](CellType t) {
            switch (t) {
            case Null:
                return 0;
            case Integer:
            case Real:
                return 1;
            case Text:
                return 2;
            case Blob:
                return 3;
            }
            return 4;
        };
        const int ra = rank(a.type), rb = rank(b.type);
        if (ra != rb)
            return ra < rb ? -1 : 1;
        switch (ra) {
        case 0:
            return 0;
        case 1:
            if (a.type == Integer && b.type == Integer)
                return a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
            else {
                const double x = a.type == Integer ? double(a.integer) : a.real;
                const double y = b.type == Integer ? double(b.integer) : b.real;
                return x < y ? -1 : (x > y ? 1 : 0);
            }
        default: {
            const quint32 n = a.length < b.length ? a.length : b.length;
            const int r = n ? std::memcmp(a.data, b.data, n) : 0;
            if (r != 0)
                return r;
            return a.length < b.length ? -1 : (a.length > b.length ? 1 : 0);
        }
        }
    }

    // Bytes held, for the memory figures of the benchmark.
    qsizetype memoryUsed() const;

    // ---- where a row set comes from ----
    // Every row set (and every copy) has a number of its own, never used again in the process.
    quint64 serial() const { return m_identity.serial; }
    // A copy made by withRowReplaced or withRowAppended tells the row set it was made from and
    // the one row that differs, so that an order worked out on that row set can be carried over.
    enum DerivedKind : quint8 { NotDerived, RowReplaced, RowAppended };
    struct Derivation {
        quint64 base = 0; // serial of the row set copied
        int row = -1;     // the row replaced, or the new last row
        DerivedKind kind = NotDerived;
        // The replaced row as it was (one row), for what was worked out on the row set copied.
        std::shared_ptr<const TRowSet> before;
    };
    const Derivation &derivation() const { return m_identity.derivation; }

private:
    union Value {
        qint64 i;
        double d;
        struct {
            quint32 offset; // block << 22 | position in the block
            quint32 length;
        } s;
    };
    static constexpr int kChunkRows = 4096;
    static constexpr size_t kTextBlock = size_t(1) << 22;
    static constexpr size_t kChunkCells(int columns) { return size_t(kChunkRows) * size_t(columns > 0 ? columns : 1); }
    size_t cellIndex(int row, int column) const
    {
        // Chunks hold whole rows, so a row never straddles two chunks.
        return size_t(row) * size_t(m_columns) + size_t(column);
    }
    // Where a cell of a filled row is: its chunk and its place in the chunk (no division by the
    // chunk size, a power of two, for the reading that grids, sorts and exports do per cell).
    struct Pos {
        size_t chunk;
        size_t at;
    };
    Pos pos(int row, int column) const
    {
        const auto r = unsigned(row);
        return Pos{r / unsigned(kChunkRows), size_t(r % unsigned(kChunkRows)) * size_t(m_columns) + size_t(column)};
    }
    const Value &value(Pos p) const { return m_values[p.chunk][p.at]; }
    CellType typeAt(Pos p) const { return CellType(m_types[p.chunk][p.at]); }
    Value &value(size_t n) { return m_values[n / kChunkCells(m_columns)][n % kChunkCells(m_columns)]; }
    const Value &value(size_t n) const { return m_values[n / kChunkCells(m_columns)][n % kChunkCells(m_columns)]; }
    CellType typeAt(size_t n) const
    {
        return CellType(m_types[n / kChunkCells(m_columns)][n % kChunkCells(m_columns)]);
    }
    const char *textData(const Value &v) const
    {
        return m_text[v.s.offset >> 22]->data() + (v.s.offset & (kTextBlock - 1));
    }
    Value &newCell(CellType type)
    {
        const size_t per = kChunkCells(m_columns);
        const size_t at = m_cellCount % per;
        if (at == 0)
            addChunk();
        m_types.back()[at] = quint8(type);
        ++m_cellCount;
        return m_values.back()[at];
    }
    void addChunk();
    // The last chunk of cells and the last text block made this row set's own (copied when shared).
    void ownLastChunk();
    void ownLastTextBlock();
    void writeCell(size_t n, const TRowSet &other, int otherRow, int column);
    void appendBytes(CellType type, const void *data, int bytes);
    [[noreturn]] static void throwTooLarge();

    // A copy gets a number of its own and no derivation (the copying member sets it).
    struct Identity {
        quint64 serial;
        Derivation derivation;
        Identity();
        Identity(const Identity &);
        Identity &operator=(const Identity &);
    };
    Identity m_identity;
    QStringList m_names;
    int m_columns = 0;
    int m_rows = 0;
    size_t m_cellCount = 0;
    // Chunks and blocks may be shared with copies (withRow...); a row set only ever writes into
    // ones it owns alone.
    std::vector<std::shared_ptr<Value[]>> m_values;
    std::vector<std::shared_ptr<quint8[]>> m_types;
    std::vector<std::shared_ptr<std::string>> m_text;
};
