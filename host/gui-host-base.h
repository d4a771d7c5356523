// What every host object of this project shares: the IMpGuiHost table with
// its unused slots answered, so that each host writes only the calls it
// serves (queryInterface, addRef, release, transmitPin, locateFile).
#pragma once

#include "boundary/interfaces/gui-host.h"

#include <cstdint>

namespace velmo::host
{

// Adds no slot of its own: a derived host's table is IMpGuiHost's, slot for
// slot. Host objects are not copied; a module may hold their address.
class GuiHostBase : public gmpi::IMpGuiHost
{
public:
    GuiHostBase(const GuiHostBase&) = delete;
    GuiHostBase& operator=(const GuiHostBase&) = delete;

    // Slots 4 to 9: no module of this system calls them; a call fails.
    int32_t unusedSlot4() noexcept final { return gmpi::ResultFail; }
    int32_t unusedSlot5() noexcept final { return gmpi::ResultFail; }
    int32_t unusedSlot6() noexcept final { return gmpi::ResultFail; }
    int32_t unusedSlot7() noexcept final { return gmpi::ResultFail; }
    int32_t unusedSlot8() noexcept final { return gmpi::ResultFail; }
    int32_t unusedSlot9() noexcept final { return gmpi::ResultFail; }

protected:
    GuiHostBase() = default;
    ~GuiHostBase() = default;
};

}  // namespace velmo::host
