#include "text-file/text-file-format.h"

#include "boundary/utf8.h"

namespace velmo::text_file
{
namespace
{
constexpr unsigned char carriageReturn = 0x0D;
constexpr unsigned char lineFeed = 0x0A;
constexpr unsigned char endOfText = 0x1A;
}  // namespace

bool TextDecoder::decode(std::string_view bytes, std::u16string& text)
{
    if (ended)
        return false;
    const std::size_t start = text.size();
    // One more than the bytes: a CR held from the previous block may be written
    // before them.
    text.resize(start + bytes.size() + 1);
    char16_t* out = text.data() + start;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = in + bytes.size();

    if (pendingCarriageReturn && in != end)
    {
        pendingCarriageReturn = false;
        if (*in == lineFeed)
        {
            *out++ = u'\n';
            ++in;
        }
        else
        {
            *out++ = u'\r';
        }
    }
    while (in != end)
    {
        const unsigned char byte = *in++;
        if (byte == carriageReturn)
        {
            if (in == end)
            {
                pendingCarriageReturn = true;
                break;
            }
            if (*in == lineFeed)
            {
                ++in;
                *out++ = u'\n';
            }
            else
            {
                *out++ = u'\r';
            }
            continue;
        }
        if (byte == endOfText)
        {
            ended = true;
            break;
        }
        *out++ = byte;
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return !ended;
}

void TextDecoder::finish(std::u16string& text)
{
    if (pendingCarriageReturn)
    {
        pendingCarriageReturn = false;
        text.push_back(u'\r');
    }
}

bool TextCounter::count(std::string_view bytes)
{
    if (ended)
        return false;
    if (const std::size_t end = bytes.find(static_cast<char>(endOfText)); end != std::string_view::npos)
    {
        bytes = bytes.substr(0, end);
        ended = true;
    }
    // One unit per byte, but a CR LF pair is one.
    counted += bytes.size();
    for (std::size_t lf = bytes.find(static_cast<char>(lineFeed)); lf != std::string_view::npos;
         lf = bytes.find(static_cast<char>(lineFeed), lf + 1))
        if (lf > 0 ? bytes[lf - 1] == static_cast<char>(carriageReturn) : lastWasCarriageReturn)
            --counted;
    if (!bytes.empty())
        lastWasCarriageReturn = bytes.back() == static_cast<char>(carriageReturn);
    return !ended;
}

std::size_t encodeText(std::u16string_view text, char* out)
{
    char* const begin = out;
    const char16_t* in = text.data();
    const char16_t* const end = in + text.size();
    while (in != end)
    {
        const char16_t unit = *in++;
        if (unit <= 0xFF)
        {
            if (unit == u'\n')
                *out++ = static_cast<char>(carriageReturn);
            *out++ = static_cast<char>(unit);
            continue;
        }
        // No form in this format: one '?' for the character.
        if (gmpi::isHighSurrogate(unit) && in != end && gmpi::isLowSurrogate(*in))
            ++in;
        *out++ = '?';
    }
    return static_cast<std::size_t>(out - begin);
}

}  // namespace velmo::text_file
