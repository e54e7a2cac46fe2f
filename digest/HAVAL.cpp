#include "digest/HAVAL.h"

#include "digest/CryptoUtils.h"

#include <algorithm>
#include <cstring>

namespace {

int clampPasses(int passes)
{
    return std::clamp(passes, 3, 5);
}

// The Boolean functions, arguments named x6 .. x0 as in the published description.
std::uint32_t f1(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                 std::uint32_t x1, std::uint32_t x0)
{
    return (x1 & (x0 ^ x4)) ^ (x2 & x5) ^ (x3 & x6) ^ x0;
}

std::uint32_t f2(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                 std::uint32_t x1, std::uint32_t x0)
{
    return (x2 & ((x1 & ~x3) ^ (x4 & x5) ^ x6 ^ x0)) ^ (x4 & (x1 ^ x5)) ^ (x3 & x5) ^ x0;
}

std::uint32_t f3(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                 std::uint32_t x1, std::uint32_t x0)
{
    return (x3 & ((x1 & x2) ^ x6 ^ x0)) ^ (x1 & x4) ^ (x2 & x5) ^ x0;
}

std::uint32_t f4(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                 std::uint32_t x1, std::uint32_t x0)
{
    return (x4 & ((x5 & ~x2) ^ (x3 & ~x6) ^ x1 ^ x6 ^ x0)) ^ (x3 & ((x1 & x2) ^ x5 ^ x6)) ^ (x2 & x6) ^ x0;
}

std::uint32_t f5(std::uint32_t x6, std::uint32_t x5, std::uint32_t x4, std::uint32_t x3, std::uint32_t x2,
                 std::uint32_t x1, std::uint32_t x0)
{
    return (x0 & ((x1 & x2 & x3) ^ ~x5)) ^ (x1 & x4) ^ (x2 & x5) ^ (x3 & x6);
}

using BooleanFunction = std::uint32_t (*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                          std::uint32_t, std::uint32_t);
constexpr BooleanFunction Functions[5] = {f1, f2, f3, f4, f5};

// The permutations phi: for the pass count and the pass, which of x6 .. x0 goes into each
// argument of the Boolean function, listed for its arguments x6 .. x0.
constexpr int Phi[3][5][7] = {
    {{1, 0, 3, 5, 6, 2, 4}, {4, 2, 1, 0, 5, 3, 6}, {6, 1, 2, 3, 4, 5, 0}},
    {{2, 6, 1, 4, 5, 3, 0}, {3, 5, 2, 0, 1, 6, 4}, {1, 4, 3, 6, 0, 2, 5}, {6, 4, 0, 5, 2, 1, 3}},
    {{3, 4, 1, 0, 5, 2, 6}, {6, 2, 1, 0, 3, 4, 5}, {2, 6, 0, 4, 3, 1, 5}, {1, 5, 3, 2, 0, 4, 6}, {2, 5, 0, 6, 4, 3, 1}},
};

// The message-word order of each pass.
constexpr int WordOrder[5][32] = {
    {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
     16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
    {5,  14, 26, 18, 11, 28, 7,  16, 0,  23, 20, 22, 1, 10, 4,  8,
     30, 3,  21, 9,  17, 24, 29, 6,  19, 12, 15, 13, 2, 25, 31, 27},
    {19, 9,  4, 20, 28, 17, 8,  22, 29, 14, 25, 12, 24, 30, 16, 26,
     31, 15, 7, 3,  1,  0,  18, 27, 13, 6,  21, 10, 23, 11, 5,  2},
    {24, 4,  0,  14, 2, 7,  28, 23, 26, 6,  30, 20, 18, 25, 19, 3,
     22, 11, 31, 21, 8, 27, 12, 9,  1,  29, 5,  15, 17, 10, 16, 13},
    {27, 3, 21, 26, 17, 11, 20, 29, 19, 0,  12, 7,  13, 8, 31, 10,
     5,  9, 14, 30, 18, 6,  28, 24, 2,  23, 16, 22, 4,  1, 25, 15},
};

const std::uint8_t Padding[128] = {0x01};

} // namespace

void HavalInit(THavalContext &context)
{
    context.Count[0] = 0;
    context.Count[1] = 0;
    for (int i = 0; i < 8; ++i)
        context.Fingerprint[i] = PiFractionWord(i);
}

void HavalCompress(THavalContext &context, int passes)
{
    passes = clampPasses(passes);
    std::uint32_t w[32];
    for (int i = 0; i < 32; ++i)
        w[i] = LoadLE32(context.Block + 4 * i);
    std::uint32_t t[8];
    std::copy(context.Fingerprint, context.Fingerprint + 8, t);

    for (int pass = 0; pass < passes; ++pass) {
        const int *phi = Phi[passes - 3][pass];
        for (int step = 0; step < 32; ++step) {
            // x7 is the register written; x6 .. x0 follow it downwards, wrapping round.
            std::uint32_t x[7];
            for (int j = 0; j < 7; ++j)
                x[j] = t[(j - step) & 7]; // x[j] is x_j
            auto arg = [&](int position) { return x[phi[6 - position]]; };
            const std::uint32_t temp = Functions[pass](arg(6), arg(5), arg(4), arg(3), arg(2), arg(1), arg(0));
            std::uint32_t &x7 = t[(7 - step) & 7];
            const std::uint32_t constant = pass == 0 ? 0 : PiFractionWord(8 + 32 * (pass - 1) + step);
            x7 = RotR32(temp, 7) + RotR32(x7, 11) + w[WordOrder[pass][step]] + constant;
        }
    }
    for (int i = 0; i < 8; ++i)
        context.Fingerprint[i] += t[i];
}

void HavalUpdate(THavalContext &context, const std::uint8_t *data, std::size_t count, int passes)
{
    const std::size_t index = (context.Count[0] >> 3) & 0x7F;
    AddBitCount(context.Count, count);

    if (index + count < 128) {
        if (count > 0)
            std::memcpy(context.Block + index, data, count);
        return;
    }
    const std::size_t fill = 128 - index;
    std::memcpy(context.Block + index, data, fill);
    HavalCompress(context, passes);
    std::size_t i = fill;
    for (; i + 128 <= count; i += 128) {
        std::memcpy(context.Block, data + i, 128);
        HavalCompress(context, passes);
    }
    if (count > i)
        std::memcpy(context.Block, data + i, count - i);
}

void HavalTailor(THavalContext &context, int bits)
{
    std::uint32_t *fp = context.Fingerprint;
    std::uint32_t temp;
    switch (bits) {
    case 128:
        temp = (fp[7] & 0x000000FF) | (fp[6] & 0xFF000000) | (fp[5] & 0x00FF0000) | (fp[4] & 0x0000FF00);
        fp[0] += RotR32(temp, 8);
        temp = (fp[7] & 0x0000FF00) | (fp[6] & 0x000000FF) | (fp[5] & 0xFF000000) | (fp[4] & 0x00FF0000);
        fp[1] += RotR32(temp, 16);
        temp = (fp[7] & 0x00FF0000) | (fp[6] & 0x0000FF00) | (fp[5] & 0x000000FF) | (fp[4] & 0xFF000000);
        fp[2] += RotR32(temp, 24);
        temp = (fp[7] & 0xFF000000) | (fp[6] & 0x00FF0000) | (fp[5] & 0x0000FF00) | (fp[4] & 0x000000FF);
        fp[3] += temp;
        break;
    case 160:
        temp = (fp[7] & 0x3Fu) | (fp[6] & (0x7Fu << 25)) | (fp[5] & (0x3Fu << 19));
        fp[0] += RotR32(temp, 19);
        temp = (fp[7] & (0x3Fu << 6)) | (fp[6] & 0x3Fu) | (fp[5] & (0x7Fu << 25));
        fp[1] += RotR32(temp, 25);
        temp = (fp[7] & (0x7Fu << 12)) | (fp[6] & (0x3Fu << 6)) | (fp[5] & 0x3Fu);
        fp[2] += temp;
        temp = (fp[7] & (0x3Fu << 19)) | (fp[6] & (0x7Fu << 12)) | (fp[5] & (0x3Fu << 6));
        fp[3] += temp >> 6;
        temp = (fp[7] & (0x7Fu << 25)) | (fp[6] & (0x3Fu << 19)) | (fp[5] & (0x7Fu << 12));
        fp[4] += temp >> 12;
        break;
    case 192:
        temp = (fp[7] & 0x1Fu) | (fp[6] & (0x3Fu << 26));
        fp[0] += RotR32(temp, 26);
        temp = (fp[7] & (0x1Fu << 5)) | (fp[6] & 0x1Fu);
        fp[1] += temp;
        temp = (fp[7] & (0x3Fu << 10)) | (fp[6] & (0x1Fu << 5));
        fp[2] += temp >> 5;
        temp = (fp[7] & (0x1Fu << 16)) | (fp[6] & (0x3Fu << 10));
        fp[3] += temp >> 10;
        temp = (fp[7] & (0x1Fu << 21)) | (fp[6] & (0x1Fu << 16));
        fp[4] += temp >> 16;
        temp = (fp[7] & (0x3Fu << 26)) | (fp[6] & (0x1Fu << 21));
        fp[5] += temp >> 21;
        break;
    case 224:
        fp[0] += (fp[7] >> 27) & 0x1F;
        fp[1] += (fp[7] >> 22) & 0x1F;
        fp[2] += (fp[7] >> 18) & 0x0F;
        fp[3] += (fp[7] >> 13) & 0x1F;
        fp[4] += (fp[7] >> 9) & 0x0F;
        fp[5] += (fp[7] >> 4) & 0x1F;
        fp[6] += fp[7] & 0x0F;
        break;
    default:
        break;
    }
}

std::string HavalFinal(THavalContext &context, int passes, int bits)
{
    passes = clampPasses(passes);
    std::uint8_t tail[10];
    tail[0] = std::uint8_t(((bits & 0x3) << 6) | ((passes & 0x7) << 3) | 1);
    tail[1] = std::uint8_t(bits >> 2);
    StoreLE32(tail + 2, context.Count[0]);
    StoreLE32(tail + 6, context.Count[1]);

    const std::size_t index = (context.Count[0] >> 3) & 0x7F;
    const std::size_t pad = index < 118 ? 118 - index : 246 - index;
    HavalUpdate(context, Padding, pad, passes);
    HavalUpdate(context, tail, sizeof tail, passes);
    HavalTailor(context, bits);

    std::uint8_t bytes[32];
    for (int i = 0; i < 8; ++i)
        StoreLE32(bytes + 4 * i, context.Fingerprint[i]);
    std::string text;
    AppendHexBytes(text, bytes, std::size_t(bits / 8));
    return text;
}
