// CSV reader: any text, read line by line and field by field, with either delimiter.
#include "FuzzCommon.h"

#include "platform/Errors.h"
#include "store/vrnCsvParser.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray text(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    TvrnCsvParser parser;
    parser.SkipHeader = data[0] & 1;
    parser.SetDelimiterKind(quint8((data[0] >> 1) & 3));
    if (data[0] & 8)
        parser.Delimiter = ';';
    parser.OpenText(text);
    qsizetype lines = 0;
    while (parser.Next()) {
        FUZZ_CHECK(++lines <= text.size() + 1);
        for (int i = 0; i < parser.FieldCount(); ++i)
            parser.Field(i);
        try {
            parser.Field(parser.FieldCount());
            FUZZ_CHECK(false); // a field beyond the line must be refused
        } catch (const EListError &) {
        }
    }
    parser.Close();
    QByteArrayList fields;
    SplitCsvLine(text, fields, parser.Delimiter);
    return 0;
}
