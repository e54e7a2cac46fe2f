#include "store/TCsvImport.h"

#include "platform/Errors.h"
#include "platform/GbkCodec.h"
#include "platform/StepPoint.h"
#include "platform/TRowSet.h"
#include "store/TIntent.h"
#include "store/TRecordedChange.h"
#include "store/TSqlRepeated.h"
#include "store/TTransaction.h"
#include "store/uMainClass.h"
#include "store/uMoney.h"
#include "store/vrnCsvParser.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QThread>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace CsvImport {

namespace {

// The digests of the first and the last ledger row with an id in (lastId, lastIdAfter].
std::pair<QByteArray, QByteArray> EndRowDigests(TSqlConnection *conn, qint64 lastId, qint64 lastIdAfter)
{
    const QString row =
        QStringLiteral("select * from shouzhi where id = (select %1(id) from shouzhi where id > ? and id <= ?)");
    const QVariantList range{lastId, lastIdAfter};
    return {RecordedChange::RowsDigest(conn, row.arg(QStringLiteral("min")), range),
            RecordedChange::RowsDigest(conn, row.arg(QStringLiteral("max")), range)};
}

constexpr qsizetype ReadBlock = 1 << 20;
// The bytes a record of the old export takes, about: a date, two kinds, a sub-kind, an amount,
// a payment mode, a person and a short note.
constexpr double TypicalBytesPerRecord = 56;

QString CannotRead(const QString &path, const QString &why)
{
    return QStringLiteral("无法读取文件：%1\r\n%2").arg(QDir::toNativeSeparators(path), why);
}

QString FileText(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// An import ended before its rows were committed: the ledger is as it was.
QString NothingImported(const QString &path, const QString &why)
{
    return QStringLiteral("导入文件“%1”时出错：\r\n%2\r\n没有导入任何数据。").arg(FileText(path), why);
}

const QString kExpense = QStringLiteral("支出");
const QString kIncome = QStringLiteral("收入");

} // namespace

// ---------------------------------------------------------------------------------------------
// The file's lines

TCsvLines::TCsvLines(const QString &path) : m_file(std::make_unique<QFile>(path)), m_path(path)
{
    if (!m_file->open(QIODevice::ReadOnly))
        throw EInOutError(CannotRead(path, m_file->errorString()));
    m_size = m_file->size();
}

TCsvLines::~TCsvLines() = default;

bool TCsvLines::fill()
{
    if (m_eof)
        return false;
    // What is left of the buffer (part of one line) moves to its front; a block is read behind it.
    m_buffer.remove(0, m_start);
    m_start = 0;
    const qsizetype had = m_buffer.size();
    m_buffer.resize(had + ReadBlock);
    const qint64 got = m_file->read(m_buffer.data() + had, ReadBlock);
    if (got < 0)
        throw EInOutError(CannotRead(m_path, m_file->errorString()));
    m_buffer.resize(had + qsizetype(got));
    m_read += got;
    m_eof = got == 0;
    return got > 0;
}

qsizetype TCsvLines::lineBreak(qsizetype from) const
{
    // The first LF, then a CR before it (the usual CR LF); memchr looks at many bytes at a time.
    const char *b = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    if (from >= size)
        return -1;
    const auto *lf = static_cast<const char *>(std::memchr(b + from, '\n', size_t(size - from)));
    const qsizetype limit = lf ? lf - b : size;
    const auto *cr = static_cast<const char *>(std::memchr(b + from, '\r', size_t(limit - from)));
    return cr ? cr - b : lf ? lf - b : -1;
}

bool TCsvLines::Next(QByteArray &line, qint64 &number, bool *tooLong)
{
    for (;;) {
        // An LF right after a CR belongs to that CR's line break.
        if (m_afterCR) {
            if (m_start >= m_buffer.size())
                fill();
            if (m_start < m_buffer.size() && m_buffer.at(m_start) == '\n')
                ++m_start;
            m_afterCR = false;
        }
        if (m_start >= m_buffer.size() && !fill())
            return false; // nothing after the last line break
        // The line: up to the next CR or LF, or to the end of the file.
        qsizetype end = -1;
        qsizetype scanned = 0; // bytes after m_start that hold no line break
        bool cut = false;
        for (;;) {
            end = lineBreak(m_start + scanned);
            if (end >= 0)
                break;
            scanned = m_buffer.size() - m_start;
            if (scanned > MaxLineBytes) {
                cut = true;
                break;
            }
            if (!fill()) {
                end = m_buffer.size();
                break;
            }
        }
        ++m_number;
        qint64 length = 0;
        if (cut) {
            // Too long for a record: its first bytes are kept, the rest up to its line break
            // is read past.
            line = m_buffer.mid(m_start, MaxLineBytes);
            length = qint64(MaxLineBytes) + 1;
            m_start = m_buffer.size();
            end = -1;
            while (end < 0 && fill()) {
                end = lineBreak(0);
                m_start = end >= 0 ? end : m_buffer.size();
            }
        } else {
            length = end - m_start;
            cut = length > MaxLineBytes;
            // Copied into the line's own buffer, which keeps its room from line to line.
            const qsizetype kept = qsizetype(qMin<qint64>(length, MaxLineBytes));
            line.resize(kept);
            std::memcpy(line.data(), m_buffer.constData() + m_start, size_t(kept));
            m_start = end;
        }
        if (m_start < m_buffer.size()) {
            m_afterCR = m_buffer.at(m_start) == '\r';
            ++m_start;
        }
        if (length < MinLineBytes)
            continue;
        number = m_number;
        if (tooLong)
            *tooLong = cut;
        return true;
    }
}

bool TCsvFile::Unchanged() const
{
    const QFileInfo info(Path);
    return info.exists() && info.size() == Size && info.lastModified() == Modified;
}

TCsvFile Open(const QString &path)
{
    TCsvFile file;
    file.Path = path;
    const QFileInfo info(path);
    file.Size = info.size();
    file.Modified = info.lastModified();
    TCsvLines lines(path);
    QByteArray line;
    qint64 number = 0;
    bool tooLong = false;
    while (lines.Next(line, number, &tooLong)) {
        if (file.Preview.size() >= PreviewLineCount) {
            file.PreviewWhole = false;
            break;
        }
        QString text = GbkCodec::decodeGb18030(line);
        if (tooLong)
            text += QStringLiteral("……");
        file.Preview.append(text);
    }
    return file;
}

// ---------------------------------------------------------------------------------------------
// Records

namespace {

// A character of a text: a UTF-16 unit, or a byte as Latin-1.
inline char16_t Unit(char16_t c)
{
    return c;
}
inline char16_t Unit(char c)
{
    return char16_t(static_cast<unsigned char>(c));
}

// The text from..to without the blanks QString::trimmed removes.
template <typename Ch>
void Trim(const Ch *&from, const Ch *&to)
{
    auto blank = [](Ch c) { return QChar(Unit(c)).isSpace(); };
    while (from < to && blank(*from))
        ++from;
    while (to > from && blank(to[-1]))
        --to;
}

// The date of a date text as NormalDate takes it, written "yyyy-MM-dd" into out.
template <typename Ch>
bool DateOf(const Ch *from, const Ch *to, char out[10])
{
    Trim(from, to);
    const qsizetype n = to - from;
    if (n < 8 || n > 10)
        return false;
    auto digits = [from](qsizetype at, qsizetype count, int *value) {
        int v = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const char16_t c = Unit(from[i]);
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + int(c - u'0');
        }
        *value = v;
        return true;
    };
    // yyyy, a separator, 1 or 2 digits, the same separator, 1 or 2 digits.
    int year = 0, month = 0, day = 0;
    if (!digits(0, 4, &year))
        return false;
    const Ch sep = from[4];
    if (sep != Ch('-') && sep != Ch('/') && sep != Ch('.'))
        return false;
    qsizetype second = 5;
    while (second < n && from[second] != sep)
        ++second;
    if (second < 6 || second > 7 || n - second - 1 < 1 || n - second - 1 > 2)
        return false;
    if (!digits(5, second - 5, &month) || !digits(second + 1, n - second - 1, &day))
        return false;
    if (!QDate(year, month, day).isValid())
        return false; // year 0 among them: a valid one has four digits
    const int parts[3] = {year, month, day};
    char *o = out;
    for (int p = 0; p < 3; ++p) {
        if (p)
            *o++ = '-';
        for (int width = p ? 2 : 4, scale = p ? 10 : 1000; width > 0; --width, scale /= 10)
            *o++ = char('0' + parts[p] / scale % 10);
    }
    return true;
}

// An amount text as ParseAmount takes it.
template <typename Ch>
bool AmountOf(const Ch *from, const Ch *to, double *value)
{
    Trim(from, to);
    QVarLengthArray<char, 64> ascii;
    const Ch *i = from;
    if (i < to && (*i == Ch('+') || *i == Ch('-')))
        ascii.append(char(*i++));
    int digits = 0, points = 0;
    for (; i < to; ++i) {
        const char16_t c = Unit(*i);
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.' && ++points == 1)
            ;
        else
            return false;
        ascii.append(char(c));
    }
    if (digits == 0)
        return false;
    // Both conversions round to the nearest double; from_chars, much the faster, is taken for
    // the digits of any amount the ledger can hold, the C locale's for longer ones (whose
    // overflow and underflow it refuses).
    const char *text = ascii.constData();
    const qsizetype size = ascii.size();
    double v = 0;
    if (digits <= 17) {
        const char *from = text + (text[0] == '+' ? 1 : 0);
        const auto [end, error] = std::from_chars(from, text + size, v);
        if (error != std::errc() || end != text + size)
            return false;
    } else {
        bool ok = false;
        v = QLocale::c().toDouble(QLatin1StringView(text, size), &ok);
        if (!ok)
            return false;
    }
    if (!std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// The absolute amount as AmountText writes it; returns its length (at most 24).
int AmountChars(double value, char *out)
{
    // As QString::number(v, 'g', 15) writes it, without its arbitrary-precision path.
    const auto end = std::to_chars(out, out + 32, std::fabs(value), std::chars_format::general, 15);
    return int(end.ptr - out);
}

} // namespace

QString NormalDate(const QString &text)
{
    char out[10];
    const auto *t = reinterpret_cast<const char16_t *>(text.utf16());
    return DateOf(t, t + text.size(), out) ? QString::fromLatin1(out, 10) : QString();
}

bool ParseAmount(const QString &text, double *value)
{
    const auto *t = reinterpret_cast<const char16_t *>(text.utf16());
    return AmountOf(t, t + text.size(), value);
}

QString AmountText(double value)
{
    char text[32];
    return QString::fromLatin1(text, AmountChars(value, text));
}

QString RefusalText(qint64 line, const QString &why, bool notGbk)
{
    if (notGbk)
        return QStringLiteral("CSV文件第%1行的数据不正确：%2。\r\n"
                              "这个文件的编码不是GBK（例如是UTF-8），所以文字读出来是乱码。\r\n"
                              "没有导入任何数据，请把文件另存为GBK（ANSI）编码后重新导入。")
            .arg(line)
            .arg(why);
    return QStringLiteral("CSV文件第%1行的数据不正确：%2。\r\n没有导入任何数据，请修改文件后重新导入。")
        .arg(line)
        .arg(why);
}

char OtherDelimiterOf(const char *bytes, qsizetype size)
{
    QByteArray fieldBytes;
    QList<qsizetype> fieldEnds;
    for (const char delimiter : {',', '\t'}) {
        SplitCsvFields(bytes, size, delimiter, fieldBytes, fieldEnds);
        if (fieldEnds.size() >= FieldCount)
            return delimiter;
    }
    return 0;
}

bool NotGbkText(const char *bytes, qsizetype size)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    bool beyondAscii = false;
    bool utf8 = true;
    for (qsizetype i = 0; i < size && utf8;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        beyondAscii = true;
        // The lead byte: the length of the sequence and the range of its second byte (no
        // overlong forms, no surrogates, nothing beyond U+10FFFF).
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            utf8 = false;
            break;
        }
        if (i + length > size || b[i + 1] < low || b[i + 1] > high) {
            utf8 = false;
            break;
        }
        for (int k = 2; k < length; ++k) {
            if (b[i + k] < 0x80 || b[i + k] > 0xBF)
                utf8 = false;
        }
        i += length;
    }
    if (!beyondAscii)
        return false;
    if (utf8)
        return true;
    return GbkCodec::decodeGb18030(QByteArray::fromRawData(bytes, size)).contains(QChar(0xFFFD));
}

void CheckRecord(rCsvRecord &record)
{
    auto refuse = [&record](const QString &why) { throw EConvertError(RefusalText(record.Line, why, record.NotGbk)); };
    QStringList &f = record.Fields;
    if (f.size() < FieldCount) {
        // Most often a file in another format: said so, with the format this import reads.
        QString text = QStringLiteral("CSV文件第%1行的数据不正确：字段少于%2个。\r\n"
                                      "这里导入的是墨蕨账簿2.0版本导出的CSV格式：每行至少%2个字段，以分号“;”分隔。")
                           .arg(record.Line)
                           .arg(FieldCount);
        if (record.OtherDelimiter == ',')
            text += QStringLiteral("这个文件的字段以逗号“,”分隔（例如本程序自己导出的CSV文件），不是这种格式。");
        else if (record.OtherDelimiter == '\t')
            text += QStringLiteral("这个文件的字段以制表符分隔，不是这种格式。");
        else
            text += QStringLiteral("这一行不是这种格式。");
        if (record.NotGbk)
            text += QStringLiteral("\r\n这个文件的编码也不是GBK（例如是UTF-8）。");
        text += record.OtherDelimiter ? QStringLiteral("\r\n没有导入任何数据。")
                                      : QStringLiteral("\r\n没有导入任何数据，请修改文件后重新导入。");
        throw EConvertError(text);
    }
    double amount = 0;
    if (!ParseAmount(f.at(4), &amount))
        refuse(QStringLiteral("金额“%1”不是数字").arg(f.at(4)));
    if (!(std::fabs(amount) <= TMoney::MaxAmount))
        refuse(QStringLiteral("金额“%1”超出了金额的范围，金额最大为999,999,999,999.0001，最小为-999,999,999,999.0001")
                   .arg(f.at(4)));
    const QString date = NormalDate(f.at(0));
    if (date.isEmpty())
        refuse(QStringLiteral("日期“%1”无法识别").arg(f.at(0)));
    if (f.at(1) != kExpense && f.at(1) != kIncome)
        refuse(QStringLiteral("类别“%1”既不是“收入”也不是“支出”").arg(f.at(1)));
    f[0] = date;
    f[4] = AmountText(amount);
}

QString NoteOf(const QStringList &f, bool bindBigkindToNotes)
{
    if (bindBigkindToNotes)
        return f.at(7) + QLatin1Char('(') + f.at(2) + QLatin1Char(')');
    return f.at(7) == QStringLiteral("无") ? QString() : f.at(7);
}

QStringList RowValues(const rCsvRecord &record, bool bindBigkindToNotes)
{
    const QStringList &f = record.Fields;
    const QString note = NoteOf(f, bindBigkindToNotes);
    const QString e;
    // date, kind, subkind, money, paymode, cartype, note, repeat, currencymark, exchangerate,
    // foreigncurrency, applyto, source, mark1..mark4
    return {f.at(0), f.at(1), f.at(3), f.at(4), f.at(5), e, note, e, e, e, e, f.at(6), e, e, e, e, e};
}

// ---------------------------------------------------------------------------------------------
// Pick-list items

namespace {

// The pick-list items of the distinct sub-kinds of expenses and of incomes and the distinct
// apply-to values, each list in the order of the values' first rows.
QList<std::pair<QString, QStringList>> ItemsOf(const QStringList (&values)[3], int *leftOut)
{
    QStringList zhichu, shouru, persons;
    QSet<QString> seen[3];
    QSet<QString> refused[3];
    auto take = [&](int list, QStringList &items, const QString &raw) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            return;
        const QString folded = item.toCaseFolded();
        if (seen[list].contains(folded) || refused[list].contains(folded))
            return;
        if (!TMain::ListKeepsItem(item)) {
            refused[list].insert(folded);
            return;
        }
        seen[list].insert(folded);
        items.append(item);
    };
    for (const QString &value : values[0])
        take(0, zhichu, value);
    for (const QString &value : values[1])
        take(1, shouru, value);
    for (const QString &value : values[2])
        take(2, persons, value);
    if (leftOut)
        *leftOut = int(refused[0].size() + refused[1].size() + refused[2].size());
    return {
        {QStringLiteral("zhichu"), zhichu}, {QStringLiteral("shouru"), shouru}, {QStringLiteral("applyto"), persons}};
}

} // namespace

QList<std::pair<QString, QStringList>> ItemsOfRows(TSqlConnection *conn, qint64 afterId, int *leftOut, qint64 upToId)
{
    // Each distinct value once, in the order of its first row; the rows after afterId are the
    // newest, read in id order.
    const auto subkinds =
        conn->select(QStringLiteral("select kind, subkind from shouzhi where id > ? and id <= ? and kind in (?, ?) "
                                    "group by kind, subkind order by min(id)"),
                     {afterId, upToId, kExpense, kIncome});
    const auto applyto =
        conn->select(QStringLiteral("select applyto from shouzhi where id > ? and id <= ? and applyto <> '' "
                                    "group by applyto order by min(id)"),
                     {afterId, upToId});
    QStringList values[3];
    for (int r = 0; r < subkinds->rowCount(); ++r)
        values[subkinds->text(r, 0) == kExpense ? 0 : 1] << subkinds->text(r, 1);
    for (int r = 0; r < applyto->rowCount(); ++r)
        values[2] << applyto->text(r, 0);
    return ItemsOf(values, leftOut);
}

// ---------------------------------------------------------------------------------------------
// The import

namespace {

const QByteArray kExpenseUtf8 = kExpense.toUtf8();
const QByteArray kIncomeUtf8 = kIncome.toUtf8();
const QByteArray kNoneUtf8 = QStringLiteral("无").toUtf8();

bool AllAscii(const char *from, const char *to)
{
    for (; from < to; ++from) {
        if (static_cast<unsigned char>(*from) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

struct TCsvImportRun::Impl {
    static constexpr int ValueCount = 17;

    QString path;
    TSqlConnection *conn = nullptr;
    QString folder;
    bool bind = true;
    TCsvLines lines;
    qint64 lastIdBefore = 0;
    QString cacheSizeBefore; // of the connection, given back at the end
    std::unique_ptr<TTransaction> transaction;
    std::unique_ptr<TSqlRepeated> insert;      // one row a run
    std::unique_ptr<TSqlRepeated> insertBatch; // BatchRows rows a run
    bool headingPending = true;
    bool read = false;   // the whole file has been read
    QStringList indexes; // the ledger's indexes dropped for the insert, made again at the end
    int indexesMade = 0;
    qint64 rowsBefore = 0; // the ledger's rows when the import began
    // The statements that take long whatever the slice (counting the ledger's rows and dropping
    // its indexes, making each index again, the commit) run on a thread of their own: the
    // window's thread waits for them in slices and leaves the connection alone meanwhile.
    // `vmSteps` counts SQLite's progress calls while an index is made, from which the part of it
    // made is estimated.
    std::thread work;
    std::mutex workMutex;
    std::condition_variable workEnded;
    bool workDone = false;        // under workMutex
    std::exception_ptr workError; // under workMutex
    bool workInterruptible = true;
    std::atomic<qint64> vmSteps{0};
    bool prepared = false;      // the ledger counted and its indexes dropped where they are made again
    qint64 countedRows = 0;     // by the thread, taken over once it has ended
    QStringList droppedIndexes; // by the thread, taken over once it has ended
    double shownFraction = 0;   // never less than before
    // The line's fields (SplitCsvFields) and the values of its row in UTF-8 (TSqlRepeated).
    QByteArray fieldBytes;
    QList<qsizetype> fieldEnds;
    QByteArray rowBytes;
    qsizetype rowEnds[ValueCount] = {};
    rCsvRecord record;
    QByteArray line;
    // The rows read but not yet inserted, their values one after the other in UTF-8: inserted
    // BatchRows at a time by one run of a statement (running a statement costs about as much
    // as the row it inserts), the rest one by one at the end of a slice.
    static constexpr int BatchRows = 32;
    QByteArray batchBytes;
    std::vector<qsizetype> batchEnds;
    int batched = 0;
    // The values the pick lists take from the rows inserted (ItemsOf), each distinct one in the
    // order of its first row: the sub-kinds of expenses and of incomes, the apply-to values.
    QSet<QByteArray> itemsSeen[3];
    QStringList items[3];

    Impl(const QString &p, TSqlConnection *c, const QString &f, bool b) : path(p), conn(c), folder(f), bind(b), lines(p)
    {}

    std::pair<const char *, const char *> field(int i) const
    {
        const char *base = fieldBytes.constData();
        return {base + (i ? fieldEnds.at(i - 1) : 0), base + fieldEnds.at(i)};
    }
    void appendField(int i)
    {
        const auto [from, to] = field(i);
        GbkCodec::appendGb18030AsUtf8(from, to - from, rowBytes);
    }
    bool insertPlain();
    void insertChecked();
    void queueRow();
    void insertQueued();
    void noteItem(int list, const char *from, const char *to);
    void setIndexBuilding(bool building);
    void startWork(std::function<void()> statements, bool interruptible = true);
    bool waitForWork(int ms);
    void stopWork();
    void prepare();
    void prepareInserts();
    double indexFraction(qint64 rows) const;
};

// The row in rowBytes and rowEnds joins those to insert; a full batch is inserted.
void TCsvImportRun::Impl::queueRow()
{
    const char *base = rowBytes.constData();
    const int kindSize = int(rowEnds[1] - rowEnds[0]);
    if (QByteArrayView(base + rowEnds[0], kindSize) == kExpenseUtf8)
        noteItem(0, base + rowEnds[1], base + rowEnds[2]);
    else if (QByteArrayView(base + rowEnds[0], kindSize) == kIncomeUtf8)
        noteItem(1, base + rowEnds[1], base + rowEnds[2]);
    noteItem(2, base + rowEnds[10], base + rowEnds[11]);
    const qsizetype offset = batchBytes.size();
    batchBytes.append(rowBytes);
    for (qsizetype end : rowEnds)
        batchEnds.push_back(offset + end);
    if (++batched == BatchRows)
        insertQueued();
}

// Inserts the rows queued, in their order.
void TCsvImportRun::Impl::insertQueued()
{
    if (batched == BatchRows) {
        insertBatch->run(batchBytes, batchEnds.data(), int(batchEnds.size()));
    } else {
        for (int r = 0; r < batched; ++r) {
            const qsizetype from = r ? batchEnds[size_t(r) * ValueCount - 1] : 0;
            rowBytes = batchBytes.mid(from, batchEnds[size_t(r + 1) * ValueCount - 1] - from);
            for (int v = 0; v < ValueCount; ++v)
                rowEnds[v] = batchEnds[size_t(r) * ValueCount + size_t(v)] - from;
            insert->run(rowBytes, rowEnds, ValueCount);
        }
    }
    batchBytes.resize(0);
    batchEnds.clear();
    batched = 0;
}

// A value for an item list, noted the first time it comes (an empty one is none; ItemsOf trims
// and folds the values noted).
void TCsvImportRun::Impl::noteItem(int list, const char *from, const char *to)
{
    if (from == to)
        return;
    const QByteArray value = QByteArray::fromRawData(from, to - from);
    if (itemsSeen[list].contains(value))
        return;
    const QByteArray kept(from, to - from);
    itemsSeen[list].insert(kept);
    items[list] << QString::fromUtf8(kept);
}

// Inserts the record of the line split into fields when it is of the common kind: at least the
// eight fields, date and amount in ASCII and sound, a known kind. Its texts go from the file's
// bytes straight into the row's UTF-8, with the same values insertChecked gives. False, with
// nothing inserted, for any other record.
bool TCsvImportRun::Impl::insertPlain()
{
    if (fieldEnds.size() < FieldCount)
        return false;
    char date[10];
    const auto [dateFrom, dateTo] = field(0);
    if (!AllAscii(dateFrom, dateTo) || !DateOf(dateFrom, dateTo, date))
        return false;
    double amount = 0;
    const auto [amountFrom, amountTo] = field(4);
    if (!AllAscii(amountFrom, amountTo) || !AmountOf(amountFrom, amountTo, &amount)
        || !(std::fabs(amount) <= TMoney::MaxAmount))
        return false;
    char amountText[32];
    const int amountLength = AmountChars(amount, amountText);

    // date, kind, subkind, money, paymode, (cartype), note, (4 empty), applyto, (5 empty)
    rowBytes.resize(0);
    int value = 0;
    auto end = [this, &value](int upTo) {
        while (value <= upTo)
            rowEnds[value++] = rowBytes.size();
    };
    rowBytes.append(date, 10);
    end(0);
    appendField(1);
    const QByteArrayView kind(rowBytes.constData() + rowEnds[0], rowBytes.size() - rowEnds[0]);
    if (kind != kExpenseUtf8 && kind != kIncomeUtf8)
        return false;
    end(1);
    appendField(3);
    end(2);
    rowBytes.append(amountText, amountLength);
    end(3);
    appendField(5);
    end(5);
    appendField(7);
    if (bind) {
        rowBytes.append('(');
        appendField(2);
        rowBytes.append(')');
    } else if (QByteArrayView(rowBytes.constData() + rowEnds[5], rowBytes.size() - rowEnds[5]) == kNoneUtf8) {
        rowBytes.resize(rowEnds[5]);
    }
    end(10);
    appendField(6);
    end(ValueCount - 1);
    queueRow();
    return true;
}

// Checks the record of the line split into fields and inserts it: any record, refused with
// the message naming its line.
void TCsvImportRun::Impl::insertChecked()
{
    QStringList &fields = record.Fields;
    fields.clear();
    for (int i = 0; i < fieldEnds.size(); ++i) {
        const auto [from, to] = field(i);
        fields.append(GbkCodec::decodeGb18030(QByteArray(from, to - from)));
    }
    // Looked at only for a record of the uncommon kind, which may be refused.
    record.NotGbk = NotGbkText(line.constData(), line.size());
    record.OtherDelimiter = fieldEnds.size() < FieldCount ? OtherDelimiterOf(line.constData(), line.size()) : 0;
    CheckRecord(record);
    const QStringList values = RowValues(record, bind);
    rowBytes.resize(0);
    for (int v = 0; v < ValueCount; ++v) {
        rowBytes += values.value(v).toUtf8();
        rowEnds[v] = rowBytes.size();
    }
    queueRow();
}

// Making an index sorts every row of the ledger: SQLite's sorter then works in pieces of the
// page cache's size, and on several threads. Small pieces sort faster than large ones, while
// the insert before wants a larger cache.
void TCsvImportRun::Impl::setIndexBuilding(bool building)
{
    if (building) {
        const int threads = qBound(0, QThread::idealThreadCount() - 1, 4);
        conn->execute(QStringLiteral("pragma threads = %1").arg(threads));
        conn->execute(QStringLiteral("pragma cache_size = -2048"));
    } else {
        conn->execute(QStringLiteral("pragma threads = 0"));
        conn->execute(QStringLiteral("pragma cache_size = ") + cacheSizeBefore);
    }
}

namespace {

// SQLite's progress call while an index is made: counts the calls (every IndexProgressSteps
// steps of its program).
constexpr int IndexProgressSteps = 1000;
int CountIndexSteps(void *steps)
{
    static_cast<std::atomic<qint64> *>(steps)->fetch_add(1, std::memory_order_relaxed);
    return 0;
}
// The steps of SQLite's program that making one index takes for each row of the ledger (reading
// the row and handing its key to the sorter, then writing the sorted key), about.
constexpr double IndexStepsPerRow = 13;

} // namespace

// Runs statements on a thread of their own. The connection is the thread's until waitForWork has
// seen them end (or stopWork has stopped them): the window's thread runs nothing on it meanwhile.
void TCsvImportRun::Impl::startWork(std::function<void()> statements, bool interruptible)
{
    {
        const std::lock_guard<std::mutex> lock(workMutex);
        workDone = false;
        workError = nullptr;
    }
    workInterruptible = interruptible;
    work = std::thread([this, statements = std::move(statements)] {
        std::exception_ptr error;
        try {
            statements();
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(workMutex);
        workDone = true;
        workError = error;
        workEnded.notify_all();
    });
}

// Waits up to `ms` for the statements on the thread; true once they have ended (their failure is
// raised then).
bool TCsvImportRun::Impl::waitForWork(int ms)
{
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> lock(workMutex);
        if (!workEnded.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [this] { return workDone; }))
            return false;
        error = workError;
    }
    work.join();
    if (error)
        std::rethrow_exception(error);
    return true;
}

// Stops the statements on the thread, if any (the one running ends at once with an error, undone
// with the transaction; a commit is waited for), and waits for the thread.
void TCsvImportRun::Impl::stopWork()
{
    if (!work.joinable())
        return;
    if (workInterruptible)
        sqlite3_interrupt(conn->handle());
    work.join();
}

// On the thread: counts the ledger's rows and, when the file brings many for the ledger's size,
// drops its indexes for the insert, to be made again at the end, all inside the transaction
// (RebuildsIndexes).
void TCsvImportRun::Impl::prepare()
{
    countedRows = conn->select(QStringLiteral("select count(*) from shouzhi"))->value(0, 0).toLongLong();
    if (!RebuildsIndexes(countedRows, lines.Size()))
        return;
    const auto found = conn->select(
        QStringLiteral("select name, sql from sqlite_master where type = 'index' and tbl_name = 'shouzhi' and sql "
                       "is not null order by name"));
    for (int r = 0; r < found->rowCount(); ++r) {
        conn->execute(QStringLiteral("drop index ") + QuoteIdent(found->text(r, 0)));
        droppedIndexes << found->text(r, 1);
    }
}

void TCsvImportRun::Impl::prepareInserts()
{
    const QString into =
        QStringLiteral("insert into shouzhi (date, kind, subkind, money, paymode, cartype, note, repeat, currencymark, "
                       "exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, mark4) values ");
    const QString row = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert = std::make_unique<TSqlRepeated>(conn, into + row);
    QStringList rows;
    for (int r = 0; r < BatchRows; ++r)
        rows << row;
    insertBatch = std::make_unique<TSqlRepeated>(conn, into + rows.join(QStringLiteral(", ")));
}

// The part of the index being made that is done, 0 to 1, estimated from SQLite's steps (the
// sort itself is one step: the estimate stands still meanwhile).
double TCsvImportRun::Impl::indexFraction(qint64 rows) const
{
    const double steps = double(vmSteps.load(std::memory_order_relaxed)) * IndexProgressSteps;
    const double expected = std::max(1.0, double(rowsBefore + rows) * IndexStepsPerRow);
    return std::min(0.95, steps / expected);
}

bool RebuildsIndexes(qint64 ledgerRows, qint64 fileBytes)
{
    const double records = double(std::max<qint64>(fileBytes, 0)) / TypicalBytesPerRecord;
    const double rows = double(std::max<qint64>(ledgerRows, 0));
    const double keepPerRecord = 25.0 + 75.0 * std::clamp((rows - 100000.0) / 300000.0, 0.0, 1.0);
    constexpr double RebuildPerRow = 7.0;
    return records * keepPerRecord > RebuildPerRow * (rows + records);
}

TCsvImportRun::TCsvImportRun(const QString &path, TSqlConnection *conn, const QString &userFolder,
                             bool bindBigkindToNotes)
try : d(std::make_unique<Impl>(path, conn, userFolder, bindBigkindToNotes)) {
    // A larger page cache for the bulk insert (this connection's only, given back at the end).
    d->cacheSizeBefore = QString::number(conn->select(QStringLiteral("pragma cache_size"))->value(0, 0).toLongLong());
    conn->execute(QStringLiteral("pragma cache_size = -16384"));
    d->transaction = std::make_unique<TTransaction>(conn);
    const auto last = conn->select(QStringLiteral("select coalesce(max(id), 0) from shouzhi"));
    d->lastIdBefore = last->value(0, 0).toLongLong();
    // The ledger is counted and its indexes dropped by the first slices (prepare).
} catch (const EDatabaseError &e) {
    // The transaction has been rolled back with what held it.
    throw EDatabaseError(NothingImported(path, e.message()));
}

TCsvImportRun::~TCsvImportRun()
{
    d->stopWork();
    d->insert.reset(); // finalized before the transaction rolls back
    d->insertBatch.reset();
    d->transaction.reset();
    try {
        d->setIndexBuilding(false);
    } catch (const EMojueError &) {
        // a connection that failed keeps its settings until it is closed
    }
}

bool TCsvImportRun::Step(int budgetMs)
{
    // A ledger that cannot take the rows (a full disk) ends the import: the transaction is
    // rolled back.
    try {
        return StepRows(budgetMs);
    } catch (const EDatabaseError &e) {
        throw EDatabaseError(NothingImported(d->path, e.message()));
    }
}

bool TCsvImportRun::StepRows(int budgetMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    int sinceCheck = 0;
    bool tooLong = false;
    if (!d->prepared) {
        // Counting a large ledger and dropping its indexes take a while: on the thread, waited
        // for up to the slice's budget.
        if (!d->work.joinable())
            d->startWork([this] { d->prepare(); });
        if (!d->waitForWork(budgetMs))
            return true;
        d->prepared = true;
        d->rowsBefore = d->countedRows;
        d->indexes = d->droppedIndexes;
        d->prepareInserts();
        return true;
    }
    if (d->read) {
        // The indexes are made one after the other on a thread of their own; a slice waits for
        // the one being made up to its budget, so the window is not held up by any of them.
        if (d->indexesMade < d->indexes.size()) {
            if (!d->work.joinable()) {
                if (d->indexesMade == 0)
                    d->setIndexBuilding(true);
                d->vmSteps.store(0);
                d->startWork([this, sql = d->indexes.at(d->indexesMade)] {
                    sqlite3 *db = d->conn->handle();
                    sqlite3_progress_handler(db, IndexProgressSteps, CountIndexSteps, &d->vmSteps);
                    try {
                        d->conn->execute(sql);
                    } catch (...) {
                        sqlite3_progress_handler(db, 0, nullptr, nullptr);
                        throw;
                    }
                    sqlite3_progress_handler(db, 0, nullptr, nullptr);
                });
            }
            if (d->waitForWork(budgetMs)) {
                if (++d->indexesMade == d->indexes.size())
                    d->setIndexBuilding(false);
                StepPoint::reach("import index made");
            }
        }
        return d->indexesMade < d->indexes.size();
    }
    for (;;) {
        if (!d->lines.Next(d->line, d->record.Line, &tooLong)) {
            d->insertQueued();
            d->read = true;
            return !d->indexes.isEmpty();
        }
        if (d->headingPending) {
            d->headingPending = false;
            if (d->record.Line == 1)
                continue; // the heading
        }
        if (tooLong)
            throw EConvertError(RefusalText(d->record.Line,
                                            QStringLiteral("这一行太长（超过%1个字节）").arg(MaxLineBytes),
                                            NotGbkText(d->line.constData(), d->line.size())));
        SplitCsvFields(d->line.constData(), d->line.size(), ';', d->fieldBytes, d->fieldEnds);
        if (!d->insertPlain())
            d->insertChecked();
        ++m_rows;
        if (++sinceCheck >= 16) {
            sinceCheck = 0;
            if (elapsed.elapsed() >= budgetMs)
                break;
        }
    }
    d->insertQueued();
    StepPoint::reach("import rows inserted");
    return true;
}

double TCsvImportRun::Fraction() const
{
    const double read = d->lines.Size() > 0 ? double(d->lines.Position()) / double(d->lines.Size()) : 1.0;
    if (d->indexes.isEmpty())
        return read;
    // Each part weighed by what it takes, as measured: reading and inserting a record about twice
    // what making one index takes for a row of the ledger. The records still to be read are
    // estimated from those read so far.
    const double records = d->read || read <= 0.0 ? double(m_rows) : double(m_rows) / read;
    const double rowsWeight = 2.0 * records;
    const double indexWeight = double(d->rowsBefore) + records;
    double indexesDone = double(d->indexesMade);
    if (d->work.joinable())
        indexesDone += d->indexFraction(m_rows);
    const double done = (rowsWeight * read + indexWeight * indexesDone)
        / std::max(1.0, rowsWeight + indexWeight * double(d->indexes.size()));
    // Never back: the estimate of the records may fall as the reading goes on.
    d->shownFraction = std::max(d->shownFraction, std::min(done, 1.0));
    return d->shownFraction;
}

bool TCsvImportRun::MakingIndexes() const
{
    return d->read && d->indexesMade < d->indexes.size();
}

TImportResult TCsvImportRun::Finish(const std::function<void()> &whileCommitting)
{
    while (Step(1000)) {
    }
    TImportResult result;
    result.Rows = m_rows;
    d->insert.reset();
    d->insertBatch.reset();
    result.Items = ItemsOf(d->items, &result.ItemsLeftOut);
    // Written before the commit: a kill from here on is finished at the next start, over the
    // rows of this import and list.ini as it is now.
    const QString listFile = QDir(d->folder).filePath(QStringLiteral("list.ini"));
    const qint64 lastIdAfter =
        d->conn->select(QStringLiteral("select coalesce(max(id), 0) from shouzhi"))->value(0, 0).toLongLong();
    // The first and the last of the rows: a replay knows the import's rows from rows entered
    // later under the same ids (when the commit failed and the program went on).
    const auto [firstRow, lastRow] = EndRowDigests(d->conn, d->lastIdBefore, lastIdAfter);
    TIntent intent;
    try {
        intent = TIntent::Begin(d->folder, QString::fromLatin1(IntentKind),
                                {{QStringLiteral("lastId"), QString::number(d->lastIdBefore)},
                                 {QStringLiteral("lastIdAfter"), QString::number(lastIdAfter)},
                                 {QStringLiteral("listSha"), QString::fromLatin1(TIntent::FileSha(listFile))},
                                 {QStringLiteral("file"), d->path},
                                 {QStringLiteral("firstRowSha"), QString::fromLatin1(firstRow)},
                                 {QStringLiteral("lastRowSha"), QString::fromLatin1(lastRow)}});
    } catch (const ERecordNotWritten &e) {
        throw EInOutError(NothingImported(
            d->path, QStringLiteral("无法在用户文件夹“%1”中写入（%2）").arg(FileText(d->folder), e.reason())));
    }
    m_mayBeIn = true;
    try {
        // The commit writes the whole ledger's new pages to the disk: on the thread, the caller
        // doing its own work meanwhile. Nothing stops it once begun.
        d->startWork([this] { d->transaction->commit(); }, false);
        try {
            while (!d->waitForWork(whileCommitting ? 20 : 1000)) {
                if (whileCommitting)
                    whileCommitting();
            }
        } catch (...) {
            d->stopWork(); // the connection is the window's thread's again
            throw;
        }
    } catch (const EMojueError &e) {
        // Rolled back: the record goes with it, unless the rows are there after all (the next
        // start then finishes the import).
        d->transaction.reset();
        bool nothing = false;
        try {
            nothing = d->conn->select(QStringLiteral("select count(*) from shouzhi where id > ?"), {d->lastIdBefore})
                          ->value(0, 0)
                          .toLongLong()
                == 0;
            if (nothing) {
                intent.Finish();
                m_mayBeIn = false;
            }
        } catch (const EMojueError &) {
        }
        if (nothing)
            throw EInOutError(NothingImported(d->path, e.message()));
        throw;
    }
    StepPoint::reach("import committed");
    try {
        // Tried once more at once: the record left by a failure stays only while list.ini
        // is as it found it.
        try {
            result.ItemsAdded = TMain::MergeListItems(QStringLiteral("shouzhi"), result.Items, listFile);
        } catch (const EMojueError &) {
            result.ItemsAdded = TMain::MergeListItems(QStringLiteral("shouzhi"), result.Items, listFile);
        }
        StepPoint::reach("import items merged");
        intent.Finish();
    } catch (const EMojueError &e) {
        throw EInOutError(QStringLiteral("%1条收支记录已经导入，但列表项目没有保存：\r\n%2\r\n"
                                         "下次启动程序时会再次保存这些列表项目。")
                              .arg(m_rows)
                              .arg(e.message()));
    }
    return result;
}

qint64 SpaceNeeded(qint64 fileSize)
{
    // A row with its six indexes takes about five times its line; the journal and the
    // statements' work take a little more, a few megabytes at most.
    return fileSize * 5 + std::min<qint64>(16 << 20, (1 << 20) + fileSize * 2);
}

QString SizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(std::max<qint64>(bytes, 0));
    const char *const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // The unit of the number as rounded (1023.99 KB is "1 MB").
    while (value >= 1023.5 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    // Whole units from ten on, one decimal below (never "0 KB", never "1024 KB").
    QString number = value >= 9.95 ? QString::number(std::llround(value)) : QString::number(value, 'f', 1);
    if (number.endsWith(QStringLiteral(".0")))
        number.chop(2);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString RoomRefusal(const QString &path, qint64 fileSize, qint64 available)
{
    const qint64 needed = SpaceNeeded(fileSize);
    if (available < 0 || available >= needed)
        return QString();
    if (fileSize * 5 > available)
        return QStringLiteral("文件“%1”太大（%2），导入它大约需要%3的磁盘空间，而用户数据所在的磁盘只剩%4。"
                              "\r\n没有导入任何数据。")
            .arg(FileText(path), SizeText(fileSize), SizeText(needed), SizeText(available));
    return QStringLiteral("用户数据所在的磁盘几乎已满，只剩%1；导入文件“%2”（%3）大约需要%4的磁盘空间。"
                          "\r\n没有导入任何数据，请先腾出一些磁盘空间再导入。")
        .arg(SizeText(available), FileText(path), SizeText(fileSize), SizeText(needed));
}

bool IsRecord(const QVariantMap &data)
{
    return TIntent::HasKeys(data,
                            {{"lastId", QMetaType::QString},
                             {"lastIdAfter", QMetaType::QString},
                             {"listSha", QMetaType::QString},
                             {"file", QMetaType::QString}});
}

QString Recover(const TIntent &intent)
{
    const QString file = intent.Data.value(QStringLiteral("file")).toString();
    bool ok = false;
    bool okAfter = false;
    const qint64 lastId = intent.Data.value(QStringLiteral("lastId")).toString().toLongLong(&ok);
    const qint64 lastIdAfter = intent.Data.value(QStringLiteral("lastIdAfter")).toString().toLongLong(&okAfter);
    const QByteArray listSha = intent.Data.value(QStringLiteral("listSha")).toString().toLatin1();
    const QString database = QDir(intent.Folder).filePath(QString::fromLatin1(UserDatabaseFile));
    const QString listFile = QDir(intent.Folder).filePath(QStringLiteral("list.ini"));
    if (!ok || !okAfter)
        return QStringLiteral("上次的数据导入在完成之前被中断，导入的记录已无法确认，请检查收支记录。");
    // A record of an earlier version holds no digests of the import's end rows.
    const bool noted =
        TIntent::HasKeys(intent.Data, {{"firstRowSha", QMetaType::QString}, {"lastRowSha", QMetaType::QString}});
    qint64 rows = 0;
    bool theImports = true;
    QList<std::pair<QString, QStringList>> items;
    if (QFileInfo::exists(database)) {
        // Opening the database rolls back a transaction the kill left open.
        TSqlConnection conn;
        conn.open(database);
        if (conn.tableExists(QStringLiteral("shouzhi"))) {
            rows = conn.select(QStringLiteral("select count(*) from shouzhi where id > ? and id <= ?"),
                               {lastId, lastIdAfter})
                       ->value(0, 0)
                       .toLongLong();
            // The import's rows are all there or none (one transaction): rows under those ids
            // whose first and last are not the import's were entered later, once the import
            // had failed.
            if (rows > 0 && noted) {
                const auto [first, last] = EndRowDigests(&conn, lastId, lastIdAfter);
                theImports = first == intent.Data.value(QStringLiteral("firstRowSha")).toString().toLatin1()
                    || last == intent.Data.value(QStringLiteral("lastRowSha")).toString().toLatin1();
            }
            if (rows > 0 && theImports)
                items = ItemsOfRows(&conn, lastId, nullptr, lastIdAfter);
        }
        conn.close();
    }
    if (rows == 0)
        return QStringLiteral("上次导入文件“%1”时程序被中断，没有导入任何数据，可以重新导入。").arg(FileText(file));
    if (!theImports)
        throw ERecordRefused(
            QStringLiteral("所记的这次导入的收支记录不在账本中，记录的编号范围内现在是之后录入的%1条收支记录，"
                           "它们不是导入的，这次导入可能没有完成")
                .arg(rows));
    const auto merge = [&items](const QString &list) { TMain::MergeListItems(QStringLiteral("shouzhi"), items, list); };
    switch (TIntent::ReplayState(listFile, listSha, merge)) {
    case TIntent::TReplay::Stale:
        throw ERecordRefused(QStringLiteral("所记的文件 list.ini 在那之后又被修改过，再按记录改动会丢失后来的修改"
                                            "（导入的%1条收支记录都在）")
                                 .arg(rows));
    case TIntent::TReplay::Apply:
        merge(listFile);
        break;
    case TIntent::TReplay::Done:
        return QStringLiteral("上次导入文件“%1”时程序在最后一步被中断，但导入在中断之前已经完成：%2条收支记录"
                              "已经全部导入，列表项目也已保存，本次启动没有改动任何数据。\r\n请不要再次导入这个文件。")
            .arg(FileText(file))
            .arg(rows);
    }
    return QStringLiteral("上次导入文件“%1”时程序在最后一步被中断：%2条收支记录已经全部导入，"
                          "列表项目已在本次启动时补全。\r\n请不要再次导入这个文件。")
        .arg(FileText(file))
        .arg(rows);
}

} // namespace CsvImport
