// Unloading Velmo-ToList while a list module still waits for its late send,
// then running the message loop: no tick may reach the unloaded code.
#include "host/message-loop.h"
#include "tests/validation/validated-library.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace velmo::validation
{
namespace
{
// Creates each list module, sets an item and notifies the list, so that each
// waits for its late send.
std::vector<gmpi::IMpUserInterface2B*> modulesWaitingForTheirLateSend(ValidatedLibrary& library,
                                                                        velmo::host::TestGuiHost& host)
{
    std::vector<gmpi::IMpUserInterface2B*> modules;
    for (const velmo::host::ModuleDescription& module : library.description.modules)
    {
        void* created = nullptr;
        const std::u16string id = module.id16();
        EXPECT_EQ(library.factory->createInstance2(id.c_str(), module.kind, &created), gmpi::ResultOk);
        auto* ui = static_cast<gmpi::IMpUserInterface2B*>(created);
        if (ui == nullptr)
            continue;
        EXPECT_EQ(ui->setHost(&host), gmpi::ResultOk);
        const char16_t item[] = u"a";
        ui->setPin(1, 0, 2, item);
        EXPECT_EQ(ui->notifyPin(0, 0), gmpi::ResultOk);
        modules.push_back(ui);
    }
    return modules;
}

TEST(ListUnload, ReleasedModulesThenUnloadedLibraryWithLateSendsDue)
{
    velmo::host::TestGuiHost host;
    {
        ValidatedLibrary library("Velmo-ToList.sem");
        ASSERT_NE(library.factory, nullptr);
        for (gmpi::IMpUserInterface2B* module : modulesWaitingForTheirLateSend(library, host))
            EXPECT_EQ(module->release(), 0);
        library.library.unload();
    }
    const size_t sentBefore = host.transmissions.size();
    velmo::host::runMessageLoop(60);
    EXPECT_EQ(host.transmissions.size(), sentBefore) << "a tick reached a released module";
}

TEST(ListUnload, UnloadedLibraryWhileModulesStillWait)
{
    velmo::host::TestGuiHost host;
    {
        ValidatedLibrary library("Velmo-ToList.sem");
        ASSERT_NE(library.factory, nullptr);
        // The modules are never released: their memory stays behind on
        // purpose, which the leak check must not count.
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
        const auto modules = modulesWaitingForTheirLateSend(library, host);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
        EXPECT_EQ(modules.size(), library.description.modules.size());
        library.library.unload();
    }
    const size_t sentBefore = host.transmissions.size();
    velmo::host::runMessageLoop(60);
    EXPECT_EQ(host.transmissions.size(), sentBefore) << "a tick reached the unloaded library";
}

}  // namespace
}  // namespace velmo::validation
