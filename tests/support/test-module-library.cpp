// A module library for boundary tests of the registry, the factory and the
// module base. Its modules make what happens inside them visible to the host:
// callbacks and destructors report through the host's transmitPin on the
// report ids of tests/support/test-module-ids.h.
#include "framework/gui-module-base.h"
#include "framework/gui-pins.h"
#include "framework/module-library.h"
#include "tests/support/numbered-pins.h"
#include "tests/support/test-module-ids.h"
#include "tests/support/text-length-table.h"

#include <array>
#include <new>
#include <stdexcept>

namespace
{
using namespace velmo::test;

class EmptyModule : public gmpi::RefCounted<SeGuiInvisibleBase>
{
};

gmpi::IMpUnknown* createEmpty()
{
    return new EmptyModule();
}

gmpi::IMpUnknown* createThrowing()
{
    throw std::bad_alloc();
}

// Reports pin's current value on reportId, bypassing the pin's change detection.
void report(GuiPinOwner& owner, int32_t reportId, const MpGuiPinBase& pin)
{
    owner.transmitPin(reportId, pin.getSize(), pin.getData(), 0);
}

// One pin of each type with a callback, their echoes and a pin without callback.
// Each callback reports the value it saw, then assigns it to its echo pin.
class PinsModule : public gmpi::RefCounted<velmo::test_support::NumberedPinsModule>
{
public:
    PinsModule()
    {
        registerPin(textIn, &PinsModule::onTextIn);
        registerPin(boolIn, &PinsModule::onBoolIn);
        registerPin(intIn, &PinsModule::onIntIn);
        registerPin(textEcho);
        registerPin(boolEcho);
        registerPin(intEcho);
        registerPin(withoutCallback);
    }
    ~PinsModule() override
    {
        transmitPin(pinsReportDestroyed, 0, nullptr, 0);
    }

private:
    void onTextIn()
    {
        report(*this, pinsReportBase + pinsTextIn, textIn);
        textEcho = textIn.getValue();
    }
    void onBoolIn()
    {
        report(*this, pinsReportBase + pinsBoolIn, boolIn);
        boolEcho = boolIn.getValue();
    }
    void onIntIn()
    {
        report(*this, pinsReportBase + pinsIntIn, intIn);
        intEcho = intIn.getValue();
    }

    StringGuiPin textIn;
    MpGuiPin<bool> boolIn;
    MpGuiPin<int> intIn;
    StringGuiPin textEcho;
    MpGuiPin<bool> boolEcho;
    MpGuiPin<int> intEcho;
    StringGuiPin withoutCallback;
};

gmpi::IMpUnknown* createPins()
{
    return new PinsModule();
}

// Pins with explicit and automatic ids: 5, then automatic (6), then a second
// pin asking for 5, which is bound but never reached. Each callback reports
// its pin's value on numberingReportBase + its letter.
class NumberingModule : public gmpi::RefCounted<velmo::test_support::NumberedPinsModule>
{
public:
    NumberingModule()
    {
        registerPin(5, first, &NumberingModule::onFirst);
        registerPin(second, &NumberingModule::onSecond);
        registerPin(5, duplicate, &NumberingModule::onDuplicate);
    }

private:
    void onFirst() { report(*this, numberingReportFirst, first); }
    void onSecond() { report(*this, numberingReportSecond, second); }
    void onDuplicate() { report(*this, numberingReportDuplicate, duplicate); }

    MpGuiPin<int> first;
    MpGuiPin<int> second;
    MpGuiPin<int> duplicate;
};

gmpi::IMpUnknown* createNumbering()
{
    return new NumberingModule();
}

// Pin 0's callback runs out of memory; pin 1's callback reports normally.
class ThrowingCallbackModule : public gmpi::RefCounted<velmo::test_support::NumberedPinsModule>
{
public:
    ThrowingCallbackModule()
    {
        registerPin(throwing, &ThrowingCallbackModule::onThrowing);
        registerPin(working, &ThrowingCallbackModule::onWorking);
    }

private:
    void onThrowing() { throw std::bad_alloc(); }
    void onWorking() { report(*this, throwingReportWorking, working); }

    MpGuiPin<int> throwing;
    MpGuiPin<int> working;
};

gmpi::IMpUnknown* createThrowingCallback()
{
    return new ThrowingCallbackModule();
}

// A module that also implements the legacy initialisation. With a host it binds
// to it and reports legacyReportCalled; its throwing variant always throws.
template <bool throws>
class LegacyModule : public gmpi::RefCounted<SeGuiInvisibleBase>, public gmpi::IMpLegacyInitialization
{
public:
    int32_t queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept override
    {
        return MpGuiBase2::queryInterface(iid, returnInterface);
    }
    int32_t addRef() noexcept override { return RefCounted::addRef(); }
    int32_t release() noexcept override { return RefCounted::release(); }

    // Called by createInstance; its exception must stop in the factory.
    int32_t legacySetHost(gmpi::IMpUnknown* host) override
    {
        if (throws)
            throw std::runtime_error("legacy initialisation failed");
        if (host != nullptr && setHost(host) == gmpi::ResultOk)
            transmitPin(legacyReportCalled, 0, nullptr, 0);
        return gmpi::ResultOk;
    }
};

gmpi::IMpUnknown* createLegacy()
{
    return static_cast<gmpi::IMpUserInterface2B*>(new LegacyModule<false>());
}

gmpi::IMpUnknown* createLegacyThrows()
{
    return static_cast<gmpi::IMpUserInterface2B*>(new LegacyModule<true>());
}

// The test modules have no pin tables: their pins take automatic and
// explicit ids.
constexpr gmpi::ModuleTable unpinned(const char16_t* id, gmpi::CreateFunction create)
{
    return {id, "", "", gmpi::moduleKindGui, create, nullptr, 0};
}

constexpr gmpi::ModuleTable empty = unpinned(testEmpty, &createEmpty);
constexpr gmpi::ModuleTable throws = unpinned(testThrows, &createThrowing);
constexpr gmpi::ModuleTable emptyAgain = unpinned(testEmpty, &createThrowing);  // ignored: first wins
constexpr gmpi::ModuleTable noFunction = unpinned(testNoFunction, nullptr);
constexpr gmpi::ModuleTable pins = unpinned(testPins, &createPins);
constexpr gmpi::ModuleTable numbering = unpinned(testNumbering, &createNumbering);
constexpr gmpi::ModuleTable throwingCallback = unpinned(testThrowingCallback, &createThrowingCallback);
constexpr gmpi::ModuleTable legacy = unpinned(testLegacy, &createLegacy);
constexpr gmpi::ModuleTable legacyThrows = unpinned(testLegacyThrows, &createLegacyThrows);

constexpr std::array testModules{
    &empty, &throws, &emptyAgain, &noFunction, &pins, &numbering, &throwingCallback, &legacy, &legacyThrows,
    &velmo::test::textLengthTable,
};

const gmpi::ModuleLibrary library{testModules};
}  // namespace
