// The late send of every list module against the module's and the library's
// lifetime, and modules that have no host to send to.
#include "host/message-loop.h"
#include "tests/lists/list-module-fixture.h"

#include <gtest/gtest.h>

#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace
{
using namespace velmo::test;

// Modules left behind by a library unloaded under them: their code is gone
// and nothing can release them. Kept reachable in plain storage, which no
// destructor clears before the leak check at exit.
void* abandonedModules[8];
size_t abandonedCount = 0;

bool libraryIsLoaded(const std::string& path)
{
#if defined(_WIN32)
    (void)path;
    return GetModuleHandleW(L"Velmo-ToList.sem") != nullptr;
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
#endif
}

class ListLifetime : public ListModuleTest, public ::testing::WithParamInterface<const char16_t*>
{
protected:
    // A module with two inputs, a cut done and its late send pending.
    ListModule waitingModule(bool bind = true)
    {
        ListModule module = create(GetParam(), bind);
        const std::u16string item = u"a";
        const float number = 1.0f;
        for (int32_t pin = 1; pin <= 2; ++pin)
        {
            if (GetParam() == std::u16string_view(animationsToList))
                module.setFloat(pin, number);
            else
                module.setText(pin, item);
        }
        module.setList(u"2");
        return module;
    }
};

TEST_P(ListLifetime, ModuleDestroyedWithItsLateSendPendingGetsNoTick)
{
    ListModule module = waitingModule();
    destroy(module);
    const size_t mark = host.transmissions.size();
    velmo::host::runMessageLoop(100);
    EXPECT_EQ(host.transmissions.size(), mark) << printable(sentFrom(mark));
}

TEST_P(ListLifetime, LibraryUnloadedWhileAModuleWaitsKillsItsTimer)
{
    ListModule module = waitingModule();
    ASSERT_LT(abandonedCount, std::size(abandonedModules));
    abandonedModules[abandonedCount++] = module.get();
    alive.clear();  // unreleasable once its code is gone
    const size_t mark = host.transmissions.size();
    library.unload();
    const std::string path = velmo::host::executableFolder() + "Velmo-ToList.sem";
    ASSERT_FALSE(libraryIsLoaded(path)) << "the library did not unload: the test would prove nothing";
    velmo::host::runMessageLoop(100);  // a tick now would call into unloaded code
    EXPECT_EQ(host.transmissions.size(), mark);
}

TEST_P(ListLifetime, ModuleWithoutHostCutsWithoutSending)
{
    ListModule module = waitingModule(false);
    velmo::host::runMessageLoop(50);  // the late send finds no host either
    EXPECT_TRUE(host.transmissions.empty());
    // The cut did happen: bound now, setting input 1 to what the cut gave it
    // rebuilds the list the cut made, which the pin already holds.
    EXPECT_EQ(module.get()->setHost(&host), gmpi::ResultOk);
    if (GetParam() == std::u16string_view(animationsToList))
        module.setFloat(1, 2.0f);
    else
        module.setText(1, u"2");
    EXPECT_TRUE(host.transmissions.empty()) << printable(sentFrom(0));
}

INSTANTIATE_TEST_SUITE_P(Lists, ListLifetime, ::testing::Values(textsToList, listOfLists, animationsToList),
                         [](const auto& info) {
                             const std::u16string_view id(info.param);
                             return id == animationsToList ? "AnimationsToList"
                                    : id == listOfLists    ? "ListOfLists"
                                                           : "TextsToList";
                         });

}  // namespace
