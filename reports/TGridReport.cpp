#include "reports/TGridReport.h"

#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/Modal.h"
#include "platform/TApplication.h"
#include "platform/TDBGrid.h"
#include "platform/TGridModel.h"
#include "platform/TRowSet.h"
#include "platform/TSortProxy.h"
#include "reports/TPrintFaces.h"
#include "reports/TPrintPreview.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QSet>

namespace {

// The report is laid out in screen pixels (96 per inch) and scaled to the printer.
constexpr double kLayoutDpi = 96.0;

// The rows of the grid shown at `shown` (its rows in the order shown), in that order, where they
// are not yet all in memory: read by their ids at once, rather than a page for each row (a sample
// spread over a large ledger meets nearly every page). Null where the rows are in memory or cannot
// be given so (each is then read as the grid reads it).
std::shared_ptr<const TRowSet> SampledRows(const TDBGrid *grid, const QList<int> &shown)
{
    const TGridModel *source = grid->dataSource();
    const TSortProxy *proxy = grid->sortProxy();
    if (!source || !source->pendingRows() || !proxy || grid->model() != proxy || proxy->gridModel() != source)
        return nullptr;
    std::vector<int> rows;
    rows.reserve(size_t(shown.size()));
    for (int r : shown) {
        const int row = proxy->sourceRow(r);
        if (row < 0)
            return nullptr;
        rows.push_back(row);
    }
    const std::shared_ptr<const TRowSet> read = source->pendingRowsAt(rows);
    return read && read->rowCount() == int(rows.size()) ? read : nullptr;
}

} // namespace

TGridReport::TGridReport(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("gridReport"));
}

void TGridReport::AttachMenu(TDBGrid *grid, std::function<void(TDBGrid *, TGridCommand)> run)
{
    if (!grid)
        return;
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid, run](const QPoint &pos) {
        auto *menu = new QMenu(grid);
        menu->setObjectName(QStringLiteral("mnuGridReport"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const QStringList texts = MenuOptions.split(QLatin1Char('|'));
        constexpr const char *names[] = {"actGridPreview", "actGridPrint", "actGridExport"};
        for (int i = 0; i < int(std::size(names)); ++i) {
            QAction *action = menu->addAction(texts.value(i));
            action->setObjectName(QString::fromLatin1(names[i]));
            const auto command = TGridCommand(i);
            connect(action, &QAction::triggered, grid,
                    [grid, run, command] { RunCommand([&] { run(grid, command); }); });
        }
        // The position is the grid's viewport's, where the click was.
        menu->popup(grid->viewport()->mapToGlobal(pos));
    });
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
    const Modal::UnderWay working;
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
    // Simplified Chinese faces whose glyphs a printed file names by the characters shown: the
    // title in the Song face, the list in the Hei face of the grid's size.
    l.titleFont = PrintFaces::Face(true, true);
    l.titleFont.setFamilies(QStringList{TitleFontName} + l.titleFont.families());
    l.titleFont.setPixelSize(TitleFontPixels);
    const QFont gridFont = grid->font();
    // Point sizes in layout pixels: never below the smallest size.
    const double points = qMax<double>(gridFont.pointSizeF() > 0 ? gridFont.pointSizeF() : MinFontSize, MinFontSize);
    l.bodyFont = PrintFaces::Face(false, false);
    l.bodyFont.setPixelSize(qRound(points * kLayoutDpi / 72.0));
    l.headingFont = PrintFaces::Face(false, true);
    l.headingFont.setPixelSize(l.bodyFont.pixelSize());
    l.rows = model ? model->rowCount() : 0;
    const TReportTotals totals = Totals(grid);

    // The shown columns in their order, each as wide as its heading and its widest text (at
    // most 240 pixels); a list wider than the page turns the page sideways, and one wider than
    // that narrows its text columns (and only if that is not enough, every column) in
    // proportion. The texts measured are those of a sample of the rows, spread evenly from the
    // first to the last; a column of amounts is as wide as its widest amount among all rows,
    // however wide, so that no amount is cut short.
    const QFontMetricsF bodyMetrics(l.bodyFont);
    const QFontMetricsF headingMetrics(l.headingFont);
    QList<int> sample;
    const int samples = qMin(l.rows, qMax(2, SampleRows));
    for (int i = 0; i < samples; ++i)
        sample << (samples < l.rows && samples > 1 ? int(qint64(i) * (l.rows - 1) / (samples - 1)) : i);
    double total = 0, amounts = 0;
    const QHeaderView *header = grid->horizontalHeader();
    const TGridModel *source = grid->dataSource();
    QList<int> shown;
    for (int logical : grid->displayOrder())
        if (model && !header->isSectionHidden(logical))
            shown << logical;
    // Rows not yet all in memory (a large ledger whose rows are still arriving) give the sample's
    // rows at once, read by their ids; otherwise each text is the cell's.
    const std::shared_ptr<const TRowSet> sampled = SampledRows(grid, sample);
    auto text = [&](int i, int logical) {
        return sampled ? source->textOf(*sampled, i, logical) : model->index(sample.at(i), logical).data().toString();
    };
    const QFontMetricsF totalsMetrics(l.headingFont);
    QList<bool> isAmount;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const int logical = shown.at(i);
        double width = headingMetrics.horizontalAdvance(model->headerData(logical, Qt::Horizontal).toString());
        // Each text once (a column holds the same few kinds, dates and names again and again).
        QSet<QString> texts;
        for (int r = 0; r < int(sample.size()); ++r)
            texts.insert(text(r, logical));
        for (const QString &t : std::as_const(texts))
            width = qMax(width, bodyMetrics.horizontalAdvance(t));
        width = qMin(width + 8, 240.0);
        const double amount = source ? source->widestNumberWidth(logical, bodyMetrics) : 0;
        if (amount > 0)
            width = qMax(width, amount + 8);
        l.columns.append({logical, width});
        isAmount << (amount > 0);
        total += width;
        if (amount > 0)
            amounts += width;
        if (!totals.isEmpty())
            l.totals << totals.value(logical);
    }
    // A totals text gets the room it needs over the cells it runs on to (its own and the empty
    // ones to its right): what they lack is added to the last of them.
    for (qsizetype i = 0; i < l.totals.size();) {
        qsizetype next = i + 1;
        double span = l.columns.at(i).width;
        for (; next < l.totals.size() && l.totals.at(next).isEmpty(); ++next)
            span += l.columns.at(next).width;
        const double lacking = totalsMetrics.horizontalAdvance(l.totals.at(i)) + 8 - span;
        if (!l.totals.at(i).isEmpty() && lacking > 0) {
            l.columns[next - 1].width += lacking;
            total += lacking;
            if (isAmount.at(next - 1))
                amounts += lacking;
        }
        i = next;
    }
    const double scale = printer->resolution() / kLayoutDpi;
    auto usableWidth = [&] { return printer->pageLayout().paintRectPixels(printer->resolution()).width() / scale; };
    if (total > usableWidth() && printer->pageLayout().orientation() == QPageLayout::Portrait)
        printer->setPageOrientation(QPageLayout::Landscape);
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    l.pageWidth = page.width() / scale;
    l.pageHeight = page.height() / scale;
    if (total > l.pageWidth) {
        const bool textsOnly = amounts < l.pageWidth && total > amounts;
        const double factor = textsOnly ? (l.pageWidth - amounts) / (total - amounts) : l.pageWidth / total;
        for (qsizetype i = 0; i < l.columns.size(); ++i)
            if (!textsOnly || !isAmount.at(i))
                l.columns[i].width *= factor;
    }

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
        painter.setFont(l.headingFont);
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
