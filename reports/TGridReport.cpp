#include "reports/TGridReport.h"

#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "reports/TPrintPreview.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QHeaderView>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

namespace {

// The report is laid out in screen pixels (96 per inch) and scaled to the printer.
constexpr double kLayoutDpi = 96.0;

} // namespace

TGridReport::TGridReport(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("gridReport"));
}

void TGridReport::SetTotals(const TDBGrid *grid, TTotalsFunc totals)
{
    if (!grid)
        return;
    if (!totals) {
        m_totals.remove(grid);
        return;
    }
    if (!m_totals.contains(grid))
        connect(grid, &QObject::destroyed, this, [this, grid] { m_totals.remove(grid); });
    m_totals.insert(grid, std::move(totals));
}

TReportTotals TGridReport::Totals(const TDBGrid *grid) const
{
    const auto found = m_totals.constFind(grid);
    if (found == m_totals.constEnd() || !grid->model())
        return {};
    TReportTotals texts = found.value()();
    // "合计" under the first shown column (before a text of its own, if it has one).
    const QHeaderView *header = grid->horizontalHeader();
    for (int logical : grid->displayOrder()) {
        if (header->isSectionHidden(logical))
            continue;
        const QString own = texts.value(logical);
        texts.insert(logical, own.isEmpty() ? TotalsLabel : TotalsLabel + QLatin1Char(' ') + own);
        break;
    }
    return texts;
}

QString TGridReport::PrintErrorText(const QPrinter *printer)
{
    const QString file = printer->outputFileName();
    if (!file.isEmpty())
        return QStringLiteral("打印过程中发生错误。\r\n\r\n无法写入文件“%1”，请检查打印路径是否可以写入。")
            .arg(QDir::toNativeSeparators(file));
    return QStringLiteral("打印过程中发生错误。\r\n\r\n请检查打印机是否可以使用。");
}

void TGridReport::SetUpPrinter(QPrinter *printer) const
{
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageMargins(Margins, QPageLayout::Millimeter);
}

void TGridReport::Preview(TDBGrid *grid, const QString &title, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(&printer);
    TPrintPreview dialog(this, grid, title, &printer, parent);
    dialog.setObjectName(QStringLiteral("dlgPrintPreview"));
    dialog.setWindowTitle(title);
    Modal::Exec(dialog);
}

void TGridReport::Print(TDBGrid *grid, const QString &title, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(&printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    if (Modal::Exec(dialog) == QDialog::Accepted)
        PrintWithProgress(&printer, grid, title, parent);
}

int TGridReport::PrintWithProgress(QPrinter *printer, const TDBGrid *grid, const QString &title, QWidget *parent) const
{
    // A long report shows how far it is after a moment, with a button that stops it.
    QProgressDialog progress(QStringLiteral("正在打印……"), QStringLiteral("取消"), 0, 1, parent);
    progress.setObjectName(QStringLiteral("dlgPrintProgress"));
    progress.setWindowTitle(QStringLiteral("墨蕨账簿"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    const int pages = print(printer, grid, title, [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        return !progress.wasCanceled();
    });
    progress.reset();
    if (pages < 0)
        Msg::warning(PrintErrorText(printer), parent, Msg::KeepOnTop);
    return pages;
}

TReportLayout TGridReport::Layout(QPrinter *printer, const TDBGrid *grid) const
{
    TReportLayout l;
    const QAbstractItemModel *model = grid->model();
    // The title font by name, or else a Song (serif) face that holds the Chinese glyphs.
    l.titleFont = QFont(TitleFontName);
    l.titleFont.setFamilies({TitleFontName, QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                             QStringLiteral("Noto Sans CJK SC")});
    l.titleFont.setPixelSize(TitleFontPixels);
    l.titleFont.setBold(true);
    l.bodyFont = grid->font();
    // Point sizes in layout pixels: never below the smallest size.
    const double points =
        qMax<double>(l.bodyFont.pointSizeF() > 0 ? l.bodyFont.pointSizeF() : MinFontSize, MinFontSize);
    l.bodyFont.setPixelSize(qRound(points * kLayoutDpi / 72.0));
    l.headingFont = l.bodyFont;
    l.headingFont.setBold(true);
    l.rows = model ? model->rowCount() : 0;
    const TReportTotals totals = Totals(grid);

    // The shown columns in their order, each as wide as its heading and its widest text (at
    // most 240 pixels); a list wider than the page turns the page sideways, and one wider than
    // that is narrowed in proportion. The texts measured are those of a sample of the rows,
    // spread evenly from the first to the last.
    const QFontMetricsF bodyMetrics(l.bodyFont);
    const QFontMetricsF headingMetrics(l.headingFont);
    QList<int> sample;
    const int samples = qMin(l.rows, qMax(2, SampleRows));
    for (int i = 0; i < samples; ++i)
        sample << (samples < l.rows && samples > 1 ? int(qint64(i) * (l.rows - 1) / (samples - 1)) : i);
    double total = 0;
    const QHeaderView *header = grid->horizontalHeader();
    QList<int> shown;
    for (int logical : grid->displayOrder())
        if (model && !header->isSectionHidden(logical))
            shown << logical;
    QFont totalsFont = l.bodyFont;
    totalsFont.setBold(true);
    const QFontMetricsF totalsMetrics(totalsFont);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const int logical = shown.at(i);
        double width = headingMetrics.horizontalAdvance(model->headerData(logical, Qt::Horizontal).toString());
        for (int r : std::as_const(sample))
            width = qMax(width, bodyMetrics.horizontalAdvance(model->index(r, logical).data().toString()));
        // A totals text that cannot run on into the next column (it has a text of its own)
        // makes its column wide enough for it.
        const QString sum = totals.value(logical);
        if (!sum.isEmpty() && (i + 1 == shown.size() || !totals.value(shown.at(i + 1)).isEmpty()))
            width = qMax(width, totalsMetrics.horizontalAdvance(sum));
        width = qMin(width + 8, 240.0);
        l.columns.append({logical, width});
        total += width;
        if (!totals.isEmpty())
            l.totals << sum;
    }
    const double scale = printer->resolution() / kLayoutDpi;
    auto usableWidth = [&] { return printer->pageLayout().paintRectPixels(printer->resolution()).width() / scale; };
    if (total > usableWidth() && printer->pageLayout().orientation() == QPageLayout::Portrait)
        printer->setPageOrientation(QPageLayout::Landscape);
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    l.pageWidth = page.width() / scale;
    l.pageHeight = page.height() / scale;
    if (total > l.pageWidth)
        for (TReportLayout::Column &c : l.columns)
            c.width *= l.pageWidth / total;

    l.rowHeight = QFontMetricsF(l.bodyFont).height() + 6;
    l.titleHeight = QFontMetricsF(l.titleFont).height() + 10;
    l.footHeight = QFontMetricsF(l.bodyFont).height() + 6;
    l.rowsPerPage = qMax(1, int((l.pageHeight - l.titleHeight - l.footHeight - l.rowHeight) / l.rowHeight));
    l.pages = qMax(1, (l.lines() + l.rowsPerPage - 1) / l.rowsPerPage);
    l.printedAt = DateTimeLabel + Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return l;
}

void TGridReport::DrawPage(QPainter &painter, const TReportLayout &l, const TDBGrid *grid, const QString &title,
                           int p) const
{
    const QAbstractItemModel *model = grid->model();
    auto cell = [&](double x, double y, double width, const QString &text, int alignment, const QColor &fill) {
        const QRectF box(x, y, width, l.rowHeight);
        if (fill.isValid())
            painter.fillRect(box, fill);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(box);
        painter.setPen(Qt::black);
        const QRectF inside = box.adjusted(3, 0, -3, 0);
        const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, int(inside.width()));
        painter.drawText(inside, alignment | Qt::AlignVCenter, shown);
    };

    // Black text whatever pen the painter brings (the preview's dark viewport gives a light one).
    painter.setPen(Qt::black);
    painter.setFont(l.titleFont);
    painter.drawText(QRectF(0, 0, l.pageWidth, l.titleHeight), Qt::AlignHCenter | Qt::AlignVCenter, title);
    double y = l.titleHeight;
    painter.setFont(l.headingFont);
    double x = 0;
    for (const TReportLayout::Column &c : l.columns) {
        cell(x, y, c.width, model->headerData(c.logical, Qt::Horizontal).toString(), Qt::AlignHCenter,
             QColor(0xE0, 0xE0, 0xE0));
        x += c.width;
    }
    y += l.rowHeight;
    painter.setFont(l.bodyFont);
    for (int r = p * l.rowsPerPage; r < qMin(l.rows, (p + 1) * l.rowsPerPage); ++r) {
        x = 0;
        for (const TReportLayout::Column &c : l.columns) {
            const QModelIndex index = model->index(r, c.logical);
            const QVariant align = index.data(Qt::TextAlignmentRole);
            const int horizontal = align.isValid() ? (align.toInt() & Qt::AlignHorizontal_Mask) : int(Qt::AlignLeft);
            cell(x, y, c.width, index.data().toString(), horizontal, index.data(Qt::BackgroundRole).value<QColor>());
            x += c.width;
        }
        y += l.rowHeight;
    }
    if (!l.totals.isEmpty() && l.rows >= p * l.rowsPerPage && l.rows < (p + 1) * l.rowsPerPage) {
        // The totals line: each text runs on over the empty cells to its right; a number column's
        // text stands at its right edge, as the grid shows numbers.
        const QFont bold = [&] {
            QFont f = l.bodyFont;
            f.setBold(true);
            return f;
        }();
        painter.setFont(bold);
        const QColor fill(0xF0, 0xF0, 0xF0);
        x = 0;
        for (int i = 0; i < l.columns.size();) {
            double width = l.columns.at(i).width;
            int next = i + 1;
            while (next < l.columns.size() && l.totals.at(next).isEmpty()) {
                width += l.columns.at(next).width;
                ++next;
            }
            int alignment = Qt::AlignLeft;
            if (next == i + 1 && model->rowCount() > 0) {
                const QVariant align = model->index(0, l.columns.at(i).logical).data(Qt::TextAlignmentRole);
                if (align.isValid())
                    alignment = align.toInt() & Qt::AlignHorizontal_Mask;
            }
            cell(x, y, width, l.totals.at(i), alignment, fill);
            x += width;
            i = next;
        }
        painter.setFont(l.bodyFont);
    }
    const QRectF foot(0, l.pageHeight - l.footHeight, l.pageWidth, l.footHeight);
    painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, l.printedAt);
    painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, PageLabel + QString::number(p + 1));
}

int TGridReport::print(QPrinter *printer, const TDBGrid *grid, const QString &title,
                       const std::function<bool(int done, int total)> &progress) const
{
    if (!grid->model())
        return 0;
    const TReportLayout layout = Layout(printer, grid);
    QPainter painter;
    if (!painter.begin(printer))
        return -1; // e.g. a file that cannot be written
    const double scale = printer->resolution() / kLayoutDpi;
    painter.scale(scale, scale);
    for (int p = 0; p < layout.pages; ++p) {
        if (p > 0 && !printer->newPage()) {
            painter.end();
            return -1;
        }
        DrawPage(painter, layout, grid, title, p);
        if (progress && !progress(p + 1, layout.pages)) {
            printer->abort();
            painter.end();
            return 0;
        }
    }
    if (!painter.end() || printer->printerState() == QPrinter::Error)
        return -1;
    return layout.pages;
}
