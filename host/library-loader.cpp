#include "host/library-loader.h"

#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#include <climits>
#endif

namespace velmo_host
{
namespace
{
using GetFactoryFunction = int32_t (*)(void**);

#if defined(_WIN32)
std::wstring widen(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}
#endif
}  // namespace

LoadedLibrary::LoadedLibrary(const std::string& path)
{
#if defined(_WIN32)
    handle = reinterpret_cast<void*>(LoadLibraryW(widen(path).c_str()));
    if (handle == nullptr)
        lastError = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
#else
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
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
    std::wstring wide(buffer, n);
    const size_t cut = wide.find_last_of(L"\\/");
    wide.resize(cut == std::wstring::npos ? 0 : cut + 1);
    const int len = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(len), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), len, nullptr, nullptr);
    return utf8;
#else
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    const size_t cut = path.find_last_of('/');
    path.resize(cut == std::string::npos ? 0 : cut + 1);
    return path;
#endif
}

}  // namespace velmo_host
