// Velmo-File: the text-file module, registered from its table.
#include "framework/module-library.h"
#include "libraries/velmo-file/velmo-file-modules.h"

#include <utility>

namespace
{
template <size_t... row>
gmpi::ModuleLibrary registerModules(std::index_sequence<row...>)
{
    return gmpi::ModuleLibrary{
        {velmoFileModules[row]->kind, velmoFileModules[row]->id, velmoFileModules[row]->create}...};
}

const gmpi::ModuleLibrary library = registerModules(std::make_index_sequence<velmoFileModules.size()>{});
}  // namespace
