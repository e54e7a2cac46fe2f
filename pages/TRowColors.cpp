/*
 * Works out a cell's colour from the fields of its row, or from its place on show, and gives it to
 * grids as callbacks. The ledger-style callback returns to this object for each cell, so settings
 * read later take effect without a new callback.
 */
#include "pages/TRowColors.h"

#include "platform/TGridModel.h"
#include "platform/TRowSet.h"
#include "store/Tools.h"

void TRowColors::ReadSettings(const QString &myIni)
{
    ShowBigColor = ReadIniBool(myIni, QStringLiteral("shouzhi"), QStringLiteral("showbigcolor"), true);
    ShowBig = ReadIniFloat(myIni, QStringLiteral("shouzhi"), QStringLiteral("showbig"), 1000);
}

QColor TRowColors::grdShouZhiGetDrawInfo(const TGridModel &model, int sourceRow, int column, bool ledger) const
{
    // The row where it is held (a large ledger's rows are read a page at a time).
    int row = 0;
    // A row not held at the moment gets the invalid colour, which leaves the cell to the grid.
    const TRowSet *rows = model.rowHolding(sourceRow, &row);
    if (!rows)
        return QColor();
    QColor color;
    const int kindColumn = rows->columnIndex(QStringLiteral("kind"));
    if (kindColumn >= 0) {
        const QString kind = rows->text(row, kindColumn);
        if (kind == QStringLiteral("收入")) {
            color = QColor(0xC0, 0xDC, 0xC0);
        } else if (kind == QStringLiteral("支出")) {
            double money = 0;
            const int moneyColumn = rows->columnIndex(QStringLiteral("money"));
            // The limit itself counts as big: with ShowBig 1000, 1000 gets the strong colour and
            // 999.99 the light one. An amount that is missing or not a number stays light.
            const bool big =
                ShowBigColor && moneyColumn >= 0 && rows->toNumber(row, moneyColumn, &money) && money >= ShowBig;
            color = big ? QColor(0xFF, 0x98, 0xD0) : QColor(0xFF, 0xE4, 0xD0);
        }
    }
    if (ledger) {
        const int sourceColumn = rows->columnIndex(QStringLiteral("source"));
        // Comes after the kind so that it replaces the colour chosen there.
        if (sourceColumn >= 0 && !rows->text(row, sourceColumn).isEmpty())
            color = column == 0 ? QColor(0xFF, 0xFF, 0x90) : QColor(0xFF, 0xEA, 0xEA);
    }
    return color;
}

TCellColorFunc TRowColors::Callback(bool ledger) const
{
    return [this, ledger](const TGridModel &model, int sourceRow, int column, int) {
        return grdShouZhiGetDrawInfo(model, sourceRow, column, ledger);
    };
}

QColor TRowColors::grdMakGetDrawInfo(int shownRow)
{
    // Shown rows count from 0, so 0, 2 and 4 are coloured.
    return shownRow % 2 == 0 ? QColor(0xC0, 0xDC, 0xC0) : QColor();
}

TCellColorFunc TRowColors::AlternatingCallback()
{
    return [](const TGridModel &, int, int, int shownRow) { return grdMakGetDrawInfo(shownRow); };
}
