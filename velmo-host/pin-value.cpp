// Pin values in velmo-host's text form and in the boundary encoding: reading
// typed values and quoted texts from script lines, and printing what modules
// send so that it reads back.
#include "velmo-host/pin-value.h"

#include "boundary/utf8.h"
#include "velmo-host/text-concat.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace velmo::host
{
namespace
{
// Turns script text into the bytes a module receives and module bytes back into text.
// encodePinValue trims the text and picks an encoder by pin type; describePinValue checks the size
// first and only then decodes. Texts pass through parseQuotedText on the way in and quoteText on
// the way out, so a change to the escapes or the quoting rules in one must be matched in the
// other. Parse failures come back as an empty optional or false with a message in error, and the
// functions share no state beyond a constant digit table.
constexpr char hexDigits[] = "0123456789ABCDEF";

void appendHexByte(std::string& out, uint8_t byte)
{
    out.push_back(hexDigits[byte >> 4]);
    out.push_back(hexDigits[byte & 0xF]);
}

void appendEscape(std::string& out, uint32_t unit)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(hexDigits[(unit >> shift) & 0xF]);
}

// C0 and C1 control characters, DEL included: never shown as they are.
bool isControl(uint32_t character)
{
    return character < 0x20 || (character >= 0x7F && character < 0xA0);
}

// A control character as an escape: \n, \r, \t, else \uXXXX.
void appendControlEscape(std::string& out, uint32_t character)
{
    switch (character)
    {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: appendEscape(out, character);
    }
}

// Copies the value in the host's own memory order: int 1 gives 01 00 00 00 on a little-endian
// machine. describePinValue copies bytes back the same way, so the two must change together.
std::vector<uint8_t> bytesOf(const void* value, size_t size)
{
    std::vector<uint8_t> bytes(size);
    if (size > 0)  // an empty vector's data() may be null
        std::memcpy(bytes.data(), value, size);
    return bytes;
}

// The value of exactly digits hexadecimal digits at text[at]; nullopt when
// fewer follow.
std::optional<uint32_t> hexValue(std::string_view text, size_t at, size_t digits)
{
    uint32_t value = 0;
    const char* const begin = text.data() + at;
    // The end is clamped to the text, so a cut-off escape is never read past its last byte. The
    // caller must pass at no larger than text.size().
    const char* const end = text.data() + std::min(text.size(), at + digits);
    const auto [stop, ec] = std::from_chars(begin, end, value, 16);
    // from_chars stops at the first character that is no digit, so success alone is not enough:
    // "12G4" parses as 0x12 but stops after two of the four digits and is refused here.
    if (ec != std::errc() || stop != text.data() + at + digits)
        return std::nullopt;
    return value;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // A carriage return is dropped only at the back, where a line with a CR LF ending leaves one.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::string formatFloat(float value)
{
    char buffer[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same float, so
    // 0.1f prints as 0.1. The result has no terminating null, hence the end taken from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}
}  // namespace

namespace
{
// A text between single quotes, as it stands, from text[pos] (the quote).
std::optional<std::u16string> parseLiteralText(std::string_view text, size_t& pos, std::string& error)
{
    const size_t close = text.find('\'', pos + 1);
    if (close == std::string_view::npos)
    {
        error = "unterminated text (missing closing quote ')";
        return std::nullopt;
    }
    // For 'ab' at pos 0 the closing quote is at 3, so two bytes are taken from index 1. pos moves
    // only when the conversion succeeds.
    std::optional<std::u16string> literal = gmpi::tryUtf8ToUtf16(text.substr(pos + 1, close - pos - 1));
    if (!literal)
        error = "text is not valid UTF-8";
    else
        pos = close + 1;
    return literal;
}

// The escape that starts at text[i] (the backslash), appended to out; i moves
// past it. False, with error set, for one that is unknown or cut off.
bool appendEscaped(std::string_view text, size_t& i, std::u16string& out, std::string& error)
{
    if (i + 1 >= text.size())
    {
        error = "unterminated text (missing closing quote)";
        return false;
    }
    const char e = text[i + 1];
    i += 2;
    switch (e)
    {
    case '"': out.push_back(u'"'); return true;
    case '\\': out.push_back(u'\\'); return true;
    case 'n': out.push_back(u'\n'); return true;
    case 'r': out.push_back(u'\r'); return true;
    case 't': out.push_back(u'\t'); return true;
    case 'u':
    case 'U':
    {
        // \uXXXX is one UTF-16 code unit (a lone surrogate too);
        // \UXXXXXXXX any character up to U+10FFFF.
        const size_t digits = e == 'u' ? 4 : 8;
        const std::optional<uint32_t> value = hexValue(text, i, digits);
        // Only \U can exceed the limit, as four digits end at FFFF.
        if (!value || *value > 0x10FFFF)
        {
            error = e == 'u' ? "\\u needs four hexadecimal digits" : "\\U needs eight hexadecimal digits, at most 0010FFFF";
            return false;
        }
        gmpi::appendUtf16(out, *value);
        i += digits;
        return true;
    }
    default:
        // e is a single byte: when a character outside ASCII follows the backslash, only its first
        // byte is shown, in the \xHH form of printableText.
        error = concat("unknown escape \\", printableText(std::string_view(&e, 1)),
                       " (a text between single quotes has no escapes)");
        return false;
    }
}
}  // namespace

std::optional<std::u16string> parseQuotedText(std::string_view text, size_t& pos, std::string& error)
{
    if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
    {
        error = "expected a quoted text";
        return std::nullopt;
    }
    if (text[pos] == '\'')
        return parseLiteralText(text, pos, error);
    std::u16string out;
    // Scans with its own index and writes pos only at the closing quote, so after a failure the
    // caller's pos still stands on the opening quote.
    for (size_t i = pos + 1; i < text.size();)
    {
        if (text[i] == '"')
        {
            pos = i + 1;
            return out;
        }
        if (text[i] == '\\')
        {
            if (!appendEscaped(text, i, out, error))
                return std::nullopt;
            // appendEscaped has already moved i past the whole escape, which is why an escaped
            // quote never reaches the closing-quote test above.
            continue;
        }
        const std::optional<uint32_t> character = gmpi::readUtf8(text, i);
        if (!character)
        {
            error = "text is not valid UTF-8";
            return std::nullopt;
        }
        gmpi::appendUtf16(out, *character);
    }
    error = "unterminated text (missing closing quote)";
    return std::nullopt;
}

namespace
{
// Judges one unit alone, so half of a valid surrogate pair counts too; literalForm must step over
// pairs before asking.
bool needsEscape(char16_t unit)
{
    return isControl(unit) || gmpi::isSurrogate(unit);
}

// Whether the text reads back the same between single quotes and is better
// shown so: it holds a backslash, no single quote and nothing to escape (a
// surrogate pair is fine, a lone surrogate is not).
bool literalForm(std::u16string_view text)
{
    // A text without a backslash gains nothing from single quotes, and one with a single quote
    // would end early: C:\temp is shown as 'C:\temp', while it's is shown as "it's".
    if (text.find(u'\\') == std::u16string_view::npos || text.find(u'\'') != std::u16string_view::npos)
        return false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (gmpi::isHighSurrogate(text[i]) && i + 1 < text.size() && gmpi::isLowSurrogate(text[i + 1]))
            ++i;
        else if (needsEscape(text[i]))
            return false;
    }
    return true;
}
}  // namespace

std::string quoteText(std::u16string_view text)
{
    if (literalForm(text))
    {
        std::string out = "'";
        out += gmpi::utf16ToUtf8JoiningPairs(text);
        out += "'";
        return out;
    }
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i)
    {
        const uint32_t unit = text[i];
        // Only the double quote and the backslash have a meaning between double quotes; a single
        // quote passes through unescaped.
        if (unit == u'"' || unit == u'\\')
        {
            out.push_back('\\');
            out.push_back(static_cast<char>(unit));
        }
        else if (isControl(unit))
        {
            appendControlEscape(out, unit);
        }
        else if (gmpi::isHighSurrogate(unit) && i + 1 < text.size() && gmpi::isLowSurrogate(text[i + 1]))
        {
            gmpi::appendUtf8(out, gmpi::joinSurrogates(unit, text[i + 1]));
            ++i;
        }
        else if (gmpi::isSurrogate(unit))
        {
            appendEscape(out, unit);  // a lone surrogate has no UTF-8 form
        }
        else
        {
            gmpi::appendUtf8(out, unit);
        }
    }
    out += "\"";
    return out;
}

std::string windowsPathWarning(std::string_view literal)
{
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"')
        return {};
    const std::string_view inside = literal.substr(1, literal.size() - 2);
    // Setting bit 0x20 folds upper case to lower, so C: and c: both count as a drive.
    const bool drive = inside.size() >= 3 && ((inside[0] | 0x20) >= 'a' && (inside[0] | 0x20) <= 'z') &&
                       inside[1] == ':' && inside[2] == '\\';
    const bool pathStart = drive || inside.substr(0, 2) == "\\\\" || inside.substr(0, 2) == ".\\" ||
                           inside.substr(0, 3) == "..\\";
    // A single quote inside rules out the suggested single-quoted form, which would end at it.
    if (!pathStart || inside.find('\'') != std::string_view::npos)
        return {};
    std::string controls;
    for (size_t i = 0; i + 1 < inside.size(); ++i)
    {
        if (inside[i] != '\\')
            continue;
        // Takes the character after a backslash together with it, so an escaped backslash is one
        // unit: "C:\\temp" gives no warning, while "C:\temp\new" collects \t and \n.
        const char escaped = inside[++i];
        if (escaped == 't' || escaped == 'n' || escaped == 'r')
            controls += concat(controls.empty() ? "" : " ", "\\", std::string_view(&escaped, 1));
    }
    if (controls.empty())
        return {};
    return concat("the text ", printableText(literal), " reads ", controls,
                  " as control characters; a Windows path is written between single quotes, as it stands: '",
                  printableText(inside), "'");
}

// Backslashes already in the text are left as they are, so the result is meant for messages and
// cannot be read back without ambiguity.
std::string printableText(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();)
    {
        const size_t start = i;
        const std::optional<uint32_t> character = gmpi::readUtf8(utf8, i);
        if (!character)
        {
            out += "\\x";
            // Relies on readUtf8 leaving i in place when it fails: one bad byte is escaped, and
            // decoding resumes at the next.
            appendHexByte(out, static_cast<uint8_t>(utf8[i++]));
        }
        else if (isControl(*character))
            appendControlEscape(out, *character);
        else
            out.append(utf8.substr(start, i - start));
    }
    return out;
}

std::string shownWord(std::string_view utf8)
{
    constexpr size_t shownCharacters = 80;
    // Characters counted by their first bytes (not 10xxxxxx).
    size_t characters = 0;
    size_t cut = utf8.size();
    for (size_t i = 0; i < utf8.size(); ++i)
    {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
            continue;
        // The 81st character sets the cut at its first byte, so no character is split; counting
        // goes on to give the total. A word of exactly 80 characters is shown whole.
        if (characters++ == shownCharacters)
            cut = i;
    }
    if (characters <= shownCharacters)
        return concat("'", printableText(utf8), "'");
    // The cut is made before escaping, so the shown text can be longer than 80 characters once
    // control characters are expanded.
    return concat("'", printableText(utf8.substr(0, cut)), "...' (", std::to_string(characters), " characters)");
}

namespace
{
std::optional<std::vector<uint8_t>> encodeText(std::string_view value, std::string& error)
{
    size_t pos = 0;
    const std::optional<std::u16string> parsed = parseQuotedText(value, pos, error);
    if (!parsed)
        return std::nullopt;
    // The whole value must be one literal: for "a" b the parser stops at 3 of 5 bytes, which is
    // refused.
    if (pos != value.size())
    {
        error = "unexpected text after the closing quote";
        return std::nullopt;
    }
    // Two bytes per UTF-16 unit with neither length nor terminator, so "ab" gives four bytes and
    // an empty text gives none.
    return bytesOf(parsed->data(), parsed->size() * 2);
}

std::optional<std::vector<uint8_t>> encodeInt(std::string_view value, std::string& error)
{
    int32_t number = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    // from_chars accepts a leading minus but no plus, and stops quietly at other characters;
    // comparing end with the end of the text refuses "12x".
    if (value.empty() || ec != std::errc() || end != value.data() + value.size())
    {
        error = ec == std::errc::result_out_of_range ? "int out of the 32-bit range" : "an int is a decimal integer";
        return std::nullopt;
    }
    return bytesOf(&number, 4);
}

std::optional<std::vector<uint8_t>> encodeFloat(std::string_view value, std::string& error)
{
    float number = 0;
    // from_chars does not accept a leading plus, so it is removed first.
    const std::string_view digits = !value.empty() && value.front() == '+' ? value.substr(1) : value;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Out of range is let through here so that a well-formed number such as 1e99 gets its own
    // message below, while 1e99x is reported as malformed.
    if (digits.empty() || end != digits.data() + digits.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
    {
        error = "a float is a decimal number such as 0.5, -2, 1e-3, inf or nan";
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range)
    {
        error = "float out of range";
        return std::nullopt;
    }
    return bytesOf(&number, 4);
}
}  // namespace

std::optional<std::vector<uint8_t>> encodePinValue(PinType type, std::string_view text, std::string& error)
{
    const std::string_view value = trimmed(text);
    switch (type)
    {
    case PinType::Text: return encodeText(value, error);
    case PinType::Bool:
        if (value == "true" || value == "false")
            return std::vector<uint8_t>{static_cast<uint8_t>(value == "true" ? 1 : 0)};
        error = "a bool is true or false";
        return std::nullopt;
    case PinType::Int: return encodeInt(value, error);
    case PinType::Float: return encodeFloat(value, error);
    }
    // Reached only when type holds a value outside the enumerators.
    error = "unknown type";
    return std::nullopt;
}

bool sizeFitsType(PinType type, int32_t size)
{
    switch (type)
    {
    // The sign is tested as well because -2 % 2 is also 0 in C++.
    case PinType::Text: return size >= 0 && size % 2 == 0;
    case PinType::Bool: return size == 1;
    case PinType::Int:
    case PinType::Float: return size == 4;
    }
    return false;
}

std::string hexBytes(const uint8_t* data, size_t size)
{
    std::string out;
    for (size_t i = 0; i < size; ++i)
    {
        if (i > 0)
            out.push_back(' ');
        appendHexByte(out, data[i]);
    }
    return out;
}

std::string describePinValue(PinType type, const uint8_t* data, int32_t size)
{
    // Everything below depends on this check: it makes data[0] and the four-byte copies stay
    // within the size the module gave.
    if (!sizeFitsType(type, size) || (size > 0 && data == nullptr))
    {
        // A negative size would turn huge as size_t, so no bytes are read for it, nor for null
        // data; the message still states the size as received.
        const size_t shown = size > 0 && data != nullptr ? static_cast<size_t>(size) : 0;
        return "bytes [" + hexBytes(data, shown) + "] (size " + std::to_string(size) + ": no " +
               std::string(pinTypeName(type)) + " has it)";
    }
    switch (type)
    {
    case PinType::Text:
    {
        std::u16string text(static_cast<size_t>(size) / 2, u'\0');
        // Copied with memcpy because data need not be aligned for char16_t; the numbers below are
        // copied for the same reason.
        if (!text.empty())
            std::memcpy(text.data(), data, text.size() * 2);
        return quoteText(text);
    }
    case PinType::Bool:
        // A byte above 1 counts as true but is shown with its number, so 2 prints as true (byte 2)
        // and the odd encoding stays visible.
        if (data[0] > 1)
            return "true (byte " + std::to_string(data[0]) + ")";
        return data[0] != 0 ? "true" : "false";
    case PinType::Int:
    {
        int32_t number;
        std::memcpy(&number, data, 4);
        return std::to_string(number);
    }
    case PinType::Float:
    {
        float number;
        std::memcpy(&number, data, 4);
        return formatFloat(number);
    }
    }
    return "?";
}

}  // namespace velmo::host
