#include "TestMain.h"

#include "TReportsFixture.h"
#include "platform/FileDialogs.h"
#include "store/TChart.h"

#include <QPushButton>
#include <QtCharts/QAbstractSeries>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

namespace {

// The object name of the one series on show, or the number of series when there is not one.
QString Series(const TfrmChart &w)
{
    const QList<QAbstractSeries *> all = w.DBChart1->chart()->series();
    return all.size() == 1 ? all.first()->objectName() : QString::number(all.size());
}

// The sample ledger with two persons, the report "按照日期-支出归类" on show.
class TChartFixture : public TReportsFixture {
public:
    TChartFixture()
    {
        AddSample();
        SetApplyto({"爸爸", "妈妈"});
        OpenSZK();
    }
};

} // namespace

class TestChart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chartIdsByReport_data()
    {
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
        QCOMPARE(TChart::ChartIdOf(code, 3333), id);
    }

    // Every shipped section names columns of its report: each report charts all its rows.
    void shippedSettingsChartEveryReport_data()
    {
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
        const int rows = MoneySZK->Query->rowCount();
        QVERIFY(rows > 0);
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(w.windowTitle(), QStringLiteral("墨蕨账簿-图表"));
            QCOMPARE(ChartInfo->ChartId, id);
            QCOMPARE(w.DBChart1->chart()->title(), f.main->windowTitle().mid(5));
            QCOMPARE(Series(w), series);
            QCOMPARE(w.PointValues.size(), rows);
        });
        QVERIFY2(Msg::shownTexts().isEmpty(), qPrintable(Msg::shownTexts().join("\n")));
    }

    void kindReportChartsTheGridsValues()
    {
        TChartFixture f;
        QVERIFY(f.main->RunAction("actSZKZhiChu"));
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(ChartInfo->Section(), QStringLiteral("chart_3502"));
            QCOMPARE(ChartInfo->XLabel, QStringLiteral("subkind"));
            QCOMPARE(w.PointLabels, QStringList({"交通", "餐饮"})); // ordered by money, as the grid
            QCOMPARE(w.PointValues, QList<double>({5, 40}));
        });
    }

    void personReportTitleNamesThePerson()
    {
        TChartFixture f;
        const QString ini = CurrentUser->ChartIni;
        const QString title = ReadIniString(ini, "chart_3505", "ChartTitle", "");
        QVERIFY(!title.isEmpty());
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
        f.OpenChart([&](TfrmChart &) {
            QCOMPARE(ChartInfo->ChartId, 3505);
            QCOMPARE(ChartInfo->Title, title);
        });
    }

    void buttonsSwitchForThisShowingOnly()
    {
        TChartFixture f;
        QVERIFY(f.main->RunAction("actSZKZhiChu"));
        const QByteArray before = TestEnv::readFile(CurrentUser->ChartIni);
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(Series(w), QStringLiteral("pieSeries1"));
            w.btnBar->click();
            QCOMPARE(ChartInfo->SeriesType, 4000);
            QCOMPARE(Series(w), QStringLiteral("barseries1"));
            w.btnLine->click();
            QCOMPARE(Series(w), QStringLiteral("lineSeries1"));
            QCOMPARE(w.PointValues, QList<double>({5, 40}));
            w.btnPie->click();
            QCOMPARE(Series(w), QStringLiteral("pieSeries1"));
            w.btnBar->click();
            w.btnClose->click();
        });
        QCOMPARE(ChartInfo->SeriesType, 4000); // kept in the settings object ...
        QCOMPARE(TestEnv::readFile(CurrentUser->ChartIni), before); // ... never written back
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
        WriteIniString(ini, "chart_3502", "YValues", "count");
        QVERIFY(f.main->RunAction("actSZKZhiChu"));
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(Series(w), QStringLiteral("barseries1"));
            QCOMPARE(w.PointValues, QList<double>({1, 2}));
            QVERIFY(w.DBChart1->chart()->title().isEmpty());
        });
        // No section at all: empty title, bars, no points, no message.
        EraseIniSection(ini, "chart_3502");
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(ChartInfo->SeriesType, 4000);
            QCOMPARE(Series(w), QStringLiteral("barseries1"));
            QVERIFY(w.PointValues.isEmpty());
        });
        QVERIFY(Msg::shownTexts().isEmpty());
    }

    void badSettingsKeepTheWindowOpen()
    {
        TChartFixture f;
        const QString ini = CurrentUser->ChartIni;
        WriteIniString(ini, "chart_3500", "YValues", "avg"); // the day report has no average
        Msg::clearShown();
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(Msg::shownTexts().size(), 1);
            QVERIFY(Msg::shownTexts().first().contains("avg"));
            QVERIFY(w.isVisible());
            QVERIFY(w.PointValues.isEmpty());
            QCOMPARE(Series(w), QStringLiteral("barseries1"));
        });
        // A series type outside 4000 to 4002 draws nothing at all.
        WriteIniString(ini, "chart_3500", "YValues", "money");
        WriteIniInteger(ini, "chart_3500", "SeriesType", 4005);
        f.OpenChart([&](TfrmChart &w) {
            QCOMPARE(Series(w), QStringLiteral("0"));
            QVERIFY(w.DBChart1->chart()->title().isEmpty());
        });
    }

    void chartCanBeSavedAsPicture()
    {
        TChartFixture f;
        QTemporaryDir dir;
        const QString path = dir.filePath("chart.png");
        FileDialogs::queueAnswer(path);
        f.OpenChart([&](TfrmChart &w) { w.findChild<QAction *>("actChartSave")->trigger(); });
        QVERIFY(QImage(path).width() > 0);
        // A folder that cannot be written: a message, nothing else.
        FileDialogs::queueAnswer(dir.filePath("none/chart.png"));
        f.OpenChart([&](TfrmChart &w) { w.findChild<QAction *>("actChartSave")->trigger(); });
        QCOMPARE(Msg::shownTexts().size(), 1);
    }

    void screenshot()
    {
        const QByteArray folder = qgetenv("MOJUE_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("set MOJUE_SCREENSHOT_DIR to a folder to take screenshots");
        TChartFixture f;
        QDir().mkpath(QString::fromLocal8Bit(folder));
        f.main->resize(1000, 600);
        f.main->show();
        QVERIFY(f.main->RunAction("actSZKZhiChu"));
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

MOJUE_TEST_MAIN(TestChart)
#include "tst_chart.moc"
