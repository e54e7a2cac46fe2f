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

struct Answers {
    QList<std::tuple<QString, QStringList, QString>> list;
    void connect(TSuggestSearch &search)
    {
        QObject::connect(&search, &TSuggestSearch::found,
                         [this](const QString &key, const QStringList &values, const QString &error) {
                             list.append({key, values, error});
                         });
    }
};

} // namespace

class TestSuggest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The writer waits for no lock at all (a busy timeout of 0): a wait for the search would fail
    // its commit. Each search answers with what the file held before the write or after it.
    void aWriteNeverWaitsForASearch()
    {
        EngineFixture f;
        TMoney m;
        f.open(m, QStringLiteral("shouzhi"));
        f.addLedgerRows(30000, QStringLiteral("超市"));
        QString sql;
        QVariantList values;
        m.SuggestStatement(QStringLiteral("shouzhi"), QStringLiteral("note"), QStringLiteral("超市"), &sql, &values);
        TSuggestSearch search;
        Answers answers;
        answers.connect(search);
        sqlite3_busy_timeout(f.db().handle(), 0);
        for (int i = 0; i < 50; ++i) {
            const QStringList before = f.rows(sql, values);
            search.start(m.DatabasePath(), sql, values, QString::number(i));
            QThread::msleep(2); // the search is well inside its reading
            const QString error = ErrorOf([&] {
                TTransaction write(&f.db());
                f.db().execute(QStringLiteral("update shouzhi set date = '2030-01-01', note = ? where id = ?"),
                               {QStringLiteral("超市新%1").arg(i), 1 + i});
                write.commit();
            });
            QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("write %1: ").arg(i) + error));
            const QStringList after = f.rows(sql, values);
            QTRY_COMPARE(answers.list.size(), i + 1);
            const auto &[key, found, searchError] = answers.list.last();
            QCOMPARE(key, QString::number(i));
            QCOMPARE(searchError, QString());
            QVERIFY2(found == before || found == after, qPrintable(found.join(QLatin1Char(','))));
        }
    }

    // While the file is released no search holds it; the search asked for is answered after.
    void aReleaseOfTheFileStopsASearch()
    {
        EngineFixture f;
        TMoney m;
        f.open(m, QStringLiteral("shouzhi"));
        f.addLedgerRows(30000, QStringLiteral("超市"));
        QString sql;
        QVariantList values;
        m.SuggestStatement(QStringLiteral("shouzhi"), QStringLiteral("note"), QStringLiteral("超市"), &sql, &values);
        const QStringList expected = f.rows(sql, values);
        TSuggestSearch search;
        Answers answers;
        answers.connect(search);
        for (int i = 0; i < 10; ++i) {
            search.start(m.DatabasePath(), sql, values, QString::number(i));
            QThread::msleep(2);
            {
                TDatabaseFileRelease release(m.DatabasePath());
                QVERIFY2(!OpenOnFile(m.DatabasePath()), qPrintable(QStringLiteral("release %1").arg(i)));
            }
            QTRY_COMPARE(answers.list.size(), i + 1);
            QCOMPARE(std::get<1>(answers.list.last()), expected);
        }
    }
};

MOJUE_TEST_MAIN(TestSuggest)
#include "tst_suggest.moc"
