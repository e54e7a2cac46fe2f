// A ledger too large to hold whole is shown from its ids, its orders and its pages; a write of the
// program's own (an entry added, modified or deleted) is carried into them rather than the ids and
// the first order being read again: the written row is put in its place by comparing it with a few
// rows read by id, the sums follow it, and only the rows in view are read. Every view afterwards
// shows what a fresh reading shows; a write of another program in between is read afresh.
#include "EngineFixture.h"

#include "platform/FormatFloat.h"
#include "platform/TPendingRows.h"
#include "store/TKeptTable.h"
#include "store/TReadingPlace.h"
#include "store/uConst.h"

#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace {

constexpr int kRows = 3000;

QStringList Sums(TMoney &m)
{
    QStringList sums;
    for (int code : {scLedgerShouru, scLedgerZhichu}) {
        m.StatCode = code;
        m.ComputeStat();
        // As the status bar shows it.
        sums << FormatFloatPattern(m.StatValue, QStringLiteral(",#0.00"));
    }
    return sums;
}

// The ids in the order shown, the rows in sight as painted, and the sums.
struct View {
    QStringList ids;
    QStringList inSight;
    QStringList sums;
    QList<int> widths;
};

View ViewOf(TMoney &m, TDBGrid &grid, bool withWidths = true)
{
    View v;
    QAbstractItemModel *model = grid.model();
    const TPendingRows *pending = m.QuerySource->pendingRows();
    for (int r = 0; r < model->rowCount(); ++r) {
        const int source = grid.sortProxy()->sourceRow(r);
        v.ids << QString::number(pending ? pending->idOfRow(source) : m.QuerySource->value(source, 0).toLongLong());
    }
    const QStringList shown = grid.shownRows();
    v.inSight = shown.mid(0, 40) + shown.mid(qMax(0, int(shown.size()) - 40));
    v.sums = Sums(m);
    if (withWidths)
        for (int c = 0; c < grid.fieldCount(); ++c)
            v.widths << grid.columnWidth(c);
    return v;
}

// What a fresh reading shows: an engine and a grid of their own, the ledger shown from its ids
// as the engine under test shows it.
View FreshView(EngineFixture &f, bool withWidths)
{
    TMoney fresh;
    TDBGrid grid;
    grid.resize(900, 600);
    f.open(fresh, QStringLiteral("shouzhi"), &grid);
    EngineFixture::showAllRows(fresh);
    return ViewOf(fresh, grid, withWidths);
}

} // namespace

class TestCarried : public QObject {
    Q_OBJECT

    int m_readAbove = 0;
    int m_wholeUpTo = 0;

private Q_SLOTS:
    void init()
    {
        m_readAbove = TMoney::PendingReadAbove;
        m_wholeUpTo = TMoney::ReadWholeUpTo;
        TMoney::PendingReadAbove = 100;
        TMoney::ReadWholeUpTo = 1000; // the ledger below counts as too large to hold
    }
    void cleanup()
    {
        TMoney::PendingReadAbove = m_readAbove;
        TMoney::ReadWholeUpTo = m_wholeUpTo;
    }

    // After each write the view (ids in order, rows in sight, sums, column widths) equals a fresh
    // reading; the program's own write reads neither the ids nor the first order again, another
    // program's write in between makes them read afresh.
    void aWriteIsCarriedIntoTheRowsShownFromTheirIds_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("date");
        QTest::addColumn<double>("money");
        QTest::addColumn<bool>("carried");
        // A row leaving an extreme leaves the ranges wider than a fresh reading finds them.
        QTest::addColumn<bool>("sameWidths");
        QTest::newRow("an entry added") << "add" << qint64(0) << "2010-06-15" << 12.5 << true << true;
        QTest::newRow("an entry added, the earliest and the largest")
            << "add" << qint64(0) << "2001-01-01" << 123456789.25 << true << true;
        QTest::newRow("an entry added on a date many rows share")
            << "add" << qint64(0) << "2010-03-14" << 1.0 << true << true;
        QTest::newRow("an entry modified, its date changed")
            << "modify" << qint64(1234) << "2010-11-02" << -1.0 << true << true;
        QTest::newRow("an entry modified, its date made the latest")
            << "modify" << qint64(7) << "2099-12-31" << -1.0 << true << true;
        QTest::newRow("an entry modified, its amount changed")
            << "modify" << qint64(2000) << "" << 55555555.55 << true << true;
        QTest::newRow("the first entry deleted, of the least amount")
            << "delete" << qint64(1) << "" << 0.0 << true << false;
        QTest::newRow("an entry in the middle deleted") << "delete" << qint64(1501) << "" << 0.0 << true << true;
        QTest::newRow("the last entry deleted") << "delete" << qint64(kRows) << "" << 0.0 << true << true;
        QTest::newRow("the entry of the largest amount deleted")
            << "delete" << qint64(660) << "" << 0.0 << true << false;
        QTest::newRow("another program writes first, then an entry added")
            << "program, add" << qint64(0) << "2010-06-15" << 12.5 << false << true;
        QTest::newRow("another program writes first, then an entry deleted")
            << "program, delete" << qint64(1501) << "" << 0.0 << false << true;
    }
    void aWriteIsCarriedIntoTheRowsShownFromTheirIds()
    {
        QFETCH(QString, write);
        QFETCH(qint64, id);
        QFETCH(QString, date);
        QFETCH(double, money);
        QFETCH(bool, carried);
        QFETCH(bool, sameWidths);
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        grid.resize(900, 600);
        f.open(m, QStringLiteral("shouzhi"), &grid);
        f.addLedgerRows(kRows);
        f.db().execute(QStringLiteral("update shouzhi set money = '98765432.5' where id = 660"));
        EngineFixture::showAllRows(m);
        const std::shared_ptr<TPendingRows> before = m.Query->pendingRows();
        QVERIFY(before);
        QVERIFY(!before->readsOnThread());
        Sums(m); // the sums on show, kept
        grid.shownRows();

        if (write.startsWith(QLatin1String("program")))
            f.anotherProgramRuns("update shouzhi set note = '别的程序', money = 0.02 where id = 9");
        const quint64 idReadings = TKeptTable::IdReadings();
        const quint64 rowsRead = TPendingRows::RowsReadToPlace();
        if (write.endsWith(QLatin1String("add")) || write.endsWith(QLatin1String("modify"))) {
            const bool add = write.endsWith(QLatin1String("add"));
            m.EditMode = add ? emAdd : emModify;
            if (add) {
                for (int i = 1; i <= m.FieldCount; ++i)
                    m.FieldDefs[i].CurrentValue = QVariant();
                m.FieldDefs[m.ColumnOf("kind")].CurrentValue = QStringLiteral("支出");
                m.FieldDefs[m.ColumnOf("note")].CurrentValue = QStringLiteral("新的一笔");
            } else {
                // The row as the entry window has it.
                const QStringList columns =
                    f.rows(QStringLiteral("select * from shouzhi where id = ?"), {id}).value(0).split(QLatin1Char('|'));
                const auto names = f.db().select(QStringLiteral("select * from shouzhi limit 0"))->columnNames();
                for (int i = 1; i <= m.FieldCount; ++i) {
                    const int at = int(names.indexOf(m.FieldDefs[i].ColumnName));
                    m.FieldDefs[i].CurrentValue = at >= 0 ? QVariant(columns.value(at)) : QVariant();
                }
                m.FieldDefs[1].CurrentValue = id;
            }
            if (!date.isEmpty())
                m.FieldDefs[m.ColumnOf("date")].CurrentValue = date;
            if (money >= 0)
                m.FieldDefs[m.ColumnOf("money")].CurrentValue = money;
            else if (add)
                m.FieldDefs[m.ColumnOf("money")].CurrentValue = 1.0;
            m.SaveFormAndReopen();
            m.SetupGridColumns();
            m.DefaultSort();
            // A view read afresh shows its first rows until the rest has been read on a thread.
            EngineFixture::waitForWholeTable(m);
            QCOMPARE(TKeptTable::IdReadings() - idReadings, carried ? 0u : 1u);
            QCOMPARE(m.ReusedShownRows, carried);
        } else {
            QCOMPARE(f.value(QStringLiteral("select count(*) from shouzhi where id = ?"), {id}), QStringLiteral("1"));
            m.DeleteById(id);
            QCOMPARE(f.value(QStringLiteral("select count(*) from shouzhi where id = ?"), {id}), QStringLiteral("0"));
            EngineFixture::showAllRows(m); // the page shows its rows again
        }
        const std::shared_ptr<TPendingRows> after = m.Query->pendingRows();
        QVERIFY(after);
        QVERIFY(after != before);
        // The ids and the first order read again only after another program's write.
        QCOMPARE(TKeptTable::IdReadings() - idReadings, carried ? 0u : 1u);
        if (carried)
            QVERIFY(TPendingRows::RowsReadToPlace() - rowsRead <= 2 * 16);
        const View shown = ViewOf(m, grid, sameWidths);
        const View fresh = FreshView(f, sameWidths);
        QCOMPARE(shown.ids.size(), fresh.ids.size());
        QCOMPARE(shown.ids, fresh.ids);
        QCOMPARE(shown.inSight, fresh.inSight);
        QCOMPARE(shown.sums, fresh.sums);
        QCOMPARE(shown.widths, fresh.widths);
        // The ranges hold every number a fresh reading finds (wider only where a row left an
        // extreme).
        TMoney freshEngine;
        TDBGrid freshGrid;
        f.open(freshEngine, QStringLiteral("shouzhi"), &freshGrid);
        EngineFixture::showAllRows(freshEngine);
        const TPendingRows *freshRows = freshEngine.Query->pendingRows().get();
        QVERIFY(freshRows);
        for (const char *name : {"money", "foreigncurrency", "exchangerate"}) {
            const int c = m.QuerySource->fieldColumn(QString::fromLatin1(name));
            bool any = false, freshAny = false;
            double least = 0, most = 0, freshLeast = 0, freshMost = 0;
            QCOMPARE(after->numberRange(c, &any, &least, &most),
                     freshRows->numberRange(c, &freshAny, &freshLeast, &freshMost));
            QCOMPARE(any, freshAny);
            QVERIFY(least <= freshLeast && most >= freshMost);
            if (sameWidths) {
                QCOMPARE(least, freshLeast);
                QCOMPARE(most, freshMost);
            }
        }
        // Sorted by a heading, the carried rows and a fresh reading agree too.
        EngineFixture::sortBy(grid, grid.fieldColumn(QStringLiteral("note")), Qt::DescendingOrder);
        EngineFixture::sortBy(freshGrid, freshGrid.fieldColumn(QStringLiteral("note")), Qt::DescendingOrder);
        QCOMPARE(grid.shownRows().mid(0, 30), freshGrid.shownRows().mid(0, 30));
    }

    // A write of the program's own made while only the first rows of a ledger too large to hold are
    // on show (the rest still being read on a thread) neither waits for the rest nor reads it anew:
    // the first rows take the written row in place where it goes among them (and only there), the
    // reading of the rest goes on after the write and takes it in once it is there. Every view
    // then equals a fresh reading, and the ids were read once.
    void aWriteBeforeTheWholeLedgerIsThereIsCarriedIntoIt_data()
    {
        QTest::addColumn<QStringList>("writes"); // "add <date>", "modify <id> <date>", "delete <id>"
        QTest::addColumn<qint64>("watched");     // the id whose place among the first rows is checked
        QTest::addColumn<bool>("amongFirst");    // ... and whether it is among them after the writes
        // Id 13 is dated 2010-01-17, among the first rows; id 2 is dated 2010-08-14, after them.
        QTest::newRow("an entry added among the first rows")
            << QStringList{"add 2010-01-05"} << qint64(kRows + 1) << true;
        QTest::newRow("an entry added after the first rows")
            << QStringList{"add 2010-11-20"} << qint64(kRows + 1) << false;
        QTest::newRow("an entry modified into the first rows")
            << QStringList{"modify 2 2009-12-31"} << qint64(2) << true;
        QTest::newRow("an entry modified, staying after the first rows")
            << QStringList{"modify 2 2010-10-10"} << qint64(2) << false;
        QTest::newRow("an entry of the first rows modified to after them")
            << QStringList{"modify 13 2010-12-30"} << qint64(13) << false;
        QTest::newRow("an entry of the first rows modified in place")
            << QStringList{"modify 13 2010-01-17"} << qint64(13) << true;
        QTest::newRow("an entry of the first rows deleted") << QStringList{"delete 13"} << qint64(13) << false;
        QTest::newRow("an entry after the first rows deleted") << QStringList{"delete 2"} << qint64(2) << false;
        QTest::newRow("two entries added, one modified, one deleted")
            << QStringList{"add 2010-01-05", "add 2010-09-09", "modify 2 2010-01-02", "delete 3001"}
            << qint64(kRows + 2) << false;
    }
    void aWriteBeforeTheWholeLedgerIsThereIsCarriedIntoIt()
    {
        QFETCH(QStringList, writes);
        QFETCH(qint64, watched);
        QFETCH(bool, amongFirst);
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        grid.resize(900, 600);
        f.open(m, QStringLiteral("shouzhi"), &grid);
        f.addLedgerRows(kRows);
        f.db().execute(QStringLiteral("create index if not exists ix_shouzhi_date on shouzhi (date, kind, money)"));
        // The readings on threads wait, once they hold the file, until a write of the program begins:
        // each write surely comes while the rest of the ledger is still being read.
        std::atomic_bool released{false};
        TSqlConnection::SetInsideReadingHook([&released] {
            while (!released.load() && !TReadingPlace::Held())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        auto letGo = qScopeGuard([&released] {
            released = true;
            TSqlConnection::SetInsideReadingHook({});
        });
        const quint64 idReadings = TKeptTable::IdReadings();
        EngineFixture::startAllRows(m);
        QVERIFY(m.ShowsFirstRows());
        // The first rows are not read again after a write (they are read through the date index, a
        // few at a time).
        int firstRowsRead = 0;
        TSqlConnection::SetStatementHook([&firstRowsRead](const QString &sql) {
            firstRowsRead += sql.contains(QLatin1String(" limit ?")) && sql.contains(QLatin1String("\"date\""));
        });
        auto noHook = qScopeGuard([] { TSqlConnection::SetStatementHook({}); });
        for (const QString &write : std::as_const(writes)) {
            const QStringList words = write.split(QLatin1Char(' '));
            if (words.first() == QLatin1String("delete")) {
                m.DeleteById(words.at(1).toLongLong());
                m.BuildSelect();
                m.OpenQuery();
                m.SetupGridColumns();
                m.DefaultSort();
            } else {
                const bool add = words.first() == QLatin1String("add");
                m.EditMode = add ? emAdd : emModify;
                const qint64 id = add ? 0 : words.at(1).toLongLong();
                if (add) {
                    for (int i = 1; i <= m.FieldCount; ++i)
                        m.FieldDefs[i].CurrentValue = QVariant();
                    m.FieldDefs[m.ColumnOf("kind")].CurrentValue = QStringLiteral("支出");
                    m.FieldDefs[m.ColumnOf("note")].CurrentValue = QStringLiteral("新的一笔");
                    m.FieldDefs[m.ColumnOf("money")].CurrentValue = 12.5;
                } else {
                    const QStringList columns = f.rows(QStringLiteral("select * from shouzhi where id = ?"), {id})
                                                    .value(0)
                                                    .split(QLatin1Char('|'));
                    const auto names = f.db().select(QStringLiteral("select * from shouzhi limit 0"))->columnNames();
                    for (int i = 1; i <= m.FieldCount; ++i) {
                        const int at = int(names.indexOf(m.FieldDefs[i].ColumnName));
                        m.FieldDefs[i].CurrentValue = at >= 0 ? QVariant(columns.value(at)) : QVariant();
                    }
                    m.FieldDefs[1].CurrentValue = id;
                }
                m.FieldDefs[m.ColumnOf("date")].CurrentValue = words.last();
                m.SaveFormAndReopen();
                QVERIFY(m.ReusedShownRows);
                m.SetupGridColumns();
                m.DefaultSort();
            }
            // Still the first rows, the rest being read: the first rows of a fresh reading.
            QVERIFY(m.ShowsFirstRows());
            const View first = ViewOf(m, grid, false);
            QCOMPARE(first.ids,
                     f.rows(QStringLiteral("select id from shouzhi order by date, id limit ?"), {first.ids.size()}));
        }
        QCOMPARE(firstRowsRead, 0);
        TSqlConnection::SetStatementHook({});
        const std::shared_ptr<TPendingRows> shownFirst = m.Query->pendingRows();
        QVERIFY(shownFirst);
        QCOMPARE(shownFirst->rowOfId(watched) >= 0, amongFirst);

        released = true;
        EngineFixture::waitForWholeTable(m);
        // The ids were read once, by the reading begun before the writes.
        QCOMPARE(TKeptTable::IdReadings() - idReadings, 1u);
        const View shown = ViewOf(m, grid, true);
        const View fresh = FreshView(f, true);
        QCOMPARE(shown.ids.size(), fresh.ids.size());
        QCOMPARE(shown.ids, fresh.ids);
        QCOMPARE(shown.inSight, fresh.inSight);
        QCOMPARE(shown.widths, fresh.widths);
        QStringList sums, freshSums;
        TMoney freshEngine;
        TDBGrid freshGrid;
        f.open(freshEngine, QStringLiteral("shouzhi"), &freshGrid);
        EngineFixture::showAllRows(freshEngine);
        for (int code : {scLedgerShouru, scLedgerZhichu}) {
            sums << QString::number(EngineFixture::statSum(m, code), 'f', 4);
            freshSums << QString::number(EngineFixture::statSum(freshEngine, code), 'f', 4);
        }
        QCOMPARE(sums, freshSums);
        QCOMPARE(sums.value(1),
                 f.value(QStringLiteral("select printf('%.4f', sum(money)) from shouzhi where kind = '支出'")));
    }

    // The whole ledger takes the place of its first rows in the first order made on the reading
    // thread: the grid's proxy takes its maps between shown and source rows as they are, filling
    // none of them on the window's thread (only a sort asked for meanwhile fills the maps of its
    // own order once it is there). The rows shown, in order, are those of a fresh reading, also
    // where the program or another program wrote meanwhile.
    void theWholeLedgerTakesThePlaceOfItsFirstRowsInMapsMadeOnTheReadingThread_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("shown as it is") << "nothing";
        QTest::newRow("an entry added before the whole ledger is there") << "add";
        QTest::newRow("an entry deleted before the whole ledger is there") << "delete";
        QTest::newRow("sorted by 金额 before the whole ledger is there") << "sort";
        QTest::newRow("another program writes before the whole ledger is there") << "program";
    }
    void theWholeLedgerTakesThePlaceOfItsFirstRowsInMapsMadeOnTheReadingThread()
    {
        QFETCH(QString, then);
        EngineFixture f;
        TMoney m;
        TDBGrid grid;
        grid.resize(900, 600);
        f.open(m, QStringLiteral("shouzhi"), &grid);
        f.addLedgerRows(kRows);
        f.db().execute(QStringLiteral("create index if not exists ix_shouzhi_date on shouzhi (date, kind, money)"));
        // The readings on threads wait, once they hold the file, until a write of the program begins
        // or the first rows have been dealt with (another program's write would wait for them).
        std::atomic_bool released{then == QLatin1String("program")};
        TSqlConnection::SetInsideReadingHook([&released] {
            while (!released.load() && !TReadingPlace::Held())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        auto letGo = qScopeGuard([&released] {
            released = true;
            TSqlConnection::SetInsideReadingHook({});
        });
        EngineFixture::startAllRows(m);
        QVERIFY(m.ShowsFirstRows());
        if (then == QLatin1String("add")) {
            m.EditMode = emAdd;
            for (int i = 1; i <= m.FieldCount; ++i)
                m.FieldDefs[i].CurrentValue = QVariant();
            m.FieldDefs[m.ColumnOf("kind")].CurrentValue = QStringLiteral("支出");
            m.FieldDefs[m.ColumnOf("money")].CurrentValue = 12.5;
            m.FieldDefs[m.ColumnOf("date")].CurrentValue = QStringLiteral("2010-06-15");
            m.SaveFormAndReopen();
            m.SetupGridColumns();
            m.DefaultSort();
        } else if (then == QLatin1String("delete")) {
            m.DeleteById(13);
            m.BuildSelect();
            m.OpenQuery();
            m.SetupGridColumns();
            m.DefaultSort();
        } else if (then == QLatin1String("sort")) {
            EngineFixture::sortBy(grid, grid.fieldColumn(QStringLiteral("money")), Qt::DescendingOrder);
        } else if (then == QLatin1String("program")) {
            sqlite3 *other = nullptr;
            if (sqlite3_open((f.userDir() + QStringLiteral("zi.vudeva")).toUtf8().constData(), &other) != SQLITE_OK)
                qFatal("the ledger cannot be opened by another connection");
            sqlite3_busy_timeout(other, 5000);
            const int rc = sqlite3_exec(other, "update shouzhi set date = '2009-06-01' where id % 7 = 0", nullptr,
                                        nullptr, nullptr);
            sqlite3_close(other);
            QCOMPARE(rc, SQLITE_OK);
        }
        QVERIFY(m.ShowsFirstRows());
        const TSortProxy *proxy = grid.sortProxy();
        const quint64 filledBefore = proxy->entriesFilled();
        released = true;
        EngineFixture::waitForWholeTable(m);
        EngineFixture::waitForSort(grid);
        const QStringList freshIds =
            f.rows(then == QLatin1String("sort") ? QStringLiteral("select id from shouzhi order by money desc, id")
                                                 : QStringLiteral("select id from shouzhi order by date, id"));
        const int n = int(freshIds.size());
        // Each shown row maps to its source row and back, and the ids are in the order of a fresh
        // reading (by date, or by 金额 from the largest as sorted; then by id).
        const auto shownIds = [&] {
            QStringList ids;
            const TPendingRows *pending = m.QuerySource->pendingRows();
            if (!pending || proxy->rowCount() != n)
                return ids;
            for (int r = 0; r < n; ++r) {
                const int source = proxy->sourceRow(r);
                if (source < 0 || source >= n || proxy->shownRow(source) != r)
                    return QStringList();
                ids << QString::number(pending->idOfRow(source));
            }
            return ids;
        };
        QTRY_COMPARE_WITH_TIMEOUT(shownIds(), freshIds, 20000);
        // Nothing filled on the window's thread but the maps of a sort asked for meanwhile.
        QCOMPARE(proxy->entriesFilled() - filledBefore, then == QLatin1String("sort") ? 2 * quint64(n) : 0u);
        if (then == QLatin1String("sort"))
            m.DefaultSort();
        const View shown = ViewOf(m, grid, true);
        const View fresh = FreshView(f, true);
        QCOMPARE(shown.ids, fresh.ids);
        QCOMPARE(shown.inSight, fresh.inSight);
        QCOMPARE(shown.widths, fresh.widths);
        QCOMPARE(shown.sums, fresh.sums);
    }
};

QTEST_MAIN(TestCarried)
#include "tst_carried.moc"
