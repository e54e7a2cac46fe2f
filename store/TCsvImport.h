#pragma once
// The version 2.0 CSV import, apart from its window: the file's preview, reading and checking
// its records as a stream, the inserts into shouzhi and the pick-list items they bring.
//
// The file is read as bytes and split at CR LF, LF or CR. Lines shorter than MinLineBytes
// bytes (a Chinese character counts two) are dropped; what is left is the import text. Its
// first line is the heading, skipped when the file's own first line survived the filter (a
// short heading does not take the first record with it). Fields are separated by ";",
// optionally quoted, and decoded as GB18030 (invalid bytes become U+FFFD).
//
// A record has at least 8 fields: date, kind, big kind, sub-kind, amount, payment mode,
// apply-to, note. The date is year-month-day with "-", "/" or "." between the parts and is
// stored as YYYY-MM-DD; the kind is "收入" or "支出"; the amount is a plain decimal number
// (digits, one ".", a sign) within the ledger's range, stored as its absolute value. A line
// longer than MaxLineBytes is no record. One bad record refuses the whole import, naming its
// line.
//
// An import (TCsvImportRun) reads the file once, in slices, inserting each record as it is
// read, all inside one transaction: memory stays the same whatever the file's size, and
// cancelling or failing leaves the ledger as it was. The statements that take long whatever the
// slice (counting the ledger and dropping its indexes, making them again, the commit) run on a
// thread of the import, the window's thread waiting for them in slices. At the end, in one piece that a kill
// cannot split: the pick-list items the new rows bring are worked out, an intent record
// holding the ledger's last id before and after the import (with digests of the first and the
// last row, and list.ini's checksum) is written, the rows are committed, the items are merged
// into list.ini (tried once more at once when that fails) and the record is removed. At the next
// start, Recover finishes a record left behind: when rows between those ids exist and the first
// or the last of them is the import's, they are the import's, and their items are merged
// (merging twice adds nothing) unless list.ini has been changed since by later work; rows there
// that are not the import's were entered later (the record stayed while the program went on):
// the record is set aside. Without rows, nothing was committed.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <limits>
#include <memory>
#include <utility>

class QFile;
class TIntent;
class TSqlConnection;

// One record of the import text, its fields decoded.
struct rCsvRecord {
    qint64 Line = 0; // line number in the file
    QStringList Fields;
    bool NotGbk = false; // the line's bytes are no GBK text (NotGbkText): a refusal says so
    // For a record of too few fields: the delimiter (',' or '\t') that splits its line into at
    // least FieldCount fields, 0 when none does. A refusal names the file's own format then.
    char OtherDelimiter = 0;
};

namespace CsvImport {

constexpr int MinLineBytes = 18;
constexpr int FieldCount = 8;
constexpr int MaxLineBytes = 64 * 1024;
constexpr int PreviewLineCount = 1000;
// The kind of the intent record of an import (store/TIntent.h), kept in the user's folder.
inline const char *const IntentKind = "import";

// The file chosen with "打开文件": its preview, and what it was like then.
struct TCsvFile {
    QString Path;
    qint64 Size = -1;
    QDateTime Modified;
    QStringList Preview;      // the first PreviewLineCount lines kept, decoded
    bool PreviewWhole = true; // the preview holds every line kept
    // Whether the file still has the size and time of change it had when it was opened.
    bool Unchanged() const;
};

// Reads the preview; raises EInOutError naming the file when it cannot be read.
TCsvFile Open(const QString &path);

// The kept lines of a file, one at a time, in a buffer of fixed size.
class TCsvLines {
public:
    // Raises EInOutError naming the file when it cannot be opened.
    explicit TCsvLines(const QString &path);
    ~TCsvLines();
    // The next line of at least MinLineBytes bytes, without its line break, and its number in
    // the file (from 1). A line longer than MaxLineBytes comes cut to its first MaxLineBytes
    // bytes with *tooLong set. False at the end; EInOutError when reading fails.
    bool Next(QByteArray &line, qint64 &number, bool *tooLong = nullptr);
    // The bytes of the file read past so far.
    qint64 Position() const { return m_read - (m_buffer.size() - m_start); }
    qint64 Size() const { return m_size; }

private:
    bool fill();
    qsizetype lineBreak(qsizetype from) const;
    std::unique_ptr<QFile> m_file;
    QString m_path;
    QByteArray m_buffer;
    qsizetype m_start = 0;
    qint64 m_read = 0;
    qint64 m_size = 0;
    qint64 m_number = 0;
    bool m_afterCR = false;
    bool m_eof = false;
};

// "2009-1-5", "2009/01/05", "2009.1.5" -> "2009-01-05"; an empty text for anything else.
QString NormalDate(const QString &text);
// A plain finite decimal ("-25.5", "30", "+1.", ".5"; blanks around it are allowed).
bool ParseAmount(const QString &text, double *value);
// The absolute amount in the shortest form, at most 15 significant digits.
QString AmountText(double value);

// Checks one record as read (the fields decoded) and puts its date and amount in their stored
// form. Raises EConvertError with the message to show, naming the line.
void CheckRecord(rCsvRecord &record);
// The message for a record that is not sound; with notGbk it says that the file's text is not
// GBK, which is why its words read as gibberish.
QString RefusalText(qint64 line, const QString &why, bool notGbk = false);
// The delimiter other than ";" (',' or '\t') that splits the line into at least FieldCount fields;
// 0 when none does.
char OtherDelimiterOf(const char *bytes, qsizetype size);
// Whether the bytes of a line are no GBK text: they hold a sequence GB18030 cannot decode, or
// they are UTF-8 with characters beyond ASCII (a sequence of GBK characters that happens to be
// valid UTF-8 is rare, and a record's kind, "支出" or "收入" in GBK, never is).
bool NotGbkText(const char *bytes, qsizetype size);

// The note stored for a record: field 7 with the big kind in brackets after it, or without the
// option field 7 with "无" made empty.
QString NoteOf(const QStringList &fields, bool bindBigkindToNotes);
// The 17 values of the insert for one checked record.
QStringList RowValues(const rCsvRecord &record, bool bindBigkindToNotes);

// The pick-list items the ledger rows with an id above `afterId` bring, as the import merges
// them: ("zhichu", sub-kinds of 支出), ("shouru", sub-kinds of 收入), ("applyto", apply-to
// values), each trimmed, in the order they first occur, empty ones left out. Items list.ini
// cannot keep as they are (store/uMainClass.h ListKeepsItem) are left out too and counted,
// each distinct item once, in *leftOut. Rows above `upToId` are left out.
QList<std::pair<QString, QStringList>> ItemsOfRows(TSqlConnection *conn, qint64 afterId, int *leftOut,
                                                   qint64 upToId = std::numeric_limits<qint64>::max());

// What an import did.
struct TImportResult {
    qint64 Rows = 0;
    int ItemsAdded = 0;
    int ItemsLeftOut = 0;
    QList<std::pair<QString, QStringList>> Items; // the items merged, as ItemsOfRows gives them
};

// Whether an import of a file of `fileBytes` bytes into a ledger of `ledgerRows` rows drops the
// ledger's indexes for its rows and makes them again at the end, rather than keeping them up to
// date row by row: whichever takes less, as measured. Making the six again takes about 7
// microseconds a row of the whole ledger. Keeping them up to date takes about 25 a new row while
// the ledger is small (its index pages stay in the page cache), rising to about 100 at 400,000
// rows and beyond (each new row then touches index pages read from the file, saved in the journal
// before they change).
bool RebuildsIndexes(qint64 ledgerRows, qint64 fileBytes);

// One import of a file into the ledger of the user folder (the connection is open on its
// zi.vudeva). Destroyed before Finish, it rolls back every row: nothing stays.
class TCsvImportRun {
public:
    TCsvImportRun(const QString &path, TSqlConnection *conn, const QString &userFolder, bool bindBigkindToNotes);
    ~TCsvImportRun();
    TCsvImportRun(const TCsvImportRun &) = delete;
    TCsvImportRun &operator=(const TCsvImportRun &) = delete;

    // Reads and inserts records for about budgetMs milliseconds (at least a few records), or,
    // once the file is read, makes the ledger's indexes again when they were dropped
    // (RebuildsIndexes): one after the other on a thread of its own, the connection that
    // thread's meanwhile, while the slice waits for it up to budgetMs; true while work is left. A record that is not
    // sound raises EConvertError naming its line; database and file errors raise theirs, saying that nothing was
    // imported.
    bool Step(int budgetMs);
    // How much of the import is done, 0 to 1 (the file read, the indexes made again).
    double Fraction() const;
    // Whether the rows are in and the ledger's indexes are being made again.
    bool MakingIndexes() const;
    qint64 Rows() const { return m_rows; }
    // Whether the rows may be in the ledger for good: Finish committed them, or its commit failed
    // in a way that leaves it unknown. False before, and after a commit known to have failed.
    bool RowsMayBeIn() const { return m_mayBeIn; }
    // The rows and their pick-list items made permanent together (work still left is done
    // first). The commit runs on a thread of its own, the connection that thread's meanwhile;
    // `whileCommitting` is called again and again until it has ended.
    TImportResult Finish(const std::function<void()> &whileCommitting = {});

private:
    bool StepRows(int budgetMs);

    struct Impl;
    std::unique_ptr<Impl> d;
    qint64 m_rows = 0;
    bool m_mayBeIn = false;
};

// The disk space an import of a file of `fileSize` bytes needs in the user's folder: the
// ledger keeps each row with its indexes, several times the bytes of its line.
qint64 SpaceNeeded(qint64 fileSize);
// A size in the unit that reads best: "512 字节", "10 KB", "3.5 MB", "120 MB", "1.8 GB".
QString SizeText(qint64 bytes);
// The refusal of an import of the file at `path` (of `fileSize` bytes) into a user folder whose
// disk has `available` bytes free: empty when there is room. A file is called too large only
// when its rows alone would not fit; otherwise the message says the disk is almost full.
QString RoomRefusal(const QString &path, qint64 fileSize, qint64 available);

// The handler of an import's intent record left by a kill (registered at start), and whether a
// record's data holds what it reads.
QString Recover(const TIntent &intent);
bool IsRecord(const QVariantMap &data);

} // namespace CsvImport
