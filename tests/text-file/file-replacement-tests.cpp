// Saves put a file in place whole or not at all, and loads yield a text whole
// or nothing: every step failing once (through the file layer's fault seam),
// the order of the steps, real failures of the system (a killed save, a file
// size limit, pipes), the size limits, the leftovers of killed saves, and what
// the user's file keeps (permission bits, owner, links, read-only); the real
// flushes behind the steps (through the system call spy).
#include "platform/file-access-seam.h"
#include "platform/file-access.h"
#include "platform/windows-answers.h"
#include "tests/text-file/system-call-spy.h"
#include "tests/text-file/temp-folder.h"
#include "tests/text-file/whole-text.h"
#include "text-file/text-file-io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#else
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

using velmo::text_file_tests::Flushed;
using velmo::text_file_tests::readBytes;
using velmo::text_file_tests::TempFolder;
using velmo::text_file_tests::utf16Of;
using velmo::text_file_tests::utf8Of;
using velmo::text_file_tests::writeBytes;
using velmo::platform::FileStep;
using velmo::platform::failFileStep;
using velmo::platform::failNextFileStep;
using velmo::text_file::loadTextFile;
using velmo::text_file::saveTextFile;

namespace
{
std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(utf8Of(entry.path().filename()));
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
    const std::string texts[2] = {velmo::text_file_tests::encodeText(killedSaverText(0)),
                                  velmo::text_file_tests::encodeText(killedSaverText(1))};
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
                      StepCase{"flush", {{FileStep::flush}}},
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

#if defined(_WIN32)
// The DACL of a file in its self-relative security descriptor, with whether it
// is protected; false when it cannot be read.
bool daclOf(const std::filesystem::path& file, std::vector<unsigned char>& descriptor, PACL& dacl, bool& isProtected)
{
    DWORD needed = 0;
    GetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    descriptor.assign(needed, 0);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (needed == 0 || !GetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed)
        || !GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted) || !present
        || !GetSecurityDescriptorControl(descriptor.data(), &control, &revision))
        return false;
    isProtected = (control & SE_DACL_PROTECTED) != 0;
    return true;
}
#endif

// True when a save copies the file's permissions to the new file: on Windows
// when its DACL is not all inherited (under Wine no file's is); never on POSIX.
bool permissionsCopied(const std::filesystem::path& file)
{
#if defined(_WIN32)
    std::vector<unsigned char> descriptor;
    PACL dacl = nullptr;
    bool isProtected = false;
    return daclOf(file, descriptor, dacl, isProtected) && velmo::platform::daclNeedsCopying(dacl, isProtected);
#else
    static_cast<void>(file);
    return false;
#endif
}

// The steps in their order: the new file reaches the device before it is
// renamed, and is closed after; in place, the old content is kept and the room
// reserved before a byte is written, and a failure puts the old bytes back.
// Permissions the new file would not inherit are copied to it as soon as it is
// made; when they cannot be, it goes and the target is written in place.
TEST_F(SaveAndLoadFailures, StepsComeInTheirOrder)
{
    using S = FileStep;
    const auto file = folder / "notes.txt";
    writeBytes(file, "old");
    const std::u16string path = utf16Of(file);
    velmo::platform::takeFileSteps();
    // The steps of a new file made beside this target, then rest.
    const bool copied = permissionsCopied(file);
    const auto made = [copied](std::vector<S> rest) {
        rest.insert(rest.begin(), S::create);
        if (copied)
            rest.insert(rest.begin() + 1, S::copyPermissions);
        return rest;
    };

    EXPECT_TRUE(saveTextFile(path, u"new"));
    EXPECT_EQ(velmo::platform::takeFileSteps(), made({S::write, S::flush, S::replace, S::close}));

    failNextFileStep(S::refuse);
    EXPECT_TRUE(saveTextFile(path, u"in place"));
    EXPECT_EQ(velmo::platform::takeFileSteps(),
              (std::vector<S>{S::create, S::keep, S::reserve, S::write, S::truncate, S::flush, S::close}));

    failNextFileStep(S::held);
    EXPECT_TRUE(saveTextFile(path, u"held"));
    EXPECT_EQ(velmo::platform::takeFileSteps(), made({S::write, S::flush, S::replace, S::keep, S::reserve, S::write,
                                                     S::truncate, S::flush, S::close, S::remove}));
    EXPECT_EQ(readBytes(file), "held");

    failNextFileStep(S::explicitPermissions);
    EXPECT_TRUE(saveTextFile(path, u"copied"));
    EXPECT_EQ(velmo::platform::takeFileSteps(),
              (std::vector<S>{S::create, S::copyPermissions, S::write, S::flush, S::replace, S::close}));

    arm({{S::explicitPermissions}, {S::copyPermissions}});
    EXPECT_TRUE(saveTextFile(path, u"kept"));
    EXPECT_EQ(velmo::platform::takeFileSteps(), (std::vector<S>{S::create, S::copyPermissions, S::remove, S::keep,
                                                               S::reserve, S::write, S::truncate, S::flush, S::close}));
    EXPECT_EQ(readBytes(file), "kept");

    arm({{S::refuse}, {S::write}});
    EXPECT_FALSE(saveTextFile(path, u"lost"));
    EXPECT_EQ(velmo::platform::takeFileSteps(),
              (std::vector<S>{S::create, S::keep, S::reserve, S::write, S::restore, S::close}));
    EXPECT_EQ(readBytes(file), "kept");
}

// The file's identity on its device: a rename puts another file in its place,
// writing in place keeps it.
std::uint64_t fileId(const std::filesystem::path& file)
{
#if defined(_WIN32)
    HANDLE handle = CreateFileW(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION information{};
    const bool told = handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &information);
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    return told ? (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow : 0;
#else
    struct stat status;
    return ::stat(file.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_ino) : 0;
#endif
}

struct RenameCase
{
    const char* name;
    std::vector<Armed> faults;
    bool renamed;  // false: written in place
};

void PrintTo(const RenameCase& renameCase, std::ostream* out)
{
    *out << renameCase.name;
}

class RenameOutcome : public SaveAndLoadFailures, public ::testing::WithParamInterface<RenameCase>
{
};

// A rename refused for a moment (as Windows refuses one while a scanner or
// another program holds the file: errors 5, 32, 33) is tried again after
// growing waits, and lands; refused through all eight tries, the target is
// written in place, as a file in a folder that takes no new file is. A rename
// through the new file's handle that the system does not support is made by
// name; a close failing after the rename changes nothing. A target with
// permissions of its own is renamed over once they are copied to the new file,
// and written in place when they cannot be. Each time the save is whole, told
// true, and nothing is left beside; and the file that holds the text reached
// the device with all its bytes: the system's own flush ran on it (the new
// file before its rename, or the file written in place) at its final size.
TEST_P(RenameOutcome, SaveIsWholeAndLandsWhereItShould)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "the old text");
    const std::uint64_t before = fileId(file);
    arm(GetParam().faults);
    velmo::text_file_tests::takeFlushes();
    EXPECT_TRUE(saveTextFile(utf16Of(file), u"the new\ntext"));
    const std::vector<Flushed> flushes = velmo::text_file_tests::takeFlushes();
    failNextFileStep(FileStep::none);
    EXPECT_EQ(readBytes(file), "the new\r\ntext");
    EXPECT_EQ(fileId(file) != before, GetParam().renamed);
    const Flushed whole{fileId(file), std::string("the new\r\ntext").size()};
    EXPECT_NE(std::find(flushes.begin(), flushes.end(), whole), flushes.end())
        << ::testing::PrintToString(flushes) << " holds no " << ::testing::PrintToString(whole);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Renames, RenameOutcome,
    ::testing::Values(RenameCase{"busy_once", {{FileStep::busy}}, true},
                      RenameCase{"busy_seven_times", {{FileStep::busy, 0b111'1111}}, true},
                      RenameCase{"busy_eight_times", {{FileStep::busy, 0b1111'1111}}, false},
                      RenameCase{"by_handle_unsupported", {{FileStep::byHandle}}, true},
                      RenameCase{"by_handle_unsupported_then_busy",
                                 {{FileStep::byHandle}, {FileStep::busy, 0b11}},
                                 true},
                      RenameCase{"close_after_rename", {{FileStep::close}}, true},
                      RenameCase{"explicit_permissions", {{FileStep::explicitPermissions}}, true},
                      RenameCase{"explicit_permissions_not_copied",
                                 {{FileStep::explicitPermissions}, {FileStep::copyPermissions}},
                                 false},
                      RenameCase{"folder_refuses_new_files", {{FileStep::refuse}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// After writing in place fails and the old bytes cannot all be put back, the
// file has at least its old length again: no tail of the new text stays.
TEST_F(SaveAndLoadFailures, FailedRestoreStillGivesTheOldLength)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "the old text");
    arm({{FileStep::refuse}, {FileStep::write}, {FileStep::restore, 0b111}});
    EXPECT_FALSE(saveTextFile(utf16Of(file), u"a new text, far longer than the old one"));
    failNextFileStep(FileStep::none);
    EXPECT_EQ(std::filesystem::file_size(file), std::string("the old text").size());
}

// A save of a text the file system has no room for (a file size limit, a full
// disk) met for real, in each way: a new file fails at its writing; in place
// (the folder refusing new files), the room for the text is refused before a
// byte of the old changes, so that the old bytes stay even when none could be
// put back (each restore failing).
struct NoRoomCase
{
    const char* name;
    std::vector<Armed> faults;
    std::vector<FileStep> steps;
};

const NoRoomCase newFileWithoutRoom{"new file", {}, {FileStep::create, FileStep::write, FileStep::remove}};
const NoRoomCase inPlaceWithoutRoom{
    "in place",
    {{FileStep::refuse}, {FileStep::restore, 0b111}},
    {FileStep::create, FileStep::keep, FileStep::reserve, FileStep::restore, FileStep::close}};

// Saves the long text over file under the case's faults: 0 when the save
// failed taking the case's steps; 1 added when it was told saved, 2 when it
// took other steps.
int saveWithoutRoom(const NoRoomCase& noRoom, const std::filesystem::path& file)
{
    arm(noRoom.faults);
    velmo::platform::takeFileSteps();
    // A new file that was written took the target's permissions first, where
    // it has some of its own.
    std::vector<FileStep> expected = noRoom.steps;
    if (permissionsCopied(file))
        for (auto step = expected.begin(); step + 1 < expected.end(); ++step)
            if (*step == FileStep::create && step[1] == FileStep::write)
                step = expected.insert(step + 1, FileStep::copyPermissions);
    const bool saved = saveTextFile(utf16Of(file), longText());
    const std::vector<FileStep> steps = velmo::platform::takeFileSteps();
    failNextFileStep(FileStep::none);
    return (saved ? 1 : 0) + (steps == expected ? 0 : 2);
}

// The new file a save of file leaves beside it when the old bytes cannot be
// put back after writing in place part-way (it is then the one whole copy of
// the new text); its name, empty when none or more than one appeared.
std::string leaveNewFile(const std::filesystem::path& file)
{
    const std::vector<std::string> before = namesIn(file.parent_path());
    arm({{FileStep::held}, {FileStep::write, 0b10}, {FileStep::restore, 0b111}});
    EXPECT_FALSE(saveTextFile(utf16Of(file), u"the new\ntext"));
    failNextFileStep(FileStep::none);
    std::vector<std::string> added;
    const std::vector<std::string> after = namesIn(file.parent_path());
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    return added.size() == 1 ? added[0] : std::string();
}

void makeOlder(const std::filesystem::path& file, std::chrono::minutes age)
{
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - age);
}

// A leftover is named for its file: ".<name>.velmo-save-<16 hex digits>.tmp",
// a name of more than 64 units (UTF-16 on Windows, UTF-8 bytes elsewhere)
// keeping its first 48 without cutting a character, then '~' and a hash of
// the whole name, so that names alike in those units still differ. A later
// save of the same file removes its leftovers once more than an hour old
// (61 minutes); younger ones (59 minutes, 2 minutes, just made), those of
// other files however alike their names, and other names stay.
TEST_F(SaveAndLoadFailures, LeftoversAreNamedForTheirFileAndClearedWhenOld)
{
    using std::chrono::minutes;
    // U+1F3B5: two UTF-16 units, four UTF-8 bytes. After an 'a', the cut at 48
    // units falls inside one: 23 of them are kept on Windows, 11 elsewhere.
    const std::string note = "\xF0\x9F\x8E\xB5";
    std::string notes = "a";
    std::string notesKept = "a";
    for (int i = 0; i < 30; ++i)
    {
        notes += note;
        if (i < (sizeof(std::filesystem::path::value_type) == 2 ? 23 : 11))
            notesKept += note;
    }
    struct Row
    {
        std::string name;
        std::string kept;     // what the leftover's name keeps of it
        std::string sibling;  // a name alike in the units kept
    };
    const std::string ns(230, 'n');
    const Row rows[] = {
        {"notes.txt", "notes.txt", ""},
        {ns + ".txt", std::string(48, 'n'), ns + ".log"},
        {notes + ".txt", notesKept, notes + ".log"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name.size());
        const auto file = folder / row.name;
        writeBytes(file, "the old text");
        const std::string leftover = leaveNewFile(file);
        ASSERT_EQ(leftover.rfind("." + row.kept, 0), 0u) << leftover;
        const std::string mark = row.kept == row.name ? "" : "~[0-9a-f]{8}";
        EXPECT_TRUE(std::regex_match(leftover.substr(1 + row.kept.size()),
                                     std::regex(mark + "\\.velmo-save-[0-9a-f]{16}\\.tmp")))
            << leftover;
        EXPECT_EQ(readBytes(folder / leftover), "the new\r\ntext");
        makeOlder(folder / leftover, minutes(61));

        std::vector<std::string> kept{row.name};
        if (!row.sibling.empty())
        {
            writeBytes(folder / row.sibling, "the old text");
            const std::string siblings = leaveNewFile(folder / row.sibling);
            ASSERT_FALSE(siblings.empty());
            makeOlder(folder / siblings, minutes(120));
            kept.insert(kept.end(), {row.sibling, siblings});
        }
        const std::string stem = leftover.substr(0, leftover.size() - 20);
        const std::pair<const char*, int> digitsAndAge[] = {
            {"0000000000000000", 0}, {"0000000000000002", 2}, {"0000000000000059", 59}, {"000000000000000X", 120}};
        for (const auto& [digits, age] : digitsAndAge)
        {
            kept.push_back(stem + digits + ".tmp");
            writeBytes(folder / kept.back(), "kept");
            makeOlder(folder / kept.back(), minutes(age));
        }
        kept.push_back(".other.txt.velmo-save-0123456789abcdef.tmp");
        writeBytes(folder / kept.back(), "kept");
        makeOlder(folder / kept.back(), minutes(120));

        EXPECT_TRUE(saveTextFile(utf16Of(file), u"saved"));
        EXPECT_EQ(readBytes(file), "saved");
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(namesIn(folder.path()), kept);
        for (const std::string& name : kept)
            std::filesystem::remove(folder / name);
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
    std::filesystem::resize_file(sparse, 2 * std::uintmax_t{velmo::text_file::maxLoadedUnits} + 2);
    failNextFileStep(FileStep::read);
    EXPECT_EQ(loadTextFile(utf16Of(sparse)), std::nullopt);
    EXPECT_EQ(loadTextFile(utf16Of(small)), std::nullopt) << "the sparse file was read";
    EXPECT_EQ(loadTextFile(utf16Of(small)), u"x");
}

// A long path and a long name save and leave nothing beside: the new file's
// path is longer still, and its name stays within 255 units.
TEST_F(SaveAndLoadFailures, LongPathsAndNamesSave)
{
    std::filesystem::path deep = folder.path();
    while (deep.native().size() < 200)
        deep /= std::string(40, 'd');
    std::filesystem::create_directories(deep);
    const auto file = deep / (std::string(240, 'n') + ".txt");
    writeBytes(file, "old");
    EXPECT_TRUE(saveTextFile(utf16Of(file), u"new"));
    EXPECT_EQ(readBytes(file), "new");
    EXPECT_EQ(namesIn(deep).size(), 1u);
    EXPECT_EQ(loadTextFile(utf16Of(file)), u"new");
}

// Another program rewriting the file in place, again and again (as Notepad
// saves), while it is loaded: a load yields one of its two contents whole, or
// nothing; never part of one and part of the other.
TEST_F(SaveAndLoadFailures, FileRewrittenInPlaceWhileLoadedIsNeverMixed)
{
    const auto file = folder / "notes.txt";
    constexpr std::size_t size = 4 << 20;
    const std::string contents[2] = {std::string(size, 'a'), std::string(size, 'b')};
    writeBytes(file, contents[0]);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int turn = 1; !stop; turn ^= 1)
        {
            // Opened without truncation and written in one call: the file's
            // time changes as the writing begins, not as it goes on.
            std::FILE* out = nullptr;
            while (!stop && (out = std::fopen(file.string().c_str(), "r+b")) == nullptr)
                std::this_thread::yield();
            if (out == nullptr)
                break;
            std::setvbuf(out, nullptr, _IONBF, 0);
            std::fwrite(contents[turn].data(), 1, size, out);
            std::fclose(out);
            // A pause between saves, as a user makes: loads then may be taken.
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    });
    int whole = 0;
    int refused = 0;
    for (int load = 0; load < 40; ++load)
    {
        const std::optional<std::u16string> text = loadTextFile(utf16Of(file));
        if (!text)
        {
            ++refused;
            continue;
        }
        ++whole;
        ASSERT_EQ(text->size(), size);
        const char16_t first = (*text)[0];
        EXPECT_TRUE(first == u'a' || first == u'b');
        EXPECT_EQ(text->find_first_not_of(first), std::u16string::npos) << "load " << load << " mixed two contents";
    }
    stop = true;
    writer.join();
    std::cout << "loads taken whole: " << whole << ", refused: " << refused << "\n";
    EXPECT_EQ(loadTextFile(utf16Of(file)).value_or(u"").size(), size);
}

// The stamp a load takes before and after reading tells a change below the
// second: a same-size rewrite within one second, its time set by the writer
// (as a tool that keeps times sets it), is seen. On Windows the file is held
// for writing by another program, as it must be to change while it is read.
TEST_F(SaveAndLoadFailures, SameSizeRewriteWithinTheSecondChangesTheStamp)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "old text");
    // Writes 8 bytes over the file's first 8 and sets its modification time
    // to 1 January 2020, 00:00:00 UTC, and nanoseconds.
#if defined(_WIN32)
    HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    const auto rewrite = [&](const char* bytes, long nanoseconds) {
        const std::uint64_t time = 132'223'104'000'000'000ull + static_cast<std::uint64_t>(nanoseconds) / 100;
        const FILETIME written{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
        DWORD put = 0;
        return SetFilePointer(writer, 0, nullptr, FILE_BEGIN) == 0 && WriteFile(writer, bytes, 8, &put, nullptr)
               && put == 8 && SetFileTime(writer, nullptr, nullptr, &written);
    };
#else
    const auto rewrite = [&](const char* bytes, long nanoseconds) {
        const int fd = ::open(file.c_str(), O_WRONLY);
        const timespec times[2] = {{0, UTIME_OMIT}, {1'577'836'800, nanoseconds}};
        const bool done = fd >= 0 && ::pwrite(fd, bytes, 8, 0) == 8 && ::futimens(fd, times) == 0;
        if (fd >= 0)
            ::close(fd);
        return done;
    };
#endif
    ASSERT_TRUE(rewrite("old text", 200'000'000));
    const velmo::platform::ReadableFile reading = velmo::platform::ReadableFile::open(utf16Of(file));
    velmo::platform::FileStamp before;
    ASSERT_TRUE(reading.stamp(before));
    ASSERT_TRUE(rewrite("new text", 700'000'000));
    velmo::platform::FileStamp after;
    ASSERT_TRUE(reading.stamp(after));
    EXPECT_EQ(after.size, before.size);
    EXPECT_NE(after, before) << "a change within the second is not seen";
#if defined(_WIN32)
    CloseHandle(writer);
#endif
}

// A file with two names (a hard link) is written in place: the other name
// sees the new text, and the two stay one file.
TEST_F(SaveAndLoadFailures, HardLinkedFileIsWrittenInPlaceForAllItsNames)
{
    const auto file = folder / "notes.txt";
    const auto other = folder / "other name.txt";
    writeBytes(file, "the old text");
    std::error_code linked;
    std::filesystem::create_hard_link(file, other, linked);
    if (linked)
        GTEST_SKIP() << "the file system takes no hard links: " << linked.message();
    const std::uint64_t id = fileId(file);
    EXPECT_TRUE(saveTextFile(utf16Of(file), u"the new text, saved through one name"));
    EXPECT_EQ(readBytes(other), "the new text, saved through one name");
    EXPECT_EQ(fileId(file), id);
    EXPECT_EQ(fileId(other), id);
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"notes.txt", "other name.txt"}));
}

// A file others may be writing (Linux: one just written; Windows: one another
// program holds for writing) is read twice, and the two readings compared: a
// second reading with other bytes (a rewrite that kept the size and the
// time's tick) is not taken; the file is read again. Readings that always
// differ load nothing.
TEST_F(SaveAndLoadFailures, TwoReadingsThatDifferAreNotTaken)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "some text");
#if defined(_WIN32)
    HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
#endif
    // One read with bytes per reading: the second reading differs.
    failFileStep(FileStep::differ, 0b10);
    EXPECT_EQ(loadTextFile(utf16Of(file)), u"some text");
    failFileStep(FileStep::differ, 0b10'1010);
    EXPECT_EQ(loadTextFile(utf16Of(file)), std::nullopt);
    failNextFileStep(FileStep::none);
#if defined(_WIN32)
    CloseHandle(writer);
#endif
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

// In a child process of its own, under the limit.
TEST_F(SaveAndLoadFailures, FileSizeLimitPartWayLeavesTheOldFile)
{
    const auto file = folder / "notes.txt";
    for (const NoRoomCase* noRoom : {&newFileWithoutRoom, &inPlaceWithoutRoom})
    {
        SCOPED_TRACE(noRoom->name);
        writeBytes(file, "the old text");
        // SIGXFSZ keeps its default action: the save holds it off.
        const int result = inChild([&] {
            const rlimit limit{100'000, 100'000};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 4;
            return saveWithoutRoom(*noRoom, file);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(readBytes(file), "the old text");
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
    }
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

// Character devices of the system's own kinds (major and minor numbers), made
// in the test's folder: a save that a broken rule lets through replaces such a
// node, never the machine's /dev/zero or /dev/null. Made only as root, and
// only where the folder's file system opens devices (not mounted nodev); why
// tells what kept them from being made.
class OwnDevices
{
public:
    explicit OwnDevices(const TempFolder& temp) : folder(temp.path())
    {
        if (::geteuid() != 0)
        {
            why = "making device nodes needs root";
            return;
        }
        if (::mknod(node("null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        {
            why = std::string("mknod failed: ") + std::strerror(errno);
            return;
        }
        const int fd = ::open(node("null").c_str(), O_RDWR);
        if (fd < 0)
        {
            why = "the temporary folder's file system opens no devices";
            return;
        }
        ::close(fd);
        made = true;
    }
    // The node name of the given kind, made now; empty when none can be.
    std::filesystem::path make(const char* name, unsigned major, unsigned minor) const
    {
        if (!made || ::mknod(node(name).c_str(), S_IFCHR | 0666, ::makedev(major, minor)) != 0)
            return {};
        return node(name);
    }
    // The null device of the folder; empty when devices cannot be made.
    std::filesystem::path null() const { return made ? node("null") : std::filesystem::path(); }
    const std::string& reason() const { return why; }

private:
    std::filesystem::path node(const char* name) const { return folder / name; }
    std::filesystem::path folder;
    bool made = false;
    std::string why;
};

// Only regular files and the null device: a pipe (read or not), a socket and
// any other device (nodes of the kinds of /dev/zero, /dev/full, /dev/urandom
// and /dev/tty, made in the test's folder) are refused at once for saving and
// loading, and nothing is created beside them; the null device still saves and
// loads the empty text. A child with alarm(20): a wait for a pipe ends it, as
// a failure. Without root the device rows are skipped, and said so.
TEST_F(SaveAndLoadFailures, OnlyRegularFilesAndTheNullDeviceAreUsed)
{
    const auto pipe = folder / "pipe";
    const auto readPipe = folder / "read pipe";
    const auto socket = folder / "socket";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(readPipe.c_str(), 0600), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket.string().size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, socket.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    std::vector<std::filesystem::path> specials{pipe, readPipe, socket};
    std::vector<std::string> expected{"pipe", "read pipe", "socket"};
    const OwnDevices devices(folder);
    struct Kind
    {
        const char* name;
        unsigned major;
        unsigned minor;
    };
    for (const Kind kind : {Kind{"zero", 1, 5}, Kind{"full", 1, 7}, Kind{"urandom", 1, 9}, Kind{"tty", 5, 0}})
    {
        const std::filesystem::path node = devices.make(kind.name, kind.major, kind.minor);
        if (node.empty())
            continue;
        specials.push_back(node);
        expected.push_back(kind.name);
    }
    if (devices.null().empty())
        std::cout << "devices not checked: " << devices.reason() << "\n";
    else
        expected.push_back("null");
    std::sort(expected.begin(), expected.end());
    const int results = inChild([&] {
        ::alarm(20);
        // A reader that holds the pipe open and never reads.
        const int reader = ::open(readPipe.c_str(), O_RDONLY | O_NONBLOCK);
        int failures = 0;
        int bit = 1;
        for (const std::filesystem::path& special : specials)
        {
            const std::u16string path = utf16Of(special);
            if (saveTextFile(path, u"text") || loadTextFile(path).has_value())
                failures |= bit;
            bit <<= 1;
        }
        const std::u16string null = utf16Of(devices.null());
        if (!null.empty() && (!saveTextFile(null, u"into nothing") || loadTextFile(null) != u""))
            failures |= bit;
        ::close(reader);
        return failures;
    });
    ::close(listener);
    EXPECT_EQ(results, 0);
    EXPECT_EQ(namesIn(folder.path()), expected);
    for (const std::filesystem::path& special : specials)
        EXPECT_FALSE(std::filesystem::is_regular_file(special)) << utf8Of(special) << " was replaced by a file";
}

// A file a new file could not take everything of is written in place, so it
// keeps it: one owned by another user with a group its saver cannot give
// (the saver, uid 65534, writes it through the permission bits), and one with
// an extended attribute.
TEST_F(SaveAndLoadFailures, WhatARenameWouldDropIsKeptByWritingInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the file to another user";
    const auto shared = folder / "shared.txt";
    writeBytes(shared, "old");
    ASSERT_EQ(::chown(shared.c_str(), 1001, 2000), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const std::uint64_t sharedId = fileId(shared);
    const int saved = inChild([&] { return becomeUnprivileged() && saveTextFile(utf16Of(shared), u"new") ? 0 : 1; });
    EXPECT_EQ(saved, 0);
    struct stat status;
    ASSERT_EQ(::stat(shared.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 1001u);
    EXPECT_EQ(status.st_gid, 2000u);
    EXPECT_EQ(fileId(shared), sharedId);
    EXPECT_EQ(readBytes(shared), "new");

    const auto marked = folder / "marked.txt";
    writeBytes(marked, "old");
    if (::setxattr(marked.c_str(), "user.velmo-test", "kept", 4, 0) != 0)
    {
        std::cout << "the file system takes no extended attributes: not checked\n";
        return;
    }
    EXPECT_TRUE(saveTextFile(utf16Of(marked), u"new"));
    char value[8] = {};
    EXPECT_EQ(::getxattr(marked.c_str(), "user.velmo-test", value, sizeof(value)), 4);
    EXPECT_EQ(std::string(value), "kept");
    EXPECT_EQ(readBytes(marked), "new");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"marked.txt", "shared.txt"}));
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

// A file written within the last four seconds (two, and FAT's two-second
// ticks: 3 s old is still recent) is read twice (a failing second reading
// refuses it); one at rest is read once.
TEST_F(SaveAndLoadFailures, OnlyAFileJustWrittenIsReadTwice)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "some text");
    for (const int age : {0, 3})
    {
        SCOPED_TRACE(age);
        std::filesystem::last_write_time(file,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::seconds(age));
        // A reading takes two reads (the text, then its end): the third read
        // is the second reading's.
        failFileStep(FileStep::read, 0b100);
        EXPECT_EQ(loadTextFile(utf16Of(file)), std::nullopt);
    }
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(5));
    failFileStep(FileStep::read, 0b100);
    EXPECT_EQ(loadTextFile(utf16Of(file)), u"some text");
    failNextFileStep(FileStep::none);
}

TEST_F(SaveAndLoadFailures, FileThatOpensButCannotBeReadLoadsNothing)
{
    // Reading a process's memory at address 0 fails.
    EXPECT_EQ(loadTextFile(std::u16string_view(u"/proc/self/mem")), std::nullopt);
}

// A zero device of the test's own, made in its folder (as root only).
TEST_F(SaveAndLoadFailures, EndlessStreamIsRefusedPastTheLimit)
{
    const std::filesystem::path zero = OwnDevices(folder).make("zero", 1, 5);
    if (zero.empty())
        GTEST_SKIP() << "no device node can be made here (not root): not checked";
    EXPECT_EQ(loadTextFile(utf16Of(zero), 1'000'000), std::nullopt);
}

// The permission bits, the set-group-id bit among them, and (as root, who may
// give files away) the owner and group pass to the new file; where the owner
// cannot be given, the bits still do.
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

    // The owner refused (fchown answering EPERM, as to a user who may not give
    // the file away): the new file stays the saver's own, takes the permission
    // bits, and replaces the file.
    const std::uint64_t before = fileId(file);
    velmo::text_file_tests::refuseChown(1);
    EXPECT_TRUE(saveTextFile(utf16Of(file), u"newer"));
    EXPECT_EQ(velmo::text_file_tests::refuseChown(0), 0);
    struct stat status;
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 02750u);
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_NE(fileId(file), before);
    EXPECT_EQ(readBytes(file), "newer");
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

    // A link to a file not there yet (through a second link) creates it, as
    // a new file renamed into place: a save that fails part-way, here at the
    // flush, leaves nothing.
    const auto dangling = folder / "dangling.txt";
    std::filesystem::create_symlink("elsewhere/hop.txt", dangling);
    std::filesystem::create_symlink("later.txt", folder / "elsewhere" / "hop.txt");
    velmo::text_file_tests::failFlushes(1);
    EXPECT_FALSE(saveTextFile(utf16Of(dangling), u"lost"));
    EXPECT_EQ(velmo::text_file_tests::failFlushes(0), 0);
    EXPECT_EQ(namesIn(folder / "elsewhere"), (std::vector<std::string>{"hop.txt", "real.txt"}));
    EXPECT_TRUE(saveTextFile(utf16Of(dangling), u"later"));
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "elsewhere" / "hop.txt"));
    EXPECT_EQ(readBytes(folder / "elsewhere" / "later.txt"), "later");

    // A link that leads round in a loop is no file to save into.
    std::filesystem::create_symlink("loop.txt", folder / "loop.txt");
    EXPECT_FALSE(saveTextFile(utf16Of(folder / "loop.txt"), u"nowhere"));

    // The null device (the test's own) is written as it is: a flush the
    // system fails fails the save, the text not being known to be on the device.
    const OwnDevices devices(folder);
    if (devices.null().empty())
        GTEST_SKIP() << "the null device not checked: " << devices.reason();
    const std::u16string null = utf16Of(devices.null());
    velmo::text_file_tests::failFlushes(1);
    EXPECT_FALSE(saveTextFile(null, u"lost"));
    EXPECT_EQ(velmo::text_file_tests::failFlushes(0), 0);
    EXPECT_TRUE(saveTextFile(null, u"into nothing"));
    EXPECT_FALSE(std::filesystem::is_regular_file(devices.null()));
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

// A stand-in for a virus scanner, an indexer or a sync tool: a thread that
// opens every file of a folder once after it changes (read access, with the
// sharing given, never delete sharing) and holds it for a while.
class Scanner
{
public:
    Scanner(std::filesystem::path folder, DWORD sharing, int holdMs)
        : folder(std::move(folder)), sharing(sharing), holdMs(holdMs), thread([this] { run(); })
    {
    }
    ~Scanner() { stop(); }
    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }
    int held() const { return heldCount; }

private:
    void run()
    {
        std::vector<std::pair<std::wstring, std::uint64_t>> seen;
        while (running)
        {
            WIN32_FIND_DATAW entry;
            HANDLE search = FindFirstFileW((folder / L"*").c_str(), &entry);
            if (search == INVALID_HANDLE_VALUE)
                continue;
            std::vector<std::pair<std::wstring, std::uint64_t>> now;
            do
            {
                if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                    now.emplace_back(entry.cFileName, ((std::uint64_t{entry.ftLastWriteTime.dwHighDateTime} << 32)
                                                           | entry.ftLastWriteTime.dwLowDateTime)
                                                              ^ entry.nFileSizeLow);
            } while (FindNextFileW(search, &entry));
            FindClose(search);
            for (const auto& file : now)
            {
                if (std::find(seen.begin(), seen.end(), file) != seen.end())
                    continue;
                HANDLE handle = CreateFileW((folder / file.first).c_str(), GENERIC_READ, sharing, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
                if (handle == INVALID_HANDLE_VALUE)
                    continue;  // held by its writer: looked at again
                seen.push_back(file);
                ++heldCount;
                Sleep(static_cast<DWORD>(holdMs));
                CloseHandle(handle);
            }
            Sleep(1);
        }
    }

    std::filesystem::path folder;
    DWORD sharing;
    int holdMs;
    std::atomic<bool> running{true};
    std::atomic<int> heldCount{0};
    std::thread thread;
};

// The file's bytes, waiting while another program holds it without sharing.
std::optional<std::string> readBytesOnceFree(const std::filesystem::path& file)
{
    // Up to about 10 s: a loaded machine stretches a scanner's 300 ms hold.
    for (int attempt = 0; attempt < 1000; ++attempt)
    {
        // Read through the handle that got in: a scanner sharing nothing may
        // take the file again between a close and another open.
        HANDLE reader = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (reader != INVALID_HANDLE_VALUE)
        {
            std::string bytes;
            char block[4096];
            DWORD got = 0;
            while (ReadFile(reader, block, sizeof(block), &got, nullptr) && got > 0)
                bytes.append(block, got);
            CloseHandle(reader);
            return bytes;
        }
        Sleep(10);
    }
    return std::nullopt;
}

// Run by the CTest entry text-file-size-limit, which starts this process under
// Wine with a file size limit (RLIMIT_FSIZE, SIGXFSZ ignored) far below the
// text's size: the write fails part-way as on a full disk. A new file only:
// Wine makes a file longer in its server process, outside the limit, so that
// the room for writing in place is never refused here (see
// FullDiskInPlaceLeavesTheOldFile).
TEST_F(SaveAndLoadFailures, FileSizeLimitPartWayLeavesTheOldFile)
{
    if (std::getenv("VELMO_FILE_SIZE_LIMITED") == nullptr)
        GTEST_SKIP() << "runs under the file size limit of its own CTest entry";
    const auto file = folder / "notes.txt";
    writeBytes(file, "the old text");
    EXPECT_EQ(saveWithoutRoom(newFileWithoutRoom, file), 0);
    EXPECT_EQ(readBytes(file), "the old text");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
}

// A full disk, as the system call spy makes it: no file grows.
TEST_F(SaveAndLoadFailures, FullDiskInPlaceLeavesTheOldFile)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "the old text");
    velmo::text_file_tests::fillDisk(true);
    const int result = saveWithoutRoom(inPlaceWithoutRoom, file);
    velmo::text_file_tests::fillDisk(false);
    EXPECT_EQ(result, 0);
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

// The saving child's settings, in this process's environment only while the
// test that starts the child runs: one that fails part-way must not leave them
// to the child's own test, which would then save here until the suite's time
// runs out.
class SaverEnvironment
{
public:
    SaverEnvironment(const std::wstring& target, const std::wstring& running)
        : set(SetEnvironmentVariableW(saverTarget, target.c_str()) != 0
              && SetEnvironmentVariableW(saverRunning, running.c_str()) != 0)
    {
    }
    ~SaverEnvironment()
    {
        SetEnvironmentVariableW(saverTarget, nullptr);
        SetEnvironmentVariableW(saverRunning, nullptr);
    }
    SaverEnvironment(const SaverEnvironment&) = delete;
    SaverEnvironment& operator=(const SaverEnvironment&) = delete;

    const bool set;
};

// Starts this executable again as the saving child; a start refused (seen
// under Wine with other tests starting processes at the same time) is tried
// again. The last error when it never starts.
DWORD startSavingChild(wchar_t* executable, std::wstring& command, STARTUPINFOW& startup, PROCESS_INFORMATION& child)
{
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        if (attempt > 0)
            Sleep(200);
        if (CreateProcessW(executable, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child))
            return ERROR_SUCCESS;
        error = GetLastError();
    }
    return error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error;
}

// This executable started again as the saving child, killed at moments spread
// over its saves: the file is always the old text or one of the two, whole.
TEST_F(SaveAndLoadFailures, KilledSaveLeavesTheOldTextOrANewOneWhole)
{
    const auto file = folder / "notes.txt";
    TempFolder elsewhere;
    const auto running = elsewhere / "running";
    KilledSaves kills(file);
    // A scanner opening every new and changed file meanwhile, for 30 ms.
    std::optional<Scanner> scanner(std::in_place, folder.path(), FILE_SHARE_READ | FILE_SHARE_WRITE, 30);
    wchar_t executable[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, executable, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(executable) + L"\" --gtest_filter=KilledSaver.*";
    const SaverEnvironment environment(file.wstring(), running.wstring());
    ASSERT_TRUE(environment.set);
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
        const DWORD error = startSavingChild(executable, command, startup, child);
        if (error != ERROR_SUCCESS)
            CloseHandle(nothing);
        ASSERT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS)) << "the saving child could not be started";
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
    scanner.reset();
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
    velmo::platform::takeFileSteps();
    EXPECT_TRUE(saveTextFile(utf16Of(file), u"written in place, longer than before"));
    const std::vector<FileStep> steps = velmo::platform::takeFileSteps();
    EXPECT_NE(std::find(steps.begin(), steps.end(), FileStep::keep), steps.end()) << "not written in place";
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
    EXPECT_TRUE(saveTextFile(utf16Of(file), u"shorter"));
    CloseHandle(holder);
    EXPECT_EQ(readBytes(file), "shorter");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
    EXPECT_TRUE(saveTextFile(u"NUL", u"into nothing"));
}

// With a scanner that opens each new and changed file for 300 ms (sharing
// reading and writing, or nothing), every save lands by rename (the file is
// another one afterwards), whole, told true, with nothing left beside it:
// the new file is shared with nobody until renamed, and the rename waits out
// the scanner's hold on the target.
TEST_F(SaveAndLoadFailures, ScannerHoldingNewFilesKeepsNoSaveFromItsRename)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "the old text");
    for (const DWORD sharing : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}, DWORD{0}})
    {
        SCOPED_TRACE(sharing);
        Scanner scanner(folder.path(), sharing, 300);
        for (int save = 0; save < 4; ++save)
        {
            const std::uint64_t before = fileId(file);
            const std::u16string text = u"save " + std::u16string(1, static_cast<char16_t>(u'0' + save)) + u"\n";
            velmo::platform::takeFileSteps();
            EXPECT_TRUE(saveTextFile(utf16Of(file), text));
            const std::vector<FileStep> steps = velmo::platform::takeFileSteps();
            EXPECT_EQ(std::find(steps.begin(), steps.end(), FileStep::keep), steps.end()) << "written in place";
            EXPECT_EQ(readBytesOnceFree(file), velmo::text_file_tests::encodeText(text));
            EXPECT_NE(fileId(file), before);
            EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
            Sleep(100);
        }
        scanner.stop();
        EXPECT_GT(scanner.held(), 0);
    }
}

// A target held without delete sharing for 150 ms is renamed over once it is
// free: the retries outlast the hold. One held longer than all the retries is
// written in place (HeldFileIsWrittenInPlaceAndCreationTimeIsKept).
TEST_F(SaveAndLoadFailures, TargetHeldForAMomentIsRenamedOverOnceFree)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "the old text");
    for (int save = 0; save < 3; ++save)
    {
        const std::uint64_t before = fileId(file);
        HANDLE holder = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        std::thread release([holder] {
            Sleep(150);
            CloseHandle(holder);
        });
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(saveTextFile(utf16Of(file), u"renamed over"));
        const auto waited = std::chrono::steady_clock::now() - started;
        release.join();
        EXPECT_EQ(readBytes(file), "renamed over");
        EXPECT_NE(fileId(file), before);
        EXPECT_LT(waited, std::chrono::seconds(1));
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
    }
}

// A program that maps the target (as a viewer does): each save is told true
// only when the file holds the new text, whole; otherwise the file keeps the
// text it had. Nothing is left beside it.
TEST_F(SaveAndLoadFailures, MappedTargetIsSavedWholeOrNotAtAll)
{
    const auto file = folder / "notes.txt";
    std::string previous = "the old text, mapped by a viewer";
    writeBytes(file, previous);
    HANDLE viewer = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
    HANDLE mapping = CreateFileMappingW(viewer, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(mapping, nullptr);
    const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    ASSERT_NE(view, nullptr);
    int saves = 0;
    for (const std::u16string_view text : {u"a longer text than the old one, mapped by a viewer", u"short"})
    {
        const bool saved = saveTextFile(utf16Of(file), text);
        saves += saved ? 1 : 0;
        const std::string now = readBytes(file).value_or("unreadable");
        if (saved)
            previous = velmo::text_file_tests::encodeText(std::u16string(text));
        EXPECT_EQ(now, previous) << "saved: " << saved;
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
    }
    std::cout << "saves told true over a mapped file: " << saves << " of 2\n";
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(viewer);
}

// The device the running system takes a name for (RtlIsDosDeviceName_U from
// ntdll: Windows 11 no longer takes "aux.txt" for one, Windows 10 does), in
// capitals; empty for a file's name.
std::wstring deviceOf(const std::filesystem::path& path)
{
    using IsDevice = ULONG(WINAPI*)(PCWSTR);
    static const auto isDevice = reinterpret_cast<IsDevice>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlIsDosDeviceName_U")));
    const std::wstring name = path.native();
    const ULONG found = isDevice != nullptr ? isDevice(name.c_str()) : 0;
    std::wstring device = name.substr((found >> 16) / sizeof(wchar_t), (found & 0xFFFF) / sizeof(wchar_t));
    for (wchar_t& unit : device)
        unit = static_cast<wchar_t>(std::towupper(unit));
    return found != 0 ? device : std::wstring();
}

// Names agree with the running system: what it takes for a device (a bare
// name or, on Windows 10, one with an extension or trailing dots or spaces)
// is refused at once for saving and loading, and nothing is made; the bare
// NUL is the null device, which takes a save and loads as the empty text
// (nul.txt, which Windows 10 takes for it too, is refused); every other
// name, COM0 and LPT0 among them, is a file that saves and loads. Wine
// answers as Windows 10 does, and keeps COM0 and LPT0 files; what Windows 11
// answers is not shown here.
TEST_F(SaveAndLoadFailures, DeviceNamesAreAskedOfTheRunningSystem)
{
    std::vector<std::string> files;
    for (const char* name : {"Aux.txt", "COM1.log", "con.txt", "lpt1.txt", "nul.txt", "PRN", "CONOUT$", "aux. ",
                             "com0", "COM0.txt", "lpt0", "LPT0.log", "COM10", "auxiliary.txt", "com\u00B9.txt", "nul"})
    {
        SCOPED_TRACE(name);
        const auto path = folder / name;
        const std::wstring device = deviceOf(path);
        const bool saved = saveTextFile(utf16Of(path), u"text");
        const std::optional<std::u16string> loaded = loadTextFile(utf16Of(path));
        if (device.empty())
        {
            EXPECT_TRUE(saved);
            EXPECT_EQ(loaded, u"text");
            files.push_back(utf8Of(path.filename()));
        }
        else
        {
            const bool bareNul = std::string_view(name) == "nul";
            EXPECT_EQ(saved, bareNul);
            EXPECT_EQ(loaded, bareNul ? std::optional<std::u16string>(u"") : std::nullopt);
        }
    }
    for (const char* file : {"com0", "COM0.txt", "lpt0", "LPT0.log"})
        EXPECT_NE(std::find(files.begin(), files.end(), file), files.end()) << file << " is taken for a device";
    std::sort(files.begin(), files.end());
    EXPECT_EQ(namesIn(folder.path()), files);
    EXPECT_TRUE(saveTextFile(u"NUL", u"into nothing"));
    EXPECT_EQ(loadTextFile(std::u16string_view(u"NUL")), u"");
    EXPECT_TRUE(saveTextFile(u"\\\\.\\NUL", u"into nothing"));
}

// A load beside a program that holds the file with delete access (a sync
// client, a file manager moving it), sharing everything: the load shares
// deletion and reads it.
TEST_F(SaveAndLoadFailures, LoadBesideAHolderWithDeleteAccess)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "synced text");
    for (const DWORD access : {DWORD{DELETE}, DWORD{GENERIC_READ | DELETE}, DWORD{GENERIC_READ | GENERIC_WRITE | DELETE}})
    {
        SCOPED_TRACE(access);
        HANDLE holder = CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        EXPECT_EQ(loadTextFile(utf16Of(file)), u"synced text");
        CloseHandle(holder);
    }
}

// A leftover of a killed save that another program holds for a moment
// (without delete sharing) is removed once it is free: its removal is tried
// again after the waits.
TEST_F(SaveAndLoadFailures, HeldLeftoverIsRemovedOnceFree)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "the old text");
    const auto leftover = folder / ".notes.txt.velmo-save-0123456789abcdef.tmp";
    writeBytes(leftover, "killed");
    makeOlder(leftover, std::chrono::minutes(120));
    HANDLE holder = CreateFileW(leftover.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    std::thread release([holder] {
        Sleep(100);
        CloseHandle(holder);
    });
    EXPECT_TRUE(saveTextFile(utf16Of(file), u"saved"));
    release.join();
    EXPECT_EQ(readBytes(file), "saved");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
}

// The server's end of a named pipe, as another program offers one: listening
// for a client, sending nothing. Closing it ends a client's wait.
class ListeningPipe
{
public:
    explicit ListeningPipe(const std::wstring& name)
        : server(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT,
                                  1, 4096, 4096, 0, nullptr)),
          connected(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        connecting.hEvent = connected;
        listening = isOpen() && !ConnectNamedPipe(server, &connecting) && GetLastError() == ERROR_IO_PENDING;
    }
    ~ListeningPipe()
    {
        close();
        CloseHandle(connected);
    }
    ListeningPipe(const ListeningPipe&) = delete;
    ListeningPipe& operator=(const ListeningPipe&) = delete;

    bool isOpen() const { return server != INVALID_HANDLE_VALUE; }
    bool isListening() const { return listening; }
    void close()
    {
        if (listening)
        {
            // The wait for a client ends (cancelled, or a client came) before
            // its OVERLAPPED goes.
            DWORD ignored = 0;
            CancelIo(server);
            GetOverlappedResult(server, &connecting, &ignored, TRUE);
            listening = false;
        }
        if (isOpen())
            CloseHandle(server);
        server = INVALID_HANDLE_VALUE;
    }
    // True when a client opened the pipe.
    bool clientCame() const { return WaitForSingleObject(connected, 0) == WAIT_OBJECT_0; }
    // The bytes a client wrote into the pipe.
    DWORD bytesWritten() const
    {
        DWORD available = 0;
        PeekNamedPipe(server, nullptr, 0, nullptr, &available, nullptr);
        return available;
    }

private:
    HANDLE server;
    HANDLE connected;
    OVERLAPPED connecting{};
    bool listening = false;
};

// A named pipe with its server listening is refused by its name, before any
// open, for loading and saving: no client comes to the server, the load waits
// for nothing, the save writes nothing into the pipe. A load or save still
// running after 10 seconds is a failure; closing the server then ends it.
// Other names in the device namespace are refused alike (the rule's table is
// WindowsPaths.WhatANameIsAndTheNameOpened).
TEST_F(SaveAndLoadFailures, NamedPipesAreRefusedAtOnce)
{
    const std::wstring name = L"\\\\.\\pipe\\velmo-test-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (const bool saving : {false, true})
    {
        SCOPED_TRACE(saving ? "save" : "load");
        const std::wstring path = name + (saving ? L"save" : L"load");
        ListeningPipe pipe(path);
        ASSERT_TRUE(pipe.isListening());
        std::future<bool> used = std::async(std::launch::async, [&] {
            return saving ? saveTextFile(utf16Of(path), u"text") : loadTextFile(utf16Of(path)).has_value();
        });
        const bool ended = used.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(ended) << "waited on the pipe";
        if (ended)
        {
            EXPECT_EQ(pipe.bytesWritten(), 0u);
            EXPECT_FALSE(pipe.clientCame()) << "the pipe was opened";
        }
        else
            pipe.close();
        EXPECT_FALSE(used.get());
    }
}

// A file held for writing by another program (so that the load cannot keep it
// from changing) loads when two readings agree.
TEST_F(SaveAndLoadFailures, FileHeldForWritingLoadsWhenTwoReadingsAgree)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "steady text");
    HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(loadTextFile(utf16Of(file)), u"steady text");
    // A reading takes two reads (the text, then its end): the third read is
    // the second reading's.
    failFileStep(FileStep::read, 0b100);
    EXPECT_EQ(loadTextFile(utf16Of(file)), std::nullopt);
    CloseHandle(writer);
    failFileStep(FileStep::read, 0b100);  // a steady file is read once
    EXPECT_EQ(loadTextFile(utf16Of(file)), u"steady text");
    failNextFileStep(FileStep::none);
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

// One entry of an ACL: allowing or denying a well-known group everything,
// with its flags (INHERITED_ACE among them or not).
struct AclEntry
{
    bool allows;
    WELL_KNOWN_SID_TYPE who;
    BYTE flags;
};

// An ACL as Windows builds one; empty when it cannot be built.
std::vector<unsigned char> aclOf(const std::vector<AclEntry>& entries)
{
    std::vector<unsigned char> acl(1024);
    auto* built = reinterpret_cast<PACL>(acl.data());
    if (!InitializeAcl(built, static_cast<DWORD>(acl.size()), ACL_REVISION))
        return {};
    for (const AclEntry& entry : entries)
    {
        BYTE sid[SECURITY_MAX_SID_SIZE];
        DWORD sidSize = sizeof(sid);
        if (!CreateWellKnownSid(entry.who, nullptr, sid, &sidSize)
            || !(entry.allows ? AddAccessAllowedAceEx(built, ACL_REVISION, entry.flags, FILE_ALL_ACCESS, sid)
                              : AddAccessDeniedAceEx(built, ACL_REVISION, entry.flags, FILE_ALL_ACCESS, sid)))
            return {};
    }
    return acl;
}

// A DACL needs copying to a new file unless the folder gives the new file the
// same: only an unprotected DACL whose every entry is inherited does not. The
// entries differ in size (the SIDs do), so that each must be stepped over by
// its own; an entry count beyond the ACL's size counts as entries of its own.
TEST(WindowsPermissions, OnlyADaclAllInheritedNeedsNoCopy)
{
    constexpr BYTE inherited = INHERITED_ACE;
    constexpr BYTE inheritedFromAbove = INHERITED_ACE | OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    struct Row
    {
        const char* name;
        std::vector<AclEntry> entries;
        bool isProtected;
        int extraCount;  // added to the ACL's entry count
        bool copied;
    };
    const Row rows[] = {
        {"all inherited", {{true, WinBuiltinAdministratorsSid, inherited}, {true, WinWorldSid, inherited}}, false, 0,
         false},
        {"all inherited, other flags and a denial",
         {{false, WinAnonymousSid, inheritedFromAbove}, {true, WinBuiltinUsersSid, inheritedFromAbove}},
         false,
         0,
         false},
        {"all inherited, protected", {{true, WinWorldSid, inherited}}, true, 0, true},
        {"an entry of its own last",
         {{true, WinBuiltinAdministratorsSid, inherited}, {true, WinWorldSid, inherited}, {true, WinWorldSid, 0}},
         false,
         0,
         true},
        {"an inheritable entry of its own", {{false, WinWorldSid, OBJECT_INHERIT_ACE}}, false, 0, true},
        {"entries of its own, protected", {{true, WinWorldSid, 0}}, true, 0, true},
        {"empty", {}, false, 0, true},
        {"more entries counted than it holds", {{true, WinWorldSid, inherited}}, false, 1, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<unsigned char> acl = aclOf(row.entries);
        ASSERT_FALSE(acl.empty());
        reinterpret_cast<PACL>(acl.data())->AceCount += static_cast<WORD>(row.extraCount);
        EXPECT_EQ(velmo::platform::daclNeedsCopying(acl.data(), row.isProtected), row.copied);
    }
    // A null DACL lets everyone do anything: the folder never gives that.
    EXPECT_TRUE(velmo::platform::daclNeedsCopying(nullptr, false));
}

// Where the file system keeps the DACL it is given (Windows; Wine answers a
// set DACL with success and keeps its own), a save by rename gives the new
// file the target's DACL byte for byte, protected or not.
TEST_F(SaveAndLoadFailures, ExplicitPermissionsAreCopiedToTheNewFile)
{
    const auto file = folder / "notes.txt";
    for (const bool isProtected : {true, false})
    {
        SCOPED_TRACE(isProtected);
        writeBytes(file, "old");
        std::vector<unsigned char> acl = aclOf({{true, WinWorldSid, 0}, {true, WinBuiltinUsersSid, 0}});
        ASSERT_FALSE(acl.empty());
        SECURITY_DESCRIPTOR descriptor;
        ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
        ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE));
        ASSERT_TRUE(SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED,
                                                 isProtected ? SE_DACL_PROTECTED : 0));
        ASSERT_TRUE(SetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, &descriptor));
        std::vector<unsigned char> before;
        PACL daclBefore = nullptr;
        bool protectedBefore = false;
        ASSERT_TRUE(daclOf(file, before, daclBefore, protectedBefore));
        if (protectedBefore != isProtected || daclBefore == nullptr
            || daclBefore->AclSize != reinterpret_cast<PACL>(acl.data())->AclSize
            || std::memcmp(daclBefore, acl.data(), daclBefore->AclSize) != 0)
            GTEST_SKIP() << "the file system does not keep the DACL it is given: not checked";

        const std::uint64_t id = fileId(file);
        EXPECT_TRUE(saveTextFile(utf16Of(file), u"new"));
        EXPECT_EQ(readBytes(file), "new");
        EXPECT_NE(fileId(file), id);
        std::vector<unsigned char> after;
        PACL daclAfter = nullptr;
        bool protectedAfter = false;
        ASSERT_TRUE(daclOf(file, after, daclAfter, protectedAfter));
        EXPECT_EQ(protectedAfter, isProtected);
        ASSERT_NE(daclAfter, nullptr);
        ASSERT_EQ(daclAfter->AclSize, daclBefore->AclSize);
        EXPECT_EQ(std::memcmp(daclAfter, daclBefore, daclBefore->AclSize), 0);
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
    }
}

// What the calls for a save's new file ask, as the system call spy sees them:
// the new file is shared with nobody (no scanner can hold it), takes the
// target's creation time as the system reported it, gets the target's hidden
// bit and the archive bit, and each rename through its handle gives its
// name's length in bytes. Wine reads a rename's name to its NUL, keeps no
// creation time that can be set and reports the archive bit on every file, so
// that the saved file alone shows none of these.
TEST_F(SaveAndLoadFailures, NewFileCallsAskWhatIsDocumented)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "the old text");
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
    const DWORD attributes = GetFileAttributesW(file.c_str());
    const std::uint64_t created = creationTimeOf(file);
    ASSERT_NE(created, 0u);
    velmo::text_file_tests::takeNewFileCalls();
    EXPECT_TRUE(saveTextFile(utf16Of(file), u"the new text"));
    const velmo::text_file_tests::NewFileCalls calls = velmo::text_file_tests::takeNewFileCalls();
    EXPECT_EQ(calls.createdSharing, std::vector<std::uint32_t>{0});
    EXPECT_EQ(calls.creationTimes, std::vector<std::uint64_t>{created});
    EXPECT_EQ(calls.attributes,
              std::vector<std::uint32_t>{(attributes & FILE_ATTRIBUTE_HIDDEN) | FILE_ATTRIBUTE_ARCHIVE});
    ASSERT_FALSE(calls.renameNameBytes.empty());
    for (const auto& [given, named] : calls.renameNameBytes)
    {
        EXPECT_GT(named, 0u);
        EXPECT_EQ(given, named) << "FileNameLength is not the name's size in bytes";
    }
    EXPECT_EQ(readBytes(file), "the new text");
}

// A symbolic link is followed: the file it leads to takes the text and the
// link stays a link; a link to a missing file has that file made through it.
// Skipped where the system makes no symbolic links (Wine 8 among them): the
// rule on a link that cannot be followed is WindowsAnswers.ProbeRemovalLinkAndFlush;
// what Windows does with such a link, no test here shows.
TEST_F(SaveAndLoadFailures, WindowsLinkStaysALinkAndItsFileTakesTheText)
{
    const auto target = folder / "real.txt";
    writeBytes(target, "old");
    const auto link = folder / "link.txt";
    const auto dangling = folder / "dangling.txt";
    constexpr DWORD unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    const auto isLink = [](const std::filesystem::path& path) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    };
    // Wine 8 answers success and makes a link that it then reports as a
    // plain file.
    if (!CreateSymbolicLinkW(link.c_str(), L"real.txt", unprivileged)
        || !CreateSymbolicLinkW(dangling.c_str(), L"later.txt", unprivileged) || !isLink(link) || !isLink(dangling))
        GTEST_SKIP() << "the system makes no symbolic links it reports as such: not checked";
    EXPECT_TRUE(saveTextFile(utf16Of(link), u"new"));
    EXPECT_TRUE(isLink(link));
    EXPECT_EQ(readBytes(target), "new");
    EXPECT_TRUE(saveTextFile(utf16Of(dangling), u"later"));
    EXPECT_TRUE(isLink(dangling));
    EXPECT_EQ(readBytes(folder / "later.txt"), "later");
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"dangling.txt", "later.txt", "link.txt", "real.txt"}));
}

// A file saved by its 8.3 alias is saved by its long name: it keeps that
// name, and the save clears the old leftovers named after it (Wine finds the
// file by its alias itself; the leftovers show the name the save used).
// Skipped where the file system gives no alias.
TEST_F(SaveAndLoadFailures, FileSavedByItsShortNameKeepsItsLongName)
{
    const auto file = folder / "notes for the mix.text";
    writeBytes(file, "old");
    const auto leftover = folder / ".notes for the mix.text.velmo-save-0123456789abcdef.tmp";
    writeBytes(leftover, "killed");
    makeOlder(leftover, std::chrono::minutes(120));
    wchar_t shortPath[MAX_PATH];
    const DWORD length = GetShortPathNameW(file.c_str(), shortPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || std::filesystem::path(shortPath).filename() == file.filename())
        GTEST_SKIP() << "the file system gives no 8.3 alias: not checked";
    EXPECT_TRUE(saveTextFile(utf16Of(std::filesystem::path(shortPath)), u"new"));
    EXPECT_EQ(readBytes(file), "new");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes for the mix.text"});
}

#endif

}  // namespace
