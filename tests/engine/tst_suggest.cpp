// The note suggestions are searched on a thread of their own (TSuggestSearch), a reading like the
// whole ledger's: a write of the program stops a search running and it is searched again after,
// so that no write waits for a search; a release of the file for replacing it stops it too.
#include "EngineFixture.h"

#include "store/TSuggestSearch.h"
#include "store/TTransaction.h"
#include "store/uDbMain.h"

#include <QDirIterator>
#include <sqlite3.h>
#include <tuple>

namespace {

// Whether a descriptor of this process is open on the file.
bool OpenOnFile(const QString &path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    QDirIterator fds(QStringLiteral("/proc/self/fd"), QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    while (fds.hasNext()) {
        if (QFileInfo(fds.next()).symLinkTarget() == file)
            return true;
    }
    return false;
}

// A ledger of 30,000 rows, the note search for "超市" on it, and what it answers.
struct SearchFixture {
    EngineFixture f;
    TMoney m;
    QString sql;
    QVariantList values;
    TSuggestSearch search;
    QList<std::tuple<QString, QStringList, QString>> answers;
    SearchFixture()
    {
        f.open(m, QStringLiteral("shouzhi"));
        f.addLedgerRows(30000, QStringLiteral("超市"));
        m.SuggestStatement(QStringLiteral("shouzhi"), QStringLiteral("note"), QStringLiteral("超市"), &sql, &values);
        QObject::connect(&search, &TSuggestSearch::found,
                         [this](const QString &key, const QStringList &found, const QString &error) {
                             answers.append({key, found, error});
                         });
    }
    void start(int i) { search.start(m.DatabasePath(), sql, values, QString::number(i)); }
};

} // namespace

class TestSuggest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The writer waits for no lock at all (a busy timeout of 0): a wait for the search would fail
    // its commit. Each search answers with what the file held before the write or after it.
    void aWriteNeverWaitsForASearch()
    {
        SearchFixture s;
        EngineFixture &f = s.f;
        sqlite3_busy_timeout(f.db().handle(), 0);
        for (int i = 0; i < 50; ++i) {
            const QStringList before = f.rows(s.sql, s.values);
            s.start(i);
            QThread::msleep(2); // the search is well inside its reading
            const QString error = ErrorOf([&] {
                TTransaction write(&f.db());
                f.db().execute(QStringLiteral("update shouzhi set date = '2030-01-01', note = ? where id = ?"),
                               {QStringLiteral("超市新%1").arg(i), 1 + i});
                write.commit();
            });
            QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("write %1: ").arg(i) + error));
            const QStringList after = f.rows(s.sql, s.values);
            QTRY_COMPARE(s.answers.size(), i + 1);
            const auto &[key, found, searchError] = s.answers.last();
            QCOMPARE(key, QString::number(i));
            QCOMPARE(searchError, QString());
            QVERIFY2(found == before || found == after, qPrintable(found.join(QLatin1Char(','))));
        }
    }

    // While the file is released no search holds it; the search asked for is answered after.
    void aReleaseOfTheFileStopsASearch()
    {
        SearchFixture s;
        const QStringList expected = s.f.rows(s.sql, s.values);
        const QString path = s.m.DatabasePath();
        for (int i = 0; i < 10; ++i) {
            s.start(i);
            QThread::msleep(2);
            {
                TDatabaseFileRelease release(path);
                QVERIFY2(!OpenOnFile(path), qPrintable(QStringLiteral("release %1").arg(i)));
            }
            QTRY_COMPARE(s.answers.size(), i + 1);
            QCOMPARE(std::get<1>(s.answers.last()), expected);
        }
    }
};

MOJUE_TEST_MAIN(TestSuggest)
#include "tst_suggest.moc"
