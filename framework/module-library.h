// What a module library declares once, at namespace scope of its own source:
// the unload hook and its registrations, in that order.
#pragma once

#include "framework/mp-factory.h"

#include <initializer_list>

namespace gmpi
{

struct ModuleRegistration
{
    int32_t kind;
    const char16_t* uniqueId;
    CreateFunction create;
};

// Constructed during the library's static initialisation: it first becomes the
// unload hook that destroys the factory, then registers the modules in the order
// given. Its destruction at library unload (DLL detach, dlclose) destroys the factory.
class ModuleLibrary
{
public:
    explicit ModuleLibrary(std::initializer_list<ModuleRegistration> registrations)
    {
        for (const ModuleRegistration& registration : registrations)
            registerModule(registration.kind, registration.uniqueId, registration.create);
    }
    ~ModuleLibrary() { destroyFactory(); }
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;
};

}  // namespace gmpi
