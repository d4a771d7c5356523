// Each shipped description, as the build writes it from the tables, names
// exactly the modules its library registers, in the order of registration,
// with each module's names, description and pin table as declared; read back
// by velmo-host's reader, so that what the build writes is what a host reads.
#include "tests/validation/validated-library.h"
#include "velmo-version.h"

#include <gtest/gtest.h>

#include <string>

namespace velmo::validation
{
namespace
{
TEST(Descriptions, NameExactlyTheRegisteredModulesInTheirOrderWithTheirPinTables)
{
    for (const auto& [fileName, tables] : registeredLibraries())
    {
        SCOPED_TRACE(fileName);
        std::string error;
        const std::optional<velmo::host::LibraryDescription> loaded =
            velmo::host::loadLibraryDescription(velmo::host::descriptionPathFor(libraryPath(fileName)), error);
        ASSERT_TRUE(loaded) << error;
        const velmo::host::LibraryDescription& description = *loaded;
        EXPECT_EQ(description.version, VELMO_VERSION_STRING);
        ASSERT_EQ(description.modules.size(), tables.size());
        for (size_t m = 0; m < tables.size(); ++m)
        {
            const gmpi::ModuleTable& table = *tables[m];
            const velmo::host::ModuleDescription& module = description.modules[m];
            SCOPED_TRACE(module.id);
            EXPECT_EQ(module.id, narrow(table.id));
            EXPECT_EQ(module.name, table.name);
            EXPECT_EQ(module.description, table.description);
            EXPECT_EQ(module.kind, table.kind);
            ASSERT_EQ(module.pins.size(), table.pinCount);
            for (size_t row = 0; row < table.pinCount; ++row)
            {
                const gmpi::PinRow& pin = table.pin(row);
                const velmo::host::PinDescription& described = module.pins[row];
                SCOPED_TRACE(pin.name);
                EXPECT_EQ(described.id, pin.id);
                EXPECT_EQ(described.name, pin.name);
                EXPECT_EQ(described.type, pin.type);
                EXPECT_EQ(described.direction, pin.direction);
                EXPECT_EQ(described.repeats, pin.repeats);
                EXPECT_EQ(described.description, pin.description);
            }
        }
    }
}
}  // namespace
}  // namespace velmo::validation
