// The description of one module library, compiled for the target but never
// linked: VELMO_LIBRARY names the library ("Velmo-File"), VELMO_MODULES_HEADER
// its module list and VELMO_MODULES the list's array. The build copies section
// .vdesc out as <library>.json and .vrcdesc as the version resource's
// description (extract-description.py). The create functions the tables name
// are never called nor linked here.
#include "libraries/library-description.h"
#include "velmo-version.h"

#include VELMO_MODULES_HEADER

namespace
{
using velmo::libraries::asArray;
using velmo::libraries::Modules;

[[gnu::used, gnu::section(".vdesc")]] constexpr auto libraryDescription = asArray<[](auto& out) {
    velmo::libraries::libraryDescription(out, VELMO_LIBRARY, VELMO_VERSION_STRING, Modules(VELMO_MODULES));
}>();

[[gnu::used, gnu::section(".vrcdesc")]] constexpr auto fileDescription = asArray<[](auto& out) {
    velmo::libraries::fileDescription(out, VELMO_LIBRARY, Modules(VELMO_MODULES));
}>();
}  // namespace
