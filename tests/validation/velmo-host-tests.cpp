// velmo-host's readers: script lines, typed values and module descriptions,
// on what they accept and the messages they give for what they refuse.
#include "host/library-loader.h"
#include "velmo-host/command.h"
#include "velmo-host/module-description.h"
#include "velmo-host/module-session.h"
#include "velmo-host/pin-value.h"
#include "velmo-host/script-event.h"
#include "velmo-host/streaming-gui-host.h"
#include "tests/validation/temp-folders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace velmo::host
{
namespace
{
const char* const listDescription = R"({
  "format": "velmo-module-description", "formatVersion": 1,
  "library": "L", "fileName": "L.sem", "version": "1.2.3",
  "modules": [{"id": "Velmo-Texts to List", "name": "Texts to List", "kind": 2,
    "pins": [{"id": 0, "name": "List", "type": "text", "direction": "inout"},
             {"id": 1, "name": "Level", "type": "float", "direction": "inout", "repeats": true}]}]
})";

const ModuleDescription& listModule()
{
    static const LibraryDescription library = [] {
        std::string error;
        std::optional<LibraryDescription> parsed = parseLibraryDescription(listDescription, error);
        EXPECT_TRUE(parsed) << error;
        return parsed.value_or(LibraryDescription{});
    }();
    return library.modules.front();
}

TEST(ScriptLines, ReadEveryEventKind)
{
    std::string error;
    auto event = parseScriptLine(R"(set 0 "a, \"b\"\n\u00e9")", listModule(), error);
    ASSERT_TRUE(event) << error;
    EXPECT_EQ(event->kind, ScriptEvent::Kind::Set);
    const std::u16string expected = u"a, \"b\"\n\u00e9";
    ASSERT_EQ(event->bytes.size(), expected.size() * 2);
    EXPECT_EQ(std::memcmp(event->bytes.data(), expected.data(), event->bytes.size()), 0);

    // \U takes eight digits: any character up to U+10FFFF, a surrogate pair
    // above U+FFFF; \u one code unit.
    event = parseScriptLine(R"(set 0 "\U0001F600\U000000e9\ud83d\ude00")", listModule(), error);
    ASSERT_TRUE(event) << error;
    const std::u16string characters = u"\U0001F600\u00E9\U0001F600";
    ASSERT_EQ(event->bytes.size(), characters.size() * 2);
    EXPECT_EQ(std::memcmp(event->bytes.data(), characters.data(), event->bytes.size()), 0);

    event = parseScriptLine("set 7 -0.25", listModule(), error);  // a repeating float pin
    ASSERT_TRUE(event) << error;
    float value;
    std::memcpy(&value, event->bytes.data(), 4);
    EXPECT_EQ(value, -0.25f);

    event = parseScriptLine("raw 3 size=-4 01 02", listModule(), error);
    ASSERT_TRUE(event) << error;
    EXPECT_EQ(event->size, -4);
    EXPECT_EQ(event->bytes, (std::vector<uint8_t>{1, 2}));

    event = parseScriptLine(R"(dialog "C:\temp\Users\a b.txt" later)", listModule(), error);
    ASSERT_TRUE(event) << error;
    EXPECT_EQ(event->path, R"(C:\temp\Users\a b.txt)");
    EXPECT_TRUE(event->later);
    EXPECT_FALSE(event->cancel);

    event = parseScriptLine(R"(locate "a.txt" "t\n" "D:\x\u00e9\a.txt")", listModule(), error);
    ASSERT_TRUE(event) << error;
    EXPECT_EQ(event->fileName + "|" + event->fileType + "|" + event->path, R"(a.txt|t\n|D:\x\u00e9\a.txt)");

    EXPECT_FALSE(parseScriptLine("   # a comment", listModule(), error));
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(parseScriptLine("", listModule(), error));
    EXPECT_TRUE(error.empty());
}

TEST(ScriptLines, RefuseBadLinesSayingWhy)
{
    const struct
    {
        std::string line;
        std::string message;
    } cases[] = {
        {"jump 3", "unknown command 'jump'"},
        // Control characters are shown escaped, a long word cut with its length.
        {"jump\x1B]0;title\x07", "unknown command 'jump\\u001B]0;title\\u0007'"},
        {std::string(100, 'x'), "unknown command '" + std::string(80, 'x') + "...' (100 characters) ("},
        {"notify 1 \xC3\xA9" + std::string(90, 'y'),
         "unexpected '\xC3\xA9" + std::string(79, 'y') + "...' (91 characters)"},
        {"raw 1 0\x1B", "'\\u001B' is not a hexadecimal digit"},
        {"notify \xFF", "pin id '\\xFF' is not"},
        {"set x 1", "pin id 'x' is not a 32-bit integer"},
        {"set 0 abc", "expected a quoted text"},
        {"set 0 \"open", "unterminated text"},
        {"set 0 \"a\\q\"", "unknown escape"},
        {"set 0 \"\\U1F600\"", "\\U needs eight hexadecimal digits"},
        {"set 0 \"\\U00110000\"", "at most 0010FFFF"},
        {"set 0 \"\\u12\"", "\\u needs four hexadecimal digits"},
        {"set 0 \"C:\\apps\"", "unknown escape \\a (a text between single quotes has no escapes)"},
        {"set 0 'C:\\open", "unterminated text"},
        {"set 0 'a' 'b'", "unexpected ''b''"},
        {"set 1 fast", "a float is a decimal number"},
        {"set 1 1e99", "float out of range"},
        {"notify", "missing pin id"},
        {"notify 1 2", "unexpected '2'"},
        {"run -1", "run takes milliseconds"},
        {"raw 1 0", "odd number of hexadecimal digits"},
        {"raw 1 size=3 01", "size=3 is more than the 1 bytes given"},
        {"dialog maybe", "dialog takes a quoted path or cancel"},
        {"dialog \"C:\\temp", "unterminated path"},
        {"dialog 'C:\\temp\"", "unterminated path (a path between single quotes"},
        {"set 0 \"a\" b", "unexpected 'b'"},
        {"dialog cancel soon", "only later may follow"},
        {"locate \"a\" \"b\"", "locate takes three quoted texts"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(parseScriptLine(c.line, listModule(), error)) << c.line;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.line << " gave: " << error;
        EXPECT_LT(error.size(), 200u) << error;
    }
}

// Between single quotes a text is taken as it stands; between double quotes
// its escapes count, and a Windows path whose backslashes became control
// characters is named, with the form that keeps them.
TEST(ScriptLines, SingleQuotedTextsAreLiteral)
{
    const struct
    {
        const char* line;
        std::u16string text;
        const char* warning;  // a part of it, or "" for none
    } cases[] = {
        {R"(set 0 'C:\texts\notes.txt')", u"C:\\texts\\notes.txt", ""},
        {R"(set 0 'a "b" \n#c' # comment)", u"a \"b\" \\n#c", ""},
        {R"(set 0 'C:\texts\' # a backslash before the closing quote)", u"C:\\texts\\", ""},
        {R"(set 0 '')", u"", ""},
        {"set 0 'tab\there'", u"tab\there", ""},
        {R"(set 0 "C:\texts\notes.txt")", u"C:\texts\notes.txt",
         R"(the text "C:\texts\notes.txt" reads \t \n as control characters; a Windows path is written between )"
         R"(single quotes, as it stands: 'C:\texts\notes.txt')"},
        {R"(set 0 "\\server\new")", u"\\server\new", R"(as it stands: '\\server\new')"},
        {R"(set 0 "..\readme.txt")", u"..\readme.txt", R"(reads \r as)"},
        {R"(set 0 "a\tb\n")", u"a\tb\n", ""},               // escapes, but no path
        {R"(set 0 "C:\\temp\\x.txt")", u"C:\\temp\\x.txt", ""},  // a path, escaped right
    };
    for (const auto& c : cases)
    {
        std::string error;
        const auto event = parseScriptLine(c.line, listModule(), error);
        ASSERT_TRUE(event) << c.line << ": " << error;
        const auto* units = reinterpret_cast<const uint8_t*>(c.text.data());
        EXPECT_EQ(event->bytes, std::vector<uint8_t>(units, units + c.text.size() * 2)) << c.line;
        if (*c.warning == '\0')
            EXPECT_EQ(event->warning, "") << c.line;
        else
            EXPECT_NE(event->warning.find(c.warning), std::string::npos) << c.line << " warned: " << event->warning;
    }

    std::string error;
    auto event = parseScriptLine(R"(dialog 'C:\t\x.txt' later)", listModule(), error);
    ASSERT_TRUE(event) << error;
    EXPECT_EQ(event->path, R"(C:\t\x.txt)");
    EXPECT_TRUE(event->later);
    event = parseScriptLine(R"(locate 'n"1' "t" 'C:\n"1')", listModule(), error);
    ASSERT_TRUE(event) << error;
    EXPECT_EQ(event->fileName + "|" + event->fileType + "|" + event->path, R"(n"1|t|C:\n"1)");
}

// A '#' outside quotes ends the line; inside a set text or a path it is text.
TEST(ScriptLines, CommentsFollowValues)
{
    const struct
    {
        const char* line;
        const char* sameAs;
    } cases[] = {
        {"set 0 \"a#b\" # the list", "raw 0 61 00 23 00 62 00"},
        {"set 0 \"a\\\"#\"#x", "raw 0 61 00 22 00 23 00"},
        {"set 1 0.5# half", "raw 1 00 00 00 3F"},
        {"raw 2 size=-1 01 # negative", "raw 2 size=-1 01"},
        {"notify 3\t# tab", "notify 3"},
        {"run 5 #", "run 5"},
        {"dialog \"C:\\#1.txt\" later # x", "dialog \"C:\\#1.txt\" later"},
        {"dialog cancel#", "dialog cancel"},
        {"complete # now", "complete"},
        {"locate \"a#\" \"b\" \"c\" #", "locate \"a#\" \"b\" \"c\""},
    };
    for (const auto& c : cases)
    {
        std::string error;
        const auto event = parseScriptLine(c.line, listModule(), error);
        ASSERT_TRUE(event) << c.line << ": " << error;
        EXPECT_EQ(formatScriptEvent(*event), c.sameAs) << c.line;
    }
    std::string error;
    EXPECT_FALSE(parseScriptLine("# only", listModule(), error));
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(parseScriptLine("notify # no pin", listModule(), error));
    EXPECT_NE(error.find("missing pin id"), std::string::npos) << error;
}

TEST(ScriptLines, FormattedEventsReadBackTheSame)
{
    const char* const lines[] = {"raw 0 61 00", "raw 2 size=-1 01", "raw 1", "notify -3", "run 5",
                                 R"(dialog "C:\t\U#1.txt" later)", "dialog cancel", "complete",
                                 "locate \"n\" \"\" \"p\"", "dialog \"bad\xFF.txt\""};
    for (const char* line : lines)
    {
        std::string error;
        const auto event = parseScriptLine(line, listModule(), error);
        ASSERT_TRUE(event) << line << ": " << error;
        EXPECT_EQ(formatScriptEvent(*event), line);
    }
}

// A text with a backslash and nothing to escape prints between single quotes;
// every printed text reads back as the same text.
TEST(PinValues, TextsPrintSoThatTheyReadBack)
{
    const struct
    {
        std::u16string text;
        const char* printed;
    } cases[] = {
        {u"C:\\texts\\notes.txt", R"('C:\texts\notes.txt')"},
        {u"\\\\server\\\u00e9 \"x\" \U0001F600", "'\\\\server\\\xC3\xA9 \"x\" \xF0\x9F\x98\x80'"},
        {u"it's C:\\x", R"("it's C:\\x")"},
        {u"C:\\texts\tx", R"("C:\\texts\tx")"},
        {u"C:\\\x85", R"("C:\\\u0085")"},
        {std::u16string(u"a\\") + char16_t(0xD800), R"("a\\\uD800")"},
        {u"plain", R"("plain")"},
    };
    for (const auto& c : cases)
    {
        const std::string printed = quoteText(c.text);
        EXPECT_EQ(printed, c.printed);
        size_t pos = 0;
        std::string error;
        EXPECT_EQ(parseQuotedText(printed, pos, error), c.text) << printed << ": " << error;
        EXPECT_EQ(pos, printed.size());
    }
}

TEST(PinValues, PathsThatAreNotUtf8PrintTheirBytes)
{
    EXPECT_EQ(quotedUtf8("C:\\\xC3\xA9"), "'C:\\\xC3\xA9'");
    EXPECT_EQ(quotedUtf8("bad\xFF\xE9name"), "\"bad\xC3\xBF\xC3\xA9name\" (not UTF-8)");
}

TEST(PinValues, SentValuesPrintByTypeAndOddSizesAsBytes)
{
    const char16_t text[] = u"a\"\u00e9\xD800\n";
    const int32_t number = -7;
    const float half = 0.5f;
    const uint8_t two = 2;
    EXPECT_EQ(describePinValue(PinType::Text, reinterpret_cast<const uint8_t*>(text), 10), "\"a\\\"\u00e9\\uD800\\n\"");
    EXPECT_EQ(describePinValue(PinType::Int, reinterpret_cast<const uint8_t*>(&number), 4), "-7");
    EXPECT_EQ(describePinValue(PinType::Float, reinterpret_cast<const uint8_t*>(&half), 4), "0.5");
    EXPECT_EQ(describePinValue(PinType::Bool, &two, 1), "true (byte 2)");
    EXPECT_EQ(describePinValue(PinType::Text, reinterpret_cast<const uint8_t*>(text), 3),
              "bytes [61 00 22] (size 3: no text has it)");
    EXPECT_EQ(describePinValue(PinType::Int, &two, 1), "bytes [02] (size 1: no int has it)");
}

TEST(Descriptions, RefuseWhatDoesNotFollowTheFormat)
{
    const std::string good = listDescription;
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct
    {
        std::string json;
        const char* message;
    } cases[] = {
        {"{", "not JSON"},
        {std::string("\xFF\xFE{\0", 4), "the description is UTF-16 (little-endian"},
        {with("\"formatVersion\": 1", "\"formatVersion\": 2"), "unknown \"formatVersion\""},
        {with("\"type\": \"float\"", "\"type\": \"double\""), "unknown type \"double\""},
        {with("\"direction\": \"inout\", \"repeats\"", "\"direction\": \"up\", \"repeats\""), "unknown direction"},
        {with("{\"id\": 1, \"name\": \"Level\"", "{\"id\": 2, \"name\": \"Level\""), "pin ids run 0, 1, 2"},
        {with("\"direction\": \"inout\"},", "\"direction\": \"inout\", \"repeats\": true},"), "only the last pin may repeat"},
        {with("\"kind\": 2,", ""), "missing \"kind\""},
        {with("\"modules\": [", "\"modules\": [{\"id\": \"Velmo-Texts to List\", \"name\": \"x\", \"kind\": 2, \"pins\": [{\"id\": 0, \"name\": \"a\", \"type\": \"text\", \"direction\": \"in\"}]},"),
         "described twice"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(parseLibraryDescription(c.json, error)) << "accepted: " << c.json;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    const std::optional<LibraryDescription> withMark = parseLibraryDescription("\xEF\xBB\xBF" + good, error);
    ASSERT_TRUE(withMark) << error;  // a byte-order mark is skipped
    EXPECT_EQ(withMark->modules.size(), 1u);
    EXPECT_EQ(listModule().pinName(5), "Level 5");
    EXPECT_EQ(listModule().findPin(-1), nullptr);
    EXPECT_EQ(descriptionPathFor("dir.v2/Velmo-File.sem"), "dir.v2/Velmo-File.json");
    EXPECT_EQ(descriptionPathFor("dir.v2/library"), "dir.v2/library.json");
}


// velmo-host as a whole, in this process: standard output and error in one
// transcript ("1> " and "2> " lines, in the order written), standard input
// from a text, a terminal or not.
class TranscriptConsole final : public Console
{
public:
    TranscriptConsole(std::string input, bool terminal) : input(std::move(input)), terminal(terminal) {}

    void out(std::string_view line) override
    {
        if (failOutputAfter-- == 0)
            throw std::bad_alloc();
        transcript += "1> " + std::string(line) + "\n";
    }
    void err(std::string_view text) override
    {
        for (size_t start = 0; start < text.size();)
        {
            const size_t end = std::min(text.find('\n', start), text.size());
            transcript += "2> " + std::string(text.substr(start, end - start)) + "\n";
            start = end + 1;
        }
    }
    bool inputIsTerminal() override { return terminal; }
    std::string endOfInputKeys() override { return "Ctrl-D"; }
    bool readLine(std::string& line, size_t maxBytes) override
    {
        if (read >= input.size())
            return false;
        const size_t end = std::min(input.find('\n', read), input.size());
        line = input.substr(read, std::min(end - read, maxBytes));
        read = read + line.size() == end ? end + 1 : read + line.size();
        return true;
    }

    std::string transcript;
    int failOutputAfter = -1;  // out() runs out of memory after this many lines
    size_t read = 0;           // how far the input was read

private:
    std::string input;
    bool terminal;
};

std::string inBin(const char* name)
{
    return executableFolder() + name;
}

// A fresh folder under the system's temporary folder, made the working
// folder for one test (the sessions' relative paths land in it) and removed
// with what it holds afterwards.
class InTempFolder
{
public:
    explicit InTempFolder(const char* name)
        : previous(std::filesystem::current_path()), folder(velmo::validation::freshTempFolder(name))
    {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
    }
    ~InTempFolder()
    {
        std::filesystem::current_path(previous);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    InTempFolder(const InTempFolder&) = delete;
    InTempFolder& operator=(const InTempFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path previous;
    std::filesystem::path folder;
};

struct Session
{
    const char* library;  // in the build's bin folder
    const char* module;
    std::string script;   // standard input
    bool terminal;
    int exitCode;
    std::string transcript;  // "1>" standard output, "2>" standard error, <lib> for the library's path
    size_t scriptLimit = maxScriptBytes;
};

std::string expand(std::string text, const std::string& library)
{
    for (size_t at; (at = text.find("<lib>")) != std::string::npos;)
        text.replace(at, 5, library);
    return text;
}

void playSessions(const Session* begin, const Session* end)
{
    for (const Session* s = begin; s != end; ++s)
    {
        TranscriptConsole console(s->script, s->terminal);
        const std::string library = inBin(s->library);
        const int code = runCommand({library, s->module}, console, s->scriptLimit);
        EXPECT_EQ(code, s->exitCode) << s->script;
        EXPECT_EQ(console.transcript, expand(s->transcript, library)) << s->script;
        // Piped input past the limit is never read.
        if (!s->terminal)
        {
            EXPECT_LE(console.read, s->scriptLimit + 1) << s->script;
        }
    }
}

// The keys are the console's (the process's console names its platform's).
#define readingFromTerminal "2> velmo-host: reading events from the terminal, one a line, until end of input (Ctrl-D)\n"

constexpr const char* toList = "Velmo-ToList.sem";
constexpr const char* texts = "Velmo-Texts to List";
constexpr const char* file = "Velmo-File.sem";
constexpr const char* textFile = "Velmo-Text File";

TEST(VelmoHostSessions, CommentsEncodingsAndInputs)
{
    const Session sessions[] = {
        // '#' after a value starts a comment; inside quotes it is text.
        {toList, texts, "set 1 \"a\" # first\nset 2 \"b#c\"\t# second\n", false, 0,
         "1> pin 0 List: \"a\"\n1> pin 0 List: \"a, b#c\"\n"},
        // A UTF-8 byte-order mark is skipped; text reaches the output as UTF-8.
        {toList, texts, "\xEF\xBB\xBFset 1 \"\xC3\xA9 \xE8\xA1\xA8\"\n", false, 0,
         "1> pin 0 List: \"\xC3\xA9 \xE8\xA1\xA8\"\n"},
        // A UTF-16 script is named as such.
        {toList, texts, std::string("\xFF\xFEs\0e\0t\0", 8), false, 4,
         "2> velmo-host: <stdin> is UTF-16 (little-endian, with a byte-order mark); scripts are UTF-8\n"},
        // Piped input is checked whole first: a bad line plays nothing.
        {toList, texts, "set 1 \"a\"\njump\nset 2 \"b\"\n", false, 4,
         "2> velmo-host: <stdin>:2: unknown command 'jump' (set, raw, notify, run, dialog, complete, locate)\n"},
        // From a terminal each line plays as it comes; a bad one is skipped
        // and the exit code says so.
        {toList, texts, "set 1 \"a\"\njump\nset 2 \"b\"\n", true, 4,
         readingFromTerminal
         "1> pin 0 List: \"a\"\n"
         "2> velmo-host: <stdin>:2: unknown command 'jump' (set, raw, notify, run, dialog, complete, locate) (skipped)\n"
         "1> pin 0 List: \"a, b\"\n"},
        {toList, texts, "", true, 0,
         readingFromTerminal},
        // A module is also found by the name its description gives it.
        {toList, "Texts to List", "set 1 \"a\"\n", false, 0, "1> pin 0 List: \"a\"\n"},
        // Output prints a path so that it can be pasted back into a script;
        // escapes in a double-quoted one are named.
        {toList, texts, "set 1 'C:\\texts\\notes.txt'\nset 2 \"C:\\texts\\notes.txt\"\n", false, 0,
         "1> pin 0 List: 'C:\\texts\\notes.txt'\n"
         "2> velmo-host: <stdin>:2: warning: the text \"C:\\texts\\notes.txt\" reads \\t \\n as control characters; a "
         "Windows path is written between single quotes, as it stands: 'C:\\texts\\notes.txt'\n"
         "1> pin 0 List: \"C:\\\\texts\\\\notes.txt, C:\\texts\\notes.txt\"\n"},
    };
    playSessions(std::begin(sessions), std::end(sessions));
}

// Warnings and notes go to standard error, each after the output of the
// events before it, and leave the exit code alone.
TEST(VelmoHostSessions, WarnWithoutChangingTheExitCode)
{
    const Session sessions[] = {
        // notify and raw on pins the description does not have.
        {toList, texts, "notify -1\nraw -2 00\n", false, 0,
         "2> velmo-host: <stdin>:1: warning: notify on pin -1, which Velmo-Texts to List does not describe\n"
         "2> velmo-host: <stdin>:2: warning: raw on pin -2, which Velmo-Texts to List does not describe\n"},
        {file, textFile, "notify 7\n", false, 0,
         "2> velmo-host: <stdin>:1: warning: notify on pin 7, which Velmo-Text File does not describe\n"},
        // set on a pin that only sends.
        {file, textFile, "set 5 true\nraw 5 01\n", false, 0,
         "2> velmo-host: <stdin>:1: warning: set on pin 5 Saved, which only sends (out)\n"
         "2> velmo-host: <stdin>:2: warning: set on pin 5 Saved, which only sends (out)\n"},
        // A list item answers ResultFail by design, having taken the value:
        // no warning.
        {toList, texts, "set 1 \"a\"\nnotify 1\n", false, 0, "1> pin 0 List: \"a\"\n"},
    };
    playSessions(std::begin(sessions), std::end(sessions));
}

// A description that has a pin the module lacks: the module's ResultFail on
// a pin described as taking values is named.
TEST(VelmoHostSessions, WarnWhenADescribedPinRefusesAValue)
{
    const std::filesystem::path folder = velmo::validation::freshTempFolder("velmo-host-extra-pin");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(inBin(file), folder / file);
    std::string json = *readWholeFile(inBin("Velmo-File.json"));
    const std::string lastPin = "\"id\": 6,";
    const size_t at = json.find(lastPin);
    ASSERT_NE(at, std::string::npos);
    json.insert(json.find('}', at) + 1,
                ", {\"id\": 7, \"name\": \"Extra\", \"type\": \"text\", \"direction\": \"in\"}");
    {
        std::ofstream out(folder / "Velmo-File.json", std::ios::binary);
        out << json;
    }
    TranscriptConsole console("set 7 \"x\"\nnotify 7\n", false);
    EXPECT_EQ(runCommand({(folder / file).string(), textFile}, console), exitOk);
    EXPECT_EQ(console.transcript, "2> velmo-host: <stdin>:1: warning: Velmo-Text File answered -1 to set on pin 7 Extra\n"
                                  "2> velmo-host: <stdin>:2: warning: Velmo-Text File answered -1 to notify on pin 7 Extra\n");
    std::filesystem::remove_all(folder);
}

TEST(VelmoHostSessions, DialogsWithoutAnAnswerAreCancelledAndWaitingOnesNamed)
{
    const Session sessions[] = {
        {file, textFile, "set 3 true\nnotify 3\nset 3 false\nnotify 3\n", false, 0,
         "1> dialog 1 open: file \"\", folder \"\", types \"*\" (all files)\n"
         "2> velmo-host: note: no dialog line came before dialog 1: it is cancelled\n"},
        {file, textFile, "dialog cancel later\nset 3 true\nnotify 3\nset 3 false\nnotify 3\n", false, 0,
         "1> dialog 1 open: file \"\", folder \"\", types \"*\" (all files) (completes later)\n"
         "2> velmo-host: warning: 1 file dialog(s) still waiting to complete at the end of the script (a complete "
         "line answers them)\n"},
        {file, textFile, "dialog cancel later\nset 3 true\nnotify 3\nset 3 false\nnotify 3\ncomplete\n", false, 0,
         "1> dialog 1 open: file \"\", folder \"\", types \"*\" (all files) (completes later)\n"},
    };
    playSessions(std::begin(sessions), std::end(sessions));
}

// A save dialog that chose a file and no Saved pulse after it: the file is
// named on standard error, at once or on the complete line, with what
// velmo-host sees of why, and the exit code stays 0. A save that worked says
// nothing.
TEST(VelmoHostSessions, SavesTheModuleDidNotConfirmAreNamed)
{
    const InTempFolder working("velmo-host-saves");
    std::filesystem::create_directories("saves/folder.txt");
    std::ofstream("saves/file.txt", std::ios::binary) << "f";
    const std::string save = "set 2 \"txt\"\nnotify 2\nset 4 true\nnotify 4\nset 4 false\nnotify 4\n";
    const Session sessions[] = {
        {file, textFile, "dialog 'no-such-folder/notes.txt'\n" + save, false, 0,
         "1> dialog 1 save: file \"\", folder \"\", types \"txt\"\n"
         "1> locate \"notes.txt\" \"txt\"\n"
         "1> pin 1 File Name: \"no-such-folder/notes.txt\"\n"
         "2> velmo-host: <stdin>:7: note: \"no-such-folder/notes.txt\" was not saved: no such folder\n"},
        {file, textFile, "dialog 'no-such-folder/notes.txt' later\n" + save + "complete\n", false, 0,
         "1> dialog 1 save: file \"\", folder \"\", types \"txt\" (completes later)\n"
         "1> locate \"notes.txt\" \"txt\"\n"
         "1> pin 1 File Name: \"no-such-folder/notes.txt\"\n"
         "2> velmo-host: <stdin>:8: note: \"no-such-folder/notes.txt\" was not saved: no such folder\n"},
        {file, textFile, "dialog 'saves/folder.txt'\n" + save, false, 0,
         "1> dialog 1 save: file \"\", folder \"\", types \"txt\"\n"
         "1> locate \"folder.txt\" \"txt\"\n"
         "1> pin 1 File Name: \"saves/folder.txt\"\n"
         "2> velmo-host: <stdin>:7: note: \"saves/folder.txt\" was not saved: it is a folder\n"},
        {file, textFile, "dialog 'saves/file.txt/notes.txt'\n" + save, false, 0,
         "1> dialog 1 save: file \"\", folder \"\", types \"txt\"\n"
         "1> locate \"notes.txt\" \"txt\"\n"
         "1> pin 1 File Name: \"saves/file.txt/notes.txt\"\n"
         "2> velmo-host: <stdin>:7: note: \"saves/file.txt/notes.txt\" was not saved: its folder is a file\n"},
        // A bare name is saved where the host locates it, and named so.
        {file, textFile, "locate 'a.txt' 'txt' 'no-such-folder/a.txt'\ndialog 'a.txt'\n" + save, false, 0,
         "1> dialog 1 save: file \"\", folder \"\", types \"txt\"\n"
         "1> locate \"a.txt\" \"txt\"\n"
         "1> pin 1 File Name: \"a.txt\"\n"
         "2> velmo-host: <stdin>:8: note: \"no-such-folder/a.txt\" was not saved: no such folder\n"},
        {file, textFile, "dialog 'saves/notes.txt' later\n" + save + "complete\n", false, 0,
         "1> dialog 1 save: file \"\", folder \"\", types \"txt\" (completes later)\n"
         "1> locate \"notes.txt\" \"txt\"\n"
         "1> pin 1 File Name: \"saves/notes.txt\"\n"
         "1> pin 5 Saved: true\n"
         "1> pin 5 Saved: false\n"},
        // A path that is not UTF-8 the module does not take.
        {file, textFile, "dialog 'bad\xFF.txt'\n" + save, false, 0,
         "1> dialog 1 save: file \"\", folder \"\", types \"txt\"\n"
         "2> velmo-host: <stdin>:7: note: \"bad\xC3\xBF.txt\" (not UTF-8) was not saved: the module takes only UTF-8 "
         "paths\n"},
        // A cancelled save dialog saves nothing and owes no pulse.
        {file, textFile, "dialog cancel\n" + save, false, 0,
         "1> dialog 1 save: file \"\", folder \"\", types \"txt\"\n"},
    };
    playSessions(std::begin(sessions), std::end(sessions));
    EXPECT_TRUE(std::filesystem::exists("saves/notes.txt"));
}

// What velmo-host sees of a file a save could not write, without writing:
// the table the notes above come from.
TEST(VelmoHostSessions, SaveFailuresNameWhatCanBeSeen)
{
    const InTempFolder working("velmo-host-unsavable");
    std::filesystem::create_directories("folder");
    std::ofstream("file.txt", std::ios::binary) << "f";
    std::ofstream("read-only.txt", std::ios::binary) << "r";
    std::filesystem::permissions("read-only.txt", std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);
    std::vector<std::pair<std::string, std::string>> cases = {
        {"missing/notes.txt", "no such folder"},
        {"folder", "it is a folder"},
        {"file.txt/notes.txt", "its folder is a file"},
        {"read-only.txt", "the file is read-only"},
        {"file.txt", ""},
        {"folder/new.txt", ""},
        {"new.txt", ""},
    };
#if defined(_WIN32)
    // As the running system reads the name (Wine: as Wine reads it).
    cases.push_back({"NUL", "it is a device name"});
    cases.push_back({"folder\\COM1", "it is a device name"});
#else
    if (mkfifo("pipe", 0600) == 0)
        cases.push_back({"pipe", "it is a named pipe or a socket"});
    // A device node of the test's own (the null device's numbers); only root
    // may make one, so other runs go without this row.
    if (mknod("device", S_IFCHR | 0600, makedev(1, 3)) == 0)
        cases.push_back({"device", "it is a device"});
    else
        std::cout << "No device row: making a device node takes root.\n";
#endif
    for (const auto& [path, reason] : cases)
        EXPECT_EQ(unsavableReason(path), reason) << path;
    std::filesystem::permissions("read-only.txt", std::filesystem::perms::owner_all);
}

// A dialog is printed as it is shown, with the file name and folder the
// module gave it: a bare name on File Name opens the dialog in the folder the
// host locates it in, so the locate line comes first. The host is asked a
// name once for each dialog: the same question is not asked again to shorten
// the chosen path or to open the file.
TEST(VelmoHostSessions, DialogsPrintWhatTheModuleGaveThemWhenShown)
{
    const InTempFolder working("velmo-host-dialogs-test");
    const std::filesystem::path folder = "velmo-host-dialogs";  // in the working folder
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "notes.txt", std::ios::binary) << "n";
    const std::string load = "set 3 true\nnotify 3\nset 3 false\nnotify 3\n";
    const Session sessions[] = {
        {file, textFile,
         "set 2 \"txt\"\nnotify 2\nlocate 'notes.txt' 'txt' 'velmo-host-dialogs/notes.txt'\n"
         "dialog 'velmo-host-dialogs/notes.txt'\n" + load + load,
         false, 0,
         "1> dialog 1 open: file \"\", folder \"\", types \"txt\"\n"
         "1> locate \"notes.txt\" \"txt\"\n"
         "1> pin 1 File Name: \"notes.txt\"\n"
         "1> pin 0 Text: \"n\"\n"
         "1> locate \"notes.txt\" \"txt\"\n"
         "1> dialog 2 open: file \"notes.txt\", folder \"velmo-host-dialogs\", types \"txt\"\n"},
        // Types as File Extension lists them.
        {file, textFile, "set 2 \"txt, csv\"\nnotify 2\ndialog cancel\n" + load, false, 0,
         "1> dialog 1 open: file \"\", folder \"\", types \"txt\", \"csv\"\n"},
    };
    playSessions(std::begin(sessions), std::end(sessions));
}

// A load (an open dialog's file, or File Name's when Reload changes) that
// sent no Text and whose file cannot be opened is named on standard error
// with the reason; a load that found its file says nothing, even when the
// text was the same and nothing was sent.
TEST(VelmoHostSessions, LoadsOfFilesThatCannotBeOpenedAreNamed)
{
    const InTempFolder working("velmo-host-loads-test");
    const std::filesystem::path folder = "velmo-host-loads";  // in the working folder
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "there.txt", std::ios::binary) << "x";
    const std::string missing = std::make_error_code(std::errc::no_such_file_or_directory).message();
    const std::string load = "set 3 true\nnotify 3\nset 3 false\nnotify 3\n";
    const Session sessions[] = {
        {file, textFile, "dialog 'velmo-host-loads/missing.txt'\n" + load, false, 0,
         "1> dialog 1 open: file \"\", folder \"\", types \"*\" (all files)\n"
         "1> pin 1 File Name: \"velmo-host-loads/missing.txt\"\n"
         "2> velmo-host: <stdin>:5: note: \"velmo-host-loads/missing.txt\" was not loaded: " + missing + "\n"},
        {file, textFile, "dialog 'velmo-host-loads/missing.txt' later\n" + load + "complete\n", false, 0,
         "1> dialog 1 open: file \"\", folder \"\", types \"*\" (all files) (completes later)\n"
         "1> pin 1 File Name: \"velmo-host-loads/missing.txt\"\n"
         "2> velmo-host: <stdin>:6: note: \"velmo-host-loads/missing.txt\" was not loaded: " + missing + "\n"},
        // Reload loads on a notify with a value other than the last one.
        {file, textFile, "set 1 './velmo-host-loads'\nset 6 1\nnotify 6\nnotify 6\nset 6 2\nnotify 6\n", false, 0,
         "2> velmo-host: <stdin>:3: note: \"./velmo-host-loads\" was not loaded: it is a folder\n"
         "2> velmo-host: <stdin>:6: note: \"./velmo-host-loads\" was not loaded: it is a folder\n"},
        {file, textFile, "set 6 1\nnotify 6\n", false, 0,
         "2> velmo-host: <stdin>:2: note: \"\" was not loaded: no file is named\n"},
        // A bare name is the file the host locates.
        {file, textFile, "locate 'gone.txt' '' 'velmo-host-loads/gone.txt'\nset 1 'gone.txt'\nset 6 1\nnotify 6\n",
         false, 0,
         "1> locate \"gone.txt\" \"\"\n"
         "2> velmo-host: <stdin>:4: note: \"velmo-host-loads/gone.txt\" was not loaded: " + missing + "\n"},
        // Loaded, then loaded again with the same text: nothing to say.
        {file, textFile, "set 1 'velmo-host-loads/there.txt'\nset 6 1\nnotify 6\nset 6 2\nnotify 6\n", false, 0,
         "1> pin 0 Text: \"x\"\n"},
    };
    playSessions(std::begin(sessions), std::end(sessions));
}

// The file a load's note names is the one the module opened: for a dialog
// that completes in a later event, where the host located the name while the
// dialog was opened (which the module keeps for the dialog), not where it
// located it since, for another load, or not at all.
TEST(VelmoHostSessions, LoadsAreNamedByWhatTheHostLocatedForThem)
{
    const InTempFolder working("velmo-host-located");
    const std::string missing = std::make_error_code(std::errc::no_such_file_or_directory).message();
    const std::string load = "set 3 true\nnotify 3\nset 3 false\nnotify 3\n";
    const Session sessions[] = {
        {file, textFile,
         "set 2 \"txt\"\nnotify 2\nset 1 'a.txt'\nlocate 'a.txt' 'txt' 'first/a.txt'\ndialog 'a.txt' later\n" + load +
             "locate 'a.txt' 'txt' 'second/a.txt'\nset 6 1\nnotify 6\ncomplete\n",
         false, 0,
         "1> locate \"a.txt\" \"txt\"\n"
         "1> dialog 1 open: file \"a.txt\", folder \"first\", types \"txt\" (completes later)\n"
         "1> locate \"a.txt\" \"txt\"\n"
         "2> velmo-host: <stdin>:12: note: \"second/a.txt\" was not loaded: " + missing + "\n"
         "2> velmo-host: <stdin>:13: note: \"first/a.txt\" was not loaded: " + missing + "\n"},
        // Above U+FFFF: the name the host is asked is the name on File Name.
        {file, textFile,
         "set 1 'x\xF0\x9F\x98\x80.txt'\nlocate 'x\xF0\x9F\x98\x80.txt' '' 'gone/x\xF0\x9F\x98\x80.txt'\nset 6 1\nnotify 6\n",
         false, 0,
         "1> locate \"x\xF0\x9F\x98\x80.txt\" \"\"\n"
         "2> velmo-host: <stdin>:4: note: \"gone/x\xF0\x9F\x98\x80.txt\" was not loaded: " + missing + "\n"},
    };
    playSessions(std::begin(sessions), std::end(sessions));
}

// A dialog still waiting when its module goes is closed once the module has
// gone: the host lets go of the module's completion, and never completes it.
TEST(VelmoHostSessions, DialogsStillWaitingAreClosedWhenTheirModuleGoes)
{
    LoadedLibrary library(inBin(file));
    ASSERT_TRUE(library.isLoaded()) << library.error();
    gmpi::IMpFactory2* factory = factoryInterface(library.getFactory());
    ASSERT_NE(factory, nullptr);
    std::string error;
    const std::optional<LibraryDescription> description = loadLibraryDescription(inBin("Velmo-File.json"), error);
    ASSERT_TRUE(description) << error;
    const ModuleDescription& module = description->modules.front();
    StreamingGuiHost host(module, [](const std::string&) {}, [](const std::string&) {});
    gmpi::IMpUserInterface2B* ui = createBoundModule(*factory, module, host, error);
    ASSERT_NE(ui, nullptr) << error;
    for (const char* line : {"dialog cancel later", "set 3 true", "notify 3", "set 3 false", "notify 3"})
    {
        const std::optional<ScriptEvent> event = parseScriptLine(line, module, error);
        ASSERT_TRUE(event) << error;
        playEvent(ui, *event, host.dialogs, host.locateAnswers);
    }
    ASSERT_EQ(host.dialogs.created.size(), 1u);
    EXPECT_EQ(host.waitingDialogs(), 1);
    EXPECT_EQ(releaseModule(ui, host.dialogs), 0);
    EXPECT_FALSE(host.dialogs.created[0]->waiting());
    EXPECT_FALSE(host.dialogs.created[0]->completed);
    EXPECT_EQ(host.waitingDialogs(), 0);
}

// A script past the limit, from a pipe, a file or a terminal (a line), plays
// nothing and gives exit 4; up to the limit (a line break counted for each
// line) it plays.
TEST(VelmoHostSessions, ScriptsPastTheLimitStop)
{
    constexpr size_t limit = 32;
    const std::string fits = "set 1 \"a\"\n# padding to 32 bytes\n";  // 32 bytes
    ASSERT_EQ(fits.size(), limit);
    const std::string lineThatFits = "set 1 \"a\" # this line: 31 bytes\n";
    ASSERT_EQ(lineThatFits.size(), limit);
    const std::string tooLong = "2> velmo-host: <stdin> holds more than 32 bytes, the most a script may hold\n";
    const Session sessions[] = {
        {toList, texts, fits, false, 0, "1> pin 0 List: \"a\"\n", limit},
        {toList, texts, lineThatFits, true, 0, readingFromTerminal "1> pin 0 List: \"a\"\n", limit},
        {toList, texts, fits + "\n", false, 4, tooLong, limit},
        {toList, texts, "set 1 \"a\"\n" + std::string(1000, '#'), false, 4, tooLong, limit},
        {toList, texts, "set 1 \"a\"\nset 2 \"" + std::string(1000, 'b') + "\"\n", true, 4,
         readingFromTerminal "1> pin 0 List: \"a\"\n"
                             "2> velmo-host: <stdin>:2 holds more than 32 bytes, the most a script may hold\n",
         limit},
    };
    playSessions(std::begin(sessions), std::end(sessions));

    const std::filesystem::path folder = velmo::validation::freshTempFolder("velmo-host-long");
    std::filesystem::create_directories(folder);
    const std::filesystem::path script = folder / "long.velmo";
    {
        std::ofstream out(script, std::ios::binary);
        out << fits;
    }
    TranscriptConsole fitting("", false);
    EXPECT_EQ(runCommand({inBin(toList), texts, script.string()}, fitting, limit), exitOk);
    EXPECT_EQ(fitting.transcript, "1> pin 0 List: \"a\"\n");
    {
        std::ofstream out(script, std::ios::binary);
        out << fits << "#";
    }
    TranscriptConsole console("", false);
    EXPECT_EQ(runCommand({inBin(toList), texts, script.string()}, console, limit), exitBadScript);
    EXPECT_EQ(console.transcript, "2> velmo-host: cannot read script " + script.string() +
                                      ": it holds more than 32 bytes\n");
    std::filesystem::remove_all(folder);
}

// Every way of asking for the help prints what --help prints.
TEST(VelmoHostSessions, HelpSwitchesPrintTheHelp)
{
    TranscriptConsole help("", false);
    EXPECT_EQ(runCommand({"--help"}, help), exitOk);
    EXPECT_NE(help.transcript.find("1> Usage:"), std::string::npos);
    // Windows switches are case-blind.
    for (const char* option : {"-h", "-?", "/?", "/h", "/help", "-help", "/H", "/HELP", "-HELP", "--Help", "-H"})
    {
        TranscriptConsole console("", false);
        EXPECT_EQ(runCommand({option}, console), exitOk) << option;
        EXPECT_EQ(console.transcript, help.transcript) << option;
    }
}

TEST(VelmoHostSessions, UnreadableLibrariesAndScriptsGiveTheSystemsReason)
{
    const std::string folder = executableFolder();
    const struct
    {
        std::vector<std::string> args;
        int exitCode;
        std::string transcript;
    } cases[] = {
        {{folder}, 2, "2> velmo-host: cannot read library " + folder + ": it is a folder\n"},
        {{folder, texts}, 2, "2> velmo-host: cannot read library " + folder + ": it is a folder\n"},
        {{inBin(toList), texts, folder}, 4, "2> velmo-host: cannot read script " + folder + ": it is a folder\n"},
        {{inBin(toList), texts, folder + "nope.velmo"}, 4,
         "2> velmo-host: cannot read script " + folder + "nope.velmo: " +
             std::make_error_code(std::errc::no_such_file_or_directory).message() + "\n"},
    };
    for (const auto& c : cases)
    {
        TranscriptConsole console("", false);
        EXPECT_EQ(runCommand(c.args, console), c.exitCode) << c.args.back();
        EXPECT_EQ(console.transcript, c.transcript);
    }
}

// Running out of memory while printing a value ends the session with exit 5
// and a message; the module is still released.
TEST(VelmoHostSessions, OutOfMemoryWhilePrintingEndsWithExit5)
{
    TranscriptConsole console("set 1 \"a\"\nset 2 \"b\"\nset 3 \"c\"\n", false);
    console.failOutputAfter = 1;
    EXPECT_EQ(runCommand({inBin(toList), texts}, console), exitModuleFailed);
    EXPECT_EQ(console.transcript, "1> pin 0 List: \"a\"\n"
                                  "2> velmo-host: out of memory: a value the module sent could not be printed\n");
}

}  // namespace
}  // namespace velmo::host
