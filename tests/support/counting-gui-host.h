// A host that only counts what it receives and keeps the last value's address:
// it never allocates, for benchmarks and for tests that fail allocations.
#pragma once

#include "boundary/query-interface.h"
#include "host/gui-host-base.h"

namespace velmo::host
{

class CountingGuiHost final : public GuiHostBase
{
public:
    int32_t queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept override
    {
        return gmpi::answerQueryInterface<gmpi::IMpGuiHost>(this, iid, returnInterface);
    }
    int32_t addRef() noexcept override { return 1; }
    int32_t release() noexcept override { return 1; }
    int32_t transmitPin(int32_t, int32_t, const void* data, int32_t) noexcept override
    {
        ++sends;
        lastData = data;
        return gmpi::ResultOk;
    }
    int32_t locateFile(const char*, const char*, gmpi::IString*) noexcept override { return gmpi::ResultFail; }

    int sends = 0;
    const void* volatile lastData = nullptr;
};

}  // namespace velmo::host
