// Reading speed of the CSV reader over a generated version 2.0 style export (GBK, ";" between
// fields, some quoted fields with doubled quotes), 200 000 records after a heading line.
#include "platform/GbkCodec.h"
#include "store/vrnCsvParser.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    constexpr int Records = 200000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ledger20.csv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        file.write(GbkCodec::encode(QStringLiteral("日期;类别;大类;小类;金额;支付方式;分配到;说明\r\n")));
        const QByteArray a = GbkCodec::encode(QStringLiteral(";支出;食品;餐饮;-12.5;现金;全家;午饭\r\n"));
        const QByteArray b = GbkCodec::encode(
            QStringLiteral(";\"收入\";\"工资\";\"奖金\";\"3000\";\"银行\";\"我\";\"年终\"\"双薪\"\"\"\r\n"));
        for (int i = 0; i < Records; ++i) {
            file.write(QByteArray("2008-01-") + QByteArray::number(1 + i % 28));
            file.write(i % 2 ? b : a);
        }
    }
    const qint64 size = QFile(path).size();

    const auto start = std::chrono::steady_clock::now();
    TvrnCsvParser reader;
    reader.Delimiter = ';';
    reader.SkipHeader = true;
    reader.Open(path);
    qint64 records = 0, fields = 0;
    while (reader.Next()) {
        ++records;
        fields += reader.FieldCount();
    }
    reader.Close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld records, %lld fields, %.1f MB in %.3f s: %.0f records/s, %.1f MB/s\n", records, fields,
                double(size) / 1e6, seconds, double(records) / seconds, double(size) / 1e6 / seconds);
    return records == Records && fields == qint64(Records) * 8 ? 0 : 1;
}
