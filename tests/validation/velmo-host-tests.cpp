// velmo-host's readers: script lines, typed values and module descriptions,
// on what they accept and the messages they give for what they refuse.
#include "velmo-host/module-description.h"
#include "velmo-host/pin-value.h"
#include "velmo-host/script-event.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velmo_host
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
    static const LibraryDescription library = parseLibraryDescription(listDescription);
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

    event = parseScriptLine("set 7 -0.25", listModule(), error);  // a repeating float pin
    ASSERT_TRUE(event) << error;
    float value;
    std::memcpy(&value, event->bytes.data(), 4);
    EXPECT_EQ(value, -0.25f);

    event = parseScriptLine("raw 3 size=-4 01 02", listModule(), error);
    ASSERT_TRUE(event) << error;
    EXPECT_EQ(event->size, -4);
    EXPECT_EQ(event->bytes, (std::vector<uint8_t>{1, 2}));

    event = parseScriptLine("dialog \"C:\\\\a b.txt\" later", listModule(), error);
    ASSERT_TRUE(event) << error;
    EXPECT_EQ(event->path, "C:\\a b.txt");
    EXPECT_TRUE(event->later);
    EXPECT_FALSE(event->cancel);

    event = parseScriptLine("locate \"a.txt\" \"txt\" \"/x/a.txt\"", listModule(), error);
    ASSERT_TRUE(event) << error;
    EXPECT_EQ(event->fileName + "|" + event->fileType + "|" + event->path, "a.txt|txt|/x/a.txt");

    EXPECT_FALSE(parseScriptLine("   # a comment", listModule(), error));
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(parseScriptLine("", listModule(), error));
    EXPECT_TRUE(error.empty());
}

TEST(ScriptLines, RefuseBadLinesSayingWhy)
{
    const struct
    {
        const char* line;
        const char* message;
    } cases[] = {
        {"jump 3", "unknown command 'jump'"},
        {"set x 1", "pin id 'x' is not a 32-bit integer"},
        {"set 0 abc", "expected a quoted text"},
        {"set 0 \"open", "unterminated text"},
        {"set 0 \"a\\q\"", "unknown escape"},
        {"set 1 fast", "a float is a decimal number"},
        {"set 1 1e99", "float out of range"},
        {"notify", "missing pin id"},
        {"notify 1 2", "unexpected '2'"},
        {"run -1", "run takes milliseconds"},
        {"raw 1 0", "odd number of hexadecimal digits"},
        {"raw 1 size=3 01", "size=3 is more than the 1 bytes given"},
        {"dialog maybe", "dialog takes a quoted path or cancel"},
        {"dialog cancel soon", "only later may follow"},
        {"locate \"a\" \"b\"", "locate takes three quoted texts"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_FALSE(parseScriptLine(c.line, listModule(), error)) << c.line;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.line << " gave: " << error;
    }
}

TEST(ScriptLines, FormattedEventsReadBackTheSame)
{
    const char* const lines[] = {"raw 0 61 00", "raw 2 size=-1 01", "raw 1", "notify -3", "run 5",
                                 "dialog \"a\\\"b.txt\" later", "dialog cancel", "complete",
                                 "locate \"n\" \"\" \"p\""};
    for (const char* line : lines)
    {
        std::string error;
        const auto event = parseScriptLine(line, listModule(), error);
        ASSERT_TRUE(event) << line << ": " << error;
        EXPECT_EQ(formatScriptEvent(*event), line);
    }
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
        try
        {
            parseLibraryDescription(c.json);
            ADD_FAILURE() << "accepted: " << c.json;
        }
        catch (const DescriptionError& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    EXPECT_EQ(listModule().pinName(5), "Level 5");
    EXPECT_EQ(listModule().findPin(-1), nullptr);
    EXPECT_EQ(descriptionPathFor("dir.v2/Velmo-File.sem"), "dir.v2/Velmo-File.json");
    EXPECT_EQ(descriptionPathFor("dir.v2/library"), "dir.v2/library.json");
}

}  // namespace
}  // namespace velmo_host
