// UTF-8 <-> UTF-16 conversions of text pins and host texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gmpi
{

// Appends codePoint (at most U+10FFFF) as one to four bytes. A surrogate code
// point gets the three-byte form.
void appendUtf8(std::string& out, uint32_t codePoint);

// Each UTF-16 code unit on its own: one, two or three bytes. Surrogates are
// written one by one as three-byte sequences. Cannot fail.
std::string utf16ToUtf8(std::u16string_view text);

// Decodes lead bytes for sequences of 1 to 6 bytes (overlong forms accepted).
// A value up to U+FFFF becomes one code unit, so the three-byte form of a lone
// surrogate comes back as that surrogate; a value above U+FFFF becomes a
// surrogate pair. Throws std::range_error("bad conversion") for a stray
// continuation byte, a missing continuation byte, a cut-off sequence or a
// value above U+10FFFF.
std::u16string utf8ToUtf16(std::string_view text);

}  // namespace gmpi
