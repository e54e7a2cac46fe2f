#pragma once
// Small helpers shared by the digest families: hexadecimal text, rotations, byte swaps,
// little-endian word access and the digits of pi that several constant tables are built from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The low `digits` nibbles of `value` as lower-case hexadecimal, most significant digit first.
// Positions above the sixteen nibbles of the value are '0'. `digits` is 1 to 255.
std::string IntToLowerHex(int digits, std::uint64_t value);

// Appends `count` bytes as two lower-case digits each.
void AppendHexBytes(std::string &text, const std::uint8_t *bytes, std::size_t count);

constexpr std::uint32_t RotL32(std::uint32_t x, unsigned n)
{
    n &= 31;
    return n == 0 ? x : (x << n) | (x >> (32 - n));
}

constexpr std::uint32_t RotR32(std::uint32_t x, unsigned n)
{
    n &= 31;
    return n == 0 ? x : (x >> n) | (x << (32 - n));
}

constexpr std::uint64_t RotR64(std::uint64_t x, unsigned n)
{
    n &= 63;
    return n == 0 ? x : (x >> n) | (x << (64 - n));
}

constexpr std::uint32_t Swap32(std::uint32_t x)
{
    return (x >> 24) | ((x >> 8) & 0x0000FF00u) | ((x << 8) & 0x00FF0000u) | (x << 24);
}

constexpr std::uint64_t Swap64(std::uint64_t x)
{
    return (std::uint64_t(Swap32(std::uint32_t(x))) << 32) | Swap32(std::uint32_t(x >> 32));
}

constexpr std::uint32_t LoadLE32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

constexpr std::uint64_t LoadLE64(const std::uint8_t *p)
{
    return std::uint64_t(LoadLE32(p)) | (std::uint64_t(LoadLE32(p + 4)) << 32);
}

constexpr std::uint32_t LoadBE32(const std::uint8_t *p)
{
    return Swap32(LoadLE32(p));
}

constexpr std::uint64_t LoadBE64(const std::uint8_t *p)
{
    return Swap64(LoadLE64(p));
}

constexpr void StoreLE32(std::uint8_t *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

constexpr void StoreLE64(std::uint8_t *p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

constexpr void StoreBE64(std::uint8_t *p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(v >> (56 - 8 * i));
}

// Takes `count` bytes into a block buffer that holds `index` bytes; each time the buffer is full,
// calls `full()` and starts the buffer again.
template <std::size_t BlockSize, typename Index, typename Full>
void FillBlocks(std::uint8_t (&buffer)[BlockSize], Index &index, const std::uint8_t *data, std::uint64_t count,
                Full full)
{
    while (count > 0) {
        const auto take = std::size_t(std::min<std::uint64_t>(count, BlockSize - index));
        std::memcpy(buffer + index, data, take);
        index += Index(take);
        data += take;
        count -= take;
        if (index == BlockSize) {
            full();
            index = 0;
        }
    }
}

// Adds 8 * `bytes` to a 64-bit bit count kept as two 32-bit words, low word first.
constexpr void AddBitCount(std::uint32_t count[2], std::uint64_t bytes)
{
    const auto lowBits = std::uint32_t(bytes << 3);
    count[0] += lowBits;
    if (count[0] < lowBits)
        ++count[1];
    count[1] += std::uint32_t(bytes >> 29);
}

// Word `index` (0 to 135) of the binary fraction of pi: 0 gives 0x243F6A88, 8 gives 0x452821E6.
std::uint32_t PiFractionWord(int index);

// Decimal digit `index` (0 to 999) of pi, starting with the integer part: 3, 1, 4, 1, 5, 9, ...
int PiDecimalDigit(int index);
