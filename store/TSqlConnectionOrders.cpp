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
    std::vector<qint64> ids;
    // The value of the rows of the group being read: the rows of one value go in rowid order.
    int type = -1;
    qint64 whole = 0;
    double real = 0;
    QByteArray bytes;
    size_t groupStart = 0;
    auto endGroup = [&] { std::sort(ids.begin() + qsizetype(groupStart), ids.end()); };
    while (st.step()) {
        const int t = sqlite3_column_type(s, 0);
        bool same = false;
        switch (t) {
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_column_int64(s, 0);
            if (v > (qint64(1) << 53) || v < -(qint64(1) << 53))
                return {}; // told apart from a real only by the column's own reading
            same = (type == SQLITE_INTEGER && v == whole) || (type == SQLITE_FLOAT && double(v) == real);
            whole = v;
            real = double(v);
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(s, 0);
            same = (type == SQLITE_INTEGER || type == SQLITE_FLOAT) && v == real;
            real = v;
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const char *data = static_cast<const char *>(sqlite3_column_blob(s, 0));
            const int n = sqlite3_column_bytes(s, 0);
            same = type == t && bytes.size() == n && (n == 0 || std::memcmp(bytes.constData(), data, size_t(n)) == 0);
            if (!same)
                bytes = QByteArray(data, n);
            break;
        }
        default:
            same = type == SQLITE_NULL;
        }
        if (!same) {
            endGroup();
            groupStart = ids.size();
        }
        type = t == SQLITE_INTEGER || t == SQLITE_FLOAT ? (type == SQLITE_INTEGER && same ? SQLITE_INTEGER : t) : t;
        if (sqlite3_column_type(s, 1) != SQLITE_INTEGER)
            return {};
        ids.push_back(sqlite3_column_int64(s, 1));
    }
    endGroup();
    watch.done();
    return ids;
}
