#pragma once
// Sort proxy of the grid: orders the rows of a TGridModel on their stored values (not on
// the shown texts), by one or more columns, each ascending or descending; rows that are
// equal on every key keep the order of the result set. Rows in memory are sorted in memory;
// rows not yet in memory (TPendingRows) are ordered by reading only their key columns, in the
// same order. A new result set in the model clears the sort columns (rows not yet in memory that
// come with the order to show them in, made ready elsewhere, are shown in it, its keys the sort
// columns).
//
// It also answers the cell colours: a callback gets the source row, the column and the
// shown row (0-based) and returns the background colour, or an invalid colour for the
// grid's own.
#include <QAbstractProxyModel>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QSize>
#include <functional>
#include <optional>
#include <vector>

#include "platform/TGridModel.h"

class TRowSet;

struct TSortKey {
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    bool operator==(const TSortKey &o) const { return column == o.column && order == o.order; }
};

using TCellColorFunc = std::function<QColor(const TGridModel &model, int sourceRow, int column, int shownRow)>;

class TSortProxy : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit TSortProxy(QObject *parent = nullptr);

    void setGridModel(TGridModel *model);
    TGridModel *gridModel() const { return m_model; }

    // The sort columns, first key first; applySort() orders the rows by them.
    void clearSortColumns();
    void addSortColumn(int column, Qt::SortOrder order = Qt::AscendingOrder);
    const QList<TSortKey> &sortColumns() const { return m_keys; }
    void applySort();
    // One-column sort (header clicks).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Whether the order of the sort columns is being worked out on a thread (rows not in memory of
    // a table too large to hold): the rows keep the order on show until it is there.
    bool isSorting() const { return m_sorting; }

    void setCellColorCallback(TCellColorFunc callback);

    // The rows of a result set in the order of the keys (stable).
    static std::vector<int> sortedRows(const TRowSet &rows, const QList<TSortKey> &keys);
    // How many times this proxy has sorted rows (an order not taken from those it remembers).
    quint64 sortsDone() const { return m_sortsDone; }
    // How many entries of its maps between shown and source rows this proxy has filled itself
    // (tests: an order made ready elsewhere is taken without filling any).
    quint64 entriesFilled() const { return m_entriesFilled; }

    int sourceRow(int shownRow) const;
    int shownRow(int sourceRow) const;

Q_SIGNALS:
    // An order began or ended being worked out on a thread (isSorting()).
    void sortingChanged(bool sorting);
    // An order worked out on a thread is shown: sortColumns() are its keys.
    void sortApplied();

public:
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // No cell has a buddy or spans others (answered without the source rows).
    QModelIndex buddy(const QModelIndex &index) const override { return index; }
    QSize span(const QModelIndex &) const override { return QSize(1, 1); }
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void resetMapping();
    // Shows the rows in `order` (source rows), keeping the current and selected cells on their rows.
    void showOrder(std::vector<int> order);
    // The same with an order held elsewhere, copied into the mapping's own storage.
    void showOrderOf(const std::vector<int> &order);
    void changeOrder(const std::function<void()> &setOrder);
    void waitForRows() const;
    void takeArrivedRows(TPendingRows *pending);
    void sourceAboutToBeReset();
    void sourceReset();
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void sourceHeaderChanged(Qt::Orientation orientation, int first, int last);
    // An order worked out on a thread is there, or could not be worked out.
    void pendingOrderArrived(TPendingRows *pending, const QList<TSortKey> &keys);
    void pendingOrderNotRead(TPendingRows *pending);
    void setSorting(bool sorting);
    bool m_sorting = false;

    // The orders last used (four, the most recently used first), by the serial of their row set
    // and the keys: the same rows sorted again take the order as it is (the whole ledger shown
    // again after a month's view), and a copy that differs in one row from those rows
    // (TRowSet::derivation) gets it with that row moved to its place. An order taken again moves
    // to the front, so the month views between two showings of the whole ledger push out one
    // another's orders, not the ledger's.
    static constexpr size_t kMemos = 4;
    struct SortMemo {
        quint64 serial = 0;
        QList<TSortKey> keys;
        std::vector<int> toSource;
    };
    bool orderFromMemo(const TRowSet &rows, const QList<TSortKey> &keys, std::vector<int> &order);
    void rememberOrder(const TRowSet &rows, const QList<TSortKey> &keys, const std::vector<int> &order);
    std::vector<SortMemo> m_memos;
    quint64 m_sortsDone = 0;

    QPointer<TGridModel> m_model;
    QList<TSortKey> m_keys;
    bool m_pending = false; // the model's rows are not yet in memory
    // The rows the grid was told of while the rows were not in memory, until the grid is told of
    // another number (-1: the mapping's own).
    int m_rowCountUntilReset = -1;
    std::vector<int> m_toSource;
    std::vector<int> m_fromSource;
    // The keys whose order the maps hold as they were taken from pending rows (none once the
    // maps change otherwise): the same keys asked for again change nothing.
    std::optional<QList<TSortKey>> m_takenKeys;
    quint64 m_entriesFilled = 0;
    TCellColorFunc m_color;
    QList<QMetaObject::Connection> m_connections;
};
