/*
 * Stores cells in parallel chunks, a value and a type byte at the same index, while text and blob
 * bytes sit in separate blocks that the value refers to by a packed offset and a length. Appending
 * fills cells in column order and endRow then counts the row; reading turns row and column into a
 * chunk and a place in it, without checking bounds. The copying members share storage by pointer
 * and give the copy fresh storage for what they write, so the source set stays unchanged.
 */
#include "platform/TRowSet.h"

#include <atomic>

#include "platform/ValueText.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {
// Counting starts at 1, so the default base of 0 in a Derivation matches no row set.
std::atomic<quint64> g_nextRowSetSerial{1};
}

// Relaxed order is enough: only the uniqueness of the number matters, and no other data is
// published through it.
TRowSet::Identity::Identity() : serial(g_nextRowSetSerial.fetch_add(1, std::memory_order_relaxed)) {}
// Declaring this copy constructor also suppresses a move constructor, so moving a row set gives it
// a new number too.
TRowSet::Identity::Identity(const Identity &) : Identity() {}
TRowSet::Identity &TRowSet::Identity::operator=(const Identity &)
{
    serial = g_nextRowSetSerial.fetch_add(1, std::memory_order_relaxed);
    // The old derivation described rows that the assignment replaces.
    derivation = Derivation();
    return *this;
}

TRowSet::TRowSet(const QStringList &columnNames) : m_names(columnNames), m_columns(int(columnNames.size())) {}

// With duplicate names the first column wins.
int TRowSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns; ++i)
        if (m_names.at(i) == name)
            return i;
    return -1;
}

void TRowSet::reserve(int rows, qsizetype textBytes)
{
    // The added 1 covers a partly filled last chunk: 10000 rows give 10000 / 4096 + 1 = 3 entries.
    m_values.reserve(size_t(rows) / kChunkRows + 1);
    m_types.reserve(size_t(rows) / kChunkRows + 1);
    if (textBytes > 0)
        m_text.reserve(size_t(textBytes) / kTextBlock + 1);
}

void TRowSet::addChunk()
{
    // A chunk is allocated at full size even for one row, and its cells are not initialised;
    // whoever calls newCell must set the value.
    const size_t per = kChunkCells(m_columns);
    m_values.push_back(std::shared_ptr<Value[]>(new Value[per]));
    m_types.push_back(std::shared_ptr<quint8[]>(new quint8[per]));
}

void TRowSet::appendBytes(CellType type, const void *data, int bytes)
{
    const size_t length = size_t(qMax(0, bytes));
    // A text goes whole into one block: the last one while it has room, else a new one (as large
    // as the text when the text is larger than a block).
    if (m_text.empty() || m_text.back()->size() + length > kTextBlock) {
        // The offset has 32 bits and 22 of them hold the position, which leaves 10 bits for the
        // block number, hence 1024 blocks.
        if (m_text.size() >= 1024)
            throwTooLarge();
        m_text.push_back(std::make_shared<std::string>());
    }
    std::string &block = *m_text.back();
    if (block.capacity() < block.size() + length) {
        // Capacity starts at 4096 bytes and doubles up to the block size, so small results stay
        // small. A text of 5 MB gets exactly what it needs, and the next text then opens a new
        // block.
        const size_t wanted = qMax(block.size() + length, qMin(kTextBlock, qMax<size_t>(4096, block.capacity() * 2)));
        block.reserve(wanted);
    }
    Value &v = newCell(type);
    // Taken before the append, while the block's size is still the position where this text
    // starts. In block 2 at position 100 the offset is 2 << 22 | 100.
    v.s.offset = quint32((m_text.size() - 1) << 22 | block.size());
    v.s.length = quint32(length);
    if (length > 0)
        block.append(static_cast<const char *>(data), length);
}

// Text and blob bytes are copied into this set's own blocks, so nothing here depends on the
// lifetime of `other`.
void TRowSet::appendRowOf(const TRowSet &other, int row)
{
    for (int c = 0; c < m_columns; ++c) {
        switch (other.type(row, c)) {
        case Null:
            appendNull();
            break;
        case Integer:
            appendInteger(other.value(other.cellIndex(row, c)).i);
            break;
        case Real:
            appendReal(other.value(other.cellIndex(row, c)).d);
            break;
        case Text:
        case Blob: {
            const QByteArrayView b = other.bytes(row, c);
            appendBytes(other.type(row, c), b.data(), int(b.size()));
            break;
        }
        }
    }
    endRow();
}

void TRowSet::ownLastChunk()
{
    // Values and types of a chunk are shared and replaced together, so one use count answers for
    // both.
    if (m_values.empty() || m_values.back().use_count() == 1)
        return;
    const size_t per = kChunkCells(m_columns);
    std::shared_ptr<Value[]> values(new Value[per]);
    std::shared_ptr<quint8[]> types(new quint8[per]);
    std::copy_n(m_values.back().get(), per, values.get());
    std::copy_n(m_types.back().get(), per, types.get());
    m_values.back() = std::move(values);
    m_types.back() = std::move(types);
}

void TRowSet::ownLastTextBlock()
{
    // A shared block is never written: new texts go into a block of this row set's own.
    if (!m_text.empty() && m_text.back().use_count() > 1) {
        if (m_text.size() >= 1024)
            throwTooLarge();
        m_text.push_back(std::make_shared<std::string>());
    }
}

// Overwrites cell `n`, which must already exist; the cell count does not change. The bytes of a
// text that was there before stay in their block, which other row sets may share.
void TRowSet::writeCell(size_t n, const TRowSet &other, int otherRow, int column)
{
    const CellType t = other.type(otherRow, column);
    const size_t per = kChunkCells(m_columns);
    m_types[n / per][n % per] = quint8(t);
    Value &v = m_values[n / per][n % per];
    switch (t) {
    case Null:
        v.i = 0;
        break;
    case Integer:
    case Real:
        v = other.value(other.cellIndex(otherRow, column));
        break;
    case Text:
    case Blob: {
        const QByteArrayView b = other.bytes(otherRow, column);
        const size_t length = size_t(b.size());
        if (m_text.empty() || m_text.back()->size() + length > kTextBlock) {
            if (m_text.size() >= 1024)
                throwTooLarge();
            m_text.push_back(std::make_shared<std::string>());
        }
        std::string &block = *m_text.back();
        v.s.offset = quint32((m_text.size() - 1) << 22 | block.size());
        v.s.length = quint32(length);
        block.append(b.data(), length);
        break;
    }
    }
}

std::shared_ptr<TRowSet> TRowSet::withRowReplaced(int row, const TRowSet &other, int otherRow) const
{
    // A copy of a set holding texts starts a new text block, so repeated copying uses up block
    // numbers. Stopping at 1000 keeps some in reserve below the limit of 1024.
    if (other.columnNames() != m_names || row < 0 || row >= m_rows || otherRow < 0 || otherRow >= other.rowCount()
        || m_text.size() >= 1000)
        return nullptr;
    auto copy = std::make_shared<TRowSet>(*this);
    const size_t per = kChunkCells(m_columns);
    // With 5 columns a chunk has 20480 cells, so row 5000 starts at cell 25000, which is chunk 1,
    // place 4520. Cloning that one chunk covers the whole row.
    const size_t first = copy->cellIndex(row, 0);
    const size_t chunk = first / per;
    if (m_columns > 0) {
        std::shared_ptr<Value[]> values(new Value[per]);
        std::shared_ptr<quint8[]> types(new quint8[per]);
        std::copy_n(m_values[chunk].get(), per, values.get());
        std::copy_n(m_types[chunk].get(), per, types.get());
        copy->m_values[chunk] = std::move(values);
        copy->m_types[chunk] = std::move(types);
    }
    copy->ownLastTextBlock();
    for (int c = 0; c < m_columns; ++c)
        copy->writeCell(first + size_t(c), other, otherRow, c);
    // Taken from this set, not from the copy, whose row has already been overwritten.
    auto before = std::make_shared<TRowSet>(m_names);
    before->appendRowOf(*this, row);
    copy->m_identity.derivation = Derivation{serial(), row, RowReplaced, std::move(before)};
    return copy;
}

std::shared_ptr<TRowSet> TRowSet::withRowAppended(const TRowSet &other, int otherRow) const
{
    if (other.columnNames() != m_names || otherRow < 0 || otherRow >= other.rowCount() || m_text.size() >= 1000)
        return nullptr;
    auto copy = std::make_shared<TRowSet>(*this);
    // When the last chunk is exactly full, newCell opens a new one and nothing shared is written,
    // so no clone is needed.
    if (m_columns > 0 && copy->m_cellCount % kChunkCells(m_columns) != 0)
        copy->ownLastChunk();
    copy->ownLastTextBlock();
    for (int c = 0; c < m_columns; ++c) {
        // Makes room for the cell and advances the count, so the cell to fill is at m_cellCount -
        // 1; writeCell then sets its real type.
        copy->newCell(Null);
        copy->writeCell(copy->m_cellCount - 1, other, otherRow, c);
    }
    copy->endRow();
    copy->m_identity.derivation = Derivation{serial(), copy->m_rows - 1, RowAppended};
    return copy;
}

void TRowSet::throwTooLarge()
{
    throw std::length_error("result set too large");
}

// The view points into the text block without copying, so it must not outlive that storage or a
// later append that may move it.
QByteArrayView TRowSet::bytes(int row, int column) const
{
    const Pos n = pos(row, column);
    const CellType t = typeAt(n);
    if (t != Text && t != Blob)
        return {};
    const Value &v = value(n);
    return QByteArrayView(textData(v), qsizetype(v.s.length));
}

QVariant TRowSet::value(int row, int column) const
{
    const Pos n = pos(row, column);
    const Value &c = value(n);
    switch (typeAt(n)) {
    case Null:
        return NullValue();
    case Integer:
        return QVariant(qlonglong(c.i));
    case Real:
        return QVariant(c.d);
    case Text:
        return QVariant(QString::fromUtf8(textData(c), qsizetype(c.s.length)));
    case Blob:
        return QVariant(QByteArray(textData(c), qsizetype(c.s.length)));
    }
    return {};
}

QString TRowSet::text(int row, int column) const
{
    const Pos n = pos(row, column);
    const Value &c = value(n);
    switch (typeAt(n)) {
    case Null:
        return QString();
    case Integer:
        return QString::number(c.i);
    case Real:
        return FloatToText(c.d);
    case Text:
    case Blob:
        return QString::fromUtf8(textData(c), qsizetype(c.s.length));
    }
    return QString();
}

// Null and blob cells return false and leave `number` untouched. Integers beyond 2^53 may be
// rounded, as a double cannot hold each of them.
bool TRowSet::toNumber(int row, int column, double *number) const
{
    const Pos n = pos(row, column);
    const Value &c = value(n);
    switch (typeAt(n)) {
    case Integer:
        *number = double(c.i);
        return true;
    case Real:
        *number = c.d;
        return true;
    case Text:
        return ParseNumberText(text(row, column), number);
    default:
        return false;
    }
}

int TRowSet::compare(int rowA, int rowB, int column) const
{
    // Fields that do not belong to the cell's type get fillers; compareCells picks the fields by
    // type and does not read those.
    auto cell = [this, column](int row) {
        const Pos n = pos(row, column);
        const Value &v = value(n);
        const CellType t = typeAt(n);
        const bool bytes = t == Text || t == Blob;
        return Cell{t, t == Integer ? v.i : 0, t == Real ? v.d : 0.0, bytes ? textData(v) : nullptr,
                    bytes ? v.s.length : 0u};
    };
    return compareCells(cell(rowA), cell(rowB));
}

qsizetype TRowSet::memoryUsed() const
{
    // Counts whole chunks, filled or not, at 8 bytes of value and 1 of type per cell: one chunk of
    // 5 columns is 4096 * 5 * 9 = 184320 bytes. Shared storage counts in full for each set holding
    // it, so figures of a set and its copy overlap.
    qsizetype bytes = qsizetype(m_values.size() * kChunkCells(m_columns) * (sizeof(Value) + 1));
    for (const auto &block : m_text)
        bytes += qsizetype(block->capacity());
    return bytes;
}
