// Loads a module library the way a host does: LoadLibrary / GetProcAddress on
// Windows, dlopen / dlsym elsewhere.
#pragma once

#include "boundary/interfaces/unknown.h"

#include <string>

namespace velmo::host
{

class LoadedLibrary
{
public:
    LoadedLibrary() = default;
    // Loads path (UTF-8). On failure isLoaded() is false and error() says why.
    explicit LoadedLibrary(const std::string& path);
    LoadedLibrary(LoadedLibrary&& other) noexcept;
    LoadedLibrary& operator=(LoadedLibrary&& other) noexcept;
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    ~LoadedLibrary();  // unloads

    bool isLoaded() const { return handle != nullptr; }
    const std::string& error() const { return lastError; }
    // Calls MP_GetFactory. Null when the library has no such export (a foreign
    // library) or the call failed; error() then says why.
    gmpi::IMpUnknown* getFactory();
    // Unloads now (runs the library's unload hooks).
    void unload();

private:
    void* handle = nullptr;
    std::string lastError;
};

// The folder of the running executable, with a trailing separator.
std::string executableFolder();

}  // namespace velmo::host
