/*
 * Turns the bytes of a semicolon-separated text into rows of shouzhi in stages, and writes nothing
 * until the whole text has passed its checks. Splitting yields the kept lines with their numbers
 * in the file; the preview and the record reader both work from that one result, so they see the
 * same lines. Reading the records also normalises date and amount in place. The later stages index
 * the fields without checking them, so they must be given records that came from ReadRecords.
 */
#include "admin/TCsvImport.h"

#include "platform/Errors.h"
#include "platform/GbkCodec.h"
#include "store/TSqlConnection.h"
#include "store/TTransaction.h"
#include "store/vrnCsvParser.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace CsvImport {

TCsvImportText Load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("无法读取文件：%1\r\n%2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so without this test a half-read file
    // would pass as a shorter one.
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("无法读取文件：%1\r\n%2").arg(path, file.errorString()));
    return Split(bytes);
}

TCsvImportText Split(const QByteArray &bytes)
{
    TCsvImportText text;
    qsizetype start = 0;
    int number = 0;
    const qsizetype size = bytes.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && bytes.at(end) != '\n' && bytes.at(end) != '\r')
            ++end;
        // Dropped lines are counted too, so the numbers match what an editor shows for the file.
        ++number;
        const QByteArray line = bytes.mid(start, end - start);
        if (line.size() >= MinLineBytes) {
            if (number == 1)
                text.HeadingKept = true;
            text.Lines.append(line);
            text.LineNumbers.append(number);
        }
        // CR LF counts as one break. Otherwise the LF would form an empty line of its own and
        // shift every later number.
        if (end < size && bytes.at(end) == '\r' && end + 1 < size && bytes.at(end + 1) == '\n')
            ++end;
        start = end + 1;
    }
    return text;
}

QStringList PreviewLines(const TCsvImportText &text)
{
    QStringList lines;
    lines.reserve(text.Lines.size());
    for (const QByteArray &line : text.Lines)
        lines.append(GbkCodec::decodeGb18030(line));
    return lines;
}

QString NormalDate(const QString &text)
{
    // The \2 demands the same separator twice, so "2009-1/5" is refused. QDate then rejects days
    // that do not exist, such as 2009-2-30.
    static const QRegularExpression pattern(
        QStringLiteral("\\A\\s*([0-9]{4})([-/.])([0-9]{1,2})\\2([0-9]{1,2})\\s*\\z"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return QString();
    const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

bool ParseAmount(const QString &text, double *value)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)\\z"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

QString AmountText(double value)
{
    // The sign is dropped here: "-25.50" and "25.5" both end up as "25.5".
    return QString::number(std::fabs(value), 'g', 15);
}

QList<rCsvRecord> ReadRecords(const TCsvImportText &text)
{
    QByteArray joined;
    for (const QByteArray &line : text.Lines) {
        joined += line;
        joined += '\n';
    }
    TvrnCsvParser reader;
    // The parser splits raw bytes before decoding. That cannot cut a character, because no
    // trailing byte of a GB18030 character equals ";", a quote or LF.
    reader.Delimiter = ';';
    reader.SkipHeader = text.HeadingKept;
    reader.OpenText(joined);
    QList<rCsvRecord> records;
    // Starts in step with the parser: when it skips the heading, the first record belongs to
    // LineNumbers[1].
    qsizetype index = text.HeadingKept ? 1 : 0;
    auto refuse = [](int line, const QString &why) {
        throw EConvertError(
            QStringLiteral("CSV文件第%1行的数据不正确：%2。\r\n没有导入任何数据，请修改文件后重新导入。")
                .arg(line)
                .arg(why));
    };
    while (reader.Next()) {
        rCsvRecord record;
        record.Line = text.LineNumbers.value(index, 0);
        ++index;
        for (const QByteArray &field : reader.GetFields())
            record.Fields.append(GbkCodec::decodeGb18030(field));
        // Must come before the at() calls below, which need the index to exist. Fields beyond the
        // eighth are accepted and not used by RowValues.
        if (record.Fields.size() < FieldCount)
            refuse(record.Line, QStringLiteral("字段少于%1个").arg(FieldCount));
        double amount = 0;
        if (!ParseAmount(record.Fields.at(4), &amount))
            refuse(record.Line, QStringLiteral("金额“%1”不是数字").arg(record.Fields.at(4)));
        const QString date = NormalDate(record.Fields.at(0));
        if (date.isEmpty())
            refuse(record.Line, QStringLiteral("日期“%1”无法识别").arg(record.Fields.at(0)));
        record.Fields[0] = date;
        record.Fields[4] = AmountText(amount);
        records.append(record);
    }
    reader.Close();
    return records;
}

QStringList RowValues(const rCsvRecord &record, bool bindBigkindToNotes)
{
    const QStringList &f = record.Fields;
    // The big kind has no column of its own and survives only inside the note: "lunch" with big
    // kind "food" becomes "lunch(food)". The order of the returned list must match the column list
    // in InsertRecords.
    QString note = f.at(7);
    if (bindBigkindToNotes)
        note += QLatin1Char('(') + f.at(2) + QLatin1Char(')');
    else if (note == QStringLiteral("无"))
        note.clear();
    const QString e;
    // date, kind, subkind, money, paymode, cartype, note, repeat, currencymark, exchangerate,
    // foreigncurrency, applyto, source, mark1..mark4
    return {f.at(0), f.at(1), f.at(3), f.at(4), f.at(5), e, note, e, e, e, e, f.at(6), e, e, e, e, e};
}

void InsertRecords(TSqlConnection *conn, const QList<rCsvRecord> &records, bool bindBigkindToNotes,
                   const std::function<void(int, int)> &progress)
{
    const QString sql =
        QStringLiteral("insert into shouzhi (date, kind, subkind, money, paymode, cartype, note, repeat, currencymark, "
                       "exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, mark4) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    TTransaction transaction(conn);
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    const int total = int(records.size());
    for (int i = 0; i < total; ++i) {
        const QStringList values = RowValues(records.at(i), bindBigkindToNotes);
        QVariantList bound;
        bound.reserve(values.size());
        for (const QString &v : values)
            bound.append(v);
        // An exception here or in progress leaves the function before commit is reached.
        conn->execute(sql, bound);
        // Reports at most about every 50 ms, while the transaction is still open. The closing
        // report comes after the commit, and also for an empty list, as (0, 0).
        if (progress && sinceProgress.elapsed() >= 50) {
            progress(i + 1, total);
            sinceProgress.restart();
        }
    }
    transaction.commit();
    if (progress)
        progress(total, total);
}

} // namespace CsvImport
