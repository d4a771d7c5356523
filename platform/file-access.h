// Files of the file system as the text-file module uses them: read whole, or
// replaced whole. Paths are UTF-16; on Windows they go to the wide file API,
// elsewhere they are converted to UTF-8 (a surrogate pair becoming one
// four-byte sequence). Files are shared with other processes while open.
// platform/file-access.cpp holds what both platforms share (the order of the
// steps, the new file's name, the test seam); platform/file-access-windows.cpp
// and platform/file-access-posix.cpp hold the system calls, behind
// platform/file-access-native.h. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo_platform
{

// The platform's own terms, for the implementation only.
namespace native
{
// A Windows HANDLE or a file descriptor; noHandle when none is open.
using Handle = std::intptr_t;
inline constexpr Handle noHandle = -1;

#if defined(_WIN32)
// A name for the wide file API: UTF-16.
using Name = std::u16string;
// What a replacement gives back to the file it replaces: its attributes
// (ReplaceFileW keeps the rest).
struct TargetFacts
{
    std::uint32_t attributes = 0;
};
#else
// A name for the file system: UTF-8.
using Name = std::string;
// What the new file takes over from the file it replaces: the permission bits
// and, where the user may give them, the owner and group.
struct TargetFacts
{
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};
#endif
}  // namespace native

// One file open for reading; closed when destroyed.
class ReadableFile
{
public:
    // Opens an existing file. Not open when the path is empty, holds U+0000,
    // names a folder or a missing file, or access is refused.
    static ReadableFile open(std::u16string_view path) noexcept;

    ReadableFile() = default;
    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&& other) noexcept;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    ~ReadableFile();

    bool isOpen() const { return handle != native::noHandle; }
    // True when the file has a size that tells how much a read will give (a
    // regular file); false for devices, pipes and the like, which may never end.
    bool hasKnownSize() const { return knownSize; }
    // The size in bytes as it stands now; 0 when it is not known.
    std::uint64_t size() const noexcept;
    // Reads up to size bytes into buffer. Returns how many were read, 0 at the
    // end of the file, -1 when the read failed.
    std::ptrdiff_t read(char* buffer, std::size_t size) noexcept;

private:
    native::Handle handle = native::noHandle;
    bool knownSize = false;
};

// The new content of one file, put in place whole by commit() or not at all.
//
// begin() makes a new file in the target's folder, under a name no user file
// has (".velmo-save-<16 hex digits>.tmp", created exclusively, retried on a
// clash). commit() flushes it to the device, closes it and puts it in place of
// the target in one step (rename; ReplaceFileW, or MoveFileExW when there is no
// old file). The target keeps its permission bits (POSIX) or attributes
// (Windows); a symbolic link stays a link and the file it names takes the new
// content. When no new file can be made in the folder (access refused) but the
// target itself may be written, the target is emptied and written in place:
// then a failure part-way leaves it partly written. The same on Windows when
// another program holds the target open without sharing its deletion (so that
// it cannot be replaced): the new file's content is copied into it in place.
//
// A target that exists but may not be written (read-only) is never replaced:
// begin() gives a replacement that is not open. Any failure, and destruction
// without a commit(), removes the new file and leaves the target byte for byte.
class FileReplacement
{
public:
    // Any thread. Starts replacing the file at path (created when missing).
    // Not open when the path is empty or holds U+0000, names a folder, lies in
    // a folder that does not exist, names a file that may not be written, or
    // no new file can be made for another reason than access.
    static FileReplacement begin(std::u16string_view path) noexcept;

    FileReplacement() = default;
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&& other) noexcept;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    bool isOpen() const { return handle != native::noHandle; }
    // True when the target is written in place (no new file could be made).
    bool writesInPlace() const { return inPlace; }
    // Writes all size bytes. False when a write failed; the replacement is then
    // abandoned (nothing more is written, commit() fails).
    bool write(const char* data, std::size_t size) noexcept;
    // Flushes, closes and puts the new content in place. True only when every
    // step succeeded; on false the target is as it was (except in place, see
    // above) and no new file is left.
    bool commit() noexcept;

private:
    // Closes the new file and removes it; nothing more is written.
    void abandon() noexcept;

    native::Handle handle = native::noHandle;
    bool inPlace = false;
    bool failed = false;
    // The file whose place is taken (a link's target, resolved), and the new
    // file; the new file's name is empty once it is gone or in place.
    native::Name target;
    native::Name temporary;
    // The target existed at begin(), and what it passes on.
    bool targetExisted = false;
    native::TargetFacts targetFacts;
};

// A seam for tests: makes the next operation of this step fail once, as the
// system would fail it: "create" is the making of the new file (refused for a
// reason other than access, so nothing is written in place); "write" lands
// part of its bytes first; "read" is ReadableFile::read. FileStep::none
// disarms. One armed step per process (per module library on Windows, per
// linked copy elsewhere); not thread-safe; tests only.
enum class FileStep
{
    none,
    create,
    write,
    flush,
    close,
    replace,
    read,
};
void failNextFileStep(FileStep step) noexcept;

}  // namespace velmo_platform
