// The shipped descriptions against the libraries: every described module is
// created and every described pin driven with its type's encoding; what the
// modules send must fit the description, and every pin described as sending
// must send.
#include "libraries/library-description.h"
#include "tests/validation/recording-session.h"
#include "tests/validation/validated-library.h"
#include "velmo-host/module-description.h"
#include "velmo-host/pin-value.h"
#include "tests/validation/temp-folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace velmo::validation
{
namespace
{
using velmo::host::PinDescription;
using velmo::host::PinDirection;
using velmo::host::PinType;
using velmo::host::ScriptEvent;

// Values of each type, in their text form; each pin gets them in turn.
std::vector<std::string> sampleValues(PinType type, int32_t pinId)
{
    // The id goes into the value so that neighbouring pins hold different ones and a mix-up shows.
    // Pin 2 gets "alpha2" and "b2", 23 and 24, or 2.5 and -2.25; a Bool has only its two values,
    // whatever the id.
    const std::string n = std::to_string(pinId);
    switch (type)
    {
    case PinType::Text: return {"\"alpha" + n + "\"", "\"b" + n + "\""};
    case PinType::Bool: return {"true", "false"};
    case PinType::Int: return {n + "3", n + "4"};
    case PinType::Float: return {n + ".5", "-" + n + ".25"};
    }
    // Reached only by a type outside the four above; with no values, the loops over them do
    // nothing for such a pin.
    return {};
}

// Encodes the text form by the pin's type. The id is passed separately because a repeating pin is
// driven under ids other than its own. A value that can't be encoded fails the test but still
// yields an event, with no bytes and size 0, so the run goes on.
ScriptEvent setEvent(const PinDescription& pin, int32_t pinId, const std::string& value)
{
    std::string error;
    const auto bytes = velmo::host::encodePinValue(pin.type, value, error);
    EXPECT_TRUE(bytes.has_value()) << error;
    ScriptEvent event;
    event.kind = ScriptEvent::Kind::Set;
    event.pinId = pinId;
    event.bytes = bytes.value_or(std::vector<uint8_t>{});
    event.size = static_cast<int32_t>(event.bytes.size());
    return event;
}

ScriptEvent notifyEvent(int32_t pinId)
{
    ScriptEvent event;
    event.kind = ScriptEvent::Kind::Notify;
    event.pinId = pinId;
    return event;
}

// The ids a pin stands for in this test: three of a repeating pin.
std::vector<int32_t> drivenIds(const PinDescription& pin)
{
    // A repeating pin with id 4 is driven as 4, 5 and 6.
    if (pin.repeats)
        return {pin.id, pin.id + 1, pin.id + 2};
    return {pin.id};
}

// Runs once for each built library, whose name is the parameter, with a folder and a file of its
// own for modules that ask for a path.
class DescribedModules : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        folder = freshTempFolder("velmo-description-test-" + GetParam());
        std::filesystem::create_directories(folder);
        file = folder / "chosen.txt";
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before a module can open the file.
        std::ofstream(file, std::ios::binary) << "text from the file";
    }
    void TearDown() override
    {
        // With an error code, remove_all reports a failure there instead of throwing, so a folder
        // that can't be removed doesn't fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    std::filesystem::path file;
};

// For each module in turn: drives all pins, tries the id after the last one, checks what a
// repeating pin hands back, and then judges everything sent in the session. The later checks rely
// on the transmissions gathered by the earlier steps.
TEST_P(DescribedModules, EveryDescribedPinTakesItsTypeAndEverySendFitsTheDescription)
{
    ValidatedLibrary validated(GetParam());
    ASSERT_NE(validated.factory, nullptr);
    for (const velmo::host::ModuleDescription& module : validated.description.modules)
    {
        SCOPED_TRACE(module.id);
        EXPECT_EQ(module.id, "Velmo-" + module.name) << "identifiers are the family word and the display name";
        // A new session for each module keeps its transmissions apart from those of the module
        // before.
        RecordingSession session(*validated.factory, module, [](const std::string&) {});
        ASSERT_NE(session.module(), nullptr) << session.error();
        const std::u8string chosen = file.u8string();
        session.host.dialogs.chosenPath.assign(chosen.begin(), chosen.end());

        // In the first round an early pin is notified while later pins have not been set yet. The
        // second round notifies it again with all of them filled, so a send that needs several
        // inputs gets its chance.
        for (int round = 0; round < 2; ++round)
        {
            for (const PinDescription& pin : module.pins)
            {
                for (const int32_t pinId : drivenIds(pin))
                {
                    for (const std::string& value : sampleValues(pin.type, pinId))
                    {
                        const ScriptEvent set = setEvent(pin, pinId, value);
                        // Called directly rather than played as an event, because the result is
                        // needed for the check below.
                        const int32_t result = session.module()->setPin(pinId, 0, set.size, set.bytes.data());
                        if (!pin.repeats)
                        {
                            EXPECT_EQ(result, gmpi::ResultOk) << "pin " << pinId << " is described but not registered";
                        }
                        session.play(notifyEvent(pinId));
                    }
                }
            }
        }

        // Needs a module with at least one pin, and the last pin listed must have the highest id.
        // If that is 5, then setting or notifying 6 must fail. A repeating last pin is left out,
        // since the ids after it are its own.
        const PinDescription& last = module.pins.back();
        if (!last.repeats)
        {
            const int32_t beyond = last.id + 1;
            const uint8_t byte = 1;
            EXPECT_EQ(session.module()->setPin(beyond, 0, 1, &byte), gmpi::ResultFail)
                << "pin " << beyond << " is registered but not described";
            EXPECT_EQ(session.module()->notifyPin(beyond, 0), gmpi::ResultFail);
        }

        // A repeating pin that also sends hands back what it was given once
        // the module's own aggregate (the other sending pin) is notified.
        if (last.repeats && last.direction == PinDirection::InOut)
        {
            // Sets each id to its first sample without notifying it. The rounds above ended on the
            // second sample, so values handed back from then would not match.
            std::vector<ScriptEvent> given;
            for (const int32_t pinId : drivenIds(last))
            {
                given.push_back(setEvent(last, pinId, sampleValues(last.type, pinId).front()));
                session.play(given.back());
            }
            for (const PinDescription& pin : module.pins)
            {
                if (pin.repeats || pin.direction == PinDirection::In)
                    continue;
                // Marks where this notification's sends begin: with 12 transmissions before and 16
                // after, only those at 12 to 15 are searched.
                const size_t before = session.host.transmissions.size();
                session.play(notifyEvent(pin.id));
                for (const ScriptEvent& set : given)
                {
                    std::vector<velmo::host::Transmission> sent;
                    for (size_t t = before; t < session.host.transmissions.size(); ++t)
                        if (session.host.transmissions[t].pinId == set.pinId)
                            sent.push_back(session.host.transmissions[t]);
                    // Exactly one send for each id: none means it was forgotten, two that it was
                    // repeated. The assertion also guards the front() calls below against an empty
                    // list.
                    ASSERT_EQ(sent.size(), 1u) << "pin " << set.pinId << " not handed back after notifying pin " << pin.id;
                    EXPECT_EQ(sent.front().bytes, set.bytes)
                        << "pin " << set.pinId << " handed back "
                        << velmo::host::describePinValue(last.type, sent.front().bytes.data(), sent.front().size)
                        << " for " << velmo::host::describePinValue(last.type, set.bytes.data(), set.size);
                }
            }
        }

        for (const std::string& fault : sendsAgainstDescription(module, session.host.transmissions))
            ADD_FAILURE() << fault;
        std::set<int32_t> sendingPins;
        // Stores the id from the description, not the one sent on, so that a send on any id
        // findPin assigns to a repeating pin counts for that pin in the loop below.
        for (const velmo::host::Transmission& t : session.host.transmissions)
            if (const PinDescription* pin = module.findPin(t.pinId))
                sendingPins.insert(pin->id);
        for (const PinDescription& pin : module.pins)
        {
            if (pin.direction != PinDirection::In)
            {
                EXPECT_TRUE(sendingPins.count(pin.id))
                    << "pin " << pin.id << " (" << pin.name << ") is described as sending but never sent";
            }
        }

        // The module has to be gone before the dialogs are counted, so that those it lets go of
        // only in its destruction are not reported.
        EXPECT_EQ(session.release(), 0);
        EXPECT_EQ(session.host.dialogs.liveDialogs(), 0) << "a dialog was not released";
    }
}

INSTANTIATE_TEST_SUITE_P(BuiltLibraries, DescribedModules, ::testing::ValuesIn(builtLibraries()),
                         [](const auto& info) { return libraryTestName(info.param); });
// GoogleTest otherwise reports a failure when builtLibraries() returns an empty list and no case
// is made.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DescribedModules);

// A table's texts as the build writes them into a description, read back by
// velmo-host's reader: each comes back as it stands, whatever it holds that
// JSON escapes (a backslash, a quote, control characters). No shipped table
// holds one of these, so only such a table shows the writer and the reader
// agree on them.
constexpr gmpi::PinRow escapedPins[] = {
    {0, "C:\\texts\\notes.txt", gmpi::PinType::Text, gmpi::PinDirection::In, false, "a \"quoted\" \\ word"},
    {1, "Tab\tand\nline", gmpi::PinType::Bool, gmpi::PinDirection::Out, false, "\\\\server\\share\\"},
};
// The description ends in a backslash on purpose: written unescaped, it would swallow the closing
// quote of the JSON string. The closing 2 matches the rows of escapedPins.
constexpr gmpi::ModuleTable escapedTable{
    u"Velmo-Escapes", "Back\\slash \"name\"", "Ends in a backslash \\", gmpi::moduleKindGui, nullptr, escapedPins, 2};

// Collects in memory what libraryDescription writes with <<. It takes only text and single
// characters; a number streamed into it would convert to a character, not to its digits.
struct StringOut
{
    std::string text;
    StringOut& operator<<(std::string_view more)
    {
        text += more;
        return *this;
    }
    StringOut& operator<<(char c)
    {
        text += c;
        return *this;
    }
};

TEST(DescriptionTexts, ReadBackAsTheTableHoldsThem)
{
    const gmpi::ModuleTable* const modules[] = {&escapedTable};
    StringOut json;
    velmo::libraries::libraryDescription(json, "Velmo-Escapes", "1.0.0", modules);
    std::string error;
    const std::optional<velmo::host::LibraryDescription> read = velmo::host::parseLibraryDescription(json.text, error);
    ASSERT_TRUE(read) << error << "\n" << json.text;
    ASSERT_EQ(read->modules.size(), 1u);
    const velmo::host::ModuleDescription& module = read->modules.front();
    EXPECT_EQ(module.name, escapedTable.name);
    EXPECT_EQ(module.description, escapedTable.description);
    // Stops here on a wrong count, because the loop below indexes both pins.
    ASSERT_EQ(module.pins.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(module.pins[i].name, escapedPins[i].name);
        EXPECT_EQ(module.pins[i].description, escapedPins[i].description);
    }
}

}  // namespace
}  // namespace velmo::validation
