// The string and completion objects a module hands the host, called through
// their raw tables as the host calls them.
#include "boundary/interfaces/module.h"
#include "framework/completion-handler.h"
#include "framework/mp-string.h"
#include "tests/support/raw-interface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using namespace velmo::test;
using gmpi::ResultFail;
using gmpi::ResultNotSupported;
using gmpi::ResultOk;

// Not null and never dereferenced: it tells an output place that was left alone from one that was
// set to null.
void* const untouched = reinterpret_cast<void*>(uintptr_t{0x5A5A5A50});

// Asks object for each identifier; supported ones must answer object itself.
void expectInterfaces(void* object, std::initializer_list<gmpi::InterfaceId> supported,
                      std::initializer_list<gmpi::InterfaceId> unsupported)
{
    // On a counted object each successful query leaves one reference behind, which the caller has
    // to release afterwards. Refused queries and the one with a null place must leave none.
    for (const gmpi::InterfaceId& iid : supported)
    {
        void* found = untouched;
        EXPECT_EQ(raw::queryInterface(object, iid, &found), ResultOk);
        EXPECT_EQ(found, object);
    }
    for (const gmpi::InterfaceId& iid : unsupported)
    {
        void* found = untouched;
        EXPECT_EQ(raw::queryInterface(object, iid, &found), ResultNotSupported);
        EXPECT_EQ(found, nullptr);
    }
    EXPECT_EQ(raw::queryInterface(object, gmpi::IMpUnknown::iid, nullptr), ResultFail);
}

// The size alone decides how much is kept: zero bytes do not end the text, and a size of 0 or
// less, or null data, makes it empty while still answering ResultOk.
TEST(MpString, SetDataKeepsExactlyTheGivenBytes)
{
    struct Case
    {
        const char* name;
        const char* data;
        int32_t size;
        std::string expected;
    };
    const Case cases[] = {
        {"5 of 11 bytes", "hello world", 5, "hello"},
        {"zero bytes inside", "a\0b\0", 4, std::string("a\0b\0", 4)},
        {"size 0", "abc", 0, ""},
        {"negative size", "abc", -3, ""},
        {"null data", nullptr, 4, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gmpi_sdk::MpString string;
        // Text from before, so that an empty result proves a replacement and not merely a string
        // that was empty from the start.
        string.text = "previous text";
        gmpi::IString* host = &string;  // what the host holds

        EXPECT_EQ(raw::setData(host, c.data, c.size), ResultOk);
        EXPECT_EQ(string.text, c.expected);
        EXPECT_EQ(raw::getSize(host), static_cast<int32_t>(c.expected.size()));
        const char* data = raw::getData(host);
        // Built with an explicit length, since a plain C string would stop at the zero byte inside
        // "a\0b\0" and hide a lost tail.
        EXPECT_EQ(std::string(data, c.expected.size()), c.expected);
        // One terminator lies behind the counted bytes: for "hello" getSize answers 5 and data[5]
        // is zero, so a host may also read it as a C string.
        EXPECT_EQ(data[c.expected.size()], '\0');
    }
}

TEST(MpString, IsUncountedAndAnswersItsInterfaces)
{
    gmpi_sdk::MpString string;
    gmpi::IString* host = &string;
    // Six releases against three addRefs would destroy a counted object, and this one lives on the
    // stack. The constant 1 shows that its owner alone decides its lifetime.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(raw::addRef(host), 1);
        EXPECT_EQ(raw::release(host), 1);
        EXPECT_EQ(raw::release(host), 1);
    }
    expectInterfaces(host, {gmpi::IString::iid, gmpi::IMpUnknown::iid},
                     {gmpi_gui::ICompletionCallback::iid, gmpi::IMpUserInterface2B::iid});
    // Six bytes include the blank, hence "still " below; the object has outlived the surplus
    // releases.
    EXPECT_EQ(raw::setData(host, "still usable", 6), ResultOk);
    EXPECT_EQ(string.text, "still ");
}

TEST(MpCompletionHandler, PassesEachResultToItsFunction)
{
    std::vector<int32_t> results;
    gmpi_gui::MpCompletionHandler handler([&](int32_t result) { results.push_back(result); });
    gmpi_gui::ICompletionCallback* host = &handler;

    raw::onComplete(host, 0);
    raw::onComplete(host, -1);
    EXPECT_EQ(results, (std::vector<int32_t>{0, -1}));
}

// The handler lives on the stack, while its last release deletes it, so the calls here must
// balance and never reach 0. The first addRef answers 2 because the owner's reference is already
// counted.
TEST(MpCompletionHandler, CountsReferencesAndAnswersItsInterfaces)
{
    gmpi_gui::MpCompletionHandler handler([](int32_t) {});
    gmpi_gui::ICompletionCallback* host = &handler;

    EXPECT_EQ(raw::addRef(host), 2);
    EXPECT_EQ(raw::release(host), 1);
    expectInterfaces(host, {gmpi_gui::ICompletionCallback::iid, gmpi::IMpUnknown::iid},
                     {gmpi::IString::iid, gmpi::IMpUserInterface2B::iid});
    // Each successful queryInterface added one.
    EXPECT_EQ(raw::release(host), 2);
    // The two supported queries raised the count from 1 to 3; these releases bring it back to the
    // owner's 1.
    EXPECT_EQ(raw::release(host), 1);
}

TEST(MpCompletionHandler, LastReleaseDestroysIt)
{
    // Moved into the handler's function below, which then holds the only strong reference. The
    // weak pointer expires exactly when that function, and so the handler, is destroyed.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    auto* handler = new gmpi_gui::MpCompletionHandler([token = std::move(token)](int32_t) {});

    EXPECT_EQ(raw::addRef(handler), 2);
    EXPECT_EQ(raw::release(handler), 1);
    EXPECT_FALSE(watch.expired());
    // Deletes the object made with new above, so the pointer is not to be used from here on and no
    // delete follows.
    EXPECT_EQ(raw::release(handler), 0);
    EXPECT_TRUE(watch.expired());
}

TEST(MpCompletionHandler, NeitherAnEmptyNorAThrowingFunctionReachesTheHost)
{
    gmpi_gui::MpCompletionHandler empty;
    // Calling an empty std::function throws std::bad_function_call, which would leave through the
    // host's call if the handler let it out.
    raw::onComplete(&empty, 0);

    int calls = 0;
    // Throws two unrelated kinds of exception, one for each result passed. The count of 2 shows
    // that the function ran both times and that the first exception did not disable the handler.
    gmpi_gui::MpCompletionHandler throwing([&](int32_t result) {
        ++calls;
        if (result == 0)
            throw std::runtime_error("completion failed");
        throw std::bad_alloc();
    });
    raw::onComplete(&throwing, 0);
    raw::onComplete(&throwing, 1);
    EXPECT_EQ(calls, 2);
}

// A module's one handler forwards to what its current request wants; a new
// request leaves the references a host still holds as they are.
TEST(MpCompletionHandler, ANewRequestKeepsTheCountOfReferencesStillHeld)
{
    std::vector<std::string> calls;
    std::function<void(int32_t)> request = [&](int32_t) { calls.push_back("first"); };
    // Captures request by reference, so assigning a new function to it redirects the handler
    // without rebuilding it or touching its count.
    gmpi_gui::MpCompletionHandler member([&](int32_t result) { request(result); });
    EXPECT_EQ(raw::addRef(&member), 2);  // a host that keeps its reference past onComplete

    request = [&](int32_t result) { calls.push_back("second " + std::to_string(result)); };
    EXPECT_EQ(raw::addRef(&member), 3);
    raw::onComplete(&member, 5);
    // Both late releases leave the owner's own reference.
    EXPECT_EQ(raw::release(&member), 2);
    EXPECT_EQ(raw::release(&member), 1);
    // The completion after the change reaches the new request alone, with its result; the first
    // one was replaced before it was ever called.
    EXPECT_EQ(calls, (std::vector<std::string>{"second 5"}));
}

}  // namespace
