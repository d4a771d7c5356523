// Velmo-File: the text-file module.
#include "framework/module-library.h"
#include "text-file/text-file-module.h"

namespace
{
const gmpi::ModuleLibrary library{
    {gmpi::moduleKindGui, u"Velmo-Text File", &createTextFileGui},
};
}  // namespace
