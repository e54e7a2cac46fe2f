/*
 * Tests the chart window of the statistics page against the query result it draws. A window test
 * fills a ledger, runs a report command, changes the user's chart settings file if the case needs
 * it, and opens the window through OpenChart, where a callback inspects it. The order matters: the
 * report must be on show and the settings written before the window opens, because the opening
 * reads both. The tests share the globals MoneySZK (the result), ChartInfo (the settings in use)
 * and the list of messages in Msg. A few cases need no window and call static functions of
 * TfrmChart and TChart directly.
 */
#include "TestMain.h"

#include "TReportsFixture.h"
#include "platform/FileDialogs.h"
#include "reports/TGridReport.h"
#include "store/TChart.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGraphicsTextItem>
#include <QImageReader>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QtCharts/QAbstractSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QValueAxis>

namespace {

// The object name of the one series on show, or the number of series when there is not one.
QString Series(const TfrmChart &w)
{
    // With nothing drawn this gives "0", so a comparison with a series name fails with a readable
    // count.
    const QList<QAbstractSeries *> all = w.DBChart1->chart()->series();
    return all.size() == 1 ? all.first()->objectName() : QString::number(all.size());
}

// What the chart draws: its one series, and for it the shown labels (the category axis of bars
// and lines, the legend of a pie), the values, the bar sets and the axis categories.
struct Drawn {
    // When the chart does not hold exactly one series, this is the count as text, such as "0", and
    // the other fields stay empty.
    QString series;
    QStringList labels;
    // One value per bar, line point or pie slice. A pie that gathers small rows therefore has
    // fewer values than the result has rows.
    QList<double> values;
    // Stays 0 for lines and pies, as only the bar branch sets it.
    int sets = 0;
    // The raw axis texts, with whatever was added to make them differ; `labels` holds them as the
    // reader sees them. Empty for a pie.
    QStringList categories;
};

// Reads the values back from the Qt Charts objects and not from PointValues, so a test can compare
// what the window collected with what it really handed to the chart.
Drawn DrawnPoints(const TfrmChart &w)
{
    Drawn d;
    QChart *chart = w.DBChart1->chart();
    const QList<QAbstractSeries *> all = chart->series();
    // Callers test for an empty chart by comparing `series` with "0", so this is a normal result
    // and not a failure.
    if (all.size() != 1) {
        d.series = QString::number(all.size());
        return d;
    }
    QAbstractSeries *s = all.first();
    d.series = s->objectName();
    if (auto *bar = qobject_cast<QBarSeries *>(s)) {
        d.sets = bar->count();
        // Goes set by set and then bar by bar. With a single set, as the bar tests demand, that is
        // the row order of the result.
        for (QBarSet *set : bar->barSets())
            for (int i = 0; i < set->count(); ++i)
                d.values << set->at(i);
    } else if (auto *line = qobject_cast<QLineSeries *>(s)) {
        // Only the height of a point is kept; its place along the axis is covered by the
        // categories read further down.
        for (const QPointF &p : line->points())
            d.values << p.y();
    } else if (auto *pie = qobject_cast<QPieSeries *>(s)) {
        for (QPieSlice *slice : pie->slices())
            d.values << slice->value();
        // The labels come from the legend because a slice's own label carries the amount. Hidden
        // entries are read too.
        for (QLegendMarker *m : chart->legend()->markers(pie))
            d.labels << m->label();
        // A pie has no axes, so the category part below does not apply to it.
        return d;
    }
    // value(0) yields null for a chart without a horizontal axis, and the cast passes null on, so
    // the labels just stay empty.
    if (auto *axis = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).value(0))) {
        d.categories = axis->categories();
        // CategoryLabel takes off the invisible characters that keep repeated categories apart, so
        // that two "USD" bars both read "USD" here.
        for (const QString &c : std::as_const(d.categories))
            d.labels << TfrmChart::CategoryLabel(c);
    }
    return d;
}

// Types a name into a file dialog's name field and presses Enter, as a user does.
void TypeFileName(QFileDialog &dialog, const QString &name)
{
    // This is the object name inside Qt's own file dialog widget. A native dialog of the platform
    // has no such child, and the check below would fail.
    auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    // A failing QVERIFY returns from the function around it. Inside this small lambda it records
    // the failure and leaves the lambda only, so the null check that follows has to end the
    // function.
    [&] { QVERIFY(edit); }();
    if (!edit)
        return;
    // The dialog opens with a proposed name. It is selected and deleted first, or the typed text
    // would be added to it.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // ASCII as keys; anything else as an input method commits it.
    for (const QChar c : name) {
        // QTest's key functions turn a character into a Latin-1 key, which a Chinese character
        // does not have. "a.png" therefore goes in as five key clicks, while "图表" goes in as two
        // commits.
        if (c.unicode() < 0x80) {
            QTest::keyClicks(edit, QString(c));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(edit, &commit);
        }
    }
    // Enter in the name field submits the name to the dialog, just as its save button would.
    QTest::keyClick(edit, Qt::Key_Return);
}

// The sample ledger with two persons, the report "按照日期-支出归类" on show.
class TChartFixture : public TReportsFixture {
public:
    TChartFixture()
    {
        // Several tests rely on the totals of this ledger. Expenses by day are 15 on 1 March (10 +
        // 5) and 30 on 2 March; by sub-kind they are 5 for 交通 and 40 for 餐饮 (10 + 30).
        AddSample();
        // The order counts: personReportTitleNamesThePerson picks 妈妈 as the second entry of the
        // person menu.
        SetApplyto({"爸爸", "妈妈"});
        OpenSZK();
    }
};

} // namespace

// Each window test builds a fixture of its own, so ledger rows and settings are set up afresh. A
// failing check inside an OpenChart callback leaves just that callback; the rest of the test still
// runs and may report more failures that follow from the first.
class TestChart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chartIdsByReport_data()
    {
        // Pairs of a report's query code and the id of its chart section. Two codes may share one
        // section: 2106 and 2112 both give 3505, 2107 and 2113 both give 3506. The last two codes,
        // 2109 and 2000, have no chart of their own.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("id");
        const int pairs[][2] = {{2100, 3500}, {2102, 3501}, {2103, 3502}, {2104, 3503}, {2105, 3504},
                                {2106, 3505}, {2112, 3505}, {2107, 3506}, {2113, 3506}, {2101, 3507},
                                {2108, 3508}, {2110, 3509}, {2111, 3510}, {2109, 3333}, {2000, 3333}};
        for (const auto &p : pairs)
            QTest::newRow(qPrintable(QString::number(p[0]))) << p[0] << p[1];
    }
    void chartIdsByReport()
    {
        QFETCH(int, code);
        QFETCH(int, id);
        // The second argument is what comes back for a code without a chart. 3333 is not the id of
        // any chart in the table, so such a result cannot be mistaken for a real one.
        QCOMPARE(TChart::ChartIdOf(code, 3333), id);
    }

    // Every shipped section names columns of its report: each report charts all its rows.
    void shippedSettingsChartEveryReport_data()
    {
        // No settings are written in this test: the sections are used as the user's file has them
        // from the start.
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("series");
        QTest::newRow("day expense") << "actSZKDayZhichu" << 3500 << "barseries1";
        QTest::newRow("day income") << "actSZKDayShouru" << 3507 << "barseries1";
        QTest::newRow("kind expense") << "actSZKZhiChu" << 3502 << "pieSeries1";
        QTest::newRow("kind income") << "actSZKShouRu" << 3501 << "pieSeries1";
        QTest::newRow("paymode expense") << "actSZKPaymodeZhichu" << 3503 << "pieSeries1";
        QTest::newRow("paymode income") << "actSZKPaymodeShouru" << 3504 << "pieSeries1";
        QTest::newRow("person expense") << "actSZKApplytoZhihu0" << 3509 << "pieSeries1";
        QTest::newRow("person income") << "actSZKApplytoShouru0" << 3510 << "pieSeries1";
        QTest::newRow("person subkind expense") << "actSZKApplytoZhichu" << 3505 << "barseries1";
        QTest::newRow("person subkind income") << "actSZKApplytoShouru" << 3506 << "barseries1";
        QTest::newRow("currency") << "actSZKCurrency" << 3508 << "barseries1";
    }
    void shippedSettingsChartEveryReport()
    {
        QFETCH(QString, command);
        QFETCH(int, id);
        QFETCH(QString, series);
        TChartFixture f;
        QVERIFY(f.main->RunAction(command));
        // Counted before the window opens. The check for more than zero keeps an empty report from
        // passing the size comparison below without proving anything.
        const int rows = MoneySZK->Query->rowCount();
        QVERIFY(rows > 0);
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("墨蕨账簿-图表"));
            QCOMPARE(ChartInfo->ChartId, id);
            // The first five characters of the main window's title are cut off; what is left must
            // be the chart's title as well.
            QCOMPARE(w.DBChart1->chart()->title(), f.main->windowTitle().mid(5));
            QCOMPARE(Series(w), series);
            // Holds for pies too: small rows gathered into one slice still keep their own entries
            // in PointValues.
            QCOMPARE(w.PointValues.size(), rows);
        });
        // A column named in the settings but absent from the result raises a warning, so an empty
        // list of messages means both columns were found.
        QVERIFY2(Msg::shownTexts().isEmpty(), qPrintable(Msg::shownTexts().join("\n")));
    }

    void kindReportChartsTheGridsValues()
    {
        TChartFixture f;
        QVERIFY(f.main->RunAction("actSZKZhiChu"));
        f.OpenChart([&](TfrmChart &w) {
            // The section name is "chart_" and the chart id; other tests use this form to write
            // settings for a report.
            QCOMPARE(ChartInfo->Section(), QStringLiteral("chart_3502"));
            QCOMPARE(ChartInfo->XLabel, QStringLiteral("subkind"));
            QCOMPARE(w.PointLabels, QStringList({"交通", "餐饮"})); // ordered by money, as the grid
            // 5 is the single 交通 row, and 40 is the sum of the two 餐饮 rows, 10 and 30.
            QCOMPARE(w.PointValues, QList<double>({5, 40}));
        });
    }

    void personReportTitleNamesThePerson()
    {
        TChartFixture f;
        const QString ini = CurrentUser->ChartIni;
        // The base title is read from the settings file, so the test does not depend on its
        // wording. The check that it is not empty keeps the suffix comparison meaningful.
        const QString title = ReadIniString(ini, "chart_3505", "ChartTitle", "");
        QVERIFY(!title.isEmpty());
        // The entries follow the list given to SetApplyto, so index 1 is 妈妈. Her expenses are 5
        // for 交通 and 30 for 餐饮; the 10 of 爸爸 must not be in the report.
        QAction *mother = f.szk->mnuApplytoZhichuSubkind->actions().at(1);
        mother->trigger();
        QCOMPARE(MoneySZK->QueryCode, 2112);
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(ChartInfo->ChartId, 3505);
            QCOMPARE(ChartInfo->Title, title + QStringLiteral("-妈妈"));
            QCOMPARE(w.DBChart1->chart()->title(), title + QStringLiteral("-妈妈"));
            QCOMPARE(w.PointLabels, QStringList({"交通", "餐饮"}));
        });
        // The report of every person shares the section, without the suffix.
        QVERIFY(f.main->RunAction("actSZKApplytoZhichu"));
        // Runs after the report of one person on purpose: a suffix left over in ChartInfo from the
        // first window would show here.
        f.OpenChart([&](TfrmChart &) {
            QCOMPARE(ChartInfo->ChartId, 3505);
            QCOMPARE(ChartInfo->Title, title);
        });
    }

    void buttonsSwitchForThisShowingOnly()
    {
        TChartFixture f;
        QVERIFY(f.main->RunAction("actSZKZhiChu"));
        // The whole file is compared byte by byte later, so a rewrite that changes no more than
        // the order or spacing of the entries would be noticed too.
        const QByteArray before = TestEnv::readFile(CurrentUser->ChartIni);
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(Series(w), QStringLiteral("pieSeries1"));
            w.btnBar->click();
            // The series types in the settings are 4000 for bars, 4001 for a pie and 4002 for
            // lines.
            QCOMPARE(ChartInfo->SeriesType, 4000);
            QCOMPARE(Series(w), QStringLiteral("barseries1"));
            w.btnLine->click();
            QCOMPARE(Series(w), QStringLiteral("lineSeries1"));
            // Switching the type redraws the same rows, so the values must not change.
            QCOMPARE(w.PointValues, QList<double>({5, 40}));
            w.btnPie->click();
            QCOMPARE(Series(w), QStringLiteral("pieSeries1"));
            // The window is left on bars, which differs from the pie in the settings. Otherwise
            // the second opening could not tell a fresh read of the file from a choice that was
            // kept.
            w.btnBar->click();
            w.btnClose->click();
        });
        // ChartInfo outlives the window, so it can still be read after OpenChart returns.
        QCOMPARE(ChartInfo->SeriesType, 4000);                      // kept in the settings object ...
        QCOMPARE(TestEnv::readFile(CurrentUser->ChartIni), before); // ... never written back
        // Opening the window reads the section again, which brings the pie back.
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(ChartInfo->SeriesType, 4001);
            QCOMPARE(Series(w), QStringLiteral("pieSeries1"));
        });
    }

    void missingSettingsGiveDefaults()
    {
        TChartFixture f;
        const QString ini = CurrentUser->ChartIni;
        // A section without SeriesType draws bars.
        EraseIniSection(ini, "chart_3502");
        WriteIniString(ini, "chart_3502", "XLabel", "subkind");
        // The count column is charted in place of the money: one 交通 row and two 餐饮 rows give 1 and
        // 2. ChartTitle is left out as well, hence the empty title.
        WriteIniString(ini, "chart_3502", "YValues", "count");
        QVERIFY(f.main->RunAction("actSZKZhiChu"));
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(Series(w), QStringLiteral("barseries1"));
            QCOMPARE(w.PointValues, QList<double>({1, 2}));
            QVERIFY(w.DBChart1->chart()->title().isEmpty());
        });
        // No section at all: empty title, bars, no points, no message.
        EraseIniSection(ini, "chart_3502");
        // The report is still on show, so it is not run again; only its settings are gone.
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(ChartInfo->SeriesType, 4000);
            QCOMPARE(Series(w), QStringLiteral("barseries1"));
            // With no columns named there is an empty bar series and no warning. A column that is
            // named but cannot be used is another case, see badColumnsWarn: no series at all and a
            // warning.
            QVERIFY(w.PointValues.isEmpty());
        });
        QVERIFY(Msg::shownTexts().isEmpty());
    }

    // Every row of the result is a point of its own, in the order of the result, also where
    // rows share a label or have none: the category axis must neither merge nor drop them.
    void everyRowIsAPoint_data()
    {
        // Labels and values are listed in the order of the result, which goes by rising amount.
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<double>>("values");
        // 2106 groups by person, kind and sub-kind: 餐饮 twice (two persons), 妈妈 twice.
        const QStringList personLabels{"餐饮", "交通", "餐饮"};
        // 10 is 爸爸's 餐饮; 12 is 妈妈's two 交通 rows, 5 + 7; 30 is her 餐饮.
        const QList<double> personValues{10, 12, 30};
        QTest::newRow("2106 bars") << "actSZKApplytoZhichu" << 4000 << personLabels << personValues;
        QTest::newRow("2106 lines") << "actSZKApplytoZhichu" << 4002 << personLabels << personValues;
        // Each of the three is far above 3 per cent of the total of 52, so no slice is gathered
        // and the pie has one slice per row.
        QTest::newRow("2106 pie") << "actSZKApplytoZhichu" << 4001 << personLabels << personValues;
        // 2104 groups by pay mode and card: two 信用卡 rows, and one without a pay mode.
        QTest::newRow("2104 bars, two 信用卡 and an empty label")
            << "actSZKPaymodeZhichu" << 4000 << QStringList{"信用卡", "", "现金", "信用卡"}
            << QList<double>{5, 7, 10, 30};
        // The two card rows are 5 and 30, with the row without a pay mode (7) and the cash row
        // (10) between them. Equal labels are therefore not neighbours, and merging them would
        // visibly change the order.
        QTest::newRow("2104 lines") << "actSZKPaymodeZhichu" << 4002 << QStringList{"信用卡", "", "现金", "信用卡"}
                                    << QList<double>{5, 7, 10, 30};
        // 2108 groups by currency and sub-kind: USD twice.
        QTest::newRow("2108 bars") << "actSZKCurrency" << 4000 << QStringList{"USD", "USD"} << QList<double>{5, 30};
    }
    void everyRowIsAPoint()
    {
        QFETCH(QString, command);
        QFETCH(int, type);
        QFETCH(QStringList, labels);
        QFETCH(QList<double>, values);
        // The plain fixture is used because the sample rows would add to these sums.
        TReportsFixture f;
        f.Add("2010-03-01", "支出", "餐饮", 10, "现金", "爸爸");
        f.Add("2010-03-02", "支出", "餐饮", 30, "信用卡", "妈妈", "USD", "招商银行");
        f.Add("2010-03-02", "支出", "交通", 5, "信用卡", "妈妈", "USD", "工商银行");
        f.Add("2010-03-03", "支出", "交通", 7, "", "妈妈");
        f.SetApplyto({"爸爸", "妈妈"});
        f.OpenSZK();
        QVERIFY(f.main->RunAction(command));
        // Checks that the report groups as the expected lists assume before the chart is judged by
        // them.
        QCOMPARE(MoneySZK->Query->rowCount(), values.size());
        const QString ini = CurrentUser->ChartIni;
        // All the commands used here have a chart, so the fallback 0 does not come into play.
        const QString section = QStringLiteral("chart_%1").arg(TChart::ChartIdOf(MoneySZK->QueryCode, 0));
        WriteIniInteger(ini, section, "SeriesType", type);
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(w.PointLabels, labels);
            QCOMPARE(w.PointValues, values);
            const Drawn d = DrawnPoints(w);
            // PointValues is what the window collected, `d` is what Qt Charts holds. Both must
            // equal the expected rows, so a loss at either step is seen.
            QCOMPARE(d.values, values);
            QCOMPARE(d.labels, labels);
            if (type == 4000) {
                QCOMPARE(d.sets, 1);
                // A few bars are wide enough for their marks.
                QCoreApplication::processEvents();
                QCOMPARE(w.ShownMarks(), w.PointTexts);
            }
            if (type != 4001) {
                // QBarCategoryAxis does not take the same category twice, and a dropped one would
                // shift the labels of the bars after it. The count and the set size together show
                // that none was dropped or repeated.
                QCOMPARE(d.categories.size(), values.size());
                QCOMPARE(QSet<QString>(d.categories.begin(), d.categories.end()).size(), values.size());
            }
        });
        QVERIFY2(Msg::shownTexts().isEmpty(), qPrintable(Msg::shownTexts().join("\n")));
    }

    // The pie's slices of their own: the largest, each at least 3 per cent of the whole, twelve
    // at most; the others go into "其它" unless there is only one of them.
    void pieSlices_data()
    {
        // `own` and `other` hold indexes into the values, in row order and not by size.
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<int>>("own");
        QTest::addColumn<QList<int>>("other");
        QTest::newRow("few, all large") << QList<double>{10, 12, 30} << QList<int>{0, 1, 2} << QList<int>{};
        // The total is 153 and 3 per cent of it is 4.59, so 1 and 2 are too small. They are two,
        // so they are gathered.
        QTest::newRow("two small gathered") << QList<double>{1, 2, 100, 50} << QList<int>{2, 3} << QList<int>{0, 1};
        // The total is 201 and 3 per cent of it is 6.03. The value 1 is too small, but a gathered
        // slice holding one row would only hide its name.
        QTest::newRow("one small stays") << QList<double>{1, 100, 100} << QList<int>{0, 1, 2} << QList<int>{};
        QList<double> fourteen;
        // The values run from 10 to 23 with a total of 231, so even 10 is above 3 per cent (6.93).
        // Here the limit of twelve slices decides, and the two smallest, at 0 and 1, are gathered.
        for (int i = 0; i < 14; ++i)
            fourteen << 10 + i;
        QTest::newRow("beyond the twelve largest")
            << fourteen << QList<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13} << QList<int>{0, 1};
        // Each value is about 7.7 per cent of 65, so again just the limit of twelve applies. It
        // leaves one row over, which stays on its own, and the pie ends up with thirteen slices.
        QList<double> thirteen(13, 5.0);
        QList<int> all;
        for (int i = 0; i < 13; ++i)
            all << i;
        QTest::newRow("thirteen equal: the last one alone stays") << thirteen << all << QList<int>{};
        // Rows of zero or less appear in neither list, so the two lists together may be shorter
        // than the values.
        QTest::newRow("nothing positive is drawn") << QList<double>{0, -5, 10, 20} << QList<int>{2, 3} << QList<int>{};
    }
    void pieSlices()
    {
        QFETCH(QList<double>, values);
        QFETCH(QList<int>, own);
        QFETCH(QList<int>, other);
        const TfrmChart::PieParts parts = TfrmChart::SplitPie(values);
        QCOMPARE(parts.own, own);
        QCOMPARE(parts.other, other);
    }

    // A pie of 13 categories at the window's opening size: every slice drawn on its own has a
    // legend entry and a colour of its own, "其它" gathers the small ones without an entry, and
    // the marks read as the grid (3,041.25 for a stored 3041.245).
    void pieOfThirteenCategories_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("own");
        QTest::addColumn<QString>("other");
        // The total is 6480.345 and 3 per cent of it is about 194.4. So 200 just keeps a slice of
        // its own, while 9, 6 and 4.1 are gathered as 19.10.
        QTest::newRow("three small ones gathered")
            << QList<double>{3041.245, 900, 500, 420, 380, 300, 260, 240, 220, 200, 9, 6, 4.1} << 10
            << QStringLiteral("其它 19.10");
        // The total is 10541.245 and 3 per cent of it is about 316.2, so 350 is large enough. The
        // thirteenth row is beyond the limit of twelve but would be alone in "其它", so it is drawn
        // on its own.
        QTest::newRow("thirteen of their own")
            << QList<double>{3041.245, 900, 850, 800, 750, 700, 650, 600, 550, 500, 450, 400, 350} << 13 << QString();
    }
    void pieOfThirteenCategories()
    {
        QFETCH(QList<double>, values);
        QFETCH(int, own);
        QFETCH(QString, other);
        // The last name, "其他", is an ordinary sub-kind of the ledger. The gathered slice is spelt
        // "其它", so the two can be told apart in the checks below.
        const QStringList names{"住房", "餐饮", "交通", "通讯", "服装", "医疗", "娱乐",
                                "教育", "水电", "日用", "书报", "礼金", "其他"};
        TReportsFixture f;
        for (int i = 0; i < names.size(); ++i)
            f.Add("2010-03-01", "支出", names[i], values[i]);
        f.OpenSZK();
        QVERIFY(f.main->RunAction("actSZKZhiChu"));
        QCOMPARE(MoneySZK->Query->rowCount(), 13);
        // The pie is written to the settings explicitly, so the test does not depend on the type
        // set there before.
        WriteIniInteger(CurrentUser->ChartIni, "chart_3502", "SeriesType", 4001);
        f.OpenChart([&](TfrmChart &w) {
            // Lets the window finish its layout, on which the legend's place and the picture
            // grabbed below depend.
            QCoreApplication::processEvents();
            QChart *chart = w.DBChart1->chart();
            auto *pie = qobject_cast<QPieSeries *>(chart->series().value(0));
            QVERIFY(pie);
            const TfrmChart::PieParts &parts = w.PieSlices();
            QCOMPARE(int(parts.own.size()), own);
            const QList<QPieSlice *> slices = pie->slices();
            // The gathered slice, if there is one, comes after all the slices of their own; the
            // checks on slices.last() and markers.last() rely on that.
            QCOMPARE(int(slices.size()), own + (other.isEmpty() ? 0 : 1));
            // The marks of the slices are the grid's texts.
            const int money = MoneySZK->QuerySource->fieldColumn("money");
            const int subkind = MoneySZK->QuerySource->fieldColumn("subkind");
            // Slice k belongs to row parts.own[k], not to row k. The report rises by amount, so
            // with three small rows gathered slice 0 is row 3, the one of 200.
            for (int k = 0; k < own; ++k) {
                const int row = parts.own[k];
                QCOMPARE(slices[k]->label(), MoneySZK->QuerySource->displayText(row, money));
                QCOMPARE(w.PointLabels[row], MoneySZK->QuerySource->displayText(row, subkind));
            }
            QVERIFY(w.PointTexts.contains(QStringLiteral("3,041.25")));
            // The legend: one entry for each slice of its own, in order; none for "其它".
            QStringList legend;
            // All entries are fetched, and the hidden one is then filtered out, since the gathered
            // slice has a marker that is just not visible.
            const QList<QLegendMarker *> markers = chart->legend()->markers(pie);
            for (QLegendMarker *m : markers)
                if (m->isVisible())
                    legend << m->label();
            QStringList ownLabels;
            for (int row : parts.own)
                ownLabels << w.PointLabels[row];
            QCOMPARE(legend, ownLabels);
            QVERIFY(legend.contains(QStringLiteral("住房")));
            if (!other.isEmpty()) {
                QCOMPARE(slices.last()->label(), other);
                QVERIFY(!markers.last()->isVisible());
                QCOMPARE(int(parts.other.size()), 13 - own);
            }
            // A colour of its own for every slice.
            QSet<QRgb> colours;
            // The set drops equal colours, so its size matches the number of slices only if no two
            // share one.
            for (QPieSlice *slice : slices)
                colours.insert(slice->brush().color().rgb());
            QCOMPARE(int(colours.size()), int(slices.size()));
            // Every entry is in sight at the window's opening size: each slice's colour shows in
            // the legend's area ("其它"'s grey does not).
            const QImage shown = w.DBChart1->grab().toImage().convertToFormat(QImage::Format_RGB32);
            // The legend's rectangle is in the chart's coordinates. It goes through the scene into
            // those of the view, which are the pixel positions in the grabbed picture.
            const QRect area = w.DBChart1->mapFromScene(chart->mapToScene(chart->legend()->geometry())).boundingRect();
            QVERIFY(!area.isEmpty());
            for (int k = 0; k < slices.size(); ++k) {
                // QColor::rgb() has full opacity, as have the pixels of an RGB32 picture, so the
                // two can be compared directly.
                const QRgb colour = slices[k]->brush().color().rgb();
                int pixels = 0;
                // The area is cut to the picture, because the legend may reach beyond it and
                // pixel() must not be asked for a point outside.
                for (int y = qMax(0, area.top()); y <= qMin(shown.height() - 1, area.bottom()); ++y)
                    for (int x = qMax(0, area.left()); x <= qMin(shown.width() - 1, area.right()); ++x)
                        pixels += shown.pixel(x, y) == colour;
                // Twenty pixels of the exact colour are enough for a legend entry's patch, and
                // more than a few stray pixels would give.
                if (k < own)
                    QVERIFY2(pixels >= 20, qPrintable(slices[k]->label() + " not in the legend"));
                else
                    QCOMPARE(pixels, 0);
            }
            // The tip names a slice and its value; that of "其它" the categories in it.
            QCOMPARE(w.PointTip(parts.own.last()),
                     w.PointLabels[parts.own.last()] + "：" + w.PointTexts[parts.own.last()]);
            if (!other.isEmpty()) {
                // The signal is sent by hand in place of moving the mouse. The tip starts with "其它
                // 19.10（" and must name "其他", which with 4.1 is one of the gathered rows.
                Q_EMIT pie->hovered(slices.last(), true);
                QVERIFY2(w.DBChart1->toolTip().startsWith(other + "（") && w.DBChart1->toolTip().contains("其他"),
                         qPrintable(w.DBChart1->toolTip()));
            }
            // The two data rows get different picture names, so the second does not overwrite the
            // first.
            TestEnv::Shot(&w,
                          QTest::currentDataTag() == QByteArray("three small ones gathered") ? "chart-pie-13"
                                                                                             : "chart-pie-13-own");
        });
    }

    // Many bars: no category label is cut short ("…"); where they do not fit across they stand
    // upright. The marks read as the grid, and pointing at a bar tells its label and value.
    void barsOfEighteenPersons()
    {
        TReportsFixture f;
        QStringList persons;
        // The amounts rise with the number, so in a report ordered by amount person 18 is the last
        // row, 17. His amount is 1000 + 17 × 111.111 = 2888.887, shown as 2,888.89.
        for (int i = 0; i < 18; ++i) {
            persons << QStringLiteral("家人%1号").arg(i + 1);
            f.Add("2010-03-01", "支出", "餐饮", 1000 + i * 111.111, "现金", persons.last());
        }
        f.OpenSZK();
        QVERIFY(f.main->RunAction("actSZKApplytoZhihu0"));
        QCOMPARE(MoneySZK->Query->rowCount(), 18);
        WriteIniInteger(CurrentUser->ChartIni, "chart_3509", "SeriesType", 4000);
        f.OpenChart([&](TfrmChart &w) {
            QCoreApplication::processEvents();
            QChart *chart = w.DBChart1->chart();
            auto *axis = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
            QVERIFY(axis);
            // The labels the axis draws: whole names, never cut short, most of them in sight.
            QStringList drawn;
            // The scene holds all the items of the chart. The axis labels are text items among
            // them, mixed with others, so the names are picked out below by comparison.
            for (QGraphicsItem *item : w.DBChart1->scene()->items())
                if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible())
                    drawn << text->toPlainText();
            int names = 0;
            for (const QString &label : std::as_const(drawn)) {
                // 0x2026 is the character "…", with which a label that is cut short would end.
                QVERIFY2(!label.contains(QChar(0x2026)), qPrintable(drawn.join(' ')));
                names += persons.contains(label);
            }
            // Nine is half of the persons: the axis may leave out some names, but not most of
            // them.
            QVERIFY2(names >= 9, qPrintable(drawn.join(' ')));
            // Pointing at a bar: its person and amount as the grid shows it.
            auto *bar = qobject_cast<QBarSeries *>(chart->series().value(0));
            QVERIFY(bar);
            // The index in the signal is the bar's place in its set. With a single set it is the
            // row number as well, so 17 means the last person.
            Q_EMIT bar->barSets().first()->hovered(true, 17);
            QCOMPARE(w.DBChart1->toolTip(), w.PointLabels[17] + "：" + w.PointTexts[17]);
            QCOMPARE(w.PointTexts[17],
                     MoneySZK->QuerySource->displayText(17, MoneySZK->QuerySource->fieldColumn("money")));
            QVERIFY(w.PointTexts.contains(QStringLiteral("2,888.89")));
            TestEnv::Shot(&w, "chart-bar-18");
            // Zoomed in, the bars carry their marks in the grid's form.
            for (int i = 0; i < 3; ++i)
                w.actChartZoomIn->trigger();
            QCoreApplication::processEvents();
            // Only some rows are in view after zooming, so the marks must be among PointTexts but
            // need not be all of them.
            const QStringList marks = w.ShownMarks();
            QVERIFY(!marks.isEmpty());
            for (const QString &mark : marks)
                QVERIFY2(w.PointTexts.contains(mark), qPrintable(mark));
        });
    }

    // The chart of a year of days is one bar set of a value a day (not a set per day).
    void barChartIsOneSetOfEveryRow()
    {
        TReportsFixture f;
        const QDate first(2009, 1, 1);
        const int days = 365;
        // One transaction around the 365 inserts spares a commit for each row.
        ExecSql(MoneyShouZhi, QStringLiteral("begin"));
        // The amounts repeat from 1 to 17, so many days have the same one. Their order in the
        // report cannot be foretold from the loop, which is why the expected dates are read from
        // the report further down.
        for (int d = 0; d < days; ++d)
            f.Add(first.addDays(d).toString(Qt::ISODate), "支出", "餐饮", 1 + d % 17);
        ExecSql(MoneyShouZhi, QStringLiteral("commit"));
        f.OpenSZK();
        // The ledger lies in 2009 while the fixture's today is 15 March 2010. After this command
        // the report covers all the days, which the row count below confirms; the next command
        // goes back to the statistics page.
        QVERIFY(f.main->RunAction("actShouZhiQueryAll"));
        QVERIFY(f.main->RunAction("actFuncSZKind"));
        QVERIFY(f.main->RunAction("actSZKDayZhichu"));
        QCOMPARE(MoneySZK->Query->rowCount(), days);
        // The points in the order of the report (by amount).
        QList<double> values;
        QStringList dates;
        // The cells of a day row are joined by "|": the date is cell 0 and the money cell 2.
        for (const QString &row : f.Rows()) {
            dates << row.section('|', 0, 0);
            values << row.section('|', 2, 2).toDouble();
        }
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(ChartInfo->SeriesType, 4000);
            auto *bar = qobject_cast<QBarSeries *>(w.DBChart1->chart()->series().value(0));
            QVERIFY(bar);
            // With a set per day there would be 365 sets of one bar each; here it is one set of
            // 365 bars.
            QCOMPARE(bar->count(), 1);
            QCOMPARE(bar->barSets().first()->count(), days);
            const Drawn d = DrawnPoints(w);
            QCOMPARE(d.values, values);
            QCOMPARE(d.labels, dates);
            // A year of bars is too narrow for the marks; zoomed in, they show again.
            w.resize(734, 481);
            // The window has just been given a fixed size, because whether the marks fit depends
            // on the width of a bar. The events let the chart take that size before the marks are
            // read.
            QCoreApplication::processEvents();
            QVERIFY(w.ShownMarks().isEmpty());
            for (int i = 0; i < 5; ++i)
                w.actChartZoomIn->trigger();
            QVERIFY(!w.ShownMarks().isEmpty());
            // Going back to all rows makes the bars narrow again, so the marks must hide without
            // the window being resized.
            w.actChartZoomReset->trigger();
            QVERIFY(w.ShownMarks().isEmpty());
        });
    }

    void uniqueCategories_data()
    {
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("all different") << QStringList{"a", "b", "c"};
        QTest::newRow("repeated") << QStringList{"餐饮", "交通", "餐饮", "餐饮", "交通"};
        // A null and an empty label both occur, and both repeat. The axis takes no null category,
        // so a null label must come out as a text that is not null.
        QTest::newRow("empty and missing") << QStringList{QString(), QStringLiteral(""), QString(), "x"};
        // A label that already looks like a repetition of another one.
        QTest::newRow("suffix in a label") << QStringList{"a", QStringLiteral("a\u200B"), "a", "a"};
        QStringList many;
        // A thousand equal labels need a thousand different categories, which shows that the
        // additions do not run out or repeat.
        for (int i = 0; i < 1000; ++i)
            many << QStringLiteral("USD");
        QTest::newRow("a thousand times") << many;
    }
    void uniqueCategories()
    {
        QFETCH(QStringList, labels);
        const QStringList categories = TfrmChart::UniqueCategories(labels);
        QCOMPARE(categories.size(), labels.size());
        QCOMPARE(QSet<QString>(categories.begin(), categories.end()).size(), labels.size());
        QBarCategoryAxis axis;
        // A real axis serves as the judge: it leaves out null and repeated categories, so an equal
        // count means that it took each one.
        axis.append(categories);
        QCOMPARE(axis.count(), labels.size());
        for (int i = 0; i < labels.size(); ++i) {
            QVERIFY(!categories[i].isNull());
            // A label with a zero-width space of its own is left out here, since the way back to
            // the label is not required to keep that character.
            if (!labels[i].contains(QChar(0x200B)))
                QCOMPARE(TfrmChart::CategoryLabel(categories[i]), labels[i].isNull() ? QStringLiteral("") : labels[i]);
            // Nothing but zero-width characters is added: the label shows as itself.
            QCOMPARE(QFontMetrics(QFont()).horizontalAdvance(categories[i]),
                     QFontMetrics(QFont()).horizontalAdvance(labels[i]));
        }
    }

    // A column the result lacks, or a value column without numbers: a warning naming it, nothing
    // drawn, the window still open.
    void badColumnsWarn_data()
    {
        // `key` is the setting to spoil and `column` the bad name written into it; the other
        // settings of the section stay as they are.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("column");
        QTest::newRow("no such value column") << "YValues"
                                              << "avg"; // the day report has no average
        QTest::newRow("no such label column") << "XLabel"
                                              << "nosuch";
        QTest::newRow("value column of texts") << "YValues"
                                               << "kind";
        QTest::newRow("value column of dates") << "YValues"
                                               << "date";
    }
    void badColumnsWarn()
    {
        QFETCH(QString, key);
        QFETCH(QString, column);
        TChartFixture f;
        const QString ini = CurrentUser->ChartIni;
        WriteIniString(ini, "chart_3500", key, column);
        // The list of messages is emptied first, because the loop below counts exactly.
        Msg::clearShown();
        // Goes through the buttons as pointers to members, so that one body serves all three
        // series types. Each turn opens a new window.
        for (QPushButton *TfrmChart::*button : {&TfrmChart::btnLine, &TfrmChart::btnPie, &TfrmChart::btnBar}) {
            f.OpenChart([&](TfrmChart &w) {
                // The day report opens as bars already, so nothing is clicked for that type.
                if (button != &TfrmChart::btnBar)
                    (w.*button)->click(); // each series type reads the columns the same way
                QVERIFY(w.isVisible());
                QVERIFY(w.PointValues.isEmpty());
                QCOMPARE(DrawnPoints(w).series, QStringLiteral("0"));
                // No axes may be left behind either, or the window would show an empty frame in
                // place of nothing.
                QCOMPARE(w.DBChart1->chart()->axes().size(), 0);
            });
            const QList<Msg::Shown> shown = Msg::shownMessages();
            // One warning comes from opening the window as bars and one more from switching to
            // lines or a pie. The turn for bars does not switch, so it has the first one only.
            QCOMPARE(shown.size(), button == &TfrmChart::btnBar ? 1 : 2);
            for (const Msg::Shown &m : shown) {
                QCOMPARE(m.icon, Msg::Warning);
                QCOMPARE(m.caption, QStringLiteral("墨蕨账簿"));
                QVERIFY2(m.text.contains(QStringLiteral("“%1”").arg(column)), qPrintable(m.text));
            }
            Msg::clearShown();
        }
        // Mended settings draw again.
        WriteIniString(ini, "chart_3500", "XLabel", "date");
        WriteIniString(ini, "chart_3500", "YValues", "money");
        f.OpenChart([&](TfrmChart &w) { QCOMPARE(DrawnPoints(w).values, QList<double>({15, 30})); });
        QVERIFY(Msg::shownTexts().isEmpty());
    }

    void unknownSeriesTypeDrawsNothing()
    {
        TChartFixture f;
        // 4005 is none of the three known types. Unlike a bad column it gives no warning, and not
        // even the title is drawn.
        WriteIniInteger(CurrentUser->ChartIni, "chart_3500", "SeriesType", 4005);
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(DrawnPoints(w).series, QStringLiteral("0"));
            QVERIFY(w.DBChart1->chart()->title().isEmpty());
        });
        QVERIFY(Msg::shownTexts().isEmpty());
    }

    // "保存图片" asks for the file in a save dialog of its own: PNG chosen, "png" added to a
    // bare name, the suffix following the type chosen.
    void chartIsSavedAsPicture_data()
    {
        // `typed` goes into the name field, and `written` is the one file expected in the folder
        // afterwards.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("filter"); // the type chosen in the dialog, -1: left as proposed
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("bare name") << "mychart" << -1 << "mychart.png" << QByteArray("png");
        QTest::newRow("name with .png") << "a.png" << -1 << "a.png" << QByteArray("png");
        QTest::newRow("JPEG chosen, bare name") << "b" << 1 << "b.jpg" << QByteArray("jpeg");
        // The type is left at PNG here, so a suffix typed by the user wins over the type chosen in
        // the dialog.
        QTest::newRow("BMP by its suffix") << "c.bmp" << -1 << "c.bmp" << QByteArray("bmp");
        // Also takes TypeFileName through its input method branch.
        QTest::newRow("Chinese name") << "图表" << -1 << "图表.png" << QByteArray("png");
    }
    void chartIsSavedAsPicture()
    {
        QFETCH(QString, typed);
        QFETCH(int, filter);
        QFETCH(QString, written);
        QFETCH(QByteArray, format);
        TChartFixture f;
        QTemporaryDir dir;
        QStringList asked;
        // The first callback triggers the command inside the chart window. The save dialog this
        // opens is the second one, so the fixture hands it to the second callback.
        f.OpenChart([&](TfrmChart &w) { w.actChartSave->trigger(); },
                    [&](QDialog &dialog) {
                        asked << dialog.objectName();
                        auto *files = qobject_cast<QFileDialog *>(&dialog);
                        if (!files)
                            return int(QDialog::Rejected);
                        // The checks sit in a lambda without a result because QCOMPARE uses a
                        // plain return, which would not compile in a callback that returns an int.
                        [&] {
                            QCOMPARE(files->acceptMode(), QFileDialog::AcceptSave);
                            QCOMPARE(files->windowTitle(), QStringLiteral("保存图片"));
                            QCOMPARE(files->defaultSuffix(), QStringLiteral("png"));
                            QCOMPARE(files->selectedNameFilter(), QStringLiteral("PNG 图片 (*.png)"));
                            QCOMPARE(files->nameFilters().size(), 3);
                            // The chart's title proposes the name.
                            QCOMPARE(QFileInfo(files->selectedFiles().value(0)).fileName(),
                                     ChartInfo->Title + QStringLiteral(".png"));
                        }();
                        if (filter >= 0) {
                            auto *types = files->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                            [&] { QVERIFY(types); }();
                            // Setting the index from code does not send textActivated, which Qt
                            // keeps for a choice by the user. It is therefore sent by hand below,
                            // so that the dialog takes up the new type.
                            types->setCurrentIndex(filter);
                            Q_EMIT types->textActivated(types->currentText());
                        }
                        // The dialog is moved to the temporary folder, so the picture does not
                        // land in the folder it was opened on.
                        files->setDirectory(dir.path());
                        TypeFileName(*files, typed);
                        return int(QDialog::Accepted);
                    });
        // Exactly one dialog was asked for, so no second question came up on the way.
        QCOMPARE(asked, QStringList{"dlgSaveChart"});
        QVERIFY2(Msg::shownTexts().isEmpty(), qPrintable(Msg::shownTexts().join("\n")));
        const QString path = dir.filePath(written);
        QVERIFY2(QFileInfo::exists(path), qPrintable(QDir(dir.path()).entryList().join(",")));
        // Catches a picture written twice, for example as "mychart" and as "mychart.png".
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
        QImageReader reader(path);
        // The format is taken from the bytes of the file. Without this the suffix would have a
        // say, and a PNG stored as b.jpg could pass unnoticed.
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), format);
        // Reads the whole picture; the format check alone looks at its beginning.
        QVERIFY(reader.read().width() > 0);
    }

    void savingWhereNothingCanBeWritten()
    {
        TChartFixture f;
        QTemporaryDir dir;
        f.OpenChart([&](TfrmChart &w) { w.actChartSave->trigger(); },
                    [&](QDialog &dialog) {
                        auto *files = qobject_cast<QFileDialog *>(&dialog);
                        if (!files)
                            return int(QDialog::Rejected);
                        files->setDirectory(dir.path());
                        // The folder "none" does not exist inside the temporary one, so the
                        // picture cannot be written.
                        TypeFileName(*files, QStringLiteral("none/chart"));
                        return int(QDialog::Accepted);
                    });
        QCOMPARE(Msg::shownTexts().size(), 1);
        // The message names the full path with the added suffix, written with the platform's
        // separators. The folder must not be created to make the saving work.
        QVERIFY(Msg::shownTexts().first().contains(QDir::toNativeSeparators(dir.filePath("none/chart.png"))));
        QVERIFY(!QFileInfo::exists(dir.filePath("none")));
        // Cancelling the dialog writes nothing and says nothing.
        Msg::clearShown();
        // No second callback is given, so the fixture cancels the save dialog.
        f.OpenChart([&](TfrmChart &w) { w.actChartSave->trigger(); });
        QVERIFY(Msg::shownTexts().isEmpty());
    }

    // The chart toolbar: its commands, captions and keys, every one reachable with the keyboard.
    void toolbarCommands_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("key");
        // The zoom, print and save keys are taken from Qt's standard keys and so follow the
        // platform; the reset has a fixed key.
        QTest::newRow("zoom in") << "actChartZoomIn"
                                 << "放大" << QKeySequence(QKeySequence::ZoomIn);
        QTest::newRow("zoom out") << "actChartZoomOut"
                                  << "缩小" << QKeySequence(QKeySequence::ZoomOut);
        QTest::newRow("reset") << "actChartZoomReset"
                               << "复原" << QKeySequence(Qt::CTRL | Qt::Key_0);
        QTest::newRow("print") << "actChartPrint"
                               << "打印" << QKeySequence(QKeySequence::Print);
        QTest::newRow("save") << "actChartSave"
                              << "保存图片" << QKeySequence(QKeySequence::Save);
    }
    void toolbarCommands()
    {
        QFETCH(QString, action);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, key);
        TChartFixture f;
        f.OpenChart([&](TfrmChart &w) {
            auto *a = w.findChild<QAction *>(action);
            QVERIFY(a);
            QCOMPARE(a->text(), caption);
            QCOMPARE(a->shortcut(), key);
            // A standard key may be empty on some platform. Two empty keys would compare equal
            // above, so this check makes the comparison count.
            QVERIFY(!key.isEmpty());
            // Being a child of the window is not enough: the action must also be on the toolbar,
            // where a button is made for it.
            QVERIFY(w.TeeCommander1->actions().contains(a));
            auto *button = qobject_cast<QToolButton *>(w.TeeCommander1->widgetForAction(a));
            QVERIFY(button);
            // The buttons QToolBar makes for its actions do not take the focus by Tab unless told
            // to, so this has to be checked for each one.
            QVERIFY(button->focusPolicy() & Qt::TabFocus);
            QVERIFY(button->isVisible());
        });
    }

    // The keys of the toolbar reach its commands in the shown window.
    void toolbarKeys_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("dialog");
        // A dialog's object name tells which command the key has reached.
        QTest::newRow("ctrl+s") << QKeySequence(QKeySequence::Save) << "dlgSaveChart";
        QTest::newRow("ctrl+p") << QKeySequence(QKeySequence::Print) << "dlgPrint";
    }
    void toolbarKeys()
    {
        QFETCH(QKeySequence, key);
        QFETCH(QString, dialog);
        TChartFixture f;
        QStringList asked;
        f.OpenChart(
            [&](TfrmChart &w) {
                w.activateWindow();
                // Qt matches a window's shortcuts only while that window is active, so the key
                // must wait for it.
                QVERIFY(QTest::qWaitForWindowActive(&w));
                QTest::keySequence(&w, key);
            },
            [&](QDialog &d) {
                asked << d.objectName();
                return int(QDialog::Rejected);
            });
        // Compares the whole list, so a key that opened its dialog twice would fail as well.
        QCOMPARE(asked, QStringList{dialog});
    }

    // Zooming shows fewer rows about the middle, the values keeping their scale; "缩小" and
    // "复原" give the first view back, and so does a new series type.
    void zoomAndReset()
    {
        TReportsFixture f;
        // Forty days from 1 March to 9 April with amounts from 1 to 40. They run beyond the
        // current month, so the query for all days is needed below to have 40 rows.
        for (int d = 0; d < 40; ++d)
            f.Add(QDate(2010, 3, 1).addDays(d).toString(Qt::ISODate), "支出", "餐饮", 1 + d);
        f.OpenSZK();
        QVERIFY(f.main->RunAction("actShouZhiQueryAll"));
        QVERIFY(f.main->RunAction("actFuncSZKind"));
        QVERIFY(f.main->RunAction("actSZKDayZhichu"));
        f.OpenChart([&](TfrmChart &w) {
            QChart *chart = w.DBChart1->chart();
            auto *axisX = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
            auto *axisY = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).value(0));
            QVERIFY(axisX && axisY);
            // The rows shown: the first and the last category on show (a new series type has
            // axes of its own).
            auto shown = [&] {
                // The axis is looked up on each call, because the pointers taken above are of no
                // use once a button has replaced the axes.
                auto *x = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).value(0));
                const QStringList all = x ? x->categories() : QStringList();
                // Gives -1 for both ends when there is no category axis, which no comparison below
                // accepts.
                return x ? qMakePair(all.indexOf(x->min()), all.indexOf(x->max()))
                         : qMakePair(qsizetype(-1), qsizetype(-1));
            };
            w.resize(734, 481);
            QCoreApplication::processEvents();
            const auto first = shown();
            const auto values = qMakePair(axisY->min(), axisY->max());
            QCOMPARE(first, qMakePair(qsizetype(0), qsizetype(39)));
            w.actChartZoomIn->trigger();
            const auto in = shown();
            // Fewer rows must show, and rows must be gone at both ends. A view of 10..29 passes,
            // with a span of 19; 0..19 has the same span but fails, as it is not about the middle.
            QVERIFY2(in.second - in.first < 25 && in.first > 5 && in.second < 34,
                     qPrintable(QStringLiteral("%1..%2").arg(in.first).arg(in.second)));
            // The scale of the amounts stays as it was, so bars keep their height and can be
            // compared between views.
            QCOMPARE(qMakePair(axisY->min(), axisY->max()), values);
            w.actChartZoomIn->trigger();
            QVERIFY(shown().second - shown().first < in.second - in.first);
            // Two steps out undo the two steps in exactly, without a remainder from rounding.
            w.actChartZoomOut->trigger();
            w.actChartZoomOut->trigger();
            QCOMPARE(shown(), first);
            QVERIFY(!chart->isZoomed());
            w.actChartZoomOut->trigger(); // no further than every row
            QCOMPARE(shown(), first);
            w.actChartZoomIn->trigger();
            w.actChartZoomReset->trigger();
            QCOMPARE(shown(), first);
            // The view is zoomed in before the switch, so the full range found afterwards can only
            // come from the new series.
            w.actChartZoomIn->trigger();
            w.btnLine->click();
            w.btnBar->click();
            QCOMPARE(shown(), first);
            QCOMPARE(w.DBChart1->rubberBand(), QChartView::HorizontalRubberBand);
        });
    }

    // "打印" prints the chart through the print set-up; a file that cannot be written shows the
    // print error.
    void printTheChart_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::newRow("to a PDF file") << true;
        QTest::newRow("to a file that cannot be written") << false;
    }
    void printTheChart()
    {
        QFETCH(bool, writable);
        TChartFixture f;
        QVERIFY(f.main->RunAction("actSZKZhiChu"));
        QTemporaryDir dir;
        // The second path lies in a folder that does not exist, which makes the printing fail.
        const QString pdf = writable ? dir.filePath("chart.pdf") : dir.filePath("none/chart.pdf");
        f.OpenChart(
            [&](TfrmChart &w) {
                // The window is laid out before its chart goes to the printer.
                QCoreApplication::processEvents();
                w.actChartPrint->trigger();
            },
            [&](QDialog &dialog) {
                auto *print = qobject_cast<QPrintDialog *>(&dialog);
                if (!print)
                    return int(QDialog::Rejected);
                [&] { QCOMPARE(dialog.objectName(), QStringLiteral("dlgPrint")); }();
                // Printing into a PDF file needs no real printer, and the result can be read back.
                print->printer()->setOutputFormat(QPrinter::PdfFormat);
                print->printer()->setOutputFileName(pdf);
                return int(QDialog::Accepted);
            });
        if (!writable) {
            QCOMPARE(Msg::shownMessages().size(), 1);
            const Msg::Shown m = Msg::shownMessages().first();
            QCOMPARE(m.icon, Msg::Warning);
            QVERIFY(m.onTop);
            // The print error of the grids.
            QPrinter failed;
            // The expected text is built by the grid's own function from a second printer with the
            // same file name, so the chart and the grids cannot drift apart in their wording.
            failed.setOutputFileName(pdf);
            QCOMPARE(m.text, TGridReport::PrintErrorText(&failed));
            QVERIFY2(m.text.startsWith(QStringLiteral("打印过程中发生错误。")), qPrintable(m.text));
            QVERIFY2(m.text.contains(QDir::toNativeSeparators(pdf)), qPrintable(m.text));
            // Nothing may be left behind where the printing failed.
            QVERIFY(!QFileInfo::exists(pdf));
            return;
        }
        QVERIFY2(Msg::shownTexts().isEmpty(), qPrintable(Msg::shownTexts().join("\n")));
        QVERIFY(QFileInfo(pdf).size() > 0);
        QProcess text;
        // pdftotext is an external program that has to be installed; the last argument "-" makes
        // it write the text to its standard output.
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        // Also false when the program could not be started, so the message covers both that and a
        // run over 30 seconds.
        QVERIFY2(text.waitForFinished(30000), "pdftotext did not run");
        // The texts as the characters shown (no radical in place of 支).
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        // ChartInfo still holds the settings of the closed window, so the title can be compared
        // with the printed text.
        QVERIFY2(out.contains(ChartInfo->Title), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("餐饮")), qPrintable(out));
    }

    void screenshot()
    {
        const QByteArray folder = qgetenv("MOJUE_SCREENSHOT_DIR");
        // Without the folder the test counts as skipped and not as passed. It has no checks on the
        // pictures; they are for looking at.
        if (folder.isEmpty())
            QSKIP("set MOJUE_SCREENSHOT_DIR to a folder to take screenshots");
        TChartFixture f;
        QDir().mkpath(QString::fromLocal8Bit(folder));
        f.main->resize(1000, 600);
        f.main->show();
        QVERIFY(f.main->RunAction("actSZKZhiChu"));
        // Pending layout and paint work is done before the picture is taken, here and after each
        // switch of the series type below.
        QCoreApplication::processEvents();
        f.main->grab().save(QString::fromLocal8Bit(folder) + "/szkind.png");
        f.OpenChart([&](TfrmChart &w) {
            QCoreApplication::processEvents();
            w.grab().save(QString::fromLocal8Bit(folder) + "/chart-pie.png");
            w.btnBar->click();
            QCoreApplication::processEvents();
            w.grab().save(QString::fromLocal8Bit(folder) + "/chart-bar.png");
            w.btnLine->click();
            QCoreApplication::processEvents();
            w.grab().save(QString::fromLocal8Bit(folder) + "/chart-line.png");
        });
    }
};

// The moc file included below belongs to TestChart: a class with Q_OBJECT declared in a source
// file needs its meta-object code in that same file.
MOJUE_TEST_MAIN(TestChart)
#include "tst_chart.moc"
