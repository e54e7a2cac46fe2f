#pragma once
// The chart settings of the statistics page's chart window: what the chart of the report on
// show draws, read from the signed-in user's chart.ini at every opening of the window.
//
// chart.ini: one section per chart id, "chart_3500" .. "chart_3510", keys
//   ChartTitle  the chart's title                                  (default empty)
//   SeriesType  4000 bar, 4001 pie, 4002 line                       (default 4000)
//   XLabel      result column whose values label the points         (default empty)
//   YValues     numeric result column giving the values (money, count or avg; default empty)
#include <QString>

// The first series of a chart (TChart::SeriesType).
enum TSeriesTypeCode : int {
    stBar = 4000,
    stPie = 4001,
    stLine = 4002,
};

// The chart.ini section of a report's chart (TChart::ChartId).
enum TChartId : int {
    ciDayZhichu = 3500,
    ciKindShouru = 3501,
    ciKindZhichu = 3502,
    ciPaymodeZhichu = 3503,
    ciPaymodeShouru = 3504,
    ciApplytoZhichu = 3505,
    ciApplytoShouru = 3506,
    ciDayShouru = 3507,
    ciCurrencyZhichu = 3508,
    ciApplyto0Zhichu = 3509,
    ciApplyto0Shouru = 3510,
};

class TChart {
public:
    int SeriesType = stBar; // TSeriesTypeCode
    QString Title;
    QString XLabel;
    QString YValues;
    int ChartId = 0; // TChartId

    // The chart id of a report code; `current` for a code without a chart (2109 and others).
    static int ChartIdOf(int queryCode, int current);
    // "chart_" + ChartId.
    QString Section() const;
    // Reads the section's settings. For the one-person reports (2112, 2113) the title is
    // followed by "-" and the person's name.
    void ReadSettings(const QString &chartIni, int queryCode, const QString &applyto);
};

// The one chart settings object, created with the main window and freed when it closes.
extern TChart *ChartInfo;
