#pragma once
// The data-bound grid: a read-only QTableView over a TGridModel (the data source) through
// its own TSortProxy. Browse mode, single-row selection, hot-tracked rows; a click on a
// column heading sorts by that column (a second click reverses the order).
//
// Columns are addressed by their logical number in the result set (0-based); field names
// are the result set's column names. Headings and display formats live in the model and
// come back to their defaults with every new result set, as do widths and column moves.
#include <QHeaderView>
#include <QStringList>
#include <QTableView>

#include "platform/TGridBinding.h"
#include "platform/TSortProxy.h"

class TGridModel;

// The engine reaches it through TGridBinding (platform/TGridBinding.h).
class TDBGrid : public QTableView, public TGridBinding {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);

    // Binds the grid to a data source (nullptr unbinds it).
    void setDataSource(TGridModel *source);
    TGridModel *dataSource() const override;
    TSortProxy *sortProxy() const override { return m_proxy; }

    int fieldCount() const override;
    QString fieldName(int column) const override;
    // Logical column of the field named exactly `name`, -1 when none.
    int fieldColumn(const QString &name) const override;

    // The result-set row under the cursor: the current row while it is highlighted (selected);
    // -1 when no row is highlighted or the grid has no rows. Every new result set puts the
    // cursor on the first shown row and highlights it; so does a sort that follows before the
    // user has moved the cursor (the default sort after a reload).
    int currentSourceRow() const override;
    // Puts the cursor on the shown row (0-based).
    void setCurrentShownRow(int row);

    void setColumnHeading(int column, const QString &heading) override;
    // A column with a display format shows amounts: it is made at least as wide as its widest
    // amount needs (numberColumnWidth), now and whenever rows change in place.
    void setColumnDisplayFormat(int column, const QString &pattern) override;
    void setFieldWidth(int column, int width) override
    {
        setColumnWidth(column, qMax(width, numberColumnWidth(column)));
    }
    // The width a number column needs for its widest text in the grid's font, with the cell's
    // margins (0 for a column without a display format).
    int numberColumnWidth(int column) const;
    // Nothing is painted before the command that makes the changes returns to the event loop, so
    // holding back needs nothing; enabling again lays the rows and headings out at once (not at
    // the next turn of the event loop), so that a new result set is painted once, in its final
    // layout.
    void setRepaintEnabled(bool enabled) override;
    // Moves a column to a display position (0-based); nothing when the position is beyond
    // the grid's columns.
    void moveColumnTo(int column, int position) override;
    // Logical columns in display order.
    QList<int> displayOrder() const;

    void setCellColorCallback(TCellColorFunc callback);

    // Keeps the first `count` shown columns in place while the grid scrolls sideways (0: none).
    // They are drawn by a second view over the left edge that shares the model, the selection
    // and the vertical scrolling, and whose headings sort like the grid's own.
    void setFixedColumns(int count);
    int fixedColumns() const { return m_fixedCount; }
    QTableView *fixedView() const { return m_fixed; }

    // The grid as it shows itself: headings and one text per row, cells in display order
    // joined by `separator`. Used by exports and tests.
    QStringList shownHeadings() const;
    QStringList shownRows(const QString &separator = QStringLiteral("|")) const;

    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // A table view keeps an entry for every row in its row heading, made when the rows are there:
    // for millions of rows, a long hold of the window's thread spent mostly on fresh memory. Where
    // a result of up to `rows` rows (at least kRowsMadeReady) is expected to take the place of rows
    // on show that are only the first ones of it (TPendingRows::isFirstRows), a heading of that
    // many rows is made ready meanwhile, a slice (kRowsPerSlice, the first one larger) at each turn
    // of the event loop, and takes the place of the grid's own when the result comes with no more
    // rows than it holds and a sixty-fourth, nor fewer than seven eighths of them. It goes when
    // anything else is shown.
    void expectRows(qint64 rows) override;
    static constexpr int kRowsMadeReady = 200000;
    static constexpr int kRowsPerSlice = 262144;
    // Tests: the heading made ready (null when none), and how many times one took the place of the
    // grid's own.
    const QHeaderView *readyHeading() const { return m_ready; }
    int readyHeadingsTaken() const { return m_readyTaken; }

protected:
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void headingClicked(int column);
    // The sort mark on the headings: the proxy's first sort column.
    void showSortMark(int column, Qt::SortOrder order);
    // The sort mark last shown (the header moves its own at a click): column -1 for none.
    TSortKey m_mark;
    void showMarkAgain();
    void widenNumberColumn(int column);
    void widenNumberColumns(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void syncFixedColumns();
    void placeFixedView();
    void showFirstRow();

    // The heading made ready: its rows come from a model of rows alone until it is taken.
    void makeReadyHeadingGrow();
    void takeReadyHeading();
    void dropReadyHeading();
    class RowsOnly;
    RowsOnly *m_readyRows = nullptr;
    QHeaderView *m_ready = nullptr;
    int m_readyTarget = 0;
    int m_readyTaken = 0;

    TSortProxy *m_proxy;
    QTableView *m_fixed = nullptr;
    int m_fixedCount = 0;
    bool m_fresh = false;   // a new result set, and the user has not moved the cursor since
    bool m_placing = false; // the grid itself is moving the cursor
};
