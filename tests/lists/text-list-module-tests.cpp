// "Velmo-Texts to List" and "Velmo-List of Lists" through the library's
// export: the join, the cut, what is sent and when. Every table runs on both
// modules, '|' standing for the module's separator and '~' for the other's.
#include "tests/lists/list-module-fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>

namespace
{
using namespace velmo::test;
using Sent = std::vector<std::pair<int32_t, std::u16string>>;

// One module under test and the two separators seen from its side. Every suite below takes it as a
// parameter, so each case runs once per module. The views point at string literals, so copies of a
// row stay valid.
struct TextModuleKind
{
    const char16_t* id;
    std::u16string_view separator;
    std::u16string_view other;
    const char* name;
};

// The separators are mirrored between the rows: what '~' puts into a text for one module is
// exactly what the other one cuts at.
const TextModuleKind textModules[] = {
    {textsToList, u", ", u"; ", "TextsToList"},
    {listOfLists, u"; ", u", ", "ListOfLists"},
};

class TextModuleTest : public ListModuleTest
{
protected:
    // "a|b~c" becomes "a, b; c" for the first row of textModules and "a; b, c" for the second.
    std::u16string text(const std::u16string& pattern, const TextModuleKind& kind) const
    {
        return withSeparators(pattern, kind.separator, kind.other);
    }
    std::vector<std::u16string> texts(const std::vector<std::u16string>& patterns, const TextModuleKind& kind) const
    {
        std::vector<std::u16string> out;
        for (const std::u16string& pattern : patterns)
            out.push_back(text(pattern, kind));
        return out;
    }
    // A module of that kind whose items 1 ... n are set to items.
    ListModule withItems(const TextModuleKind& kind, const std::vector<std::u16string>& items)
    {
        // Item pins count from 1 because pin 0 carries the list. Each set may send a list of its
        // own, so callers take their mark in host.transmissions after this returns.
        ListModule module = create(kind.id);
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(module.setText(static_cast<int32_t>(i + 1), text(items[i], kind)), gmpi::ResultFail)
                << "item pins have no pin object; the base dispatch answers ResultFail";
        return module;
    }
};

// --- The join: items set one by one, and the list texts sent for them.

struct JoinCase
{
    const char* name;
    // Pin and item pattern, set in this order on a new module.
    std::vector<std::pair<int32_t, std::u16string>> sets;
    // One entry per set that changes the list, not one per set.
    std::vector<std::u16string> listSends;
};

// Setting item 3 first makes items 1 and 2 exist as empty ones, hence "||c". In
// EmptyItemsKeepTheirPlace three sets give two sends: an empty item 1 alone joins to "", which the
// list already was, then the empty item 2 gives "|", and 'b' gives "|b".
const JoinCase joinCases[] = {
    {"ItemsInOrder", {{1, u"a"}, {2, u"b"}, {3, u"c"}}, {u"a", u"a|b", u"a|b|c"}},
    {"HighestItemFirst", {{3, u"c"}}, {u"||c"}},
    {"SameItemAgainSendsNothing", {{1, u"a"}, {2, u"b"}, {1, u"a"}}, {u"a", u"a|b"}},
    {"EmptyItemsKeepTheirPlace", {{1, u""}, {2, u""}, {2, u"b"}}, {u"|", u"|b"}},
    {"ItemHoldingTheSeparatorIsJoinedUnchanged", {{1, u"x|y"}, {2, u"z"}}, {u"x|y", u"x|y|z"}},
    {"OtherSeparatorIsPlainText", {{1, u"a~b"}, {2, u"c"}}, {u"a~b", u"a~b|c"}},
};

class TextJoin : public TextModuleTest,
                 public ::testing::WithParamInterface<std::tuple<TextModuleKind, JoinCase>>
{
};

TEST_P(TextJoin, SendsTheRebuiltListWhenItChanges)
{
    const auto& [kind, c] = GetParam();
    ListModule module = create(kind.id);
    for (const auto& [pin, value] : c.sets)
        EXPECT_EQ(module.setText(pin, text(value, kind)), gmpi::ResultFail);
    EXPECT_EQ(textsSentOn(0), texts(c.listSends, kind)) << printable(textsSentOn(0));
    // Counts the sends on all pins, so a send on an item pin would show up here although the check
    // on pin 0 passes.
    EXPECT_EQ(host.transmissions.size(), c.listSends.size()) << "only the list is sent";
    pumpUntilSent(0);
    EXPECT_EQ(host.transmissions.size(), c.listSends.size()) << "no late send without a cut";
}

INSTANTIATE_TEST_SUITE_P(Lists, TextJoin, ::testing::Combine(::testing::ValuesIn(textModules), ::testing::ValuesIn(joinCases)),
                         [](const auto& info) {
                             // Gives names such as TextsToList_ItemsInOrder. Test names must be
                             // unique within a suite and hold only letters, digits and
                             // underscores, so the name fields must too.
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// --- The cut: a list text set and notified, the items it gives, what goes
// out at once and what goes out on the next tick.

struct CutCase
{
    const char* name;
    std::vector<std::u16string> items;
    std::u16string list;
    std::vector<std::u16string> cutItems;
    // The list joined again from the items after the cut, which need not be the text that was set:
    // "x|y" cut over three items comes back as "x|y|y".
    std::u16string rebuilt;
    // True where rebuilt differs from the list text just set. The list before that does not count:
    // with "a|b|c" over 'a' and 'b' the rebuilt "a|b" is the old list, yet it is sent. The late
    // send comes in either case.
    bool listSentAtOnce;
};

// An empty list is one empty piece, repeated for every item, so two items rebuild to "|". Items
// 'p|q' and 'r' join to three pieces for two places: 'q' moves to item 2 and 'r' is dropped.
const CutCase cutCases[] = {
    {"FewerPiecesRepeatTheLast", {u"a", u"b", u"c"}, u"x|y", {u"x", u"y", u"y"}, u"x|y|y", true},
    {"LastPieceRepeatedForEveryItemLeft", {u"a", u"b", u"c", u"d", u"e"}, u"x|yz", {u"x", u"yz", u"yz", u"yz", u"yz"},
     u"x|yz|yz|yz|yz", true},
    {"SurplusPiecesAreDropped", {u"a", u"b"}, u"a|b|c", {u"a", u"b"}, u"a|b", true},
    {"EmptyFirstPiece", {u"a", u"b"}, u"|b", {u"", u"b"}, u"|b", false},
    {"EmptyLastPiece", {u"a", u"b"}, u"a|", {u"a", u""}, u"a|", false},
    {"SameListAgain", {u"a", u"b"}, u"a|b", {u"a", u"b"}, u"a|b", false},
    {"OtherSeparatorDoesNotCut", {u"a", u"b"}, u"a~b", {u"a~b", u"a~b"}, u"a~b|a~b", true},
    {"HalfASeparatorDoesNotCut", {u"a", u"b"}, u"a^b", {u"a^b", u"a^b"}, u"a^b|a^b", true},
    {"ItemHoldingTheSeparatorSplitsAndShifts", {u"p|q", u"r"}, u"p|q|r", {u"p", u"q"}, u"p|q", true},
    {"EmptyListEmptiesEveryItem", {u"a", u"b"}, u"", {u"", u""}, u"|", true},
    {"NoItemsGiveTheEmptyList", {}, u"a|b", {}, u"", true},
};

class TextCut : public TextModuleTest, public ::testing::WithParamInterface<std::tuple<TextModuleKind, CutCase>>
{
protected:
    // Adds '^' for the first character of the module's separator: "a^b" is "a,b" or "a;b", without
    // the space that would make it a cut. This hides the base function and does not override it,
    // so texts() and withItems() do not know '^'.
    std::u16string text(const std::u16string& pattern, const TextModuleKind& kind) const
    {
        std::u16string withHalf;
        for (const char16_t unit : pattern)
        {
            if (unit == u'^')
                withHalf += kind.separator.front();
            else
                withHalf += unit;
        }
        return TextModuleTest::text(withHalf, kind);
    }
};

TEST_P(TextCut, SendsEveryItemThenTheChangedListAndTheListOnceMoreOnTheNextTick)
{
    const auto& [kind, c] = GetParam();
    ListModule module = create(kind.id);
    for (size_t i = 0; i < c.items.size(); ++i)
        module.setText(static_cast<int32_t>(i + 1), text(c.items[i], kind));
    const size_t mark = host.transmissions.size();

    EXPECT_EQ(module.setText(0, text(c.list, kind)), gmpi::ResultOk);
    EXPECT_EQ(module.notifyList(), gmpi::ResultOk);

    // The order matters: items by ascending pin, then the list if it changed.
    Sent expected;
    for (size_t i = 0; i < c.cutItems.size(); ++i)
        expected.emplace_back(static_cast<int32_t>(i + 1), text(c.cutItems[i], kind));
    if (c.listSentAtOnce)
        expected.emplace_back(0, text(c.rebuilt, kind));
    EXPECT_EQ(sentFrom(mark), expected) << printable(sentFrom(mark));

    const size_t afterCall = host.transmissions.size();
    pumpUntilSent(1);
    // Exactly one send, on pin 0, even where the list was already sent during the call.
    EXPECT_EQ(sentFrom(afterCall), (Sent{{0, text(c.rebuilt, kind)}})) << printable(sentFrom(afterCall));
}

INSTANTIATE_TEST_SUITE_P(Lists, TextCut, ::testing::Combine(::testing::ValuesIn(textModules), ::testing::ValuesIn(cutCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// --- The host's other ways to set and notify.

class TextModuleBehaviour : public TextModuleTest, public ::testing::WithParamInterface<TextModuleKind>
{
};

TEST_P(TextModuleBehaviour, SettingTheListWithoutNotifyingCutsNothing)
{
    const TextModuleKind& kind = GetParam();
    ListModule module = withItems(kind, {u"a", u"b"});
    const size_t mark = host.transmissions.size();
    EXPECT_EQ(module.setText(0, text(u"x|y", kind)), gmpi::ResultOk);
    pumpUntilSent(0);
    EXPECT_TRUE(sentFrom(mark).empty()) << printable(sentFrom(mark));
    // The items are still 'a' and 'b': rebuilding from them replaces the stored 'x|y'.
    module.setText(1, u"a");
    // Item 1 already was 'a', but the list is sent all the same: what counts is whether the joined
    // text differs from the stored list, not whether the item changed.
    EXPECT_EQ(sentFrom(mark), (Sent{{0, text(u"a|b", kind)}})) << printable(sentFrom(mark));
}

TEST_P(TextModuleBehaviour, EveryNotificationCutsButTwoBeforeATickGiveOneLateSend)
{
    const TextModuleKind& kind = GetParam();
    ListModule module = withItems(kind, {u"a", u"b"});
    const size_t mark = host.transmissions.size();
    module.notifyList();
    module.notifyList();
    // No list between the items, as cutting "a|b" rebuilds the same text.
    EXPECT_EQ(sentFrom(mark), (Sent{{1, u"a"}, {2, u"b"}, {1, u"a"}, {2, u"b"}}));
    const size_t afterCalls = host.transmissions.size();
    pumpUntilSent(1);
    EXPECT_EQ(sentFrom(afterCalls), (Sent{{0, text(u"a|b", kind)}}));
    // The module answered false on that tick: a new cut arms a new late send.
    module.notifyList();
    // Taken after the third cut, so that its item sends are left out and only the late one is
    // compared.
    const size_t afterThird = host.transmissions.size();
    pumpUntilSent(1);
    EXPECT_EQ(sentFrom(afterThird), (Sent{{0, text(u"a|b", kind)}}));
}

// Values as a host may really send them, well-formed or not; the module holds
// 'a' and 'b' before each.
struct RawCase
{
    const char* name;
    int32_t pinId;
    // In bytes, two for each char16_t: 4 is "xy" and 3 leaves only "x".
    int32_t size;
    bool nullData;
    int32_t result;
    std::vector<std::u16string> listSends;  // what the call sends on pin 0
    // Shows what the module holds after the call: "a|z" means the refused value left item 1 alone
    // and added no items.
    std::u16string listAfterItem2IsZ;       // the list once item 2 is then set to 'z'
};

// Null data is accepted with size zero, as an empty item, but refused with size 4. Setting item 4
// creates an empty item 3, hence "a|b||xy".
const RawCase rawCases[] = {
    {"OddSizeDropsTheLastByte", 1, 3, false, gmpi::ResultFail, {u"x|b"}, u"x|z"},
    {"SizeZeroIsTheEmptyItem", 1, 0, false, gmpi::ResultFail, {u"|b"}, u"|z"},
    {"SizeZeroWithoutData", 1, 0, true, gmpi::ResultFail, {u"|b"}, u"|z"},
    {"HigherItemGrowsTheList", 4, 4, false, gmpi::ResultFail, {u"a|b||xy"}, u"a|z||xy"},
    {"NegativeSizeIsRefused", 1, -2, false, gmpi::ResultFail, {}, u"a|z"},
    {"MissingDataIsRefused", 1, 4, true, gmpi::ResultFail, {}, u"a|z"},
    {"NegativePinStoresNothing", -1, 4, false, gmpi::ResultFail, {}, u"a|z"},
    {"HugePinIsRefused", INT_MAX, 4, false, gmpi::ResultFail, {}, u"a|z"},
};

class TextRaw : public TextModuleTest, public ::testing::WithParamInterface<std::tuple<TextModuleKind, RawCase>>
{
};

TEST_P(TextRaw, AnswersPromptlyAndKeepsWorking)
{
    const auto& [kind, c] = GetParam();
    ListModule module = withItems(kind, {u"a", u"b"});
    const size_t mark = host.transmissions.size();
    const std::u16string value = u"xy";
    const auto start = std::chrono::steady_clock::now();
    // The result is the same for accepted and refused values, so only the lists sent tell them
    // apart. No size in the table exceeds the 4 bytes that value holds.
    EXPECT_EQ(module.setRaw(c.pinId, c.size, c.nullData ? nullptr : value.data()), c.result);
    // A generous limit, there for HugePinIsRefused: growing the list to INT_MAX items would take
    // far longer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(textsSentOn(0, mark), texts(c.listSends, kind)) << printable(textsSentOn(0, mark));
    module.setText(2, u"z");
    // Item 2 was 'b' in every case, so this set always changes the list and the last send is its
    // result.
    EXPECT_EQ(textsSentOn(0).back(), text(c.listAfterItem2IsZ, kind));
}

INSTANTIATE_TEST_SUITE_P(Lists, TextModuleBehaviour, ::testing::ValuesIn(textModules),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Lists, TextRaw, ::testing::Combine(::testing::ValuesIn(textModules), ::testing::ValuesIn(rawCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
