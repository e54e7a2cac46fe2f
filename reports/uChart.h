#pragma once
// The chart window frmChart: the report on show of the statistics page (MoneySZK's open result,
// averages as the grid shows them) drawn as a bar, pie or line chart, with the settings that
// ChartInfo reads from the user's chart.ini at every showing. The buttons switch the series type
// for this showing only; nothing is written back to chart.ini.
//
// Every row of the result is one point, in the order of the result, also where rows share a
// label (the reports by person and sub-kind, by currency): the category axis of the bar and line
// charts would merge equal labels and drop empty ones, so each label is made unique by an
// invisible suffix (zero-width characters) and shows as itself.
//
// The values are shown as the grid shows them (its display format, from the stored value). The
// pie draws the largest slices, each at least 3 per cent of the whole, at most twelve of them,
// each with a colour and a legend entry of its own; the others are gathered into one slice
// captioned "其它" (its mark gives the sum) that has no legend entry, unless only one would be
// gathered. Slices of no positive value are not drawn. The window grows when the legend needs
// more height to name every slice. The bar marks show where a bar is as wide as its mark; the
// category labels stand upright where they do not fit across, never cut short (the axis leaves
// out labels that would run into each other). Pointing at a bar, a point or a slice shows its
// label and value.
//
// A value column that is missing from the result or holds something that is not a number is
// named in a warning, and nothing is drawn; the window stays open.
//
// The chart toolbar TeeCommander1 zooms along the rows (a stretch drawn with the mouse, "放大",
// "缩小" and "复原"), prints the chart ("打印") and saves it as a picture ("保存图片", PNG by default).
#include <QDialog>
#include <QStringList>

class QAbstractAxis;
class QAction;
class QChart;
class QChartView;
class QFileDialog;
class QGraphicsSimpleTextItem;
class QPrinter;
class QPushButton;
class QToolBar;

class TfrmChart : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChart(QWidget *parent = nullptr);

    void FormShow();
    // Binds and shows the series of ChartInfo->SeriesType; another type changes nothing.
    void ShowSeries();
    void btnBarClick(QObject *sender);
    void btnCloseClick();

    // The categories of a category axis for `labels`: one for each label, all different, each
    // showing as its label (an empty or missing label as empty text). A label met before gets an
    // invisible suffix of zero-width characters. Linear in the number of labels.
    static QStringList UniqueCategories(const QStringList &labels);
    // The label a category shows (the category without its invisible suffix).
    static QString CategoryLabel(const QString &category);

    // The points drawn by the last ShowSeries: labels, values and the values' texts as the grid
    // shows them, in the order of the result.
    QStringList PointLabels;
    QList<double> PointValues;
    QStringList PointTexts;

    // The points (indexes) of a pie of these values drawn as slices of their own, and those
    // gathered into "其它", each in the order of the values.
    struct PieParts {
        QList<int> own;
        QList<int> other;
    };
    static PieParts SplitPie(const QList<double> &values);
    const PieParts &PieSlices() const { return m_pie; }
    // The caption of the slice "其它": the word and the exact sum of its points.
    QString OtherSliceCaption() const;
    // The bar marks in sight, and the tip shown when pointing at point i.
    QStringList ShownMarks() const;
    QString PointTip(int i) const;

    // The save dialog of "保存图片": a save dialog of its own with the picture types, PNG chosen,
    // and "png" added to a name typed without a suffix.
    QFileDialog *NewSaveDialog();
    // Draws the chart on the printer's page inside the print margins (per cent of the page: left
    // 15, top 24, right 15, bottom 24); false when the printer cannot be started.
    bool PrintChart(QPrinter *printer);

    QToolBar *TeeCommander1;
    QAction *actChartZoomIn;
    QAction *actChartZoomOut;
    QAction *actChartZoomReset;
    QAction *actChartPrint;
    QAction *actChartSave;
    QChartView *DBChart1;
    QPushButton *btnBar;
    QPushButton *btnPie;
    QPushButton *btnLine;
    QPushButton *btnClose;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The labels and values of the report's result; false (after a warning) when a named column
    // is missing from it or the value column holds something that is not a number.
    bool ReadPoints();
    void ClearChart();
    // The points as a pie, its slices coloured and named in the legend.
    void ShowPie();
    // The axes of bars and lines: a category per row (put in *categories) and the values' range
    // (returned).
    QAbstractAxis *AddAxes(QAbstractAxis **categories);
    // The points as bars (with their marks) or as a line, over the axes.
    void ShowBars(QAbstractAxis *categories, QAbstractAxis *values);
    void ShowLine(QAbstractAxis *categories, QAbstractAxis *values);
    // Places the bar marks over their bars (those whose bars are wide enough and in sight) and
    // stands the category labels upright where they do not fit across.
    void PlaceMarks();
    // Makes the window tall enough for a legend entry of every slice.
    void FitLegend();
    void ShowPointTip(int i, bool shown);
    // Zooms the rows of bars and lines in (factor > 1) or out, about the middle of the view.
    void Zoom(double factor);
    void SaveChartPicture();
    void PrintChartClick();
    QChart *chart() const;

    QString m_valueFormat; // the grid's display format of the value column
    PieParts m_pie;
    QList<QGraphicsSimpleTextItem *> m_marks;
};
