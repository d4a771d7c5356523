// A repeating pin beside pin objects: which pin each id reaches, what the host
// is answered, and the registrations that fail a module's creation.
#include "framework/gui-module-base.h"
#include "framework/mp-factory.h"
#include "framework/repeating-pins.h"
#include "tests/support/test-gui-host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
using gmpi::PinDirection;
using gmpi::PinRow;
using gmpi::PinType;

constexpr PinRow textRow{0, "Text", PinType::Text, PinDirection::InOut, false, ""};
constexpr PinRow itemRow{1, "Item", PinType::Text, PinDirection::InOut, true, ""};
constexpr PinRow otherItemRow{9, "Other", PinType::Text, PinDirection::InOut, true, ""};
constexpr PinRow takenRow{3, "Taken", PinType::Int, PinDirection::InOut, false, ""};

// Pin 0 a text; pins 1, 2, ... texts of the repeating pin, except pin 3, a pin
// object of its own.
class RepeatingModule : public gmpi::RefCounted<SeGuiInvisibleBase>
{
public:
    explicit RepeatingModule(velmo::host::TestGuiHost& host)
    {
        registerPin(textRow, text, &RepeatingModule::onText);
        registerPin(itemRow, items, &RepeatingModule::onItem);
        registerPin(takenRow, taken, &RepeatingModule::onTaken);
        setHost(&host);
    }

    void onText() { ++textNotified; }
    void onItem(size_t index, const std::u16string& value) { received.emplace_back(index, value); }
    void onTaken() { ++takenNotified; }

    StringGuiPin text;
    RepeatingPin<std::u16string> items;
    MpGuiPin<int> taken;
    std::vector<std::pair<size_t, std::u16string>> received;
    int textNotified = 0;
    int takenNotified = 0;
};

int32_t setText(RepeatingModule& module, int32_t pinId, std::u16string_view text)
{
    return module.setPin(pinId, 0, static_cast<int32_t>(text.size() * 2), text.data());
}

TEST(RepeatingPin, EachIdReachesThePinThatStandsForIt)
{
    velmo::host::TestGuiHost host;
    RepeatingModule module(host);
    using Received = std::vector<std::pair<size_t, std::u16string>>;

    // Its ids: the reaction runs with the index in the family, and the host is
    // answered ResultFail although the value was handed on.
    EXPECT_EQ(setText(module, 2, u"b"), gmpi::ResultFail);
    EXPECT_EQ(setText(module, 1, u"a"), gmpi::ResultFail);
    EXPECT_EQ(setText(module, 1000, u""), gmpi::ResultFail);
    EXPECT_EQ(module.received, (Received{{1, u"b"}, {0, u"a"}, {999, u""}}));
    // A refused value (negative size) reaches no reaction.
    EXPECT_EQ(module.setPin(2, 0, -2, u"x"), gmpi::ResultFail);
    EXPECT_EQ(module.received.size(), 3u);
    // notifyPin of its ids finds no pin object.
    EXPECT_EQ(module.notifyPin(2, 0), gmpi::ResultFail);

    // Pin 3 is the pin object's, which stores without its callback and runs it
    // on notifyPin.
    const int32_t seven = 7;
    EXPECT_EQ(module.setPin(3, 0, 4, &seven), gmpi::ResultOk);
    EXPECT_EQ(module.taken.getValue(), 7);
    EXPECT_EQ(module.takenNotified, 0);
    EXPECT_EQ(module.notifyPin(3, 0), gmpi::ResultOk);
    EXPECT_EQ(module.takenNotified, 1);
    EXPECT_EQ(module.received.size(), 3u);

    // Below the family: pin 0 as any pin object, and no pin at -1.
    EXPECT_EQ(setText(module, 0, u"t"), gmpi::ResultOk);
    EXPECT_EQ(module.notifyPin(0, 0), gmpi::ResultOk);
    EXPECT_EQ(module.textNotified, 1);
    EXPECT_EQ(setText(module, -1, u"t"), gmpi::ResultFail);
    EXPECT_EQ(module.notifyPin(-1, 0), gmpi::ResultFail);
    EXPECT_TRUE(host.transmissions.empty());

    // A send of index k goes out as pin 1 + k, voice 0.
    module.items.send(4, u"xy");
    ASSERT_EQ(host.transmissions.size(), 1u);
    EXPECT_EQ(host.transmissions[0].pinId, 5);
    EXPECT_EQ(host.transmissions[0].text(), u"xy");
    EXPECT_EQ(host.transmissions[0].voice, 0);
}

// A module whose constructor registers what its table does not declare, or a
// second repeating pin.
enum class Refused
{
    secondRepeatingPin,
    repeatingRowForPinObject,
    singleRowForRepeatingPin,
    rowOfAnotherType,
};

template <Refused what>
class RefusedModule : public gmpi::RefCounted<SeGuiInvisibleBase>
{
public:
    RefusedModule()
    {
        if constexpr (what == Refused::secondRepeatingPin)
        {
            registerPin(itemRow, items, &RefusedModule::onItem);
            registerPin(otherItemRow, otherItems, &RefusedModule::onItem);
        }
        else if constexpr (what == Refused::repeatingRowForPinObject)
            registerPin(itemRow, text);
        else if constexpr (what == Refused::singleRowForRepeatingPin)
            registerPin(textRow, items, &RefusedModule::onItem);
        else
            registerPin(takenRow, text);
    }

    void onItem(size_t, const std::u16string&) {}

    StringGuiPin text;
    RepeatingPin<std::u16string> items;
    RepeatingPin<std::u16string> otherItems;
};

template <Refused what>
gmpi::IMpUnknown* createRefused()
{
    return gmpi::createModule<RefusedModule<what>>();
}

// Each is refused at construction, which the factory answers as a failed creation.
TEST(RepeatingPin, RegistrationsTheTableDoesNotDeclareFailTheCreation)
{
    const std::pair<const char*, gmpi::CreateFunction> cases[] = {
        {"a second repeating pin", &createRefused<Refused::secondRepeatingPin>},
        {"a repeating row for a pin object", &createRefused<Refused::repeatingRowForPinObject>},
        {"a single row for a repeating pin", &createRefused<Refused::singleRowForRepeatingPin>},
        {"a row of another type", &createRefused<Refused::rowOfAnotherType>},
    };
    for (const auto& [name, create] : cases)
    {
        SCOPED_TRACE(name);
        EXPECT_THROW(create(), std::logic_error);
        gmpi::MpFactory factory;
        factory.registerModule(gmpi::moduleKindGui, u"Refused", create);
        void* made = &factory;
        EXPECT_EQ(factory.createInstance2(u"Refused", gmpi::moduleKindGui, &made), gmpi::ResultFail);
        EXPECT_EQ(made, nullptr);
    }
}

}  // namespace
