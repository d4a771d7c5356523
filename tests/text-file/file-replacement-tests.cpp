// Saves put a file in place whole or not at all, and loads yield a text whole
// or nothing: every step failing once (through the file layer's fault seam),
// the order of the steps, real failures of the system (a killed save, a file
// size limit, pipes), the size limits, the leftovers of killed saves, and what
// the user's file keeps (permission bits, owner, links, read-only).
#include "platform/file-access.h"
#include "tests/text-file/temp-folder.h"
#include "tests/text-file/whole-text.h"
#include "text-file/text-file-io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

using text_file_tests::readBytes;
using text_file_tests::TempFolder;
using text_file_tests::utf16Of;
using text_file_tests::writeBytes;
using velmo_platform::FileStep;
using velmo_platform::failFileStep;
using velmo_platform::failNextFileStep;
using velmo_text_file::loadTextFile;
using velmo_text_file::saveTextFile;

namespace
{
std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A text of several transfer blocks, so that a write can fail part-way.
std::u16string longText()
{
    std::u16string text;
    for (int i = 0; i < 100'000; ++i)
        text += u"line of text\n";
    return text;
}

// The two texts a killed saver writes by turns, of different lengths.
std::u16string killedSaverText(int which)
{
    std::u16string text;
    const std::u16string_view line = which == 0 ? u"the first text\n" : u"and then the second, longer text\n";
    for (int i = 0; i < 100'000; ++i)
        text += line;
    return text;
}

// Saves the two texts by turns into path until the process is killed.
[[noreturn]] void saveByTurnsUntilKilled(const std::u16string& path)
{
    const std::u16string texts[2] = {killedSaverText(0), killedSaverText(1)};
    for (int turn = 0;; turn ^= 1)
        saveTextFile(path, texts[turn]);
}

// After the kills: the file holds the old text or one of the two whole, and
// whatever is beside it is a leftover named after it, which a save removes
// once it is an hour old.
class KilledSaves
{
public:
    explicit KilledSaves(std::filesystem::path file) : file(std::move(file))
    {
        writeBytes(this->file, "the old text");
    }

    void check(int kill)
    {
        const std::optional<std::string> now = readBytes(file);
        const bool whole = now == "the old text" || now == texts[0] || now == texts[1];
        EXPECT_TRUE(whole) << "kill " << kill << ": " << (now ? now->size() : 0) << " bytes";
        ++found[now == texts[0] ? 1 : now == texts[1] ? 2 : 0];
    }

    void checkLeftovers()
    {
        const std::filesystem::path folder = file.parent_path();
        int leftovers = 0;
        const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
        for (const std::string& name : namesIn(folder))
        {
            if (name == file.filename().string())
                continue;
            ++leftovers;
            EXPECT_TRUE(std::regex_match(name, std::regex("\\.notes\\.txt\\.velmo-save-[0-9a-f]{16}\\.tmp"))) << name;
            std::filesystem::last_write_time(folder / name, longAgo);
        }
        std::cout << "kills leaving the old text, the first, the second: " << found[0] << ", " << found[1] << ", "
                  << found[2] << "; leftovers: " << leftovers << "\n";
        EXPECT_TRUE(saveTextFile(utf16Of(file), u"after the kills"));
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"notes.txt"});
    }

private:
    std::filesystem::path file;
    const std::string texts[2] = {text_file_tests::encodeText(killedSaverText(0)),
                                  text_file_tests::encodeText(killedSaverText(1))};
    int found[3] = {};
};

class SaveAndLoadFailures : public ::testing::Test
{
protected:
    void TearDown() override { failNextFileStep(FileStep::none); }
    TempFolder folder;
};

// One failure armed in the file layer's seam: the operations of step that
// fail, as failFileStep takes them (bit 0: the next one).
struct Armed
{
    FileStep step;
    std::uint32_t operations = 1;
};

void arm(const std::vector<Armed>& faults)
{
    for (const Armed& fault : faults)
        failFileStep(fault.step, fault.operations);
}

struct StepCase
{
    const char* name;
    std::vector<Armed> faults;
};

void PrintTo(const StepCase& stepCase, std::ostream* out)
{
    *out << stepCase.name;
}

class SaveStepFailure : public SaveAndLoadFailures, public ::testing::WithParamInterface<StepCase>
{
};

// Each step failing once, for a new file and for the two ways of writing in
// place (the folder refusing new files; the target held by another program so
// that the rename is refused): the old file stays byte for byte (or, without
// one, none appears), nothing is left beside it, and the next save succeeds.
// In place, the new text is longer than the old, so that it needs room.
TEST_P(SaveStepFailure, LeavesTheOldFileWholeAndNothingBesideIt)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "the old text");
    arm(GetParam().faults);
    EXPECT_FALSE(saveTextFile(utf16Of(file), u"a new text, longer than the old one"));
    EXPECT_EQ(readBytes(file), "the old text");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
    failNextFileStep(FileStep::none);

    const auto fresh = folder / "fresh.txt";
    arm(GetParam().faults);
    EXPECT_FALSE(saveTextFile(utf16Of(fresh), u"new"));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
    failNextFileStep(FileStep::none);

    EXPECT_TRUE(saveTextFile(utf16Of(file), u"new"));
    EXPECT_EQ(readBytes(file), "new");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
}

// "held" writes in place only after the new file was written and flushed: its
// own write and flush are the second ones.
INSTANTIATE_TEST_SUITE_P(
    Steps, SaveStepFailure,
    ::testing::Values(StepCase{"create", {{FileStep::create}}}, StepCase{"write", {{FileStep::write}}},
                      StepCase{"flush", {{FileStep::flush}}}, StepCase{"close", {{FileStep::close}}},
                      StepCase{"replace", {{FileStep::replace}}},
                      StepCase{"refused_keep", {{FileStep::refuse}, {FileStep::keep}}},
                      StepCase{"refused_reserve", {{FileStep::refuse}, {FileStep::reserve}}},
                      StepCase{"refused_write", {{FileStep::refuse}, {FileStep::write}}},
                      StepCase{"refused_truncate", {{FileStep::refuse}, {FileStep::truncate}}},
                      StepCase{"refused_flush", {{FileStep::refuse}, {FileStep::flush}}},
                      StepCase{"refused_write_restore", {{FileStep::refuse}, {FileStep::write}, {FileStep::restore}}},
                      StepCase{"held_keep", {{FileStep::held}, {FileStep::keep}}},
                      StepCase{"held_reserve", {{FileStep::held}, {FileStep::reserve}}},
                      StepCase{"held_write", {{FileStep::held}, {FileStep::write, 0b10}}},
                      StepCase{"held_truncate", {{FileStep::held}, {FileStep::truncate}}},
                      StepCase{"held_flush", {{FileStep::held}, {FileStep::flush, 0b10}}},
                      StepCase{"held_write_restore",
                               {{FileStep::held}, {FileStep::write, 0b10}, {FileStep::restore, 0b11}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The steps in their order: the new file reaches the device and is closed
// before it is renamed; in place, the old content is kept and the room
// reserved before a byte is written, and a failure puts the old bytes back.
TEST_F(SaveAndLoadFailures, StepsComeInTheirOrder)
{
    using S = FileStep;
    const auto file = folder / "notes.txt";
    writeBytes(file, "old");
    const std::u16string path = utf16Of(file);
    velmo_platform::takeFileSteps();

    EXPECT_TRUE(saveTextFile(path, u"new"));
    EXPECT_EQ(velmo_platform::takeFileSteps(), (std::vector<S>{S::create, S::write, S::flush, S::close, S::replace}));

    failNextFileStep(S::refuse);
    EXPECT_TRUE(saveTextFile(path, u"in place"));
    EXPECT_EQ(velmo_platform::takeFileSteps(),
              (std::vector<S>{S::create, S::keep, S::reserve, S::write, S::truncate, S::flush, S::close}));

    failNextFileStep(S::held);
    EXPECT_TRUE(saveTextFile(path, u"held"));
    EXPECT_EQ(velmo_platform::takeFileSteps(),
              (std::vector<S>{S::create, S::write, S::flush, S::close, S::replace, S::keep, S::reserve, S::write,
                              S::truncate, S::flush, S::close, S::remove}));
    EXPECT_EQ(readBytes(file), "held");

    arm({{S::refuse}, {S::write}});
    EXPECT_FALSE(saveTextFile(path, u"lost"));
    EXPECT_EQ(velmo_platform::takeFileSteps(),
              (std::vector<S>{S::create, S::keep, S::reserve, S::write, S::restore, S::close}));
    EXPECT_EQ(readBytes(file), "held");
}

// A save whose old bytes cannot be put back after writing in place part-way
// keeps its new file: it is the one whole copy of the new text, named after
// its file (shortened for a long name). Such a leftover, and one of a killed
// save, is removed by a later save of the same file once it is an hour old;
// younger ones, other files' and other names stay.
TEST_F(SaveAndLoadFailures, LeftoversAreNamedForTheirFileAndClearedWhenOld)
{
    const std::string longName = std::string(230, 'n') + ".txt";
    for (const std::string& name : {std::string("notes.txt"), longName})
    {
        SCOPED_TRACE(name.size());
        const auto file = folder / name;
        writeBytes(file, "the old text");
        arm({{FileStep::held}, {FileStep::write, 0b10}, {FileStep::restore, 0b111}});
        EXPECT_FALSE(saveTextFile(utf16Of(file), u"the new\ntext"));
        failNextFileStep(FileStep::none);

        std::vector<std::string> names = namesIn(folder.path());
        ASSERT_EQ(names.size(), 2u);
        const std::string leftover = names[0] == name ? names[1] : names[0];
        const std::string prefix = name.size() <= 64 ? "." + name : "." + name.substr(0, 48) + "~[0-9a-f]{8}";
        EXPECT_TRUE(std::regex_match(leftover, std::regex("\\" + prefix + "\\.velmo-save-[0-9a-f]{16}\\.tmp")))
            << leftover;
        EXPECT_EQ(readBytes(folder / leftover), "the new\r\ntext");

        const auto twoHoursAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(2);
        std::filesystem::last_write_time(folder / leftover, twoHoursAgo);
        const std::string young = leftover.substr(0, leftover.size() - 20) + "0123456789abcdef.tmp";
        const std::string notHex = leftover.substr(0, leftover.size() - 20) + "0123456789abcdeX.tmp";
        const std::string others = ".other.txt.velmo-save-0123456789abcdef.tmp";
        for (const std::string& kept : {young, notHex, others})
            writeBytes(folder / kept, "kept");
        for (const std::string& aged : {notHex, others})
            std::filesystem::last_write_time(folder / aged, twoHoursAgo);

        EXPECT_TRUE(saveTextFile(utf16Of(file), u"saved"));
        EXPECT_EQ(readBytes(file), "saved");
        std::vector<std::string> expected{name, young, notHex, others};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(namesIn(folder.path()), expected);
        for (const std::string& kept : {young, notHex, others})
            std::filesystem::remove(folder / kept);
        std::filesystem::remove(file);
    }
}

TEST_F(SaveAndLoadFailures, SaveIntoAMissingFolderFailsAndCreatesNothing)
{
    EXPECT_FALSE(saveTextFile(utf16Of(folder / "no such folder" / "a.txt"), u"x"));
    EXPECT_TRUE(namesIn(folder.path()).empty());
    EXPECT_TRUE(saveTextFile(utf16Of(folder / "a.txt"), u"x"));
}

TEST_F(SaveAndLoadFailures, ReadFailingPartWayLoadsNothing)
{
    const auto file = folder / "a.txt";
    writeBytes(file, "some text");
    failNextFileStep(FileStep::read);
    EXPECT_EQ(loadTextFile(utf16Of(file)), std::nullopt);
    EXPECT_EQ(loadTextFile(utf16Of(file)), u"some text");
}

// The limit counts code units of the text: a CR LF pair is one.
TEST_F(SaveAndLoadFailures, TextLongerThanTheLimitLoadsNothing)
{
    const auto file = folder / "a.txt";
    writeBytes(file, "ab\r\ncd");  // 5 units in 6 bytes
    EXPECT_EQ(loadTextFile(utf16Of(file), 5), u"ab\ncd");
    EXPECT_EQ(loadTextFile(utf16Of(file), 4), std::nullopt);
    writeBytes(file, "ab\r");  // the CR held back to the end still counts
    EXPECT_EQ(loadTextFile(utf16Of(file), 2), std::nullopt);
    EXPECT_EQ(loadTextFile(utf16Of(file), 3), u"ab\r");
    // An end mark within the limit: the bytes after it do not count.
    writeBytes(file, "ab\x1A" + std::string(90, 'x'));
    EXPECT_EQ(loadTextFile(utf16Of(file), 50), u"ab");
    // At the edge: twice the limit in bytes, all CR LF pairs, fits exactly.
    writeBytes(file, "\r\n\r\n\r\n");
    EXPECT_EQ(loadTextFile(utf16Of(file), 3), u"\n\n\n");
    EXPECT_EQ(loadTextFile(utf16Of(file), 2), std::nullopt);
    // Counted across the 256 KiB read blocks: a CR LF pair split between two.
    constexpr std::size_t block = 256 * 1024;
    writeBytes(file, std::string(block - 1, 'x') + "\r\n");
    EXPECT_EQ(loadTextFile(utf16Of(file), block).value_or(u"").size(), block);
    EXPECT_EQ(loadTextFile(utf16Of(file), block - 1), std::nullopt);
}

// A file that changes while it is read (as the seam makes it look) is read
// again, three times in all; then it is refused. Whether it fits the limit or
// has its units counted first.
TEST_F(SaveAndLoadFailures, FileChangingWhileReadIsReadAgainThenRefused)
{
    const auto file = folder / "a.txt";
    writeBytes(file, "some\r\ntext");
    for (const std::size_t limit : {std::size_t{100}, std::size_t{9}})
    {
        SCOPED_TRACE(limit);
        // Two looks at the file per reading, before and after: one of them is
        // made to differ in the first reading, in two, in all three.
        failFileStep(FileStep::change, 0b1);
        EXPECT_EQ(loadTextFile(utf16Of(file), limit), u"some\ntext");
        failFileStep(FileStep::change, 0b1010);
        EXPECT_EQ(loadTextFile(utf16Of(file), limit), u"some\ntext");
        failFileStep(FileStep::change, 0b100110);
        EXPECT_EQ(loadTextFile(utf16Of(file), limit), std::nullopt);
        failNextFileStep(FileStep::none);
    }
}

// A file of more than twice the limit in bytes cannot fit, whatever it holds:
// it is refused before anything is read. The armed read failure shows it: it
// is still there for the next load.
TEST_F(SaveAndLoadFailures, FileTooLargeForTheLimitIsRefusedUnread)
{
    const auto small = folder / "small.txt";
    writeBytes(small, "x");
    const auto large = folder / "large.txt";
    writeBytes(large, std::string(21, '\n'));
    failNextFileStep(FileStep::read);
    EXPECT_EQ(loadTextFile(utf16Of(large), 10), std::nullopt);
    EXPECT_EQ(loadTextFile(utf16Of(small)), std::nullopt) << "the large file was read";

    // The real limit, against a sparse file: nothing of it is allocated or read.
    const auto sparse = folder / "sparse.txt";
    {
        std::ofstream create(sparse, std::ios::binary);
    }
    std::filesystem::resize_file(sparse, 2 * std::uintmax_t{velmo_text_file::maxLoadedUnits} + 2);
    failNextFileStep(FileStep::read);
    EXPECT_EQ(loadTextFile(utf16Of(sparse)), std::nullopt);
    EXPECT_EQ(loadTextFile(utf16Of(small)), std::nullopt) << "the sparse file was read";
    EXPECT_EQ(loadTextFile(utf16Of(small)), u"x");
}

#if !defined(_WIN32)

// Runs body in a child process and answers its exit code (-1 when it did not
// exit normally).
template <class Body>
int inChild(Body&& body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// As a user who is not root, so that permission bits bind.
bool becomeUnprivileged()
{
    if (::geteuid() != 0)
        return true;
    return ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

TEST_F(SaveAndLoadFailures, FileSizeLimitPartWayLeavesTheOldFile)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "the old text");
    const int saved = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100'000, 100'000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        return saveTextFile(utf16Of(file), longText()) ? 1 : 0;
    });
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(readBytes(file), "the old text");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
}

// A child saving two large texts by turns, killed at moments spread over its
// saves: the file is always the old text or one of the two, whole.
TEST_F(SaveAndLoadFailures, KilledSaveLeavesTheOldTextOrANewOneWhole)
{
    const auto file = folder / "notes.txt";
    KilledSaves kills(file);
    for (int kill = 0; kill < 24; ++kill)
    {
        const pid_t child = ::fork();
        if (child == 0)
            saveByTurnsUntilKilled(utf16Of(file));
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(500 + 5'000 * kill));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        kills.check(kill);
    }
    kills.checkLeftovers();
}

// An ordinary user's file in a folder that takes no new file is written in
// place: a file size limit below the new text refuses the save before a byte
// changes, and a text that fits is saved, with nothing beside the file.
TEST_F(SaveAndLoadFailures, LockedFolderIsWrittenInPlaceAndAFailureKeepsTheOldText)
{
    std::filesystem::create_directory(folder / "locked");
    const auto file = folder / "locked" / "notes.txt";
    const std::string old(50'000, 'o');
    writeBytes(file, old);
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod((folder / "locked").c_str(), 0555), 0);

    const int results = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100'000, 100'000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || !becomeUnprivileged())
            return 100;
        const bool tooLongSaved = saveTextFile(utf16Of(file), longText());
        const bool oldKept = readBytes(file) == old;
        const bool fittingSaved = saveTextFile(utf16Of(file), u"new");
        return (tooLongSaved ? 1 : 0) + (oldKept ? 0 : 2) + (fittingSaved ? 0 : 4);
    });
    ::chmod((folder / "locked").c_str(), 0755);
    EXPECT_EQ(results, 0);
    EXPECT_EQ(readBytes(file), "new");
    EXPECT_EQ(namesIn(folder / "locked"), std::vector<std::string>{"notes.txt"});
}

// Pipes are never waited for: loading one with no writer and saving into one
// with no reader fail at once. A device still takes a save.
TEST_F(SaveAndLoadFailures, PipesFailAtOnceAndDevicesStillSave)
{
    const auto pipe = folder / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int results = inChild([&] {
        ::alarm(20);  // a wait ends the child, as a failure
        const bool loaded = loadTextFile(utf16Of(pipe)).has_value();
        const bool saved = saveTextFile(utf16Of(pipe), u"into the pipe");
        const bool savedToNull = saveTextFile(u"/dev/null", u"into nothing");
        return (loaded ? 1 : 0) + (saved ? 2 : 0) + (savedToNull ? 0 : 4);
    });
    EXPECT_EQ(results, 0);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"pipe"});
}

// The highest resident memory of this process so far, in bytes; reset to the
// present by resetPeakMemory(). 0 when it cannot be told.
std::uint64_t peakMemory()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

bool resetPeakMemory()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// Refusing a file longer than the limit but less than twice as long counts its
// units without holding them: the peak memory grows by far less than the
// file's size. A child measures it; the same child holding 64 MiB shows that
// the measure sees what is held.
TEST_F(SaveAndLoadFailures, RefusingALargeFileHoldsLittleOfIt)
{
    const auto sparse = folder / "large.txt";
    {
        std::ofstream create(sparse, std::ios::binary);
    }
    std::filesystem::resize_file(sparse, std::uintmax_t{1288490189});  // 1.2 GiB of zero bytes
    constexpr std::uint64_t mib = 1024 * 1024;
    const int results = inChild([&] {
        if (!resetPeakMemory())
            return 100;
        const std::uint64_t before = peakMemory();
        const bool refused = !loadTextFile(utf16Of(sparse)).has_value();
        const std::uint64_t refusing = peakMemory() - before;
        std::vector<char> held(64 * mib, 'x');
        const std::uint64_t holding = peakMemory() - before;
        return (refused ? 0 : 1) + (refusing < 512 * mib ? 0 : 2) + (holding >= 64 * mib && held[mib] == 'x' ? 0 : 4);
    });
    EXPECT_EQ(results, 0);
}

TEST_F(SaveAndLoadFailures, FileThatOpensButCannotBeReadLoadsNothing)
{
    // Reading a process's memory at address 0 fails.
    EXPECT_EQ(loadTextFile(std::u16string_view(u"/proc/self/mem")), std::nullopt);
}

TEST_F(SaveAndLoadFailures, EndlessStreamIsRefusedPastTheLimit)
{
    EXPECT_EQ(loadTextFile(std::u16string_view(u"/dev/zero"), 1'000'000), std::nullopt);
}

// The permission bits, the set-group-id bit among them, and (as root, who may
// give files away) the owner and group pass to the new file.
TEST_F(SaveAndLoadFailures, PermissionBitsAndOwnershipAreKept)
{
    const auto file = folder / "a.txt";
    const bool asRoot = ::geteuid() == 0;
    for (const auto mode : {0640, 0600, 0755, 02750})
    {
        SCOPED_TRACE(mode);
        writeBytes(file, "old");
        if (asRoot)
        {
            ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(mode)), 0);
        EXPECT_TRUE(saveTextFile(utf16Of(file), u"new"));
        struct stat status;
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(mode));
        if (asRoot)
        {
            EXPECT_EQ(status.st_uid, 65534u);
            EXPECT_EQ(status.st_gid, 65534u);
        }
        EXPECT_EQ(readBytes(file), "new");
    }
}

TEST_F(SaveAndLoadFailures, LinkStaysALinkAndItsFileTakesTheText)
{
    std::filesystem::create_directory(folder / "elsewhere");
    const auto target = folder / "elsewhere" / "real.txt";
    writeBytes(target, "old");
    const auto link = folder / "link.txt";
    std::filesystem::create_symlink("elsewhere/real.txt", link);

    EXPECT_TRUE(saveTextFile(utf16Of(link), u"new"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readBytes(target), "new");
    EXPECT_EQ(namesIn(folder / "elsewhere"), std::vector<std::string>{"real.txt"});

    // A link to a file not there yet creates it.
    const auto dangling = folder / "dangling.txt";
    std::filesystem::create_symlink("elsewhere/later.txt", dangling);
    EXPECT_TRUE(saveTextFile(utf16Of(dangling), u"later"));
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(readBytes(folder / "elsewhere" / "later.txt"), "later");
}

// A file the user may not write is not replaced; a file the user may write in
// a folder that takes no new file is written in place.
TEST_F(SaveAndLoadFailures, ReadOnlyFileIsNotReplacedAndLockedFolderIsWrittenInPlace)
{
    const auto readOnly = folder / "read-only.txt";
    writeBytes(readOnly, "old");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    std::filesystem::create_directory(folder / "locked");
    const auto inLocked = folder / "locked" / "a.txt";
    writeBytes(inLocked, "old content");
    ASSERT_EQ(::chmod(inLocked.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod((folder / "locked").c_str(), 0555), 0);

    const int results = inChild([&] {
        if (!becomeUnprivileged())
            return 100;
        const bool readOnlySaved = saveTextFile(utf16Of(readOnly), u"new");
        const bool lockedSaved = saveTextFile(utf16Of(inLocked), u"new");
        return (readOnlySaved ? 1 : 0) + (lockedSaved ? 2 : 0);
    });
    ::chmod((folder / "locked").c_str(), 0755);
    EXPECT_EQ(results, 2);
    EXPECT_EQ(readBytes(readOnly), "old");
    EXPECT_EQ(readBytes(inLocked), "new");
    EXPECT_EQ(namesIn(folder / "locked"), std::vector<std::string>{"a.txt"});
}

#else

// Run by the CTest entry text-file-size-limit, which starts this process under
// Wine with a file size limit (RLIMIT_FSIZE, SIGXFSZ ignored) far below the
// text's size: the write fails part-way as on a full disk.
TEST_F(SaveAndLoadFailures, FileSizeLimitPartWayLeavesTheOldFile)
{
    if (std::getenv("VELMO_FILE_SIZE_LIMITED") == nullptr)
        GTEST_SKIP() << "runs under the file size limit of its own CTest entry";
    const auto file = folder / "notes.txt";
    writeBytes(file, "the old text");
    EXPECT_FALSE(saveTextFile(utf16Of(file), longText()));
    EXPECT_EQ(readBytes(file), "the old text");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
}

// The environment that makes this executable the saving child of the kill
// test: the file to save into, and a file to create once it runs.
constexpr const wchar_t* saverTarget = L"VELMO_TEST_SAVER_TARGET";
constexpr const wchar_t* saverRunning = L"VELMO_TEST_SAVER_RUNNING";

std::wstring environmentVariable(const wchar_t* name)
{
    wchar_t value[4096];
    const DWORD length = GetEnvironmentVariableW(name, value, 4096);
    return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

// Not a test of its own: the child process KilledSaveLeavesTheOldTextOrANewOneWhole
// starts and kills.
TEST(KilledSaver, SavesByTurnsUntilKilled)
{
    const std::wstring target = environmentVariable(saverTarget);
    if (target.empty())
        GTEST_SKIP() << "the saving child of KilledSaveLeavesTheOldTextOrANewOneWhole";
    const std::u16string path(target.begin(), target.end());
    std::ofstream(std::filesystem::path(environmentVariable(saverRunning))) << "running";
    saveByTurnsUntilKilled(path);
}

// This executable started again as the saving child, killed at moments spread
// over its saves: the file is always the old text or one of the two, whole.
TEST_F(SaveAndLoadFailures, KilledSaveLeavesTheOldTextOrANewOneWhole)
{
    const auto file = folder / "notes.txt";
    TempFolder elsewhere;
    const auto running = elsewhere / "running";
    KilledSaves kills(file);
    wchar_t executable[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, executable, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(executable) + L"\" --gtest_filter=KilledSaver.*";
    ASSERT_TRUE(SetEnvironmentVariableW(saverTarget, file.c_str()));
    ASSERT_TRUE(SetEnvironmentVariableW(saverRunning, running.c_str()));
    // The child's own test output goes nowhere.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                 OPEN_EXISTING, 0, nullptr);
    for (int kill = 0; kill < 22; ++kill)
    {
        std::filesystem::remove(running);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = startup.hStdOutput = startup.hStdError = nothing;
        PROCESS_INFORMATION child{};
        ASSERT_TRUE(CreateProcessW(executable, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                   &child));
        for (int wait = 0; wait < 3000 && !std::filesystem::exists(running); ++wait)
            Sleep(5);
        EXPECT_TRUE(std::filesystem::exists(running)) << "the saving child did not start";
        Sleep(static_cast<DWORD>(4 * kill));
        TerminateProcess(child.hProcess, 9);
        WaitForSingleObject(child.hProcess, INFINITE);
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
        kills.check(kill);
    }
    CloseHandle(nothing);
    SetEnvironmentVariableW(saverTarget, nullptr);
    SetEnvironmentVariableW(saverRunning, nullptr);
    kills.checkLeftovers();
}

std::uint64_t creationTimeOf(const std::filesystem::path& file)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (std::uint64_t{data.ftCreationTime.dwHighDateTime} << 32) | data.ftCreationTime.dwLowDateTime;
}

// A file another program holds open without sharing its deletion cannot be
// renamed over: it takes the new text in place, and nothing is left beside it
// (no new file, no rf*.tmp). A replaced file keeps its creation time, where the
// file system keeps one.
TEST_F(SaveAndLoadFailures, HeldFileIsWrittenInPlaceAndCreationTimeIsKept)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "the old text");
    const std::uint64_t longAgo = 126227808000000000ull;  // 2001-01-01
    {
        HANDLE handle = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        const FILETIME time{static_cast<DWORD>(longAgo), static_cast<DWORD>(longAgo >> 32)};
        SetFileTime(handle, &time, nullptr, nullptr);
        CloseHandle(handle);
    }
    const bool creationTimeSettable = creationTimeOf(file) == longAgo;
    EXPECT_TRUE(saveTextFile(utf16Of(file), u"replaced"));
    EXPECT_EQ(readBytes(file), "replaced");
    if (creationTimeSettable)
        EXPECT_EQ(creationTimeOf(file), longAgo);
    else
        std::cout << "the file system keeps no creation time that can be set: not checked\n";

    HANDLE holder = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    velmo_platform::takeFileSteps();
    EXPECT_TRUE(saveTextFile(utf16Of(file), u"written in place, longer than before"));
    const std::vector<FileStep> steps = velmo_platform::takeFileSteps();
    EXPECT_NE(std::find(steps.begin(), steps.end(), FileStep::keep), steps.end()) << "not written in place";
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
    EXPECT_TRUE(saveTextFile(utf16Of(file), u"shorter"));
    CloseHandle(holder);
    EXPECT_EQ(readBytes(file), "shorter");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
    EXPECT_TRUE(saveTextFile(u"NUL", u"into nothing"));
}

TEST_F(SaveAndLoadFailures, ReadOnlyFileIsNotReplacedAndAttributesAreKept)
{
    const auto readOnly = folder / "read-only.txt";
    writeBytes(readOnly, "old");
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(saveTextFile(utf16Of(readOnly), u"new"));
    EXPECT_EQ(readBytes(readOnly), "old");
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

    const auto hidden = folder / "hidden.txt";
    writeBytes(hidden, "old");
    ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_TRUE(saveTextFile(utf16Of(hidden), u"new"));
    EXPECT_EQ(readBytes(hidden), "new");
    EXPECT_NE(GetFileAttributesW(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(namesIn(folder.path()).size(), 2u);
}

#endif

}  // namespace
