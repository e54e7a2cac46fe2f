#include "digest/Gost.h"

#include "digest/CryptoUtils.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// The test parameter set: K1 acts on bits 0-3 of the round value, K8 on bits 28-31.
constexpr std::uint8_t SBox[8][16] = {
    {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3}, {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
    {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11}, {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
    {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2}, {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
    {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12}, {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
};

// Table k substitutes byte k of the round value and applies the rotation left by 11.
using RoundTables = std::array<std::array<std::uint32_t, 256>, 4>;

constexpr RoundTables makeRoundTables()
{
    RoundTables t{};
    for (unsigned k = 0; k < 4; ++k)
        for (unsigned x = 0; x < 256; ++x) {
            const std::uint32_t sub = std::uint32_t(SBox[2 * k + 1][x >> 4]) << 4 | SBox[2 * k][x & 15];
            t[k][x] = RotL32(sub << (8 * k), 11);
        }
    return t;
}

constexpr RoundTables Tables = makeRoundTables();

constexpr std::uint32_t roundFunction(std::uint32_t v)
{
    return Tables[0][v & 0xFF] ^ Tables[1][(v >> 8) & 0xFF] ^ Tables[2][(v >> 16) & 0xFF] ^ Tables[3][v >> 24];
}

// C3 of the key generation; C2 and C4 are zero.
constexpr std::uint32_t C3[8] = {0xff00ff00, 0xff00ff00, 0x00ff00ff, 0x00ff00ff,
                                 0x00ffff00, 0xff0000ff, 0x000000ff, 0xff00ffff};

using Words = std::array<std::uint32_t, 8>;

// A: the 64-bit parts (y4, y3, y2, y1) become (y1 ^ y2, y4, y3, y2).
Words transformA(const Words &y)
{
    return {y[2], y[3], y[4], y[5], y[6], y[7], y[0] ^ y[2], y[1] ^ y[3]};
}

// P: byte i + 4k of the key is byte 8i + k of the input (i 0..3, k 0..7).
Words transformP(const Words &y)
{
    std::uint8_t in[32], out[32];
    for (int i = 0; i < 8; ++i)
        StoreLE32(in + 4 * i, y[std::size_t(i)]);
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 8; ++k)
            out[i + 4 * k] = in[8 * i + k];
    Words key{};
    for (int i = 0; i < 8; ++i)
        key[std::size_t(i)] = LoadLE32(out + 4 * i);
    return key;
}

// psi on sixteen 16-bit parts, part 0 least significant: shift down by one part, the new top
// part being the XOR of parts 0, 1, 2, 3, 12 and 15.
void psi(std::uint16_t y[16], int times)
{
    for (int n = 0; n < times; ++n) {
        const std::uint16_t top = std::uint16_t(y[0] ^ y[1] ^ y[2] ^ y[3] ^ y[12] ^ y[15]);
        std::memmove(y, y + 1, 15 * sizeof y[0]);
        y[15] = top;
    }
}

void toParts(const Words &w, std::uint16_t y[16])
{
    for (int i = 0; i < 8; ++i) {
        y[2 * i] = std::uint16_t(w[std::size_t(i)]);
        y[2 * i + 1] = std::uint16_t(w[std::size_t(i)] >> 16);
    }
}

Words fromParts(const std::uint16_t y[16])
{
    Words w{};
    for (int i = 0; i < 8; ++i)
        w[std::size_t(i)] = std::uint32_t(y[2 * i]) | (std::uint32_t(y[2 * i + 1]) << 16);
    return w;
}

Words xorWords(const Words &a, const Words &b)
{
    Words r{};
    for (std::size_t i = 0; i < 8; ++i)
        r[i] = a[i] ^ b[i];
    return r;
}

} // namespace

void GostEncrypt(const std::uint32_t key[8], std::uint32_t &low, std::uint32_t &high)
{
    std::uint32_t r = low, l = high;
    for (int round = 0; round < 32; round += 2) {
        const int k1 = round < 24 ? round % 8 : 7 - round % 8;
        const int k2 = round < 24 ? (round + 1) % 8 : 7 - (round + 1) % 8;
        l ^= roundFunction(r + key[k1]);
        r ^= roundFunction(l + key[k2]);
    }
    low = l;
    high = r;
}

void GostStep(std::uint32_t hash[8], const std::uint32_t message[8])
{
    Words h{}, m{};
    std::copy(hash, hash + 8, h.begin());
    std::copy(message, message + 8, m.begin());

    // The four keys.
    Words keys[4];
    Words u = h, v = m;
    keys[0] = transformP(xorWords(u, v));
    for (int j = 1; j < 4; ++j) {
        u = transformA(u);
        if (j == 2)
            u = xorWords(u, Words{C3[0], C3[1], C3[2], C3[3], C3[4], C3[5], C3[6], C3[7]});
        v = transformA(transformA(v));
        keys[j] = transformP(xorWords(u, v));
    }

    // Each 64-bit part of H encrypted under its key.
    Words s = h;
    for (int i = 0; i < 4; ++i)
        GostEncrypt(keys[i].data(), s[std::size_t(2 * i)], s[std::size_t(2 * i + 1)]);

    // psi^61(H ^ psi(M ^ psi^12(S)))
    std::uint16_t y[16], part[16];
    toParts(s, y);
    psi(y, 12);
    toParts(m, part);
    for (int i = 0; i < 16; ++i)
        y[i] ^= part[i];
    psi(y, 1);
    toParts(h, part);
    for (int i = 0; i < 16; ++i)
        y[i] ^= part[i];
    psi(y, 61);
    const Words out = fromParts(y);
    std::copy(out.begin(), out.end(), hash);
}

void GostAddLength(std::uint32_t length[8], std::uint32_t bits)
{
    std::uint64_t carry = bits;
    for (int i = 0; i < 8 && carry != 0; ++i) {
        carry += length[i];
        length[i] = std::uint32_t(carry);
        carry >>= 32;
    }
}

void GostInit(TGostContext &context)
{
    std::memset(&context, 0, sizeof context);
}

void GostCompress(TGostContext &context, const std::uint8_t block[32], std::uint32_t bits)
{
    std::uint32_t m[8];
    std::uint64_t carry = 0;
    for (int i = 0; i < 8; ++i) {
        m[i] = LoadLE32(block + 4 * i);
        carry += std::uint64_t(context.Sum[i]) + m[i];
        context.Sum[i] = std::uint32_t(carry);
        carry >>= 32;
    }
    GostStep(context.Hash, m);
    GostAddLength(context.Length, bits);
}

void GostUpdate(TGostContext &context, const std::uint8_t *data, std::size_t count)
{
    const std::size_t take = std::min<std::size_t>(32 - context.PartialBytes, count);
    if (take > 0)
        std::memcpy(context.Partial + context.PartialBytes, data, take);
    context.PartialBytes += std::uint32_t(take);
    if (context.PartialBytes < 32)
        return;
    GostCompress(context, context.Partial, 256);
    std::size_t i = take;
    for (; count - i > 32; i += 32)
        GostCompress(context, data + i, 256);
    if (count > i)
        std::memcpy(context.Partial, data + i, count - i);
    context.PartialBytes = std::uint32_t(count - i);
}

std::string GostFinal(TGostContext &context)
{
    if (context.PartialBytes != 0) {
        std::memset(context.Partial + context.PartialBytes, 0, 32 - context.PartialBytes);
        GostCompress(context, context.Partial, 8 * context.PartialBytes);
    }
    GostStep(context.Hash, context.Length);
    GostStep(context.Hash, context.Sum);
    std::uint8_t bytes[32];
    for (int i = 0; i < 8; ++i)
        StoreLE32(bytes + 4 * i, context.Hash[i]);
    std::string text;
    AppendHexBytes(text, bytes, 32);
    return text;
}
