// The digest front end: every code over "" and "abc", unknown codes, GBK text, piecewise
// feeding, the record's life cycle and the hexadecimal helper.
#include "TestMain.h"

#include "DigestTestUtil.h"
#include "digest/CryptoAPI.h"
#include "digest/CryptoUtils.h"

using namespace DigestTest;

class TestDigestApi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("empty");
        QTest::addColumn<QString>("abc");
        struct Row {
            int code;
            int length;
            const char *empty;
            const char *abc;
        };
        const Row rows[] = {
            {257, 32, "8350e5a3e24c153df2275c9f80692773", "da853b0d3f88d99b30283a69e6ded6bb"},
            {258, 32, "31d6cfe0d16ae931b73c59d7e0c089c0", "a448017aaf21d8525fc10ae87aa6729d"},
            {259, 32, "d41d8cd98f00b204e9800998ecf8427e", "900150983cd24fb0d6963f7d28e17f72"},
            {260, 8, "00000000", "73bb8c64"},
            {261, 8, "00000000", "c2412435"},
            {262, 8, "00000001", "024d0127"},
            {263, 64, "ce85b99cc46752fffee35cab9a7b0278abb4c2d2055cff685af4912c49490f8d",
             "f3134348c44fb1b2a277729e2285ebb5cb5e0f29c975bc753b70497c06a4d51d"},
            {264, 32, "c68f39913f901f3ddf44c707357a7d70", "9e40ed883fb63e985d299b40cda2b8f2"},
            {265, 40, "d353c3ae22a25401d257643836d7231a9a95f953", "b21e876c4d391e2a897661149d83576b5530a089"},
            {266, 48, "e9c48d7903eaf2a91c5b350151efcb175c0fc82de2289a4e",
             "a7b14c9ef3092319b0e75e3b20b957d180bf20745629e8de"},
            {267, 56, "c5aae9d47bffcaaf84a8c6e7ccacd60a0dd1932be7b1a192b9214b6d",
             "5bc955220ba2346a948d2848eca37bdd5eca6ecca7b594bd32923fab"},
            {268, 64, "4f6938531f0bc8991f62da7bbd6f7de3fad44562b8c6f4ebf146d5b4e46f7c17",
             "8699f1e3384d05b2a84b032693e2b6f46df85a13a50d93808d6874bb8fb9e86c"},
            {269, 40, "da39a3ee5e6b4b0d3255bfef95601890afd80709", "a9993e364706816aba3e25717850c26c9cd0d89d"},
            {270, 64, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
             "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
            {271, 96,
             "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
             "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
            {272, 128,
             "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
             "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e",
             "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
             "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
            {273, 32, "24f0130c63ac933216166e76b1bb925f", "f258c1e88414ab2a527ab541ffc5b8bf"},
            {274, 40, "24f0130c63ac933216166e76b1bb925ff373de2d", "f258c1e88414ab2a527ab541ffc5b8bf935f7b95"},
            {275, 48, "24f0130c63ac933216166e76b1bb925ff373de2d49584e7a",
             "f258c1e88414ab2a527ab541ffc5b8bf935f7b951c132951"},
            {276, 32, "cdf26213a150dc3ecb610f18f6b38b46", "c14a12199c66e4ba84636b0f69144c77"},
            {277, 40, "9c1185a5c5e9fc54612808977ee8f548b2258d31", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        };
        for (const Row &row : rows)
            QTest::addRow("%d", row.code)
                << row.code << row.length << QString::fromLatin1(row.empty) << QString::fromLatin1(row.abc);
    }
    void everyCode()
    {
        QFETCH(int, code);
        QFETCH(int, length);
        QFETCH(QString, empty);
        QFETCH(QString, abc);
        for (const auto &[text, expected] : {std::pair{QString(), empty}, std::pair{QStringLiteral("abc"), abc}}) {
            QString digest = QStringLiteral("keep");
            QCOMPARE(DigestString(code, text, digest), int(drOK));
            QCOMPARE(digest, expected);
            QCOMPARE(digest.size(), length);
        }
    }

    void unknownCodesLeaveOutputAlone_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("0") << 0;
        QTest::newRow("256") << 256;
        QTest::newRow("278") << 278;
        QTest::newRow("-259") << -259;
    }
    void unknownCodesLeaveOutputAlone()
    {
        QFETCH(int, code);
        QString text = QStringLiteral("keep");
        QCOMPARE(DigestString(code, QStringLiteral("abc"), text), int(drUnknownCode));
        QCOMPARE(text, QStringLiteral("keep"));
        std::string bytes = "keep";
        QCOMPARE(DigestString(code, std::string_view("abc"), bytes), int(drUnknownCode));
        QCOMPARE(bytes, std::string("keep"));
    }

    void textIsHashedAsGbk()
    {
        QString digest;
        QCOMPARE(DigestString(dcMD5, QStringLiteral("中文"), digest), int(drOK));
        QCOMPARE(digest, QStringLiteral("bcce109775e8e1972e9f5fcda3e12895"));
        QVERIFY(digest != QStringLiteral("a7bac2239fcdcb3a067903d8077c4a07")); // the UTF-8 bytes' digest
        QCOMPARE(digest, QString::fromStdString(digestOf(dcMD5, "\xd6\xd0\xce\xc4")));

        // A character GBK cannot hold is hashed as '?', and nothing fails.
        QString withEmoji, withQuestionMark;
        QCOMPARE(DigestString(dcMD5, QStringLiteral("a😀b"), withEmoji), int(drOK));
        QCOMPARE(DigestString(dcMD5, QStringLiteral("a?b"), withQuestionMark), int(drOK));
        QCOMPARE(withEmoji, withQuestionMark);
    }

    // 1000 bytes in pieces of 0, 1, 63, 64, 65, 127, 128, 129 and the rest, for every code.
    void piecesGiveTheSameTextAsOneCall()
    {
        const std::string bytes = pattern(1000);
        for (int code = dcMD2; code <= int(dcRIPEMD160); ++code) {
            const std::string whole = digestOf(code, bytes);
            QCOMPARE(digestInPieces(code, bytes, {0, 1, 63, 64, 65, 127, 128, 129}), whole);
            QCOMPARE(digestInPieces(code, bytes, {0, 0, 1000}), whole);
        }
    }

    void nullRecord()
    {
        std::string text = "keep";
        QCOMPARE(DigestInit(nullptr, dcMD5), int(drNoRecord));
        QCOMPARE(DigestUpdate(nullptr, "abc", 3), int(drNoRecord));
        QCOMPARE(DigestFinal(nullptr, text), int(drNoRecord));
        QCOMPARE(text, std::string("keep"));
    }

    void finishedRecordReportsNoContext()
    {
        TDigestRecord record;
        std::string text;
        QCOMPARE(DigestInit(&record, dcMD5), int(drOK));
        QCOMPARE(DigestUpdate(&record, "abc", 3), int(drOK));
        QCOMPARE(DigestFinal(&record, text), int(drOK));
        QCOMPARE(text, std::string("900150983cd24fb0d6963f7d28e17f72"));
        QVERIFY(!record.Context);

        QCOMPARE(DigestUpdate(&record, "abc", 3), int(drNoContext));
        // Finishing twice reports the missing context and leaves the text alone.
        text = "keep";
        QCOMPARE(DigestFinal(&record, text), int(drNoContext));
        QCOMPARE(text, std::string("keep"));

        // A record with a code but never prepared.
        TDigestRecord unprepared;
        unprepared.Code = dcSHA1;
        QCOMPARE(DigestFinal(&unprepared, text), int(drNoContext));
        QCOMPARE(text, std::string("keep"));

        // Prepared again, it works as new.
        QCOMPARE(DigestInit(&record, dcSHA1), int(drOK));
        QCOMPARE(DigestUpdate(&record, "abc", 3), int(drOK));
        QCOMPARE(DigestFinal(&record, text), int(drOK));
        QCOMPARE(text, std::string("a9993e364706816aba3e25717850c26c9cd0d89d"));
    }

    void reinitDropsTheOldComputation()
    {
        TDigestRecord record;
        std::string text;
        QCOMPARE(DigestInit(&record, dcMD5), int(drOK));
        QCOMPARE(DigestUpdate(&record, "xyz", 3), int(drOK));
        QCOMPARE(DigestInit(&record, dcMD5), int(drOK));
        QCOMPARE(DigestUpdate(&record, "abc", 3), int(drOK));
        QCOMPARE(DigestFinal(&record, text), int(drOK));
        QCOMPARE(text, std::string("900150983cd24fb0d6963f7d28e17f72"));
    }

    // The code is stored before it is checked: after a failed re-init the record reports the
    // unknown code and keeps its context until it is prepared again or goes away.
    void failedReinitReportsUnknownCode()
    {
        TDigestRecord record;
        std::string text = "keep";
        QCOMPARE(DigestInit(&record, dcMD5), int(drOK));
        QCOMPARE(DigestInit(&record, 300), int(drUnknownCode));
        QCOMPARE(record.Code, 300u);
        QCOMPARE(DigestUpdate(&record, "abc", 3), int(drUnknownCode));
        QCOMPARE(DigestFinal(&record, text), int(drUnknownCode));
        QCOMPARE(text, std::string("keep"));
        QVERIFY(record.Context);
    }

    void passesAreSetForHavalAndTigerOnly()
    {
        TDigestRecord record;
        record.Passes = 7;
        QCOMPARE(DigestInit(&record, dcMD5), int(drOK));
        QCOMPARE(record.Passes, 7);
        QCOMPARE(DigestInit(&record, dcHaval128), int(drOK));
        QCOMPARE(record.Passes, 3);
        record.Passes = 7;
        QCOMPARE(DigestInit(&record, dcTiger192), int(drOK));
        QCOMPARE(record.Passes, 3);
    }

    void intToLowerHex_data()
    {
        QTest::addColumn<int>("digits");
        QTest::addColumn<quint64>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("two digits") << 2 << quint64(10) << QStringLiteral("0a");
        QTest::newRow("low nibbles kept") << 8 << quint64(0x123456789) << QStringLiteral("23456789");
        QTest::newRow("zeros above 64 bits") << 20 << quint64(0xff) << QStringLiteral("000000000000000000ff");
        QTest::newRow("full word") << 16 << quint64(0xFEDCBA9876543210) << QStringLiteral("fedcba9876543210");
    }
    void intToLowerHex()
    {
        QFETCH(int, digits);
        QFETCH(quint64, value);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(IntToLowerHex(digits, value)), text);
    }

    void rotationsAndSwaps()
    {
        QCOMPARE(RotL32(0x80000001u, 1), 0x00000003u);
        QCOMPARE(RotR32(0x00000003u, 1), 0x80000001u);
        QCOMPARE(RotL32(0x12345678u, 32), 0x12345678u);
        QCOMPARE(RotR64(0x1ull, 1), 0x8000000000000000ull);
        QCOMPARE(Swap32(0x11223344u), 0x44332211u);
        QCOMPARE(Swap64(0x1122334455667788ull), 0x8877665544332211ull);
    }
};

MOJUE_TEST_MAIN(TestDigestApi)
#include "tst_digestapi.moc"
