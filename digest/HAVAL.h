#pragma once
// HAVAL (version 1) with 3, 4 or 5 passes and an output of 128, 160, 192, 224 or 256 bits.
#include <cstddef>
#include <cstdint>
#include <string>

struct THavalContext {
    std::uint32_t Count[2]; // message bits, low word first
    std::uint32_t Fingerprint[8];
    std::uint8_t Block[128];
};

void HavalInit(THavalContext &context);
// Passes below 3 count as 3 and above 5 as 5.
void HavalUpdate(THavalContext &context, const std::uint8_t *data, std::size_t count, int passes);
void HavalCompress(THavalContext &context, int passes);
void HavalTailor(THavalContext &context, int bits);
std::string HavalFinal(THavalContext &context, int passes, int bits);
