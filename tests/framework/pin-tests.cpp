// Pins: what each type stores from the bytes a host delivers, and what an
// assignment sends through the module base to the host.
#include "framework/gui-module-base.h"
#include "framework/gui-pins.h"
#include "tests/support/numbered-pins.h"
#include "tests/support/pin-datatype.h"
#include "tests/support/test-gui-host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;

// A module with one pin of each type, bound to a recording host.
class PinModule : public gmpi::RefCounted<velmo::test_support::NumberedPinsModule>
{
public:
    explicit PinModule(velmo::host::TestGuiHost& host)
    {
        registerPin(text);
        registerPin(flag);
        registerPin(number);
        setHost(&host);
    }

    StringGuiPin text;       // pin 0
    MpGuiPin<bool> flag;     // pin 1
    MpGuiPin<int> number;    // pin 2
};

Bytes valueBytes(const MpGuiPinBase& pin)
{
    const auto* data = static_cast<const uint8_t*>(pin.getData());
    return Bytes(data, data + pin.getSize());
}

// Delivers bytes from an allocation of exactly their size, so that a pin
// reading past them is caught by the address sanitizer.
bool deliver(MpGuiPinBase& pin, const Bytes& bytes, std::optional<int32_t> size = std::nullopt, bool nullData = false)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
    if (!bytes.empty())
        std::memcpy(exact.get(), bytes.data(), bytes.size());
    return pin.setValueRaw(0, size.value_or(static_cast<int32_t>(bytes.size())), nullData ? nullptr : exact.get());
}

class Pins : public ::testing::Test
{
protected:
    velmo::host::TestGuiHost host;
    PinModule module{host};
};

enum class PinType
{
    text,
    boolean,
    integer,
};

struct RawCase
{
    const char* name;
    PinType type;
    Bytes before;                  // delivered first, to set up the stored value
    Bytes delivered;
    std::optional<int32_t> size;   // default: the number of delivered bytes
    bool nullData;
    bool changed;
    Bytes after;                   // the stored value's bytes
};

const RawCase rawCases[] = {
    {"bool: same single byte", PinType::boolean, {1}, {1}, {}, false, false, {1}},
    {"bool: single byte 2 stored as is", PinType::boolean, {}, {2}, {}, false, true, {2}},
    {"bool: 4-byte 2 stored as 1", PinType::boolean, {}, {2, 0, 0, 0}, {}, false, true, {1}},
    {"bool: 4-byte 0 counts as a change", PinType::boolean, {}, {0, 0, 0, 0}, {}, false, true, {0}},
    {"bool: 2 bytes store the first", PinType::boolean, {}, {7, 9}, {}, false, true, {7}},
    {"bool: 5 bytes store the first", PinType::boolean, {}, {2, 0, 0, 0, 0}, {}, false, true, {2}},
    {"bool: 8 bytes store the first, never a 32-bit value", PinType::boolean, {}, {0, 1, 0, 0, 0, 0, 0, 0}, {},
     false, true, {0}},
    {"bool: size 0 changes nothing", PinType::boolean, {1}, {}, {}, false, false, {1}},
    {"bool: negative size", PinType::boolean, {1}, {0}, -1, false, false, {1}},
    {"bool: null data", PinType::boolean, {1}, {}, 1, true, false, {1}},
    {"int: same value", PinType::integer, {7, 0, 0, 0}, {7, 0, 0, 0}, {}, false, false, {7, 0, 0, 0}},
    {"int: other value", PinType::integer, {7, 0, 0, 0}, {8, 0, 0, 0}, {}, false, true, {8, 0, 0, 0}},
    {"int: 2 bytes overwrite the low bytes", PinType::integer, {0x44, 0x33, 0x22, 0x11}, {0xAA, 0xBB}, {}, false,
     true, {0xAA, 0xBB, 0x22, 0x11}},
    {"int: size 0 copies nothing", PinType::integer, {7, 0, 0, 0}, {}, {}, false, true, {7, 0, 0, 0}},
    {"int: size 0 with null data", PinType::integer, {7, 0, 0, 0}, {}, 0, true, true, {7, 0, 0, 0}},
    {"int: 6 bytes, the first 4 are the value", PinType::integer, {}, {1, 2, 3, 4, 5, 6}, {}, false, true,
     {1, 2, 3, 4}},
    {"int: 6 bytes equal in the first 4", PinType::integer, {1, 2, 3, 4}, {1, 2, 3, 4, 9, 9}, {}, false, false,
     {1, 2, 3, 4}},
    {"int: negative size", PinType::integer, {7, 0, 0, 0}, {1}, -3, false, false, {7, 0, 0, 0}},
    {"int: null data", PinType::integer, {7, 0, 0, 0}, {}, 4, true, false, {7, 0, 0, 0}},
    {"text: same code units", PinType::text, {'a', 0, 'b', 0}, {'a', 0, 'b', 0}, {}, false, false, {'a', 0, 'b', 0}},
    {"text: other code unit", PinType::text, {'a', 0, 'b', 0}, {'a', 0, 'c', 0}, {}, false, true, {'a', 0, 'c', 0}},
    {"text: odd trailing byte dropped", PinType::text, {}, {'a', 0, 'b'}, {}, false, true, {'a', 0}},
    {"text: single byte gives empty", PinType::text, {'a', 0}, {'a'}, {}, false, true, {}},
    {"text: size 0 empties", PinType::text, {'a', 0, 'b', 0}, {}, {}, false, true, {}},
    {"text: size 0 on empty", PinType::text, {}, {}, {}, false, false, {}},
    {"text: negative size", PinType::text, {'a', 0}, {'x', 0}, -2, false, false, {'a', 0}},
    {"text: null data", PinType::text, {'a', 0}, {}, 4, true, false, {'a', 0}},
};

TEST_F(Pins, StoreDeliveredBytesByTheSizeRulesOfTheirType)
{
    for (const RawCase& c : rawCases)
    {
        SCOPED_TRACE(c.name);
        PinModule fresh(host);
        MpGuiPinBase& pin = c.type == PinType::text      ? static_cast<MpGuiPinBase&>(fresh.text)
                            : c.type == PinType::boolean ? static_cast<MpGuiPinBase&>(fresh.flag)
                                                         : static_cast<MpGuiPinBase&>(fresh.number);
        if (!c.before.empty())
            deliver(pin, c.before);
        EXPECT_EQ(deliver(pin, c.delivered, c.size, c.nullData), c.changed);
        EXPECT_EQ(valueBytes(pin), c.after);
    }
    EXPECT_TRUE(host.transmissions.empty()) << "storing a delivered value sent it";
}

TEST_F(Pins, DescribeTheirEncodingToTheHost)
{
    module.text = u"abc";
    EXPECT_EQ(velmo::test_support::getDatatype(module.text), 1);
    EXPECT_EQ(module.text.getSize(), 6);
    EXPECT_EQ(velmo::test_support::getDatatype(module.flag), 4);
    EXPECT_EQ(module.flag.getSize(), 1);
    EXPECT_EQ(velmo::test_support::getDatatype(module.number), 8);
    EXPECT_EQ(module.number.getSize(), 4);
}

TEST_F(Pins, TextAssignmentSendsOnlyChangesAsCodeUnits)
{
    module.text = u"x";
    module.text = u"x";
    module.text = u"y\u00E9";
    module.text = u"";
    module.text = u"";

    const auto sent = host.sentOn(0);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].size, 2);
    EXPECT_EQ(sent[0].bytes, (Bytes{'x', 0}));
    EXPECT_EQ(sent[1].size, 4);
    EXPECT_EQ(sent[1].bytes, (Bytes{'y', 0, 0xE9, 0}));
    EXPECT_EQ(sent[2].size, 0);
    for (const auto& t : sent)
        EXPECT_EQ(t.voice, 0);
    EXPECT_EQ(host.transmissions.size(), 3u);
}

TEST_F(Pins, BoolAssignmentComparesWithTheStoredByte)
{
    module.flag = true;
    module.flag = true;
    // A delivered byte 2 reads as true but differs from 1, so assigning true sends.
    deliver(module.flag, {2});
    EXPECT_TRUE(module.flag.getValue());
    module.flag = true;
    module.flag = false;

    const auto sent = host.sentOn(1);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].bytes, Bytes{1});
    EXPECT_EQ(sent[1].bytes, Bytes{1});
    EXPECT_EQ(sent[2].bytes, Bytes{0});
    for (const auto& t : sent)
    {
        EXPECT_EQ(t.size, 1);
        EXPECT_EQ(t.voice, 0);
    }
}

TEST_F(Pins, IntAssignmentSendsFourLittleEndianBytes)
{
    module.number = -2;
    module.number = -2;
    module.number = 0x01020304;

    const auto sent = host.sentOn(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].size, 4);
    EXPECT_EQ(sent[0].bytes, (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(sent[1].bytes, (Bytes{0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(sent[1].voice, 0);
}

// The longest text a text pin holds, and one unit more: the length check of
// every way in (setValue, exchangeValue, the lists' join).
static_assert(fitsTextPin(maxTextPinUnits));
static_assert(!fitsTextPin(maxTextPinUnits + 1));
// Its size in bytes is what the host is handed as an int32.
static_assert(maxTextPinUnits * 2 <= size_t{INT32_MAX});

// A text longer than a text pin can send whole is refused: the pin keeps its
// value and sends nothing, and the host call that led to it answers
// ResultFail. The long text is never touched, so its memory stays untouched.
TEST_F(Pins, TextTooLongToSendWholeIsRefused)
{
    const std::unique_ptr<char16_t[]> longest(new char16_t[maxTextPinUnits + 1]);
    const std::u16string_view tooLong(longest.get(), maxTextPinUnits + 1);
    module.text = u"kept";

    EXPECT_THROW(module.text = tooLong, std::length_error);
    EXPECT_EQ(module.text.getValue(), u"kept");
    EXPECT_EQ(module.text.getSize(), 8);

    // The same from a pin callback, run by the host's notifyPin.
    class Assigning : public gmpi::RefCounted<velmo::test_support::NumberedPinsModule>
    {
    public:
        Assigning(velmo::host::TestGuiHost& host, std::u16string_view value) : value(value)
        {
            registerPin(trigger, &Assigning::assign);
            registerPin(text);
            setHost(&host);
        }
        void assign() { text = value; }
        MpGuiPin<int> trigger;
        StringGuiPin text;
        std::u16string_view value;
    };
    Assigning assigning(host, tooLong);
    EXPECT_EQ(assigning.notifyPin(0, 0), gmpi::ResultFail);
    EXPECT_EQ(assigning.text.getSize(), 0);
    ASSERT_EQ(host.transmissions.size(), 1u);  // "kept" only

    // A text that fits is taken as before.
    assigning.value = std::u16string_view(u"short");
    EXPECT_EQ(assigning.notifyPin(0, 0), gmpi::ResultOk);
    EXPECT_EQ(assigning.text.getValue(), u"short");
}

}  // namespace

// A text pin that knows its notified value: the host's setPin stores at once
// (and assignments compare with what it stored), while notifiedValue() waits
// for notifyPin or an assignment.
TEST_F(Pins, NotifiedTextIsTheValueAsOfTheLastNotifyOrAssignment)
{
    class Notified : public gmpi::RefCounted<velmo::test_support::NumberedPinsModule>
    {
    public:
        explicit Notified(velmo::host::TestGuiHost& host)
        {
            registerPin(text, &Notified::onText);
            setHost(&host);
        }
        void onText() { seen.push_back(text.notifiedValue()); }
        NotifiedTextPin text;
        std::vector<std::u16string> seen;
    };
    Notified notified(host);
    enum class Step
    {
        assign,
        set,
        notify,
        badSet,
        take,
    };
    struct Case
    {
        Step step;
        std::u16string_view text;
        std::u16string_view value;
        std::u16string_view notifiedValue;
    };
    const Case steps[] = {
        {Step::assign, u"a", u"a", u"a"},   {Step::set, u"b", u"b", u"a"},       {Step::set, u"c", u"c", u"a"},
        {Step::badSet, u"", u"c", u"a"},    {Step::notify, u"", u"c", u"c"},     {Step::set, u"c", u"c", u"c"},
        {Step::set, u"d", u"d", u"c"},      {Step::assign, u"e", u"e", u"e"},    {Step::set, u"", u"", u"e"},
        {Step::assign, u"", u"", u""},      {Step::set, u"f", u"f", u""},        {Step::set, u"", u"", u""},
        {Step::notify, u"", u"", u""},      {Step::set, u"g", u"g", u""},        {Step::take, u"h", u"h", u"h"},
        {Step::set, u"i", u"i", u"h"},      {Step::take, u"i", u"i", u"i"},
    };
    for (const Case& c : steps)
    {
        switch (c.step)
        {
        case Step::assign: notified.text = c.text; break;
        case Step::set:
            EXPECT_EQ(notified.setPin(0, 0, static_cast<int32_t>(c.text.size() * 2), c.text.data()), gmpi::ResultOk);
            break;
        case Step::notify: EXPECT_EQ(notified.notifyPin(0, 0), gmpi::ResultOk); break;
        case Step::badSet: EXPECT_EQ(notified.setPin(0, 0, -2, u"x"), gmpi::ResultOk); break;
        case Step::take: notified.text.takeValue(std::u16string(c.text)); break;
        }
        SCOPED_TRACE(std::string(c.value.begin(), c.value.end()));
        EXPECT_EQ(notified.text.getValue(), c.value);
        EXPECT_EQ(notified.text.notifiedValue(), c.notifiedValue);
    }
    EXPECT_EQ(notified.seen, (std::vector<std::u16string>{u"c", u""}));
    // Assignments compare with the stored value: "a", "e" and "h" were sent,
    // the empty text and the "i" equal to the stored ones were not.
    const auto sent = host.sentOn(0);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].bytes, (Bytes{'e', 0}));
    EXPECT_EQ(sent[2].bytes, (Bytes{'h', 0}));
}
