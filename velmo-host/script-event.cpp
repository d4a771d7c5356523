// Script lines read into host events (one parser per command), the warnings a
// line earns, and events written back as lines.
#include "velmo-host/script-event.h"

#include "velmo-host/pin-value.h"
#include "velmo-host/text-concat.h"

#include <algorithm>
#include <charconv>

namespace velmo::host
{
namespace
{
// Reads script lines into events and writes events back as lines. parseScriptLine looks up the
// first word in the commands table and hands the rest of the line to that command's parser. The
// parsers draw their arguments from one LineReader whose position only moves forward, so the order
// of the calls is the grammar, and all but raw finish with noMore to refuse leftovers. set and raw
// yield the same kind of event, with the bytes already encoded, which is why formatScriptEvent can
// write both as raw.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// Reads one script line from left to right. A '#' outside quotes ends the
// line: what follows is a comment.
class LineReader
{
public:
    // Keeps only a view: the line must outlive the reader and the views that word, rest and value
    // return.
    explicit LineReader(std::string_view line) : line(line) {}

    void skipSpace()
    {
        while (pos < line.size() && isSpace(line[pos]))
            ++pos;
    }
    // Skips blanks but does not consume a '#', so asking again gives the same answer.
    bool atEnd()
    {
        skipSpace();
        return pos >= line.size() || line[pos] == '#';
    }
    // The next word (up to white space or a comment); empty at the end.
    std::string_view word()
    {
        if (atEnd())
            return {};
        const size_t start = pos;
        // A '#' ends the word even without a blank before it: "5#x" gives "5". Quotes mean nothing
        // here, so a quoted text must be read with value or literal.
        while (pos < line.size() && !isSpace(line[pos]) && line[pos] != '#')
            ++pos;
        return line.substr(start, pos - start);
    }
    // What is left before the comment, without the blanks around it.
    std::string_view rest()
    {
        skipSpace();
        // Looks for '#' without regard to quotes, so this suits only unquoted arguments.
        size_t end = line.find('#', pos);
        if (end == std::string_view::npos)
            end = line.size();
        const size_t start = pos;
        // The position goes to the comment or the end of the line before the trailing blanks are
        // cut, so atEnd is true afterwards.
        pos = end;
        while (end > start && isSpace(line[end - 1]))
            --end;
        return line.substr(start, end - start);
    }
    // A value as encodePinValue reads it: a double-quoted text with its
    // escapes or a single-quoted one without (a '#' inside either is text),
    // or a word.
    std::string_view value()
    {
        skipSpace();
        // An unquoted value runs to the comment, inner blanks included: "1 2" reaches the encoder
        // whole and is refused there.
        if (!nextIsQuote())
            return rest();
        const char quote = line[pos];
        const size_t start = pos;
        size_t i = pos + 1;
        // Between double quotes a backslash takes the next character with it, so \" does not end
        // the text. Without a closing quote the view runs to the end of the line, and
        // parseQuotedText reports the fault.
        while (i < line.size() && line[i] != quote)
            i += quote == '"' && line[i] == '\\' ? 2 : 1;
        // The step of two can carry i past the end when the line ends in a backslash, hence the
        // clamp.
        pos = std::min(i + 1, line.size());
        return line.substr(start, pos - start);
    }
    bool nextIs(std::string_view prefix)
    {
        skipSpace();
        return line.substr(pos).substr(0, prefix.size()) == prefix;
    }
    bool nextIsQuote()
    {
        skipSpace();
        return pos < line.size() && (line[pos] == '"' || line[pos] == '\'');
    }
    // A text between double or single quotes taken as it stands, up to the
    // next quote of its kind: a backslash is a backslash, so
    // "C:\temp\notes.txt" and 'C:\temp\notes.txt' are that path. The bytes
    // are kept as given, UTF-8 or not.
    std::optional<std::string> literal(std::string& error)
    {
        if (!nextIsQuote())
        {
            error = "a path is quoted, \"...\" or '...'";
            return std::nullopt;
        }
        // Unlike value, this gives a backslash before a quote no effect: the next quote of the
        // same kind closes the path. The position stays put on failure.
        const size_t close = line.find(line[pos], pos + 1);
        if (close == std::string_view::npos)
        {
            error = concat("unterminated path (a path between ", line[pos] == '"' ? "double" : "single",
                           " quotes holds no such quote)");
            return std::nullopt;
        }
        std::string text(line.substr(pos + 1, close - pos - 1));
        pos = close + 1;
        return text;
    }

private:
    std::string_view line;
    // Never exceeds line.size(); nextIs depends on that, since substr throws for a start beyond
    // the end.
    size_t pos = 0;
};

std::optional<int32_t> parseInt(std::string_view word)
{
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be the number, so an empty word, "5x", "+5" and a value beyond 32 bits
    // all give nullopt.
    if (word.empty() || ec != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

std::optional<std::vector<uint8_t>> parseHexBytes(std::string_view text, std::string& error)
{
    std::vector<uint8_t> bytes;
    // The high digit waiting for its partner, or -1 for none. For "1F", 1 waits, then 1 * 16 + 15
    // gives 31.
    int pending = -1;
    for (const char c : text)
    {
        // Blanks are skipped anywhere, even within a pair, so "0 1" is the single byte 01. Empty
        // input gives an empty vector, which is how raw sends zero bytes.
        if (isSpace(c))
            continue;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
        {
            error = concat(shownWord(std::string_view(&c, 1)), " is not a hexadecimal digit");
            return std::nullopt;
        }
        if (pending < 0)
        {
            pending = digit;
        }
        else
        {
            bytes.push_back(static_cast<uint8_t>(pending * 16 + digit));
            pending = -1;
        }
    }
    // A digit still waiting has no partner, so the input is refused rather than padded.
    if (pending >= 0)
    {
        error = "odd number of hexadecimal digits";
        return std::nullopt;
    }
    return bytes;
}
}  // namespace

namespace
{
// Each command reads its arguments from the reader into the event (whose kind
// is set); false, with error set, for a bad line.
using CommandParser = bool (*)(LineReader&, const ModuleDescription&, ScriptEvent&, std::string& error);

std::optional<int32_t> pinArgument(LineReader& reader, std::string& error)
{
    const std::string_view word = reader.word();
    const std::optional<int32_t> pinId = parseInt(word);
    if (!pinId)
        error = word.empty() ? "missing pin id" : concat("pin id ", shownWord(word), " is not a 32-bit integer");
    return pinId;
}

bool noMore(LineReader& reader, std::string& error)
{
    // Must be asked before rest, which moves the reader to the end of the line.
    if (reader.atEnd())
        return true;
    error = concat("unexpected ", shownWord(reader.rest()));
    return false;
}

bool parseSet(LineReader& reader, const ModuleDescription& module, ScriptEvent& event, std::string& error)
{
    const std::optional<int32_t> pinId = pinArgument(reader, error);
    if (!pinId)
        return false;
    event.pinId = *pinId;
    // The description supplies the type that decides how the value is read, so set cannot work on
    // an undescribed pin; raw needs no type and skips this lookup.
    const PinDescription* pin = module.findPin(*pinId);
    if (pin == nullptr)
    {
        error = concat("pin ", std::to_string(*pinId), " is not described for ", module.id, " (use raw)");
        return false;
    }
    // Tested before value so that a missing value gets its own message instead of the encoder's
    // complaint about an empty one.
    if (reader.atEnd())
    {
        error = "missing value";
        return false;
    }
    const std::string_view value = reader.value();
    std::optional<std::vector<uint8_t>> bytes = encodePinValue(pin->type, value, error);
    if (!bytes)
    {
        error = concat("pin ", std::to_string(*pinId), " (", pinTypeName(pin->type), "): ", error);
        return false;
    }
    if (!noMore(reader, error))
        return false;
    // Checked only once the line is accepted. value still holds its quotes, which
    // windowsPathWarning needs to tell the two forms apart.
    if (pin->type == PinType::Text)
        event.warning = windowsPathWarning(value);
    event.bytes = std::move(*bytes);
    // Taken from event.bytes because the optional's vector has just been moved from.
    event.size = static_cast<int32_t>(event.bytes.size());
    return true;
}

bool parseRaw(LineReader& reader, const ModuleDescription&, ScriptEvent& event, std::string& error)
{
    const std::optional<int32_t> pinId = pinArgument(reader, error);
    if (!pinId)
        return false;
    event.pinId = *pinId;
    std::optional<int32_t> declaredSize;
    if (reader.nextIs("size="))
    {
        // Drops the five characters of "size=". The number must follow without a blank: "size= 3"
        // leaves an empty word and is refused.
        declaredSize = parseInt(reader.word().substr(5));
        if (!declaredSize)
        {
            error = "size=N needs a 32-bit integer";
            return false;
        }
    }
    std::optional<std::vector<uint8_t>> bytes = parseHexBytes(reader.rest(), error);
    if (!bytes)
        return false;
    // Compared as 64-bit signed values: against an unsigned size, -1 would become huge and be
    // refused, though negative sizes are allowed.
    if (declaredSize && *declaredSize > static_cast<int64_t>(bytes->size()))
    {
        error = concat("size=", std::to_string(*declaredSize), " is more than the ", std::to_string(bytes->size()),
                       " bytes given");
        return false;
    }
    event.bytes = std::move(*bytes);
    // A smaller declared size does not shorten bytes: size=2 with four bytes given keeps all four.
    event.size = declaredSize ? *declaredSize : static_cast<int32_t>(event.bytes.size());
    return true;
}

bool parseNotify(LineReader& reader, const ModuleDescription&, ScriptEvent& event, std::string& error)
{
    const std::optional<int32_t> pinId = pinArgument(reader, error);
    if (!pinId)
        return false;
    event.pinId = *pinId;
    return noMore(reader, error);
}

bool parseRun(LineReader& reader, const ModuleDescription&, ScriptEvent& event, std::string& error)
{
    const std::optional<int32_t> ms = parseInt(reader.word());
    // A missing number makes parseInt return nullopt, so it ends in the same message as one out of
    // range.
    if (!ms || *ms < 0 || *ms > 60000)
    {
        error = "run takes milliseconds from 0 to 60000";
        return false;
    }
    event.milliseconds = *ms;
    return noMore(reader, error);
}

bool parseDialog(LineReader& reader, const ModuleDescription&, ScriptEvent& event, std::string& error)
{
    // The quote is tested first because word would split a path at its first blank or '#'.
    if (reader.nextIsQuote())
    {
        std::optional<std::string> path = reader.literal(error);
        if (!path)
            return false;
        event.path = std::move(*path);
    }
    else if (reader.word() == "cancel")
    {
        event.cancel = true;
    }
    else
    {
        error = "dialog takes a quoted path or cancel";
        return false;
    }
    if (!reader.atEnd())
    {
        const std::string_view when = reader.word();
        if (when != "later")
        {
            error = concat("unexpected ", shownWord(when), " (only later may follow)");
            return false;
        }
        event.later = true;
    }
    return noMore(reader, error);
}

bool parseComplete(LineReader& reader, const ModuleDescription&, ScriptEvent&, std::string& error)
{
    return noMore(reader, error);
}

bool parseLocate(LineReader& reader, const ModuleDescription&, ScriptEvent& event, std::string& error)
{
    // The order of the targets is the order of the arguments on the line; formatScriptEvent writes
    // them in this order too.
    for (std::string* target : {&event.fileName, &event.fileType, &event.path})
    {
        if (!reader.nextIsQuote())
        {
            error = "locate takes three quoted texts: name, type, full path";
            return false;
        }
        std::optional<std::string> text = reader.literal(error);
        if (!text)
            return false;
        *target = std::move(*text);
    }
    return noMore(reader, error);
}

struct Command
{
    std::string_view name;
    ScriptEvent::Kind kind;
    CommandParser parse;
};

// The first match wins, so names must be unique. The table's order is also the order in which the
// unknown-command message lists them.
constexpr Command commands[] = {
    {"set", ScriptEvent::Kind::Set, parseSet},
    {"raw", ScriptEvent::Kind::Set, parseRaw},
    {"notify", ScriptEvent::Kind::Notify, parseNotify},
    {"run", ScriptEvent::Kind::Run, parseRun},
    {"dialog", ScriptEvent::Kind::Dialog, parseDialog},
    {"complete", ScriptEvent::Kind::Complete, parseComplete},
    {"locate", ScriptEvent::Kind::Locate, parseLocate},
};
}  // namespace

std::optional<ScriptEvent> parseScriptLine(std::string_view line, const ModuleDescription& module, std::string& error)
{
    // Cleared first because callers tell a blank line from a bad one only by whether error is
    // empty.
    error.clear();
    LineReader reader(line);
    if (reader.atEnd())
        return std::nullopt;
    const std::string_view name = reader.word();
    for (const Command& command : commands)
    {
        if (command.name != name)
            continue;
        ScriptEvent event;
        event.kind = command.kind;
        // A parser may have filled part of the event before failing; that event is dropped here
        // and never reaches the caller.
        if (!command.parse(reader, module, event, error))
            return std::nullopt;
        return event;
    }
    std::string known;
    for (const Command& command : commands)
        known += concat(known.empty() ? "" : ", ", command.name);
    error = concat("unknown command ", shownWord(name), " (", known, ")");
    return std::nullopt;
}

std::string scriptEventWarning(const ScriptEvent& event, const ModuleDescription& module)
{
    if (event.kind != ScriptEvent::Kind::Set && event.kind != ScriptEvent::Kind::Notify)
        return {};
    const PinDescription* pin = module.findPin(event.pinId);
    // set takes only described pins: a value for another comes from raw.
    const std::string what = event.kind == ScriptEvent::Kind::Set ? "raw" : "notify";
    if (pin == nullptr)
        return concat(what, " on pin ", std::to_string(event.pinId), ", which ", module.id, " does not describe");
    // Set events from raw land here as well and are also reported as "set". A notify on a pin that
    // only sends gives no warning.
    if (event.kind == ScriptEvent::Kind::Set && pin->direction == PinDirection::Out)
        return concat("set on pin ", std::to_string(event.pinId), " ", module.pinName(event.pinId),
                      ", which only sends (out)");
    return {};
}

std::string formatScriptEvent(const ScriptEvent& event)
{
    // Adds quotes without escaping anything, since LineReader::literal reads backslashes as they
    // stand.
    auto quote = [](const std::string& text) { return concat("\"", text, "\""); };
    // A path read between single quotes may hold a double quote, which would end the written one
    // early. The check covers all three fields whatever the kind; those a command does not use are
    // empty after parsing and pass.
    for (const std::string* text : {&event.path, &event.fileName, &event.fileType})
        if (text->find_first_of("\"\r\n") != std::string::npos)
            return "# a path with a quote or a line break cannot be written in a script";
    switch (event.kind)
    {
    case ScriptEvent::Kind::Set:
    {
        std::string line = concat("raw ", std::to_string(event.pinId));
        // The size is written only when it differs from the byte count: pin 3 with bytes 01 02 and
        // size -1 becomes "raw 3 size=-1 01 02".
        if (event.size != static_cast<int32_t>(event.bytes.size()))
            line += concat(" size=", std::to_string(event.size));
        if (!event.bytes.empty())
            line += concat(" ", hexBytes(event.bytes.data(), event.bytes.size()));
        return line;
    }
    case ScriptEvent::Kind::Notify: return concat("notify ", std::to_string(event.pinId));
    case ScriptEvent::Kind::Run: return concat("run ", std::to_string(event.milliseconds));
    case ScriptEvent::Kind::Dialog:
        return concat("dialog ", event.cancel ? std::string("cancel") : quote(event.path), event.later ? " later" : "");
    case ScriptEvent::Kind::Complete: return "complete";
    case ScriptEvent::Kind::Locate:
        return concat("locate ", quote(event.fileName), " ", quote(event.fileType), " ", quote(event.path));
    }
    // Reached only for a kind outside the enumerators; the line reads back as an empty comment.
    return "#";
}

}  // namespace velmo::host
