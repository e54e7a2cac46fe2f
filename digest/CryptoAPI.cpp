#include "digest/CryptoAPI.h"

#include "digest/Adler.h"
#include "digest/CRC.h"
#include "digest/Gost.h"
#include "digest/HAVAL.h"
#include "digest/MD.h"
#include "digest/RIPEMD.h"
#include "digest/SHA.h"
#include "digest/Tiger.h"
#include "platform/GbkCodec.h"

#include <QString>

#include <algorithm>
#include <limits>
#include <variant>

// The CRC and Adler codes keep their whole state in one 32-bit register.
struct TDigestContext {
    std::variant<TMD2Context, TMDContext, std::uint32_t, TGostContext, THavalContext, TSHA256Context, TSHA512Context,
                 TTigerContext, TRIPEMDContext>
        Family;
};

void TDigestContextDeleter::operator()(TDigestContext *context) const
{
    delete context;
}

namespace {

struct TDigestOperations {
    void (*Init)(TDigestContext &context);
    void (*Update)(TDigestContext &context, const std::uint8_t *data, std::size_t count, int passes);
    std::string (*Final)(TDigestContext &context, int passes);
};

// The family record held by a context; the initialisation creates it.
template <typename Family>
Family &family(TDigestContext &context)
{
    if (!std::holds_alternative<Family>(context.Family))
        context.Family.emplace<Family>();
    return std::get<Family>(context.Family);
}

template <TMDTransform Transform>
constexpr TDigestOperations mdOperations()
{
    return {[](TDigestContext &c) { MDInit(family<TMDContext>(c)); },
            [](TDigestContext &c, const std::uint8_t *d, std::size_t n, int) {
                MDUpdate(family<TMDContext>(c), d, n, Transform);
            },
            [](TDigestContext &c, int) { return MDFinal(family<TMDContext>(c), Transform); }};
}

template <void (*Update)(std::uint32_t &, const std::uint8_t *, std::size_t)>
constexpr TDigestOperations crcOperations()
{
    return {
        [](TDigestContext &c) { CRC32Init(family<std::uint32_t>(c)); },
        [](TDigestContext &c, const std::uint8_t *d, std::size_t n, int) { Update(family<std::uint32_t>(c), d, n); },
        [](TDigestContext &c, int) { return CRC32Final(family<std::uint32_t>(c)); }};
}

template <int Bits>
constexpr TDigestOperations havalOperations()
{
    return {[](TDigestContext &c) { HavalInit(family<THavalContext>(c)); },
            [](TDigestContext &c, const std::uint8_t *d, std::size_t n, int passes) {
                HavalUpdate(family<THavalContext>(c), d, n, passes);
            },
            [](TDigestContext &c, int passes) { return HavalFinal(family<THavalContext>(c), passes, Bits); }};
}

template <void (*Init)(TSHA256Context &), int Variant>
constexpr TDigestOperations sha256Operations()
{
    return {[](TDigestContext &c) { Init(family<TSHA256Context>(c)); },
            [](TDigestContext &c, const std::uint8_t *d, std::size_t n, int) {
                SHA256Update(family<TSHA256Context>(c), d, n, Variant);
            },
            [](TDigestContext &c, int) { return SHA256Final(family<TSHA256Context>(c), Variant); }};
}

template <void (*Init)(TSHA512Context &), int Variant>
constexpr TDigestOperations sha512Operations()
{
    return {[](TDigestContext &c) { Init(family<TSHA512Context>(c)); },
            [](TDigestContext &c, const std::uint8_t *d, std::size_t n, int) {
                SHA512Update(family<TSHA512Context>(c), d, n);
            },
            [](TDigestContext &c, int) { return SHA512Final(family<TSHA512Context>(c), Variant); }};
}

template <int Bits>
constexpr TDigestOperations tigerOperations()
{
    return {[](TDigestContext &c) { TigerInit(family<TTigerContext>(c)); },
            [](TDigestContext &c, const std::uint8_t *d, std::size_t n, int passes) {
                TigerUpdate(family<TTigerContext>(c), d, n, passes);
            },
            [](TDigestContext &c, int passes) { return TigerFinal(family<TTigerContext>(c), Bits, passes); }};
}

template <void (*Init)(TRIPEMDContext &), int Variant>
constexpr TDigestOperations ripemdOperations()
{
    return {[](TDigestContext &c) { Init(family<TRIPEMDContext>(c)); },
            [](TDigestContext &c, const std::uint8_t *d, std::size_t n, int) {
                RIPEMDUpdate(family<TRIPEMDContext>(c), d, n, Variant);
            },
            [](TDigestContext &c, int) { return RIPEMDFinal(family<TRIPEMDContext>(c), Variant); }};
}

// Codes 257 to 277 in order.
constexpr TDigestOperations Dispatch[] = {
    {[](TDigestContext &c) { MD2Init(family<TMD2Context>(c)); },
     [](TDigestContext &c, const std::uint8_t *d, std::size_t n, int) { MD2Update(family<TMD2Context>(c), d, n); },
     [](TDigestContext &c, int) { return MD2Final(family<TMD2Context>(c)); }},
    mdOperations<MD4Transform>(),
    mdOperations<MD5Transform>(),
    crcOperations<CRC32UpdateMsb>(),
    crcOperations<CRC32UpdateLsb>(),
    {[](TDigestContext &c) { Adler32Init(family<std::uint32_t>(c)); },
     [](TDigestContext &c, const std::uint8_t *d, std::size_t n, int) {
         Adler32Update(family<std::uint32_t>(c), d, n);
     },
     [](TDigestContext &c, int) { return Adler32Final(family<std::uint32_t>(c)); }},
    {[](TDigestContext &c) { GostInit(family<TGostContext>(c)); },
     [](TDigestContext &c, const std::uint8_t *d, std::size_t n, int) { GostUpdate(family<TGostContext>(c), d, n); },
     [](TDigestContext &c, int) { return GostFinal(family<TGostContext>(c)); }},
    havalOperations<128>(),
    havalOperations<160>(),
    havalOperations<192>(),
    havalOperations<224>(),
    havalOperations<256>(),
    sha256Operations<SHA1Init, 1>(),
    sha256Operations<SHA256Init, 256>(),
    sha512Operations<SHA384Init, 384>(),
    sha512Operations<SHA512Init, 512>(),
    tigerOperations<128>(),
    tigerOperations<160>(),
    tigerOperations<192>(),
    ripemdOperations<RIPEMD128Init, 128>(),
    ripemdOperations<RIPEMD160Init, 160>(),
};

constexpr std::uint32_t FirstCode = dcMD2;
static_assert(std::size(Dispatch) == dcRIPEMD160 - dcMD2 + 1);

const TDigestOperations *operationsFor(std::uint32_t code)
{
    if (code < FirstCode || code > dcRIPEMD160)
        return nullptr;
    return &Dispatch[code - FirstCode];
}

bool usesPasses(std::uint32_t code)
{
    return code >= dcHaval128 && code <= dcTiger192;
}

} // namespace

int DigestInit(TDigestRecord *record, std::uint32_t code)
{
    if (!record)
        return drNoRecord;
    record->Code = code;
    const TDigestOperations *ops = operationsFor(code);
    if (!ops)
        return drUnknownCode;
    auto context = std::unique_ptr<TDigestContext, TDigestContextDeleter>(new TDigestContext);
    if (usesPasses(code))
        record->Passes = 3;
    ops->Init(*context);
    record->Context = std::move(context); // releases a context still held from before
    return drOK;
}

int DigestUpdate(TDigestRecord *record, const void *data, std::uint32_t length)
{
    if (!record)
        return drNoRecord;
    if (!record->Context)
        return drNoContext;
    const TDigestOperations *ops = operationsFor(record->Code);
    if (!ops)
        return drUnknownCode;
    if (length > 0)
        ops->Update(*record->Context, static_cast<const std::uint8_t *>(data), length, record->Passes);
    return drOK;
}

int DigestFinal(TDigestRecord *record, std::string &text)
{
    if (!record)
        return drNoRecord;
    const TDigestOperations *ops = operationsFor(record->Code);
    if (!ops)
        return drUnknownCode;
    if (!record->Context)
        return drNoContext;
    text = ops->Final(*record->Context, record->Passes);
    record->Context.reset();
    return drOK;
}

int DigestString(int code, std::string_view bytes, std::string &digest)
{
    TDigestRecord record;
    int result = DigestInit(&record, std::uint32_t(code));
    // DigestUpdate takes at most 2^32 - 1 bytes at a time.
    const auto *data = reinterpret_cast<const std::uint8_t *>(bytes.data());
    std::size_t left = bytes.size();
    while (result == drOK) {
        const auto piece = std::uint32_t(std::min<std::size_t>(left, std::numeric_limits<std::uint32_t>::max()));
        result = DigestUpdate(&record, data, piece);
        data += piece;
        left -= piece;
        if (left == 0)
            break;
    }
    if (result == drOK)
        result = DigestFinal(&record, digest);
    return result;
}

int DigestString(int code, const QString &text, QString &digest)
{
    const QByteArray bytes = GbkCodec::encode(text);
    std::string hex;
    const int result = DigestString(code, std::string_view(bytes.constData(), std::size_t(bytes.size())), hex);
    if (result == drOK)
        digest = QString::fromLatin1(hex.data(), qsizetype(hex.size()));
    return result;
}
