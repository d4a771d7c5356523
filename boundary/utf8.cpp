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
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1]))
            c = joinSurrogates(c, text[++i]);
        appendUtf8(out, c);
    }
    return out;
}

std::optional<std::u16string> tryUtf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        const std::optional<uint32_t> c = readUtf8(text, i);
        if (!c)
            return std::nullopt;
        appendUtf16(out, *c);
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text)
{
    std::optional<std::u16string> out = tryUtf8ToUtf16(text);
    if (!out)
        throw std::range_error("bad conversion");
    return std::move(*out);
}

}  // namespace gmpi
