// A host that only counts what it receives and keeps the last value's address:
// it never allocates, for benchmarks and for tests that fail allocations.
#pragma once

#include "framework/interfaces/gui-host.h"
#include "framework/query-interface.h"

namespace velmo_host
{

class CountingGuiHost final : public gmpi::IMpGuiHost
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
    int32_t unusedSlot4() noexcept override { return gmpi::ResultFail; }
    int32_t unusedSlot5() noexcept override { return gmpi::ResultFail; }
    int32_t unusedSlot6() noexcept override { return gmpi::ResultFail; }
    int32_t unusedSlot7() noexcept override { return gmpi::ResultFail; }
    int32_t unusedSlot8() noexcept override { return gmpi::ResultFail; }
    int32_t unusedSlot9() noexcept override { return gmpi::ResultFail; }
    int32_t locateFile(const char*, const char*, gmpi::IString*) noexcept override { return gmpi::ResultFail; }

    int sends = 0;
    const void* volatile lastData = nullptr;
};

}  // namespace velmo_host
