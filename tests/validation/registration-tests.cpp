// Each shipped description names exactly the modules its library registers,
// in the order of registration, with each module's pin table as declared.
#include "libraries/velmo-file/velmo-file-modules.h"
#include "libraries/velmo-tolist/velmo-tolist-modules.h"
#include "tests/validation/validated-library.h"
#include "velmo-version.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace velmo_validation
{
namespace
{
// The library files as built, with the tables of the modules each registers.
std::map<std::string, std::vector<const gmpi::ModuleTable*>> registeredModules()
{
    return {
        {"Velmo-File.sem", {velmoFileModules.begin(), velmoFileModules.end()}},
        {"Velmo-ToList.sem", {velmoToListModules.begin(), velmoToListModules.end()}},
    };
}

// Identifiers are ASCII.
std::string narrow(const char16_t* text)
{
    std::string narrowed;
    for (; *text != 0; ++text)
        narrowed.push_back(static_cast<char>(*text));
    return narrowed;
}

TEST(Descriptions, NameExactlyTheRegisteredModulesInTheirOrderWithTheirPinTables)
{
    const auto registered = registeredModules();
    ASSERT_EQ(registered.size(), builtLibraries().size());
    for (const auto& [fileName, tables] : registered)
    {
        SCOPED_TRACE(fileName);
        std::string error;
        const std::optional<velmo_host::LibraryDescription> loaded =
            velmo_host::loadLibraryDescription(velmo_host::descriptionPathFor(libraryPath(fileName)), error);
        ASSERT_TRUE(loaded) << error;
        const velmo_host::LibraryDescription& description = *loaded;
        EXPECT_EQ(description.version, VELMO_VERSION_STRING);
        ASSERT_EQ(description.modules.size(), tables.size());
        for (size_t m = 0; m < tables.size(); ++m)
        {
            const gmpi::ModuleTable& table = *tables[m];
            const velmo_host::ModuleDescription& module = description.modules[m];
            SCOPED_TRACE(module.id);
            EXPECT_EQ(module.id, narrow(table.id));
            EXPECT_EQ(module.kind, table.kind);
            ASSERT_EQ(module.pins.size(), table.pinCount);
            for (size_t row = 0; row < table.pinCount; ++row)
            {
                const gmpi::PinRow& pin = table.pin(row);
                const velmo_host::PinDescription& described = module.pins[row];
                SCOPED_TRACE(pin.name);
                EXPECT_EQ(described.id, pin.id);
                EXPECT_EQ(described.name, pin.name);
                EXPECT_EQ(described.type, pin.type);
                EXPECT_EQ(described.direction, pin.direction);
                EXPECT_EQ(described.repeats, pin.repeats);
            }
        }
    }
}
}  // namespace
}  // namespace velmo_validation
