// The plug-in boundary as a host sees it: Velmo-Test.sem loaded like a host
// loads a module library, entered through its exported MP_GetFactory, and every
// object called through its raw table of function pointers by slot.
#include "boundary/interfaces/factory.h"
#include "boundary/interfaces/gui-host.h"
#include "boundary/interfaces/module.h"
#include "host/library-loader.h"
#include "tests/support/entry-point-lookup.h"
#include "tests/support/raw-interface.h"
#include "tests/support/test-gui-host.h"
#include "tests/support/test-module-ids.h"
#include "tests/support/text-length-table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace velmo::test;
using gmpi::InterfaceId;
using gmpi::ResultFail;
using gmpi::ResultNotSupported;
using gmpi::ResultOk;

// Joined to executableFolder() with a plain +, here and nowhere with a separator added, so the
// folder has to bring its own.
constexpr char libraryFile[] = "Velmo-Test.sem";
// The kind half of the key a module is registered under; the creation test passes 1 instead to
// show that a right id with a wrong kind finds nothing.
constexpr int32_t guiKind = 2;

// COM's IUnknown: 0xC0 in the first Data4 byte instead of in Data3.
constexpr InterfaceId comUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Takes the identifier by value, so the interface's own constant stays as it is. Only the
// sixteenth byte differs in the result, which catches a comparison that stops early or looks at
// the leading fields alone.
constexpr InterfaceId withLastByte(InterfaceId iid, uint8_t last)
{
    iid.data4[7] = last;
    return iid;
}

// What an output place holds before a call, so a call that leaves it alone shows.
void* const untouched = reinterpret_cast<void*>(uintptr_t{0x5A5A5A50});

// The host as the module sees it in setHost / createInstance.
void* unknownOf(velmo::host::TestGuiHost& host)
{
    // The cast picks the IMpUnknown base before the pointer loses its type: a void* made straight
    // from &host would carry the address of the whole object, which need not be that of the base
    // whose table the module calls.
    return static_cast<gmpi::IMpUnknown*>(&host);
}

// Copies size bytes, counted in bytes and not in elements: a text of two char16_t units needs 4.
// The copy lets a test compare deliveries after the source is gone.
std::vector<uint8_t> bytesOf(const void* data, size_t size)
{
    const auto* begin = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(begin, begin + size);
}

// The value's four bytes in the machine's own order, the form in which setPin takes an integer.
std::vector<uint8_t> int32Bytes(int32_t value)
{
    return bytesOf(&value, sizeof value);
}

// The test library, loaded once for the whole run as a host loads it.
class LoadedTestLibrary : public ::testing::Test
{
protected:
    static velmo::host::LoadedLibrary& library()
    {
        // A local static is constructed on the first call and kept until the program ends. Both
        // fixture names are aliases of one class, so the tests of both share this library and,
        // with it, the one factory.
        static velmo::host::LoadedLibrary loaded(velmo::host::executableFolder() + libraryFile);
        return loaded;
    }

    // A fatal failure here makes GoogleTest skip the test's body, so no test goes on to call
    // through a null factory.
    void SetUp() override
    {
        ASSERT_TRUE(library().isLoaded()) << library().error();
        factory = library().getFactory();
        ASSERT_NE(factory, nullptr) << library().error();
    }

    // A new module made by createInstance2; null (and a failure) when that fails.
    void* create(const char16_t* uniqueId)
    {
        // Starting from the marker tells a call that wrote nothing from one that wrote a pointer.
        // Either way of failing, marker left or null written, comes back as null, so callers need
        // a single check.
        void* module = untouched;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning void* cannot do.
        EXPECT_EQ(raw::createInstance2(factory, uniqueId, guiKind, &module), ResultOk);
        return module != untouched ? module : nullptr;
    }

    // Borrowed from the library and never released by the fixture; the factory keeps no count, as
    // IsOneUncountedObjectThatOutlivesItsReleases shows.
    void* factory = nullptr;
};

using FactoryBoundary = LoadedTestLibrary;
using ModuleBoundary = LoadedTestLibrary;

// Asks the factory for identifiers it knows and for near misses. A refusal has to clear the output
// place as well as answer ResultNotSupported, so a host that ignores the result finds null and not
// a stale pointer.
TEST_F(FactoryBoundary, AnswersItsThreeInterfacesWithItselfAndNothingElse)
{
    struct Case
    {
        const char* name;
        InterfaceId iid;
        bool supported;
    };
    // The two changed identifiers differ from supported ones in one byte, and COM's IUnknown
    // stands for a host that asks with the usual identifier instead of gmpi's own.
    const Case cases[] = {
        {"IMpFactory2", gmpi::IMpFactory2::iid, true},
        {"IMpFactory", gmpi::IMpFactory::iid, true},
        {"IMpUnknown", gmpi::IMpUnknown::iid, true},
        {"COM IUnknown", comUnknown, false},
        {"IMpFactory2, last byte changed", withLastByte(gmpi::IMpFactory2::iid, 0x77), false},
        {"IMpUnknown, last byte changed", withLastByte(gmpi::IMpUnknown::iid, 0x47), false},
        {"a module's interface", gmpi::IMpUserInterface2B::iid, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        void* found = untouched;
        EXPECT_EQ(raw::queryInterface(factory, c.iid, &found), c.supported ? ResultOk : ResultNotSupported);
        // One pointer answers for all three interfaces, so a host may use whichever it asked for
        // through the same table.
        EXPECT_EQ(found, c.supported ? factory : nullptr);
    }
}

// Reaches the entry point by a second lookup, beside the loader's getFactory(), and expects the
// same object from both and from repeated calls.
TEST_F(FactoryBoundary, IsOneUncountedObjectThatOutlivesItsReleases)
{
    const GetFactoryFunction entry = findLoadedEntryPoint(velmo::host::executableFolder(), libraryFile);
    ASSERT_NE(entry, nullptr);
    void* first = untouched;
    void* second = untouched;
    EXPECT_EQ(entry(&first), ResultOk);
    EXPECT_EQ(entry(&second), ResultOk);
    EXPECT_EQ(first, factory);
    EXPECT_EQ(second, factory);

    // Each round adds one reference and drops two. A counted object starting at 1 would stand at 1
    // + 3 - 6 = -2 after three rounds and be destroyed on the way; a constant answer of 1 shows
    // that nothing is counted.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(raw::addRef(factory), 1);
        EXPECT_EQ(raw::release(factory), 1);
        EXPECT_EQ(raw::release(factory), 1);
    }
    // Creating a module afterwards shows that the factory still works after the surplus releases,
    // not merely that it answered them.
    void* module = create(testEmpty);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(raw::release(module), 0);
}

// Each call that hands back an object through a pointer has to check that pointer before writing.
// The other arguments are valid here, so the null place alone can be the cause of ResultFail.
TEST_F(FactoryBoundary, NullResultPlacesAnswerFail)
{
    const GetFactoryFunction entry = findLoadedEntryPoint(velmo::host::executableFolder(), libraryFile);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(nullptr), ResultFail);
    EXPECT_EQ(raw::queryInterface(factory, gmpi::IMpFactory2::iid, nullptr), ResultFail);
    EXPECT_EQ(raw::createInstance(factory, testEmpty, guiKind, nullptr, nullptr), ResultFail);
    EXPECT_EQ(raw::createInstance2(factory, testEmpty, guiKind, nullptr), ResultFail);

    void* module = create(testEmpty);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(raw::queryInterface(module, gmpi::IMpUserInterface2B::iid, nullptr), ResultFail);
    // The answer 0 also shows that the refused query took no reference: had it counted before
    // checking the place, 1 would be left and the module would leak.
    EXPECT_EQ(raw::release(module), 0);
}

// How a host can ask for a module.
enum class Creation
{
    createInstance2,
    // Same function as the next enumerator, with a null host argument: a missing host must not
    // turn a creation into a failure.
    createInstanceWithoutHost,
    createInstanceWithHost,
};

// Runs each key through all three ways of creation and expects the same answer from each, so the
// older and the newer call cannot drift apart in how they look up a module.
TEST_F(FactoryBoundary, CreatesOnlyExactlyRegisteredKeysWithAFunction)
{
    struct Case
    {
        const char* name;
        const char16_t* uniqueId;
        int32_t kind;
        int32_t result;
    };
    // Id and kind must both match exactly. A key that is not found and one registered without a
    // function both answer ResultNotSupported; ResultFail is kept for a create function that was
    // found and threw.
    const Case cases[] = {
        {"registered (its second, throwing registration is ignored)", testEmpty, guiKind, ResultOk},
        {"other kind", testEmpty, 1, ResultNotSupported},
        {"other letter case", u"velmo-test empty", guiKind, ResultNotSupported},
        {"trailing blank", u"Velmo-Test Empty ", guiKind, ResultNotSupported},
        {"prefix of a registered id", u"Velmo-Test Empt", guiKind, ResultNotSupported},
        {"empty id", u"", guiKind, ResultNotSupported},
        {"null id", nullptr, guiKind, ResultNotSupported},
        {"registered without create function", testNoFunction, guiKind, ResultNotSupported},
        {"create function throws", testThrows, guiKind, ResultFail},
    };
    velmo::host::TestGuiHost host;
    for (const Creation how :
         {Creation::createInstance2, Creation::createInstanceWithoutHost, Creation::createInstanceWithHost})
    {
        for (const Case& c : cases)
        {
            // The number in the trace is the enumerator's position: 0 for createInstance2, 1 for
            // createInstance without a host, 2 for createInstance with one.
            SCOPED_TRACE(std::string(c.name) + ", creation " + std::to_string(static_cast<int>(how)));
            void* module = untouched;
            const int32_t result =
                how == Creation::createInstance2
                    ? raw::createInstance2(factory, c.uniqueId, c.kind, &module)
                    : raw::createInstance(factory, c.uniqueId, c.kind,
                                          how == Creation::createInstanceWithHost ? unknownOf(host) : nullptr, &module);
            EXPECT_EQ(result, c.result);
            if (c.result != ResultOk)
            {
                // A failed creation must overwrite the marker with null, and there is then nothing
                // to release.
                EXPECT_EQ(module, nullptr);
                continue;
            }
            ASSERT_NE(module, nullptr);
            // Needed beside the null check, because the marker is not null and would pass that
            // one.
            ASSERT_NE(module, untouched);
            void* ui = nullptr;
            EXPECT_EQ(raw::queryInterface(module, gmpi::IMpUserInterface2B::iid, &ui), ResultOk);
            EXPECT_EQ(ui, module);
            // Creation gave one reference and the query above a second, so the releases answer 1
            // and then 0.
            EXPECT_EQ(raw::release(module), 1);
            EXPECT_EQ(raw::release(module), 0);
        }
    }
    // The one host served all the cases, so this covers the whole run: passing a host at creation
    // makes none of these modules send anything.
    EXPECT_TRUE(host.transmissions.empty());
}

TEST_F(FactoryBoundary, CreateInstanceHandsTheHostToLegacyInitialisation)
{
    velmo::host::TestGuiHost host;
    void* module = untouched;
    ASSERT_EQ(raw::createInstance(factory, testLegacy, guiKind, unknownOf(host), &module), ResultOk);
    // Nothing but createInstance has been called, so the one report proves both that the legacy
    // step ran during creation and that it was given this host.
    EXPECT_EQ(host.sentOn(legacyReportCalled).size(), 1u);
    ASSERT_NE(module, untouched);
    // The caller holds the only reference; a legacy step that kept one of its own would make this
    // answer 1.
    EXPECT_EQ(raw::release(module), 0);
}

// Unlike a create function that throws, which leaves null, a throwing legacy step comes after the
// object exists. The result is ResultFail and yet a live module, which the caller owns and has to
// release.
TEST_F(FactoryBoundary, ThrowingLegacyInitialisationAnswersFailAndHandsOverTheObject)
{
    velmo::host::TestGuiHost host;
    void* module = untouched;
    EXPECT_EQ(raw::createInstance(factory, testLegacyThrows, guiKind, unknownOf(host), &module), ResultFail);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(module, untouched);
    EXPECT_EQ(raw::release(module), 0);

    // createInstance2 has no legacy step.
    module = create(testLegacyThrows);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(raw::release(module), 0);
}

// maxChars counts the terminator, so the 27 units of text need 28. Too little room gives a
// shortened but terminated text together with ResultFail.
TEST_F(FactoryBoundary, SdkInfoNeverWritesPastMaxChars)
{
    const std::u16string description = u"MS Compiler V1929 (Release)";
    // The sizes 28 and 27 below rest on this length, so a changed description stops the test here
    // instead of failing in confusing ways later.
    ASSERT_EQ(description.size(), 27u);
    constexpr char16_t guard = u'\x7E7E';

    struct Case
    {
        int32_t maxChars;
        int32_t result;
    };
    // 28 is the smallest size that fits and 27 the largest that does not; 0 and -5 leave no room
    // even for a terminator.
    const Case cases[] = {{28, ResultOk}, {40, ResultOk}, {27, ResultFail}, {10, ResultFail},
                          {1, ResultFail}, {0, ResultFail}, {-5, ResultFail}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("maxChars " + std::to_string(c.maxChars));
        std::array<char16_t, 40> buffer;
        buffer.fill(guard);
        int32_t version = 0;
        EXPECT_EQ(raw::getSdkInfo(factory, &version, c.maxChars, buffer.data()), c.result);
        // The version is delivered even when the text does not fit, so the two outputs do not
        // depend on each other.
        EXPECT_EQ(version, 30800);

        // A terminated prefix of the text in the room given, and nothing else.
        const size_t written = static_cast<size_t>(std::clamp(c.maxChars, 0, 28));
        // For maxChars 10, written is 10: nine units, "MS Compil", and the terminator. For 40 it
        // is 28, and twelve guards must survive. For 0 and -5 it is 0, where written - 1 would
        // wrap round to a huge size_t.
        if (written > 0)
        {
            EXPECT_EQ(std::u16string(buffer.data(), written - 1), description.substr(0, written - 1));
            EXPECT_EQ(buffer[written - 1], u'\0');
        }
        // Starts right after the terminator, so the unused part of a large enough buffer is
        // checked too, not just what lies past maxChars.
        for (size_t i = written; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], guard) << "written at " << i;
    }

    // A null buffer fails although the stated room would do, and the version is still written.
    int32_t version = 0;
    EXPECT_EQ(raw::getSdkInfo(factory, &version, 28, nullptr), ResultFail);
    EXPECT_EQ(version, 30800);
}

TEST_F(ModuleBoundary, AnswersItsInterfacesWithOneCountedPointer)
{
    // Declared before the module is made and alive past its last release, because the destructor
    // still sends through it.
    velmo::host::TestGuiHost host;  // sees the module's destructor report
    void* module = create(testPins);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(raw::setHost(module, unknownOf(host)), ResultOk);

    for (const InterfaceId& iid : {gmpi::IMpUserInterface2B::iid, gmpi::IMpUserInterface2::iid, gmpi::IMpUnknown::iid})
    {
        void* found = untouched;
        EXPECT_EQ(raw::queryInterface(module, iid, &found), ResultOk);
        EXPECT_EQ(found, module);
    }
    // Refused queries must not count: one reference taken here would make the addRef below answer
    // more than 5.
    for (const InterfaceId& iid : {comUnknown, withLastByte(gmpi::IMpUserInterface2B::iid, 0x29), gmpi::IMpFactory::iid,
                                   gmpi::IMpGuiHost::iid, gmpi::IMpLegacyInitialization::iid})
    {
        void* found = untouched;
        EXPECT_EQ(raw::queryInterface(module, iid, &found), ResultNotSupported);
        EXPECT_EQ(found, nullptr);
    }

    // 1 from creation, 3 from queryInterface.
    EXPECT_EQ(raw::addRef(module), 5);
    // The addRef brought the count to 5, so four releases answer 4, 3, 2 and 1 and leave the
    // reference from creation.
    for (int32_t expected = 4; expected >= 1; --expected)
        EXPECT_EQ(raw::release(module), expected);
    // Checked with one reference left, so a module destroyed one release too early shows up here
    // and not as a crash in the next call.
    EXPECT_TRUE(host.sentOn(pinsReportDestroyed).empty());
    EXPECT_EQ(raw::release(module), 0);
    EXPECT_EQ(host.sentOn(pinsReportDestroyed).size(), 1u);
}

// A host object that does not offer the GUI host interface is refused like a null one, and neither
// refusal spoils the module for a proper host later.
TEST_F(ModuleBoundary, SetHostNeedsTheGuiHostInterfaceAndNothingIsSentWithout)
{
    velmo::host::TestGuiHost refusing;
    refusing.offersGuiHost = false;
    velmo::host::TestGuiHost accepting;
    void* module = create(testPins);
    ASSERT_NE(module, nullptr);

    EXPECT_EQ(raw::setHost(module, unknownOf(refusing)), ResultNotSupported);
    EXPECT_EQ(raw::setHost(module, nullptr), ResultNotSupported);
    // The callback runs and assigns its echo; with no host bound nothing is sent.
    const int32_t value = 42;
    EXPECT_EQ(raw::setPin(module, pinsIntIn, 0, 4, &value), ResultOk);
    EXPECT_EQ(raw::notifyPin(module, pinsIntIn, 0), ResultOk);
    EXPECT_TRUE(refusing.transmissions.empty());

    EXPECT_EQ(raw::setHost(module, unknownOf(accepting)), ResultOk);
    EXPECT_EQ(raw::notifyPin(module, pinsIntIn, 0), ResultOk);
    // Exactly one report: the notification made while no host was bound is dropped, not kept and
    // sent once a host arrives.
    EXPECT_EQ(accepting.sentOn(pinsReportBase + pinsIntIn).size(), 1u);
    EXPECT_TRUE(refusing.transmissions.empty());
    EXPECT_EQ(raw::release(module), 0);
}

TEST_F(ModuleBoundary, InitializeAnswersOkAndSlotsSixToNineFail)
{
    velmo::host::TestGuiHost host;
    void* module = create(testPins);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(raw::setHost(module, unknownOf(host)), ResultOk);

    EXPECT_EQ(raw::initialize(module), ResultOk);
    const int32_t value = 1;
    // The four slots have to exist in the table even though they do nothing, since a host calls by
    // position and a missing entry would shift those after it.
    for (int slot = 6; slot <= 9; ++slot)
    {
        SCOPED_TRACE("slot " + std::to_string(slot));
        // A host passes arguments of its own; none of them may be read.
        EXPECT_EQ(raw::callSlot<int32_t>(module, slot, pinsIntIn, int32_t{0}, int32_t{4}, &value), ResultFail);
        // Called with no arguments at all, so a slot that looked at one would read whatever
        // happens to be there.
        EXPECT_EQ(raw::callSlot<int32_t>(module, slot), ResultFail);
    }
    EXPECT_TRUE(host.transmissions.empty());
    EXPECT_EQ(raw::release(module), 0);
    EXPECT_EQ(host.sentOn(pinsReportDestroyed).size(), 1u);
}

// Storing and notifying are two steps: setPin replaces the value silently, and notifyPin runs the
// callback with what is stored by then. Two different values before one notification show that the
// first leaves no trace.
TEST_F(ModuleBoundary, SetPinStoresAndNotifyPinRunsTheCallbackOnceWithTheLastValue)
{
    const char16_t first[] = u"ab";
    const char16_t last[] = u"cd";
    const uint8_t falseByte = 0;
    const uint8_t trueByte = 1;
    const int32_t firstInt = 7;
    // Negative and too large for 16 bits, so losing the upper bytes or the sign would change the
    // reported value.
    const int32_t lastInt = -70000;

    struct Case
    {
        const char* name;
        int32_t pinId;
        int32_t echoId;
        std::vector<uint8_t> first;
        std::vector<uint8_t> last;
    };
    // The sizes are bytes without a terminator: "ab" and "cd" are two units of two bytes, hence 4,
    // while a bool travels as a single byte.
    const Case cases[] = {
        {"text", pinsTextIn, pinsTextEcho, bytesOf(first, 4), bytesOf(last, 4)},
        {"bool", pinsBoolIn, pinsBoolEcho, bytesOf(&falseByte, 1), bytesOf(&trueByte, 1)},
        {"int", pinsIntIn, pinsIntEcho, int32Bytes(firstInt), int32Bytes(lastInt)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new host and module for each case, so the counts of reports and echoes below start
        // from zero.
        velmo::host::TestGuiHost host;
        void* module = create(testPins);
        ASSERT_NE(module, nullptr);
        ASSERT_EQ(raw::setHost(module, unknownOf(host)), ResultOk);

        // Voices are ignored on the way in and always 0 on the way out.
        EXPECT_EQ(raw::setPin(module, c.pinId, 3, static_cast<int32_t>(c.first.size()), c.first.data()), ResultOk);
        EXPECT_EQ(raw::setPin(module, c.pinId, 5, static_cast<int32_t>(c.last.size()), c.last.data()), ResultOk);
        EXPECT_TRUE(host.transmissions.empty()) << "setPin ran the callback";

        EXPECT_EQ(raw::notifyPin(module, c.pinId, 7), ResultOk);
        // The callback reports on pinsReportBase plus the pin's id, which keeps the proof that it
        // ran apart from the echo, an output pin that sends only when its value changes.
        const auto reports = host.sentOn(pinsReportBase + c.pinId);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].bytes, c.last);
        EXPECT_EQ(reports[0].size, static_cast<int32_t>(c.last.size()));
        const auto echoes = host.sentOn(c.echoId);
        ASSERT_EQ(echoes.size(), 1u);
        EXPECT_EQ(echoes[0].bytes, c.last);
        EXPECT_EQ(echoes[0].voice, 0);

        // Notified again: the callback runs again, the unchanged echo is not resent.
        EXPECT_EQ(raw::notifyPin(module, c.pinId, 0), ResultOk);
        EXPECT_EQ(host.sentOn(pinsReportBase + c.pinId).size(), 2u);
        EXPECT_EQ(host.sentOn(c.echoId).size(), 1u);
        EXPECT_EQ(raw::release(module), 0);
    }
}

// Two kinds of bad input get different answers: a malformed value for a known pin is accepted and
// ignored, whereas an unknown pin id is ResultFail.
TEST_F(ModuleBoundary, BadValuesAreAnsweredAndUnknownPinsFail)
{
    velmo::host::TestGuiHost host;
    void* module = create(testPins);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(raw::setHost(module, unknownOf(host)), ResultOk);

    const int32_t value = 9;
    EXPECT_EQ(raw::setPin(module, pinsIntIn, 0, 4, &value), ResultOk);
    // Malformed deliveries to a registered pin are answered and change nothing.
    EXPECT_EQ(raw::setPin(module, pinsIntIn, 0, -4, &value), ResultOk);
    EXPECT_EQ(raw::setPin(module, pinsIntIn, 0, 4, nullptr), ResultOk);
    // A size of a gigabyte with null data: the module must look at the pointer before it copies or
    // reserves by the size.
    EXPECT_EQ(raw::setPin(module, pinsTextIn, 0, 1 << 30, nullptr), ResultOk);
    EXPECT_EQ(raw::notifyPin(module, pinsIntIn, 0), ResultOk);
    const auto reports = host.sentOn(pinsReportBase + pinsIntIn);
    ASSERT_EQ(reports.size(), 1u);
    // Still the 9 set before the malformed calls, so none of them cleared or overwrote the stored
    // value.
    EXPECT_EQ(reports[0].intValue(), 9);

    // A pin without callback takes values and is notified without effect.
    EXPECT_EQ(raw::setPin(module, pinsWithoutCallback, 0, 4, &value), ResultOk);
    EXPECT_EQ(raw::notifyPin(module, pinsWithoutCallback, 0), ResultOk);

    // Drops the report just checked, so the final check sees only what the unknown pins caused.
    host.transmissions.clear();
    // Negative ids and both ends of the range are included because an id used as an index with
    // only an upper bound checked would let them through.
    for (const int32_t unknown : {-1, 7, 100, INT32_MAX, INT32_MIN})
    {
        SCOPED_TRACE("pin " + std::to_string(unknown));
        EXPECT_EQ(raw::setPin(module, unknown, 0, 4, &value), ResultFail);
        EXPECT_EQ(raw::notifyPin(module, unknown, 0), ResultFail);
    }
    EXPECT_TRUE(host.transmissions.empty());
    EXPECT_EQ(raw::release(module), 0);
}

// An automatic id is one more than the explicit id before it: 5 is given and 6 follows. The ids 0,
// 4 and 7 stay unregistered, so numbering neither restarts at zero nor goes on past 6.
TEST_F(ModuleBoundary, AutomaticIdFollowsAnExplicitOneAndATakenIdIsNotReached)
{
    velmo::host::TestGuiHost host;
    void* module = create(testNumbering);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(raw::setHost(module, unknownOf(host)), ResultOk);

    const int32_t eleven = 11;
    const int32_t twentyTwo = 22;
    for (const int32_t unregistered : {0, 4, 7})
        EXPECT_EQ(raw::setPin(module, unregistered, 0, 4, &eleven), ResultFail) << unregistered;
    EXPECT_EQ(raw::setPin(module, 5, 0, 4, &eleven), ResultOk);
    EXPECT_EQ(raw::setPin(module, 6, 0, 4, &twentyTwo), ResultOk);
    EXPECT_EQ(raw::notifyPin(module, 5, 0), ResultOk);
    EXPECT_EQ(raw::notifyPin(module, 6, 0), ResultOk);

    // Different values on the two pins show that each callback reads its own pin; with equal ones
    // a mix-up would pass.
    const auto first = host.sentOn(numberingReportFirst);
    const auto second = host.sentOn(numberingReportSecond);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].intValue(), 11);
    EXPECT_EQ(second[0].intValue(), 22);
    // The pin that asked for a taken id has a report of its own, and its absence shows that the
    // first registration keeps the id.
    EXPECT_TRUE(host.sentOn(numberingReportDuplicate).empty());
    EXPECT_EQ(raw::release(module), 0);
}

// The README's example module, made as every module is: registered from its
// table, its pins bound to the ids of the table's rows.
TEST_F(ModuleBoundary, ExampleModuleSendsTheLengthOfItsTextWhenItChanges)
{
    // Id and pin numbers come from the module's own table, so the test follows when a row is
    // renumbered.
    constexpr const char16_t* id = textLengthTable.id;
    constexpr int32_t textPin = textLengthPins[0].id;
    constexpr int32_t lengthPin = textLengthPins[1].id;
    velmo::host::TestGuiHost host;
    void* module = create(id);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(raw::setHost(module, unknownOf(host)), ResultOk);

    std::vector<int32_t> lengths;
    for (const std::u16string text : {u"h\u00E9llo", u"abcde", u""})
    {
        // The size is in bytes, two for each UTF-16 unit, so the five units of the first text give
        // 10. The empty text is sent with size 0 and must still count as a change.
        EXPECT_EQ(raw::setPin(module, textPin, 0, static_cast<int32_t>(text.size() * 2), text.data()), ResultOk);
        EXPECT_EQ(raw::notifyPin(module, textPin, 0), ResultOk);
    }
    // Goes through all transmissions and not just those of the length pin, so anything sent on
    // another pin fails the test.
    for (const velmo::host::Transmission& sent : host.transmissions)
    {
        EXPECT_EQ(sent.pinId, lengthPin);
        lengths.push_back(sent.intValue());
    }
    EXPECT_EQ(lengths, (std::vector<int32_t>{5, 0}));  // "abcde" has the length already sent
    EXPECT_EQ(raw::notifyPin(module, lengthPin + 1, 0), ResultFail);
    EXPECT_EQ(raw::release(module), 0);
}

// An exception must not cross the table of function pointers into the host, which may be built
// with another compiler or runtime. It is turned into ResultFail, and the next notification works
// as usual.
TEST_F(ModuleBoundary, CallbackExceptionAnswersFailAndStaysInside)
{
    velmo::host::TestGuiHost host;
    void* module = create(testThrowingCallback);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(raw::setHost(module, unknownOf(host)), ResultOk);

    EXPECT_EQ(raw::notifyPin(module, 0, 0), ResultFail);
    // The module keeps working.
    EXPECT_EQ(raw::notifyPin(module, 1, 0), ResultOk);
    EXPECT_EQ(host.sentOn(throwingReportWorking).size(), 1u);
    EXPECT_EQ(raw::release(module), 0);
}

}  // namespace
