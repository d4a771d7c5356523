// The modules of Velmo-File, in the order the library registers them.
#pragma once

#include "text-file/text-file-table.h"

#include <array>

inline constexpr std::array<const gmpi::ModuleTable*, 1> velmoFileModules{
    &velmo_text_file::textFileTable,
};
