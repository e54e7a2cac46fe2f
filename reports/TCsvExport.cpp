#include "reports/TCsvExport.h"

#include "platform/Errors.h"
#include "platform/GbkCodec.h"
#include "platform/SafeSave.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "platform/TRowSet.h"
#include "platform/TSortProxy.h"
#include "platform/ValueText.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

QString Quoted(QString text)
{
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QStringLiteral("\",");
}

} // namespace

namespace {

constexpr int kBlockRows = 2000;

// The GBK bytes of the cells of a row set, each quoted and followed by a comma. Amounts and
// short texts repeat down a ledger: each distinct value is turned into its text once.
class CellWriter {
public:
    void append(std::string &out, const TRowSet &set, int row, int column)
    {
        switch (set.type(row, column)) {
        case TRowSet::Null:
            out.append("\"\",", 3);
            return;
        case TRowSet::Integer: {
            char digits[24];
            const auto end = std::to_chars(digits, digits + sizeof digits, set.integer(row, column)).ptr;
            out.push_back('"');
            out.append(digits, size_t(end - digits));
            out.append("\",", 2);
            return;
        }
        case TRowSet::Real: {
            const double d = set.real(row, column);
            if (AppendTenThousandths(out, d))
                return;
            quint64 bits;
            std::memcpy(&bits, &d, sizeof bits);
            auto it = m_numbers.find(bits);
            if (it == m_numbers.end()) {
                if (m_numbers.size() >= kCacheLimit)
                    m_numbers.clear();
                it = m_numbers.emplace(bits, Encoded(FloatToText(d))).first;
            }
            out.append(it->second);
            return;
        }
        case TRowSet::Text:
        case TRowSet::Blob: {
            const QByteArrayView utf8 = set.bytes(row, column);
            const std::string_view key(utf8.data(), size_t(utf8.size()));
            if (PlainAscii(key)) {
                out.push_back('"');
                out.append(key);
                out.append("\",", 2);
                return;
            }
            if (AppendEncoded(out, key))
                return;
            auto it = m_texts.find(key);
            if (it == m_texts.end()) {
                if (m_texts.size() >= kCacheLimit)
                    m_texts.clear();
                it = m_texts.emplace(std::string(key), Encoded(QString::fromUtf8(utf8))).first;
            }
            out.append(it->second);
            return;
        }
        }
    }

private:
    static constexpr size_t kCacheLimit = 1 << 16;
    // An amount on the ten-thousandths grid below 1e11 (every amount the entry windows make) is
    // written from its count of ten-thousandths: the digits FloatToText gives (its 15 significant
    // digits hold such an amount exactly), without trailing zeros.
    static bool AppendTenThousandths(std::string &out, double d)
    {
        const double m = std::fabs(d);
        if (!(m < 1e11))
            return false;
        // FloatToText keeps 15 - (floor(log10) + 1) decimals: at least four below 1e10, and from
        // 1e10 on as its logarithm says (which may round up just below a power of ten).
        if (m >= 1e10 && int(std::floor(std::log10(m))) + 1 > 11)
            return false;
        const qint64 units = qint64(std::llround(d * 10000.0));
        if (units == 0 || double(units) / 10000.0 != d)
            return false;
        const quint64 magnitude = units < 0 ? quint64(-units) : quint64(units);
        char text[40];
        char *p = text;
        *p++ = '"';
        if (units < 0)
            *p++ = '-';
        p = std::to_chars(p, text + sizeof text, magnitude / 10000).ptr;
        unsigned fraction = unsigned(magnitude % 10000);
        if (fraction != 0) {
            char digits[4];
            for (int i = 3; i >= 0; --i) {
                digits[i] = char('0' + fraction % 10);
                fraction /= 10;
            }
            int n = 4;
            while (digits[n - 1] == '0')
                --n;
            *p++ = '.';
            for (int i = 0; i < n; ++i)
                *p++ = digits[i];
        }
        *p++ = '"';
        *p++ = ',';
        out.append(text, size_t(p - text));
        return true;
    }
    // Well-formed UTF-8 of the basic plane, character by character through the encoder's own
    // table (quotes doubled); false, with `out` as it was, for anything else (the text then goes
    // through the encoder whole).
    bool AppendEncoded(std::string &out, std::string_view utf8)
    {
        if (!m_table)
            m_table = GbkCodec::characterTable();
        const size_t start = out.size();
        out.push_back('"');
        const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
        const auto *end = p + utf8.size();
        while (p < end) {
            char32_t c = *p;
            if (c < 0x80) {
                ++p;
            } else if ((c & 0xE0) == 0xC0 && end - p >= 2 && (p[1] & 0xC0) == 0x80 && c >= 0xC2) {
                c = (c & 0x1F) << 6 | (p[1] & 0x3F);
                p += 2;
            } else if ((c & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
                c = (c & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
                if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) {
                    out.resize(start);
                    return false;
                }
                p += 3;
            } else {
                out.resize(start);
                return false;
            }
            if (c == '"') {
                out.append("\"\"", 2);
                continue;
            }
            const quint32 t = m_table[c];
            if ((t >> 16) == 2)
                out.push_back(char(t >> 8 & 0xFF));
            out.push_back(char(t & 0xFF));
        }
        out.append("\",", 2);
        return true;
    }
    const quint32 *m_table = nullptr;
    // Bit patterns of doubles end in zeros: mixed before they pick a bucket.
    struct BitsHash {
        size_t operator()(quint64 x) const
        {
            x ^= x >> 30;
            x *= 0xbf58476d1ce4e5b9ULL;
            x ^= x >> 27;
            x *= 0x94d049bb133111ebULL;
            return size_t(x ^ (x >> 31));
        }
    };
    // Printable ASCII without quotes is the same in GBK and needs no doubling.
    static bool PlainAscii(std::string_view bytes)
    {
        for (const char ch : bytes) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c > 0x7E || c == '"')
                return false;
        }
        return true;
    }
    std::string Encoded(const QString &text)
    {
        const QByteArray gbk = m_encoder.encode(Quoted(text));
        return std::string(gbk.constData(), size_t(gbk.size()));
    }
    struct ViewHash {
        using is_transparent = void;
        size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
    };
    GbkCodec::Encoder m_encoder;
    std::unordered_map<quint64, std::string, BitsHash> m_numbers;
    std::unordered_map<std::string, std::string, ViewHash, std::equal_to<>> m_texts;
};

// Hands the GBK text to `sink` a block of rows at a time; false when `progress` stopped it or
// `sink` failed.
bool EmitText(const TDBGrid *grid, const std::function<bool(const char *, qint64)> &sink, const TProgressFunc &progress)
{
    const QAbstractItemModel *model = grid->model();
    const TSortProxy *proxy = grid->sortProxy();
    const TGridModel *source = grid->dataSource();
    QList<int> columns;
    for (int logical : grid->displayOrder())
        if (!grid->horizontalHeader()->isSectionHidden(logical))
            columns << logical;
    GbkCodec::Encoder encoder;
    QString headings;
    for (int c : columns)
        headings += Quoted(model->headerData(c, Qt::Horizontal).toString());
    headings += QStringLiteral("\r\n");
    std::string block = encoder.encode(headings).toStdString();
    block.reserve(size_t(kBlockRows) * size_t(columns.size() * 12 + 2));
    CellWriter cells;
    const int rows = model->rowCount();
    for (int r = 0; r < rows; ++r) {
        // The stored value of each cell as plain text (dates as stored, numbers in their shortest
        // decimal form without group separators), never the display format's rounded text.
        // Each row where it is held: a large ledger's rows are read a page at a time, never all at
        // once for the export.
        int row = 0;
        const TRowSet *set = source ? source->rowHolding(proxy->sourceRow(r), &row) : nullptr;
        if (set) {
            for (int c : columns)
                cells.append(block, *set, row, c);
        } else {
            QString line;
            for (int c : columns)
                line += Quoted(ValueToText(model->index(r, c).data(TGridModel::RawValueRole)));
            block += encoder.encode(line).toStdString();
        }
        block.append("\r\n", 2);
        if ((r + 1) % kBlockRows == 0 || r + 1 == rows) {
            if (!sink(block.data(), qint64(block.size())))
                return false;
            block.clear();
            if (progress && !progress(r + 1, rows))
                return false;
        }
    }
    return block.empty() || sink(block.data(), qint64(block.size()));
}

} // namespace

QByteArray TCsvExport::GridText(const TDBGrid *grid)
{
    QByteArray bytes;
    EmitText(grid,
             [&bytes](const char *data, qint64 size) {
                 bytes.append(data, qsizetype(size));
                 return true;
             },
             {});
    return bytes;
}

bool TCsvExport::Write(const TDBGrid *grid, const QString &path, const TProgressFunc &progress)
{
    // The text is made and written a block of rows at a time (progress told after each) into a
    // replacement of the file that takes its place only when whole. The user chose the file: a
    // link there is followed, and the file it leads to is the one replaced.
    SafeSave::Writer writer(SafeSave::linkedPath(path));
    auto failed = [&path, &writer] {
        return EInOutError(QStringLiteral("无法写入文件“%1”：%2").arg(path, writer.errorString()));
    };
    if (!writer.open())
        throw failed();
    const bool whole = EmitText(
        grid, [&writer](const char *data, qint64 size) { return writer.write(data, size); }, progress);
    if (!writer.errorString().isEmpty())
        throw failed();
    if (!whole)
        return false; // stopped: no file written
    if (!writer.commit())
        throw failed();
    return true;
}

QString TCsvExport::ProposedName(const QDate &date)
{
    return QStringLiteral("shouzhi_") + date.toString(QStringLiteral("yyMMdd"));
}
