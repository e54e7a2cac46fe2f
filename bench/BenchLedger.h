#pragma once
// Shared by the benchmarks: the generated ledger, medians and the peak memory.
//
// The ledger: `rows` income/expense rows spread over 20 years (2005-2024), mostly entered in
// date order, one in twenty entered up to a month late; 20 expense and 6 income sub-kinds, four
// pay modes with cards, five apply-to persons, currency marks '', USD, EUR and NULL, notes.
#include <QDate>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>

namespace {

inline double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

inline long peakMemoryKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The memory the process holds now (VmRSS).
inline long currentMemoryKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The statements that make the indexes of `table`, as the file holds them (the program's own,
// and any other), in the order they were made.
inline QList<QByteArray> indexStatements(sqlite3 *db, const char *table)
{
    QList<QByteArray> statements;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "select sql from sqlite_master where type = 'index' and tbl_name = ? and sql is not null"
                               " order by rowid",
                           -1, &st, nullptr)
        == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW)
            statements << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    return statements;
}

// Fills the ledger table of the file at `path` (made by the program, with its tables and
// indexes) with `rows` generated entries. The rows go in one transaction with the table's
// indexes set aside and made again from their own statements afterwards (one sort each instead
// of a tree updated per row), so that a ledger of tens of millions of rows takes minutes; the
// file ends with the same tables, indexes and journal mode as the program made them. False
// when a statement failed.
inline bool buildLedger(const QString &path, qint64 rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = true;
    auto exec = [&](const QByteArray &sql) {
        char *error = nullptr;
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::fprintf(stderr, "buildLedger: %s: %s\n", sql.constData(), error ? error : "");
            ok = false;
        }
        sqlite3_free(error);
    };
    QByteArray journal = "delete";
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "pragma journal_mode", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            journal = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    const QList<QByteArray> indexes = indexStatements(db, "shouzhi");
    exec("pragma journal_mode = off");
    exec("pragma synchronous = off");
    exec("pragma cache_size = -262144");
    exec("pragma temp_store = file");
    exec("begin");
    {
        // The names of the indexes set aside (made again below from their statements).
        QList<QByteArray> names;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
                           "select name from sqlite_master where type = 'index' and tbl_name = 'shouzhi'"
                           " and sql is not null",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            names << QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        for (const QByteArray &name : names) {
            QByteArray quoted = name;
            quoted.replace('"', "\"\"");
            exec("drop index \"" + quoted + '"');
        }
    }
    const char *sql = "insert into shouzhi (date, kind, subkind, money, paymode, cartype, note, repeat, currencymark,"
                      " exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, mark4) values"
                      " (?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, '', '', '', '')";
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "buildLedger: %s\n", sqlite3_errmsg(db));
        ok = false;
    }
    QRandomGenerator rng(20091205);
    auto utf8 = [](const QStringList &list) {
        QList<QByteArray> out;
        for (const QString &s : list)
            out << s.toUtf8();
        return out;
    };
    const QList<QByteArray> zhichu =
        utf8({"早餐", "午餐", "晚餐", "水果", "零食", "交通", "房租", "水电", "通讯", "服装",
              "医疗", "教育", "娱乐", "旅游", "日用品", "礼金", "书报", "保险", "维修", "其他"});
    const QList<QByteArray> shouru = utf8({"工资", "奖金", "利息", "报销", "兼职", "其他收入"});
    const QList<QByteArray> paymodes = utf8({"现金", "现金", "现金", "信用卡", "借记卡", "消费卡"});
    const QByteArray cash = QStringLiteral("现金").toUtf8();
    const QList<QByteArray> cards = utf8({"招商银行", "工商银行", "建设银行", "交通银行"});
    const QList<QByteArray> persons = utf8({"爸爸", "妈妈", "儿子", "女儿", "全家"});
    const QList<QByteArray> words =
        utf8({"超市", "菜场", "包子", "面条", "地铁", "公交", "出租车", "电影", "话费", "网费",
              "药店", "书店", "水果店", "便利店", "饭店", "同事聚餐", "生日", "加油", "停车", "快递"});
    const QByteArray incomeKind = QStringLiteral("收入").toUtf8(), expenseKind = QStringLiteral("支出").toUtf8();
    const QByteArray usd("USD"), eur("EUR"), none, project = QStringLiteral("装修方案").toUtf8();
    const QDate first(2005, 1, 1);
    const int days = int(first.daysTo(QDate(2024, 12, 31)));
    QList<QByteArray> dates;
    for (int d = 0; d <= days; ++d)
        dates << first.addDays(d).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    // Every text bound lives in a list above (or in `note`) until the step: no copy per bind.
    auto bind = [&](int i, const QByteArray &b) { sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_STATIC); };
    QByteArray note;
    for (qint64 r = 0; ok && r < rows; ++r) {
        // Entered in date order, some of them late (up to a month back).
        int day = int(r * days / rows);
        if (rng.bounded(20) == 0)
            day = std::max(0, day - int(rng.bounded(30)));
        const bool income = rng.bounded(100) < 12;
        const QByteArray &paymode = paymodes.at(int(rng.bounded(int(paymodes.size()))));
        const int c = int(rng.bounded(100));
        bind(1, dates.at(day));
        bind(2, income ? incomeKind : expenseKind);
        bind(3, income ? shouru.at(int(rng.bounded(int(shouru.size())))) : zhichu.at(int(rng.bounded(int(zhichu.size())))));
        const double money =
            income ? 1000 + rng.bounded(19000) : double(qRound(std::exp(rng.bounded(7.5)) * 100)) / 100;
        sqlite3_bind_double(st, 4, money);
        bind(5, paymode);
        bind(6, paymode == cash ? none : cards.at(int(rng.bounded(int(cards.size())))));
        note = words.at(int(rng.bounded(int(words.size()))));
        note += QByteArray::number(rng.bounded(300));
        bind(7, note);
        if (c < 1)
            sqlite3_bind_null(st, 8);
        else
            bind(8, c < 4 ? usd : (c < 5 ? eur : none));
        sqlite3_bind_double(st, 9, c >= 1 && c < 5 ? 6.8 : 0);
        sqlite3_bind_double(st, 10, c >= 1 && c < 5 ? money / 6.8 : 0);
        bind(11, persons.at(int(rng.bounded(int(persons.size())))));
        bind(12, rng.bounded(50) == 0 ? project : none);
        if (sqlite3_step(st) != SQLITE_DONE) {
            std::fprintf(stderr, "buildLedger: row %lld: %s\n", static_cast<long long>(r), sqlite3_errmsg(db));
            ok = false;
        }
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    for (const QByteArray &index : indexes)
        exec(index);
    exec(ok ? "commit" : "rollback");
    exec("pragma journal_mode = " + journal);
    sqlite3_close(db);
    return ok;
}

} // namespace
