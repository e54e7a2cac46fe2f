#include "digest/SHA.h"

#include "digest/CryptoUtils.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The SHA-2 constants are the first 32 or 64 bits of the fractional parts of the square roots
// (initial values) and cube roots (round constants) of the first primes. They are derived here
// with exact integer arithmetic: floor(root(p) * 2^64) is the integer k-th root of p * 2^(64k),
// found bit by bit.
class Wide {
public:
    static constexpr int Words = 8; // 256 bits: enough for 409 * 2^192

    explicit Wide(std::uint64_t v = 0)
    {
        m_w[0] = std::uint32_t(v);
        m_w[1] = std::uint32_t(v >> 32);
    }

    void setBit(int bit) { m_w[bit / 32] |= 1u << (bit % 32); }
    std::uint64_t low64() const { return std::uint64_t(m_w[0]) | (std::uint64_t(m_w[1]) << 32); }

    Wide shiftedLeftWords(int words) const
    {
        Wide r;
        for (int i = Words - 1; i >= words; --i)
            r.m_w[i] = m_w[i - words];
        return r;
    }

    Wide times(const Wide &o) const
    {
        Wide r;
        for (int i = 0; i < Words; ++i) {
            std::uint64_t carry = 0;
            for (int j = 0; i + j < Words; ++j) {
                const std::uint64_t cur = std::uint64_t(m_w[i]) * o.m_w[j] + r.m_w[i + j] + carry;
                r.m_w[i + j] = std::uint32_t(cur);
                carry = cur >> 32;
            }
        }
        return r;
    }

    bool lessOrEqual(const Wide &o) const
    {
        for (int i = Words - 1; i >= 0; --i)
            if (m_w[i] != o.m_w[i])
                return m_w[i] < o.m_w[i];
        return true;
    }

private:
    std::uint32_t m_w[Words] = {};
};

// The first 64 fractional bits of the k-th root (k is 2 or 3) of p (below 512).
std::uint64_t rootFraction(std::uint64_t p, int k)
{
    const Wide target = Wide(p).shiftedLeftWords(2 * k);
    Wide root;
    for (int bit = 64 + 9; bit >= 0; --bit) {
        Wide candidate = root;
        candidate.setBit(bit);
        Wide power = candidate;
        for (int i = 1; i < k; ++i)
            power = power.times(candidate);
        if (power.lessOrEqual(target))
            root = candidate;
    }
    return root.low64();
}

constexpr std::array<std::uint64_t, 80> firstPrimes()
{
    std::array<std::uint64_t, 80> primes{};
    std::size_t found = 0;
    for (std::uint64_t n = 2; found < primes.size(); ++n) {
        bool prime = true;
        for (std::uint64_t d = 2; d * d <= n; ++d)
            if (n % d == 0)
                prime = false;
        if (prime)
            primes[found++] = n;
    }
    return primes;
}

constexpr auto Primes = firstPrimes();

struct Sha2Constants {
    std::uint32_t K256[64];
    std::uint32_t H256[8];
    std::uint64_t K512[80];
    std::uint64_t H512[8];
    std::uint64_t H384[8];
};

const Sha2Constants &sha2()
{
    static const Sha2Constants constants = [] {
        Sha2Constants c{};
        for (int i = 0; i < 80; ++i) {
            c.K512[i] = rootFraction(Primes[std::size_t(i)], 3);
            if (i < 64)
                c.K256[i] = std::uint32_t(c.K512[i] >> 32);
        }
        for (int i = 0; i < 8; ++i) {
            c.H512[i] = rootFraction(Primes[std::size_t(i)], 2);
            c.H256[i] = std::uint32_t(c.H512[i] >> 32);
            c.H384[i] = rootFraction(Primes[std::size_t(i + 8)], 2);
        }
        return c;
    }();
    return constants;
}

} // namespace

void SHA1Init(TSHA256Context &context)
{
    static constexpr std::uint32_t Initial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::memset(context.State, 0, sizeof context.State);
    std::memcpy(context.State, Initial, sizeof Initial);
    context.BitCount = 0;
    context.Index = 0;
}

void SHA256Init(TSHA256Context &context)
{
    std::memcpy(context.State, sha2().H256, sizeof context.State);
    context.BitCount = 0;
    context.Index = 0;
}

void SHA384Init(TSHA512Context &context)
{
    std::memcpy(context.State, sha2().H384, sizeof context.State);
    context.BitCount = 0;
    context.Index = 0;
}

void SHA512Init(TSHA512Context &context)
{
    std::memcpy(context.State, sha2().H512, sizeof context.State);
    context.BitCount = 0;
    context.Index = 0;
}

void SHA1Transform(TSHA256Context &context)
{
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = LoadBE32(context.Buffer + 4 * t);
    for (int t = 16; t < 80; ++t)
        w[t] = RotL32(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = context.State[0], b = context.State[1], c = context.State[2], d = context.State[3],
                  e = context.State[4];
    for (int t = 0; t < 80; ++t) {
        std::uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const std::uint32_t temp = RotL32(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = RotL32(b, 30);
        b = a;
        a = temp;
    }
    context.State[0] += a;
    context.State[1] += b;
    context.State[2] += c;
    context.State[3] += d;
    context.State[4] += e;
}

void SHA256Transform(TSHA256Context &context)
{
    const auto &k = sha2().K256;
    std::uint32_t w[64];
    for (int t = 0; t < 16; ++t)
        w[t] = LoadBE32(context.Buffer + 4 * t);
    for (int t = 16; t < 64; ++t) {
        const std::uint32_t s0 = RotR32(w[t - 15], 7) ^ RotR32(w[t - 15], 18) ^ (w[t - 15] >> 3);
        const std::uint32_t s1 = RotR32(w[t - 2], 17) ^ RotR32(w[t - 2], 19) ^ (w[t - 2] >> 10);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint32_t v[8];
    std::memcpy(v, context.State, sizeof v);
    for (int t = 0; t < 64; ++t) {
        const std::uint32_t e = v[4], a = v[0];
        const std::uint32_t t1 =
            v[7] + (RotR32(e, 6) ^ RotR32(e, 11) ^ RotR32(e, 25)) + ((e & v[5]) ^ (~e & v[6])) + k[t] + w[t];
        const std::uint32_t t2 =
            (RotR32(a, 2) ^ RotR32(a, 13) ^ RotR32(a, 22)) + ((a & v[1]) ^ (a & v[2]) ^ (v[1] & v[2]));
        std::memmove(v + 1, v, 7 * sizeof v[0]);
        v[4] += t1;
        v[0] = t1 + t2;
    }
    for (int i = 0; i < 8; ++i)
        context.State[i] += v[i];
}

void SHA512Transform(TSHA512Context &context)
{
    const auto &k = sha2().K512;
    std::uint64_t w[80];
    for (int t = 0; t < 16; ++t)
        w[t] = LoadBE64(context.Buffer + 8 * t);
    for (int t = 16; t < 80; ++t) {
        const std::uint64_t s0 = RotR64(w[t - 15], 1) ^ RotR64(w[t - 15], 8) ^ (w[t - 15] >> 7);
        const std::uint64_t s1 = RotR64(w[t - 2], 19) ^ RotR64(w[t - 2], 61) ^ (w[t - 2] >> 6);
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }
    std::uint64_t v[8];
    std::memcpy(v, context.State, sizeof v);
    for (int t = 0; t < 80; ++t) {
        const std::uint64_t e = v[4], a = v[0];
        const std::uint64_t t1 =
            v[7] + (RotR64(e, 14) ^ RotR64(e, 18) ^ RotR64(e, 41)) + ((e & v[5]) ^ (~e & v[6])) + k[t] + w[t];
        const std::uint64_t t2 =
            (RotR64(a, 28) ^ RotR64(a, 34) ^ RotR64(a, 39)) + ((a & v[1]) ^ (a & v[2]) ^ (v[1] & v[2]));
        std::memmove(v + 1, v, 7 * sizeof v[0]);
        v[4] += t1;
        v[0] = t1 + t2;
    }
    for (int i = 0; i < 8; ++i)
        context.State[i] += v[i];
}

namespace {

// Appends 0x80, zeros and the big-endian bit count in the last 8 bytes of the block.
template <typename Context, typename Transform>
void pad(Context &context, Transform transform)
{
    constexpr std::uint64_t BlockSize = sizeof context.Buffer;
    constexpr std::uint64_t LengthAt = BlockSize - 8;
    context.BitCount += 8 * context.Index;
    context.Buffer[context.Index++] = 0x80;
    // The length field of SHA-384/512 is 128 bits; its high half is always zero here.
    const std::uint64_t lengthStart = BlockSize == 128 ? 112 : 56;
    if (context.Index > lengthStart) {
        std::memset(context.Buffer + context.Index, 0, std::size_t(BlockSize - context.Index));
        transform(context);
        context.Index = 0;
    }
    std::memset(context.Buffer + context.Index, 0, std::size_t(LengthAt - context.Index));
    StoreBE64(context.Buffer + LengthAt, context.BitCount);
    transform(context);
}

} // namespace

void SHA256Update(TSHA256Context &context, const std::uint8_t *data, std::uint64_t count, int variant)
{
    const auto transform = variant == 256 ? SHA256Transform : SHA1Transform;
    FillBlocks(context.Buffer, context.Index, data, count, [&] {
        transform(context);
        context.BitCount += 512;
    });
}

std::string SHA256Final(TSHA256Context &context, int variant)
{
    pad(context, variant == 256 ? SHA256Transform : SHA1Transform);
    const int words = variant == 256 ? 8 : 5;
    std::string text;
    for (int i = 0; i < words; ++i)
        text += IntToLowerHex(8, context.State[i]);
    return text;
}

void SHA512Update(TSHA512Context &context, const std::uint8_t *data, std::uint64_t count)
{
    FillBlocks(context.Buffer, context.Index, data, count, [&] {
        SHA512Transform(context);
        context.BitCount += 1024;
    });
}

std::string SHA512Final(TSHA512Context &context, int variant)
{
    pad(context, SHA512Transform);
    const int words = variant == 384 ? 6 : 8;
    std::string text;
    for (int i = 0; i < words; ++i)
        text += IntToLowerHex(16, context.State[i]);
    return text;
}
