// Velmo-ToList: registers the modules of velmo-tolist-modules.h.
#include "framework/module-library.h"
#include "libraries/velmo-tolist/velmo-tolist-modules.h"

namespace
{
const gmpi::ModuleLibrary library{velmo::libraries::velmoToListModules};
}  // namespace
