// The modules of Velmo-ToList, in the order the library registers them: one
// line each.
#pragma once

#include "lists/animations-to-list-table.h"
#include "lists/list-of-lists-table.h"
#include "lists/texts-to-list-table.h"

#include <array>

namespace velmo::libraries
{
inline constexpr std::array velmoToListModules{
    &velmo::lists::animationsToListTable,
    &velmo::lists::listOfListsTable,
    &velmo::lists::textsToListTable,
};
}  // namespace velmo::libraries
