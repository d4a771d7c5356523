#include "velmo-host/script-event.h"

#include "framework/utf8.h"
#include "velmo-host/pin-value.h"
#include "velmo-host/text-concat.h"

#include <charconv>

namespace velmo_host
{
namespace
{
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

class LineReader
{
public:
    explicit LineReader(std::string_view line) : line(line) {}

    void skipSpace()
    {
        while (pos < line.size() && isSpace(line[pos]))
            ++pos;
    }
    bool atEnd()
    {
        skipSpace();
        return pos >= line.size();
    }
    // The next word (up to white space); empty at the end.
    std::string_view word()
    {
        skipSpace();
        const size_t start = pos;
        while (pos < line.size() && !isSpace(line[pos]))
            ++pos;
        return line.substr(start, pos - start);
    }
    std::string_view rest()
    {
        skipSpace();
        return line.substr(pos);
    }
    bool nextIsQuote()
    {
        skipSpace();
        return pos < line.size() && line[pos] == '"';
    }
    // A quoted text as UTF-8 (lone surrogates in \u escapes give their
    // three-byte forms, which are not valid UTF-8: a way to hand a module
    // malformed paths).
    std::optional<std::string> quoted(std::string& error)
    {
        skipSpace();
        const std::optional<std::u16string> text = parseQuotedText(line, pos, error);
        if (!text)
            return std::nullopt;
        return gmpi::utf16ToUtf8(*text);
    }

private:
    std::string_view line;
    size_t pos = 0;
};

std::optional<int32_t> parseInt(std::string_view word)
{
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || ec != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

std::optional<std::vector<uint8_t>> parseHexBytes(std::string_view text, std::string& error)
{
    std::vector<uint8_t> bytes;
    int pending = -1;
    for (const char c : text)
    {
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
            error = std::string("'") + c + "' is not a hexadecimal digit";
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
    if (pending >= 0)
    {
        error = "odd number of hexadecimal digits";
        return std::nullopt;
    }
    return bytes;
}
}  // namespace

std::optional<ScriptEvent> parseScriptLine(std::string_view line, const ModuleDescription& module, std::string& error)
{
    error.clear();
    LineReader reader(line);
    if (reader.atEnd() || reader.rest().front() == '#')
        return std::nullopt;
    const std::string_view command = reader.word();
    ScriptEvent event;

    auto pinArgument = [&]() -> std::optional<int32_t> {
        const std::string_view word = reader.word();
        const std::optional<int32_t> pinId = parseInt(word);
        if (!pinId)
            error = word.empty() ? "missing pin id" : "pin id '" + std::string(word) + "' is not a 32-bit integer";
        return pinId;
    };
    auto noMore = [&]() {
        if (reader.atEnd())
            return true;
        error = "unexpected '" + std::string(reader.rest()) + "'";
        return false;
    };

    if (command == "set" || command == "raw")
    {
        const std::optional<int32_t> pinId = pinArgument();
        if (!pinId)
            return std::nullopt;
        event.kind = ScriptEvent::Kind::Set;
        event.pinId = *pinId;
        std::optional<std::vector<uint8_t>> bytes;
        std::optional<int32_t> declaredSize;
        if (command == "raw")
        {
            const std::string_view rest = reader.rest();
            if (rest.substr(0, 5) == "size=")
            {
                const std::string_view sizeWord = reader.word().substr(5);
                declaredSize = parseInt(sizeWord);
                if (!declaredSize)
                {
                    error = "size=N needs a 32-bit integer";
                    return std::nullopt;
                }
            }
            bytes = parseHexBytes(reader.rest(), error);
            if (bytes && declaredSize && *declaredSize > static_cast<int64_t>(bytes->size()))
            {
                error = "size=" + std::to_string(*declaredSize) + " is more than the " + std::to_string(bytes->size()) +
                        " bytes given";
                return std::nullopt;
            }
        }
        else
        {
            const PinDescription* pin = module.findPin(*pinId);
            if (pin == nullptr)
            {
                error = "pin " + std::to_string(*pinId) + " is not described for " + module.id + " (use raw)";
                return std::nullopt;
            }
            if (reader.atEnd())
            {
                error = "missing value";
                return std::nullopt;
            }
            bytes = encodePinValue(pin->type, reader.rest(), error);
            if (!bytes)
                error = "pin " + std::to_string(*pinId) + " (" + std::string(pinTypeName(pin->type)) + "): " + error;
        }
        if (!bytes)
            return std::nullopt;
        event.bytes = std::move(*bytes);
        event.size = declaredSize ? *declaredSize : static_cast<int32_t>(event.bytes.size());
        return event;
    }
    if (command == "notify")
    {
        const std::optional<int32_t> pinId = pinArgument();
        if (!pinId || !noMore())
            return std::nullopt;
        event.kind = ScriptEvent::Kind::Notify;
        event.pinId = *pinId;
        return event;
    }
    if (command == "run")
    {
        const std::string_view word = reader.word();
        const std::optional<int32_t> ms = parseInt(word);
        if (!ms || *ms < 0 || *ms > 60000)
        {
            error = "run takes milliseconds from 0 to 60000";
            return std::nullopt;
        }
        if (!noMore())
            return std::nullopt;
        event.kind = ScriptEvent::Kind::Run;
        event.milliseconds = *ms;
        return event;
    }
    if (command == "dialog")
    {
        event.kind = ScriptEvent::Kind::Dialog;
        if (reader.nextIsQuote())
        {
            std::optional<std::string> path = reader.quoted(error);
            if (!path)
                return std::nullopt;
            event.path = std::move(*path);
        }
        else if (reader.word() == "cancel")
        {
            event.cancel = true;
        }
        else
        {
            error = "dialog takes a quoted path or cancel";
            return std::nullopt;
        }
        if (!reader.atEnd())
        {
            const std::string_view when = reader.word();
            if (when != "later")
            {
                error = "unexpected '" + std::string(when) + "' (only later may follow)";
                return std::nullopt;
            }
            event.later = true;
        }
        if (!noMore())
            return std::nullopt;
        return event;
    }
    if (command == "complete")
    {
        if (!noMore())
            return std::nullopt;
        event.kind = ScriptEvent::Kind::Complete;
        return event;
    }
    if (command == "locate")
    {
        event.kind = ScriptEvent::Kind::Locate;
        for (std::string* target : {&event.fileName, &event.fileType, &event.path})
        {
            if (!reader.nextIsQuote())
            {
                error = "locate takes three quoted texts: name, type, full path";
                return std::nullopt;
            }
            std::optional<std::string> text = reader.quoted(error);
            if (!text)
                return std::nullopt;
            *target = std::move(*text);
        }
        if (!noMore())
            return std::nullopt;
        return event;
    }
    error = "unknown command '" + std::string(command) + "' (set, raw, notify, run, dialog, complete, locate)";
    return std::nullopt;
}

std::string formatScriptEvent(const ScriptEvent& event)
{
    auto quote = [](const std::string& utf8) {
        std::u16string units;
        try
        {
            units = gmpi::utf8ToUtf16(utf8);
        }
        catch (const std::exception&)
        {
            units.assign(utf8.begin(), utf8.end());
        }
        return quoteText(units);
    };
    switch (event.kind)
    {
    case ScriptEvent::Kind::Set:
    {
        std::string line = concat("raw ", std::to_string(event.pinId));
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
    return "#";
}

}  // namespace velmo_host
