// The modules of Velmo-ToList, in the order the library registers them.
#pragma once

#include "lists/list-modules.h"

#include <array>

inline constexpr std::array<const gmpi::ModuleTable*, 3> velmoToListModules{
    &velmo_lists::animationsToListTable,
    &velmo_lists::listOfListsTable,
    &velmo_lists::textsToListTable,
};
