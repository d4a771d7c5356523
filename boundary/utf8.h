// The one place where text changes encoding: UTF-8 <-> UTF-16 for text pins,
// host texts, file names and the command-line host, and the surrogate
// arithmetic they share.
//
// Two families:
// - the text pins' rules: each UTF-16 code unit on its own (utf16ToUtf8), and
//   a lenient decoder (utf8ToUtf16) that reports malformed input by throwing
//   std::range_error("bad conversion"), which the text pin passes on;
// - forms that never throw for malformed input, for everything else:
//   tryUtf8ToUtf16 answers nullopt, utf8ToUtf16Replacing replaces what it
//   cannot read, readUtf8 reads one character, and utf16ToUtf8JoiningPairs
//   writes real UTF-8 (a surrogate pair as one four-byte sequence); on
//   Windows the same for wchar_t text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gmpi
{

constexpr bool isHighSurrogate(uint32_t unit) noexcept
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool isLowSurrogate(uint32_t unit) noexcept
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

constexpr bool isSurrogate(uint32_t unit) noexcept
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// The code point of a high and a low surrogate (U+10000 to U+10FFFF).
constexpr uint32_t joinSurrogates(uint32_t high, uint32_t low) noexcept
{
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// Appends codePoint (at most U+10FFFF) as one code unit, or above U+FFFF as a
// surrogate pair.
void appendUtf16(std::u16string& out, uint32_t codePoint);

// Appends codePoint (at most U+10FFFF) as one to four bytes. A surrogate code
// point gets the three-byte form.
void appendUtf8(std::string& out, uint32_t codePoint);

// Reads the character that starts at text[pos] and moves pos past it; nullopt
// (pos unchanged) for a stray continuation byte, a missing continuation byte,
// a cut-off sequence or a value above U+10FFFF. Lead bytes of sequences of 1
// to 6 bytes are decoded, overlong forms accepted. pos must be < text.size().
std::optional<uint32_t> readUtf8(std::string_view text, std::size_t& pos) noexcept;

// Each UTF-16 code unit on its own: one, two or three bytes. Surrogates are
// written one by one as three-byte sequences. Cannot fail. The text pins' form.
std::string utf16ToUtf8(std::u16string_view text);

// Real UTF-8: a surrogate pair becomes one four-byte sequence; a lone
// surrogate keeps its three-byte form. Cannot fail.
std::string utf16ToUtf8JoiningPairs(std::u16string_view text);

// Decodes with readUtf8's rules: a value up to U+FFFF becomes one code unit, so
// the three-byte form of a lone surrogate comes back as that surrogate; a value
// above U+FFFF becomes a surrogate pair. nullopt for malformed input.
std::optional<std::u16string> tryUtf8ToUtf16(std::string_view text);

// tryUtf8ToUtf16 for the text pins: throws std::range_error("bad conversion")
// for malformed input.
std::u16string utf8ToUtf16(std::string_view text);

// tryUtf8ToUtf16 that never fails, for text handed to the system or shown to
// a person: each byte that starts no character becomes U+FFFD, and decoding
// goes on after it.
std::u16string utf8ToUtf16Replacing(std::string_view text);

#if defined(_WIN32)
// Windows wide text (UTF-16 in wchar_t), for the system's wide calls:
// utf8ToUtf16Replacing and utf16ToUtf8JoiningPairs over wchar_t.
std::wstring utf8ToWide(std::string_view text);
std::string wideToUtf8(std::wstring_view text);
#endif

}  // namespace gmpi
