// The interface identifiers, and the one queryInterface answer and look-up
// every object uses.
#include "boundary/interfaces/factory.h"
#include "boundary/interfaces/file-dialog.h"
#include "boundary/interfaces/gui-host.h"
#include "boundary/interfaces/module.h"
#include "boundary/query-interface.h"
#include "framework/mp-string.h"
#include "tests/support/counting-gui-host.h"
#include "tests/support/no-interface.h"
#include "tests/support/raw-interface.h"
#include "tests/support/test-gui-host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using gmpi::InterfaceId;
using gmpi::ResultFail;
using gmpi::ResultNotSupported;
using gmpi::ResultOk;
using namespace velmo::test;

// Checks the ids that interfaces are looked up by and what a look-up answers: ResultOk with a
// pointer and one more reference, ResultNotSupported with the result set to null, or ResultFail
// when there is no place to write it. The raw helpers call objects through plain pointers and slot
// numbers, as a caller without the C++ classes would. The same look-up rules are then checked on
// the test hosts, followed by their slot tables. The constant here is a non-null pattern that is
// never dereferenced; results start with it, so a call that writes nothing cannot pass for one
// that wrote null.
void* const untouched = reinterpret_cast<void*>(uintptr_t{0x5A5A5A50});

// {Data1-Data2-Data3-Data4[0..1]-Data4[2..7]}, upper-case hex.
std::string registryForm(const InterfaceId& iid)
{
    std::string out = "{";
    // Writes the highest digit first and keeps leading zeros: for 4 digits the shifts are 12, 8, 4
    // and 0, so 0xC000 gives "C000" and 0 gives "0000".
    auto hex = [&out](uint32_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            out += "0123456789ABCDEF"[(value >> shift) & 0xF];
    };
    hex(iid.data1, 8);
    out += '-';
    hex(iid.data2, 4);
    out += '-';
    hex(iid.data3, 4);
    out += '-';
    for (int i = 0; i < 8; ++i)
    {
        // The first two bytes of data4 form a group of four digits, the other six the last group
        // of twelve.
        if (i == 2)
            out += '-';
        hex(iid.data4[i], 2);
    }
    return out + "}";
}

struct KnownId
{
    const char* name;
    InterfaceId iid;
    const char* registry;
};

// The registry strings are written out by hand, not derived from the ids, so a changed iid shows
// up as a mismatch. They are compared as text and must keep the braces and upper-case digits. An
// interface is covered by both checks below only once it has a row here.
const std::vector<KnownId> knownIds = {
    {"IMpUnknown", gmpi::IMpUnknown::iid, "{00000000-0000-C000-0000-000000000046}"},
    {"IMpFactory", gmpi::IMpFactory::iid, "{9A7904B7-7F7F-4D61-B558-C1A6695BB638}"},
    {"IMpFactory2", gmpi::IMpFactory2::iid, "{91C3D2EE-C701-4F35-91A6-094DC7E05976}"},
    {"IMpLegacyInitialization", gmpi::IMpLegacyInitialization::iid, "{0B471002-5627-4D46-984E-C0DC79D0AD35}"},
    {"IMpUserInterface2", gmpi::IMpUserInterface2::iid, "{9CD06775-F5C2-4321-812D-0958153294B8}"},
    {"IMpUserInterface2B", gmpi::IMpUserInterface2B::iid, "{21B0EC11-6B66-4B72-928E-77E93A31A628}"},
    {"IMpGuiHost", gmpi::IMpGuiHost::iid, "{DE009D92-E281-4F92-9996-200F49690028}"},
    {"IString", gmpi::IString::iid, "{AB8FFB21-44FF-42B7-8885-29431399E7E4}"},
    {"ICompletionCallback", gmpi_gui::ICompletionCallback::iid, "{709582BA-AF65-43E6-A24C-AB05F8D6980B}"},
    {"IFileDialogHost", gmpi_gui::IFileDialogHost::iid, "{E4717EA4-CA6D-4FAE-9D35-BA95EBAAEA2B}"},
};

// A derived interface that forgot its own iid would share its base's: every
// id must be distinct and have exactly the published value.
TEST(InterfaceIds, EachInterfaceHasItsPublishedIdAndNoTwoShareOne)
{
    for (size_t i = 0; i < knownIds.size(); ++i)
    {
        EXPECT_EQ(registryForm(knownIds[i].iid), knownIds[i].registry) << knownIds[i].name;
        // Starting at i + 1 compares each pair once and no id with itself: ten rows give 45 pairs.
        for (size_t j = i + 1; j < knownIds.size(); ++j)
            EXPECT_FALSE(knownIds[i].iid == knownIds[j].iid) << knownIds[i].name << " and " << knownIds[j].name;
    }
}

// A counted object with two interfaces, answering through the shared helper.
class TwoInterfaces final : public gmpi::IMpUserInterface2B
{
public:
    int32_t queryInterface(const InterfaceId& iid, void** returnInterface) noexcept override
    {
        // IMpUnknown is not named in the list; the helper is expected to answer it as well, with
        // the same pointer.
        return gmpi::answerQueryInterface<gmpi::IMpUserInterface2B, gmpi::IMpUserInterface2>(this, iid,
                                                                                          returnInterface);
    }
    int32_t addRef() noexcept override { return ++references; }
    // Only counts and never deletes, since the tests keep the object on the stack and read the
    // counter after the calls.
    int32_t release() noexcept override { return --references; }
    int32_t setHost(gmpi::IMpUnknown*) noexcept override { return ResultFail; }
    int32_t initialize() noexcept override { return ResultOk; }
    int32_t setPin(int32_t, int32_t, int32_t, const void*) noexcept override { return ResultFail; }
    int32_t unhandledSlot6() noexcept override { return ResultFail; }
    int32_t unhandledSlot7() noexcept override { return ResultFail; }
    int32_t unhandledSlot8() noexcept override { return ResultFail; }
    int32_t unhandledSlot9() noexcept override { return ResultFail; }
    int32_t notifyPin(int32_t, int32_t) noexcept override { return ResultFail; }

    // Starts at 1 for the creator's own reference, so the number of successful look-ups is this
    // value minus one as long as nothing is released.
    int32_t references = 1;
};

TEST(AnswerQueryInterface, AnswersTheListAndUnknownWithOnePointerAndOneReferenceEach)
{
    TwoInterfaces object;
    // Converted to the interface before it becomes void*, because the raw calls take the address
    // as that of the interface's table.
    void* const self = static_cast<gmpi::IMpUserInterface2B*>(&object);
    for (const InterfaceId& iid : {gmpi::IMpUserInterface2B::iid, gmpi::IMpUserInterface2::iid, gmpi::IMpUnknown::iid})
    {
        // Set anew for each id, so that a pointer left by the previous round cannot satisfy the
        // check.
        void* found = untouched;
        EXPECT_EQ(raw::queryInterface(self, iid, &found), ResultOk);
        EXPECT_EQ(found, self);
    }
    // One reference from the start plus three answered look-ups; none of them is released here.
    EXPECT_EQ(object.references, 4);

    for (const InterfaceId& iid : {gmpi::IMpGuiHost::iid, gmpi::IMpFactory::iid, gmpi_gui::IFileDialogHost::iid})
    {
        void* found = untouched;
        // A refusal has to clear the result as well as report itself, and must not count a
        // reference: the total is still 4 at the end.
        EXPECT_EQ(raw::queryInterface(self, iid, &found), ResultNotSupported);
        EXPECT_EQ(found, nullptr);
    }
    // IMpUnknown is an id the object does answer, so the failure comes from the missing place
    // alone, and no reference may be added that nobody could give back.
    EXPECT_EQ(raw::queryInterface(self, gmpi::IMpUnknown::iid, nullptr), ResultFail);
    EXPECT_EQ(object.references, 4);
}

TEST(AnswerQueryInterface, NoInterfaceClearsThePlaceAndRefuses)
{
    void* found = untouched;
    EXPECT_EQ(velmo::test_support::answerNoInterface(&found), ResultNotSupported);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(velmo::test_support::answerNoInterface(nullptr), ResultFail);
}

TEST(QueryAs, ReturnsTheCountedInterfaceOrNull)
{
    TwoInterfaces object;
    EXPECT_EQ(gmpi::queryAs<gmpi::IMpUserInterface2>(&object), static_cast<gmpi::IMpUserInterface2*>(&object));
    // The pointer from queryAs carries its own reference, 1 + 1 = 2, which the caller has to
    // release. The refused look-up and the one on a null object leave the count at 2.
    EXPECT_EQ(object.references, 2);
    EXPECT_EQ(gmpi::queryAs<gmpi::IMpGuiHost>(&object), nullptr);
    EXPECT_EQ(gmpi::queryAs<gmpi::IMpGuiHost>(nullptr), nullptr);
    EXPECT_EQ(object.references, 2);
}

// The test hosts answer the root interface with the same pointer as their
// main one, as the objects of the library do.
TEST(TestHosts, AnswerTheRootInterfaceWithTheirMainPointer)
{
    velmo::host::TestGuiHost guiHost;
    velmo::host::CountingGuiHost countingHost;
    struct Case
    {
        const char* name;
        gmpi::IMpUnknown* object;
        InterfaceId main;
    };
    // The file dialog host is a separate object inside guiHost and answers the root interface with
    // its own pointer, not with that of guiHost.
    for (const Case& c : {Case{"TestGuiHost", &guiHost, gmpi::IMpGuiHost::iid},
                          Case{"CountingGuiHost", &countingHost, gmpi::IMpGuiHost::iid},
                          Case{"TestFileDialogHost", &guiHost.dialogs, gmpi_gui::IFileDialogHost::iid}})
    {
        SCOPED_TRACE(c.name);
        void* asMain = untouched;
        void* asRoot = untouched;
        // Stops at a failure, because both places start with the same value and would compare
        // equal if neither had been written.
        ASSERT_EQ(raw::queryInterface(c.object, c.main, &asMain), ResultOk);
        ASSERT_EQ(raw::queryInterface(c.object, gmpi::IMpUnknown::iid, &asRoot), ResultOk);
        EXPECT_EQ(asRoot, asMain);
        // Ties the result to the object itself; the comparison above would also hold for two equal
        // but wrong pointers.
        EXPECT_EQ(asMain, static_cast<void*>(c.object));
    }
}

// A module built by another compiler calls the host by slot: slot 3 sends,
// slots 4 to 9 answer ResultFail, slot 10 locates a file.
TEST(TestHosts, AnswerEachSlotOfTheGuiHostTable)
{
    velmo::host::TestGuiHost guiHost;
    guiHost.locateAnswers[{"a", "txt"}] = "/found/a.txt";
    velmo::host::CountingGuiHost countingHost;
    void* const hosts[] = {static_cast<gmpi::IMpGuiHost*>(&guiHost), static_cast<gmpi::IMpGuiHost*>(&countingHost)};
    const int32_t value = 7;
    for (void* host : hosts)
    {
        // A call by slot has no declaration that would convert its arguments, so each is given its
        // exact type. They are pin 2, the 4 bytes of value, their address, and 0.
        EXPECT_EQ(raw::callSlot<int32_t>(host, 3, int32_t{2}, int32_t{4}, static_cast<const void*>(&value), int32_t{0}),
                  ResultOk);
        for (int slot = 4; slot <= 9; ++slot)
            EXPECT_EQ(raw::callSlot<int32_t>(host, slot), ResultFail) << "slot " << slot;
    }
    // Has to stop here on failure, since the next lines read the first element.
    ASSERT_EQ(guiHost.transmissions.size(), 1u);
    EXPECT_EQ(guiHost.transmissions[0].pinId, 2);
    EXPECT_EQ(guiHost.transmissions[0].intValue(), 7);
    EXPECT_EQ(countingHost.sends, 1);
    // Compares addresses, not the 7 behind them: this host keeps the pointer it was handed.
    EXPECT_EQ(countingHost.lastData, &value);

    gmpi_sdk::MpString path;
    // The found path comes back through a string object the caller owns. The name "a" and the
    // extension "txt" are the key set in locateAnswers above.
    EXPECT_EQ(raw::callSlot<int32_t>(static_cast<gmpi::IMpGuiHost*>(&guiHost), 10, "a", "txt",
                                     static_cast<gmpi::IString*>(&path)),
              ResultOk);
    EXPECT_EQ(path.text, "/found/a.txt");
    EXPECT_EQ(raw::callSlot<int32_t>(static_cast<gmpi::IMpGuiHost*>(&countingHost), 10, "a", "txt",
                                     static_cast<gmpi::IString*>(&path)),
              ResultFail);
}

}  // namespace
