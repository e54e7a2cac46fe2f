#pragma once
// A line-at-a-time reader of delimited text files (the version 2.0 export: GBK text, ";" between
// fields, optional double quotes, a doubled quote standing for one quote).
//
// One line is one record: a line break always ends it, also inside double quotes (a line ends at
// CR LF or at a lone LF; a lone CR is an ordinary byte). Text is handled as the file's bytes; the
// delimiter and the quote are compared byte by byte, which cannot split a GBK character because
// a GBK trail byte is never a quote, comma, semicolon or tab. Field(i) decodes one field from GBK.
//
// Use: set Delimiter and SkipHeader, Open(path), Next() until it returns false, reading the
// fields after each true, Close(). The destructor closes as well. Open and read failures throw
// EInOutError naming the file; reading a field beyond the line's fields throws EListError. The
// file itself is only ever read.
#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>
#include <memory>

class QIODevice;

// Appends the fields of one line to List (which is not cleared first). An empty line gives no
// field; a quoted field still open at the end of the line is not appended.
void SplitCsvLine(const QByteArray &Line, QByteArrayList &List, char Delimiter);
// The same fields without a list: their bytes one after the other in Bytes, field i ending at
// Ends[i] (both replaced).
void SplitCsvFields(const char *Line, qsizetype Size, char Delimiter, QByteArray &Bytes, QList<qsizetype> &Ends);

class TvrnCsvParser {
public:
    TvrnCsvParser();
    ~TvrnCsvParser();
    TvrnCsvParser(const TvrnCsvParser &) = delete;
    TvrnCsvParser &operator=(const TvrnCsvParser &) = delete;

    bool SkipHeader = false; // drop the first line of the file
    char Delimiter = ',';

    // 0 comma, 1 tab; any other kind is stored and leaves Delimiter as it is.
    void SetDelimiterKind(quint8 Kind);
    quint8 GetDelimiterKind() const { return DelimiterKind; }

    // Opens the file for reading. Throws EInOutError when it cannot be opened; IsOpen stays false.
    void Open(const QString &FileName);
    // Reads from text held in memory instead of a file (e.g. lines already filtered by the caller).
    void OpenText(const QByteArray &Text);
    // Steps to the next line and splits it into fields; false at the end of the text.
    // An empty line is a line: it returns true with no fields.
    bool Next();
    // Closes the file when one is open; may be called any number of times.
    void Close();

    bool GetIsOpen() const { return IsOpen; }
    const QByteArrayList &GetFields() const { return Fields; }
    int FieldCount() const { return int(Fields.size()); }
    // The field at Index decoded from GBK; throws EListError when the line has no such field.
    QString Field(int Index) const;
    // The current line's bytes, without its line break.
    const QByteArray &GetCurrentLine() const { return CurrentLine; }

private:
    bool atEnd() const;
    void readLine();
    bool readFailed() const;
    [[noreturn]] void throwReadError() const;

    bool FirstLinePending = false;
    bool IsOpen = false;
    QByteArrayList Fields;
    std::unique_ptr<QIODevice> InputFile;
    QByteArray CurrentLine;
    quint8 DelimiterKind = 0;
    QString FileName; // for messages; empty when reading text held in memory
};
