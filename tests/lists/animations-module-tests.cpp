// "Velmo-Animations to List" through the library's export: numbers written
// into the list, lists read back into the inputs (also in a comma locale),
// what is sent and when.
#include "tests/lists/comma-locale.h"
#include "tests/lists/list-module-fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using namespace velmo::test;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

class AnimationsTest : public ListModuleTest
{
protected:
    // Input i goes to pin i + 1, as pin 0 is the list. A set that changes the text already sends a
    // list, so callers take their mark in host.transmissions only after this returns.
    ListModule withInputs(const std::vector<float>& inputs)
    {
        ListModule module = create(animationsToList);
        for (size_t i = 0; i < inputs.size(); ++i)
            EXPECT_EQ(module.setFloat(static_cast<int32_t>(i + 1), inputs[i]), gmpi::ResultFail)
                << "input pins have no pin object; the base dispatch answers ResultFail";
        return module;
    }
};

// Same float, NaN matching any NaN.
bool sameFloat(float a, float b)
{
    // Zeros compare by sign too, as 0 == -0 would otherwise let a wrong sign pass; the sign of a
    // NaN does not count.
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// --- Writing: inputs set one by one and the list texts sent for them.

struct WriteCase
{
    const char* name;
    std::vector<std::pair<int32_t, float>> sets;
    // The texts expected on pin 0, in order; a set that leaves the text as it was adds none.
    std::vector<std::u16string> listSends;
};

// HighestInputFirst shows that setting pin 3 alone creates inputs 1 and 2 as zero. In
// RoundedFromTheFloat the nearest float to 12345.678 is 12345.677734375, so four decimals give
// 12345.6777 rather than 12345.6780; -0.00001 rounds to zero but keeps its sign.
const WriteCase writeCases[] = {
    {"InputsInOrder", {{1, 0.1f}, {2, 0.5f}, {3, 1.0f}}, {u"0.1000", u"0.1000, 0.5000", u"0.1000, 0.5000, 1.0000"}},
    {"HighestInputFirst", {{3, 0.5f}}, {u"0.0000, 0.0000, 0.5000"}},
    {"SameNumberAgainSendsNothing", {{1, 0.25f}, {1, 0.25f}}, {u"0.2500"}},
    {"DifferenceBeyondTheFourthDecimalSendsNothing", {{1, 0.50001f}, {1, 0.50002f}}, {u"0.5000"}},
    {"RoundedFromTheFloat", {{1, 12345.678f}, {2, -1.25f}, {3, -0.00001f}},
     {u"12345.6777", u"12345.6777, -1.2500", u"12345.6777, -1.2500, -0.0000"}},
    {"InfinityAndNotANumber", {{1, inf}, {2, -inf}, {3, nan}}, {u"inf", u"inf, -inf", u"inf, -inf, nan"}},
};

class AnimationsWrite : public AnimationsTest, public ::testing::WithParamInterface<WriteCase>
{
};

TEST_P(AnimationsWrite, SendsTheRebuiltListWhenItChanges)
{
    const WriteCase& c = GetParam();
    ListModule module = create(animationsToList);
    for (const auto& [pin, value] : c.sets)
        EXPECT_EQ(module.setFloat(pin, value), gmpi::ResultFail);
    EXPECT_EQ(textsSentOn(0), c.listSends) << printable(textsSentOn(0));
    EXPECT_EQ(host.transmissions.size(), c.listSends.size()) << "only the list is sent";
}

INSTANTIATE_TEST_SUITE_P(Lists, AnimationsWrite, ::testing::ValuesIn(writeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Reading: a list set and notified, the numbers sent on the inputs, the
// rebuilt list at once when it differs and once more on the next tick.

struct ReadCase
{
    const char* name;
    std::vector<float> inputs;
    std::u16string list;
    std::vector<float> read;
    // Expected on the next tick in each case, and at once only if listSentAtOnce is set.
    std::u16string rebuilt;
    // False where the rebuilt text equals the list that was set, as the pin then already holds it.
    bool listSentAtOnce;
};

// The separator is a comma followed by a space, so "1,2" is one piece, read as 1 up to the comma
// and repeated for the second input. 16777217 is 2^24 + 1, which a float cannot hold; it becomes
// 16777216, so the rebuilt text differs from the list. "0x1p3" is 1 times 2^3, which is 8.
const ReadCase readCases[] = {
    {"FewerPiecesRepeatTheLast", {0.1f, 0.5f, 1.0f}, u"0.2, 0.7", {0.2f, 0.7f, 0.7f}, u"0.2000, 0.7000, 0.7000", true},
    {"SurplusPiecesAreDropped", {0, 0}, u"1, 2, 3", {1, 2}, u"1.0000, 2.0000", true},
    {"EmptyFirstPiece", {1, 1}, u", 0.5", {0, 0.5f}, u"0.0000, 0.5000", true},
    {"EmptyLastPiece", {1, 1}, u"0.5, ", {0.5f, 0}, u"0.5000, 0.0000", true},
    {"OwnFormatComesBackUnchanged", {1, 1}, u"0.2500, -3.0000", {0.25f, -3}, u"0.2500, -3.0000", false},
    // In the list's own form, but not what the float read is written as.
    {"OwnFormatOfAnotherFloat", {1, 1}, u"0.2500, 16777217.0000", {0.25f, 16777216}, u"0.2500, 16777216.0000", true},
    {"PaddedFourDecimals", {1, 1}, u"0.2500, 03.0000", {0.25f, 3}, u"0.2500, 3.0000", true},
    {"CommaWithoutSpaceIsNoSeparator", {0, 0}, u"1,2", {1, 1}, u"1.0000, 1.0000", true},
    {"NoNumberGivesZero", {5}, u"abc", {0}, u"0.0000", true},
    {"WhiteSpaceAndExponent", {0}, u" 7.5e-1 ", {0.75f}, u"0.7500", true},
    {"HexInfinityAndNotANumber", {0, 0, 0}, u"0x1p3, -INF, nan", {8, -inf, nan}, u"8.0000, -inf, nan", true},
    {"BeyondTheFloatRange", {0, 0, 0}, u"1e39, -1e39, 1e-50", {inf, -inf, 0}, u"inf, -inf, 0.0000", true},
    {"NoInputsGiveTheEmptyList", {}, u"0.1, 0.2", {}, u"", true},
};

class AnimationsRead : public AnimationsTest, public ::testing::WithParamInterface<ReadCase>
{
protected:
    void check(const ReadCase& c)
    {
        ListModule module = withInputs(c.inputs);
        const size_t mark = host.transmissions.size();
        module.setList(c.list);

        // Fatal, because the loop below indexes the transmissions by c.read. Three inputs and a
        // changed list make 4 sends, an unchanged list 3.
        ASSERT_EQ(host.transmissions.size() - mark, c.read.size() + (c.listSentAtOnce ? 1 : 0))
            << printable(sentFrom(mark));
        for (size_t i = 0; i < c.read.size(); ++i)
        {
            const velmo::host::Transmission& t = host.transmissions[mark + i];
            EXPECT_EQ(t.pinId, static_cast<int32_t>(i + 1));
            EXPECT_EQ(t.size, 4);
            EXPECT_TRUE(sameFloat(t.floatValue(), c.read[i])) << "input " << i + 1 << ": " << t.floatValue();
        }
        if (c.listSentAtOnce)
        {
            EXPECT_EQ(sentFrom(host.transmissions.size() - 1),
                      (std::vector<std::pair<int32_t, std::u16string>>{{0, c.rebuilt}}));
        }
        // The late send comes from the message loop, which has not run since setList.
        // pumpUntilSent goes on for a while after the first transmission, so a second one would
        // make the comparison below fail.
        const size_t afterCall = host.transmissions.size();
        pumpUntilSent(1);
        EXPECT_EQ(sentFrom(afterCall), (std::vector<std::pair<int32_t, std::u16string>>{{0, c.rebuilt}}))
            << printable(sentFrom(afterCall));
    }
};

TEST_P(AnimationsRead, SendsEveryInputThenTheChangedListAndTheListOnceMoreOnTheNextTick)
{
    check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Lists, AnimationsRead, ::testing::ValuesIn(readCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A host may run with a comma as decimal point; the list reads and writes '.'.
TEST_F(AnimationsTest, ReadsAndWritesListsTheSameInACommaLocale)
{
    // Declared before the locale is changed, so that the skip below and a failing check leave the
    // process at "C" as well.
    CLocaleAtExit restore;
    const std::string locale = setCommaLocale();
    if (locale.empty())
        GTEST_SKIP() << "no locale with a comma as decimal point can be set on this system";
    SCOPED_TRACE("locale " + locale);
    ListModule module = withInputs({0.5f, 12345.678f});
    EXPECT_EQ(textsSentOn(0).back(), u"0.5000, 12345.6777");
    const size_t mark = host.transmissions.size();
    // Cut at the comma and space into "0.25" and "1,5". The second must stop at its comma and give
    // 1; a read that followed the locale would give 1.5.
    module.setList(u"0.25, 1,5");
    EXPECT_EQ(floatsSentOn(1, mark), (std::vector<float>{0.25f}));
    EXPECT_EQ(floatsSentOn(2, mark), (std::vector<float>{1.0f}));
    // One text only: the late send needs the message loop, which this test does not run.
    EXPECT_EQ(textsSentOn(0, mark), (std::vector<std::u16string>{u"0.2500, 1.0000"}));
}

// --- Values as a host may really send them; the module holds 1 and 2 before each.

struct RawCase
{
    const char* name;
    int32_t pinId;
    std::vector<uint8_t> bytes;
    int32_t size;  // may differ from bytes.size(): negative, or with null data
    bool nullData;
    std::vector<std::u16string> listSends;
};

std::vector<uint8_t> floatBytes(float value, size_t extraBytes = 0)
{
    std::vector<uint8_t> bytes(4 + extraBytes, 0xFF);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// ShorterValueFillsOnlyItsLeadingBytes tells two behaviours apart: 2.0f is 00 00 00 40 in
// little-endian memory, so writing two zero bytes over the old value would leave 2; the expected
// 0.0000 means that the other bytes start as zero.
const RawCase rawCases[] = {
    // The four bytes of 0.5 followed by four more, which nothing may read into the float.
    {"LongerValueTakesTheFirstFourBytes", 1, floatBytes(0.5f, 4), 8, false, {u"0.5000, 2.0000"}},
    {"ShorterValueFillsOnlyItsLeadingBytes", 2, {0x00, 0x00}, 2, false, {u"1.0000, 0.0000"}},
    {"SizeZeroIsZero", 1, {}, 0, true, {u"0.0000, 2.0000"}},
    {"HigherInputGrowsTheList", 4, floatBytes(3.0f), 4, false, {u"1.0000, 2.0000, 0.0000, 3.0000"}},
    {"NegativeSizeIsRefused", 1, floatBytes(7.0f), -4, false, {}},
    {"MissingDataIsRefused", 1, {}, 4, true, {}},
    {"NegativePinStoresNothing", -1, floatBytes(7.0f), 4, false, {}},
    {"HugePinIsRefused", INT_MAX, floatBytes(7.0f), 4, false, {}},
};

class AnimationsRaw : public AnimationsTest, public ::testing::WithParamInterface<RawCase>
{
};

TEST_P(AnimationsRaw, AnswersPromptlyAndKeepsWorking)
{
    const RawCase& c = GetParam();
    ListModule module = withInputs({1.0f, 2.0f});
    const std::u16string before = textsSentOn(0).back();
    const size_t mark = host.transmissions.size();
    const auto start = std::chrono::steady_clock::now();
    // ResultFail comes back for accepted values too, so only the sent lists tell acceptance from
    // refusal.
    EXPECT_EQ(module.setRaw(c.pinId, c.size, c.nullData ? nullptr : c.bytes.data()), gmpi::ResultFail);
    // Guards against a module that tries to grow its list to INT_MAX inputs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(textsSentOn(0, mark), c.listSends) << printable(textsSentOn(0, mark));
    // Still working: the list is what the inputs say.
    const std::u16string now = c.listSends.empty() ? before : c.listSends.back();
    module.setFloat(1, 9.0f);
    // Only the first number may differ: "1.0000, 2.0000" becomes "9.0000, 2.0000". Each list here
    // has at least two numbers, so find meets a comma; without one, substr would throw.
    EXPECT_EQ(textsSentOn(0).back(), u"9.0000" + now.substr(now.find(u',')));
}

INSTANTIATE_TEST_SUITE_P(Lists, AnimationsRaw, ::testing::ValuesIn(rawCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
