// The library's one export. Compiled into each module library itself, so that
// the linker keeps it.
#include "framework/mp-factory.h"
#include "platform/export.h"

// returnInterface: where the factory pointer goes (the factory is not counted
// and lives until the library unloads). ResultOk; ResultFail for a null place.
extern "C" VELMO_EXPORT int32_t MP_GetFactory(void** returnInterface) noexcept
{
    if (returnInterface == nullptr)
        return gmpi::ResultFail;
    try
    {
        return gmpi::getFactory().queryInterface(gmpi::IMpUnknown::iid, returnInterface);
    }
    catch (...)
    {
        *returnInterface = nullptr;
        return gmpi::ResultFail;
    }
}
