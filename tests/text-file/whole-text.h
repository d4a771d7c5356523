// The text file format on whole texts, for tests, benchmarks and fuzz targets:
// what a file of given bytes reads as, and the bytes a text is saved as. The
// module itself reads and writes block by block.
#pragma once

#include "boundary/utf8.h"
#include "text-file/text-file-format.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace velmo::text_file_tests
{

// The text of a file holding bytes: one TextDecoder block, then its finish.
inline std::u16string decodeText(std::string_view bytes)
{
    std::u16string text;
    velmo::text_file::TextDecoder decoder;
    decoder.decode(bytes, text);
    decoder.finish(text);
    return text;
}

// The bytes of a file saved from text: encodeText over the whole text.
inline std::string encodeText(std::u16string_view text)
{
    std::string bytes(2 * text.size(), '\0');
    bytes.resize(velmo::text_file::encodeText(text, bytes.data()));
    return bytes;
}

// The bytes of text by the format's rule, one unit at a time: what the
// encoder's runs are checked against.
inline std::string encodedUnitByUnit(std::u16string_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == u'\n')
            bytes += "\r\n";
        else if (text[i] <= 0xFF)
            bytes.push_back(static_cast<char>(text[i]));
        else
        {
            if (gmpi::isHighSurrogate(text[i]) && i + 1 < text.size() && gmpi::isLowSurrogate(text[i + 1]))
                ++i;
            bytes.push_back('?');
        }
    }
    return bytes;
}

}  // namespace velmo::text_file_tests
