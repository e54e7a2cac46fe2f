#pragma once
// A user folder with the shipped db.ini and an empty zi.vudeva, and engines opened on it the
// way a module page opens them. Shared by the engine suites.
#include "TestMain.h"

#include "platform/Errors.h"
#include "platform/TDBGrid.h"
#include "platform/TRowSet.h"
#include "platform/ValueText.h"
#include "store/TSqlRepeated.h"
#include "store/Tools.h"
#include "store/uMoney.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <sqlite3.h>

class EngineFixture {
public:
    EngineFixture()
    {
        m_userDir = m_program.path() + QStringLiteral("users/user1/");
        QDir().mkpath(m_userDir);
        QFile::copy(m_program.file(QStringLiteral("config/db.ini")), m_userDir + QStringLiteral("db.ini"));
        m_check.open(m_userDir + QStringLiteral("zi.vudeva"));
    }

    QString userDir() const { return m_userDir; }
    // One statement run on the ledger by another program (a connection of its own).
    void anotherProgramRuns(const char *sql) const
    {
        sqlite3 *other = nullptr;
        if (sqlite3_open((m_userDir + QStringLiteral("zi.vudeva")).toUtf8().constData(), &other) != SQLITE_OK)
            qFatal("the ledger cannot be opened by another connection");
        sqlite3_busy_timeout(other, 5000);
        const int rc = sqlite3_exec(other, sql, nullptr, nullptr, nullptr);
        sqlite3_close(other);
        if (rc != SQLITE_OK)
            qFatal("another program's write failed");
    }
    QString dbIni() const { return m_userDir + QStringLiteral("db.ini"); }

    // The page-opening steps up to the created table (the grid is bound when one is given).
    void open(TMoney &m, const QString &table, TDBGrid *grid = nullptr, int mode = tmTable,
              const QString &altTable = QString())
    {
        m.DatabaseName = QStringLiteral("zi.vudeva");
        m.DataDir = m_userDir;
        m.DbIniFile = dbIni();
        m.OpenDatabase();
        m.TableName = table;
        m.TableMode = mode;
        m.AltTableName = altTable;
        m.FieldCount = m.ReadFieldCount();
        m.LoadFieldDefs();
        if (!m.TableExists(m.CurrentTable()))
            m.CreateTable();
        if (grid) {
            m.Grid = grid;
            grid->setDataSource(m.QuerySource);
        }
    }
    // The whole ledger, without a date range, shown as the page shows it.
    static void showAllRows(TMoney &m)
    {
        startAllRows(m);
        waitForWholeTable(m);
    }
    // The same, not waiting for a large ledger's rest (its first rows on show meanwhile).
    static void startAllRows(TMoney &m)
    {
        m.QueryCode = qcAll;
        m.SetDateRangeFilter();
        m.BuildSelect();
        m.OpenQuery();
        m.SetupGridColumns();
        m.DefaultSort();
    }
    // Select, open, columns, default sort.
    static void show(TMoney &m)
    {
        m.BuildSelect();
        m.OpenQuery();
        m.SetupGridColumns();
        m.DefaultSort();
        waitForWholeTable(m);
    }
    // Where the first rows of a large ledger are on show while the rest is read on a thread: until
    // the whole ledger takes their place.
    static void waitForWholeTable(TMoney &m)
    {
        QElapsedTimer waited;
        waited.start();
        while (m.ShowsFirstRows() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (m.ShowsFirstRows())
            qFatal("the whole ledger never took the place of its first rows");
    }
    // A sort by one column as a heading gives it, waited for where its order is worked out on a
    // thread (a ledger too large to hold).
    static void sortBy(TDBGrid &grid, int column, Qt::SortOrder order)
    {
        grid.sortByColumn(column, order);
        waitForSort(grid);
    }
    static void waitForSort(TDBGrid &grid)
    {
        QElapsedTimer waited;
        waited.start();
        while (grid.sortProxy()->isSorting() && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (grid.sortProxy()->isSorting())
            qFatal("a sort worked out on a thread never came");
    }
    // The status sum of `code`, waiting for one counted on a thread.
    static double statSum(TMoney &m, int code)
    {
        m.StatCode = code;
        m.ComputeStat();
        QElapsedTimer waited;
        waited.start();
        while (m.StatPending && waited.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            m.ComputeStat();
        }
        if (m.StatPending)
            qFatal("a sum counted on a thread never came");
        return m.StatValue;
    }

    // A connection of its own, for setting up and checking rows.
    TSqlConnection &db() { return m_check; }
    QStringList rows(const QString &sql, const QVariantList &values = {})
    {
        const auto set = m_check.select(sql, values);
        QStringList out;
        for (int r = 0; r < set->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < set->columnCount(); ++c)
                cells << (set->isNull(r, c) ? QStringLiteral("NULL") : set->text(r, c));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QString value(const QString &sql, const QVariantList &values = {}) { return rows(sql, values).value(0); }

    // Ledger rows: date, kind, subkind, money, paymode, cartype, note, applyto, currencymark (a
    // null QVariant for NULL); every other column empty.
    void addLedgerRow(const QString &date, const QString &kind, const QString &subkind, double money,
                      const QString &paymode = QString(), const QString &cartype = QString(),
                      const QString &note = QString(), const QString &applyto = QString(),
                      const QVariant &currencymark = QString())
    {
        m_check.execute(QStringLiteral("insert into shouzhi (date, kind, subkind, money, paymode, cartype, note, "
                                       "repeat, currencymark, exchangerate, foreigncurrency, applyto, source, "
                                       "mark1, mark2, mark3, mark4) values (?, ?, ?, ?, ?, ?, ?, '', ?, 0, 0, ?, '', "
                                       "'', '', '', '')"),
                        {date, kind, subkind, money, paymode, cartype, note,
                         currencymark.isNull() ? QVariant() : currencymark, applyto});
    }

    // `count` ledger rows in one transaction, as addLedgerRow makes them: dates spread over 2010 out
    // of id order, equal dates, both kinds, amounts in cents and ten-thousandths, notes
    // "<note><i % 50>".
    void addLedgerRows(int count, const QString &note = QStringLiteral("说明"))
    {
        m_check.execute(QStringLiteral("begin"));
        TSqlRepeated insert(&m_check,
                            QStringLiteral("insert into shouzhi (date, kind, subkind, money, paymode, cartype, note, "
                                           "repeat, currencymark, exchangerate, foreigncurrency, applyto, source, "
                                           "mark1, mark2, mark3, mark4) values (?, ?, '餐饮', ?, '现金', '', ?, '', '', "
                                           "0, 0, '', '', '', '', '', '')"));
        for (int i = 0; i < count; ++i) {
            const QString values[] = {QStringLiteral("2010-%1-%2")
                                          .arg(1 + (i * 7) % 12, 2, 10, QLatin1Char('0'))
                                          .arg(1 + (i * 13) % 28, 2, 10, QLatin1Char('0')),
                                      i % 3 ? QStringLiteral("支出") : QStringLiteral("收入"),
                                      QString::number(0.5 * i + (i % 7 ? 0.01 : 0.0051), 'g', 17),
                                      note + QString::number(i % 50)};
            insert.run(values, 4);
        }
        m_check.execute(QStringLiteral("commit"));
    }

private:
    TestEnv::ProgramFolder m_program;
    QString m_userDir;
    TSqlConnection m_check;
};

// The text of an error the function raises, "" when it raises none.
template <typename E = EMojueError, typename F>
QString ErrorOf(F &&f)
{
    try {
        f();
    } catch (const E &e) {
        return e.message();
    }
    return QString();
}
