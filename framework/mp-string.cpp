/*
 * Receives text from the host as counted bytes, each setData replacing what the string held
 * before.
 */
#include "framework/mp-string.h"

#include "boundary/boundary-guard.h"
#include "boundary/query-interface.h"

namespace gmpi_sdk
{

int32_t MpString::queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept
{
    return gmpi::answerQueryInterface<gmpi::IString>(this, iid, returnInterface);
}

int32_t MpString::setData(const char* data, int32_t size) noexcept
{
    // The assign can run out of memory, and an exception leaving this noexcept function would end
    // the process.
    return gmpi::guardResult([&] {
        if (size > 0 && data != nullptr)
            text.assign(data, static_cast<size_t>(size));
        else
            text.clear();
        return gmpi::ResultOk;
    });
}

}  // namespace gmpi_sdk
