#pragma once
// Row colours of the ledger grid, also used by the statistics and plan grids
// (grdShouZhiGetDrawInfo):
//   kind "收入"                                  C0DCC0
//   kind "支出"                                  FFE4D0
//   kind "支出", money >= showbig, showbigcolor   FF98D0
//   on the ledger grid, a row with a non-empty source (a copy of a plan record): FFFF90 in the
//   first column, FFEAEA in the others, whatever its kind.
// showbigcolor and showbig (my.ini [shouzhi], defaults 1 and 1000) are read by ReadSettings(),
// once per refresh of the grid, never per cell.
#include <QColor>
#include <QString>

#include "platform/TGridModel.h"
#include "platform/TSortProxy.h"

class TRowColors {
public:
    bool ShowBigColor = true;
    double ShowBig = 1000;

    void ReadSettings(const QString &myIni);

    // The colour of one cell (invalid: the grid's own); ledger tells the ledger grid apart.
    QColor grdShouZhiGetDrawInfo(const TGridModel &model, int sourceRow, int column, bool ledger) const;
    // A grid colour callback over these settings (which must outlive the grid's use of it).
    TCellColorFunc Callback(bool ledger) const;

    // The alternating row colour of the yearly-analysis, transfer and goods-price grids
    // (grdMakGetDrawInfo): the first, third, fifth ... shown row in the income colour C0DCC0,
    // the others in the grid's own colour. Only the shown row number counts.
    static QColor grdMakGetDrawInfo(int shownRow);
    static TCellColorFunc AlternatingCallback();
};
