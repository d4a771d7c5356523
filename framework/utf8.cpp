/*
 * Converts text between UTF-16 and UTF-8, one unit or sequence at a time. Encoding does not pair
 * surrogates, so a pair becomes two three-byte sequences; decoding turns each back into its own
 * unit, which restores the pair. Decoding also takes four-byte forms, and throws at the first
 * malformed byte, so no partial result reaches the caller.
 */
#include "framework/utf8.h"

#include <stdexcept>

namespace gmpi
{
namespace
{
[[noreturn]] void fail()
{
    throw std::range_error("bad conversion");
}
}  // namespace

// Each multi-byte branch puts the highest bits in the lead byte and six bits in each byte after
// it: 0x20AC becomes E2 82 AC.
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

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char16_t unit : text)
        appendUtf8(out, unit);
    return out;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // No sequence yields more units than it has bytes, so this reservation is enough for the whole
    // result.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const unsigned lead = static_cast<unsigned char>(text[i++]);
        if (lead < 0x80)
        {
            out.push_back(static_cast<char16_t>(lead));
            continue;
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
            fail();  // a continuation byte without lead, or 0xFE / 0xFF
        for (int k = 0; k < continuations; ++k)
        {
            if (i >= text.size())
                fail();
            const unsigned next = static_cast<unsigned char>(text[i++]);
            if ((next & 0xC0) != 0x80)
                fail();
            value = (value << 6) | (next & 0x3F);
            // Tested after each byte, since further bits can only make value larger.
            if (value > 0x10FFFF)
                fail();
        }
        if (value <= 0xFFFF)
        {
            out.push_back(static_cast<char16_t>(value));
        }
        else
        {
            // Leaves at most 20 bits, ten for each half: 0x1F600 becomes 0xF600, giving D83D and
            // DE00.
            value -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 | (value >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (value & 0x3FF)));
        }
    }
    return out;
}

}  // namespace gmpi
