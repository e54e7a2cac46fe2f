#include "reports/TGridReport.h"

#include "platform/Clock.h"
#include "platform/Modal.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

// The report is laid out in screen pixels (96 per inch) and scaled to the printer.
constexpr double kLayoutDpi = 96.0;

struct Column {
    int logical;
    double width;
};

} // namespace

TGridReport::TGridReport(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("gridReport"));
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
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("dlgPrintPreview"));
    dialog.setWindowTitle(title);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [this, grid, title](QPrinter *target) { print(target, grid, title); });
    Modal::Exec(dialog);
}

void TGridReport::Print(TDBGrid *grid, const QString &title, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(&printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    if (Modal::Exec(dialog) == QDialog::Accepted)
        print(&printer, grid, title);
}

int TGridReport::print(QPrinter *printer, const TDBGrid *grid, const QString &title) const
{
    const QAbstractItemModel *model = grid->model();
    if (!model)
        return 0;

    QFont titleFont(TitleFontName);
    titleFont.setPixelSize(TitleFontPixels);
    titleFont.setBold(true);
    QFont bodyFont = grid->font();
    // Point sizes in layout pixels: never below the smallest size.
    const double points = qMax<double>(bodyFont.pointSizeF() > 0 ? bodyFont.pointSizeF() : MinFontSize, MinFontSize);
    bodyFont.setPixelSize(qRound(points * kLayoutDpi / 72.0));
    QFont headingFont = bodyFont;
    headingFont.setBold(true);

    // The shown columns in their order, each as wide as its heading and its widest text (at
    // most 240 pixels); a list wider than the page turns the page sideways, and one wider than
    // that is narrowed in proportion.
    const QFontMetricsF bodyMetrics(bodyFont);
    const QFontMetricsF headingMetrics(headingFont);
    QList<Column> columns;
    double total = 0;
    const QHeaderView *header = grid->horizontalHeader();
    for (int logical : grid->displayOrder()) {
        if (header->isSectionHidden(logical))
            continue;
        double width = headingMetrics.horizontalAdvance(model->headerData(logical, Qt::Horizontal).toString());
        for (int r = 0; r < model->rowCount(); ++r)
            width = qMax(width, bodyMetrics.horizontalAdvance(model->index(r, logical).data().toString()));
        width = qMin(width + 8, 240.0);
        columns.append({logical, width});
        total += width;
    }
    const double scale = printer->resolution() / kLayoutDpi;
    auto usableWidth = [&] { return printer->pageLayout().paintRectPixels(printer->resolution()).width() / scale; };
    if (total > usableWidth() && printer->pageLayout().orientation() == QPageLayout::Portrait)
        printer->setPageOrientation(QPageLayout::Landscape);

    QPainter painter;
    if (!painter.begin(printer))
        return 0;
    painter.scale(scale, scale);
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    const double pageWidth = page.width() / scale;
    const double pageHeight = page.height() / scale;
    if (total > pageWidth)
        for (Column &c : columns)
            c.width *= pageWidth / total;

    painter.setFont(bodyFont);
    const double rowHeight = QFontMetricsF(bodyFont).height() + 6;
    const double titleHeight = QFontMetricsF(titleFont).height() + 10;
    const double footHeight = QFontMetricsF(bodyFont).height() + 6;
    const int rowsPerPage = qMax(1, int((pageHeight - titleHeight - footHeight - rowHeight) / rowHeight));
    const int rows = model->rowCount();
    const int pages = qMax(1, (rows + rowsPerPage - 1) / rowsPerPage);
    const QString printedAt = DateTimeLabel + Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));

    auto cell = [&](double x, double y, double width, const QString &text, int alignment, const QColor &fill) {
        const QRectF box(x, y, width, rowHeight);
        if (fill.isValid())
            painter.fillRect(box, fill);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(box);
        painter.setPen(Qt::black);
        const QRectF inside = box.adjusted(3, 0, -3, 0);
        const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, int(inside.width()));
        painter.drawText(inside, alignment | Qt::AlignVCenter, shown);
    };

    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            printer->newPage();
        painter.setFont(titleFont);
        painter.drawText(QRectF(0, 0, pageWidth, titleHeight), Qt::AlignHCenter | Qt::AlignVCenter, title);
        double y = titleHeight;
        painter.setFont(headingFont);
        double x = 0;
        for (const Column &c : columns) {
            cell(x, y, c.width, model->headerData(c.logical, Qt::Horizontal).toString(), Qt::AlignHCenter,
                 QColor(0xE0, 0xE0, 0xE0));
            x += c.width;
        }
        y += rowHeight;
        painter.setFont(bodyFont);
        for (int r = p * rowsPerPage; r < qMin(rows, (p + 1) * rowsPerPage); ++r) {
            x = 0;
            for (const Column &c : columns) {
                const QModelIndex index = model->index(r, c.logical);
                const QVariant align = index.data(Qt::TextAlignmentRole);
                const int horizontal = align.isValid() ? (align.toInt() & Qt::AlignHorizontal_Mask) : int(Qt::AlignLeft);
                cell(x, y, c.width, index.data().toString(), horizontal,
                     index.data(Qt::BackgroundRole).value<QColor>());
                x += c.width;
            }
            y += rowHeight;
        }
        const QRectF foot(0, pageHeight - footHeight, pageWidth, footHeight);
        painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, printedAt);
        painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, PageLabel + QString::number(p + 1));
    }
    painter.end();
    return pages;
}
