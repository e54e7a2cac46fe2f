#pragma once
// The chart window frmChart: the report on show of the statistics page (MoneySZK's open result,
// averages as the grid shows them) drawn as a bar, pie or line chart, with the settings that
// ChartInfo reads from the user's chart.ini at every showing. The buttons switch the series type
// for this showing only; nothing is written back to chart.ini.
//
// The chart toolbar TeeCommander1 saves the chart as a picture.
#include <QDialog>

class QChart;
class QChartView;
class QAbstractSeries;
class QPushButton;
class QToolBar;
class TRowSet;

class TfrmChart : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChart(QWidget *parent = nullptr);

    void FormShow();
    // Binds and shows the series of ChartInfo->SeriesType; another type changes nothing.
    void ShowSeries();
    void btnBarClick(QObject *sender);
    void btnCloseClick();

    // The points drawn by the last ShowSeries: labels and values.
    QStringList PointLabels;
    QList<double> PointValues;

    QToolBar *TeeCommander1;
    QChartView *DBChart1;
    QPushButton *btnBar;
    QPushButton *btnPie;
    QPushButton *btnLine;
    QPushButton *btnClose;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The labels and values of the report's result; false (after a message) when a named
    // column is missing from it.
    bool ReadPoints();
    void SaveChartPicture();
    QChart *chart() const;
};
