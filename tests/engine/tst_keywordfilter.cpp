// A note search answered from rows in memory picks exactly the rows SQLite's `like '%…%'`
// picks, or declines (and the statement is run): checked against SQLite itself on the same
// bytes.
#include "TestMain.h"

#include "platform/TRowSet.h"
#include "store/TKeywordFilter.h"

#include <sqlite3.h>

namespace {

// A note cell: a text of these bytes, or a null, a number or bytes.
struct Note {
    enum Kind { Text, Null, Integer, Blob } kind = Text;
    // For an Integer the number's decimal digits, turned back with toLongLong() wherever the cell
    // is stored; unused for a Null.
    QByteArray bytes;
};
using Notes = QList<Note>;

Note T(const char *utf8)
{
    // The length is found by looking for the terminating zero, so a note with a zero byte inside
    // has to come through Raw().
    return Note{Note::Text, QByteArray(utf8)};
}
Note Raw(const QByteArray &bytes)
{
    return Note{Note::Text, bytes};
}

const Notes &UsualNotes()
{
    static const Notes notes{
        T("超市1号"), T("超市12"),          T("超 市1"),    T("ABC超市1"), T("abc"), T("AbC"),  T("xyzabcxyz"),
        T(""),        Note{Note::Null, {}}, T("Ünïcode ü"), T("ü"),        T("Ü"),   T("100%"), T("a_b"),
        T("a b"),     T("𠀀超市")};
    return notes;
}

// The row set the engine would hold, and the row numbers SQLite's like picks among the notes.
std::shared_ptr<TRowSet> RowsOf(const Notes &notes)
{
    auto rows = std::make_shared<TRowSet>(QStringList{QStringLiteral("id"), QStringLiteral("note")});
    for (int i = 0; i < notes.size(); ++i) {
        // The id equals the row's index, so an id in a filtered result also says which source row
        // it came from.
        rows->appendInteger(i);
        const Note &n = notes.at(i);
        switch (n.kind) {
        case Note::Text:
            rows->appendText(n.bytes.constData(), int(n.bytes.size()));
            break;
        case Note::Null:
            rows->appendNull();
            break;
        case Note::Integer:
            rows->appendInteger(n.bytes.toLongLong());
            break;
        case Note::Blob:
            rows->appendBlob(n.bytes.constData(), int(n.bytes.size()));
            break;
        }
        rows->endRow();
    }
    return rows;
}

// Runs the real statement over the same cells in a database in memory. The ids are the note
// indexes from 0, as in RowsOf(), so the two answers can be compared directly.
QList<qint64> SqlitePicks(const Notes &notes, const QString &keyword)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    // The varchar type gives the column text affinity: an integer 1 is stored as the text '1',
    // while a blob stays a blob.
    sqlite3_exec(db, "create table t (id integer primary key, note varchar(200))", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "insert into t values (?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < notes.size(); ++i) {
        const Note &n = notes.at(i);
        sqlite3_bind_int64(insert, 1, i);
        switch (n.kind) {
        case Note::Text:
            sqlite3_bind_text(insert, 2, n.bytes.constData(), int(n.bytes.size()), SQLITE_TRANSIENT);
            break;
        case Note::Null:
            sqlite3_bind_null(insert, 2);
            break;
        case Note::Integer:
            sqlite3_bind_int64(insert, 2, n.bytes.toLongLong());
            break;
        case Note::Blob:
            sqlite3_bind_blob(insert, 2, n.bytes.constData(), int(n.bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        sqlite3_step(insert);
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    QList<qint64> picked;
    sqlite3_stmt *select = nullptr;
    // The order matters: the ids are compared as lists, so the filter has to keep its rows in id
    // order too.
    sqlite3_prepare_v2(db, "select id from t where note like ? order by id", -1, &select, nullptr);
    // The keyword goes in unescaped, so a % or _ in it would act as a wildcard here.
    const QByteArray pattern = (QLatin1Char('%') + keyword + QLatin1Char('%')).toUtf8();
    sqlite3_bind_text(select, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
    while (sqlite3_step(select) == SQLITE_ROW)
        picked << sqlite3_column_int64(select, 0);
    sqlite3_finalize(select);
    sqlite3_close(db);
    return picked;
}

} // namespace

// Lets addColumn and QFETCH carry the notes in a QVariant; it specialises a Qt template, so it
// stays outside the unnamed namespace.
Q_DECLARE_METATYPE(Notes)

class TestKeywordFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void picksWhatTheStatementPicks_data()
    {
        QTest::addColumn<Notes>("notes");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("picked"); // -1: the filter declines
        const Notes usual = UsualNotes();
        // Rows 0, 1 and 3 hold it; row 2 has a space between the two characters.
        QTest::newRow("chinese") << usual << QStringLiteral("超市1") << 3;
        // Like folds only ASCII letters: rows 3 to 6 match, ABC and AbC among them.
        QTest::newRow("letters in either case") << usual << QStringLiteral("abc") << 4;
        QTest::newRow("capitals") << usual << QStringLiteral("ABC") << 4;
        QTest::newRow("a letter beside chinese") << usual << QStringLiteral("c超") << 1;
        // Rows 9 and 10; row 11 holds only the capital, which SQLite's built-in like does not
        // fold.
        QTest::newRow("other letters only in their own case") << usual << QStringLiteral("ü") << 2;
        QTest::newRow("other capitals only in their own case") << usual << QStringLiteral("Ü") << 2;
        QTest::newRow("beyond the basic plane") << usual << QStringLiteral("𠀀超") << 1;
        QTest::newRow("a space") << usual << QStringLiteral(" ") << 3;
        QTest::newRow("nothing holds it") << usual << QStringLiteral("没有") << 0;
        QTest::newRow("longer than every note") << usual << QStringLiteral("超市1号超市1号超市1号") << 0;
        QTest::newRow("percent sign is a wildcard") << usual << QStringLiteral("%") << -1;
        // As a pattern it also matches "a b", which a plain search for the three characters would
        // miss.
        QTest::newRow("underscore is a wildcard") << usual << QStringLiteral("a_b") << -1;
        QTest::newRow("the replacement character") << usual << QString(QChar(0xFFFD)) << -1;
        QTest::newRow("a lone surrogate") << usual << QString(QChar(0xD800)) << -1;
        QTest::newRow("empty") << usual << QString() << -1;
        // Cells the statement reads otherwise than their bytes.
        QTest::newRow("a number") << (usual + Notes{Note{Note::Integer, "1"}}) << QStringLiteral("1") << -1;
        QTest::newRow("bytes") << (usual + Notes{Note{Note::Blob, "abc"}}) << QStringLiteral("abc") << -1;
        // Like reads the text only up to the zero byte, so it sees "ab", while a search of all
        // four bytes would find the c. The explicit 4 keeps the bytes after the zero.
        QTest::newRow("a zero byte") << (usual + Notes{Raw(QByteArray("ab\0c", 4))}) << QStringLiteral("c") << -1;
        // SQLite decodes without checking the length: E8 gives 8, and 8 * 64 + 0x36 is 0x236. It
        // therefore matches U+0236, whose own bytes are C8 B6.
        QTest::newRow("a lead byte cut short") << (usual + Notes{Raw("\xE8\xB6")}) << QString(QChar(0x236)) << -1;
        // SQLite takes the byte 80 as U+0080, which is properly written C2 80, so a comparison of
        // bytes would miss the match.
        QTest::newRow("a lone continuation byte") << (usual + Notes{Raw("\x80")}) << QString(QChar(0x80)) << -1;
        // The bits give 1 * 64 + 1 = 65, the letter A, but SQLite reads any such overlong ASCII as
        // U+FFFD.
        QTest::newRow("an overlong form") << (usual + Notes{Raw("\xC1\x81")}) << QStringLiteral("A") << -1;
        // These bytes decode to 0xD800, which SQLite also turns into U+FFFD. Five of the usual
        // notes hold the keyword, yet one such cell is enough to decline the whole search.
        QTest::newRow("a surrogate") << (usual + Notes{Raw("\xED\xA0\x80")}) << QStringLiteral("超") << -1;
    }
    void picksWhatTheStatementPicks()
    {
        QFETCH(Notes, notes);
        QFETCH(QString, keyword);
        QFETCH(int, picked);
        const auto rows = RowsOf(notes);
        // There are two places to decline: here for the keyword alone, and in Filter() for the
        // cells. A row expecting -1 passes with either, and neither goes on to ask SQLite.
        if (!TKeywordFilter::Supported(keyword)) {
            QCOMPARE(picked, -1);
            return;
        }
        // Column 1 is the note; column 0 is the id.
        const auto found = TKeywordFilter(keyword).Filter(*rows, 1);
        if (picked < 0) {
            QVERIFY(!found);
            return;
        }
        QVERIFY(found);
        QCOMPARE(found->columnNames(), rows->columnNames());
        QList<qint64> ids;
        for (int r = 0; r < found->rowCount(); ++r) {
            ids << found->integer(r, 0);
            // Every column of the row as it was.
            QCOMPARE(found->type(r, 1), rows->type(int(found->integer(r, 0)), 1));
            QCOMPARE(found->bytes(r, 1), rows->bytes(int(found->integer(r, 0)), 1));
        }
        QCOMPARE(ids, SqlitePicks(notes, keyword));
        // The count worked out by hand catches what the comparison above cannot, such as both
        // lists being empty where three rows are due.
        QCOMPARE(int(ids.size()), picked);
    }
};

MOJUE_TEST_MAIN(TestKeywordFilter)
#include "tst_keywordfilter.moc"
