// Each shipped description names exactly the modules its library registers,
// in the order of registration.
#include "registered-modules.h"
#include "tests/validation/validated-library.h"
#include "velmo-version.h"

#include <gtest/gtest.h>

namespace velmo_validation
{
namespace
{
TEST(Descriptions, NameExactlyTheRegisteredModulesInTheirOrder)
{
    ASSERT_EQ(registeredModules.size(), builtLibraries().size());
    for (const auto& [fileName, registered] : registeredModules)
    {
        const velmo_host::LibraryDescription description =
            velmo_host::loadLibraryDescription(velmo_host::descriptionPathFor(libraryPath(fileName)));
        std::vector<std::string> described;
        for (const velmo_host::ModuleDescription& module : description.modules)
            described.push_back(module.id);
        EXPECT_EQ(described, registered) << fileName;
        EXPECT_EQ(description.version, VELMO_VERSION_STRING) << fileName;
    }
}
}  // namespace
}  // namespace velmo_validation
