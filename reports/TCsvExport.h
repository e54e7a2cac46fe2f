#pragma once
// The ledger's CSV export: the grid as it is shown, as comma-separated text.
//
// Line 1 holds the heading of every shown column, in the order shown; then one line per row on
// show, in the order shown, with each shown cell's stored value as plain text (ValueToText:
// "1234.5", "12.345", "-80"; dates and texts as stored), not the display format's text, so no
// digit of an amount is lost. Every heading
// and value stands in double quotes (a quote inside is doubled) followed by a comma, so each
// line ends with a comma. Lines end with CR LF; the text is GBK, without a byte-order mark.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>

class TDBGrid;

// Told how many of the rows are done; returns false to stop the work.
using TProgressFunc = std::function<bool(int done, int total)>;

class TCsvExport {
public:
    static QByteArray GridText(const TDBGrid *grid);
    // Writes the file whole or not at all, through the links of the path the user chose;
    // EInOutError when it cannot be written. The text is
    // made and written a block of rows at a time, `progress` told after each block. Returns false
    // when `progress` stopped it (no file is then written).
    static bool Write(const TDBGrid *grid, const QString &path, const TProgressFunc &progress = {});
    // "shouzhi_" + the date as yymmdd: shouzhi_101213 for 13 December 2010 (the save dialog adds
    // the default extension ".csv").
    static QString ProposedName(const QDate &date);
};
