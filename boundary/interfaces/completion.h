// The callback a host calls once when an asynchronous operation ends.
// Tags: see interface-id.h.
#pragma once

#include "boundary/interfaces/unknown.h"

namespace gmpi_gui
{

// Implemented by the module, [counted] like any object: the module holds one
// reference while it lives and each host the references it added; the
// release that reaches 0 frees it, whoever makes it. A host may keep its
// reference past the module's end: onComplete then does nothing.
class ICompletionCallback : public gmpi::IMpUnknown
{
public:
    // {709582BA-AF65-43E6-A24C-AB05F8D6980B}
    static constexpr gmpi::InterfaceId iid{0x709582BA, 0xAF65, 0x43E6, {0xA2, 0x4C, 0xAB, 0x05, 0xF8, 0xD6, 0x98, 0x0B}};

    // Slot 3. [host] [ui-thread] Once per request: result 0 on success,
    // anything else otherwise.
    virtual void onComplete(int32_t result) noexcept = 0;
};

}  // namespace gmpi_gui
