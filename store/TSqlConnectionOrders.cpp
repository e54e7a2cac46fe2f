// Orders of a table's rows taken from its indexes, without holding the rows.

#include "store/TSqlConnection.h"

#include "platform/TRowSet.h"
#include "store/TSqlStatement.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

using namespace SqlDetail;

std::vector<qint64> TSqlConnection::rowidsByIndex(const QString &table, const QString &column, bool descending)
{
    const QString sql =
        QStringLiteral("select %1, rowid from %2 order by %1%3")
            .arg(QuoteIdent(column), QuoteIdent(table), descending ? QStringLiteral(" desc") : QString());
    // Only where the order comes from an index: a sort of the whole table by the database would
    // cost more than reading the column.
    const auto plan = select(QStringLiteral("explain query plan ") + sql);
    const int detail = plan->columnIndex(QStringLiteral("detail"));
    bool indexed = false;
    for (int r = 0; detail >= 0 && r < plan->rowCount(); ++r) {
        const QString step = plan->text(r, detail);
        if (step.contains(QLatin1String("TEMP B-TREE")))
            return {};
        indexed = indexed || step.contains(QLatin1String("INDEX"));
    }
    if (!indexed)
        return {};
    m_preparing.clear();
    TSqlStatement st(m_db, sql, {});
    TSqlConnectionWatch watch(this, st.handle(), sql);
    sqlite3_stmt *s = st.handle();
    RowidsByValue byValue;
    while (st.step()) {
        if (!byValue.add(s))
            return {};
    }
    watch.done();
    return byValue.finish();
}
