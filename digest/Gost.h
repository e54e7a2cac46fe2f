#pragma once
// GOST R 34.11-94 with the test parameter set of the standard and the starting hash value 0.
// 256-bit values are eight 32-bit words, word 0 least significant, each read from bytes
// least significant byte first.
#include <cstddef>
#include <cstdint>
#include <string>

struct TGostContext {
    std::uint32_t Sum[8];     // control sum
    std::uint32_t Hash[8];    // chaining value
    std::uint32_t Length[8];  // message bits hashed
    std::uint8_t Partial[32]; // the block being collected
    std::uint32_t PartialBytes;
};

void GostInit(TGostContext &context);
void GostUpdate(TGostContext &context, const std::uint8_t *data, std::size_t count);
std::string GostFinal(TGostContext &context);
void GostCompress(TGostContext &context, const std::uint8_t block[32], std::uint32_t bits);
// The step hash function: hash := step(hash, message).
void GostStep(std::uint32_t hash[8], const std::uint32_t message[8]);
// GOST 28147-89 encryption of the 64-bit value (low, high) under a 256-bit key.
void GostEncrypt(const std::uint32_t key[8], std::uint32_t &low, std::uint32_t &high);
void GostAddLength(std::uint32_t length[8], std::uint32_t bits);
