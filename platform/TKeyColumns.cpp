/*
 * Numbers the distinct values of each column as rows come in, and later sorts the rows by those
 * numbers instead of by the values. The append methods feed valueOf, which finds or adds a value
 * through a hash table; parts filled apart are joined by appendRowsOf, which translates their
 * numbers. takeOrder then compares distinct values only, turns them into ranks and runs one
 * counting sort per deciding key, or falls back to orderOfRows where the comparison gives no
 * consistent ranks. Rows must be complete before parts are joined, and the order can be taken
 * once, since it empties the columns.
 */
#include "platform/TKeyColumns.h"

#include "platform/TRowSet.h"

#include <algorithm>
#include <cstring>
#include <limits>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <numeric>
#include <stdexcept>
#include <string_view>

namespace {

// Slots are taken from the low bits of the hash, so the high bits have to reach them: floating
// numbers such as 1.0 and 2.0 differ in their high bits only and would otherwise all start at one
// slot.
quint64 Mixed(quint64 x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

quint64 HashOf(quint8 type, quint64 bits, const char *data, quint32 length)
{
    // For text and bytes the incoming bits are ignored: grow passes an offset there and valueOf's
    // callers pass 0, yet both must reach the same slot for the same content.
    if (type == TRowSet::Text || type == TRowSet::Blob)
        bits = std::hash<std::string_view>()(std::string_view(data, length));
    return Mixed(bits + type);
}

// Gives the memory the process has let go of back to the system: the parts of the rows read on
// threads of their own leave theirs with their threads' allocators, which keep it otherwise.
void ReturnFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Whole numbers beyond these are not all held exactly by a floating number.
constexpr qint64 kExactInDouble = qint64(1) << 53;

} // namespace

TKeyColumns::TKeyColumns(int columns, int rowOrderColumn)
    : m_columns(size_t(std::max(columns, 0))),
      m_rowOrderColumn(rowOrderColumn)
{}

// Sameness here is that of storage, kind and bits, not of the comparison: the whole number 1 and
// the floating 1.0 are kept as two values, and ranks decides whether they tie.
bool TKeyColumns::Column::sameValue(quint32 v, quint8 type, quint64 valueBits, const char *data, quint32 length) const
{
    if (types[v] != type)
        return false;
    if (type != TRowSet::Text && type != TRowSet::Blob)
        return bits[v] == valueBits;
    // The length is checked first, so memcmp stays within both texts, and an empty value may come
    // with a null pointer.
    return lengths[v] == length && (length == 0 || std::memcmp(bytes.data() + bits[v], data, length) == 0);
}

void TKeyColumns::Column::grow()
{
    // The size stays a power of two (64, 128, 256 and so on), which the mask needs to stand in for
    // a remainder.
    const size_t size = places.empty() ? 64 : places.size() * 2;
    places.assign(size, 0);
    const size_t mask = size - 1;
    for (quint32 v = 0; v < quint32(types.size()); ++v) {
        const bool hasBytes = types[v] == TRowSet::Text || types[v] == TRowSet::Blob;
        size_t at = HashOf(types[v], bits[v], hasBytes ? bytes.data() + bits[v] : nullptr, lengths[v]) & mask;
        // No comparison is needed while refilling: the values are known to be distinct, so the
        // next free slot will do.
        while (places[at] != 0)
            at = (at + 1) & mask;
        places[at] = v + 1;
    }
}

// Linear probing: the search starts at the hashed slot and goes on until it meets the value or a
// free slot, which is then where the new value belongs. Growing comes first because it moves the
// slots; with 64 places the table doubles once 32 values are held. The free half also guarantees
// that the search ends.
quint32 TKeyColumns::Column::valueOf(quint8 type, quint64 valueBits, const char *data, quint32 length)
{
    // At most half the places taken.
    if ((types.size() + 1) * 2 > places.size())
        grow();
    const size_t mask = places.size() - 1;
    size_t at = HashOf(type, valueBits, data, length) & mask;
    for (; places[at] != 0; at = (at + 1) & mask)
        if (sameValue(places[at] - 1, type, valueBits, data, length))
            return places[at] - 1;
    // A slot holds the number plus 1, which must fit in 32 bits and not wrap to 0, the mark of a
    // free slot.
    if (types.size() >= size_t(std::numeric_limits<quint32>::max() - 1))
        throw std::length_error("too many values");
    const auto v = quint32(types.size());
    types.push_back(type);
    if (type == TRowSet::Text || type == TRowSet::Blob) {
        // The offset is taken before the bytes are appended, so it points at the start of this
        // value.
        bits.push_back(bytes.size());
        if (length > 0)
            bytes.append(data, length);
    } else {
        bits.push_back(valueBits);
    }
    lengths.push_back(length);
    places[at] = v + 1;
    if (type == TRowSet::Real)
        reals = true;
    if (type == TRowSet::Integer) {
        const auto i = qint64(valueBits);
        // Remembered for takeOrder: large whole numbers and floating numbers in one column rule
        // out sorting by ranks.
        largeIntegers = largeIntegers || i > kExactInDouble || i < -kExactInDouble;
    }
    return v;
}

// Two distinct values in the order TRowSet::compare gives rows, by the same comparison of cells.
int TKeyColumns::Column::compare(quint32 a, quint32 b) const
{
    auto cell = [this](quint32 v) {
        const auto t = TRowSet::CellType(types[v]);
        TRowSet::Cell c{t, 0, 0.0, nullptr, 0};
        if (t == TRowSet::Integer)
            c.integer = qint64(bits[v]);
        else if (t == TRowSet::Real)
            std::memcpy(&c.real, &bits[v], sizeof c.real);
        else if (t == TRowSet::Text || t == TRowSet::Blob) {
            // Points into the column's own bytes, so the cell is good only until another value is
            // added.
            c.data = bytes.data() + bits[v];
            c.length = lengths[v];
        }
        return c;
    };
    return TRowSet::compareCells(cell(a), cell(b));
}

// Sorts the value numbers, then gives a new rank wherever a value differs from its neighbour. Four
// values of which the middle two compare equal get 0, 1, 1, 2 and a count of 3; descending turns
// them into 2, 1, 1, 0, so ties stay ties and rows equal on a key keep their order.
std::vector<quint32> TKeyColumns::Column::ranks(bool descending, quint32 *count) const
{
    const auto values = quint32(types.size());
    std::vector<quint32> byValue(values);
    std::iota(byValue.begin(), byValue.end(), 0u);
    std::sort(byValue.begin(), byValue.end(), [this](quint32 a, quint32 b) { return compare(a, b) < 0; });
    std::vector<quint32> rank(values);
    quint32 next = 0;
    for (quint32 i = 0; i < values; ++i) {
        if (i > 0 && compare(byValue[i - 1], byValue[i]) != 0)
            ++next;
        rank[byValue[i]] = next;
    }
    *count = values == 0 ? 0 : next + 1;
    if (descending)
        for (quint32 &r : rank)
            r = *count - 1 - r;
    return rank;
}

void TKeyColumns::append(quint8 type, quint64 bits, const char *data, quint32 length)
{
    // The column is known only by the count of appends since endRow, so a skipped column would
    // shift those after it.
    const int c = m_filling++;
    if (c == m_rowOrderColumn) {
        const auto v = qint64(bits);
        // One value out of order, equal to the last or not a whole number clears the flag for
        // good, and takeOrder then gives no order.
        m_rowOrderKept = m_rowOrderKept && type == TRowSet::Integer && (m_rows == 0 || v > m_lastInRowOrder);
        if (m_rows == 0)
            m_firstInRowOrder = v;
        m_lastInRowOrder = v;
        return;
    }
    if (c >= int(m_columns.size()))
        return;
    Column &column = m_columns[size_t(c)];
    const quint32 v = column.valueOf(type, bits, data, length);
    if (column.valueOfRow.empty())
        column.valueOfRow.emplace_back();
    // Goes to the last piece, which holds the latest rows.
    column.valueOfRow.back().push_back(v);
}

void TKeyColumns::appendNull()
{
    append(TRowSet::Null, 0, nullptr, 0);
}

void TKeyColumns::appendInteger(qint64 v)
{
    append(TRowSet::Integer, quint64(v), nullptr, 0);
}

void TKeyColumns::appendReal(double v)
{
    // The bits are copied, not converted, so the exact number comes back in compare and
    // orderOfRows.
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    append(TRowSet::Real, bits, nullptr, 0);
}

void TKeyColumns::appendText(const char *utf8, int bytes)
{
    append(TRowSet::Text, 0, utf8, quint32(std::max(bytes, 0)));
}

void TKeyColumns::appendBlob(const void *data, int bytes)
{
    append(TRowSet::Blob, 0, static_cast<const char *>(data), quint32(std::max(bytes, 0)));
}

void TKeyColumns::endRow()
{
    // Row numbers are handed out as int by takeOrder, so the count must fit in one.
    if (m_rows == std::numeric_limits<int>::max())
        throw std::length_error("too many rows");
    m_filling = 0;
    ++m_rows;
}

void TKeyColumns::reserve(size_t rows)
{
    m_reserved = rows;
    for (int c = 0; c < int(m_columns.size()); ++c) {
        Column &column = m_columns[size_t(c)];
        if (c == m_rowOrderColumn)
            continue;
        // The room is made in a piece of its own, even with no rows yet; appendRowsOf drops that
        // piece if it is still empty.
        if (column.valueOfRow.empty())
            column.valueOfRow.emplace_back();
        column.valueOfRow.back().reserve(column.valueOfRow.back().size() + rows);
    }
}

size_t TKeyColumns::Column::rowsHeld() const
{
    size_t rows = 0;
    for (const std::vector<quint32> &piece : valueOfRow)
        rows += piece.size();
    return rows;
}

// Needed where rows are looked up by number in any order, which separate pieces do not allow. A
// column without pieces gets one empty piece, so front() is valid.
const std::vector<quint32> &TKeyColumns::Column::whole()
{
    if (valueOfRow.size() != 1) {
        std::vector<quint32> all;
        all.reserve(rowsHeld());
        for (std::vector<quint32> &piece : valueOfRow) {
            all.insert(all.end(), piece.begin(), piece.end());
            std::vector<quint32>().swap(piece); // let go of each piece once copied
        }
        valueOfRow.clear();
        valueOfRow.push_back(std::move(all));
    }
    return valueOfRow.front();
}

void TKeyColumns::appendRowsOf(TKeyColumns &part)
{
    // Checked before anything is changed, so a refused part leaves both sides as they were. A
    // half-filled row on either side would put values in the wrong rows.
    if (part.m_columns.size() != m_columns.size() || part.m_rowOrderColumn != m_rowOrderColumn || m_filling != 0
        || part.m_filling != 0)
        throw std::invalid_argument("other columns");
    // Written as a subtraction because the sum itself could overflow.
    if (part.m_rows > std::numeric_limits<int>::max() - m_rows)
        throw std::length_error("too many rows");
    if (part.m_rows > 0) {
        // Each side ascends by itself; the first value of the part must also lie above the last
        // one here.
        m_rowOrderKept =
            m_rowOrderKept && part.m_rowOrderKept && (m_rows == 0 || part.m_firstInRowOrder > m_lastInRowOrder);
        if (m_rows == 0)
            m_firstInRowOrder = part.m_firstInRowOrder;
        m_lastInRowOrder = part.m_lastInRowOrder;
    }
    for (size_t c = 0; c < m_columns.size(); ++c) {
        Column &to = m_columns[c];
        Column &from = part.m_columns[c];
        // The number here of each of the part's values.
        std::vector<quint32> here(from.types.size());
        for (quint32 v = 0; v < quint32(from.types.size()); ++v) {
            const bool hasBytes = from.types[v] == TRowSet::Text || from.types[v] == TRowSet::Blob;
            // If this column has a as 0 and b as 1 and the part has b as 0 and a as 1, here
            // becomes 1, 0, and the part's rows 0, 1, 0 turn into 1, 0, 1.
            here[v] = to.valueOf(from.types[v], hasBytes ? 0 : from.bits[v],
                                 hasBytes ? from.bytes.data() + from.bits[v] : nullptr, from.lengths[v]);
        }
        // The part's rows renumbered in place, and taken as they are (in place of room made for
        // rows here, none filled).
        if (to.valueOfRow.size() == 1 && to.valueOfRow.front().empty())
            to.valueOfRow.clear();
        for (std::vector<quint32> &piece : from.valueOfRow) {
            for (quint32 &v : piece)
                v = here[v];
            to.valueOfRow.push_back(std::move(piece));
        }
        // Freed column by column, so the part's values and this column's copies of them are not
        // held together for the whole table.
        from = Column();
    }
    m_rows += part.m_rows;
    part.m_rows = 0;
}

std::vector<int> TKeyColumns::takeOrder(const QList<TSortKey> &keys)
{
    // Let go of every column however this ends.
    struct Dropped {
        std::vector<Column> &columns;
        ~Dropped()
        {
            // Swapping with an empty vector releases the storage, which clear() would keep. As a
            // destructor it also runs on the early returns and on exceptions.
            std::vector<Column>().swap(columns);
            ReturnFreedMemory();
        }
    } dropped{m_columns};
    ReturnFreedMemory(); // what the parts' threads let go of, before the order takes room
    if (!m_rowOrderKept)
        return {};
    const auto n = size_t(m_rows);
    // The keys that decide: a column after the same column decides nothing; the row order column
    // decides every tie (ascending: as the rows are anyway), so nothing after it does either.
    QList<TSortKey> known;
    std::vector<TSortKey> deciding;
    bool rowsDescending = false;
    bool byRows = false;
    for (const TSortKey &k : keys) {
        if (k.column < 0 || k.column >= int(m_columns.size()))
            continue;
        known << k;
        if (k.column == m_rowOrderColumn) {
            rowsDescending = k.order == Qt::DescendingOrder;
            // Later keys cannot matter: no two rows tie on this column.
            break;
        }
        if (std::any_of(deciding.begin(), deciding.end(), [&](const TSortKey &d) { return d.column == k.column; }))
            continue;
        deciding.push_back(k);
        const Column &c = m_columns[size_t(k.column)];
        // Ranks are counted per row, so a column without a value for each row cannot be sorted by.
        if (c.rowsHeld() != n)
            return {};
        byRows = byRows || (c.largeIntegers && c.reals);
    }
    // std::sort and shared ranks need a consistent comparison, so the rows themselves are sorted
    // here, with the keys as given.
    if (byRows)
        return orderOfRows(known);
    // One stable counting sort per key on the ranks of its values, the last key first; the first
    // one takes the rows in the order that decides last: their own, or the reverse.
    std::vector<int> order;
    // The last key goes first because each later pass is stable and keeps the earlier order among
    // its ties.
    for (auto k = deciding.crbegin(); k != deciding.crend(); ++k) {
        Column &c = m_columns[size_t(k->column)];
        quint32 count = 0;
        const std::vector<quint32> rank = c.ranks(k->order == Qt::DescendingOrder, &count);
        std::vector<quint32> start(size_t(count) + 1, 0);
        // Counting one place further on makes the sums below the first position of each rank. Rows
        // with ranks 1, 0, 1, 0 give 0, 2, 2, then 0, 2, 4; placing them in row order yields 1, 3,
        // 0, 2, and in reverse 3, 1, 2, 0.
        for (const std::vector<quint32> &piece : c.valueOfRow)
            for (const quint32 v : piece)
                ++start[size_t(rank[v]) + 1];
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        std::vector<int> sorted(n);
        // An empty order marks the first pass; reading piece by piece there spares the joined copy
        // that whole() would make.
        if (order.empty()) {
            // The rows in their own order (or the reverse), piece by piece.
            size_t r = rowsDescending ? n : 0;
            auto piece = [&](size_t i) -> const std::vector<quint32> & {
                return c.valueOfRow[rowsDescending ? c.valueOfRow.size() - 1 - i : i];
            };
            for (size_t i = 0; i < c.valueOfRow.size(); ++i) {
                const std::vector<quint32> &values = piece(i);
                if (rowsDescending) {
                    for (auto v = values.crbegin(); v != values.crend(); ++v)
                        sorted[start[rank[*v]]++] = int(--r);
                } else {
                    for (const quint32 v : values)
                        sorted[start[rank[v]]++] = int(r++);
                }
            }
        } else {
            const std::vector<quint32> &values = c.whole();
            // Rows are visited in the order made so far, and each takes the next place of its
            // rank, which keeps the sort stable.
            for (const int r : order)
                sorted[start[rank[values[size_t(r)]]]++] = r;
        }
        order.swap(sorted);
        c = Column(); // this column has done its part
    }
    // No key other than the row order column decided, so the rows stay as they are or are
    // reversed.
    if (order.empty() && n > 0) {
        order.resize(n);
        if (rowsDescending)
            std::iota(order.rbegin(), order.rend(), 0);
        else
            std::iota(order.begin(), order.end(), 0);
    }
    return order;
}

// Rebuilds full rows from the value numbers, so it takes far more memory than the ranks do. The
// columns keep their positions, so the keys apply unchanged.
std::vector<int> TKeyColumns::orderOfRows(const QList<TSortKey> &keys)
{
    QStringList names;
    for (size_t c = 0; c < m_columns.size(); ++c)
        names << QString::number(c);
    TRowSet rows(names);
    rows.reserve(m_rows);
    // The loop below reads the values by row number from the first piece.
    for (Column &c : m_columns)
        c.whole();
    for (int r = 0; r < m_rows; ++r) {
        for (size_t column = 0; column < m_columns.size(); ++column) {
            const Column &c = m_columns[column];
            if (int(column) == m_rowOrderColumn || c.valueOfRow.empty()
                || c.valueOfRow.front().size() != size_t(m_rows)) {
                // Values in the rows' order, no two equal, as the row order column's were (a
                // column not a key holds nothing).
                rows.appendInteger(r);
                continue;
            }
            const quint32 v = c.valueOfRow.front()[size_t(r)];
            switch (c.types[v]) {
            case TRowSet::Integer:
                rows.appendInteger(qint64(c.bits[v]));
                break;
            case TRowSet::Real: {
                double d = 0;
                std::memcpy(&d, &c.bits[v], sizeof d);
                rows.appendReal(d);
                break;
            }
            case TRowSet::Text:
                rows.appendText(c.bytes.data() + c.bits[v], int(c.lengths[v]));
                break;
            case TRowSet::Blob:
                rows.appendBlob(c.bytes.data() + c.bits[v], int(c.lengths[v]));
                break;
            default:
                rows.appendNull();
            }
        }
        rows.endRow();
    }
    return TSortProxy::sortedRows(rows, keys);
}

size_t TKeyColumns::memoryUsed() const
{
    size_t bytes = 0;
    // Value numbers are counted by rows filled, not by capacity, since reserved room not yet
    // filled costs no memory; the other stores count with their capacity.
    for (const Column &c : m_columns)
        bytes += c.rowsHeld() * sizeof(quint32) + c.types.capacity() + c.bits.capacity() * sizeof(quint64)
            + c.lengths.capacity() * sizeof(quint32) + c.bytes.capacity() + c.places.capacity() * sizeof(quint32);
    return bytes;
}
