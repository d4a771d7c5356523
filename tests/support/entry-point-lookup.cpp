#include "tests/support/entry-point-lookup.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace velmo::test
{

GetFactoryFunction findLoadedEntryPoint([[maybe_unused]] const std::string& folder, const std::string& fileName)
{
#if defined(_WIN32)
    // Loaded modules are found by their base name.
    HMODULE module = GetModuleHandleA(fileName.c_str());
    if (module == nullptr)
        return nullptr;
    return reinterpret_cast<GetFactoryFunction>(reinterpret_cast<void*>(GetProcAddress(module, "MP_GetFactory")));
#else
    // RTLD_NOLOAD only finds a library that is loaded; the extra reference is dropped again.
    void* handle = dlopen((folder + fileName).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    auto entry = reinterpret_cast<GetFactoryFunction>(dlsym(handle, "MP_GetFactory"));
    dlclose(handle);
    return entry;
#endif
}

}  // namespace velmo::test
