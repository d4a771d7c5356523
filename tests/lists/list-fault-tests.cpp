// Memory exhaustion at every allocation a list module makes in a host call:
// the call answers ResultFail, the module is left as it was (values, list
// text, timer membership, nothing sent) and the same call works afterwards.
// The modules are linked in, so that this executable's operator new, which
// fails on demand, serves them.
#include "framework/timer-service.h"
#include "lists/animations-to-list-gui.h"
#include "lists/texts-to-list-gui.h"
#include "tests/support/counting-gui-host.h"
#include "tests/support/failing-allocation.h"
#include "tests/support/timer-service-entries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace
{
using velmo::test_support::allocationFailed;
using velmo::test_support::allocationsBeforeFailure;
using velmo::test_support::TimerServiceEntries;
using velmo::framework::TimerClient;
using velmo::framework::TimerEntry;
using velmo::framework::TimerService;
using velmo::lists::AnimationsToListGui;
using velmo::lists::TextsToListGui;

bool isWaitingForTimer(const TimerClient& client)
{
    for (const TimerEntry& entry : TimerServiceEntries::entries(TimerService::instance()))
        if (std::find(entry.clients.begin(), entry.clients.end(), &client) != entry.clients.end())
            return true;
    return false;
}

// Everything a host call may change, as one comparable value.
template <class Module>
auto stateOf(const Module& module)
{
    if constexpr (std::is_same_v<Module, AnimationsToListGui>)
        return std::make_tuple(module.getItems(), module.getListText(), isWaitingForTimer(module));
    else
        return std::make_tuple(module.getItems(), module.getListText(), isWaitingForTimer(module));
}

struct Releaser
{
    void operator()(gmpi::IMpUnknown* module) const { module->release(); }
};

// Builds a module in a known state, then runs call on it with allocation n
// failing, for n = 0, 1, 2 ... until the call makes no more allocations. Each
// time the call either fails and leaves everything as it was, or (when the
// failure hit an allocation whose failure is absorbed, such as the platform's
// timer) completes as it does without failure.
template <class Module>
void failEveryAllocation(const std::function<void(Module&)>& prepare, const std::function<int32_t(Module&)>& call,
                         int32_t successResult)
{
    velmo::host::CountingGuiHost host;
    std::unique_ptr<Module, Releaser> reference(new Module());
    reference->setHost(&host);
    prepare(*reference);
    const int sendsBeforeReference = host.sends;
    ASSERT_EQ(call(*reference), successResult);
    const int sendsOfCall = host.sends - sendsBeforeReference;
    const auto completed = stateOf(*reference);
    reference.reset();

    for (long n = 0;; ++n)
    {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        std::unique_ptr<Module, Releaser> module(new Module());
        module->setHost(&host);
        prepare(*module);
        const auto before = stateOf(*module);
        ASSERT_FALSE(before == completed);
        const int sendsBefore = host.sends;

        allocationFailed = false;
        allocationsBeforeFailure = n;
        const int32_t result = call(*module);
        allocationsBeforeFailure = -1;

        if (stateOf(*module) == completed)
        {
            EXPECT_EQ(result, successResult);
            EXPECT_EQ(host.sends - sendsBefore, sendsOfCall);
            if (!allocationFailed)
            {
                ASSERT_GT(n, 0) << "the call allocates nothing: the test proves nothing";
                return;
            }
            continue;
        }
        EXPECT_TRUE(allocationFailed);
        EXPECT_EQ(result, gmpi::ResultFail);
        EXPECT_TRUE(stateOf(*module) == before) << "the module changed";
        EXPECT_EQ(host.sends, sendsBefore) << "the host was sent something";
        EXPECT_EQ(call(*module), successResult) << "the module no longer works";
        EXPECT_TRUE(stateOf(*module) == completed);
        ASSERT_LT(n, 10'000);
    }
}

int32_t setText(gmpi::IMpUserInterface2& module, int32_t pinId, const std::u16string& text)
{
    return module.setPin(pinId, 0, static_cast<int32_t>(text.size() * 2), text.data());
}

int32_t setFloat(gmpi::IMpUserInterface2& module, int32_t pinId, float value)
{
    return module.setPin(pinId, 0, sizeof value, &value);
}

void threeItems(TextsToListGui& module)
{
    for (int32_t pin = 1; pin <= 3; ++pin)
        setText(module, pin, u"item number " + std::u16string(1, static_cast<char16_t>(u'0' + pin)));
}

void threeInputs(AnimationsToListGui& module)
{
    for (int32_t pin = 1; pin <= 3; ++pin)
        setFloat(module, pin, 0.25f * static_cast<float>(pin));
}

TEST(ListFaults, TextItemThatGrowsTheList)
{
    const std::u16string item = u"a new and longer item";  // made before allocations fail
    failEveryAllocation<TextsToListGui>(threeItems, [&](auto& m) { return setText(m, 6, item); }, gmpi::ResultFail);
}

TEST(ListFaults, TextItemReplaced)
{
    const std::u16string item = u"a replaced, longer item";
    failEveryAllocation<TextsToListGui>(threeItems, [&](auto& m) { return setText(m, 2, item); }, gmpi::ResultFail);
}

TEST(ListFaults, TextListCut)
{
    failEveryAllocation<TextsToListGui>(
        [](auto& m) {
            threeItems(m);
            setText(m, 0, u"first piece, second piece that is long");
        },
        [](auto& m) { return m.notifyPin(0, 0); }, gmpi::ResultOk);
}

TEST(ListFaults, AnimationsInputThatGrowsTheList)
{
    failEveryAllocation<AnimationsToListGui>(threeInputs, [](auto& m) { return setFloat(m, 9, 1234.5f); },
                                             gmpi::ResultFail);
}

TEST(ListFaults, AnimationsListCut)
{
    failEveryAllocation<AnimationsToListGui>(
        [](auto& m) {
            threeInputs(m);
            setText(m, 0, u"1.5, 2.5e3, 0x1p4");
        },
        [](auto& m) { return m.notifyPin(0, 0); }, gmpi::ResultOk);
}

}  // namespace
