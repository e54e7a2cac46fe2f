// GBK codec: any bytes decode to text without losing a sequence; any text encodes.
#include "FuzzCommon.h"

#include "platform/GbkCodec.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = GbkCodec::decode(bytes);
    FUZZ_CHECK(bytes.isEmpty() == text.isEmpty()); // nothing vanishes
    FUZZ_CHECK(text.size() <= bytes.size());
    const QByteArray again = GbkCodec::encode(text);
    FUZZ_CHECK(bytes.isEmpty() == again.isEmpty());
    const QString wide = GbkCodec::decodeGb18030(bytes);
    FUZZ_CHECK(bytes.isEmpty() == wide.isEmpty());
    // The bytes read as UTF-16 (lone surrogates included) encode to something, "?" at worst.
    const QString utf16 = QString::fromUtf16(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2));
    FUZZ_CHECK(utf16.isEmpty() == GbkCodec::encode(utf16).isEmpty());
    return 0;
}
