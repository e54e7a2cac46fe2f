// The whole table of a large ledger is shown before its rows are in memory: the grid shows the
// row count, the widths of its amounts and the status sums at once, reads the rows in sight a page
// at a time and sorts by the key columns alone; meanwhile the rows are read on a thread of their
// own (a ledger too large to hold whole never is), and only what needs every row at once waits
// for them. Either way every view shows what a full reading shows, also when the ledger is
// written while the rows are read.
#include "EngineFixture.h"

#include "pages/TStatusTotals.h"
#include "platform/TKeyColumns.h"
#include "platform/TPendingRows.h"
#include "store/TTransaction.h"
#include "store/uConst.h"

#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <thread>

namespace {

// More than the first rows shown before the rest, and more than the rows a reading reads between
// two looks at whether it is stopped or the program's statements run (4,096).
constexpr int kRows = 10000;

void Month(TMoney &m)
{
    m.QueryCode = qcDateRange;
    m.DateFrom = QDate(2010, 3, 1);
    m.DateTo = QDate(2010, 3, 31);
    m.SetDateRangeFilter();
    EngineFixture::show(m);
}

// The first rows as the grid shows them, cell by cell (text and colour), read the way the grid
// paints them.
QStringList FirstRowsPainted(TDBGrid &grid, int rows)
{
    QStringList out;
    QAbstractItemModel *model = grid.model();
    for (int r = 0; r < rows && r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex i = model->index(r, c);
            cells << i.data().toString() + QLatin1Char('/') + i.data(Qt::BackgroundRole).value<QColor>().name()
                    + QLatin1Char('/') + QString::number(i.data(Qt::TextAlignmentRole).toInt());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QList<int> Widths(TDBGrid &grid)
{
    QList<int> widths;
    for (int c = 0; c < grid.fieldCount(); ++c)
        widths << grid.columnWidth(c);
    return widths;
}

QStringList Sums(TMoney &m)
{
    QStringList sums;
    for (int code : {scLedgerShouru, scLedgerZhichu})
        sums << QString::number(EngineFixture::statSum(m, code), 'f', 6);
    return sums;
}

// Everything a view shows once its rows are there: the column widths, the rows in order, by 金额
// too, and the sums.
QStringList Shown(TMoney &m, TDBGrid &grid)
{
    QStringList texts;
    for (int width : Widths(grid))
        texts << QString::number(width);
    texts << grid.shownRows();
    EngineFixture::sortBy(grid, grid.fieldColumn(QStringLiteral("money")), Qt::AscendingOrder);
    texts << grid.shownRows();
    m.DefaultSort();
    texts << Sums(m);
    return texts;
}

// One write of the ledger, and all rows shown again: an entry saved ("save") or added ("add"), one
// deleted ("delete"), or another program's change ("program"); false for anything else.
bool Write(EngineFixture &f, TMoney &m, const QString &then)
{
    if (then == QLatin1String("save") || then == QLatin1String("add")) {
        m.EditMode = then == QLatin1String("add") ? emAdd : emModify;
        m.FieldDefs[1].CurrentValue = 5;
        if (then == QLatin1String("add")) {
            for (int i = 2; i <= m.FieldCount; ++i)
                m.FieldDefs[i].CurrentValue = QVariant();
            m.FieldDefs[m.ColumnOf("kind")].CurrentValue = QStringLiteral("支出");
        }
        m.FieldDefs[m.ColumnOf("money")].CurrentValue = 777777.77;
        m.FieldDefs[m.ColumnOf("date")].CurrentValue = QStringLiteral("2009-12-31");
        m.SaveFormAndReopen();
        m.SetupGridColumns();
        m.DefaultSort();
        // A ledger too large to hold not yet outlined shows its first rows until it is.
        EngineFixture::waitForWholeTable(m);
        return true;
    }
    if (then == QLatin1String("delete")) {
        m.DeleteById(3);
    } else if (then == QLatin1String("program")) {
        sqlite3 *other = nullptr;
        if (sqlite3_open((f.userDir() + QStringLiteral("zi.vudeva")).toUtf8().constData(), &other) != SQLITE_OK)
            qFatal("the ledger cannot be opened by another connection");
        sqlite3_busy_timeout(other, 5000); // another program waits for a reading's lock
        const int rc = sqlite3_exec(other, "update shouzhi set note = '别的程序', money = 0.01 where id = 7", nullptr,
                                    nullptr, nullptr);
        sqlite3_close(other);
        if (rc != SQLITE_OK)
            qFatal("another program's write failed");
    } else {
        return false;
    }
    EngineFixture::showAllRows(m);
    return true;
}

// What a full reading shows: an engine and a grid of their own, the rows read at once.
QStringList FullyRead(EngineFixture &f)
{
    TMoney full;
    TDBGrid grid;
    f.open(full, QStringLiteral("shouzhi"), &grid);
    const int threshold = TMoney::PendingReadAbove;
    TMoney::PendingReadAbove = 1 << 30;
    EngineFixture::showAllRows(full);
    TMoney::PendingReadAbove = threshold;
    return Shown(full, grid);
}

// The readings on threads, watched: each begins when the test lets it (or after `holdMs`; at once
// for 0), and is counted when it ends, with whether it read every row.
struct ReadingsWatched {
    QSemaphore begin;
    std::atomic_int begun{0};
    std::atomic_int readings{0};
    std::atomic_int inside{0}; // times a reading has held the file's read lock
    std::atomic_bool whole{false};
    explicit ReadingsWatched(int holdMs)
    {
        TPendingRows::SetBeforeReadingHook([this, holdMs] {
            ++begun;
            if (holdMs > 0)
                begin.tryAcquire(1, holdMs);
        });
        TSqlConnection::SetInsideReadingHook([this] { ++inside; });
        TPendingRows::SetAfterReadingHook([this](bool all) {
            whole = all;
            ++readings;
        });
    }
    ~ReadingsWatched()
    {
        begin.release(100);
        TPendingRows::SetBeforeReadingHook({});
        TPendingRows::SetAfterReadingHook({});
        TSqlConnection::SetInsideReadingHook({});
    }
};

// Another program holding the ledger's write lock (sqlite3 with an open "begin exclusive", a
// database tool in the middle of a change) until it lets go.
class AnotherProgramsLock {
public:
    explicit AnotherProgramsLock(const QString &path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            qFatal("the ledger cannot be opened by another connection");
        sqlite3_busy_timeout(m_db, 5000); // it waits for a reading of the program to end
        if (sqlite3_exec(m_db, "begin exclusive", nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("another program cannot take the ledger's lock");
    }
    ~AnotherProgramsLock() { letGo(); }
    void letGo() noexcept
    {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3 *m_db = nullptr;
};

} // namespace

class TestPending : public QObject {
    Q_OBJECT

    int m_threshold = 0;

private Q_SLOTS:
    void init()
    {
        m_threshold = TMoney::PendingReadAbove;
        TMoney::PendingReadAbove = 100;
    }
    void cleanup() { TMoney::PendingReadAbove = m_threshold; }

    void aViewReadOnAThreadShowsWhatAFullReadingShows_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the rows arrive with the event loop") << "event loop";
        QTest::newRow("the rows are needed at once") << "needed";
        QTest::newRow("a heading click sorts all the rows") << "heading";
        QTest::newRow("an entry is saved while the rows are read") << "save";
        QTest::newRow("an entry is deleted while the rows are read") << "delete";
        QTest::newRow("another program writes the ledger while the rows are read") << "program";
        QTest::newRow("another view, then all rows again") << "month";
        QTest::newRow("another table is written while the rows are read") << "other table";
    }
    void aViewReadOnAThreadShowsWhatAFullReadingShows()
    {
        QFETCH(QString, then);
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        grid.resize(900, 600);
        f.open(m, QStringLiteral("shouzhi"), &grid);
        // Dates out of id order, equal dates, cents and ten-thousandths.
        f.addLedgerRows(kRows);
        // The widest amounts are far from the first rows: one a number, one a text that reads as one.
        f.db().execute(QStringLiteral("update shouzhi set foreigncurrency = 123456789.25 where id = 650"));
        f.db().execute(QStringLiteral("update shouzhi set money = '98765432.5' where id = 660"));

        // The reading waits until the test lets it begin (or a while).
        // (Until the sums are compared: they are counted on a thread, with the event loop.)
        ReadingsWatched watched(then == QLatin1String("other table") ? 50 : 60000);
        EngineFixture::showAllRows(m);
        QVERIFY(m.Query->pendingRows());
        const std::shared_ptr<TPendingRows> pending = m.Query->pendingRows();

        // A full reading: an engine and a grid of their own, rows read at once.
        TMoney full;
        TDBGrid fullGrid;
        fullGrid.resize(900, 600);
        f.open(full, QStringLiteral("shouzhi"), &fullGrid);
        TMoney::PendingReadAbove = 1 << 30;
        EngineFixture::showAllRows(full);
        QVERIFY(!full.Query->pendingRows());

        // What the grid paints first, before the rest is read.
        QCOMPARE(grid.model()->rowCount(), kRows);
        QCOMPARE(Widths(grid), Widths(fullGrid));
        QCOMPARE(FirstRowsPainted(grid, 60), FirstRowsPainted(fullGrid, 60));
        QCOMPARE(Sums(m), Sums(full));
        QVERIFY(!pending->hasArrived());
        if (then != QLatin1String("other table"))
            watched.begin.release(10);
        // Only the rows looked at were read.
        QVERIFY(pending->pagesRead() * TPendingRows::kPageRows < quint64(kRows));

        if (then == QLatin1String("event loop")) {
            QTRY_VERIFY(!m.Query->pendingRows());
            QVERIFY(!grid.sortProxy()->gridModel()->pendingRows());
        } else if (then == QLatin1String("needed")) {
            // The current row is there without the rest; every row at once waits for them.
            QCOMPARE(grid.currentSourceRow(), fullGrid.currentSourceRow());
            QVERIFY(!pending->hasArrived());
            QCOMPARE(m.Query->rows()->rowCount(), kRows);
            QVERIFY(!m.Query->pendingRows());
        } else if (then == QLatin1String("heading")) {
            // A heading click sorts without the rest of the rows.
            EngineFixture::sortBy(grid, grid.fieldColumn(QStringLiteral("note")), Qt::DescendingOrder);
            EngineFixture::sortBy(fullGrid, fullGrid.fieldColumn(QStringLiteral("note")), Qt::DescendingOrder);
            QVERIFY(!pending->hasArrived());
            QCOMPARE(FirstRowsPainted(grid, 60), FirstRowsPainted(fullGrid, 60));
            QCOMPARE(grid.shownRows(), fullGrid.shownRows());
        } else if (Write(f, m, then)) {
            EngineFixture::showAllRows(full);
        } else if (then == QLatin1String("other table")) {
            // A write of the program to another table before the reading has begun: the write stops
            // it; the ledger is as it was, so the reading is begun again.
            f.db().execute(QStringLiteral("create table probe (x)"));
            watched.begin.release(10);
            QTRY_VERIFY(pending->hasArrived());
            QVERIFY(!m.Query->pendingRows());
            const auto rows = m.Query->rows();
            EngineFixture::showAllRows(m);
            QCOMPARE(m.Query->rows(), rows);
        } else {
            Month(m);
            QCOMPARE(m.Query->rows()->rowCount(), full.RunHelper(QStringLiteral(
                                                                     "select count(*) from shouzhi where date >= "
                                                                     "'2010-03-01' and date <= '2010-03-31'"))
                                                      ->value(0, 0)
                                                      .toInt());
            EngineFixture::showAllRows(m);
            // The reading begun before goes on and is shown again.
            QCOMPARE(m.Query->pendingRows(), pending);
        }
        QCOMPARE(Widths(grid), Widths(fullGrid));
        QCOMPARE(Shown(m, grid), Shown(full, fullGrid));
        QTRY_VERIFY(!m.Query->pendingRows());
        // What the engine keeps afterwards is the rows it shows: showing them again reads nothing.
        const auto rows = m.Query->rows();
        EngineFixture::showAllRows(m);
        QCOMPARE(m.Query->rows(), rows);
        QCOMPARE(Shown(m, grid), Shown(full, fullGrid));
    }

    // Rowids of any span, negative ones too, up to the whole range of 64 bits: every view of all
    // rows shows them (the kept table, a large ledger read on a thread, one too large to hold),
    // as a fresh reading does, in the order a plain select gives them.
    void anySpanOfIdsShowsItsRows_data()
    {
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<int>("readWholeUpTo"); // a large ledger (more than 100 rows) read whole up to
        constexpr qint64 kMax = std::numeric_limits<qint64>::max();
        constexpr qint64 kMin = std::numeric_limits<qint64>::min();
        QList<qint64> minusFiveToFive;
        for (qint64 id = -5; id <= 5; ++id)
            minusFiveToFive << id;
        // 150 ids spread evenly over the whole range, both ends included.
        QList<qint64> spread{kMin};
        for (int i = 1; i < 149; ++i)
            spread << qint64(quint64(kMin) + quint64(i) * (~quint64(0) / 149));
        spread << kMax;
        // 150 ids: 1 to 149 and the largest.
        QList<qint64> lowAndLargest;
        for (qint64 id = 1; id < 150; ++id)
            lowAndLargest << id;
        lowAndLargest << kMax;
        // 150 ids among the top 2^40, the largest included.
        QList<qint64> top;
        for (qint64 i = 149; i >= 0; --i)
            top << kMax - i * (qint64(1) << 32);
        QList<qint64> smallestAndHigh{kMin};
        for (qint64 id = kMax - 148; id < kMax; ++id)
            smallestAndHigh << id;
        smallestAndHigh << kMax;
        QTest::newRow("1 and 2^63-1") << QList<qint64>{1, kMax} << 1000;
        QTest::newRow("-2^63 and 2^63-1") << QList<qint64>{kMin, kMax} << 1000;
        QTest::newRow("-2^63 and 0") << QList<qint64>{kMin, 0} << 1000;
        QTest::newRow("2^62 and 2^63-1") << QList<qint64>{qint64(1) << 62, kMax} << 1000;
        QTest::newRow("-5 to 5") << minusFiveToFive << 1000;
        QTest::newRow("a few spread, 2^62 apart") << QList<qint64>{kMin, kMin / 2, 0, kMax / 2, kMax} << 1000;
        QTest::newRow("large, spread over 64 bits, read on a thread") << spread << 1000;
        QTest::newRow("large, spread over 64 bits, too large to hold") << spread << 100;
        QTest::newRow("large, 1 to 149 and 2^63-1, read on a thread") << lowAndLargest << 1000;
        QTest::newRow("large, 1 to 149 and 2^63-1, too large to hold") << lowAndLargest << 100;
        QTest::newRow("large, -2^63 and the highest, too large to hold") << smallestAndHigh << 100;
        QTest::newRow("large, the top 2^40 ids, read on a thread") << top << 1000;
        QTest::newRow("large, the top 2^40 ids, too large to hold") << top << 100;
    }
    void anySpanOfIdsShowsItsRows()
    {
        QFETCH(QList<qint64>, ids);
        QFETCH(int, readWholeUpTo);
        const int whole = TMoney::ReadWholeUpTo;
        TMoney::ReadWholeUpTo = readWholeUpTo;
        auto restore = qScopeGuard([whole] { TMoney::ReadWholeUpTo = whole; });
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        grid.resize(900, 600);
        f.open(m, QStringLiteral("shouzhi"), &grid);
        f.db().execute(QStringLiteral("begin"));
        for (int i = 0; i < ids.size(); ++i)
            f.db().execute(QStringLiteral("insert into shouzhi (id, date, kind, subkind, money, paymode, cartype, "
                                          "note, repeat, currencymark, exchangerate, foreigncurrency, applyto, "
                                          "source, mark1, mark2, mark3, mark4) values (?, ?, '支出', '餐饮', ?, "
                                          "'现金', '', ?, '', '', 0, 0, '', '', '', '', '', '')"),
                           {ids.at(i), QStringLiteral("2010-01-%1").arg(1 + (i * 7) % 28, 2, 10, QLatin1Char('0')),
                            0.5 * i + 0.01, QStringLiteral("说明%1").arg(i)});
        f.db().execute(QStringLiteral("commit"));
        const bool large = ids.size() > 100;
        // The whole rows read on a thread wait until the rows shown from their ids have been looked
        // at (else they may be there before the first look).
        std::atomic_bool lookedAt{false};
        TPendingRows::SetBeforeReadingHook([&lookedAt] {
            while (!lookedAt.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        auto unhook = qScopeGuard([&lookedAt] {
            lookedAt = true;
            TPendingRows::SetBeforeReadingHook({});
        });

        EngineFixture::showAllRows(m);
        QCOMPARE(m.Query->pendingRows() != nullptr, large);
        lookedAt = true;
        // The ids in the order shown first (by date, then by id), as a plain select orders them.
        QStringList shownIds;
        const int idColumn = grid.fieldColumn(QStringLiteral("id"));
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            shownIds << grid.model()->index(r, idColumn).data().toString();
        QCOMPARE(shownIds, f.rows(QStringLiteral("select id from shouzhi order by date, id")));
        QCOMPARE(Shown(m, grid), FullyRead(f));
        if (large && readWholeUpTo >= ids.size()) {
            QTRY_VERIFY(!m.Query->pendingRows());
            QCOMPARE(Shown(m, grid), FullyRead(f));
        }
    }

    // A ledger too large to hold whole is never read whole for the grid: every view of it, after
    // every kind of write, shows what a full reading shows, with its rows read a page at a time.
    void aLedgerTooLargeToHoldShowsWhatAFullReadingShows_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("shown as it is") << "nothing";
        QTest::newRow("sorted by a heading, descending") << "heading";
        QTest::newRow("orders read through the ledger's indexes") << "indexes";
        QTest::newRow("an entry saved") << "save";
        QTest::newRow("an entry added") << "add";
        QTest::newRow("an entry deleted") << "delete";
        QTest::newRow("another program writes the ledger") << "program";
        QTest::newRow("another view, then all rows again") << "month";
        QTest::newRow("ids far apart, read in parts at once") << "far apart";
    }
    void aLedgerTooLargeToHoldShowsWhatAFullReadingShows()
    {
        QFETCH(QString, then);
        const int whole = TMoney::ReadWholeUpTo;
        TMoney::ReadWholeUpTo = 1000;
        auto restore = qScopeGuard([whole] { TMoney::ReadWholeUpTo = whole; });
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        grid.resize(900, 600);
        f.open(m, QStringLiteral("shouzhi"), &grid);
        f.addLedgerRows(kRows);
        f.db().execute(QStringLiteral("update shouzhi set money = '98765432.5' where id = 660"));
        f.db().execute(QStringLiteral("update shouzhi set note = null where id % 7 = 0"));
        if (then == QLatin1String("indexes")) {
            // Equal dates of ids far apart, a null date, a number among the texts (the ledger's own
            // indexes lead with the date and the sub-kind).
            f.db().execute(QStringLiteral("update shouzhi set date = '2010-02-02' where id % 97 = 0"));
            f.db().execute(QStringLiteral("update shouzhi set date = null where id = 4000"));
            f.db().execute(QStringLiteral("update shouzhi set subkind = 20100202 where id % 89 = 0"));
        } else if (then == QLatin1String("far apart")) {
            // Rowids spread wide enough for the table to be read in parts at once, the widest amounts
            // in the last part and parts without rows.
            f.db().execute(QStringLiteral("update shouzhi set id = id * 100 where id > 8000"));
            f.db().execute(QStringLiteral("update shouzhi set foreigncurrency = -123456789.25 where id = 990000"));
            f.db().execute(QStringLiteral("update shouzhi set money = 1234567890.5 where id = 999900"));
        }
        ReadingsWatched watched(0);
        EngineFixture::showAllRows(m);
        const std::shared_ptr<TPendingRows> pending = m.Query->pendingRows();
        QVERIFY(pending);
        QVERIFY(!pending->readsOnThread());

        if (then == QLatin1String("heading") || then == QLatin1String("indexes")) {
            TMoney full;
            TDBGrid fullGrid;
            f.open(full, QStringLiteral("shouzhi"), &fullGrid);
            TMoney::PendingReadAbove = 1 << 30;
            EngineFixture::showAllRows(full);
            TMoney::PendingReadAbove = 100;
            const QList<QPair<QString, Qt::SortOrder>> sorts = then == QLatin1String("heading")
                ? QList<QPair<QString, Qt::SortOrder>>{{QStringLiteral("note"), Qt::DescendingOrder}}
                : QList<QPair<QString, Qt::SortOrder>>{{QStringLiteral("date"), Qt::DescendingOrder},
                                                       {QStringLiteral("subkind"), Qt::AscendingOrder},
                                                       {QStringLiteral("date"), Qt::AscendingOrder}};
            for (const auto &[column, order] : sorts) {
                EngineFixture::sortBy(grid, grid.fieldColumn(column), order);
                EngineFixture::sortBy(fullGrid, fullGrid.fieldColumn(column), order);
                QCOMPARE(grid.shownRows(), fullGrid.shownRows());
            }
            m.DefaultSort();
        } else if (Write(f, m, then)) {
        } else if (then == QLatin1String("month")) {
            Month(m);
            EngineFixture::showAllRows(m);
            QCOMPARE(m.Query->pendingRows(), pending);
        }
        QCOMPARE(Shown(m, grid), FullyRead(f));
        // Nothing read the whole rows for the grid.
        QVERIFY(m.Query->pendingRows());
        QVERIFY(!m.Query->pendingRows()->hasArrived());
        QCOMPARE(watched.readings.load(), 0);
    }

    // A reading on its thread never makes a write of the program wait for it: neither one made
    // just before the write (its thread takes the file's read lock only after the write has begun)
    // nor one begun again inside a transaction that spans event-loop turns (the import's). The
    // writer here waits for no lock at all (a busy timeout of 0): any wait fails its commit.
    void aWriteNeverWaitsForTheReading_data()
    {
        QTest::addColumn<bool>("late"); // the reading's thread begins after the write has begun
        QTest::newRow("a reading made just before a write") << true;
        QTest::newRow("a reading begun again inside an open transaction") << false;
    }
    void aWriteNeverWaitsForTheReading()
    {
        QFETCH(bool, late);
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        f.open(m, QStringLiteral("shouzhi"), &grid);
        f.addLedgerRows(30000);
        ReadingsWatched watched(late ? 20 : 0);
        sqlite3_busy_timeout(f.db().handle(), 0);
        for (int i = 0; i < 50; ++i) {
            EngineFixture::showAllRows(m);
            QVERIFY(m.Query->pendingRows());
            const QString error = ErrorOf([&] {
                TTransaction write(&f.db());
                // From here on no reading holds the file's read lock until the write ends.
                const int insideBefore = watched.inside.load();
                f.db().execute(QStringLiteral("update shouzhi set note = ? where id = ?"),
                               {QStringLiteral("写%1").arg(i), 1 + i});
                if (late)
                    watched.begin.release(); // the reading's thread goes on now
                // Every reading begun has come to its end, and the event loop has taken their stops
                // (where a stopped reading is begun again): none took the file's read lock meanwhile,
                // and none runs when the commit comes.
                QTRY_COMPARE(watched.readings.load(), watched.begun.load());
                QCoreApplication::processEvents();
                QCOMPARE(watched.inside.load(), insideBefore);
                QCOMPARE(watched.readings.load(), watched.begun.load());
                write.commit();
            });
            QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("write %1: ").arg(i) + error));
        }
        // What the view shows afterwards is a full reading's.
        EngineFixture::showAllRows(m);
        QCOMPARE(Shown(m, grid), FullyRead(f));
    }

    // The start of a ledger too large to hold passes over nothing on the window's thread: its first
    // rows by date come through the date index and are what a full reading shows first; the row
    // count, ranges, ids and first order are read on a thread and then shown whole; the status
    // sums are counted on a thread, the panes saying so meanwhile, and are sqlite's own. A write,
    // another program's write or lock, or a sort arriving meanwhile still ends in a full reading.
    void theStartOfALedgerTooLargeToHoldPassesOverNothingOnTheWindowsThread_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("shown as it is") << "nothing";
        QTest::newRow("sorted by 金额 before the whole ledger is there") << "sort";
        QTest::newRow("an entry deleted before the whole ledger is there") << "delete";
        QTest::newRow("another program writes before the whole ledger is there") << "program";
        QTest::newRow("another program holds the ledger a while") << "lock";
    }
    void theStartOfALedgerTooLargeToHoldPassesOverNothingOnTheWindowsThread()
    {
        QFETCH(QString, then);
        const int whole = TMoney::ReadWholeUpTo;
        TMoney::ReadWholeUpTo = 1000;
        TMoney *const ledger = MoneyShouZhi;
        auto restore = qScopeGuard([whole, ledger] {
            TMoney::ReadWholeUpTo = whole;
            MoneyShouZhi = ledger;
            TSqlConnection::SetStatementHook({});
            TSqlConnection::SetInsideReadingHook({});
        });
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        grid.resize(900, 600);
        f.open(m, QStringLiteral("shouzhi"), &grid);
        f.addLedgerRows(kRows);
        f.db().execute(QStringLiteral("create index if not exists ix_shouzhi_date on shouzhi (date, kind, money)"));
        MoneyShouZhi = &m;
        TStatusTotals totals;

        // The statements of the window's thread, and the threads the readings held the file on.
        QStringList statements;
        TSqlConnection::SetStatementHook([&statements](const QString &sql) { statements << sql; });
        std::mutex threadsMutex;
        std::set<std::thread::id> readingThreads;
        TSqlConnection::SetInsideReadingHook([&] {
            const std::lock_guard<std::mutex> lock(threadsMutex);
            readingThreads.insert(std::this_thread::get_id());
        });
        EngineFixture::startAllRows(m);
        totals.Refresh(mdShouZhi);

        // The first rows by date, and the sums being counted.
        QVERIFY(m.ShowsFirstRows());
        const int idColumn = grid.fieldColumn(QStringLiteral("id"));
        QStringList firstIds;
        for (int r = 0; r < 60; ++r)
            firstIds << grid.model()->index(r, idColumn).data().toString();
        QCOMPARE(firstIds, f.rows(QStringLiteral("select id from shouzhi order by date, id limit 60")));
        QCOMPARE(totals.panShouru->text(), QStringLiteral("收入: 统计中…"));
        QCOMPARE(totals.panZhichu->text(), QStringLiteral("支出: 统计中…"));
        QVERIFY(totals.panYuE->text().isEmpty());

        std::unique_ptr<AnotherProgramsLock> lock;
        if (then == QLatin1String("sort")) {
            EngineFixture::sortBy(grid, grid.fieldColumn(QStringLiteral("money")), Qt::AscendingOrder);
        } else if (then == QLatin1String("delete")) {
            m.DeleteById(3);
            m.BuildSelect();
            m.OpenQuery();
            m.SetupGridColumns();
            m.DefaultSort();
            totals.Refresh(mdShouZhi);
        } else if (then == QLatin1String("program")) {
            sqlite3 *other = nullptr;
            if (sqlite3_open((f.userDir() + QStringLiteral("zi.vudeva")).toUtf8().constData(), &other) != SQLITE_OK)
                qFatal("the ledger cannot be opened by another connection");
            sqlite3_busy_timeout(other, 5000);
            const int rc = sqlite3_exec(other, "update shouzhi set money = money + 1000 where id % 5 = 0", nullptr,
                                        nullptr, nullptr);
            sqlite3_close(other);
            QCOMPARE(rc, SQLITE_OK);
        } else if (then == QLatin1String("lock")) {
            lock = std::make_unique<AnotherProgramsLock>(f.userDir() + QStringLiteral("zi.vudeva"));
            // The window goes on meanwhile (the rest is read once the lock is gone, or was read
            // before it came).
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < 300) {
                QElapsedTimer turn;
                turn.start();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QVERIFY2(turn.elapsed() < 200, "the window waited for the file");
            }
            lock->letGo();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m.ShowsFirstRows(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!totals.panZhichu->text().contains(QStringLiteral("统计中")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!totals.panShouru->text().contains(QStringLiteral("统计中")), 20000);

        // Nothing passed over the whole ledger on the window's thread.
        for (const QString &sql : std::as_const(statements)) {
            // (The sort asked for orders the whole ledger once it is there, as a heading click then.)
            if (then == QLatin1String("sort") && sql.contains(QLatin1String("order by \"money\"")))
                continue;
            const bool explained = sql.startsWith(QLatin1String("explain"));
            QVERIFY2(!sql.contains(QLatin1String("count(")) && !sql.contains(QLatin1String("sum("))
                         && !sql.contains(QLatin1String("min(\""))
                         && (explained || !sql.contains(QLatin1String("order by")) || sql.contains(QLatin1String("limit"))),
                     qPrintable(sql));
        }
        {
            const std::lock_guard<std::mutex> threadsLock(threadsMutex);
            QVERIFY(!readingThreads.empty());
            QVERIFY(!readingThreads.count(std::this_thread::get_id()));
        }
        TSqlConnection::SetStatementHook({});

        // The sums shown are sqlite's, and the whole ledger what a full reading shows.
        const auto sum = [&f](const char *kind) {
            return f.rows(QStringLiteral("select printf('%.2f', sum(money)) from shouzhi where kind = ?"),
                          {QString::fromUtf8(kind)})
                .value(0);
        };
        const auto shown = [](QLabel *pane) {
            return QString::number(pane->text().section(QLatin1Char(' '), 1).remove(QLatin1Char(',')).toDouble(),
                                   'f', 2);
        };
        QCOMPARE(shown(totals.panShouru), sum("收入"));
        QCOMPARE(shown(totals.panZhichu), sum("支出"));
        QVERIFY(!totals.panYuE->text().isEmpty());
        QCOMPARE(grid.model()->rowCount(), f.rows(QStringLiteral("select count(*) from shouzhi")).value(0).toInt());
        if (then == QLatin1String("sort")) {
            // The sort asked for is the one on show now, over the whole ledger (worked out on a
            // thread once the whole ledger is there).
            EngineFixture::waitForSort(grid);
            TMoney full;
            TDBGrid fullGrid;
            f.open(full, QStringLiteral("shouzhi"), &fullGrid);
            TMoney::PendingReadAbove = 1 << 30;
            EngineFixture::showAllRows(full);
            TMoney::PendingReadAbove = 100;
            EngineFixture::sortBy(fullGrid, fullGrid.fieldColumn(QStringLiteral("money")), Qt::AscendingOrder);
            QCOMPARE(grid.shownRows(), fullGrid.shownRows());
            m.DefaultSort();
        }
        QCOMPARE(Shown(m, grid), FullyRead(f));
    }

    // While another program holds the ledger's write lock, no call of the grid waits for the file:
    // rows not read yet show as empty cells, a page found held is not tried again at every cell but
    // a moment later, and once the lock is gone the rows fill in without anything done. A write
    // asked for meanwhile fails at once with a message saying so, and changes nothing.
    void aRepaintNeverWaitsForAFileAnotherProgramHolds_data()
    {
        QTest::addColumn<int>("readAbove");
        QTest::addColumn<int>("wholeUpTo");
        QTest::newRow("rows held in memory") << (1 << 30) << (1 << 30);
        QTest::newRow("pages, the whole rows read on a thread") << 100 << (1 << 30);
        QTest::newRow("pages of a ledger too large to hold") << 100 << 1000;
    }
    void aRepaintNeverWaitsForAFileAnotherProgramHolds()
    {
        QFETCH(int, readAbove);
        QFETCH(int, wholeUpTo);
        const int whole = TMoney::ReadWholeUpTo;
        TMoney::ReadWholeUpTo = wholeUpTo;
        TMoney::PendingReadAbove = readAbove;
        auto restore = qScopeGuard([whole] { TMoney::ReadWholeUpTo = whole; });
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        grid.resize(900, 600);
        f.open(m, QStringLiteral("shouzhi"), &grid);
        f.addLedgerRows(kRows);
        // A reading on a thread begins only once the lock is taken.
        ReadingsWatched watched(60000);
        EngineFixture::showAllRows(m);
        grid.show();
        QCoreApplication::processEvents();
        const bool pages = m.Query->pendingRows() != nullptr;
        QCOMPARE(pages, readAbove < kRows);
        QSignalSpy repainted(grid.model(), &QAbstractItemModel::dataChanged);

        AnotherProgramsLock lock(f.userDir() + QStringLiteral("zi.vudeva"));
        watched.begin.release(10);
        // Scrolled through the ledger and painted: every call of the grid on the GUI thread, the
        // longest of them, and a cell of a page not read yet.
        qint64 longest = 0;
        QElapsedTimer all;
        all.start();
        QScrollBar *bar = grid.verticalScrollBar();
        for (int step = 1; step <= 8; ++step) {
            QElapsedTimer t;
            t.start();
            bar->setValue(bar->maximum() * step / 8);
            grid.viewport()->repaint();
            QCoreApplication::processEvents();
            longest = qMax(longest, t.elapsed());
            for (int c = 0; c < grid.model()->columnCount(); ++c) {
                t.restart();
                grid.model()->index(kRows / 2 + step * 100, c).data();
                longest = qMax(longest, t.elapsed());
            }
        }
        // Far less than the five seconds a statement waits for a lock (every cell of a page not
        // read used to wait them).
        QVERIFY2(longest < 1000, qPrintable(QStringLiteral("%1 ms").arg(longest)));
        QVERIFY2(all.elapsed() < 3000, qPrintable(QStringLiteral("%1 ms").arg(all.elapsed())));
        if (pages) {
            // The rows of pages not read before the lock show as empty cells.
            const TGridModel *source = grid.dataSource();
            const int date = source->fieldColumn(QStringLiteral("date"));
            int unread = 0;
            for (int row = 0; row < kRows; row += TPendingRows::kPageRows)
                unread += source->displayText(row, date).isEmpty() ? 1 : 0;
            QVERIFY(unread > 0);
            QVERIFY(m.Query->pendingRows()->readsHeldBack());
        }
        lock.letGo();
        // The rows fill in by themselves once the file can be read.
        if (pages)
            QTRY_VERIFY_WITH_TIMEOUT(repainted.count() > 0, 10000);

        // A write asked for while the file is held is refused at once with the reason, and changes
        // nothing.
        AnotherProgramsLock again(f.userDir() + QStringLiteral("zi.vudeva"));
        QElapsedTimer write;
        write.start();
        const QString error = ErrorOf<EFileInUse>([&] { m.DeleteById(5); });
        QVERIFY2(error.contains(QStringLiteral("其他程序")), qPrintable(error));
        QVERIFY2(write.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(write.elapsed())));
        again.letGo();
        QCOMPARE(f.value("select count(*) from shouzhi where id = 5"), QStringLiteral("1"));
        EngineFixture::showAllRows(m);
        // A page the grid tried while the file was held is tried again a moment later: the rows
        // shown then are the file's.
        QTRY_COMPARE_WITH_TIMEOUT(Shown(m, grid), FullyRead(f), 10000);
    }

    // A change of another program while the rows of a large ledger are read a page at a time is
    // never shown beside the pages read before it: the pages read after it are not shown, and the
    // view is told to read the ledger anew.
    void aChangeOfAnotherProgramIsNeverShownBesideAnOlderReading_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a row edited") << "update shouzhi set note = '改过了' where id = 4999";
        QTest::newRow("a row deleted") << "delete from shouzhi where id = 5000";
        QTest::newRow("a row added") << "insert into shouzhi (date, kind, money, note) values ('2010-01-01', "
                                        "'支出', 1, '新的')";
    }
    void aChangeOfAnotherProgramIsNeverShownBesideAnOlderReading()
    {
        QFETCH(QString, change);
        const int whole = TMoney::ReadWholeUpTo;
        TMoney::ReadWholeUpTo = 1000;
        auto restore = qScopeGuard([whole] { TMoney::ReadWholeUpTo = whole; });
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        grid.resize(900, 600);
        f.open(m, QStringLiteral("shouzhi"), &grid);
        f.addLedgerRows(kRows);
        EngineFixture::showAllRows(m);
        const std::shared_ptr<TPendingRows> pending = m.Query->pendingRows();
        QVERIFY(pending);
        QSignalSpy outdated(m.QuerySource.data(), &TGridModel::rowsOutdated);
        const TGridModel *source = m.QuerySource;
        const int note = source->fieldColumn(QStringLiteral("note"));
        const QString before = source->displayText(0, note); // its page is read
        QVERIFY(!before.isEmpty());
        QVERIFY(!m.ShownRowsOutdated());

        f.anotherProgramRuns(change.toUtf8().constData());
        QVERIFY(m.ShownRowsOutdated());
        // The rows of pages not read before the change are not shown with the older ones.
        QCOMPARE(source->displayText(pending->rowOfId(4999), note), QString());
        QCOMPARE(source->displayText(0, note), before);
        QTRY_COMPARE(outdated.count(), 1);
        // Read anew, the view is a full reading again.
        EngineFixture::showAllRows(m);
        QVERIFY(!m.ShownRowsOutdated());
        QCOMPARE(Shown(m, grid), FullyRead(f));
    }

    // A small ledger is read at once, as before.
    void aSmallLedgerIsReadAtOnce()
    {
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        f.open(m, QStringLiteral("shouzhi"), &grid);
        for (int i = 0; i < 20; ++i)
            f.addLedgerRow("2010-03-04", "支出", "餐饮", i, "现金", "", "a");
        EngineFixture::showAllRows(m);
        QVERIFY(!m.Query->pendingRows());
        QCOMPARE(grid.model()->rowCount(), 20);
    }

    // An engine closed while its rows are read stops the reading (it ends without the rest of the
    // rows) and leaves no reading behind.
    void closingWhileTheRowsAreReadStopsTheReading()
    {
        EngineFixture f;
        TDBGrid grid;
        auto m = std::make_unique<TMoney>();
        f.open(*m, QStringLiteral("shouzhi"), &grid);
        f.addLedgerRows(100000);
        ReadingsWatched watched(5000);
        EngineFixture::showAllRows(*m);
        QVERIFY(m->Query->pendingRows());
        watched.begin.release(); // the reading begins, and the engine is closed at once
        m.reset();
        QCOMPARE(watched.readings.load(), 1);
        QVERIFY(!watched.whole);
        // A write of the program right after finds no reading holding the file.
        sqlite3_busy_timeout(f.db().handle(), 0);
        f.db().execute(QStringLiteral("update shouzhi set note = 'y' where id = 1"));
        QCOMPARE(f.value("select note from shouzhi where id = 1"), QStringLiteral("y"));
    }

    // While a statement of the program's own connections runs, the reading lets go of the file (it
    // ends its read transaction instead of waiting inside it): another connection can then have the
    // file to itself. Once the statement is done the reading goes on after the last row it read.
    void aReadingLetsGoOfTheFileWhileTheProgramsStatementsRun()
    {
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        f.open(m, QStringLiteral("shouzhi"), &grid);
        f.addLedgerRows(50000);
        ReadingsWatched watched(5000);
        EngineFixture::showAllRows(m);
        const std::shared_ptr<TPendingRows> pending = m.Query->pendingRows();
        QVERIFY(pending);
        watched.begin.release();
        QThread::msleep(2); // the reading is inside its first rows
        // A statement of a connection of the program, on a thread of its own, that reads no table and
        // lasts until the test lets it end.
        TSqlConnection busy;
        busy.open(f.userDir() + QStringLiteral("zi.vudeva"));
        QSemaphore statementEnds;
        sqlite3_create_function_v2(
            busy.handle(), "held_by_test", 0, SQLITE_UTF8, &statementEnds,
            [](sqlite3_context *context, int, sqlite3_value **) {
                static_cast<QSemaphore *>(sqlite3_user_data(context))->acquire();
                sqlite3_result_int(context, 1);
            },
            nullptr, nullptr, nullptr);
        std::thread statement([&busy] { busy.select(QStringLiteral("select held_by_test()")); });
        auto joined = qScopeGuard([&statement, &statementEnds] {
            statementEnds.release();
            statement.join();
        });
        QTRY_VERIFY(TReadingPlace::ProgramBusy());
        // Another connection has the file to itself once the reading has come to its next look,
        // while the statement still runs.
        sqlite3 *other = nullptr;
        QCOMPARE(sqlite3_open((f.userDir() + QStringLiteral("zi.vudeva")).toUtf8().constData(), &other), SQLITE_OK);
        int rc = SQLITE_BUSY;
        while (rc == SQLITE_BUSY && TReadingPlace::ProgramBusy()) {
            rc = sqlite3_exec(other, "begin exclusive", nullptr, nullptr, nullptr);
            if (rc == SQLITE_BUSY)
                QThread::msleep(1);
        }
        sqlite3_exec(other, "rollback", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(rc, SQLITE_OK);
        QVERIFY(TReadingPlace::ProgramBusy());
        QCOMPARE(watched.readings.load(), 0); // still waiting for the statement, inside the rows
        statementEnds.release();
        statement.join();
        joined.dismiss();
        // The reading went on where it stopped: every row, as a full reading shows them.
        QTRY_COMPARE(watched.readings.load(), 1);
        QVERIFY(watched.whole);
        QTRY_VERIFY(pending->hasArrived());
        QCOMPARE(Shown(m, grid), FullyRead(f));
    }

    // A heading sort of a ledger too large to hold is worked out on a thread: the window's thread
    // runs no statement over the whole ledger, and the rows keep the order on show and its heading
    // mark until the new order is there. Whatever happens meanwhile (another heading clicked, a
    // write of the program or of another program, another program holding the file a while, the
    // window going on all along) what is shown at the end is what a fresh reading shows.
    void aSortOfALedgerTooLargeToHoldIsWorkedOutOnAThread_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("金额, numbers and a text among them") << "money"
                                                             << "nothing";
        QTest::newRow("说明, texts and nulls") << "note"
                                               << "nothing";
        QTest::newRow("日期, a column the ledger's index leads with") << "date"
                                                                      << "nothing";
        QTest::newRow("子类") << "subkind"
                              << "nothing";
        QTest::newRow("编号, the ids") << "id"
                                       << "nothing";
        QTest::newRow("金额, then 说明 clicked before it is there") << "money"
                                                                    << "another heading";
        QTest::newRow("金额, an entry saved meanwhile") << "money"
                                                        << "save";
        QTest::newRow("金额, an entry deleted meanwhile") << "money"
                                                          << "delete";
        QTest::newRow("金额, another program writes meanwhile") << "money"
                                                                << "program";
        QTest::newRow("金额, another program holds the ledger a while") << "money"
                                                                        << "lock";
    }
    void aSortOfALedgerTooLargeToHoldIsWorkedOutOnAThread()
    {
        QFETCH(QString, column);
        QFETCH(QString, meanwhile);
        const int whole = TMoney::ReadWholeUpTo;
        TMoney::ReadWholeUpTo = 1000;
        auto restore = qScopeGuard([whole] {
            TMoney::ReadWholeUpTo = whole;
            TSqlConnection::SetStatementHook({});
        });
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        grid.resize(900, 600);
        f.open(m, QStringLiteral("shouzhi"), &grid);
        f.addLedgerRows(kRows);
        f.db().execute(QStringLiteral("update shouzhi set money = '98765432.5' where id = 660"));
        f.db().execute(QStringLiteral("update shouzhi set note = null where id % 7 = 0"));
        f.db().execute(QStringLiteral("create index if not exists ix_shouzhi_date on shouzhi (date, kind, money)"));
        EngineFixture::showAllRows(m);
        QVERIFY(m.Query->pendingRows());
        QVERIFY(!m.Query->pendingRows()->readsOnThread());
        const int idColumn = grid.fieldColumn(QStringLiteral("id"));
        const auto firstIds = [&grid, idColumn] {
            QStringList ids;
            for (int r = 0; r < 80; ++r)
                ids << grid.model()->index(r, idColumn).data().toString();
            return ids;
        };
        const QStringList before = firstIds();
        QHeaderView *header = grid.horizontalHeader();

        QStringList statements;
        TSqlConnection::SetStatementHook([&statements](const QString &sql) { statements << sql; });
        QSignalSpy sorting(grid.sortProxy(), &TSortProxy::sortingChanged);
        // Another program holding the ledger takes it before the click: the order's reading, begun
        // on its thread at the click, can only wait for it.
        std::unique_ptr<AnotherProgramsLock> lock;
        if (meanwhile == QLatin1String("lock"))
            lock = std::make_unique<AnotherProgramsLock>(f.userDir() + QStringLiteral("zi.vudeva"));
        const int clicked = grid.fieldColumn(column);
        Q_EMIT header->sectionClicked(clicked);
        // At once: the order on show stays, without the new mark, and the sort says it is going on.
        QVERIFY(grid.sortProxy()->isSorting());
        QCOMPARE(sorting.count(), 1);
        QCOMPARE(firstIds(), before);
        QVERIFY(!header->isSortIndicatorShown() || header->sortIndicatorSection() != clicked);

        int sortedBy = clicked;
        if (meanwhile == QLatin1String("another heading")) {
            sortedBy = grid.fieldColumn(QStringLiteral("note"));
            Q_EMIT header->sectionClicked(sortedBy);
            QVERIFY(grid.sortProxy()->isSorting());
        } else if (meanwhile == QLatin1String("lock")) {
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < 300) {
                QElapsedTimer turn;
                turn.start();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QVERIFY2(turn.elapsed() < 200, "the window waited for the file");
            }
            QVERIFY(grid.sortProxy()->isSorting());
            QCOMPARE(firstIds(), before);
            lock->letGo();
        } else if (meanwhile != QLatin1String("nothing")) {
            QVERIFY(Write(f, m, meanwhile));
        }
        // The window goes on while the order is worked out.
        QElapsedTimer waited;
        waited.start();
        while (grid.sortProxy()->isSorting() && waited.elapsed() < 30000) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QVERIFY2(turn.elapsed() < 200, "the window waited for the order");
        }
        QVERIFY(!grid.sortProxy()->isSorting());
        QTest::qWait(50); // nothing more arrives
        TSqlConnection::SetStatementHook({});

        // Nothing passed over the whole ledger on the window's thread.
        for (const QString &sql : std::as_const(statements)) {
            const bool explained = sql.startsWith(QLatin1String("explain"));
            QVERIFY2(
                !sql.contains(QLatin1String("count(")) && !sql.contains(QLatin1String("sum("))
                    && !sql.contains(QLatin1String("min(\""))
                    && (explained || !sql.contains(QLatin1String("order by")) || sql.contains(QLatin1String("limit"))),
                qPrintable(sql));
        }
        const bool written = meanwhile == QLatin1String("save") || meanwhile == QLatin1String("delete")
            || meanwhile == QLatin1String("program");
        if (!written) {
            // The order asked for last, marked on its heading, is what a fresh reading sorted by it shows.
            QVERIFY(header->isSortIndicatorShown());
            QCOMPARE(header->sortIndicatorSection(), sortedBy);
            QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
            TMoney full;
            TDBGrid fullGrid;
            f.open(full, QStringLiteral("shouzhi"), &fullGrid);
            TMoney::PendingReadAbove = 1 << 30;
            EngineFixture::showAllRows(full);
            TMoney::PendingReadAbove = 100;
            fullGrid.sortByColumn(sortedBy, Qt::AscendingOrder);
            QCOMPARE(grid.shownRows(), fullGrid.shownRows());
            m.DefaultSort();
        }
        QCOMPARE(Shown(m, grid), FullyRead(f));
        QVERIFY(m.Query->pendingRows());
        QVERIFY(!m.Query->pendingRows()->hasArrived());
    }

    // The order of a ledger too large to hold worked out on a thread, from its key columns held
    // compactly, is the order the grid gives the rows of a fresh reading sorted by the same keys,
    // to the row: nulls, whole and floating numbers, texts and bytes among one another, values
    // equal in value but stored differently, keys ascending and descending, rows equal on every key
    // in id order (or the reverse, where the ids are a descending key), also where the ids lie far
    // enough apart (and below zero) for the table to be read in parts at once.
    void anOrderWorkedOutOnAThreadIsTheOrderOfAFreshReading_data()
    {
        QTest::addColumn<QString>("money");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("farApart"); // ids far enough apart for the table to be read in parts
        const QString halves = QStringLiteral("(id % 37) * 0.5");
        QTest::newRow("amounts, many equal, ascending") << halves << "money" << false;
        QTest::newRow("amounts, many equal, descending") << halves << "money desc" << false;
        const QString withNulls = QStringLiteral("case when id % 5 = 0 then null else (id % 11) - 5.25 end");
        QTest::newRow("amounts and nulls, ascending") << withNulls << "money" << false;
        QTest::newRow("amounts and nulls, descending") << withNulls << "money desc" << true;
        // Whole numbers and floating ones of the same value (5 and 5.0, 0 and -0.0) are equal.
        const QString wholeAndFloating = QStringLiteral("case id % 4 when 0 then id % 6 when 1 then (id % 6) * 1.0 "
                                                        "when 2 then -0.0 else (id % 6) - 0.5 end");
        QTest::newRow("whole and floating numbers, ascending") << wholeAndFloating << "money" << false;
        QTest::newRow("whole and floating numbers, descending") << wholeAndFloating << "money desc" << false;
        // Every kind of value: texts that begin one another, an empty text, a text that reads as a
        // number, bytes.
        const QString mixed =
            QStringLiteral("case id % 10 when 0 then null when 1 then id % 4 when 2 then (id % 4) * 1.0 + 0.5 "
                           "when 3 then 'ab' || substr('c', 1, id % 2) when 4 then '' when 5 then '5' "
                           "when 6 then case id % 3 when 0 then x'00ff' when 1 then x'00' else x'' end "
                           "when 7 then '说明' || (id % 3) when 8 then -7 else 'Ab' end");
        QTest::newRow("every kind of value, ascending") << mixed << "money" << true;
        QTest::newRow("every kind of value, descending") << mixed << "money desc" << true;
        // Whole numbers beyond what a floating number holds exactly, beside floating numbers.
        const QString large = QStringLiteral("case id % 4 when 0 then 9007199254740993 when 1 then 9007199254740992.0 "
                                             "when 2 then 9007199254740992 else -9007199254740995 end");
        QTest::newRow("large whole numbers beside floating ones") << large << "money" << false;
        QTest::newRow("large whole numbers beside floating ones, descending") << large << "money desc" << true;
        QTest::newRow("texts and nulls, ascending") << mixed << "note" << true;
        QTest::newRow("texts and nulls, descending") << mixed << "note desc" << false;
        QTest::newRow("two texts alike") << mixed << "kind" << false;
        QTest::newRow("the ids, descending") << mixed << "id desc" << true;
        QTest::newRow("two keys, one descending") << mixed << "kind, money desc" << true;
        QTest::newRow("two keys, both descending") << withNulls << "note desc, money desc" << false;
        QTest::newRow("a key and the ids descending") << halves << "kind, id desc" << true;
        QTest::newRow("the same column twice") << withNulls << "money desc, money, note" << false;
    }
    void anOrderWorkedOutOnAThreadIsTheOrderOfAFreshReading()
    {
        QFETCH(QString, money);
        QFETCH(QString, keys);
        QFETCH(bool, farApart);
        const int whole = TMoney::ReadWholeUpTo;
        TMoney::ReadWholeUpTo = 1000;
        auto restore = qScopeGuard([whole] { TMoney::ReadWholeUpTo = whole; });
        EngineFixture f;
        {
            // The ledger's amounts hold any kind of value: the table made as the program makes it,
            // but with an amount column that keeps each value as it is given.
            TMoney made;
            f.open(made, QStringLiteral("shouzhi"));
        }
        QString create = f.value(QStringLiteral("select sql from sqlite_master where name = 'shouzhi'"));
        QVERIFY(create.contains(QLatin1String("\"money\" float")));
        create.replace(QLatin1String("\"money\" float"), QLatin1String("\"money\""));
        f.db().execute(QStringLiteral("drop table shouzhi"));
        f.db().execute(create);
        f.addLedgerRows(3000);
        if (farApart)
            f.db().execute(QStringLiteral("update shouzhi set id = id * 1000 - 7000000"));
        f.db().execute(QStringLiteral("update shouzhi set money = ") + money);
        f.db().execute(QStringLiteral("update shouzhi set note = null where id % 7 = 0"));
        f.db().execute(QStringLiteral("update shouzhi set kind = '支出' || substr('出', 1, id % 2) where id % 5 = 1"));
        TMoney m;
        TDBGrid grid;
        grid.resize(900, 600);
        f.open(m, QStringLiteral("shouzhi"), &grid);
        EngineFixture::showAllRows(m);
        QVERIFY(m.Query->pendingRows());
        QVERIFY(!m.Query->pendingRows()->readsOnThread());

        TMoney full;
        TDBGrid fullGrid;
        f.open(full, QStringLiteral("shouzhi"), &fullGrid);
        const int pendingAbove = TMoney::PendingReadAbove;
        TMoney::PendingReadAbove = 1 << 30;
        EngineFixture::showAllRows(full);
        TMoney::PendingReadAbove = pendingAbove;
        QVERIFY(!full.Query->pendingRows());

        for (TDBGrid *g : {&grid, &fullGrid}) {
            g->sortProxy()->clearSortColumns();
            for (const QString &key : keys.split(QLatin1Char(','))) {
                const QStringList words = key.simplified().split(QLatin1Char(' '));
                QVERIFY(g->fieldColumn(words.first()) >= 0);
                g->sortProxy()->addSortColumn(g->fieldColumn(words.first()),
                                              words.size() > 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
            }
            g->sortProxy()->applySort();
        }
        // Worked out on a thread.
        QVERIFY(grid.sortProxy()->isSorting());
        EngineFixture::waitForSort(grid);
        QCOMPARE(grid.sortProxy()->sortColumns(), fullGrid.sortProxy()->sortColumns());
        QCOMPARE(grid.shownRows(), fullGrid.shownRows());
        QVERIFY(!m.Query->pendingRows()->hasArrived());
    }

    // The key columns of a table read in parts at once, each part on a thread of its own, give way
    // to the program's statements as the whole reading does: each part ends its read transaction
    // and goes on after the last row it read. The rows put together are every row once, in rowid
    // order, and order as a fresh reading sorted by sqlite.
    void keyColumnsReadInPartsGoOnWhereEachPartGaveWay()
    {
        EngineFixture f;
        {
            TMoney made;
            f.open(made, QStringLiteral("shouzhi"));
        }
        f.addLedgerRows(40000);
        // Ids far apart and below zero.
        f.db().execute(QStringLiteral("update shouzhi set id = -10 * id"));
        const QString path = f.userDir() + QStringLiteral("zi.vudeva");
        std::vector<std::pair<qint64, qint64>> parts;
        for (qint64 first = -400000; first < 0; first += 100000)
            parts.emplace_back(first, first + 99999);

        // Each transaction a part begins is counted; inside the first the program becomes busy a
        // while.
        std::atomic_int transactions{0};
        QSemaphore begun, busyNow;
        TSqlConnection::SetInsideReadingHook([&] {
            if (transactions++ == 0) {
                begun.release();
                busyNow.tryAcquire(1, 10000);
            }
        });
        auto unhook = qScopeGuard([] { TSqlConnection::SetInsideReadingHook({}); });
        const QString select = QStringLiteral("select money, note, rowid from shouzhi");
        const TSqlConnection::TableReading reading{
            select + QStringLiteral(" where rowid >= ? and rowid <= ? order by rowid"),
            select + QStringLiteral(" where rowid > ? and rowid <= ? order by rowid"), 2};
        TKeyColumns keys(3, 2);
        const std::shared_ptr<TReadingPlace> place = TReadingPlace::Take();
        QVERIFY(place);
        const std::atomic_bool stop{false};
        bool read = false;
        std::thread reader([&] {
            read = TSqlConnection::ReadSnapshotKeys(place, path, reading, parts, f.db().fileMark().counter, stop, keys);
        });
        auto joined = qScopeGuard([&reader] { reader.join(); });
        QVERIFY(begun.tryAcquire(1, 10000));
        {
            const TReadingPlace::Foreground busy;
            busyNow.release();
            QThread::msleep(100);
        }
        joined.dismiss();
        reader.join();
        QVERIFY(read);
        // Every part gave way at least once, and went on.
        QVERIFY2(transactions.load() > int(parts.size()), qPrintable(QString::number(transactions.load())));
        QCOMPARE(keys.rowCount(), 40000);

        // In the order of the amounts, then of the notes descending: as sqlite sorts the rows.
        const std::vector<int> order =
            keys.takeOrder({TSortKey{0, Qt::AscendingOrder}, TSortKey{1, Qt::DescendingOrder}});
        const std::vector<qint64> ids = f.db().integersOf(QStringLiteral("select rowid from shouzhi order by rowid"));
        const std::vector<qint64> sorted =
            f.db().integersOf(QStringLiteral("select rowid from shouzhi order by money, note desc, rowid"));
        QCOMPARE(order.size(), sorted.size());
        for (size_t i = 0; i < order.size(); ++i)
            QCOMPARE(ids[size_t(order[i])], sorted[i]);
    }

    // The status sums of a large table whose rows are still being read whole on a thread are
    // counted on a thread of their own, not by a pass over it on the window's thread; a smaller one
    // is added up at once. Either way the sum is what sqlite counts.
    void theSumsOfALargeTableBeingReadAreCountedOnAThread_data()
    {
        QTest::addColumn<int>("sumOnThreadFrom");
        QTest::addColumn<bool>("onThread");
        QTest::newRow("as many rows as the sums counted on a thread") << kRows << true;
        QTest::newRow("fewer rows, added up at once") << kRows + 1 << false;
    }
    void theSumsOfALargeTableBeingReadAreCountedOnAThread()
    {
        QFETCH(int, sumOnThreadFrom);
        QFETCH(bool, onThread);
        const int from = TMoney::SumOnThreadFrom;
        TMoney::SumOnThreadFrom = sumOnThreadFrom;
        auto restore = qScopeGuard([from] {
            TMoney::SumOnThreadFrom = from;
            TSqlConnection::SetStatementHook({});
        });
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        f.open(m, QStringLiteral("shouzhi"), &grid);
        f.addLedgerRows(kRows);
        ReadingsWatched watched(60000); // the whole rows wait
        EngineFixture::showAllRows(m);
        QVERIFY(m.Query->pendingRows());
        QVERIFY(m.Query->pendingRows()->readsOnThread());

        QStringList statements;
        TSqlConnection::SetStatementHook([&statements](const QString &sql) { statements << sql; });
        m.StatCode = scLedgerZhichu;
        m.ComputeStat();
        TSqlConnection::SetStatementHook({});
        QCOMPARE(m.StatPending, onThread);
        QCOMPARE(!statements.filter(QStringLiteral("sum(")).isEmpty(), !onThread);
        QCOMPARE(QString::number(EngineFixture::statSum(m, scLedgerZhichu), 'f', 2),
                 f.value(QStringLiteral("select printf('%.2f', sum(money)) from shouzhi where kind = '支出'")));
        QVERIFY(!m.Query->pendingRows()->hasArrived());
        watched.begin.release(10);
    }
};

MOJUE_TEST_MAIN(TestPending)
#include "tst_pending.moc"
