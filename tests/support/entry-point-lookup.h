// Finds the exported MP_GetFactory of a module library that is loaded already,
// so tests can call it as raw as the host does (a null place included).
#pragma once

#include <cstdint>
#include <string>

namespace velmo::test
{

using GetFactoryFunction = int32_t (*)(void** returnInterface);

// folder ends with a separator; fileName is the library's file name. Null when
// the library is not loaded or has no such export.
GetFactoryFunction findLoadedEntryPoint(const std::string& folder, const std::string& fileName);

}  // namespace velmo::test
