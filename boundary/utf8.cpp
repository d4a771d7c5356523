/*
 * Converts text one character at a time. Decoding runs readUtf8 into appendUtf16 inside
 * decodeUtf8, and encoding feeds code units or joined pairs to appendUtf8. The public decoders
 * differ only in how they treat malformed input: tryUtf8ToUtf16 gives up, utf8ToUtf16 turns that
 * into an exception, and utf8ToUtf16Replacing carries on. No state survives a call.
 */
#include "boundary/utf8.h"

#include <stdexcept>
#include <utility>

namespace gmpi
{

void appendUtf16(std::u16string& out, uint32_t c)
{
    if (c <= 0xFFFF)
    {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    // Leaves 20 bits, ten for each half: U+1F600 becomes 0xF600, whose upper bits 0x3D give 0xD83D
    // and whose lower bits 0x200 give 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 | (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 | (c & 0x3FF)));
}

void appendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80)
    {
        out.push_back(static_cast<char>(c));
    }
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        // U+20AC splits into 0x2, 0x02 and 0x2C, giving the bytes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::optional<uint32_t> readUtf8(std::string_view text, std::size_t& pos) noexcept
{
    // Reads through a copy, so that pos moves only on success; decodeUtf8 relies on this to skip
    // exactly one byte after a failure.
    std::size_t i = pos;
    const unsigned lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80)
    {
        pos = i;
        return lead;
    }
    int continuations;
    uint32_t value;
    if ((lead & 0xE0) == 0xC0)
        continuations = 1, value = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        continuations = 2, value = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        continuations = 3, value = lead & 0x07;
    else if ((lead & 0xFC) == 0xF8)
        continuations = 4, value = lead & 0x03;
    else if ((lead & 0xFE) == 0xFC)
        continuations = 5, value = lead & 0x01;
    else
        return std::nullopt;  // a continuation byte without lead, or 0xFE / 0xFF
    for (int k = 0; k < continuations; ++k)
    {
        if (i >= text.size())
            return std::nullopt;
        const unsigned next = static_cast<unsigned char>(text[i++]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (next & 0x3F);
        // Further bytes only make the value larger, so it can be refused early. F4 90 80 80 builds
        // 0x4, 0x110, 0x4400, then 0x110000, and fails.
        if (value > 0x10FFFF)
            return std::nullopt;
    }
    pos = i;
    return value;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char16_t unit : text)
        appendUtf8(out, unit);
    return out;
}

std::string utf16ToUtf8JoiningPairs(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        uint32_t c = text[i];
        // The bounds test must precede the read of text[i + 1]. A joined pair uses up its second
        // unit through ++i, so the loop does not write it again.
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1]))
            c = joinSurrogates(c, text[++i]);
        appendUtf8(out, c);
    }
    return out;
}

namespace
{
// Decodes text into out. A byte that starts no character stops the decoding
// (false), or with replace becomes U+FFFD.
bool decodeUtf8(std::u16string& out, std::string_view text, bool replace)
{
    // Enough for the whole result: no sequence yields more UTF-16 units than it has bytes, and a
    // replacement is one unit for one byte.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        std::optional<uint32_t> c = readUtf8(text, i);
        if (!c)
        {
            if (!replace)
                return false;
            c = 0xFFFD;
            // Without this step the loop would never end, as readUtf8 left i in place. E2 82 41
            // gives U+FFFD twice, then "A".
            ++i;
        }
        appendUtf16(out, *c);
    }
    return true;
}
}  // namespace

std::optional<std::u16string> tryUtf8ToUtf16(std::string_view text)
{
    std::u16string out;
    if (!decodeUtf8(out, text, false))
        return std::nullopt;
    return out;
}

std::u16string utf8ToUtf16Replacing(std::string_view text)
{
    std::u16string out;
    decodeUtf8(out, text, true);
    return out;
}

#if defined(_WIN32)
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

std::wstring utf8ToWide(std::string_view text)
{
    const std::u16string units = utf8ToUtf16Replacing(text);
    return std::wstring(units.begin(), units.end());
}

std::string wideToUtf8(std::wstring_view text)
{
    return utf16ToUtf8JoiningPairs(std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}
#endif

std::u16string utf8ToUtf16(std::string_view text)
{
    std::optional<std::u16string> out = tryUtf8ToUtf16(text);
    if (!out)
        throw std::range_error("bad conversion");
    // The explicit move avoids a copy, because *out is not itself a local variable that return
    // would move from.
    return std::move(*out);
}

}  // namespace gmpi
