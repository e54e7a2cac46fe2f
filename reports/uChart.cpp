#include "reports/uChart.h"

#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/TApplication.h"
#include "platform/TRowSet.h"
#include "store/TChart.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>

namespace {

QString ValueCaption(double value)
{
    return QString::number(value, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

} // namespace

TfrmChart::TfrmChart(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChart"));
    setWindowTitle(QStringLiteral("墨蕨账簿-图表"));
    resize(734, 481);

    auto *c = new QChart;
    QFont titleFont(QStringLiteral("宋体"));
    titleFont.setPixelSize(12);
    c->setTitleFont(titleFont);
    c->setTheme(QChart::ChartThemeLight);
    c->legend()->setAlignment(Qt::AlignRight);
    DBChart1 = new QChartView(c, this);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    DBChart1->setRenderHint(QPainter::Antialiasing);

    TeeCommander1 = new QToolBar(this);
    TeeCommander1->setObjectName(QStringLiteral("TeeCommander1"));
    QAction *save = TeeCommander1->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("保存图表"));
    save->setObjectName(QStringLiteral("actChartSave"));
    connect(save, &QAction::triggered, this, [this] { RunCommand([this] { SaveChartPicture(); }); });

    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    btnBar = button(QStringLiteral("btnBar"), QStringLiteral("条形图"));
    btnPie = button(QStringLiteral("btnPie"), QStringLiteral("饼状图"));
    btnLine = button(QStringLiteral("btnLine"), QStringLiteral("折线图"));
    btnClose = button(QStringLiteral("btnClose"), QStringLiteral("关闭"));
    for (QPushButton *b : {btnBar, btnPie, btnLine})
        connect(b, &QPushButton::clicked, this, [this, b] { RunCommand([this, b] { btnBarClick(b); }); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnBar);
    bottom->addWidget(btnPie);
    bottom->addWidget(btnLine);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(TeeCommander1);
    layout->addWidget(DBChart1, 1);
    layout->addLayout(bottom);
}

QChart *TfrmChart::chart() const
{
    return DBChart1->chart();
}

void TfrmChart::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        RunCommand([this] { FormShow(); });
}

void TfrmChart::FormShow()
{
    if (!ChartInfo || !CurrentUser || !MoneySZK)
        return;
    ChartInfo->ReadSettings(CurrentUser->ChartIni, MoneySZK->QueryCode, MoneySZK->ApplytoFilter);
    ShowSeries();
}

bool TfrmChart::ReadPoints()
{
    PointLabels.clear();
    PointValues.clear();
    const std::shared_ptr<const TRowSet> rows = MoneySZK && MoneySZK->Query ? MoneySZK->Query->rows() : nullptr;
    // Without both column names the series has nothing to read.
    if (!rows || ChartInfo->XLabel.isEmpty() || ChartInfo->YValues.isEmpty())
        return true;
    const int labels = rows->columnIndex(ChartInfo->XLabel);
    const int values = rows->columnIndex(ChartInfo->YValues);
    for (const auto &[column, name] : {std::pair{labels, ChartInfo->XLabel}, std::pair{values, ChartInfo->YValues}}) {
        if (column < 0) {
            Msg::error(QStringLiteral("图表的数据列“%1”不存在。").arg(name), this);
            return false;
        }
    }
    for (int r = 0; r < rows->rowCount(); ++r) {
        double value = 0;
        if (!rows->toNumber(r, values, &value))
            value = 0;
        PointLabels << rows->text(r, labels);
        PointValues << value;
    }
    return true;
}

void TfrmChart::ShowSeries()
{
    const int type = ChartInfo->SeriesType;
    if (type != stBar && type != stPie && type != stLine)
        return;
    QChart *c = chart();
    c->setTitle(ChartInfo->Title);
    c->removeAllSeries();
    for (QAbstractAxis *axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    ReadPoints();
    const int n = int(PointValues.size());

    if (type == stPie) {
        auto *pie = new QPieSeries;
        pie->setObjectName(QStringLiteral("pieSeries1"));
        for (int i = 0; i < n; ++i) {
            QPieSlice *slice = pie->append(ValueCaption(PointValues[i]), qMax(0.0, PointValues[i]));
            slice->setLabelVisible(true);
            slice->setLabelPosition(QPieSlice::LabelOutside);
        }
        c->addSeries(pie);
        // The legend names the slices; the marks show their values.
        const QList<QLegendMarker *> markers = c->legend()->markers(pie);
        for (int i = 0; i < markers.size() && i < n; ++i)
            markers[i]->setLabel(PointLabels[i]);
        c->legend()->setVisible(true);
        btnPie->setFocus();
        return;
    }

    auto *axisX = new QBarCategoryAxis;
    axisX->append(PointLabels);
    auto *axisY = new QValueAxis;
    c->addAxis(axisX, Qt::AlignBottom);
    c->addAxis(axisY, Qt::AlignLeft);
    double low = 0;
    double high = 0;
    for (double v : std::as_const(PointValues)) {
        low = qMin(low, v);
        high = qMax(high, v);
    }
    axisY->setRange(low, high > low ? high * 1.1 : low + 1);
    axisY->applyNiceNumbers();

    if (type == stBar) {
        // One bar set per point, so that every bar has a colour of its own.
        auto *bar = new QStackedBarSeries;
        bar->setObjectName(QStringLiteral("barseries1"));
        for (int i = 0; i < n; ++i) {
            auto *set = new QBarSet(PointLabels[i]);
            for (int j = 0; j < n; ++j)
                *set << (j == i ? PointValues[i] : 0.0);
            set->setBorderColor(QColor(0x88, 0x88, 0x88));
            bar->append(set);
        }
        bar->setLabelsVisible(true);
        bar->setLabelsPosition(QAbstractBarSeries::LabelsInsideEnd);
        bar->setBarWidth(0.6);
        c->addSeries(bar);
        bar->attachAxis(axisX);
        bar->attachAxis(axisY);
        c->legend()->setVisible(false);
        btnBar->setFocus();
    } else {
        auto *line = new QLineSeries;
        line->setObjectName(QStringLiteral("lineSeries1"));
        for (int i = 0; i < n; ++i)
            line->append(i, PointValues[i]);
        line->setPointsVisible(false);
        line->setPointLabelsVisible(false);
        c->addSeries(line);
        line->attachAxis(axisX);
        line->attachAxis(axisY);
        c->legend()->setVisible(false);
        btnLine->setFocus();
    }
}

void TfrmChart::btnBarClick(QObject *sender)
{
    if (sender == btnBar)
        ChartInfo->SeriesType = stBar;
    else if (sender == btnPie)
        ChartInfo->SeriesType = stPie;
    else if (sender == btnLine)
        ChartInfo->SeriesType = stLine;
    ShowSeries();
}

void TfrmChart::btnCloseClick()
{
    close();
}

void TfrmChart::SaveChartPicture()
{
    const QString path = FileDialogs::getSaveFileName(this, QStringLiteral("保存图表"), CurrentUser ? CurrentUser->UserDir : QString(),
                                                      QStringLiteral("PNG 图片 (*.png)"));
    if (path.isEmpty())
        return;
    if (!DBChart1->grab().save(path, "PNG"))
        Msg::error(QStringLiteral("图表不能保存到文件：\r\n") + path, this);
}
