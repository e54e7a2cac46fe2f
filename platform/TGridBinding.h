#pragma once
// What the table engine needs of a grid that shows its rows, without knowing the widget:
// the data source, the row under the cursor, the sorting, and the column headings, widths and
// formats. Implemented by the data-bound grid (platform/TDBGrid.h).
#include <QString>
#include <QtGlobal>

class TGridModel;
class TSortProxy;

class TGridBinding {
public:
    virtual ~TGridBinding() = default;
    virtual TGridModel *dataSource() const = 0;
    virtual TSortProxy *sortProxy() const = 0;
    // The result-set row under the cursor, -1 when the grid has no rows.
    virtual int currentSourceRow() const = 0;
    virtual int fieldCount() const = 0;
    virtual QString fieldName(int column) const = 0;
    virtual int fieldColumn(const QString &name) const = 0;
    virtual void setColumnHeading(int column, const QString &heading) = 0;
    virtual void setColumnDisplayFormat(int column, const QString &pattern) = 0;
    virtual void setFieldWidth(int column, int width) = 0;
    virtual void moveColumnTo(int column, int position) = 0;
    // Repainting held back while several changes are made (false), then allowed again (true).
    virtual void setRepaintEnabled(bool enabled) = 0;
    // Rows to come: the result set that takes the place of the rows on show will hold at most
    // `rows` rows (0: none are expected any more). What the grid needs for each of them may be made
    // ready meanwhile, a little at a time.
    virtual void expectRows(qint64 rows) { (void)rows; }
};
