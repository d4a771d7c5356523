// The callback a host calls once when an asynchronous operation ends.
// Tags: see interface-id.h.
#pragma once

#include "boundary/interfaces/unknown.h"

namespace gmpi_gui
{

// Implemented by the module, [counted]; the module keeps its own first
// reference, so the host's addRef / release pairs never destroy it.
class ICompletionCallback : public gmpi::IMpUnknown
{
public:
    // {709582BA-AF65-43E6-A24C-AB05F8D6980B}
    static constexpr gmpi::InterfaceId iid{0x709582BA, 0xAF65, 0x43E6, {0xA2, 0x4C, 0xAB, 0x05, 0xF8, 0xD6, 0x98, 0x0B}};

    // Slot 3. [host] [ui-thread] Once per request: result 0 on success,
    // anything else otherwise. Never throws into the host.
    virtual void onComplete(int32_t result) = 0;
};

}  // namespace gmpi_gui
