// Differential tests: every code that has an independent implementation on this machine
// (libgcrypt, nettle, OpenSSL, zlib) is compared with it over messages of 0 to 300 bytes,
// fed whole and in random pieces, which crosses every padding boundary of every family.
// HAVAL and RIPEMD-128 have no implementation here; their published and boundary vectors
// are in tst_digestvectors.
#include "TestMain.h"

#include "DigestTestUtil.h"
#include "digest/CryptoAPI.h"

#include <gcrypt.h>
#include <nettle/nettle-meta.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <random>

using namespace DigestTest;

namespace {

std::string hexOf(const QByteArray &bytes)
{
    return bytes.toHex().toStdString();
}

std::string viaGcrypt(int algo, const std::string &m)
{
    QByteArray out(int(gcry_md_get_algo_dlen(algo)), '\0');
    gcry_md_hash_buffer(algo, out.data(), m.data(), m.size());
    return hexOf(out);
}

std::string viaNettle(const nettle_hash &hash, const std::string &m)
{
    std::vector<std::uint8_t> context(hash.context_size);
    QByteArray out(int(hash.digest_size), '\0');
    hash.init(context.data());
    hash.update(context.data(), m.size(), reinterpret_cast<const std::uint8_t *>(m.data()));
    hash.digest(context.data(), hash.digest_size, reinterpret_cast<std::uint8_t *>(out.data()));
    return hexOf(out);
}

std::string viaOpenSsl(const EVP_MD *md, const std::string &m)
{
    QByteArray out(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if (!EVP_Digest(m.data(), m.size(), reinterpret_cast<unsigned char *>(out.data()), &length, md, nullptr))
        return "openssl failed";
    out.resize(int(length));
    return hexOf(out);
}

// The 32-bit value's bytes, least significant first, as the CRC texts print them.
std::string bytesReversed(std::uint32_t value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(value >> (8 * i));
    return hexOf(out);
}

std::string numberText(std::uint32_t value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toStdString();
}

// CRC-32/BZIP2 bit by bit: no library here offers it, so a plain shift-register form checks
// the table-driven one.
std::uint32_t crc32Bzip2Bitwise(const std::string &m)
{
    std::uint32_t reg = 0xFFFFFFFF;
    for (unsigned char c : m) {
        reg ^= std::uint32_t(c) << 24;
        for (int k = 0; k < 8; ++k)
            reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
    }
    return ~reg;
}

std::string oracle(int code, const std::string &m)
{
    const auto *bytes = reinterpret_cast<const Bytef *>(m.data());
    switch (code) {
    case dcMD2:
        return viaNettle(nettle_md2, m);
    case dcMD4:
        return viaGcrypt(GCRY_MD_MD4, m);
    case dcMD5:
        return viaOpenSsl(EVP_md5(), m);
    case dcCRC32Msb:
        return bytesReversed(crc32Bzip2Bitwise(m));
    case dcCRC32Lsb:
        return bytesReversed(std::uint32_t(crc32(crc32(0, nullptr, 0), bytes, uInt(m.size()))));
    case dcAdler32:
        return numberText(std::uint32_t(adler32(adler32(0, nullptr, 0), bytes, uInt(m.size()))));
    case dcGost:
        return viaGcrypt(GCRY_MD_GOSTR3411_94, m);
    case dcSHA1:
        return viaOpenSsl(EVP_sha1(), m);
    case dcSHA256:
        return viaOpenSsl(EVP_sha256(), m);
    case dcSHA384:
        return viaOpenSsl(EVP_sha384(), m);
    case dcSHA512:
        return viaOpenSsl(EVP_sha512(), m);
    case dcTiger128:
        return viaGcrypt(GCRY_MD_TIGER, m).substr(0, 32);
    case dcTiger160:
        return viaGcrypt(GCRY_MD_TIGER, m).substr(0, 40);
    case dcTiger192:
        return viaGcrypt(GCRY_MD_TIGER, m);
    case dcRIPEMD160:
        return viaNettle(nettle_ripemd160, m);
    default:
        return {};
    }
}

} // namespace

class TestDigestOracles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(gcry_check_version(nullptr));
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    }

    void lengthsUpTo300_data()
    {
        QTest::addColumn<int>("code");
        for (int code : {dcMD2, dcMD4, dcMD5, dcCRC32Msb, dcCRC32Lsb, dcAdler32, dcGost, dcSHA1, dcSHA256, dcSHA384,
                         dcSHA512, dcTiger128, dcTiger160, dcTiger192, dcRIPEMD160})
            QTest::addRow("%d", code) << code;
    }
    void lengthsUpTo300()
    {
        QFETCH(int, code);
        std::mt19937 rng{std::uint32_t(code)};
        for (std::size_t length = 0; length <= 300; ++length) {
            const std::string message = pattern(length);
            const std::string expected = oracle(code, message);
            QCOMPARE(digestOf(code, message), expected);
            std::vector<std::size_t> pieces;
            for (std::size_t total = 0; total < length;) {
                pieces.push_back(rng() % 150);
                total += pieces.back();
            }
            QCOMPARE(digestInPieces(code, message, pieces), expected);
        }
    }

    // The GOST code uses the test parameters, not the CryptoPro ones.
    void gostIsNotCryptoPro()
    {
        QCOMPARE(viaGcrypt(GCRY_MD_GOSTR3411_CP, "").substr(0, 8), std::string("981e5f3c"));
        QVERIFY(digestOf(dcGost, "") != viaGcrypt(GCRY_MD_GOSTR3411_CP, ""));
        QVERIFY(digestOf(dcGost, "abc") != viaNettle(nettle_gosthash94cp, "abc"));
        QCOMPARE(digestOf(dcGost, "abc"), viaNettle(nettle_gosthash94, "abc"));
    }

    // The Tiger text is standard Tiger with each 64-bit word's bytes reversed.
    void tigerIsStandardTigerWordByWord()
    {
        for (std::size_t length : {0, 55, 56, 64, 200}) {
            const QByteArray standard =
                QByteArray::fromHex(QByteArray::fromStdString(viaGcrypt(GCRY_MD_TIGER1, pattern(length))));
            QByteArray reordered;
            for (int word = 0; word < 3; ++word)
                for (int i = 7; i >= 0; --i)
                    reordered += standard[word * 8 + i];
            QCOMPARE(digestOf(dcTiger192, pattern(length)), hexOf(reordered));
        }
    }
};

MOJUE_TEST_MAIN(TestDigestOracles)
#include "tst_digestoracles.moc"
