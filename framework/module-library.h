// What a module library declares once, at namespace scope of its own source:
//
//     const gmpi::ModuleLibrary library{velmo::libraries::velmoFileModules};
//
// with its modules' tables listed, in registration order, in its
// <library>-modules.h.
#pragma once

#include "boundary/pin-table.h"
#include "framework/mp-factory.h"

#include <span>

namespace gmpi
{

// Constructed during the library's static initialisation: it first becomes the
// unload hook that destroys the factory, then registers each module from its
// table (kind, id, create), in order. Its destruction at library unload (DLL
// detach, dlclose) destroys the factory.
class ModuleLibrary
{
public:
    explicit ModuleLibrary(std::span<const ModuleTable* const> modules)
    {
        for (const ModuleTable* module : modules)
            registerModule(module->kind, module->id, module->create);
    }
    ~ModuleLibrary() { destroyFactory(); }
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;
};

}  // namespace gmpi
