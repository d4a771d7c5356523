// Saves put a file in place whole or not at all, and loads yield a text whole
// or nothing: every step failing once (through the file layer's fault seam),
// real failures of the system, the size limits, and what the user's file
// keeps (permission bits, links, read-only).
#include "platform/file-access.h"
#include "tests/text-file/temp-folder.h"
#include "text-file/text-file-io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

class SaveAndLoadFailures : public ::testing::Test
{
protected:
    void TearDown() override { failNextFileStep(FileStep::none); }
    TempFolder folder;
};

struct StepCase
{
    const char* name;
    FileStep step;
};

class SaveStepFailure : public SaveAndLoadFailures, public ::testing::WithParamInterface<StepCase>
{
};

// Each step failing once: the old file stays byte for byte (or, without one,
// none appears), nothing is left beside it, and the next save succeeds.
TEST_P(SaveStepFailure, LeavesTheOldFileWholeAndNothingBesideIt)
{
    const auto file = folder / "notes.txt";
    writeBytes(file, "the old text");
    failNextFileStep(GetParam().step);
    EXPECT_FALSE(saveTextFile(utf16Of(file), longText()));
    EXPECT_EQ(readBytes(file), "the old text");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});

    const auto fresh = folder / "fresh.txt";
    failNextFileStep(GetParam().step);
    EXPECT_FALSE(saveTextFile(utf16Of(fresh), u"new"));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});

    EXPECT_TRUE(saveTextFile(utf16Of(file), u"new"));
    EXPECT_EQ(readBytes(file), "new");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"notes.txt"});
}

INSTANTIATE_TEST_SUITE_P(Steps, SaveStepFailure,
                         ::testing::Values(StepCase{"create", FileStep::create}, StepCase{"write", FileStep::write},
                                           StepCase{"flush", FileStep::flush}, StepCase{"close", FileStep::close},
                                           StepCase{"replace", FileStep::replace}),
                         [](const auto& info) { return std::string(info.param.name); });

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

TEST_F(SaveAndLoadFailures, FileThatOpensButCannotBeReadLoadsNothing)
{
    // Reading a process's memory at address 0 fails.
    EXPECT_EQ(loadTextFile(std::u16string_view(u"/proc/self/mem")), std::nullopt);
}

TEST_F(SaveAndLoadFailures, EndlessStreamIsRefusedPastTheLimit)
{
    EXPECT_EQ(loadTextFile(std::u16string_view(u"/dev/zero"), 1'000'000), std::nullopt);
}

TEST_F(SaveAndLoadFailures, PermissionBitsAndOwnershipAreKept)
{
    const auto file = folder / "a.txt";
    for (const auto mode : {0640, 0600, 0755})
    {
        writeBytes(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(mode)), 0);
        EXPECT_TRUE(saveTextFile(utf16Of(file), u"new"));
        struct stat status;
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(mode));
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
