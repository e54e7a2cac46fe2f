// Every digest code: the digest of the whole input equals the digest of the input fed in pieces.
// Input: the first byte picks the piece size (1 to 256 bytes); the rest is the message.
#include "FuzzCommon.h"

#include "digest/CryptoAPI.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t piece = std::size_t(data[0]) + 1;
    const std::string_view message(reinterpret_cast<const char *>(data + 1), size - 1);
    for (std::uint32_t code = 257; code <= 277; ++code) {
        std::string whole;
        FUZZ_CHECK(DigestString(int(code), message, whole) == drOK);
        TDigestRecord record;
        FUZZ_CHECK(DigestInit(&record, code) == drOK);
        for (std::size_t at = 0; at < message.size(); at += piece) {
            const std::size_t n = std::min(piece, message.size() - at);
            FUZZ_CHECK(DigestUpdate(&record, message.data() + at, std::uint32_t(n)) == drOK);
        }
        std::string pieces;
        FUZZ_CHECK(DigestFinal(&record, pieces) == drOK);
        FUZZ_CHECK(pieces == whole);
    }
    return 0;
}
