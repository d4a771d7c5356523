// Velmo-ToList: the three list modules, registered in the order of their tables.
#include "framework/module-library.h"
#include "libraries/velmo-tolist/velmo-tolist-modules.h"

#include <utility>

namespace
{
template <size_t... row>
gmpi::ModuleLibrary registerModules(std::index_sequence<row...>)
{
    return gmpi::ModuleLibrary{
        {velmoToListModules[row]->kind, velmoToListModules[row]->id, velmoToListModules[row]->create}...};
}

const gmpi::ModuleLibrary library = registerModules(std::make_index_sequence<velmoToListModules.size()>{});
}  // namespace
