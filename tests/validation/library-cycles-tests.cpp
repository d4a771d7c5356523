// Load and unload each library many times; create, bind and release many
// instances of each module, counting references on the way.
#include "tests/validation/validated-library.h"

#include <gtest/gtest.h>

#include <iostream>

namespace velmo::validation
{
namespace
{
// The test names below spell out both counts, so a changed number needs a changed name.
constexpr int loadCycles = 100;
constexpr int instanceCycles = 1000;

class LibraryCycles : public ::testing::TestWithParam<std::string>
{
};

// The description is read once, before the first load, and stays valid through all cycles because
// it belongs to the test and not to the library being unloaded.
TEST_P(LibraryCycles, LoadsAndUnloadsAHundredTimes)
{
    const std::string path = libraryPath(GetParam());
    std::string error;
    const std::optional<velmo::host::LibraryDescription> description =
        velmo::host::loadLibraryDescription(velmo::host::descriptionPathFor(path), error);
    ASSERT_TRUE(description) << error;
    // Needs a description with at least one module; the text is a copy that outlives each unload.
    const std::u16string firstModule = description->modules.front().id16();
    for (int cycle = 0; cycle < loadCycles; ++cycle)
    {
        velmo::host::LoadedLibrary library(path);
        ASSERT_TRUE(library.isLoaded()) << "cycle " << cycle << ": " << library.error();
        gmpi::IMpFactory2* factory = velmo::host::factoryInterface(library.getFactory());
        ASSERT_NE(factory, nullptr) << "cycle " << cycle;
        // Each cycle creates a module too, so the unload finds used state.
        void* module = nullptr;
        ASSERT_EQ(factory->createInstance2(firstModule.c_str(), description->modules.front().kind, &module),
                  gmpi::ResultOk);
        // Declared after the module is created but destroyed at the end of the cycle, so it
        // outlives the module that was given a pointer to it.
        velmo::host::TestGuiHost host;
        auto* ui = static_cast<gmpi::IMpUserInterface2B*>(module);
        ASSERT_EQ(ui->setHost(&host), gmpi::ResultOk);
        // The count must reach 0 before the unload below, since the code that destroys the module
        // is in the library.
        ASSERT_EQ(ui->release(), 0) << "cycle " << cycle;
        library.unload();
    }
    RecordProperty("loadCycles", std::to_string(loadCycles));
    std::cout << GetParam() << ": " << loadCycles << " load/unload cycles\n";
}

// Every instance goes through the same fixed sequence of reference counts, so a leaked or surplus
// reference shows in the cycle where it happens.
TEST_P(LibraryCycles, CreatesBindsAndReleasesAThousandInstancesOfEachModule)
{
    ValidatedLibrary validated(GetParam());
    ASSERT_NE(validated.factory, nullptr);
    int instances = 0;
    for (const velmo::host::ModuleDescription& module : validated.description.modules)
    {
        const std::u16string id = module.id16();
        // One host serves all instances of a module, so references they fail to balance add up
        // over the thousand cycles instead of vanishing with each host.
        velmo::host::TestGuiHost host;
        for (int cycle = 0; cycle < instanceCycles; ++cycle)
        {
            void* created = nullptr;
            // Both creation paths a host may take, in turn.
            const int32_t result = cycle % 2 == 0
                                       ? validated.factory->createInstance2(id.c_str(), module.kind, &created)
                                       : validated.factory->createInstance(id.c_str(), module.kind, &host, &created);
            ASSERT_EQ(result, gmpi::ResultOk) << module.id << " cycle " << cycle;
            ASSERT_NE(created, nullptr);
            auto* unknown = static_cast<gmpi::IMpUnknown*>(created);
            void* ui = nullptr;
            ASSERT_EQ(unknown->queryInterface(gmpi::IMpUserInterface2B::iid, &ui), gmpi::ResultOk);
            // Because the pointers are equal, the direct casts from the created pointer, here and
            // in the test above, reach the right interface.
            ASSERT_EQ(ui, created) << "one object, one pointer";
            auto* module2B = static_cast<gmpi::IMpUserInterface2B*>(ui);
            ASSERT_EQ(module2B->setHost(&host), gmpi::ResultOk);
            ASSERT_EQ(module2B->initialize(), gmpi::ResultOk);
            // Creation left one reference and queryInterface added a second, so this makes three;
            // the releases then count down 2, 1, 0.
            ASSERT_EQ(module2B->addRef(), 3);
            ASSERT_EQ(module2B->release(), 2);
            ASSERT_EQ(module2B->release(), 1);  // the queryInterface reference
            ASSERT_EQ(module2B->release(), 0) << module.id << " cycle " << cycle << ": not destroyed";
            // Reached only after the last release returned 0, so the total counts destroyed
            // instances.
            ++instances;
        }
        EXPECT_GE(host.references, 1) << module.id << " released the host more often than it asked for it";
        // No pin was set or notified here, so anything sent came from creating, binding,
        // initializing or releasing.
        EXPECT_TRUE(host.transmissions.empty()) << module.id << " sent values without being notified";
    }
    RecordProperty("instances", std::to_string(instances));
    std::cout << GetParam() << ": " << instances << " instances created, bound and released\n";
}

INSTANTIATE_TEST_SUITE_P(BuiltLibraries, LibraryCycles, ::testing::ValuesIn(builtLibraries()),
                         [](const auto& info) { return libraryTestName(info.param); });
// Allows a build without libraries, where the list of cases is empty.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LibraryCycles);

}  // namespace
}  // namespace velmo::validation
