// The UTF-8 conversions of text pins: decoding any bytes either succeeds or
// raises the range error, never anything else; every UTF-16 text survives
// encoding and decoding unchanged (surrogates included, one code unit at a time).
#include "framework/utf8.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try
    {
        const std::u16string decoded = gmpi::utf8ToUtf16(bytes);
        if (decoded.size() > bytes.size())
            std::abort();  // never more code units than bytes
    }
    catch (const std::range_error&)
    {
    }

    std::u16string units(size / 2, u'\0');
    if (!units.empty())
        std::memcpy(units.data(), data, units.size() * 2);
    const std::string encoded = gmpi::utf16ToUtf8(units);
    if (gmpi::utf8ToUtf16(encoded) != units)
        std::abort();
    return 0;
}
