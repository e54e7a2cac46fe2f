#pragma once
// The smallest and the largest number of a column, with how many rows hold each: a row that
// leaves the column keeps the range as it is while another row still holds its number.
#include <QtGlobal>

#include "platform/TRowSet.h"

struct TNumberRange {
    int column = -1;
    bool any = false; // the column holds a number
    double least = 0;
    double most = 0;
    qint64 leastRows = 0;
    qint64 mostRows = 0;

    void add(double number)
    {
        if (!any || number < least) {
            least = number;
            leastRows = 0;
        }
        if (!any || number > most) {
            most = number;
            mostRows = 0;
        }
        any = true;
        leastRows += number == least;
        mostRows += number == most;
    }
    // The range of a column over every row of a row set.
    static TNumberRange Of(const TRowSet &rows, int column)
    {
        TNumberRange range;
        range.column = column;
        for (int row = 0; row < rows.rowCount(); ++row) {
            double number = 0;
            if (rows.toNumber(row, column, &number))
                range.add(number);
        }
        return range;
    }
};
