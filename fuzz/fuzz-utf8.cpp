// The UTF-8 conversions of text pins: decoding any bytes either succeeds or
// raises the range error, never anything else; every UTF-16 text survives
// encoding and decoding unchanged (surrogates included, one code unit at a time).
#include "boundary/utf8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::u16string> tried = gmpi::tryUtf8ToUtf16(bytes);
    try
    {
        const std::u16string decoded = gmpi::utf8ToUtf16(bytes);
        if (decoded.size() > bytes.size() || tried != decoded)
            std::abort();  // never more code units than bytes; both forms agree
    }
    catch (const std::range_error&)
    {
        if (tried)
            std::abort();
    }

    std::u16string units(size / 2, u'\0');
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * 2);
    const std::string encoded = gmpi::utf16ToUtf8(units);
    if (gmpi::utf8ToUtf16(encoded) != units)
        std::abort();
    // Real UTF-8 decodes back to the same units.
    if (gmpi::tryUtf8ToUtf16(gmpi::utf16ToUtf8JoiningPairs(units)) != units)
        std::abort();
    return 0;
}
