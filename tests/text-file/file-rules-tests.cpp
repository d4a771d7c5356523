// The file layer's decisions as functions of what the system reports, each a
// table, on every platform: how a save goes for a target's facts, when a load
// reads twice, and Windows' rules (names and paths, what each error means, the
// rename's ways and buffer, the attributes and protection a saved file gets,
// reading a descriptor of unknown size). Wine cannot show most of these
// (path limits, FileNameLength, renames over open files, the archive bit,
// Windows 11's device names): the tables are where they are seen.
#include "platform/file-decisions.h"
#include "platform/windows-answers.h"
#include "platform/windows-paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace velmo::platform;

std::string narrow(std::u16string_view text)
{
    std::string result;
    for (const char16_t unit : text)
        result += unit < 128 ? static_cast<char>(unit) : '?';
    return result;
}

// What a save by rename would lose makes it write in place, each fact alone;
// a plain file is renamed over.
TEST(SaveDecision, WhatARenameWouldLoseMakesItWriteInPlace)
{
    struct Row
    {
        const char* name;
        TargetReport report;
        SaveWay expected;
    };
    const auto with = [](auto set) {
        TargetReport report;
        set(report);
        return report;
    };
    const Row rows[] = {
        {"a plain file", {}, SaveWay::byRename},
        {"two names", with([](TargetReport& r) { r.links = 2; }), SaveWay::inPlace},
        {"no name counted", with([](TargetReport& r) { r.links = 0; }), SaveWay::byRename},
        {"encrypted", with([](TargetReport& r) { r.encrypted = true; }), SaveWay::inPlace},
        {"compressed", with([](TargetReport& r) { r.compressed = true; }), SaveWay::inPlace},
        {"named streams", with([](TargetReport& r) { r.namedStreams = true; }), SaveWay::inPlace},
        {"another owner", with([](TargetReport& r) { r.otherOwner = true; }), SaveWay::inPlace},
        {"permissions unreadable", with([](TargetReport& r) { r.permissionsUnreadable = true; }), SaveWay::inPlace},
        {"extended attributes", with([](TargetReport& r) { r.extendedAttributes = true; }), SaveWay::inPlace},
        {"may not be deleted", with([](TargetReport& r) { r.mayNotDelete = true; }), SaveWay::inPlace},
    };
    for (const Row& row : rows)
        EXPECT_EQ(saveWayFor(row.report), row.expected) << row.name;
}

// A file nobody may write while it is read is read once; one held for writing
// always twice; otherwise one written within 4 s: FAT's times tick in 2 s, so
// a file written 1.9 s after a tick, read 1.9 s later, looks 3.8 s old.
TEST(LoadDecision, WhoseFileIsReadTwice)
{
    struct Row
    {
        Guard guard;
        std::int64_t milliseconds;
        bool twice;
    };
    const Row rows[] = {
        {Guard::steady, 0, false},         {Guard::steady, -5'000, false},
        {Guard::heldForWriting, 0, true},  {Guard::heldForWriting, 86'400'000, true},
        {Guard::none, 0, true},            {Guard::none, 1'999, true},
        {Guard::none, 3'800, true},        {Guard::none, 3'999, true},
        {Guard::none, 4'000, false},       {Guard::none, 60'000, false},
        {Guard::none, -1'000, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(readsTwice(row.guard, row.milliseconds), row.twice)
            << static_cast<int>(row.guard) << ", " << row.milliseconds << " ms";
}

// What a path names, from the path and the full form the system made of it:
// the namespace forms by their own rules, every other name by the system's
// answer (so that Windows 10 and 11 are each right); full names long enough
// for them or their new file to pass 259 units in their \\?\ form.
TEST(WindowsPaths, WhatANameIsAndTheNameOpened)
{
    const std::u16string deep = u"C:\\" + std::u16string(230, u'f') + u"\\notes.txt";
    const std::u16string share = u"\\\\server\\share\\" + std::u16string(220, u's') + u"\\notes.txt";
    struct Row
    {
        std::u16string given;
        std::u16string full;
        WindowsPathKind kind;
        std::u16string name;
    };
    const Row rows[] = {
        {u"C:\\texts\\notes.txt", u"C:\\texts\\notes.txt", WindowsPathKind::file, u"C:\\texts\\notes.txt"},
        {u"notes.txt", u"D:\\work\\notes.txt", WindowsPathKind::file, u"D:\\work\\notes.txt"},
        {u"notes.txt", deep, WindowsPathKind::file, u"\\\\?\\" + deep},
        {deep, deep, WindowsPathKind::file, u"\\\\?\\" + deep},
        {share, share, WindowsPathKind::file, u"\\\\?\\UNC\\server\\share\\" + std::u16string(220, u's') + u"\\notes.txt"},
        {u"\\\\server\\share\\a.txt", u"\\\\server\\share\\a.txt", WindowsPathKind::file, u"\\\\server\\share\\a.txt"},
        // The system's answers: a device name (Windows 10's aux.txt, any
        // Windows' COM1), the null device, ordinary names (COM0, LPT0,
        // Windows 11's aux.txt), no answer.
        {u"C:\\texts\\aux.txt", u"\\\\.\\aux", WindowsPathKind::device, u"\\\\.\\aux"},
        {u"COM1", u"\\\\.\\COM1", WindowsPathKind::device, u"\\\\.\\COM1"},
        {u"C:\\texts\\aux.txt", u"C:\\texts\\aux.txt", WindowsPathKind::file, u"C:\\texts\\aux.txt"},
        {u"C:\\texts\\COM0.txt", u"C:\\texts\\COM0.txt", WindowsPathKind::file, u"C:\\texts\\COM0.txt"},
        {u"lpt0", u"C:\\lpt0", WindowsPathKind::file, u"C:\\lpt0"},
        {u"NUL", u"\\\\.\\NUL", WindowsPathKind::nullDevice, u"\\\\.\\NUL"},
        {u"C:\\texts\\nul", u"\\\\.\\nul", WindowsPathKind::nullDevice, u"\\\\.\\nul"},
        {u"C:\\texts\\nul.txt", u"\\\\.\\nul", WindowsPathKind::device, u"\\\\.\\nul"},
        {u"nul. ", u"\\\\.\\nul", WindowsPathKind::device, u"\\\\.\\nul"},
        {u"bad", u"", WindowsPathKind::device, u""},
        // Names in the namespaces, kept as given: files on a drive, a share
        // or a volume; the null device; every other device, never opened.
        {u"\\\\?\\C:\\texts\\aux.txt", u"", WindowsPathKind::file, u"\\\\?\\C:\\texts\\aux.txt"},
        {u"\\\\?\\c:", u"", WindowsPathKind::file, u"\\\\?\\c:"},
        {u"\\\\.\\C:\\texts\\notes.txt", u"", WindowsPathKind::file, u"\\\\.\\C:\\texts\\notes.txt"},
        {u"\\\\?\\UNC\\server\\share\\a.txt", u"", WindowsPathKind::file, u"\\\\?\\UNC\\server\\share\\a.txt"},
        {u"\\\\?\\Volume{0b1c2d3e-0000-0000-0000-100000000000}\\a.txt", u"", WindowsPathKind::file,
         u"\\\\?\\Volume{0b1c2d3e-0000-0000-0000-100000000000}\\a.txt"},
        {u"\\\\.\\NUL", u"", WindowsPathKind::nullDevice, u"\\\\.\\NUL"},
        {u"//./nul", u"", WindowsPathKind::nullDevice, u"//./nul"},
        {u"\\\\?\\NUL", u"", WindowsPathKind::device, u"\\\\?\\NUL"},
        {u"\\\\?\\COM1", u"", WindowsPathKind::device, u"\\\\?\\COM1"},
        {u"\\\\.\\COM10", u"", WindowsPathKind::device, u"\\\\.\\COM10"},
        {u"\\\\.\\pipe\\name", u"", WindowsPathKind::device, u"\\\\.\\pipe\\name"},
        {u"\\\\.\\PhysicalDrive0", u"", WindowsPathKind::device, u"\\\\.\\PhysicalDrive0"},
        {u"\\\\?\\GLOBALROOT\\Device\\Null", u"", WindowsPathKind::device, u"\\\\?\\GLOBALROOT\\Device\\Null"},
        {u"\\\\.\\C:x", u"", WindowsPathKind::device, u"\\\\.\\C:x"},
        {u"\\\\?\\UNCX\\a", u"", WindowsPathKind::device, u"\\\\?\\UNCX\\a"},
    };
    for (const Row& row : rows)
    {
        const WindowsPath path = windowsSystemPath(row.given, row.full);
        EXPECT_EQ(path.kind, row.kind) << narrow(row.given) << " / " << narrow(row.full);
        if (row.kind != WindowsPathKind::device || !row.name.empty())
        {
            EXPECT_EQ(path.name, row.name) << narrow(row.given);
        }
    }
}

// The extended form by length: a full name whose new file (33 units longer)
// would pass 259 units gets it, so every name from 227 units on, and every
// name over the limit (260 to 519 units and beyond), with '/' made '\\'.
TEST(WindowsPaths, LongNamesGetTheExtendedForm)
{
    for (const std::size_t length : {std::size_t{20}, std::size_t{226}, std::size_t{227}, std::size_t{259},
                                     std::size_t{260}, std::size_t{300}, std::size_t{519}, std::size_t{520},
                                     std::size_t{40'000}})
    {
        const std::u16string full = u"C:\\" + std::u16string(length - 3, u'n');
        const std::u16string expected = length + newFileNameLonger > 259 ? u"\\\\?\\" + full : full;
        EXPECT_EQ(extendedLengthPath(full), expected) << length;
    }
    const std::u16string folder = u"C:\\" + std::u16string(230, u'f') + u"\\";
    EXPECT_EQ(extendedLengthPath(folder + u"a/b/" + std::u16string(40, u'c')),
              u"\\\\?\\" + folder + u"a\\b\\" + std::u16string(40, u'c'));
    const std::u16string share = u"\\\\server\\share\\" + std::u16string(250, u's');
    EXPECT_EQ(extendedLengthPath(share), u"\\\\?\\UNC\\server\\share\\" + std::u16string(250, u's'));
    const std::u16string extended = u"\\\\?\\" + folder + std::u16string(40, u'c');
    EXPECT_EQ(extendedLengthPath(extended), extended);
    const std::u16string device = u"\\\\.\\" + folder + std::u16string(40, u'c');
    EXPECT_EQ(extendedLengthPath(device), device);
}

// The long name in place of an 8.3 alias, only in the last part, which alone
// is looked up when it holds a '~'.
TEST(WindowsPaths, LongNameInPlaceOfAnAlias)
{
    EXPECT_EQ(withLastPart(u"C:\\Temp\\NOTESF~1.TXT", u"notes for mix.txt"), u"C:\\Temp\\notes for mix.txt");
    EXPECT_EQ(withLastPart(u"C:\\PROGRA~1\\a/NOTESF~1.TXT", u"notes.txt"), u"C:\\PROGRA~1\\a/notes.txt");
    EXPECT_EQ(withLastPart(u"D:NOTESF~1.TXT", u"notes.txt"), u"D:notes.txt");
    EXPECT_EQ(withLastPart(u"NOTESF~1.TXT", u"notes.txt"), u"notes.txt");
    EXPECT_TRUE(mayBeShortName(u"C:\\Temp\\NOTESF~1.TXT"));
    EXPECT_TRUE(mayBeShortName(u"D:NOTE~1"));
    EXPECT_FALSE(mayBeShortName(u"C:\\PROGRA~1\\notes.txt"));
    EXPECT_FALSE(mayBeShortName(u"C:\\Temp\\notes.txt"));
}

// Each error of a rename, by the way it was tried: a holder (5, 32, 33) is
// waited for; a way the system or file system does not support (1, 50, 87,
// 120) gives the next way at once, in the order POSIX semantics, plain, by
// name; anything else, and an unsupported answer by name, fails.
TEST(WindowsAnswers, RenameErrorsAndWays)
{
    using namespace windows_code;
    struct Row
    {
        RenameWay way;
        std::uint32_t error;
        RenameError expected;
    };
    const Row rows[] = {
        {RenameWay::posixReplace, accessDenied, RenameError::busy},
        {RenameWay::posixReplace, sharingViolation, RenameError::busy},
        {RenameWay::posixReplace, lockViolation, RenameError::busy},
        {RenameWay::posixReplace, invalidParameter, RenameError::unsupported},
        {RenameWay::posixReplace, notSupported, RenameError::unsupported},
        {RenameWay::posixReplace, invalidFunction, RenameError::unsupported},
        {RenameWay::posixReplace, callNotImplemented, RenameError::unsupported},
        {RenameWay::replace, invalidParameter, RenameError::unsupported},
        {RenameWay::replace, sharingViolation, RenameError::busy},
        {RenameWay::byName, accessDenied, RenameError::busy},
        {RenameWay::byName, lockViolation, RenameError::busy},
        {RenameWay::byName, invalidParameter, RenameError::failed},
        {RenameWay::byName, notSupported, RenameError::failed},
        {RenameWay::posixReplace, pathNotFound, RenameError::failed},
        {RenameWay::replace, 112 /* disk full */, RenameError::failed},
    };
    for (const Row& row : rows)
        EXPECT_EQ(renameError(row.way, row.error), row.expected)
            << static_cast<int>(row.way) << ", error " << row.error;
    EXPECT_EQ(nextRenameWay(RenameWay::posixReplace), RenameWay::replace);
    EXPECT_EQ(nextRenameWay(RenameWay::replace), RenameWay::byName);
    EXPECT_EQ(nextRenameWay(RenameWay::byName), RenameWay::none);
    EXPECT_EQ(nextRenameWay(RenameWay::none), RenameWay::none);
}

// The other answers: the target's probe (opened for writing and DELETE with
// all sharing), a removal, a link that cannot be followed, a failed flush.
TEST(WindowsAnswers, ProbeRemovalLinkAndFlush)
{
    using namespace windows_code;
    EXPECT_EQ(probeError(sharingViolation), ProbeError::held);
    EXPECT_EQ(probeError(lockViolation), ProbeError::held);
    EXPECT_EQ(probeError(accessDenied), ProbeError::denied);
    EXPECT_EQ(probeError(fileNotFound), ProbeError::failed);
    EXPECT_EQ(probeError(invalidParameter), ProbeError::failed);

    for (const std::uint32_t busy : {accessDenied, sharingViolation, lockViolation})
        EXPECT_TRUE(removalBusy(busy)) << busy;
    for (const std::uint32_t failed : {fileNotFound, invalidParameter, 0u})
        EXPECT_FALSE(removalBusy(failed)) << failed;

    // Only a missing file or path makes a link dangling; access refused, a
    // file that cannot be reached (1920), a cloud provider not running (362)
    // and remote links turned off (1463) refuse the save.
    EXPECT_TRUE(linkLeadsToMissingFile(fileNotFound));
    EXPECT_TRUE(linkLeadsToMissingFile(pathNotFound));
    for (const std::uint32_t refused : {accessDenied, 1920u, 362u, 1463u, sharingViolation})
        EXPECT_FALSE(linkLeadsToMissingFile(refused)) << refused;

    // A file's flush always counts, a link to a missing file's too; a device
    // written as it is may refuse.
    EXPECT_TRUE(flushFailureCounts(false, true));
    EXPECT_TRUE(flushFailureCounts(true, true));
    EXPECT_FALSE(flushFailureCounts(true, false));
    EXPECT_TRUE(flushFailureCounts(false, false));

    EXPECT_FALSE(isNamedStream(u"::$DATA"));
    EXPECT_TRUE(isNamedStream(u":Zone.Identifier:$DATA"));
    EXPECT_TRUE(isNamedStream(u":sync:$DATA"));
}

// The rename's buffer: flags (POSIX semantics and replace for the first way;
// ReplaceIfExists alone for the plain one), no root folder, the name's length
// in bytes (not characters), the name and its NUL.
TEST(WindowsAnswers, RenameBufferGivesTheNameLengthInBytes)
{
    const std::u16string target = u"\\\\?\\UNC\\server\\share\\notes \u00E9\U0001F3B5.txt";
    for (const RenameWay way : {RenameWay::posixReplace, RenameWay::replace})
    {
        SCOPED_TRACE(static_cast<int>(way));
        const std::vector<unsigned char> buffer = renameInformation(target, way);
        const std::size_t nameBytes = 2 * target.size();
        ASSERT_EQ(buffer.size(), renameInfoSize + nameBytes);
        std::uint32_t flags = 0;
        std::memcpy(&flags, buffer.data(), sizeof(flags));
        EXPECT_EQ(flags, way == RenameWay::posixReplace ? 3u : 1u);
        EXPECT_EQ(std::vector<unsigned char>(buffer.begin() + 4, buffer.begin() + 16), std::vector<unsigned char>(12, 0));
        std::uint32_t length = 0;
        std::memcpy(&length, buffer.data() + renameInfoNameLengthAt, sizeof(length));
        EXPECT_EQ(length, nameBytes);
        std::u16string name(target.size(), u'\0');
        std::memcpy(name.data(), buffer.data() + renameInfoNameAt, nameBytes);
        EXPECT_EQ(name, target);
        EXPECT_EQ(buffer[renameInfoNameAt + nameBytes], 0);
        EXPECT_EQ(buffer[renameInfoNameAt + nameBytes + 1], 0);
    }
}

// The saved file keeps the target's hidden, system and not-content-indexed
// bits and no other, and always has the archive bit: never 0 (which would
// leave the new file's hidden bit on), never the read-only, encryption,
// compression or a sync tool's bits.
TEST(WindowsAnswers, SavedFileAttributes)
{
    using namespace windows_code;
    struct Row
    {
        std::uint32_t target;
        std::uint32_t saved;
    };
    const Row rows[] = {
        {0, archiveAttribute},
        {archiveAttribute, archiveAttribute},
        {hiddenAttribute, hiddenAttribute | archiveAttribute},
        {systemAttribute | notContentIndexedAttribute, systemAttribute | notContentIndexedAttribute | archiveAttribute},
        {0x1 /* read-only */ | encryptedAttribute | compressedAttribute | 0x400000 /* recall on access */,
         archiveAttribute},
        {0x80 /* normal */, archiveAttribute},
    };
    for (const Row& row : rows)
        EXPECT_EQ(attributesForNewFile(row.target), row.saved) << std::hex << row.target;
}

// A protected DACL is set protected, an inheriting one inheriting.
TEST(WindowsAnswers, DaclProtection)
{
    EXPECT_EQ(daclInformationFor(true), 0x80000004u);
    EXPECT_EQ(daclInformationFor(false), 0x20000004u);
}

// An answer larger than the first buffer is read again at the size the system
// told; one that fails otherwise is not read again.
TEST(WindowsAnswers, ReadAtItsSize)
{
    struct Row
    {
        std::uint32_t size;     // what the answer takes
        bool failsOtherwise;    // the read fails for another reason
        bool read;
        int calls;
    };
    const Row rows[] = {{100, false, true, 1}, {512, false, true, 1}, {513, false, true, 2},
                        {70'000, false, true, 2}, {100, true, false, 1}, {700, true, false, 1}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.size);
        std::vector<unsigned char> buffer(512);
        int calls = 0;
        const bool read = readAtItsSize(buffer, [&](void* data, std::uint32_t size, std::uint32_t& needed) {
            ++calls;
            if (row.failsOtherwise)
                return false;
            needed = row.size;
            if (size < row.size)
                return false;
            std::memset(data, 0xAB, row.size);
            return true;
        });
        EXPECT_EQ(read, row.read);
        EXPECT_EQ(calls, row.calls);
        if (read)
        {
            EXPECT_EQ(buffer[row.size - 1], 0xAB);
        }
    }
}

}  // namespace
