// The text file format on whole texts, for tests, benchmarks and fuzz targets:
// what a file of given bytes reads as, and the bytes a text is saved as. The
// module itself reads and writes block by block.
#pragma once

#include "text-file/text-file-format.h"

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

}  // namespace velmo::text_file_tests
