// Velmo-Text File under 10,000 seeded random host events: pins set with any id
// and size, notifications, message-loop runs, dialogs chosen, cancelled and
// completed at once or later, locateFile answers; files that exist, are
// missing, empty, binary, folders, and paths that are not UTF-8.
#include "tests/validation/random-run.h"
#include "tests/validation/temp-folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace velmo::validation
{
namespace
{
// Makes a folder of sample files, works inside it during the test, and keeps the pool of paths
// from which dialogs, locate answers and text pins draw.
class TextFileRandomEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read before the folder is changed below, since TearDown has to go back to it.
        previousFolder = std::filesystem::current_path();
        folder = freshTempFolder("velmo-validation-text-file");
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "sub.dir");
        std::ofstream(folder / "a.txt", std::ios::binary) << "first line\r\nsecond\r\n";
        std::ofstream(folder / "b.csv", std::ios::binary) << "1,2,3";
        std::ofstream(folder / "empty.txt", std::ios::binary);
        std::string binary;
        // Each byte value once, so the file holds a zero byte, control characters and bytes that
        // are not valid UTF-8.
        for (int b = 0; b < 256; ++b)
            binary.push_back(static_cast<char>(b));
        std::ofstream(folder / "bin.txt", std::ios::binary) << binary;
        // Bare names are opened relative to the current folder.
        std::filesystem::current_path(folder);
        // u8string gives UTF-8 on every platform, where string() would give the system's own
        // narrow encoding.
        const std::u8string base = folder.u8string();
        const std::string absolute(base.begin(), base.end());
        const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
        // Each name goes in twice, absolute and bare: 14 entries, 18 with the four below. No file
        // is made here for missing.txt and saved.txt, though an event may still save to them.
        for (const char* name : {"a.txt", "b.csv", "empty.txt", "bin.txt", "missing.txt", "sub.dir", "saved.txt"})
        {
            paths.push_back(absolute + separator + name);
            paths.emplace_back(name);
        }
        paths.emplace_back("");
        paths.emplace_back("sub.dir" + std::string(1, separator) + "new.txt");
        paths.emplace_back("bad\xFF\xFEname.txt");  // not UTF-8
        paths.emplace_back("\xED\xA0\x80.txt");     // a lone surrogate's three bytes
    }

    void TearDown() override
    {
        // The folder is left before it is removed, because Windows does not delete a process's
        // current folder. The error_code overload keeps a failed removal from throwing.
        std::filesystem::current_path(previousFolder);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // pick includes both ends, so the upper bound is the last index: 17 for 18 paths.
    const std::string& randomPath(RandomRun& run) { return paths[static_cast<size_t>(run.pick(0, static_cast<int>(paths.size()) - 1))]; }

    // Draws a path in 40% of calls, an extension list in 18% (30% of the other 60%) and random
    // characters in the remaining 42%.
    std::vector<uint8_t> randomTextBytes(RandomRun& run)
    {
        static const char16_t alphabet[] = u"ab .,=\\/:txcsv0123456789range\r\n\u00e9\u20ac\xD800\x1A";
        std::u16string text;
        if (run.chance(40))
        {
            const std::string& path = randomPath(run);
            // Each byte becomes one UTF-16 unit, with no UTF-8 decoding. ASCII paths arrive
            // unchanged; the others turn into different text, and 0xFF becomes U+FFFF where char
            // is signed.
            text.assign(path.begin(), path.end());
        }
        else if (run.chance(30))
        {
            static const char16_t* const extensions[] = {u"txt", u"csv", u"", u"txt,csv", u"Text=1, CSV", u"range 1,5",
                                                         u"range 3,1", u"range", u"=7, x=, ,", u"range 0,300"};
            // The bound 9 goes with the ten entries above; change both together.
            text = extensions[run.pick(0, 9)];
        }
        else
        {
            const int length = run.chance(5) ? run.pick(100, 3000) : run.pick(0, 12);
            // std::size counts the closing zero and pick includes its upper bound, so the last
            // real character is at size - 2. The alphabet includes a lone surrogate.
            for (int i = 0; i < length; ++i)
                text.push_back(alphabet[run.pick(0, static_cast<int>(std::size(alphabet)) - 2)]);
        }
        return textBytes(text);
    }

    std::filesystem::path previousFolder;
    std::filesystem::path folder;
    std::vector<std::string> paths;
};

TEST_F(TextFileRandomEvents, TenThousandEventsKeepTheInvariants)
{
    ValidatedLibrary library("Velmo-File.sem");
    RandomRun run(library, "Velmo-Text File", validationSeed(20261215));
    // Ids outside the 0 to 6 that the ordinary draws use, from just past the end to both limits of
    // int32_t. The picks of 0 to 7 below depend on there being eight.
    static const int32_t strangeIds[] = {-1, -2, 7, 8, 100, 65536, INT32_MIN, INT32_MAX};
    static const int32_t sizes[] = {0, 1, 3, 5, 7};
    static const int32_t negativeSizes[] = {-1, -2, -4, -100, INT32_MIN};
    for (int i = 0; i < eventsPerModule; ++i)
    {
        // Shares out of 100: set 40, notify 35, run 5, dialog 10, complete 6, locate 4.
        const int what = run.pick(0, 99);
        velmo::host::ScriptEvent event;
        if (what < 40)
        {
            const int32_t pinId = run.chance(85) ? run.pick(0, 6) : strangeIds[run.pick(0, 7)];
            std::vector<uint8_t> bytes;
            // Pins 3, 4 and 5 get one byte, now and then one other than 0 or 1. Pin 6 gets four,
            // low byte first; a top byte of 0x80 makes the number negative, so 2 becomes
            // -2147483646.
            if (pinId == 3 || pinId == 4 || pinId == 5)
                bytes = {static_cast<uint8_t>(run.chance(90) ? run.pick(0, 1) : run.pick(0, 255))};
            else if (pinId == 6)
                bytes = {static_cast<uint8_t>(run.pick(0, 3)), 0, 0, static_cast<uint8_t>(run.chance(90) ? 0 : 0x80)};
            else
                bytes = randomTextBytes(run);
            // Seven draws in ten pass the bytes with their true size; 0, 1 and 2 each bend the
            // size in their own way. For 0, std::min keeps the stated size within the buffer: 7
            // for a one-byte value becomes 1.
            const int sizeKind = run.pick(0, 9);
            if (sizeKind == 0)  // 0 or odd, within the bytes given
                event = setPinEvent(pinId, bytes, std::min(sizes[run.pick(0, 4)], static_cast<int32_t>(bytes.size())));
            else if (sizeKind == 1)
                event = setPinEvent(pinId, bytes, negativeSizes[run.pick(0, 4)]);
            else if (sizeKind == 2)
            {
                // Here the buffer really grows, so the stated size still matches it: a one-byte
                // value becomes 2 to 65 bytes.
                bytes.resize(bytes.size() + static_cast<size_t>(run.pick(1, 64)), static_cast<uint8_t>(run.pick(0, 255)));
                event = setPinEvent(pinId, bytes);  // oversized for its type
            }
            else
                event = setPinEvent(pinId, bytes);
        }
        else if (what < 75)
            event = notifyPinEvent(run.chance(90) ? run.pick(0, 6) : strangeIds[run.pick(0, 7)]);
        else if (what < 80)
            event = runLoopEvent(run.pick(0, 2));
        else if (what < 90)
            event = dialogEvent(randomPath(run), run.chance(25), run.chance(40));
        else if (what < 96)
            event = completeEvent();
        else
        {
            static const char* const types[] = {"txt", "csv", "", "Text"};
            const std::string& path = randomPath(run);
            // Keeps what follows the last slash or backslash: "sub.dir/new.txt" gives "new.txt",
            // and a bare name stays whole. The answer is this same path in 70% of cases, otherwise
            // a fresh draw that may belong to another name.
            const std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
            event = locateEvent(name, types[run.pick(0, 3)], run.chance(70) ? path : randomPath(run));
        }
        // play has already recorded the fault, so the loop only stops; finish below still closes
        // open dialogs and releases the module.
        if (!run.play(event))
            break;
    }
    run.finish();
    RecordProperty("events", std::to_string(run.eventsPlayed()));  // as text: no digit grouping in any locale
    std::cout << "Velmo-Text File: " << run.eventsPlayed() << " random events played\n";
}

}  // namespace
}  // namespace velmo::validation
