#include "reports/uChart.h"

#include "platform/FormatFloat.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/TApplication.h"
#include "platform/TGridModel.h"
#include "platform/TRowSet.h"
#include "reports/TGridReport.h"
#include "reports/TPrintFaces.h"
#include "store/TChart.h"
#include "store/uMoney.h"
#include "store/uUser.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHBoxLayout>
#include <QHash>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QSet>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QPieSeries>
#include <QtCharts/QValueAxis>
#include <QtMath>
#include <functional>
#include <memory>

namespace {

// The two zero-width characters of the invisible suffixes: the binary digits 0 and 1.
constexpr char16_t kZeroDigit = 0x200B; // ZERO WIDTH SPACE
constexpr char16_t kOneDigit = 0x2060;  // WORD JOINER

// The invisible suffix of the n-th repetition of a label (n >= 1): n in binary.
QString InvisibleSuffix(qsizetype n)
{
    QString digits;
    for (; n > 0; n >>= 1)
        digits.prepend(QChar(n & 1 ? kOneDigit : kZeroDigit));
    return digits;
}

// The colours of the pie's slices, all told apart at a glance; the pie never has more slices
// of its own than colours here (kPieMostSlices, and one more left alone). "其它" is grey.
constexpr QRgb kSliceColours[] = {0x0067A5, 0xF38400, 0x008856, 0xBE0032, 0x875692, 0xF3C300, 0xA1CAF1,
                                  0xE68FAC, 0x882D17, 0x8DB600, 0x00B3B3, 0xC2B280, 0x2B3D26};
constexpr QRgb kOtherSliceColour = 0xA0A0A0;

// The pie draws at most this many slices of their own, each at least this share of the whole;
// the others are gathered into the slice "其它".
constexpr int kPieMostSlices = 12;
constexpr double kPieLeastShare = 0.03;

// The text of a value in the form the grid shows it (the column's display format), from the
// stored value; the grid's own text where the value is a cell of it.
QString AmountText(qint64 tenThousandths, const QString &format)
{
    return FormatFloatPattern(double(tenThousandths) / 10000.0, format.isEmpty() ? QStringLiteral(",#0.00") : format);
}

// The picture types of "保存图片": name filter, suffix and the writer's format; PNG first.
struct PictureType {
    const char *filter;
    const char *suffix;
    const char *format;
};
constexpr PictureType kPictureTypes[] = {
    {"PNG 图片 (*.png)", "png", "PNG"},
    {"JPEG 图片 (*.jpg *.jpeg)", "jpg", "JPEG"},
    {"BMP 图片 (*.bmp)", "bmp", "BMP"},
};

} // namespace

TfrmChart::TfrmChart(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChart"));
    setWindowTitle(QStringLiteral("墨蕨账簿-图表"));
    resize(734, 481);

    auto *c = new QChart;
    QFont titleFont(QStringList{QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("Noto Sans CJK SC")});
    titleFont.setPixelSize(12);
    c->setTitleFont(titleFont);
    c->setTheme(QChart::ChartThemeLight);
    c->legend()->setAlignment(Qt::AlignRight);
    // The value axis groups thousands as the grid does.
    c->setLocalizeNumbers(true);
    c->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    DBChart1 = new QChartView(c, this);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    DBChart1->setRenderHint(QPainter::Antialiasing);
    // A stretch of the rows drawn with the mouse zooms into it, the values keeping their scale;
    // the right button zooms out again.
    DBChart1->setRubberBand(QChartView::HorizontalRubberBand);

    TeeCommander1 = new QToolBar(this);
    TeeCommander1->setObjectName(QStringLiteral("TeeCommander1"));
    TeeCommander1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto action = [this](const QString &name, const QString &caption, const QString &themeIcon,
                         QStyle::StandardPixmap fallback, const QKeySequence &key, auto handler) {
        QAction *a = TeeCommander1->addAction(QIcon::fromTheme(themeIcon, StandardIcon(fallback)), caption);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setToolTip(caption + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
        connect(a, &QAction::triggered, this, [handler] { RunCommand(handler); });
        // The tool buttons are reached with Tab as well as with their keys.
        if (QWidget *button = TeeCommander1->widgetForAction(a))
            button->setFocusPolicy(Qt::TabFocus);
        return a;
    };
    actChartZoomIn = action(QStringLiteral("actChartZoomIn"), QStringLiteral("放大"), QStringLiteral("zoom-in"),
                            QStyle::SP_ArrowUp, QKeySequence::ZoomIn, [this] { Zoom(2.0); });
    actChartZoomOut = action(QStringLiteral("actChartZoomOut"), QStringLiteral("缩小"), QStringLiteral("zoom-out"),
                             QStyle::SP_ArrowDown, QKeySequence::ZoomOut, [this] { Zoom(0.5); });
    actChartZoomReset =
        action(QStringLiteral("actChartZoomReset"), QStringLiteral("复原"), QStringLiteral("zoom-original"),
               QStyle::SP_BrowserReload, QKeySequence(Qt::CTRL | Qt::Key_0), [this] { chart()->zoomReset(); });
    TeeCommander1->addSeparator();
    actChartPrint = action(QStringLiteral("actChartPrint"), QStringLiteral("打印"), QStringLiteral("document-print"),
                           QStyle::SP_FileDialogDetailedView, QKeySequence::Print, [this] { PrintChartClick(); });
    actChartSave = action(QStringLiteral("actChartSave"), QStringLiteral("保存图片"), QStringLiteral("document-save"),
                          QStyle::SP_DialogSaveButton, QKeySequence::Save, [this] { SaveChartPicture(); });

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

void TfrmChart::Zoom(double factor)
{
    QChart *c = chart();
    const QRectF area = c->plotArea();
    auto *axisX = qobject_cast<QBarCategoryAxis *>(c->axes(Qt::Horizontal).value(0));
    if (!axisX || area.isEmpty()) {
        c->zoom(factor); // the pie
        return;
    }
    if (factor < 1 && !c->isZoomed())
        return;
    // Along the rows only, about the middle of what is shown.
    const double width = area.width() / factor;
    c->zoomIn(QRectF(area.center().x() - width / 2, area.top(), width, area.height()));
    // Zoomed out to every row again: the first view exactly.
    const QStringList categories = axisX->categories();
    if (factor < 1 && (axisX->min().isEmpty() || axisX->min() == categories.first())
        && (axisX->max().isEmpty() || axisX->max() == categories.last()))
        c->zoomReset();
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

QStringList TfrmChart::UniqueCategories(const QStringList &labels)
{
    QStringList categories;
    categories.reserve(labels.size());
    QSet<QString> used;
    used.reserve(labels.size());
    QHash<QString, qsizetype> repeats; // a label's suffixes handed out so far
    for (const QString &label : labels) {
        // A missing label is empty text: the axis drops a null category.
        const QString shown = label.isNull() ? QStringLiteral("") : label;
        QString category = shown;
        if (used.contains(category)) {
            qsizetype &n = repeats[shown];
            do
                category = shown + InvisibleSuffix(++n);
            while (used.contains(category));
        }
        used.insert(category);
        categories.append(category);
    }
    return categories;
}

QString TfrmChart::CategoryLabel(const QString &category)
{
    qsizetype end = category.size();
    while (end > 0 && (category.at(end - 1) == QChar(kZeroDigit) || category.at(end - 1) == QChar(kOneDigit)))
        --end;
    return category.left(end);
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
            Msg::warning(QStringLiteral(
                             "图表的数据列“%1”在统计结果中不存在，不能画出图表。\r\n\r\n请检查图表设置文件 chart.ini。")
                             .arg(name),
                         this);
            return false;
        }
    }
    // The grid's display format of the value column, so that the marks read as the grid does.
    const TGridModel *source = MoneySZK->QuerySource;
    const int shownColumn = source && source->rowSet() == rows.get() ? source->fieldColumn(ChartInfo->YValues) : -1;
    m_valueFormat = shownColumn >= 0 ? source->displayFormat(shownColumn) : QString();
    const int n = rows->rowCount();
    QStringList labelTexts, valueTexts;
    QList<double> numbers;
    labelTexts.reserve(n);
    valueTexts.reserve(n);
    numbers.reserve(n);
    for (int r = 0; r < n; ++r) {
        double value = 0;
        // An empty cell (no sum) is 0; anything else must be a number.
        if (!rows->isNull(r, values) && !rows->toNumber(r, values, &value)) {
            Msg::warning(QStringLiteral("图表的数据列“%1”不是数值（第 %2 行为“%3”），不能画出图表。\r\n\r\n"
                                        "请检查图表设置文件 chart.ini。")
                             .arg(ChartInfo->YValues)
                             .arg(r + 1)
                             .arg(rows->text(r, values).left(40)),
                         this);
            return false;
        }
        labelTexts.append(rows->text(r, labels));
        numbers.append(value);
        valueTexts.append(shownColumn >= 0              ? source->displayText(r, shownColumn)
                              : rows->isNull(r, values) ? QStringLiteral("0")
                                                        : rows->text(r, values));
    }
    PointLabels = std::move(labelTexts);
    PointValues = std::move(numbers);
    PointTexts = std::move(valueTexts);
    return true;
}

TfrmChart::PieParts TfrmChart::SplitPie(const QList<double> &values)
{
    PieParts parts;
    QList<int> positive;
    double total = 0;
    for (int i = 0; i < values.size(); ++i) {
        if (values[i] > 0) {
            positive << i;
            total += values[i];
        }
    }
    // The largest first (the earlier of two equal ones first).
    QList<int> ranked = positive;
    std::stable_sort(ranked.begin(), ranked.end(), [&values](int a, int b) { return values[a] > values[b]; });
    for (int rank = 0; rank < ranked.size(); ++rank) {
        const int i = ranked[rank];
        if (rank < kPieMostSlices && values[i] >= total * kPieLeastShare)
            parts.own << i;
        else
            parts.other << i;
    }
    // One slice alone is not gathered: "其它" would only hide its name.
    if (parts.other.size() == 1)
        parts.own << parts.other.takeFirst();
    std::sort(parts.own.begin(), parts.own.end());
    std::sort(parts.other.begin(), parts.other.end());
    return parts;
}

QString TfrmChart::OtherSliceCaption() const
{
    qint64 units = 0;
    for (int i : m_pie.other)
        units = SaturatingAdd(units, ToTenThousandths(PointValues[i]));
    return QStringLiteral("其它 ") + AmountText(units, m_valueFormat);
}

QStringList TfrmChart::ShownMarks() const
{
    QStringList shown;
    for (const QGraphicsSimpleTextItem *mark : m_marks)
        if (mark->isVisible())
            shown << mark->text();
    return shown;
}

QString TfrmChart::PointTip(int i) const
{
    if (i < 0 || i >= PointLabels.size())
        return QString();
    return PointLabels[i] + QStringLiteral("：") + PointTexts[i];
}

void TfrmChart::ShowPointTip(int i, bool shown)
{
    const QString tip = shown ? PointTip(i) : QString();
    DBChart1->setToolTip(tip);
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(QCursor::pos(), tip, DBChart1);
}

void TfrmChart::ClearChart()
{
    QChart *c = chart();
    c->zoomReset();
    qDeleteAll(m_marks);
    m_marks.clear();
    m_pie = PieParts();
    c->removeAllSeries();
    for (QAbstractAxis *axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    DBChart1->setToolTip(QString());
}

void TfrmChart::ShowSeries()
{
    const int type = ChartInfo->SeriesType;
    if (type != stBar && type != stPie && type != stLine)
        return;
    QChart *c = chart();
    c->setTitle(ChartInfo->Title);
    ClearChart();
    // A column that is missing or not a number: the warning, and nothing drawn.
    if (!ReadPoints())
        return;
    if (type == stPie) {
        ShowPie();
        return;
    }
    QAbstractAxis *categories = nullptr;
    QAbstractAxis *values = AddAxes(&categories);
    if (type == stBar)
        ShowBars(categories, values);
    else
        ShowLine(categories, values);
    PlaceMarks();
}

void TfrmChart::ShowPie()
{
    QChart *c = chart();
    auto *pie = new QPieSeries;
    pie->setObjectName(QStringLiteral("pieSeries1"));
    m_pie = SplitPie(PointValues);
    QList<QPieSlice *> slices;
    // Colours, pens and labels are given before the slices join the series: the theme would
    // give them one by one afterwards, each change passing through every other slice.
    const QPen border(Qt::white, 1);
    auto add = [&](const QString &caption, double value, QRgb colour) {
        auto *slice = new QPieSlice(caption, value);
        slice->setBrush(QColor::fromRgb(colour));
        slice->setPen(border);
        slice->setLabelBrush(QBrush(Qt::black));
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        slices.append(slice);
        return slice;
    };
    for (int k = 0; k < m_pie.own.size(); ++k) {
        const int i = m_pie.own[k];
        add(PointTexts[i], PointValues[i], kSliceColours[k % std::size(kSliceColours)]);
    }
    if (!m_pie.other.isEmpty()) {
        double sum = 0;
        for (int i : std::as_const(m_pie.other))
            sum += PointValues[i];
        add(OtherSliceCaption(), sum, kOtherSliceColour)->setObjectName(QStringLiteral("otherSlice"));
    }
    pie->append(slices);
    // The slices run from the right (3 o'clock), the smallest first, so that the marks of
    // small slices stand one under the other rather than side by side.
    pie->setPieStartAngle(90);
    pie->setPieEndAngle(450);
    c->addSeries(pie);
    // The legend names the slices of their own; the marks show their values. "其它" is named
    // by its mark and has no entry.
    const QList<QLegendMarker *> markers = c->legend()->markers(pie);
    for (int k = 0; k < markers.size(); ++k) {
        if (k < m_pie.own.size())
            markers[k]->setLabel(PointLabels[m_pie.own[k]]);
        else
            markers[k]->setVisible(false);
    }
    c->legend()->setVisible(true);
    connect(pie, &QPieSeries::hovered, this, [this, slices](QPieSlice *slice, bool state) {
        const qsizetype k = slices.indexOf(slice);
        if (k >= 0 && k < m_pie.own.size()) {
            ShowPointTip(m_pie.own[k], state);
            return;
        }
        QStringList names;
        for (int i : std::as_const(m_pie.other))
            names << PointLabels[i];
        const QString tip = state
            ? OtherSliceCaption() + QStringLiteral("（") + names.join(QStringLiteral("、")) + QStringLiteral("）")
            : QString();
        DBChart1->setToolTip(tip);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(QCursor::pos(), tip, DBChart1);
    });
    FitLegend();
    btnPie->setFocus();
}

QAbstractAxis *TfrmChart::AddAxes(QAbstractAxis **categories)
{
    QChart *c = chart();
    // One category per row, in the order of the result, each showing its own label; a label
    // is never cut short: where the labels do not fit across they stand upright, and where they
    // would still run into each other the axis leaves some out.
    auto *axisX = new QBarCategoryAxis;
    axisX->append(UniqueCategories(PointLabels));
    axisX->setTruncateLabels(false);
    auto *axisY = new QValueAxis;
    c->addAxis(axisX, Qt::AlignBottom);
    c->addAxis(axisY, Qt::AlignLeft);
    double low = 0;
    double high = 0;
    for (double v : std::as_const(PointValues)) {
        low = qMin(low, v);
        high = qMax(high, v);
    }
    axisY->setRange(low < 0 ? low * 1.1 : 0, high > low ? (high > 0 ? high * 1.1 : 0) : low + 1);
    axisY->applyNiceNumbers();
    axisY->setLabelFormat(QStringLiteral("%.2f"));
    connect(axisX, &QBarCategoryAxis::rangeChanged, this, [this] { PlaceMarks(); });
    connect(c, &QChart::plotAreaChanged, this, [this] { PlaceMarks(); });
    *categories = axisX;
    return axisY;
}

void TfrmChart::ShowBars(QAbstractAxis *axisX, QAbstractAxis *axisY)
{
    QChart *c = chart();
    const int n = int(PointValues.size());
    // One bar set holding every value: one bar per row.
    auto *bar = new QBarSeries;
    bar->setObjectName(QStringLiteral("barseries1"));
    auto *set = new QBarSet(ChartInfo->YValues);
    set->append(PointValues);
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(0x5B, 0x9B, 0xD5));
    gradient.setColorAt(1, QColor(0x2E, 0x5C, 0x8A));
    set->setBrush(gradient);
    set->setBorderColor(QColor(0x24, 0x4A, 0x70));
    bar->append(set);
    bar->setBarWidth(0.6);
    c->addSeries(bar);
    bar->attachAxis(axisX);
    bar->attachAxis(axisY);
    // The marks show the values as the grid does, where a bar is as wide as its mark: over
    // many rows they would run into one black band. Zooming in brings them back, and
    // pointing at a bar shows its label and value.
    for (int i = 0; i < n; ++i) {
        auto *mark = new QGraphicsSimpleTextItem(PointTexts[i], c);
        mark->setFont(set->labelFont());
        mark->setBrush(Qt::black);
        mark->setZValue(10);
        mark->setVisible(false);
        m_marks.append(mark);
    }
    connect(set, &QBarSet::hovered, this, [this](bool state, int i) { ShowPointTip(i, state); });
    c->legend()->setVisible(false);
    btnBar->setFocus();
}

void TfrmChart::ShowLine(QAbstractAxis *axisX, QAbstractAxis *axisY)
{
    QChart *c = chart();
    const int n = int(PointValues.size());
    auto *line = new QLineSeries;
    line->setObjectName(QStringLiteral("lineSeries1"));
    QList<QPointF> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i)
        points.append(QPointF(i, PointValues[i]));
    line->replace(points);
    line->setPointsVisible(false);
    line->setPointLabelsVisible(false);
    c->addSeries(line);
    line->attachAxis(axisX);
    line->attachAxis(axisY);
    connect(line, &QLineSeries::hovered, this,
            [this](const QPointF &point, bool state) { ShowPointTip(qRound(point.x()), state); });
    c->legend()->setVisible(false);
    btnLine->setFocus();
}

void TfrmChart::PlaceMarks()
{
    QChart *c = chart();
    auto *axisX = qobject_cast<QBarCategoryAxis *>(c->axes(Qt::Horizontal).value(0));
    if (!axisX)
        return;
    const QRectF area = c->plotArea();
    const QStringList categories = axisX->categories();
    const qsizetype first = qMax<qsizetype>(0, categories.indexOf(axisX->min()));
    qsizetype last = categories.indexOf(axisX->max());
    if (last < first)
        last = categories.size() - 1;
    const qsizetype shown = last - first + 1;
    if (shown <= 0 || area.isEmpty())
        return;
    const double band = area.width() / double(shown);

    // The category labels across where the widest fits its band, else upright.
    const QFontMetricsF labelMetrics(axisX->labelsFont());
    double widest = 0;
    for (qsizetype i = first; i <= last; ++i)
        widest = qMax(widest, labelMetrics.horizontalAdvance(CategoryLabel(categories[i])));
    const int angle = widest + 6 <= band ? 0 : -90;
    if (axisX->labelsAngle() != angle)
        axisX->setLabelsAngle(angle); // lays the chart out again, and places the marks then

    QAbstractSeries *series = c->series().value(0);
    for (int i = 0; i < m_marks.size(); ++i) {
        QGraphicsSimpleTextItem *mark = m_marks[i];
        const QRectF box = mark->boundingRect();
        const QPointF top = c->mapToPosition(QPointF(i, PointValues[i]), series);
        const bool inSight = i >= first && i <= last && box.width() + 2 <= band;
        mark->setVisible(inSight);
        if (inSight)
            mark->setPos(top.x() - box.width() / 2, PointValues[i] < 0 ? top.y() + 2 : top.y() - box.height() - 2);
    }
}

void TfrmChart::FitLegend()
{
    QChart *c = chart();
    if (c->layout())
        c->layout()->activate();
    // The legend stacks its entries from its top and cuts off those beyond its bottom: the
    // window grows by what the last entry lacks (with the margin above the first below it too),
    // as far as the screen allows.
    QLegend *legend = c->legend();
    const QRectF box = legend->sceneBoundingRect();
    double first = box.bottom(), last = box.top();
    const QList<QGraphicsItem *> items = legend->childItems();
    QList<QGraphicsItem *> open = items;
    while (!open.isEmpty()) {
        QGraphicsItem *item = open.takeLast();
        open += item->childItems();
        if (item->type() != QGraphicsTextItem::Type || !item->isVisible())
            continue;
        const QRectF text = item->sceneBoundingRect();
        first = qMin(first, text.top());
        last = qMax(last, text.bottom());
    }
    const double lacking = last + (first - box.top()) - box.bottom();
    if (last <= first || lacking <= 0.5 || !isVisible())
        return;
    int height = this->height() + qCeil(lacking) + 4;
    if (const QScreen *s = screen())
        height = qMin(height, s->availableGeometry().height() - (frameGeometry().height() - this->height()));
    if (height > this->height())
        resize(width(), height);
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

QFileDialog *TfrmChart::NewSaveDialog()
{
    // The user's pictures folder where there is one, else the home folder.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString folder = !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
    auto *dialog = new QFileDialog(this, QStringLiteral("保存图片"), folder);
    dialog->setObjectName(QStringLiteral("dlgSaveChart"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const PictureType &t : kPictureTypes)
        filters << QString::fromUtf8(t.filter);
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.first());
    dialog->setDefaultSuffix(QString::fromLatin1(kPictureTypes[0].suffix));
    // The suffix added to a bare name follows the type chosen.
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, filters](const QString &filter) {
        const qsizetype i = filters.indexOf(filter);
        if (i >= 0)
            dialog->setDefaultSuffix(QString::fromLatin1(kPictureTypes[i].suffix));
    });
    // The chart's title proposes the name.
    QString name = ChartInfo ? ChartInfo->Title : QString();
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    dialog->selectFile((name.trimmed().isEmpty() ? QStringLiteral("chart") : name.trimmed()) + QStringLiteral(".png"));
    return dialog;
}

void TfrmChart::SaveChartPicture()
{
    std::unique_ptr<QFileDialog> dialog(NewSaveDialog());
    if (Modal::Exec(*dialog) != QDialog::Accepted)
        return;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return;
    const QString path = files.first();
    // The format by the file's suffix; PNG for any other.
    QByteArray format = "PNG";
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const PictureType &t : kPictureTypes)
        if (suffix == QLatin1String(t.suffix) || (suffix == QLatin1String("jpeg") && QByteArray(t.format) == "JPEG"))
            format = t.format;
    // Written whole or not at all: a failed write leaves an older file as it was.
    QSaveFile file(path);
    bool saved = file.open(QIODevice::WriteOnly);
    if (saved) {
        QImageWriter writer(&file, format);
        saved = writer.write(DBChart1->grab().toImage()) && file.commit();
    }
    if (!saved)
        Msg::error(QStringLiteral("图表不能保存到文件：\r\n") + QDir::toNativeSeparators(path), this);
}

bool TfrmChart::PrintChart(QPrinter *printer)
{
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    // The page in device pixels, with the painter's origin at the printable area's corner.
    const QRectF paper = printer->paperRect(QPrinter::DevicePixel);
    const QRectF printable = printer->pageRect(QPrinter::DevicePixel);
    const QRectF target(paper.left() + paper.width() * 0.15 - printable.left(),
                        paper.top() + paper.height() * 0.24 - printable.top(), paper.width() * 0.70,
                        paper.height() * 0.52);
    // The chart's texts in the printing faces while it is drawn on the printer, so that the
    // printed file names them by their characters; the screen's faces again afterwards.
    QChart *c = chart();
    QList<std::function<void()>> restore;
    auto printFace = [&restore](const QFont &shown, bool serif, const std::function<void(const QFont &)> &set) {
        QFont face = PrintFaces::Face(serif, shown.bold());
        if (shown.pixelSize() > 0)
            face.setPixelSize(shown.pixelSize());
        else
            face.setPointSizeF(shown.pointSizeF());
        set(face);
        restore << [shown, set] { set(shown); };
    };
    printFace(c->titleFont(), true, [c](const QFont &f) { c->setTitleFont(f); });
    printFace(c->legend()->font(), false, [c](const QFont &f) { c->legend()->setFont(f); });
    for (QAbstractAxis *axis : c->axes())
        printFace(axis->labelsFont(), false, [axis](const QFont &f) { axis->setLabelsFont(f); });
    if (auto *pie = qobject_cast<QPieSeries *>(c->series().value(0)))
        for (QPieSlice *slice : pie->slices())
            printFace(slice->labelFont(), false, [slice](const QFont &f) { slice->setLabelFont(f); });
    for (QGraphicsSimpleTextItem *mark : std::as_const(m_marks))
        printFace(mark->font(), false, [mark](const QFont &f) { mark->setFont(f); });
    if (c->layout())
        c->layout()->activate();
    DBChart1->render(&painter, target, DBChart1->viewport()->rect(), Qt::KeepAspectRatio);
    for (const auto &undo : std::as_const(restore))
        undo();
    return painter.end() && printer->printerState() != QPrinter::Error;
}

void TfrmChart::PrintChartClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    if (Modal::Exec(dialog) != QDialog::Accepted)
        return;
    if (!PrintChart(&printer))
        Msg::warning(TGridReport::PrintErrorText(&printer), this, Msg::KeepOnTop);
}
