// Every module each library registers, taken from the tables the library
// itself registers, under 10,000 seeded random host events driven by its
// description alone: values of each described pin's type (and of no type:
// empty, odd, negative and oversized sizes) on its ids, the ids past a
// repeating pin and ids no pin has; notifications; message-loop runs; dialogs
// chosen, cancelled, at once and later; locateFile answers. After each event
// the invariants every module keeps (RandomRun::play); the module-specific
// runs (text-file-random-tests.cpp, list-random-tests.cpp) check more.
#include "tests/validation/random-run.h"
#include "tests/validation/temp-folders.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace velmo::validation
{
namespace
{
struct RegisteredModule
{
    std::string fileName;
    std::string id;
};

void PrintTo(const RegisteredModule& module, std::ostream* out)
{
    *out << module.fileName << " " << module.id;
}

std::vector<RegisteredModule> registeredModules()
{
    std::vector<RegisteredModule> modules;
    for (const RegisteredLibrary& library : registeredLibraries())
        for (const gmpi::ModuleTable* table : library.modules)
            modules.push_back({library.fileName, narrow(table->id)});
    return modules;
}

// A fixed seed of the module's own.
uint32_t seedOf(const std::string& id)
{
    uint32_t hash = 2166136261u;
    for (const char c : id)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

class EveryModuleRandomEvents : public ::testing::TestWithParam<RegisteredModule>
{
protected:
    void SetUp() override
    {
        std::string folderName = "velmo-validation-every-module-" + GetParam().id;
        for (char& c : folderName)
            if (c == ' ')
                c = '-';
        folder = freshTempFolder(folderName);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "sub.dir");
        std::ofstream(folder / "a.txt", std::ios::binary) << "first line\r\nsecond\r\n";
        for (const char* name : {"a.txt", "missing.txt", "sub.dir", "saved.txt"})
        {
            const std::u8string path = (folder / name).u8string();
            paths.emplace_back(path.begin(), path.end());
        }
        paths.emplace_back("");
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    std::vector<std::string> paths;
};

// A value of the type, in the bytes the boundary carries it in.
std::vector<uint8_t> randomValue(RandomRun& run, velmo::host::PinType type)
{
    std::vector<uint8_t> bytes;
    switch (type)
    {
    case velmo::host::PinType::Text:
    {
        static const char16_t* const pieces[] = {u"a", u", ", u"; ", u"0.5", u"txt", u"\u00e9", u"\xD800", u"\r\n",
                                                 u"long text"};
        std::u16string text;
        const int count = run.chance(2) ? run.pick(100, 400) : run.pick(0, 4);
        for (int i = 0; i < count; ++i)
            text += pieces[run.pick(0, 8)];
        return textBytes(text);
    }
    case velmo::host::PinType::Bool: return {static_cast<uint8_t>(run.chance(90) ? run.pick(0, 1) : run.pick(0, 255))};
    case velmo::host::PinType::Int:
    case velmo::host::PinType::Float:
        bytes.resize(4);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(run.pick(0, 255));  // any int, any float bit pattern
        return bytes;
    }
    return bytes;
}

TEST_P(EveryModuleRandomEvents, TenThousandEventsKeepTheInvariantsOfEveryModule)
{
    ValidatedLibrary library(GetParam().fileName);
    ASSERT_NE(library.factory, nullptr);
    RandomRun run(library, GetParam().id, validationSeed(seedOf(GetParam().id)));
    const velmo::host::ModuleDescription& module = run.module();
    const velmo::host::PinDescription& last = module.pins.back();
    // Ids no pin has, or (past a repeating pin) one far off: a set there makes
    // a list module hold that many items, which INT32_MAX it refuses.
    static const int32_t strangeIds[] = {-1, -2, 200, INT32_MIN, INT32_MAX};
    static const int32_t badSizes[] = {0, 1, 3, -1, -4, INT32_MIN};
    for (int i = 0; i < eventsPerModule; ++i)
    {
        const int what = run.pick(0, 99);
        velmo::host::ScriptEvent event;
        if (what < 45)
        {
            const velmo::host::PinDescription& pin =
                module.pins[static_cast<size_t>(run.pick(0, static_cast<int>(module.pins.size()) - 1))];
            int32_t pinId = pin.repeats ? pin.id + run.pick(0, 6) : pin.id;
            if (run.chance(10))
                pinId = run.chance(50) ? last.id + run.pick(1, 40) : strangeIds[run.pick(0, 4)];
            std::vector<uint8_t> bytes = randomValue(run, pin.type);
            const int sizeKind = run.pick(0, 9);
            if (sizeKind == 0)
                event = setPinEvent(pinId, bytes,
                                    std::min(badSizes[run.pick(0, 5)], static_cast<int32_t>(bytes.size())));
            else if (sizeKind == 1)
            {
                bytes.resize(bytes.size() + static_cast<size_t>(run.pick(1, 9)), 0x41);
                event = setPinEvent(pinId, bytes);  // oversized for its type
            }
            else
                event = setPinEvent(pinId, bytes);
        }
        else if (what < 75)
        {
            int32_t pinId = module.pins[static_cast<size_t>(run.pick(0, static_cast<int>(module.pins.size()) - 1))].id;
            if (run.chance(10))
                pinId = run.chance(50) ? last.id + run.pick(0, 10) : strangeIds[run.pick(0, 4)];
            event = notifyPinEvent(pinId);
        }
        else if (what < 84)
            event = runLoopEvent(run.pick(0, 2));
        else if (what < 91)
            event = dialogEvent(paths[static_cast<size_t>(run.pick(0, static_cast<int>(paths.size()) - 1))],
                                run.chance(25), run.chance(40));
        else if (what < 96)
            event = completeEvent();
        else
        {
            const std::string& path = paths[static_cast<size_t>(run.pick(0, static_cast<int>(paths.size()) - 1))];
            event = locateEvent("a.txt", run.chance(50) ? "txt" : "", path);
        }
        if (!run.play(event))
            break;
    }
    run.finish();
    std::cout << GetParam().id << ": " << run.eventsPlayed() << " random events played\n";
}

INSTANTIATE_TEST_SUITE_P(RegisteredModules, EveryModuleRandomEvents, ::testing::ValuesIn(registeredModules()),
                         [](const auto& info) {
                             return libraryTestName(info.param.fileName) + "_" + moduleTestName(info.param.id);
                         });

}  // namespace
}  // namespace velmo::validation
