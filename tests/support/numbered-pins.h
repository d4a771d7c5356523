// The base of the tests' modules that declare their pins by number instead
// of from a table: the automatic-id and explicit-id registerPin forms. Each
// makes up the row that declares the pin and registers it from that row, as
// the product's modules register theirs.
#pragma once

#include "framework/gui-module-base.h"
#include "framework/gui-pins.h"

#include <cstdint>

namespace velmo::test_support
{

class NumberedPinsModule : public SeGuiInvisibleBase
{
protected:
    using SeGuiInvisibleBase::registerPin;

    // Declares pin with the next free id: the largest registered id + 1, or 0.
    template <class Module = MpGuiBase2>
    void registerPin(MpGuiPinBase& pin, void (Module::*callback)() = nullptr)
    {
        registerPin(pinTable.empty() ? 0 : pinTable.rbegin()->first + 1, pin, callback);
    }

    // Declares pin with id. A later pin with a taken id is bound but never
    // reached by setPin / notifyPin.
    template <class Module = MpGuiBase2>
    void registerPin(int32_t id, MpGuiPinBase& pin, void (Module::*callback)() = nullptr)
    {
        const gmpi::PinRow row{id, "", pin.type, gmpi::PinDirection::InOut, false, ""};
        registerPin(row, pin, callback);
    }
};

}  // namespace velmo::test_support
