#pragma once
// The grid report gridReport of the main window: prints and previews a data-bound grid in the
// form it is shown (the rows in the order shown, the shown columns in their order, with their
// headings, display formats and cell colours).
//
// Every page carries a title (the main window's caption) in "宋体", 12 pixels high, and at its
// foot "打印时间：" with the moment of printing and "页：" with the page number. A4 paper,
// margins left 7, right 7, top 7, bottom 15 millimetres; text never smaller than 9 points. The
// text is set in Simplified Chinese faces that a printed file maps back to the characters shown
// (PrintFaces), so that it can be searched and copied.
// Each column is as wide as its heading and its widest text (among at most SampleRows rows spread
// evenly over the grid, the first and the last among them); a column of amounts (one with a
// display format) is as wide as its widest amount among all rows. A list wider than the page is
// printed across the page (landscape), and its text columns are narrowed in proportion if it is
// wider still; amounts are never cut short. The end-of-report and record-count labels are not
// printed.
//
// A grid given a totals function (SetTotals: the ledger's grid) prints a totals line after its
// last row: "合计" under its first shown column and the function's texts under theirs, each text
// running on over the empty cells to its right, which are widened when they are too narrow for
// it. The other grids print no totals.
//
// A print that cannot start or finish (a file that cannot be written, no printer) shows the
// print error through the message layer.
//
// print() is the one routine behind both printing and the preview: the preview (TPrintPreview)
// lays the report out the same way and draws each page only when it comes into sight.
#include <QFont>
#include <QList>
#include <QMap>
#include <QMarginsF>
#include <QObject>
#include <QString>
#include <functional>

class QPainter;
class QPrinter;
class QWidget;
class TDBGrid;

// The totals line of a grid: texts by logical column.
using TReportTotals = QMap<int, QString>;
using TTotalsFunc = std::function<TReportTotals()>;

// The report laid out for one printer: columns, fonts, rows per page, the number of pages.
// Lengths are in layout pixels (96 per inch) of the page's printable area.
struct TReportLayout {
    struct Column {
        int logical;
        double width;
    };
    QList<Column> columns;
    QFont titleFont, headingFont, bodyFont;
    double pageWidth = 0, pageHeight = 0;
    double rowHeight = 0, titleHeight = 0, footHeight = 0;
    int rowsPerPage = 1;
    int rows = 0;
    // The totals line (after the last row), a text per column of `columns`; empty: none.
    QStringList totals;
    int lines() const { return rows + (totals.isEmpty() ? 0 : 1); }
    int pages = 1;
    QString printedAt;
};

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
    QString TotalsLabel = QStringLiteral("合计");
    // The texts of the grids' context menu, its three commands in order.
    QString MenuOptions = QStringLiteral("Preview...|Print...|Export...");

    // The report's commands on a grid: a right click on it opens the context menu
    // (`mnuGridReport`) with the commands of MenuOptions (`actGridPreview`, `actGridPrint`,
    // `actGridExport`), each run through RunCommand as run(grid, command) with the
    // command's number (TGridCommand).
    enum TGridCommand { gcPreview, gcPrint, gcExport };
    void AttachMenu(TDBGrid *grid, std::function<void(TDBGrid *, TGridCommand)> run);

    // The grid prints a totals line with the texts `totals` gives at the moment of printing
    // (an empty function: no totals line, as for every grid not given one).
    void SetTotals(const TDBGrid *grid, TTotalsFunc totals);
    // The totals line's texts of a grid by logical column, "合计" included; empty without totals.
    TReportTotals Totals(const TDBGrid *grid) const;

    // The modal preview (TPrintPreview, through Modal::Exec).
    void Preview(TDBGrid *grid, const QString &title, QWidget *parent);
    // The print set-up (QPrintDialog, through Modal::Exec); on OK the grid is printed.
    void Print(TDBGrid *grid, const QString &title, QWidget *parent);

    // Rows whose texts set the column widths, at most.
    int SampleRows = 2000;

    // Paper and margins of the report set on a printer.
    void SetUpPrinter(QPrinter *printer) const;
    // Draws the grid on the printer, as many pages as it needs; returns the number of pages.
    // `progress` (when given) is told after each page and stops the printing by returning false
    // (the print job is then abandoned, and the result is 0). -1: the printer could not be
    // started or did not take the pages (a file that cannot be written).
    int print(QPrinter *printer, const TDBGrid *grid, const QString &title,
              const std::function<bool(int done, int total)> &progress = {}) const;

    // print() with a progress window that shows after a moment, whose button stops the printing;
    // a print that fails shows the print error (PrintErrorText) to the user.
    int PrintWithProgress(QPrinter *printer, const TDBGrid *grid, const QString &title, QWidget *parent) const;
    // The print error for a printer: the file it writes, or the printer itself.
    static QString PrintErrorText(const QPrinter *printer);

    // The layout of the grid on the printer's page (it may turn the page sideways).
    TReportLayout Layout(QPrinter *printer, const TDBGrid *grid) const;
    // Draws page `page` (0-based) of the layout with `painter` in layout pixels, the printable
    // area's top left corner at the origin.
    void DrawPage(QPainter &painter, const TReportLayout &layout, const TDBGrid *grid, const QString &title,
                  int page) const;

private:
    QMap<const TDBGrid *, TTotalsFunc> m_totals;
};
