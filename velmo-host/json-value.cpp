// velmo-host's JSON reader (json-value.h): a recursive descent over UTF-8
// text, with a depth limit, into JsonValue trees.
#include "velmo-host/json-value.h"

#include "boundary/utf8.h"

#include <charconv>
#include <cstdint>
#include <stdexcept>

namespace velmo::host
{

// Looks up members in a parsed tree and builds such trees from text. parseJson makes one
// JsonParser per call, whose parseValue picks a branch by the next character; parseObject and
// parseArray call it again for what they contain. These methods share the read position pos, which
// only moves forward, and each branch for an object, array or string expects it on the opening
// character, seen but not yet consumed. Every syntax error goes through fail, which throws, so
// half-built values are dropped and parseJson returns nullopt.
const JsonValue* JsonValue::find(std::string_view name) const
{
    // Without this test asObject() would throw std::bad_variant_access on any other kind.
    if (!isObject())
        return nullptr;
    const JsonObject& object = asObject();
    // The map's std::less<> lets it compare a string_view directly, without building a
    // std::string. The returned pointer leads into the map, which copies of this JsonValue share.
    auto found = object.find(name);
    return found == object.end() ? nullptr : &found->second;
}

namespace
{
// Bounds the recursion and so the stack it takes. The outermost value has depth 0: a value inside
// 64 containers is still read, one inside 65 is refused.
constexpr int maxDepth = 64;

// Where and why the text is not JSON; it stops at parseJson.
class JsonError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class JsonParser
{
public:
    explicit JsonParser(std::string_view text) : text(text) {}

    JsonValue parseDocument()
    {
        JsonValue value = parseValue(0);
        skipSpace();
        // Without this test "1 2" would be accepted as 1.
        if (pos != text.size())
            fail("unexpected text after the document");
        return value;
    }

private:
    [[noreturn]] void fail(const std::string& what) const
    {
        size_t line = 1;
        size_t column = 1;
        for (size_t i = 0; i < pos && i < text.size(); ++i)
        {
            if (text[i] == '\n')
            {
                ++line;
                column = 1;
            }
            else
            {
                ++column;
            }
        }
        throw JsonError("line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + what);
    }

    void skipSpace()
    {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' || text[pos] == '\r'))
            ++pos;
    }

    // Blanks are skipped even when c is not found, so callers may look at text[pos] right after a
    // false.
    bool consume(char c)
    {
        skipSpace();
        if (pos < text.size() && text[pos] == c)
        {
            ++pos;
            return true;
        }
        return false;
    }

    void expect(char c)
    {
        if (!consume(c))
            fail(std::string("expected '") + c + "'");
    }

    // Skips no blanks and does not check where the word ends: "truex" reads as true and leaves the
    // x for the caller to refuse.
    bool consumeWord(std::string_view word)
    {
        if (text.substr(pos, word.size()) == word)
        {
            pos += word.size();
            return true;
        }
        return false;
    }

    JsonValue parseValue(int depth)
    {
        if (depth > maxDepth)
            fail("nested too deeply");
        skipSpace();
        if (pos >= text.size())
            fail("unexpected end of text");
        const char c = text[pos];
        if (c == '{')
            return parseObject(depth);
        if (c == '[')
            return parseArray(depth);
        if (c == '"')
            return JsonValue(parseString());
        if (consumeWord("true"))
            return JsonValue(true);
        if (consumeWord("false"))
            return JsonValue(false);
        if (consumeWord("null"))
            return JsonValue();
        if (c == '-' || (c >= '0' && c <= '9'))
            return JsonValue(parseNumber());
        fail("expected a value");
    }

    JsonValue parseObject(int depth)
    {
        ++pos;  // '{'
        JsonObject object;
        // The empty object is settled here, so that the loop can demand a member after each comma:
        // {"a":1,} fails at the brace.
        if (consume('}'))
            return JsonValue(std::move(object));
        do
        {
            skipSpace();
            if (pos >= text.size() || text[pos] != '"')
                fail("expected a member name");
            std::string name = parseString();
            expect(':');
            JsonValue member = parseValue(depth + 1);
            // emplace does not replace an existing member, and its false result turns a repeated
            // name into an error.
            if (!object.emplace(std::move(name), std::move(member)).second)
                fail("member named twice");
        } while (consume(','));
        expect('}');
        return JsonValue(std::move(object));
    }

    JsonValue parseArray(int depth)
    {
        ++pos;  // '['
        JsonArray array;
        if (consume(']'))
            return JsonValue(std::move(array));
        do
            array.push_back(parseValue(depth + 1));
        while (consume(','));
        expect(']');
        return JsonValue(std::move(array));
    }

    uint32_t parseHex4()
    {
        // pos never passes text.size(), so the subtraction cannot wrap. The test keeps from_chars
        // within the text.
        if (text.size() - pos < 4)
            fail("cut-off \\u escape");
        uint32_t value = 0;
        const auto [end, error] = std::from_chars(text.data() + pos, text.data() + pos + 4, value, 16);
        // from_chars stops quietly at the first character that is no hex digit, so "12g4" is
        // caught only by comparing end.
        if (error != std::errc() || end != text.data() + pos + 4)
            fail("bad \\u escape");
        pos += 4;
        return value;
    }

    std::string parseString()
    {
        ++pos;  // '"'
        std::string out;
        while (true)
        {
            if (pos >= text.size())
                fail("unterminated string");
            const char c = text[pos++];
            if (c == '"')
                return out;
            // Where char is signed, bytes of 0x80 and up are negative; without the cast, non-ASCII
            // text would be refused here.
            if (static_cast<unsigned char>(c) < 0x20)
                fail("control character in string");
            if (c == '\\')
                appendEscaped(out);
            else
                out.push_back(c);
        }
    }

    // The escape after a backslash, appended to out as UTF-8.
    void appendEscaped(std::string& out)
    {
        if (pos >= text.size())
            fail("unterminated string");
        const char e = text[pos++];
        switch (e)
        {
        case '"': out.push_back('"'); return;
        case '\\': out.push_back('\\'); return;
        case '/': out.push_back('/'); return;
        case 'b': out.push_back('\b'); return;
        case 'f': out.push_back('\f'); return;
        case 'n': out.push_back('\n'); return;
        case 'r': out.push_back('\r'); return;
        case 't': out.push_back('\t'); return;
        case 'u': gmpi::appendUtf8(out, parseUnicodeEscape()); return;
        default: fail("bad escape");
        }
    }

    // The character of a \uXXXX escape (its \u read), with the low half of a
    // surrogate pair that follows as a second one.
    uint32_t parseUnicodeEscape()
    {
        const uint32_t unit = parseHex4();
        // D83D followed by DE00 joins to U+1F600. A high half with no escape after it falls
        // through to the surrogate test below, as does a low half that comes first.
        if (gmpi::isHighSurrogate(unit) && consumeWord("\\u"))
        {
            const uint32_t low = parseHex4();
            if (!gmpi::isLowSurrogate(low))
                fail("unpaired surrogate");
            return gmpi::joinSurrogates(unit, low);
        }
        if (gmpi::isSurrogate(unit))
            fail("unpaired surrogate");
        return unit;
    }

    // Walks the JSON grammar first, since from_chars alone would take forms that JSON forbids,
    // such as "01" or "1.".
    double parseNumber()
    {
        const size_t start = pos;
        if (text[pos] == '-')
            ++pos;
        auto digits = [&] {
            const size_t from = pos;
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
                ++pos;
            return pos - from;
        };
        const size_t intStart = pos;
        const size_t intDigits = digits();
        // "0", "-0" and "0.5" pass; "-" has no digit and "01" has a leading zero.
        if (intDigits == 0 || (intDigits > 1 && text[intStart] == '0'))
            fail("bad number");
        if (pos < text.size() && text[pos] == '.')
        {
            ++pos;
            if (digits() == 0)
                fail("bad number");
        }
        if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E'))
        {
            ++pos;
            if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
                ++pos;
            if (digits() == 0)
                fail("bad number");
        }
        double value = 0;
        const auto [end, error] = std::from_chars(text.data() + start, text.data() + pos, value);
        // A well-formed number outside the range of a double is not treated as a syntax error.
        if (end != text.data() + pos || (error != std::errc() && error != std::errc::result_out_of_range))
            fail("bad number");
        return value;
    }

    std::string_view text;
    size_t pos = 0;
};
}  // namespace

// The tree holds its own copies of the strings, so text need only last for the call. error is
// written only on failure, and std::bad_alloc passes through the catch.
std::optional<JsonValue> parseJson(std::string_view text, std::string& error)
{
    try
    {
        return JsonParser(text).parseDocument();
    }
    catch (const JsonError& problem)
    {
        error = problem.what();
        return std::nullopt;
    }
}

}  // namespace velmo::host
