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

inline void buildLedger(const QString &path, int rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    const char *sql = "insert into shouzhi (date, kind, subkind, money, paymode, cartype, note, repeat, currencymark,"
                      " exchangerate, foreigncurrency, applyto, source, mark1, mark2, mark3, mark4) values"
                      " (?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, '', '', '', '')";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    QRandomGenerator rng(20091205);
    const QStringList zhichu{"早餐", "午餐", "晚餐", "水果", "零食",   "交通", "房租", "水电", "通讯", "服装",
                             "医疗", "教育", "娱乐", "旅游", "日用品", "礼金", "书报", "保险", "维修", "其他"};
    const QStringList shouru{"工资", "奖金", "利息", "报销", "兼职", "其他收入"};
    const QStringList paymodes{"现金", "现金", "现金", "信用卡", "借记卡", "消费卡"};
    const QStringList cards{"招商银行", "工商银行", "建设银行", "交通银行"};
    const QStringList persons{"爸爸", "妈妈", "儿子", "女儿", "全家"};
    const QStringList words{"超市", "菜场", "包子",   "面条",   "地铁", "公交",     "出租车", "电影", "话费", "网费",
                            "药店", "书店", "水果店", "便利店", "饭店", "同事聚餐", "生日",   "加油", "停车", "快递"};
    const QDate first(2005, 1, 1);
    const int days = int(first.daysTo(QDate(2024, 12, 31)));
    auto bindText = [&](int i, const QString &s) {
        const QByteArray b = s.toUtf8();
        sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    };
    for (int r = 0; r < rows; ++r) {
        // Entered in date order, some of them late (up to a month back).
        int day = int(qint64(r) * days / rows);
        if (rng.bounded(20) == 0)
            day = std::max(0, day - int(rng.bounded(30)));
        const bool income = rng.bounded(100) < 12;
        const QString paymode = paymodes.at(int(rng.bounded(paymodes.size())));
        const int c = int(rng.bounded(100));
        bindText(1, first.addDays(day).toString(QStringLiteral("yyyy-MM-dd")));
        bindText(2, income ? QStringLiteral("收入") : QStringLiteral("支出"));
        bindText(3, income ? shouru.at(int(rng.bounded(shouru.size()))) : zhichu.at(int(rng.bounded(zhichu.size()))));
        const double money =
            income ? 1000 + rng.bounded(19000) : double(qRound(std::exp(rng.bounded(7.5)) * 100)) / 100;
        sqlite3_bind_double(st, 4, money);
        bindText(5, paymode);
        bindText(6, paymode == QLatin1String("现金") ? QString() : cards.at(int(rng.bounded(cards.size()))));
        bindText(7, words.at(int(rng.bounded(words.size()))) + QString::number(rng.bounded(300)));
        if (c < 1)
            sqlite3_bind_null(st, 8);
        else
            bindText(8, c < 4 ? QStringLiteral("USD") : (c < 5 ? QStringLiteral("EUR") : QString()));
        sqlite3_bind_double(st, 9, c >= 1 && c < 5 ? 6.8 : 0);
        sqlite3_bind_double(st, 10, c >= 1 && c < 5 ? money / 6.8 : 0);
        bindText(11, persons.at(int(rng.bounded(persons.size()))));
        bindText(12, rng.bounded(50) == 0 ? QStringLiteral("装修方案") : QString());
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace
