#include "framework/completion-handler.h"

#include "framework/boundary-guard.h"

namespace gmpi_gui
{

int32_t MpCompletionHandler::queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept
{
    if (returnInterface == nullptr)
        return gmpi::ResultFail;
    *returnInterface = nullptr;
    if (iid == iidCompletionCallback || iid == gmpi::iidMpUnknown)
    {
        *returnInterface = static_cast<ICompletionCallback*>(this);
        addRef();
        return gmpi::ResultOk;
    }
    return gmpi::ResultNotSupported;
}

int32_t MpCompletionHandler::release() noexcept
{
    if (--refCount == 0)
    {
        delete this;
        return 0;
    }
    return refCount;
}

void MpCompletionHandler::onComplete(int32_t result) noexcept
{
    gmpi::guardVoid([&] {
        if (function)
            function(result);
    });
}

}  // namespace gmpi_gui
