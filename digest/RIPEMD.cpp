#include "digest/RIPEMD.h"

#include "digest/CryptoUtils.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Word orders: the left line takes rho^j in round j, the right line rho^j after pi(i) = 9i + 5.
using Orders = std::array<std::array<int, 16>, 5>;

constexpr Orders makeOrders(bool right)
{
    constexpr int Rho[16] = {7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8};
    Orders orders{};
    for (int i = 0; i < 16; ++i)
        orders[0][std::size_t(i)] = right ? (9 * i + 5) % 16 : i;
    for (std::size_t j = 1; j < 5; ++j)
        for (std::size_t i = 0; i < 16; ++i)
            orders[j][i] = Rho[orders[j - 1][i]];
    return orders;
}

constexpr Orders LeftOrder = makeOrders(false);
constexpr Orders RightOrder = makeOrders(true);

// Rotation amounts by round and by message word; both lines use the same table.
constexpr int Shift[5][16] = {
    {11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8}, {12, 13, 11, 15, 6, 9, 9, 7, 12, 15, 11, 13, 7, 8, 7, 7},
    {13, 15, 14, 11, 7, 7, 6, 8, 13, 14, 13, 12, 5, 5, 6, 9}, {14, 11, 12, 14, 8, 6, 5, 5, 15, 12, 15, 14, 9, 9, 8, 6},
    {15, 12, 13, 13, 9, 5, 8, 6, 14, 11, 12, 11, 8, 6, 5, 5},
};

// The five Boolean functions f1 .. f5.
std::uint32_t f(int n, std::uint32_t x, std::uint32_t y, std::uint32_t z)
{
    switch (n) {
    case 0:
        return x ^ y ^ z;
    case 1:
        return (x & y) | (~x & z);
    case 2:
        return (x | ~y) ^ z;
    case 3:
        return (x & z) | (y & ~z);
    default:
        return x ^ (y | ~z);
    }
}

// Additive constants: the integer parts of 2^30 times the square roots (left) and cube roots
// (right) of 2, 3, 5 and 7.
constexpr std::uint32_t Left128[4] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC};
constexpr std::uint32_t Right128[4] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000};
constexpr std::uint32_t Left160[5] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E};
constexpr std::uint32_t Right160[5] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0x00000000};

} // namespace

void RIPEMD128Compress(std::uint32_t state[4], const std::uint32_t x[16])
{
    std::uint32_t al = state[0], bl = state[1], cl = state[2], dl = state[3];
    std::uint32_t ar = al, br = bl, cr = cl, dr = dl;
    for (int j = 0; j < 64; ++j) {
        const int round = j / 16, i = j % 16;
        const int wl = LeftOrder[std::size_t(round)][std::size_t(i)];
        const int wr = RightOrder[std::size_t(round)][std::size_t(i)];
        std::uint32_t t = RotL32(al + f(round, bl, cl, dl) + x[wl] + Left128[round], unsigned(Shift[round][wl]));
        al = dl;
        dl = cl;
        cl = bl;
        bl = t;
        t = RotL32(ar + f(3 - round, br, cr, dr) + x[wr] + Right128[round], unsigned(Shift[round][wr]));
        ar = dr;
        dr = cr;
        cr = br;
        br = t;
    }
    const std::uint32_t t = state[1] + cl + dr;
    state[1] = state[2] + dl + ar;
    state[2] = state[3] + al + br;
    state[3] = state[0] + bl + cr;
    state[0] = t;
}

void RIPEMD160Compress(std::uint32_t state[5], const std::uint32_t x[16])
{
    std::uint32_t al = state[0], bl = state[1], cl = state[2], dl = state[3], el = state[4];
    std::uint32_t ar = al, br = bl, cr = cl, dr = dl, er = el;
    for (int j = 0; j < 80; ++j) {
        const int round = j / 16, i = j % 16;
        const int wl = LeftOrder[std::size_t(round)][std::size_t(i)];
        const int wr = RightOrder[std::size_t(round)][std::size_t(i)];
        std::uint32_t t = RotL32(al + f(round, bl, cl, dl) + x[wl] + Left160[round], unsigned(Shift[round][wl])) + el;
        al = el;
        el = dl;
        dl = RotL32(cl, 10);
        cl = bl;
        bl = t;
        t = RotL32(ar + f(4 - round, br, cr, dr) + x[wr] + Right160[round], unsigned(Shift[round][wr])) + er;
        ar = er;
        er = dr;
        dr = RotL32(cr, 10);
        cr = br;
        br = t;
    }
    const std::uint32_t t = state[1] + cl + dr;
    state[1] = state[2] + dl + er;
    state[2] = state[3] + el + ar;
    state[3] = state[4] + al + br;
    state[4] = state[0] + bl + cr;
    state[0] = t;
}

void RIPEMD128Init(TRIPEMDContext &context)
{
    context.State[0] = 0x67452301;
    context.State[1] = 0xEFCDAB89;
    context.State[2] = 0x98BADCFE;
    context.State[3] = 0x10325476;
    context.State[4] = 0;
    context.ByteCount = 0;
    context.Index = 0;
}

void RIPEMD160Init(TRIPEMDContext &context)
{
    RIPEMD128Init(context);
    context.State[4] = 0xC3D2E1F0;
}

namespace {

void compressWords(TRIPEMDContext &context, const std::uint32_t x[16], int variant)
{
    if (variant == 160)
        RIPEMD160Compress(context.State, x);
    else
        RIPEMD128Compress(context.State, x);
}

} // namespace

void RIPEMDUpdate(TRIPEMDContext &context, const std::uint8_t *data, std::size_t count, int variant)
{
    FillBlocks(context.Buffer, context.Index, data, count, [&] {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = LoadLE32(context.Buffer + 4 * i);
        compressWords(context, x, variant);
        context.ByteCount += 64;
    });
}

std::string RIPEMDFinal(TRIPEMDContext &context, int variant)
{
    context.ByteCount += context.Index;
    const std::uint64_t total = context.ByteCount;
    std::uint8_t block[64] = {};
    std::memcpy(block, context.Buffer, context.Index);
    block[context.Index] = 0x80;
    std::uint32_t x[16];
    auto load = [&] {
        for (int i = 0; i < 16; ++i)
            x[i] = LoadLE32(block + 4 * i);
    };
    if (context.Index > 55) {
        load();
        compressWords(context, x, variant);
        std::memset(block, 0, sizeof block);
    }
    load();
    x[14] = std::uint32_t(total << 3);
    x[15] = std::uint32_t(total >> 29);
    compressWords(context, x, variant);

    const int words = variant == 160 ? 5 : 4;
    std::string text;
    for (int i = 0; i < words; ++i)
        text += IntToLowerHex(8, Swap32(context.State[i]));
    return text;
}
