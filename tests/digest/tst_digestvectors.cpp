// Published test vectors of every digest family, with the messages at the padding and block
// boundaries of each, printed in this library's text forms.
#include "TestMain.h"

#include "DigestTestUtil.h"
#include "digest/CryptoAPI.h"
#include "digest/HAVAL.h"

using namespace DigestTest;

namespace {

const std::string AlphaNum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const std::string Digits80 = [] {
    std::string s;
    for (int i = 0; i < 8; ++i)
        s += "1234567890";
    return s;
}();
const std::string Alphabet = "abcdefghijklmnopqrstuvwxyz";
const std::string Sha448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string Sha896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
const std::string TigerAlpha = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";

std::string repeated(char c, std::size_t n)
{
    return std::string(n, c);
}

void addVector(const char *name, int code, const std::string &message, const char *expected)
{
    QTest::addRow("%d %s", code, name) << code << QByteArray::fromStdString(message) << QString::fromLatin1(expected);
}

} // namespace

class TestDigestVectors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void vectors_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("expected");

        // RFC 1319, 1320, 1321 test suites.
        const std::pair<const char *, std::string> rfcMessages[] = {{"empty", ""},
                                                                    {"a", "a"},
                                                                    {"abc", "abc"},
                                                                    {"message digest", "message digest"},
                                                                    {"a-z", Alphabet},
                                                                    {"A-Za-z0-9", AlphaNum},
                                                                    {"8x1234567890", Digits80}};
        const char *md2[] = {"8350e5a3e24c153df2275c9f80692773", "32ec01ec4a6dac72c0ab96fb34c0b5d1",
                             "da853b0d3f88d99b30283a69e6ded6bb", "ab4f496bfb2a530b219ff33031fe06b0",
                             "4e8ddff3650292ab5a4108c3aa47940b", "da33def2a42df13975352846c30338cd",
                             "d5976f79d83d3a0dc9806c3c66f3efd8"};
        const char *md4[] = {"31d6cfe0d16ae931b73c59d7e0c089c0", "bde52cb31de33e46245e05fbdbd6fb24",
                             "a448017aaf21d8525fc10ae87aa6729d", "d9130a8164549fe818874806e1c7014b",
                             "d79e1c308aa5bbcdeea8ed63df412da9", "043f8582f241db351ce627e153e7f0e4",
                             "e33b4ddc9c38f2199c3e7b164fcc0536"};
        const char *md5[] = {"d41d8cd98f00b204e9800998ecf8427e", "0cc175b9c0f1b6a831c399e269772661",
                             "900150983cd24fb0d6963f7d28e17f72", "f96b697d7cb7938d525a2f31aaf161d0",
                             "c3fcd3d76192e4007dfb496cca67e13b", "d174ab98d277d9f5a5611c2c9f419d9f",
                             "57edf4a22be3c955ac49da2e2107b67a"};
        for (int i = 0; i < 7; ++i) {
            addVector(rfcMessages[i].first, dcMD2, rfcMessages[i].second, md2[i]);
            addVector(rfcMessages[i].first, dcMD4, rfcMessages[i].second, md4[i]);
            addVector(rfcMessages[i].first, dcMD5, rfcMessages[i].second, md5[i]);
        }
        addVector("a x15", dcMD2, repeated('a', 15), "a1379a1027d0d29af98200799b8d5d8e");
        addVector("a x16", dcMD2, repeated('a', 16), "b437ae50feb09a37c16b4c605cd642da");
        addVector("a x17", dcMD2, repeated('a', 17), "dbf15a5fdfd6f7e9ece27d5e310c58ed");
        addVector("a x55", dcMD5, repeated('a', 55), "ef1772b6dff9a122358552954ad0df65");
        addVector("a x56", dcMD5, repeated('a', 56), "3b0c8ac703f828b04c6c197006d17218");
        addVector("a x63", dcMD5, repeated('a', 63), "b06521f39153d618550606be297466d5");
        addVector("a x64", dcMD5, repeated('a', 64), "014842d480b571495a4a0363793f7367");
        addVector("a x65", dcMD5, repeated('a', 65), "c743a45e0d2e6a95cb859adae0248435");

        // CRC-32 texts print the value's bytes reversed; Adler-32 prints the value.
        const std::string fox = "The quick brown fox jumps over the lazy dog";
        addVector("check", dcCRC32Msb, "123456789", "181989fc");
        addVector("check", dcCRC32Lsb, "123456789", "2639f4cb");
        addVector("check", dcAdler32, "123456789", "091e01de");
        addVector("fox", dcCRC32Msb, fox, "61ee9d45");
        addVector("fox", dcCRC32Lsb, fox, "39a34f41");
        addVector("fox", dcAdler32, fox, "5bdc0fda");
        addVector("5552 x ff", dcAdler32, repeated('\xff', 5552), "f18f9b8c");
        addVector("100000 x ff", dcAdler32, repeated('\xff', 100000), "149a302c");
        addVector("a x1000000", dcAdler32, repeated('a', 1000000), "15d870f9");

        // GOST R 34.11-94, test parameters; word 0 first, least significant byte first.
        addVector("32-byte example", dcGost, "This is message, length=32 bytes",
                  "b1c466d37519b82e8319819ff32595e047a28cb6f83eff1c6916a815a637fffa");
        addVector("50-byte example", dcGost, "Suppose the original message has length = 50 bytes",
                  "471aba57a60a770d3a76130635c1fbea4ef14de51f78b4ae57dd893b62f55208");
        addVector("a", dcGost, "a", "d42c539e367c66e9c88a801f6649349c21871b4344c6a573f849fdce62f314dd");
        addVector("message digest", dcGost, "message digest",
                  "ad4434ecb18f2c99b60cbe59ec3d2469582b65273f48de72db2fde16a4889a4d");
        addVector("U x128 (sum carry)", dcGost, repeated('U', 128),
                  "53a3a3ed25180cef0c1d85a074273e551c25660a87062a52d926a9e8fe5733a4");
        addVector("a x1000000", dcGost, repeated('a', 1000000),
                  "5c00ccc2734cdd3332d3d4749576e3c1a7dbaf0e7ea74e9fa602413c90a129fa");
        addVector("a x31", dcGost, repeated('a', 31),
                  "03840d6348763f11e28e7b1ecc4da0cdf7f898fa555b928ef684c6c5b8f46d9f");
        addVector("a x32", dcGost, repeated('a', 32),
                  "fd1b746d9397e78edd311baef391450434271e02816caa37680d6d7381c79d4e");
        addVector("a x33", dcGost, repeated('a', 33),
                  "715e59cdc8ebde9fdf0fe2a2e811b3bf7f48209a01505e467d2cd2aa2bbb5ecf");
        addVector("a x64", dcGost, repeated('a', 64),
                  "cb722e6ceb621ca0236e5a60a6af4e155df23fbcda9b7a81b78e1dcfb55d8692");

        // HAVAL, 3 passes.
        addVector("a", dcHaval128, "a", "0cd40739683e15f01ca5dbceef4059f1");
        addVector("a", dcHaval160, "a", "4da08f514a7275dbc4cece4a347385983983a830");
        addVector("a", dcHaval192, "a", "b359c8835647f5697472431c142731ff6e2cddcacc4f6e08");
        addVector("a", dcHaval224, "a", "731814ba5605c59b673e4caae4ad28eeb515b3abc2b198336794e17b");
        addVector("a", dcHaval256, "a", "47c838fbb4081d9525a0ff9b1e2c05a98f625714e72db289010374e27db021d8");
        addVector("HAVAL", dcHaval192, "HAVAL", "8da26ddab4317b392b22b638998fe65b0fbe4610d345cf89");
        addVector("0-9", dcHaval224, "0123456789", "ee345c97a58190bf0f38bf7ce890231aa5fcf9862bf8e7bebbf76789");
        addVector("a-z", dcHaval256, Alphabet, "72fad4bde1da8c8332fb60561a780e7f504f21547b98686824fc33fc796afa76");
        addVector("A-Za-z0-9", dcHaval256, AlphaNum,
                  "899397d96489281e9e76d5e65abab751f312e06c06c07c9c1d42abd31bb6a404");
        const std::pair<std::size_t, std::pair<const char *, const char *>> havalBoundary[] = {
            {117,
             {"38171266657f3537d8fd0161de586787", "3973ff8c2014d772f2999001c0a264543d1e1e8a968a5e32f81e37650583f639"}},
            {118,
             {"1065c6b9296279e1286c9b248bcf3208", "712f49ede266ce71c1421c5c90b898d20d96ee712b2c139fc7ff1830919f44f9"}},
            {119,
             {"dec9fa29cfebf302bc06181962c82c88", "0455661f2f02a015d9cf3c411af0509080124a7e628b84ec33e68432e88d7cd2"}},
            {128,
             {"f9974bd9089cadfc82971b5b72073c05", "13faa4d94db48282d58e05b69be23ec24d1bf5c724dfdd7f2a1c17763f3d355f"}},
            {246,
             {"f1a8c24eeb371f7c6ee8ec0b330c8de4", "3649d6351caf3fe2eccb53ee919cf2ee80bd37c038679985a8ab7d8e4a3293f0"}},
        };
        for (const auto &[n, texts] : havalBoundary) {
            const std::string name = "a x" + std::to_string(n);
            addVector(name.c_str(), dcHaval128, repeated('a', n), texts.first);
            addVector(name.c_str(), dcHaval256, repeated('a', n), texts.second);
        }

        // FIPS 180-2.
        addVector("448 bits", dcSHA1, Sha448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
        addVector("448 bits", dcSHA256, Sha448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
        addVector("896 bits", dcSHA384, Sha896,
                  "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039");
        addVector("896 bits", dcSHA512, Sha896,
                  "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
                  "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909");
        addVector("a x1000000", dcSHA1, repeated('a', 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
        addVector("a x1000000", dcSHA256, repeated('a', 1000000),
                  "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
        addVector("a x1000000", dcSHA384, repeated('a', 1000000),
                  "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985");
        addVector("a x1000000", dcSHA512, repeated('a', 1000000),
                  "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
                  "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b");

        // Tiger, each word printed as a number; 273 and 274 cut that text.
        addVector("Tiger", dcTiger192, "Tiger", "9f00f599072300dd276abb38c8eb6dec37790c116f9d2bdf");
        addVector("64 bytes", dcTiger192, TigerAlpha, "87fb2a9083851cf7470d2cf810e6df9eb586445034a5a386");
        addVector("64 bytes =+", dcTiger192, "ABCDEFGHIJKLMNOPQRSTUVWXYZ=abcdefghijklmnopqrstuvwxyz+0123456789",
                  "467db80863ebce488df1cd1261655de957896565975f9197");
        addVector("128 bytes", dcTiger192, TigerAlpha + TigerAlpha, "00b83eb4e53440c576ac6aaee0a7485825fd15e70a59ffe4");
        addVector("a x1000000", dcTiger192, repeated('a', 1000000), "93adbe9c72e2b06de90263d3a7c615d7414b31bcd2e0ceb3");
        addVector("a x55", dcTiger192, repeated('a', 55), "fb9bf37f4f5603ec1af2cd3eabb548a8e3627a9a5471a31e");
        addVector("a x56", dcTiger192, repeated('a', 56), "f70069e991d7fd4510f8863a92c226ecc9160ce545fb679a");
        addVector("a x64", dcTiger192, repeated('a', 64), "ed92eabb13f303756843cc3f5d0ca9dc6eb76f36df577423");
        addVector("Tiger", dcTiger128, "Tiger", "9f00f599072300dd276abb38c8eb6dec");
        addVector("Tiger", dcTiger160, "Tiger", "9f00f599072300dd276abb38c8eb6dec37790c11");

        // The RIPEMD test messages.
        const std::pair<const char *, std::string> ripemdMessages[] = {{"empty", ""},
                                                                       {"a", "a"},
                                                                       {"abc", "abc"},
                                                                       {"message digest", "message digest"},
                                                                       {"a-z", Alphabet},
                                                                       {"448 bits", Sha448},
                                                                       {"A-Za-z0-9", AlphaNum},
                                                                       {"8x1234567890", Digits80},
                                                                       {"a x1000000", repeated('a', 1000000)}};
        const char *rmd128[] = {
            "cdf26213a150dc3ecb610f18f6b38b46", "86be7afa339d0fc7cfc785e72f578d33", "c14a12199c66e4ba84636b0f69144c77",
            "9e327b3d6e523062afc1132d7df9d1b8", "fd2aa607f71dc8f510714922b371834e", "a1aa0689d0fafa2ddc22e88b49133a06",
            "d1e959eb179c911faea4624c60c5c702", "3f45ef194732c2dbb2c4a2c769795fa3", "4a7f5723f954eba1216c9d8f6320431f"};
        const char *rmd160[] = {"9c1185a5c5e9fc54612808977ee8f548b2258d31", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe",
                                "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc", "5d0689ef49d2fae572b881b123a85ffa21595f36",
                                "f71c27109c692c1b56bbdceb5b9d2865b3708dbc", "12a053384a9c0c88e405a06c27dcf49ada62eb2b",
                                "b0e20b6e3116640286ed3a87a5713079b21f5189", "9b752e45573d4b39f4dbd3323cab82bf63326bfb",
                                "52783243c1697bdbe16d37f97f68f08325dc1528"};
        for (int i = 0; i < 9; ++i) {
            addVector(ripemdMessages[i].first, dcRIPEMD128, ripemdMessages[i].second, rmd128[i]);
            addVector(ripemdMessages[i].first, dcRIPEMD160, ripemdMessages[i].second, rmd160[i]);
        }
        addVector("a x55", dcRIPEMD128, repeated('a', 55), "418486955c126b27903aa01fef5d5d15");
        addVector("a x56", dcRIPEMD128, repeated('a', 56), "6356ebd92cd62ee084789c6ec8eb3de3");
        addVector("a x64", dcRIPEMD128, repeated('a', 64), "680716ac638f0d601982c696d37e5e56");
    }
    void vectors()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, message);
        QFETCH(QString, expected);
        const std::string bytes = message.toStdString();
        QCOMPARE(QString::fromStdString(digestOf(code, bytes)), expected);
        QCOMPARE(QString::fromStdString(digestInPieces(code, bytes, {1, 31, 33, 63, 64, 65, 127, 129})), expected);
    }

    // The usual renderings of these digests differ; the library keeps its own forms.
    void unusualTextFormsStay()
    {
        QVERIFY(digestOf(dcCRC32Lsb, "123456789") != "cbf43926");
        QVERIFY(digestOf(dcTiger128, "") != "3293ac630c13f0245f92bbb1766e1616");
        QVERIFY(digestOf(dcGost, "This is message, length=32 bytes").substr(0, 8) != "faff37a6");
    }

    // Pass counts the front end never asks for: 4 and 5, and values brought into 3 to 5.
    void havalPasses_data()
    {
        QTest::addColumn<int>("passes");
        QTest::addColumn<QString>("expected");
        const QString three = QStringLiteral("47c838fbb4081d9525a0ff9b1e2c05a98f625714e72db289010374e27db021d8");
        const QString four = QStringLiteral("e686d2394a49b44d306ece295cf9021553221db132b36cc0ff5b593d39295899");
        const QString five = QStringLiteral("de8fd5ee72a5e4265af0a756f4e1a1f65c9b2b2f47cf17ecf0d1b88679a3e22f");
        QTest::newRow("1 as 3") << 1 << three;
        QTest::newRow("3") << 3 << three;
        QTest::newRow("4") << 4 << four;
        QTest::newRow("5") << 5 << five;
        QTest::newRow("9 as 5") << 9 << five;
    }
    void havalPasses()
    {
        QFETCH(int, passes);
        QFETCH(QString, expected);
        THavalContext context;
        HavalInit(context);
        const std::uint8_t a = 'a';
        HavalUpdate(context, &a, 1, passes);
        QCOMPARE(QString::fromStdString(HavalFinal(context, passes, 256)), expected);
    }
};

MOJUE_TEST_MAIN(TestDigestVectors)
#include "tst_digestvectors.moc"
