// Velmo-ToList.sem loaded as a host loads it, its modules created through the
// exported factory and bound to the test host, the timer ticks delivered by
// the test host's message loop.
#pragma once

#include "boundary/interfaces/factory.h"
#include "boundary/interfaces/module.h"
#include "host/library-loader.h"
#include "lists/animations-to-list-table.h"
#include "lists/list-of-lists-table.h"
#include "lists/texts-to-list-table.h"
#include "tests/support/test-gui-host.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmo::test
{

// One module of the library as the host drives it.
class ListModule
{
public:
    ListModule() = default;
    explicit ListModule(gmpi::IMpUserInterface2B* module) : module(module) {}

    gmpi::IMpUserInterface2B* get() const { return module; }

    // The voice is never tied to a value: any voice is ignored.
    int32_t setRaw(int32_t pinId, int32_t size, const void* data) { return module->setPin(pinId, 3, size, data); }
    int32_t setText(int32_t pinId, const std::u16string& text)
    {
        return setRaw(pinId, static_cast<int32_t>(text.size() * 2), text.data());
    }
    int32_t setFloat(int32_t pinId, float value) { return setRaw(pinId, sizeof value, &value); }
    int32_t notifyList() { return module->notifyPin(0, 0); }
    // The host sets the list text and notifies it, as it does for a control.
    void setList(const std::u16string& text)
    {
        setText(0, text);
        notifyList();
    }
private:
    gmpi::IMpUserInterface2B* module = nullptr;
};

class ListModuleTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new module bound to host (unless bind is false); released at the end
    // of the test unless the test destroys it first.
    ListModule create(const char16_t* uniqueId, bool bind = true);
    // Releases the host's reference: the module is destroyed.
    void destroy(ListModule& module);

    // Runs the message loop until the host has received count transmissions
    // more than it had, or two seconds have passed; then a little longer, so
    // that a further, unwanted transmission would show too.
    void pumpUntilSent(size_t count);

    // What the host received from index first on: (pin, text) pairs, or the
    // values of one pin.
    std::vector<std::pair<int32_t, std::u16string>> sentFrom(size_t first) const;
    std::vector<std::u16string> textsSentOn(int32_t pinId, size_t first = 0) const;
    std::vector<float> floatsSentOn(int32_t pinId, size_t first = 0) const;

    velmo::host::LoadedLibrary library;
    gmpi::IMpFactory2* factory = nullptr;
    velmo::host::TestGuiHost host;
    std::vector<gmpi::IMpUserInterface2B*> alive;
};

// u"a|b" with '|' replaced by separator and '~' by the other module's
// separator: one table serves both text modules.
std::u16string withSeparators(std::u16string text, std::u16string_view separator, std::u16string_view other);

// For failure messages.
std::string printable(const std::u16string& text);
std::string printable(const std::vector<std::u16string>& texts);
std::string printable(const std::vector<std::pair<int32_t, std::u16string>>& sent);

// The registration identifiers, from the modules' tables.
inline constexpr const char16_t* textsToList = velmo::lists::textsToListTable.id;
inline constexpr const char16_t* listOfLists = velmo::lists::listOfListsTable.id;
inline constexpr const char16_t* animationsToList = velmo::lists::animationsToListTable.id;

}  // namespace velmo::test
