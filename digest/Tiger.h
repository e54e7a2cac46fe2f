#pragma once
// Tiger (the original form, padding with 0x01). The text prints each of the three 64-bit
// words as a sixteen-digit number; the 128- and 160-bit forms keep the first 32 or 40 digits.
#include <cstddef>
#include <cstdint>
#include <string>

struct TTigerContext {
    std::uint64_t State[3]; // a, b, c
    std::uint64_t BitCount; // bits in the blocks already compressed
    std::uint32_t Index;    // bytes held in Buffer
    std::uint8_t Buffer[64];
};

void TigerInit(TTigerContext &context);
void TigerUpdate(TTigerContext &context, const std::uint8_t *data, std::size_t count, int passes);
std::string TigerFinal(TTigerContext &context, int bits, int passes);
void TigerCompress(const std::uint8_t block[64], std::uint64_t state[3], int passes);
void TigerPass(std::uint64_t &a, std::uint64_t &b, std::uint64_t &c, const std::uint64_t x[8],
               std::uint64_t multiplier);
void TigerRound(std::uint64_t &a, std::uint64_t &b, std::uint64_t &c, std::uint64_t x, std::uint64_t multiplier);
void TigerKeySchedule(std::uint64_t x[8]);
