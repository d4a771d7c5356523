/*
 * Loads a shared library, finds its MP_GetFactory export and calls it, with one branch for Windows
 * and one for systems with dlopen. An object owns at most one handle, null meaning nothing is
 * loaded, and a move hands the handle over so that a single object unloads it. The factory's code
 * lives in the library, so it must not be used after unload().
 */
#include "host/library-loader.h"

#include "boundary/utf8.h"

#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#include <climits>
#endif

namespace velmo::host
{
namespace
{
using GetFactoryFunction = int32_t (*)(void**);
}  // namespace

LoadedLibrary::LoadedLibrary(const std::string& path)
{
#if defined(_WIN32)
    handle = reinterpret_cast<void*>(LoadLibraryW(gmpi::utf8ToWide(path).c_str()));
    if (handle == nullptr)
        lastError = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
#else
    // RTLD_NOW resolves function symbols here, so a missing one fails the load instead of a later
    // call; RTLD_LOCAL keeps the library's symbols from serving libraries loaded afterwards.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* why = dlerror();
        lastError = "cannot load " + path + (why != nullptr ? std::string(": ") + why : std::string());
    }
#endif
}

LoadedLibrary::LoadedLibrary(LoadedLibrary&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)), lastError(std::move(other.lastError))
{
}

LoadedLibrary& LoadedLibrary::operator=(LoadedLibrary&& other) noexcept
{
    if (this != &other)
    {
        // The library held so far goes first, as its handle is about to be overwritten.
        unload();
        handle = std::exchange(other.handle, nullptr);
        lastError = std::move(other.lastError);
    }
    return *this;
}

LoadedLibrary::~LoadedLibrary()
{
    unload();
}

void LoadedLibrary::unload()
{
    if (handle == nullptr)
        return;
#if defined(_WIN32)
    FreeLibrary(reinterpret_cast<HMODULE>(handle));
#else
    dlclose(handle);
#endif
    handle = nullptr;
}

gmpi::IMpUnknown* LoadedLibrary::getFactory()
{
    if (handle == nullptr)
        return nullptr;
#if defined(_WIN32)
    auto entry = reinterpret_cast<GetFactoryFunction>(
        reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), "MP_GetFactory")));
#else
    auto entry = reinterpret_cast<GetFactoryFunction>(dlsym(handle, "MP_GetFactory"));
#endif
    if (entry == nullptr)
    {
        lastError = "not a module library: no MP_GetFactory export";
        return nullptr;
    }
    void* factory = nullptr;
    if (entry(&factory) != gmpi::ResultOk || factory == nullptr)
    {
        lastError = "MP_GetFactory failed";
        return nullptr;
    }
    return static_cast<gmpi::IMpUnknown*>(factory);
}

std::string executableFolder()
{
#if defined(_WIN32)
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    std::wstring_view wide(buffer, n);
    const size_t cut = wide.find_last_of(L"\\/");
    return gmpi::wideToUtf8(wide.substr(0, cut == std::wstring_view::npos ? 0 : cut + 1));
#else
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminating zero and answers -1 on failure, so the length comes from n and
    // a failure gives an empty path.
    std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    const size_t cut = path.find_last_of('/');
    // The separator is kept: in "/opt/app/run" the last slash is at 8, so 9 characters remain,
    // "/opt/app/".
    path.resize(cut == std::string::npos ? 0 : cut + 1);
    return path;
#endif
}

}  // namespace velmo::host
