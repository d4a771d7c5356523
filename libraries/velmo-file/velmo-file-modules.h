// The modules of Velmo-File, in the order the library registers them: one
// line each.
#pragma once

#include "text-file/text-file-table.h"

#include <array>

namespace velmo::libraries
{
inline constexpr std::array velmoFileModules{
    &velmo::text_file::textFileTable,
};
}  // namespace velmo::libraries
