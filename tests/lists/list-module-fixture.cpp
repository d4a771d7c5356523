/*
 * Drives the library's modules as a host would and reads back what they sent. SetUp loads the
 * library and gets its factory; create makes modules from it and records them in alive, which
 * stands for one reference to each until destroy or TearDown releases it. What modules send
 * collects in host.transmissions, and the query methods filter that log from a start index, so a
 * test notes the size before a call and reads from there. Late sends arrive only while a message
 * loop runs, as in pumpUntilSent.
 */
#include "tests/lists/list-module-fixture.h"

#include "host/message-loop.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace velmo::test
{

void ListModuleTest::SetUp()
{
    library = velmo::host::LoadedLibrary(velmo::host::executableFolder() + "Velmo-ToList.sem");
    // A fatal failure in SetUp skips the test body, but TearDown still runs, then with alive
    // empty.
    ASSERT_TRUE(library.isLoaded()) << library.error();
    gmpi::IMpUnknown* unknown = library.getFactory();
    ASSERT_NE(unknown, nullptr) << library.error();
    void* found = nullptr;
    ASSERT_EQ(unknown->queryInterface(gmpi::IMpFactory2::iid, &found), gmpi::ResultOk);
    factory = static_cast<gmpi::IMpFactory2*>(found);
}

void ListModuleTest::TearDown()
{
    // ListModule::setRaw passes voice 3, so a module that echoed the voice it was given would fail
    // here.
    for (const velmo::host::Transmission& t : host.transmissions)
        EXPECT_EQ(t.voice, 0) << "pin " << t.pinId;
    // Must come before unload, as release runs code inside the library. A count of 0 shows that
    // nothing else holds the module.
    for (gmpi::IMpUserInterface2B* module : alive)
        EXPECT_EQ(module->release(), 0);
    alive.clear();
    library.unload();
}

ListModule ListModuleTest::create(const char16_t* uniqueId, bool bind)
{
    void* object = nullptr;
    EXPECT_EQ(factory->createInstance2(uniqueId, 2, &object), gmpi::ResultOk);
    if (object == nullptr)
        throw std::runtime_error("module not created");
    void* module = nullptr;
    static_cast<gmpi::IMpUnknown*>(object)->queryInterface(gmpi::IMpUserInterface2B::iid, &module);
    static_cast<gmpi::IMpUnknown*>(object)->release();  // the reference queryInterface added stays
    auto* ui = static_cast<gmpi::IMpUserInterface2B*>(module);
    alive.push_back(ui);
    if (bind)
    {
        EXPECT_EQ(ui->setHost(&host), gmpi::ResultOk);
    }
    return ListModule(ui);
}

void ListModuleTest::destroy(ListModule& module)
{
    auto found = std::find(alive.begin(), alive.end(), module.get());
    ASSERT_NE(found, alive.end());
    alive.erase(found);
    EXPECT_EQ(module.get()->release(), 0);
    // Leaves the caller's handle null, so it no longer points to the destroyed module.
    module = ListModule();
}

void ListModuleTest::pumpUntilSent(size_t count)
{
    const size_t target = host.transmissions.size() + count;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (host.transmissions.size() < target && std::chrono::steady_clock::now() < deadline)
        velmo::host::runMessageLoop(5);
    velmo::host::runMessageLoop(40);
}

std::vector<std::pair<int32_t, std::u16string>> ListModuleTest::sentFrom(size_t first) const
{
    std::vector<std::pair<int32_t, std::u16string>> sent;
    for (size_t i = first; i < host.transmissions.size(); ++i)
        sent.emplace_back(host.transmissions[i].pinId, host.transmissions[i].text());
    return sent;
}

std::vector<std::u16string> ListModuleTest::textsSentOn(int32_t pinId, size_t first) const
{
    std::vector<std::u16string> texts;
    for (size_t i = first; i < host.transmissions.size(); ++i)
        if (host.transmissions[i].pinId == pinId)
            texts.push_back(host.transmissions[i].text());
    return texts;
}

std::vector<float> ListModuleTest::floatsSentOn(int32_t pinId, size_t first) const
{
    std::vector<float> values;
    for (size_t i = first; i < host.transmissions.size(); ++i)
        if (host.transmissions[i].pinId == pinId)
            values.push_back(host.transmissions[i].floatValue());
    return values;
}

// With separator ", " and other "; ", the text "a|b~c" becomes "a, b; c".
std::u16string withSeparators(std::u16string text, std::u16string_view separator, std::u16string_view other)
{
    std::u16string out;
    for (const char16_t unit : text)
    {
        if (unit == u'|')
            out += separator;
        else if (unit == u'~')
            out += other;
        else
            out += unit;
    }
    return out;
}

std::string printable(const std::u16string& text)
{
    // The quotes make an empty text visible; units from 0x80 up print as '?'.
    std::string out = "'";
    for (const char16_t unit : text)
        out += unit < 0x80 ? static_cast<char>(unit) : '?';
    return out + "'";
}

std::string printable(const std::vector<std::u16string>& texts)
{
    // The text starts as one character, so a size above 1 means an item is already there and a
    // comma is due.
    std::string out = "[";
    for (const std::u16string& text : texts)
        out += (out.size() > 1 ? ", " : "") + printable(text);
    return out + "]";
}

std::string printable(const std::vector<std::pair<int32_t, std::u16string>>& sent)
{
    std::string out = "[";
    for (const auto& [pin, text] : sent)
        out += (out.size() > 1 ? ", " : "") + std::to_string(pin) + ":" + printable(text);
    return out + "]";
}

}  // namespace velmo::test
