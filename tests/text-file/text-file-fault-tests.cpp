// "Velmo-Text File" linked in, so that the file layer's fault seam and this
// executable's operator new, which fails on demand, reach the module: a save
// that fails at any step, a read that fails, and memory running out while a
// load runs all leave the file, the text and the pins as they were.
#include "boundary/interfaces/file-dialog.h"
#include "boundary/interfaces/module.h"
#include "boundary/query-interface.h"
#include "host/gui-host-base.h"
#include "platform/file-access-seam.h"
#include "platform/file-access.h"
#include "tests/support/failing-allocation.h"
#include "tests/support/test-gui-host.h"
#include "tests/text-file/temp-folder.h"
#include "text-file/text-file-table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace
{
using velmo::test_support::allocationFailed;
using velmo::test_support::allocationsBeforeFailure;
using velmo::text_file_tests::readBytes;
using velmo::text_file_tests::TempFolder;
using velmo::text_file_tests::utf8Of;
using velmo::text_file_tests::writeBytes;
using velmo::platform::FileStep;

constexpr int32_t pinText = 0;
constexpr int32_t pinFileName = 1;
constexpr int32_t pinSave = 4;
constexpr int32_t pinSaved = 5;
constexpr int32_t pinReload = 6;

// The test host, with allocation failures held off while the host itself
// runs: only the module's allocations fail.
class SparingHost final : public velmo::host::GuiHostBase
{
public:
    int32_t queryInterface(const gmpi::InterfaceId& iid, void** returnInterface) noexcept override
    {
        // The dialog host is the test host's own second object.
        if (iid == gmpi_gui::IFileDialogHost::iid)
            return spared([&] { return host.queryInterface(iid, returnInterface); });
        return gmpi::answerQueryInterface<gmpi::IMpGuiHost>(this, iid, returnInterface);
    }
    int32_t addRef() noexcept override { return 1; }
    int32_t release() noexcept override { return 1; }
    int32_t transmitPin(int32_t pinId, int32_t size, const void* data, int32_t voice) noexcept override
    {
        return spared([&] { return host.transmitPin(pinId, size, data, voice); });
    }
    int32_t locateFile(const char* fileName, const char* fileType, gmpi::IString* returnFullPath) noexcept override
    {
        return spared([&] { return host.locateFile(fileName, fileType, returnFullPath); });
    }

    velmo::host::TestGuiHost host;

private:
    template <class Call>
    static int32_t spared(Call&& call)
    {
        const long held = std::exchange(allocationsBeforeFailure, -1);
        const int32_t result = call();
        allocationsBeforeFailure = held;
        return result;
    }
};

class TextFileFaults : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        module = static_cast<gmpi::IMpUserInterface2B*>(velmo::text_file::createTextFileGui());
        ASSERT_EQ(module->setHost(&host), gmpi::ResultOk);
        host.host.dialogs.completeInsideShow = GetParam();
    }
    void TearDown() override
    {
        velmo::platform::failNextFileStep(FileStep::none);
        module->release();
    }

    int32_t setText(int32_t pin, const std::u16string& value)
    {
        module->setPin(pin, 0, static_cast<int32_t>(value.size() * 2), value.data());
        return module->notifyPin(pin, 0);
    }
    int32_t setInt(int32_t pin, int32_t value)
    {
        module->setPin(pin, 0, 4, &value);
        return module->notifyPin(pin, 0);
    }
    void setBool(int32_t pin, bool value)
    {
        const uint8_t byte = value ? 1 : 0;
        module->setPin(pin, 0, 1, &byte);
        EXPECT_EQ(module->notifyPin(pin, 0), gmpi::ResultOk);
    }
    // Saves into path through a dialog, completed as the host parameter says.
    void save(const std::filesystem::path& path)
    {
        host.host.dialogs.chosenPath = utf8Of(path);
        setBool(pinSave, true);
        setBool(pinSave, false);
        if (!GetParam())
        {
            EXPECT_TRUE(host.host.dialogs.last()->complete());
        }
    }
    std::vector<std::u16string> textsSentOn(int32_t pin) const
    {
        std::vector<std::u16string> texts;
        for (const auto& t : host.host.sentOn(pin))
            texts.push_back(t.text());
        return texts;
    }
    std::vector<std::string> namesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    SparingHost host;
    gmpi::IMpUserInterface2B* module = nullptr;
    TempFolder folder;
};

// Each step of a save failing once, also when the file is written in place
// (the folder refusing new files; the file held by another program): the old
// file is whole, nothing is left beside it, nothing is pulsed; the next save
// succeeds and pulses once.
TEST_P(TextFileFaults, SaveFailingAtAnyStepOwesNoPulse)
{
    const auto file = folder / "notes.txt";
    ASSERT_EQ(setText(pinText, u"new text"), gmpi::ResultOk);
    struct Fault
    {
        FileStep step;
        std::uint32_t operations;
    };
    const std::vector<std::vector<Fault>> cases{
        {{FileStep::create, 1}}, {{FileStep::write, 1}}, {{FileStep::flush, 1}},
        {{FileStep::replace, 1}}, {{FileStep::refuse, 1}, {FileStep::write, 1}},
        {{FileStep::refuse, 1}, {FileStep::reserve, 1}}, {{FileStep::held, 1}, {FileStep::write, 0b10}},
        {{FileStep::busy, 0xFF}, {FileStep::write, 0b10}},
    };
    for (const auto& faults : cases)
    {
        SCOPED_TRACE(static_cast<int>(faults.back().step));
        writeBytes(file, "old");
        for (const Fault& fault : faults)
            velmo::platform::failFileStep(fault.step, fault.operations);
        save(file);
        velmo::platform::failNextFileStep(FileStep::none);
        EXPECT_EQ(readBytes(file), "old");
        EXPECT_EQ(namesInFolder(), std::vector<std::string>{"notes.txt"});
        EXPECT_TRUE(host.host.sentOn(pinSaved).empty());
    }
    EXPECT_EQ(host.host.transmissions.size(), 1u);  // the file name, once

    save(file);
    EXPECT_EQ(readBytes(file), "new text");
    EXPECT_EQ(host.host.sentOn(pinSaved).size(), 2u);
}

// A read failing part-way loads nothing: the pin sends nothing and a save
// writes the text the module had.
TEST_P(TextFileFaults, ReadFailureKeepsTextAndPin)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "in the file");
    ASSERT_EQ(setText(pinText, u"kept"), gmpi::ResultOk);
    ASSERT_EQ(setText(pinFileName, velmo::text_file_tests::utf16Of(file)), gmpi::ResultOk);
    velmo::platform::failNextFileStep(FileStep::read);
    EXPECT_EQ(setInt(pinReload, 1), gmpi::ResultOk);
    EXPECT_TRUE(host.host.transmissions.empty());

    save(folder / "out.txt");
    EXPECT_EQ(readBytes(folder / "out.txt"), "kept");
}

// Memory running out at any allocation of a reload: the call either loads
// fully or fails with text and pin both as they were. The module's text is
// read back through a save.
TEST_P(TextFileFaults, MemoryRunningOutDuringALoadKeepsTextAndPinTogether)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "in\r\nthe file");
    const std::u16string fileName = velmo::text_file_tests::utf16Of(file);
    for (long n = 0;; ++n)
    {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        TearDown();
        host.host.transmissions.clear();
        SetUp();
        ASSERT_EQ(setText(pinText, u"before"), gmpi::ResultOk);
        ASSERT_EQ(setText(pinFileName, fileName), gmpi::ResultOk);

        allocationFailed = false;
        allocationsBeforeFailure = n;
        const int32_t result = setInt(pinReload, 1);
        allocationsBeforeFailure = -1;

        save(folder / "out.txt");
        const auto saved = readBytes(folder / "out.txt");
        if (!allocationFailed)
        {
            EXPECT_EQ(result, gmpi::ResultOk);
            EXPECT_EQ(textsSentOn(pinText), std::vector<std::u16string>{u"in\nthe file"});
            EXPECT_EQ(saved, "in\r\nthe file");
            ASSERT_GT(n, 0) << "the load allocates nothing: the test proves nothing";
            return;
        }
        // Whole or nothing, text and Text together. A failure the file layer
        // absorbs (the path cannot be converted) counts as a file that cannot
        // be opened.
        if (textsSentOn(pinText).empty())
        {
            EXPECT_EQ(saved, "before") << "text and Text disagree";
        }
        else
        {
            EXPECT_EQ(result, gmpi::ResultOk);
            EXPECT_EQ(textsSentOn(pinText), std::vector<std::u16string>{u"in\nthe file"});
            EXPECT_EQ(saved, "in\r\nthe file") << "text and Text disagree";
        }
        ASSERT_LT(n, 1000);
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, TextFileFaults, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "CompletingInsideShow" : "CompletingLater"; });

}  // namespace
