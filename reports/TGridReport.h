#pragma once
// The grid report gridReport of the main window: prints and previews a data-bound grid in the
// form it is shown (the rows in the order shown, the shown columns in their order, with their
// headings, display formats and cell colours).
//
// Every page carries a title (the main window's caption) in "宋体", 12 pixels high, and at its
// foot "打印时间：" with the moment of printing and "页：" with the page number. A4 paper,
// margins left 7, right 7, top 7, bottom 15 millimetres; text never smaller than 9 points.
// Each column is as wide as its heading and its widest text; a list wider than the page is
// printed across the page (landscape), and narrowed in proportion if it is wider still. The end-of-report and
// record-count labels are not printed; no grid prints totals.
//
// print() is the one routine behind both printing and the preview.
#include <QMarginsF>
#include <QObject>
#include <QString>

class QPrinter;
class QWidget;
class TDBGrid;

class TGridReport : public QObject {
    Q_OBJECT
public:
    explicit TGridReport(QObject *parent = nullptr);

    QString DateTimeLabel = QStringLiteral("打印时间：");
    QString PageLabel = QStringLiteral("页：");
    QString TitleFontName = QStringLiteral("宋体");
    int TitleFontPixels = 12;
    int MinFontSize = 9;
    QMarginsF Margins{7, 7, 7, 15}; // millimetres: left, top, right, bottom

    // The modal preview (QPrintPreviewDialog, through Modal::Exec).
    void Preview(TDBGrid *grid, const QString &title, QWidget *parent);
    // The print set-up (QPrintDialog, through Modal::Exec); on OK the grid is printed.
    void Print(TDBGrid *grid, const QString &title, QWidget *parent);

    // Paper and margins of the report set on a printer.
    void SetUpPrinter(QPrinter *printer) const;
    // Draws the grid on the printer, as many pages as it needs; returns the number of pages.
    int print(QPrinter *printer, const TDBGrid *grid, const QString &title) const;
};
