#pragma once
// MD2 (RFC 1319), MD4 (RFC 1320) and MD5 (RFC 1321).
#include <cstddef>
#include <cstdint>
#include <string>

struct TMD2Context {
    std::uint8_t X[48]; // running digest, block being filled, block XOR digest
    std::uint8_t Checksum[16];
    std::uint8_t Count; // bytes of the current block taken (0 to 15)
    std::uint8_t Last;  // checksum byte written last
};

void MD2Init(TMD2Context &context);
void MD2AddByte(TMD2Context &context, std::uint8_t b);
void MD2Update(TMD2Context &context, const std::uint8_t *data, std::size_t count);
std::string MD2Final(TMD2Context &context);

// MD4 and MD5 share the context, the update and the final step; the block transform differs.
struct TMDContext {
    std::uint32_t State[4];
    std::uint32_t BitCount[2]; // low word first
    std::uint8_t Buffer[64];
};

using TMDTransform = void (*)(std::uint32_t state[4], const std::uint8_t block[64]);

void MDInit(TMDContext &context);
void MDUpdate(TMDContext &context, const std::uint8_t *data, std::size_t count, TMDTransform transform);
std::string MDFinal(TMDContext &context, TMDTransform transform);
void MD4Transform(std::uint32_t state[4], const std::uint8_t block[64]);
void MD5Transform(std::uint32_t state[4], const std::uint8_t block[64]);
