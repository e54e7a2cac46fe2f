#pragma once
// The version 2.0 CSV import, apart from its window: reading the file, the preview's filter,
// checking every record before anything is written, and the inserts into shouzhi.
//
// The file is read as bytes and split at CR LF, LF or CR. Lines shorter than MinLineBytes
// bytes (a Chinese character counts two) are dropped; what is left is the import text. Its
// first line is the heading, skipped when the file's own first line survived the filter (a
// short heading does not take the first record with it). Fields are separated by ";",
// optionally quoted, and decoded as GB18030 (invalid bytes become U+FFFD).
//
// A record has at least 8 fields: date, kind, big kind, sub-kind, amount, payment mode,
// apply-to, note. The date is year-month-day with "-", "/" or "." between the parts and is
// stored as YYYY-MM-DD; the amount is a plain decimal number (digits, one ".", a sign), stored
// as its absolute value. One bad record refuses the whole import, naming its line.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TSqlConnection;

struct TCsvImportText {
    QList<QByteArray> Lines;  // the lines kept, in file order, without line breaks
    QList<int> LineNumbers;   // each kept line's number in the file, from 1
    bool HeadingKept = false; // the file's first line is Lines[0]: it is the heading
};

// One record of the import text, its fields decoded.
struct rCsvRecord {
    int Line = 0; // line number in the file
    QStringList Fields;
};

namespace CsvImport {

constexpr int MinLineBytes = 18;
constexpr int FieldCount = 8;

// Reads the file; raises EInOutError naming it when it cannot be read.
TCsvImportText Load(const QString &path);
// The import text from the file's bytes.
TCsvImportText Split(const QByteArray &bytes);
// The preview: every kept line decoded.
QStringList PreviewLines(const TCsvImportText &text);

// "2009-1-5", "2009/01/05", "2009.1.5" -> "2009-01-05"; an empty text for anything else.
QString NormalDate(const QString &text);
// A plain finite decimal ("-25.5", "30", "+1.", ".5"; blanks around it are allowed).
bool ParseAmount(const QString &text, double *value);
// The absolute amount in the shortest form, at most 15 significant digits.
QString AmountText(double value);

// Every record after the heading, checked. A record that is not sound raises EConvertError
// with the message to show (it names the line).
QList<rCsvRecord> ReadRecords(const TCsvImportText &text);

// The 17 values of the insert for one checked record.
QStringList RowValues(const rCsvRecord &record, bool bindBigkindToNotes);

// Inserts every record into shouzhi in one transaction on the connection: all rows or none.
// progress(done, total) is called every so often (also at the end); the caller may handle
// window events there.
void InsertRecords(TSqlConnection *conn, const QList<rCsvRecord> &records, bool bindBigkindToNotes,
                   const std::function<void(int, int)> &progress);

} // namespace CsvImport
