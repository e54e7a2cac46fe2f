// The grid layer: the read-only model over rows in memory, the sort proxy on stored values,
// display formats, headings, column moves and cell colours.
#include "TestMain.h"

#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "platform/TPendingRows.h"
#include "platform/TRowSet.h"
#include "platform/ValueText.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QStyledItemDelegate>
#include <algorithm>
#include <numeric>

namespace {

// Builds a row set cell by cell in column order, choosing the append call by the type held in each
// QVariant. What is neither null, double nor integer is stored as its text, so a date has to be
// given as a string in the form wanted.
std::shared_ptr<TRowSet> makeRows(const QStringList &names, const QList<QVariantList> &rows)
{
    auto set = std::make_shared<TRowSet>(names);
    for (const QVariantList &row : rows) {
        for (const QVariant &v : row) {
            // An invalid QVariant is stored as a null too, so no cell is skipped and the cells
            // after it stay in their columns.
            if (IsNullValue(v) || !v.isValid())
                set->appendNull();
            else if (v.metaType().id() == QMetaType::Double)
                set->appendReal(v.toDouble());
            else if (v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::LongLong)
                set->appendInteger(v.toLongLong());
            else {
                // The length handed on is in bytes of UTF-8, not in characters: the two characters
                // of 支出 take six bytes.
                const QByteArray utf8 = v.toString().toUtf8();
                set->appendText(utf8.constData(), int(utf8.size()));
            }
        }
        set->endRow();
    }
    return set;
}

// id, date, kind, money
std::shared_ptr<TRowSet> ledgerRows()
{
    // Many tests rely on these very rows: dates 2009-01-03 and 2009-01-05 occur twice, so sorts
    // have ties; 9.0 and 10.0 order differently as numbers and as texts; money is null in one row
    // and zero in another; a single row is 收入. Check the expected lists below before changing a
    // cell.
    return makeRows({"id", "date", "kind", "money"},
                    {{1, "2009-01-05", "支出", 9.0},
                     {2, "2009-01-03", "收入", 1234.5},
                     {3, "2009-01-05", "支出", 10.0},
                     {4, "2009-01-01", "支出", NullValue()},
                     {5, "2009-01-03", "支出", 0.0}});
}

// Rows not in memory, ids 1..n (first: only the first rows of a larger result); a page holds each
// row's id and its text.
std::shared_ptr<TPendingRows> pendingRows(int n, bool first)
{
    std::vector<qint64> ids(static_cast<size_t>(n));
    std::iota(ids.begin(), ids.end(), qint64(1));
    auto rows = std::make_shared<TPendingRows>(
        QStringList{"id", "note"}, 0, std::move(ids), std::vector<TPendingRows::NumberRange>(),
        [](qint64 from, qint64 to) {
            // Both ends of the id range belong to the page, so it has to - from + 1 rows, for
            // example 3 rows for ids 5 to 7. The text is derived from the id, which lets a test
            // tell from a cell's text which row was read.
            auto page = std::make_shared<TRowSet>(QStringList{"id", "note"});
            for (qint64 id = from; id <= to; ++id) {
                page->appendInteger(id);
                const QByteArray text = "row " + QByteArray::number(id);
                page->appendText(text.constData(), int(text.size()));
                page->endRow();
            }
            return std::shared_ptr<const TRowSet>(page);
        },
        TPendingRows::OrderReader(), TPendingRows::Reader(), TPendingRows::Fallback());
    if (first)
        rows->markFirstRows();
    return rows;
}

} // namespace

// Most tests connect a TGridModel to a TDBGrid, hand the model a row set and read the result back
// through the grid or its sort proxy. Two kinds of row number occur: source rows count in the row
// set, shown rows count after sorting. In ledgerRows the id is always the source row plus 1, which
// the expected values below make use of.
class TestGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A result of millions of rows expected in place of its first rows: the grid makes the heading
    // of its rows ready a slice at a time meanwhile, and the result takes it where it holds
    // neither far more rows than it nor far fewer; otherwise (or where something else is shown
    // meanwhile) the grid's own heading is used as before. Either way the rows are placed, found
    // by position and scrolled to as a table view places them.
    void aHeadingMadeReadyTakesTheRowsOfALargeResult_data()
    {
        QTest::addColumn<int>("expected"); // the rows the result is expected to hold at most
        QTest::addColumn<int>("rows");     // the rows it holds
        QTest::addColumn<bool>("between"); // a small result shown before it
        QTest::addColumn<bool>("taken");
        // Taken from the grid's own constants, so the table follows when they change: n is past
        // the least number of rows a heading is made ready for, and more than one slice is needed
        // to fill it.
        const int n = TDBGrid::kRowsMadeReady + TDBGrid::kRowsPerSlice + 1000;
        QTest::newRow("as many rows as expected") << n << n << false << true;
        QTest::newRow("a few rows fewer (gaps among the ids)") << n << n - 3000 << false << true;
        QTest::newRow("a few rows more than expected (added meanwhile)") << n << n + 10 << false << true;
        // Ten rows more than expected are accepted above, but a thirty-second part more, about 3
        // percent, is not.
        QTest::newRow("far more rows than expected") << n << n + n / 32 << false << false;
        QTest::newRow("far fewer rows than expected") << n << n / 2 << false << false;
        QTest::newRow("a small result shown meanwhile") << n << n << true << false;
        // One row below the threshold, so no heading is begun and the result uses the grid's own.
        QTest::newRow("too few rows to make ready")
            << TDBGrid::kRowsMadeReady - 1 << TDBGrid::kRowsMadeReady - 1 << false << false;
    }
    void aHeadingMadeReadyTakesTheRowsOfALargeResult()
    {
        QFETCH(int, expected);
        QFETCH(int, rows);
        QFETCH(bool, between);
        QFETCH(bool, taken);
        TGridModel model;
        TDBGrid grid;
        grid.setDataSource(&model);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // These 512 rows are marked as the first rows of a larger result, which is the state in
        // which the grid is then told how many rows to expect.
        model.setPendingRows(pendingRows(512, true));
        QCOMPARE(grid.verticalHeader()->count(), 512);
        grid.expectRows(expected);
        if (expected >= TDBGrid::kRowsMadeReady) {
            QVERIFY(grid.readyHeading());
            // Made a slice at a time, at the turns of the event loop.
            QVERIFY(grid.readyHeading()->count() < expected);
            // QTRY_COMPARE keeps the event loop turning until the count is reached or its time
            // runs out. A plain comparison would fail, since the slices are added only in those
            // turns.
            QTRY_COMPARE(grid.readyHeading()->count(), expected);
            QVERIFY(grid.readyHeading()->isHidden());
        } else {
            QVERIFY(!grid.readyHeading());
        }
        // The first rows again (a write put into them): still ready.
        model.setPendingRows(pendingRows(513, true));
        QCOMPARE(bool(grid.readyHeading()), expected >= TDBGrid::kRowsMadeReady);
        if (between) {
            // These rows are not marked as first rows, so the heading made ready is given up at
            // once and the large result later finds none.
            model.setRows(makeRows({"id", "note"}, {{1, "a"}, {2, "b"}}));
            QVERIFY(!grid.readyHeading());
        }
        // Remembered before the result arrives, to see afterwards whether the very same object
        // became the vertical header. The pointer is only compared from here on, never followed,
        // as the heading may be gone by then. Where none was made it is null and equals no header.
        const QHeaderView *ready = grid.readyHeading();
        // The full result, without the mark of first rows: this call decides whether the heading
        // is taken.
        model.setPendingRows(pendingRows(rows, false));
        QCOMPARE(grid.readyHeadingsTaken(), taken ? 1 : 0);
        // No heading stays in waiting in either case: it has become the vertical header or has
        // been dropped.
        QVERIFY(!grid.readyHeading());
        QHeaderView *heading = grid.verticalHeader();
        QCOMPARE(heading == ready, taken);
        QCOMPARE(heading->count(), rows);
        QVERIFY(heading->isHidden());
        const int rowHeight = heading->defaultSectionSize();
        // All sections have the default height, so the total is a plain product. A heading that
        // kept the expected number of rows instead of the real one would be too long or too short
        // here.
        QCOMPARE(heading->length(), rows * rowHeight);
        // The rows placed and found as the grid's own heading places them, at the top and at the end.
        QCOMPARE(grid.currentSourceRow(), 0);
        // One pixel below the top edge of a row lies inside it, so the position must lead back to
        // the same row.
        QCOMPARE(grid.rowAt(grid.rowViewportPosition(0) + 1), 0);
        grid.setCurrentShownRow(rows - 1);
        grid.scrollTo(grid.model()->index(rows - 1, 0));
        QCOMPARE(grid.currentSourceRow(), rows - 1);
        const int last = grid.rowViewportPosition(rows - 1);
        // After scrolling, the last row has to lie wholly inside the viewport, neither cut off at
        // the bottom nor beyond it.
        QVERIFY(last >= 0 && last + rowHeight <= grid.viewport()->height());
        QCOMPARE(grid.rowAt(last + 1), rows - 1);
        // Ids start at 1, so the shown row rows - 1 carries the text "row " followed by rows. This
        // also shows that the page read for the end of the result is the right one.
        QCOMPARE(grid.model()->index(grid.rowAt(last + 1), 1).data().toString(), QStringLiteral("row %1").arg(rows));
        // Another result afterwards is shown with the heading taken, as with the grid's own.
        model.setRows(makeRows({"id", "note"}, {{1, "a"}, {2, "b"}, {3, "c"}}));
        QCOMPARE(grid.verticalHeader()->count(), 3);
        QCOMPARE(grid.rowAt(grid.rowViewportPosition(2) + 1), 2);
    }

    void modelPassesTheModelTester()
    {
        TGridModel model;
        // The testers are attached while the model is still empty, so they follow each change
        // signal from the first rows on. The QtTest mode turns a broken model rule into a failure
        // of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        TDBGrid grid;
        QAbstractItemModelTester proxyTester(grid.sortProxy(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setDataSource(&model);
        model.setRows(ledgerRows());
        grid.sortProxy()->clearSortColumns();
        grid.sortProxy()->addSortColumn(1);
        grid.sortProxy()->applySort();
        model.setDisplayFormat(3, QStringLiteral(",#0.00"));
        // A null row set is allowed and empties the model, and the sort proxy with it, even while
        // a sort and a display format are set.
        model.setRows(nullptr);
        QCOMPARE(grid.sortProxy()->rowCount(), 0);
    }

    void showsRowsWithFormatsAndHeadings()
    {
        TGridModel model;
        TDBGrid grid;
        grid.setDataSource(&model);
        model.setRows(ledgerRows());
        QCOMPARE(grid.shownHeadings(), (QStringList{"id", "date", "kind", "money"}));
        grid.setColumnHeading(3, QStringLiteral("金额"));
        grid.setColumnDisplayFormat(3, QStringLiteral(",#0.00"));
        QCOMPARE(grid.shownHeadings(), (QStringList{"id", "date", "kind", "金额"}));
        // Each shown row is its cells joined by '|'. The null amount of row 4 stays empty in spite
        // of the format, while the real zero of row 5 becomes 0.00.
        QCOMPARE(grid.shownRows(),
                 (QStringList{"1|2009-01-05|支出|9.00", "2|2009-01-03|收入|1,234.50", "3|2009-01-05|支出|10.00",
                              "4|2009-01-01|支出|", "5|2009-01-03|支出|0.00"}));
        // The format touches only the shown text; the stored value keeps its type and all its
        // digits, which sorting relies on.
        QCOMPARE(model.value(1, 3), QVariant(1234.5));
        QVERIFY(IsNullValue(model.value(3, 3)));
        // A new result set brings back the defaults.
        model.setRows(ledgerRows());
        QCOMPARE(grid.shownHeadings().last(), QStringLiteral("money"));
        QCOMPARE(model.displayText(1, 3), QStringLiteral("1234.5"));
    }

    void sortsOnStoredValuesByKeys()
    {
        TGridModel model;
        TDBGrid grid;
        grid.setDataSource(&model);
        model.setRows(ledgerRows());
        TSortProxy *proxy = grid.sortProxy();
        // Keys are first gathered and then applied in one go. The order of the addSortColumn calls
        // is their rank: date decides, and id only among equal dates.
        proxy->clearSortColumns();
        proxy->addSortColumn(grid.fieldColumn("date"));
        proxy->addSortColumn(grid.fieldColumn("id"));
        proxy->applySort();
        QStringList ids;
        for (int r = 0; r < proxy->rowCount(); ++r)
            ids << proxy->index(r, 0).data().toString();
        // 2009-01-01 is id 4, 2009-01-03 holds ids 2 and 5, and 2009-01-05 holds ids 1 and 3.
        QCOMPARE(ids, (QStringList{"4", "2", "5", "1", "3"}));

        // Numbers compare as numbers (9 before 10), null first; descending reverses.
        proxy->sort(3, Qt::AscendingOrder);
        // The amounts in ascending order are null (id 4), 0 (id 5), 9 (id 1), 10 (id 3) and 1234.5
        // (id 2). Compared as texts, 10 would come before 9.
        QCOMPARE(proxy->index(0, 0).data().toString(), QStringLiteral("4"));
        QCOMPARE(proxy->index(2, 0).data().toString(), QStringLiteral("1"));
        QCOMPARE(proxy->index(3, 0).data().toString(), QStringLiteral("3"));
        proxy->sort(3, Qt::DescendingOrder);
        QCOMPARE(proxy->index(0, 0).data().toString(), QStringLiteral("2"));
    }

    void equalKeysKeepTheResultSetOrder()
    {
        TGridModel model;
        TDBGrid grid;
        grid.setDataSource(&model);
        model.setRows(ledgerRows());
        grid.sortProxy()->sort(2); // kind: texts compare by their bytes, so 支出 before 收入
        QCOMPARE(grid.shownRows().last(), QStringLiteral("2|2009-01-03|收入|1234.5"));
        QStringList ids;
        for (const QString &row : grid.shownRows().mid(0, 4))
            ids << row.section('|', 0, 0);
        // These four rows have the same kind, so only their place in the result set can order
        // them.
        QCOMPARE(ids, (QStringList{"1", "3", "4", "5"}));
    }

    // Sorting a large result set (most rows out of order) gives exactly a stable sort on the
    // cell order: nulls, numbers by value (whole and fractional alike), texts and blobs byte by
    // byte, the shorter first; equal rows in result-set order.
    void largeSortsEqualAStableSortOnTheCellOrder_data()
    {
        QTest::addColumn<QList<int>>("columns");
        // Holds column numbers, not places in the key list: columns {1, 0} with descending {0}
        // means texts ascending, then reals descending.
        QTest::addColumn<QList<int>>("descending");
        QTest::newRow("reals") << QList<int>{0} << QList<int>{};
        QTest::newRow("reals, descending") << QList<int>{0} << QList<int>{0};
        QTest::newRow("whole and fractional numbers, zeros of both signs") << QList<int>{4} << QList<int>{};
        QTest::newRow("whole and fractional numbers, descending") << QList<int>{4} << QList<int>{4};
        QTest::newRow("texts, descending") << QList<int>{1} << QList<int>{1};
        QTest::newRow("every kind of cell") << QList<int>{2} << QList<int>{};
        QTest::newRow("whole numbers") << QList<int>{3} << QList<int>{3};
        QTest::newRow("texts then reals") << QList<int>{1, 0} << QList<int>{0};
        QTest::newRow("three keys") << QList<int>{2, 1, 0} << QList<int>{1};
    }
    void largeSortsEqualAStableSortOnTheCellOrder()
    {
        QFETCH(QList<int>, columns);
        QFETCH(QList<int>, descending);
        // The fixed seed gives the same rows on each run, so a failure can be repeated. Any added
        // or removed draw changes all the cells after it.
        QRandomGenerator rng(7);
        TRowSet rows({"real", "text", "mixed", "whole", "numbers"});
        // Some words are the beginning of others and some have bytes above 0x7F, which order
        // differently as signed and as unsigned characters.
        const QList<QByteArray> words{"a", "ab", "abc", "b", "\xe6\x94\xaf\xe5\x87\xba", "\xe6\x94\xb6", "", "Z"};
        for (int r = 0; r < 6000; ++r) {
            // About one cell in twenty is null; the others run from -20 to 79.75 in quarters. With
            // only 400 possible values in 6000 rows, equal keys are certain.
            if (rng.bounded(20) == 0)
                rows.appendNull();
            else
                rows.appendReal(double(rng.bounded(400)) / 4 - 20);
            // Eight words with a digit from 0 to 2 make just 24 different texts, so the later keys
            // and the row order get to decide often.
            const QByteArray w = words.at(int(rng.bounded(words.size()))) + QByteArray::number(rng.bounded(3));
            rows.appendText(w.constData(), int(w.size()));
            // Nulls, whole numbers, reals, texts and blobs are mixed in one column, so the order
            // between the kinds is tested along with the order within each. Texts and blobs draw
            // on the same bytes.
            switch (rng.bounded(5)) {
            case 0:
                rows.appendNull();
                break;
            case 1:
                rows.appendInteger(rng.bounded(30));
                break;
            case 2:
                rows.appendReal(double(rng.bounded(60)) / 2);
                break;
            case 3:
                rows.appendText(w.constData(), int(w.size()));
                break;
            default:
                rows.appendBlob(w.constData(), int(w.size()));
            }
            rows.appendInteger(qint64(rng.bounded(50)) - 25);
            switch (rng.bounded(6)) {
            case 0:
                rows.appendNull();
                break;
            case 1:
                rows.appendInteger(qint64(rng.bounded(100)) - 50);
                break;
            case 2:
                // Both zeros are equal as numbers and must tie, with each other and with a whole
                // 0. An order taken from the bits of the double would set them apart.
                rows.appendReal(rng.bounded(2) ? -0.0 : 0.0);
                break;
            case 3:
                // Whole numbers at the upper end of the range in which a double still holds each
                // integer exactly: 2^53, 2^53 - 1 and 2^53 - 2 must stay three different keys.
                rows.appendInteger((qint64(1) << 53) - qint64(rng.bounded(3)));
                break;
            default:
                rows.appendReal(double(rng.bounded(400)) / 4 - 50);
            }
            rows.endRow();
        }
        QList<TSortKey> keys;
        for (int column : columns)
            keys << TSortKey{column, descending.contains(column) ? Qt::DescendingOrder : Qt::AscendingOrder};
        // The reference is a list of source row numbers, sorted by the plain definition of the
        // order: slow, but simple enough to trust as a yardstick.
        std::vector<int> expected(6000);
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            for (const TSortKey &k : keys) {
                // The first key that differs decides. A descending key turns the sign of the
                // comparison round instead of reversing the finished list, because a reversal
                // would also turn round the rows that are equal.
                const int c = rows.compare(a, b, k.column);
                if (c != 0)
                    return k.order == Qt::AscendingOrder ? c < 0 : c > 0;
            }
            return false;
        });
        QVERIFY(TSortProxy::sortedRows(rows, keys) == expected);
    }

    // A copy with one row replaced or added shares the rest and leaves the original as it was,
    // on either side of a chunk boundary.
    void copiesDifferInOneRow()
    {
        TRowSet rows({"id", "note"});
        // Row 4095 is the last of these rows, and the row appended later becomes row 4096, so the
        // two edits fall on the two sides of the boundary.
        for (int r = 0; r < 4096; ++r) {
            rows.appendInteger(r);
            const QByteArray note = "n" + QByteArray::number(r);
            rows.appendText(note.constData(), int(note.size()));
            rows.endRow();
        }
        auto written = makeRows({"id", "note"}, {{7, "改过的说明"}});
        auto replaced = rows.withRowReplaced(4095, *written, 0);
        QVERIFY(replaced);
        QCOMPARE(replaced->rowCount(), 4096);
        QCOMPARE(replaced->text(4095, 1), QStringLiteral("改过的说明"));
        // The whole row is replaced, its id included: 4095 becomes 7.
        QCOMPARE(replaced->value(4095, 0).toLongLong(), 7);
        QCOMPARE(replaced->text(4094, 1), QStringLiteral("n4094"));
        // The original must still read its old text, as other holders may be showing it while the
        // copy is made.
        QCOMPARE(rows.text(4095, 1), QStringLiteral("n4095"));
        auto appended = replaced->withRowAppended(*written, 0);
        QVERIFY(appended);
        QCOMPARE(appended->rowCount(), 4097);
        QCOMPARE(appended->text(4096, 1), QStringLiteral("改过的说明"));
        QCOMPARE(appended->text(4095, 1), QStringLiteral("改过的说明"));
        QCOMPARE(appended->text(0, 1), QStringLiteral("n0"));
        QCOMPARE(replaced->rowCount(), 4096);
        // Now a row far from the end is replaced: the copy must change it, keep the appended row,
        // and leave the set it was copied from untouched.
        auto again = appended->withRowReplaced(0, *written, 0);
        QCOMPARE(again->text(0, 1), QStringLiteral("改过的说明"));
        QCOMPARE(appended->text(0, 1), QStringLiteral("n0"));
        QCOMPARE(again->text(4096, 1), QStringLiteral("改过的说明"));
        // Other columns: no copy.
        QVERIFY(!rows.withRowAppended(*makeRows({"id"}, {{1}}), 0));
    }

    // A copy that differs in one row is ordered from the order of the rows it was copied from (the
    // row moved to its place); the same rows shown again take their order as it was. Either way
    // the order is the one a sort of its own gives, ties kept in row order.
    void anOrderCarriedOverIsTheOrderOfASort_data()
    {
        QTest::addColumn<int>("row"); // the row replaced; -1: a row appended
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("amount");
        QTest::newRow("replaced, to the front") << 3000 << "2000-01-01" << 5;
        QTest::newRow("replaced, among equals") << 10 << "2010-03-04" << 7;
        QTest::newRow("replaced, at a chunk's end") << 4095 << "2010-03-02" << 1;
        QTest::newRow("replaced, to the end") << 0 << "2030-01-01" << 9;
        QTest::newRow("appended, among equals") << -1 << "2010-03-04" << 7;
        QTest::newRow("appended, first") << -1 << "1999-12-31" << 0;
    }
    void anOrderCarriedOverIsTheOrderOfASort()
    {
        QFETCH(int, row);
        QFETCH(QString, date);
        QFETCH(int, amount);
        auto base = std::make_shared<TRowSet>(QStringList{"id", "date", "money"});
        for (int r = 0; r < 6000; ++r) {
            base->appendInteger(r + 1);
            // The day runs through 1 to 9 and the amount below through 0 to 9, so each date occurs
            // in more than 660 rows and each amount in 600. A carried-over row thus often has to
            // find its place within a long run of equal keys.
            const QByteArray d = QStringLiteral("2010-03-%1").arg(1 + (r * 7) % 9, 2, 10, QLatin1Char('0')).toUtf8();
            base->appendText(d.constData(), int(d.size()));
            base->appendReal((r * 13) % 10);
            base->endRow();
        }
        const QByteArray d = date.toUtf8();
        auto written = std::make_shared<TRowSet>(QStringList{"id", "date", "money"});
        // A replaced row keeps its id, row + 1. An appended one gets 7000, beyond the ids 1 to
        // 6000, so that ids stay unique.
        written->appendInteger(row < 0 ? 7000 : row + 1);
        written->appendText(d.constData(), int(d.size()));
        written->appendReal(amount);
        written->endRow();
        std::shared_ptr<const TRowSet> copy =
            row < 0 ? base->withRowAppended(*written, 0) : base->withRowReplaced(row, *written, 0);
        QVERIFY(copy);
        // With date and id no two rows tie, so the keys alone fix the order. With the amount
        // alone, row order must settle the ties: row 10, changed to amount 7, belongs directly
        // after row 9, which already has 7, and before row 19.
        for (const QList<TSortKey> &keys : {QList<TSortKey>{{1, Qt::AscendingOrder}, {0, Qt::AscendingOrder}},
                                            QList<TSortKey>{{2, Qt::DescendingOrder}}}) {
            TGridModel model;
            TSortProxy proxy;
            proxy.setGridModel(&model);
            // New rows clear the sort, so the keys are set again after each setRows. The result
            // lists the source row behind each shown row, the same form as sortedRows returns.
            auto sortWith = [&](std::shared_ptr<const TRowSet> rows) {
                model.setRows(std::move(rows));
                proxy.clearSortColumns();
                for (const TSortKey &k : keys)
                    proxy.addSortColumn(k.column, k.order);
                proxy.applySort();
                std::vector<int> shown;
                for (int r = 0; r < proxy.rowCount(); ++r)
                    shown.push_back(proxy.sourceRow(r));
                return shown;
            };
            // The three steps share one model and proxy on purpose, since an order can only be
            // carried over from rows shown there before. The static sortedRows works from the rows
            // and keys alone and so serves as an independent reference.
            QCOMPARE(sortWith(base), TSortProxy::sortedRows(*base, keys));
            QCOMPARE(sortWith(copy), TSortProxy::sortedRows(*copy, keys));
            QCOMPARE(sortWith(base), TSortProxy::sortedRows(*base, keys));
        }
    }

    // The whole ledger shown again between month views keeps its order however many month views
    // come between: an order used again is the last to be forgotten, so it is not sorted again.
    void anOrderUsedAgainIsKept()
    {
        // Amounts repeat every 101 ids, because 37 and 101 have no common factor. A set of 100
        // rows therefore has no ties, while the 3000 rows have plenty.
        auto rowsOf = [](int first, int count) {
            auto set = std::make_shared<TRowSet>(QStringList{"id", "money"});
            for (int r = 0; r < count; ++r) {
                set->appendInteger(first + r);
                set->appendReal(((first + r) * 37) % 101);
                set->endRow();
            }
            return std::shared_ptr<const TRowSet>(std::move(set));
        };
        TGridModel model;
        TSortProxy proxy;
        proxy.setGridModel(&model);
        // Checks the order itself and not only the number of sorts, so an order wrongly reused for
        // other rows would be noticed.
        auto show = [&](const std::shared_ptr<const TRowSet> &rows) {
            model.setRows(rows);
            proxy.sort(1, Qt::DescendingOrder);
            std::vector<int> shown;
            for (int r = 0; r < proxy.rowCount(); ++r)
                shown.push_back(proxy.sourceRow(r));
            QCOMPARE(shown, TSortProxy::sortedRows(*rows, {{1, Qt::DescendingOrder}}));
        };
        // The same object is held and shown again each time, whereas every month view is a newly
        // built row set that cannot have an order yet.
        const auto all = rowsOf(1, 3000);
        show(all);
        QCOMPARE(proxy.sortsDone(), quint64(1));
        // The month view adds one sort and the return to the whole ledger adds none. In the first
        // round the count goes from 1 to 2 and stays there; after eight rounds it is 9, although
        // rows were shown 17 times.
        for (int month = 0; month < 8; ++month) {
            show(rowsOf(1 + 100 * month, 100));
            QCOMPARE(proxy.sortsDone(), quint64(2 + month));
            show(all);
            QCOMPARE(proxy.sortsDone(), quint64(2 + month));
        }
    }

    // The widest amount of a copy that differs in one row, worked out from the range of the rows it
    // was copied from, is the one a reading of every row finds.
    void theNumberRangeOfACopyIsTheRangeOfItsRows_data()
    {
        QTest::addColumn<int>("row"); // the row replaced; -1: a row appended
        QTest::addColumn<QVariant>("amount");
        QTest::newRow("an inner amount, replaced by a larger one") << 5 << QVariant(5000.25);
        QTest::newRow("an inner amount, replaced by a smaller one") << 5 << QVariant(-7.5);
        // Row 99 alone holds 10000. Once it is gone, the largest amount is the 489.5 of row 49,
        // which cannot be told from the old range and the new cell alone.
        QTest::newRow("the largest, made smaller") << 99 << QVariant(1.0);
        // Rows 0 and 50 both hold -0.5, so changing either one leaves the smallest amount as it
        // was. The next table row changes the other of the two.
        QTest::newRow("the smallest, made larger (another row holds it too)") << 0 << QVariant(50.0);
        QTest::newRow("the smallest, made larger in the other row holding it") << 50 << QVariant(60.0);
        QTest::newRow("the largest, replaced by a text") << 99 << QVariant(QStringLiteral("无"));
        QTest::newRow("an inner amount, replaced by a text") << 5 << QVariant(QStringLiteral("无"));
        QTest::newRow("a new largest, appended") << -1 << QVariant(123456.78);
        QTest::newRow("an inner amount, appended") << -1 << QVariant(3.0);
    }
    void theNumberRangeOfACopyIsTheRangeOfItsRows()
    {
        QFETCH(int, row);
        QFETCH(QVariant, amount);
        QList<QVariantList> cells;
        // Every amount twice (the smallest too) but the largest, which is alone.
        for (int r = 0; r < 100; ++r)
            cells << QVariantList{r + 1, r == 99 ? 10000.0 : double(r % 50) * 10.0 - 0.5};
        auto base = makeRows({"id", "money"}, cells);
        auto written = makeRows({"id", "money"}, {{row < 0 ? 101 : row + 1, amount}});
        std::shared_ptr<const TRowSet> copy =
            row < 0 ? base->withRowAppended(*written, 0) : base->withRowReplaced(row, *written, 0);
        QVERIFY(copy);
        TGridModel model;
        double least = 0, most = 0;
        // The range of the base rows is asked for first and on the same model, so that it is known
        // when the copy is shown.
        model.setRows(base);
        QVERIFY(model.numberRange(1, &least, &most));
        QCOMPARE(least, -0.5);
        QCOMPARE(most, 10000.0);
        model.setRows(copy);
        QVERIFY(model.numberRange(1, &least, &most));
        TGridModel fresh;
        // The same cells are put into a new row set that is no copy of another, in a model of its
        // own. Its range can only come from reading the rows.
        fresh.setRows(makeRows({"id", "money"}, [&] {
            QList<QVariantList> all;
            for (int r = 0; r < copy->rowCount(); ++r)
                all << QVariantList{copy->value(r, 0), copy->value(r, 1)};
            return all;
        }()));
        double freshLeast = 0, freshMost = 0;
        QVERIFY(fresh.numberRange(1, &freshLeast, &freshMost));
        QCOMPARE(least, freshLeast);
        QCOMPARE(most, freshMost);
    }

    void headingClicksSortAndReverse()
    {
        TGridModel model;
        TDBGrid grid;
        grid.setDataSource(&model);
        model.setRows(ledgerRows());
        // Emitting the signal stands in for a mouse click, so no window has to be shown. The first
        // click on a column sorts ascending, the second descending, which brings id 5 to the top.
        Q_EMIT grid.horizontalHeader()->sectionClicked(0);
        QCOMPARE(grid.shownRows().first().section('|', 0, 0), QStringLiteral("1"));
        Q_EMIT grid.horizontalHeader()->sectionClicked(0);
        QCOMPARE(grid.shownRows().first().section('|', 0, 0), QStringLiteral("5"));
        model.setRows(ledgerRows()); // a new result set clears the sort
        QCOMPARE(grid.shownRows().first().section('|', 0, 0), QStringLiteral("1"));
        QVERIFY(grid.sortProxy()->sortColumns().isEmpty());
    }

    void currentRowMapsThroughTheSort()
    {
        TGridModel model;
        TDBGrid grid;
        // Without a data source there is no row at all, reported as -1.
        QCOMPARE(grid.currentSourceRow(), -1);
        grid.setDataSource(&model);
        model.setRows(ledgerRows());
        grid.sortProxy()->sort(0, Qt::DescendingOrder);
        QCOMPARE(grid.currentSourceRow(), 4); // no cursor: the first shown row
        grid.setCurrentShownRow(1);
        // In descending order the ids are 5, 4, 3, 2, 1. Shown row 1 is therefore id 4, which is
        // source row 3.
        QCOMPARE(grid.currentSourceRow(), 3);
        grid.sortProxy()->sort(0, Qt::AscendingOrder); // the cursor stays on its row
        QCOMPARE(grid.currentSourceRow(), 3);
        // Ascending order equals the result-set order, so shown and source row are now both 3: the
        // cursor has moved from shown row 1 along with its record.
        QCOMPARE(grid.currentIndex().row(), 3);
    }

    void columnMovesAndWidthsLastUntilNewRows()
    {
        TGridModel model;
        TDBGrid grid;
        grid.setDataSource(&model);
        model.setRows(ledgerRows());
        grid.moveColumnTo(3, 1);
        grid.moveColumnTo(0, 9); // beyond the columns: not made
        // The width goes by the column's own number, not by the place it has been moved to: column
        // 3 now stands at place 1 and is still addressed as 3.
        grid.setColumnWidth(3, 80);
        QCOMPARE(grid.displayOrder(), (QList<int>{0, 3, 1, 2}));
        QCOMPARE(grid.columnWidth(3), 80);
        model.setRows(ledgerRows());
        QCOMPARE(grid.displayOrder(), (QList<int>{0, 1, 2, 3}));
        QCOMPARE(grid.columnWidth(3), grid.horizontalHeader()->defaultSectionSize());
    }

    void theGridOutlivesItsDataSource()
    {
        TDBGrid grid;
        // Made on the heap so that it can be destroyed before the grid; in the other tests the
        // model is declared first and therefore outlives it.
        auto *model = new TGridModel;
        grid.setDataSource(model);
        model->setRows(ledgerRows());
        grid.setCurrentShownRow(2);
        delete model;
        // With the source gone, the grid has to answer like one that never had any: no rows, no
        // current row, and -1 for a field name.
        QCOMPARE(grid.sortProxy()->rowCount(), 0);
        QCOMPARE(grid.currentSourceRow(), -1);
        QCOMPARE(grid.fieldColumn("id"), -1);
    }

    void cellColoursComeFromTheCallback()
    {
        TGridModel model;
        TDBGrid grid;
        grid.setDataSource(&model);
        model.setRows(ledgerRows());
        grid.sortProxy()->sort(0, Qt::DescendingOrder);
        // The callback gets both row numbers: the source row to look up stored values, the shown
        // row for colours that depend on the place on screen. An invalid QColor means no colour,
        // and the background role then gives an invalid value.
        grid.setCellColorCallback([](const TGridModel &m, int sourceRow, int column, int shownRow) {
            if (column == 0 && shownRow == 0)
                return QColor(0xFF, 0xFF, 0x90);
            return m.value(sourceRow, 2).toString() == QStringLiteral("收入") ? QColor(0xC0, 0xDC, 0xC0) : QColor();
        });
        TSortProxy *p = grid.sortProxy();
        QCOMPARE(p->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xFF, 0x90));
        // Shown row 0 is id 5, whose kind is 支出. The highlight is for column 0 alone, so this cell
        // has no colour.
        QVERIFY(!p->index(0, 1).data(Qt::BackgroundRole).isValid());
        QCOMPARE(p->index(3, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(0xC0, 0xDC, 0xC0)); // id 2
    }

    // The grid paints its plain cells itself (one text layout per text); they must look exactly
    // as the style paints them: backgrounds, highlight, focus, alignment, margins, eliding.
    void cellsLookAsTheStylePaintsThem_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("focused");
        // The widths range from ample room to less than a single character may need, since eliding
        // and margins are where two ways of painting differ most easily.
        QTest::newRow("wide") << 150 << false;
        QTest::newRow("narrow, elided") << 38 << false;
        QTest::newRow("very narrow") << 9 << false;
        QTest::newRow("focused") << 70 << true;
    }

    void cellsLookAsTheStylePaintsThem()
    {
        QFETCH(int, width);
        QFETCH(bool, focused);
        TGridModel model;
        TDBGrid grid;
        grid.setDataSource(&model);
        // The cells cover what can make painting differ: a text too long for its column, mixed
        // scripts, an empty text, a null, a line break and negative and grouped numbers.
        model.setRows(makeRows({"id", "date", "kind", "money", "note"},
                               {{1, "2009-01-05", "支出", 9.0, "午饭和同事一起吃的牛肉面加一份凉菜"},
                                {2, "2009-01-03", "收入", 1234567.5, "salary for January, paid late"},
                                {3, "2009-01-05", "支出", -10.25, ""},
                                {4, "2009-01-01", "支出", NullValue(), "两行\n文字"},
                                {5, "2009-01-03", "支出", 0.0, "Wi­fi 月费 ☕"}}));
        grid.setColumnDisplayFormat(3, QStringLiteral(",#0.00"));
        grid.setCellColorCallback([](const TGridModel &m, int sourceRow, int column, int) {
            // One cell has a colour of its own, row 2 has none and the others follow their kind,
            // so coloured and plain backgrounds stand side by side in a single picture.
            if (column == 0 && sourceRow == 4)
                return QColor(0xFF, 0xFF, 0x90);
            if (sourceRow == 2)
                return QColor(); // the grid's own background
            return m.value(sourceRow, 2).toString() == QStringLiteral("收入") ? QColor(0xC0, 0xDC, 0xC0)
                                                                              : QColor(0xFF, 0xE4, 0xD0);
        });
        // The fixed column is drawn by a view of its own, which is why the delegate has to be
        // exchanged in both views further down.
        grid.setFixedColumns(1);
        for (int column = 0; column < 5; ++column)
            grid.setColumnWidth(column, width);
        grid.resize(460, 180);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // A current row is needed for the highlight to appear in the pictures.
        grid.setCurrentShownRow(1);
        if (focused) {
            grid.activateWindow();
            grid.setFocus();
            // The window system grants focus with a delay, so the test waits for it; grabbed too
            // early, the picture would lack the focus marks this row is about.
            QTRY_VERIFY(grid.hasFocus());
        }
        // Taken before the delegate is exchanged, while the grid still paints its cells itself.
        // Nothing but the delegate may change between the two pictures, or they would differ for
        // another reason.
        const QImage ours = grid.grab().toImage();
        // A view does not take ownership of its delegate; the grid is given as parent so that it
        // deletes this one.
        auto *styles = new QStyledItemDelegate(&grid);
        grid.setItemDelegate(styles);
        grid.fixedView()->setItemDelegate(styles);
        const QImage theStyles = grid.grab().toImage();
        QCOMPARE(ours.size(), theStyles.size());
        // The pictures are written only if they differ and the variable names a directory. Each
        // table row has its own width, so the file names do not collide.
        if (ours != theStyles && qEnvironmentVariableIsSet("MOJUE_SCREENSHOT_DIR")) {
            const QString dir = qEnvironmentVariable("MOJUE_SCREENSHOT_DIR") + QLatin1Char('/');
            ours.save(dir + QStringLiteral("grid-cells-%1.png").arg(width));
            theStyles.save(dir + QStringLiteral("grid-cells-style-%1.png").arg(width));
        }
        // Compared with QVERIFY after saving, since a failing check leaves the function and the
        // pictures would not be written.
        QVERIFY(ours == theStyles);
    }
};

MOJUE_TEST_MAIN(TestGrid)
#include "tst_grid.moc"
