// Velmo-File: registers the modules of velmo-file-modules.h.
#include "framework/module-library.h"
#include "libraries/velmo-file/velmo-file-modules.h"

namespace
{
const gmpi::ModuleLibrary library{velmo::libraries::velmoFileModules};
}  // namespace
