#pragma once
// The print preview of a grid report: the report's pages one under the other, each drawn only
// when it comes into sight (a ledger of a hundred thousand rows has thousands of pages). A tool
// bar moves between pages, zooms, prints (the print set-up, then the report) and closes.
//
// paintRequested(printer) prints every page of the report on the printer, as the preview shows
// them (the tests print it into a PDF file).
//
// The rows on show may change while the preview is up (the rest of a large ledger arriving as
// another reading, say): the report is then laid out again, its page count following, and cells
// read only later (a page of rows held back while another program held the file) are drawn once
// they are there.
#include <QAbstractScrollArea>
#include <QDialog>

#include "reports/TGridReport.h"

class QLabel;
class QPrinter;
class QSpinBox;
class QTimer;
class QToolBar;
class TDBGrid;
class TPrintPreview;

// The pages, drawn on demand.
class TPreviewPages : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TPreviewPages(TPrintPreview *preview);
    // Screen pixels per layout pixel.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void fitWidth();
    void fitPage();
    // Fits again as last asked (the width or the whole page), as a new size of the view does.
    void refit();
    // The page at the top of the view (0-based), and scrolling a page to the top.
    int currentPage() const;
    void showPage(int page);
    // Pages drawn since the view was made (each time one is drawn).
    int pagesDrawn() const { return m_drawn; }

Q_SIGNALS:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();
    double pageStride() const; // a page and the gap below it, in screen pixels
    TPrintPreview *m_preview;
    double m_zoom = 1.0;
    bool m_fitWidth = true;
    int m_drawn = 0;
};

class TPrintPreview : public QDialog {
    Q_OBJECT
public:
    TPrintPreview(const TGridReport *report, const TDBGrid *grid, const QString &title, QPrinter *printer,
                  QWidget *parent = nullptr);

    int pageCount() const { return m_layout.pages; }
    TPreviewPages *pages() const { return m_pages; }
    const TReportLayout &layout() const { return m_layout; }
    // The paper and its printable area, in layout pixels.
    QRectF paperRect() const { return m_paper; }
    QRectF printableRect() const { return m_printable; }
    void drawPage(QPainter &painter, int page) const;

Q_SIGNALS:
    void paintRequested(QPrinter *printer);

private:
    void printClicked();
    void pageChanged(int page);
    void layOutAgain();

    const TGridReport *m_report;
    const TDBGrid *m_grid;
    QString m_title;
    QPrinter *m_printer;
    TReportLayout m_layout;
    QRectF m_paper, m_printable;
    TPreviewPages *m_pages;
    QToolBar *m_toolbar;
    QSpinBox *m_pageNumber;
    QLabel *m_pageTotal;
    QTimer *m_relayout;
};
