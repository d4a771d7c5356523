// Files of the file system as the text-file module uses them: read whole, or
// replaced whole. Paths are UTF-16; on Windows they go to the wide file API,
// elsewhere they are converted to UTF-8 (a surrogate pair becoming one
// four-byte sequence). Files are shared with other processes while open.
// platform/file-access.cpp holds what both platforms share (the order of the
// steps, the new file's name, writing in place, the leftovers, the test seam);
// platform/file-access-windows.cpp and platform/file-access-posix.cpp hold the
// system calls, behind platform/file-access-native.h. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
// What the new file takes over from the file it replaces: its attributes and
// its creation time (a FILETIME).
struct TargetFacts
{
    std::uint32_t attributes = 0;
    std::uint64_t creationTime = 0;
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
// What keeps a file open for reading from changing meanwhile.
enum class Guard
{
    none,            // nothing: others may write it
    steady,          // nobody may write it while it is open
    heldForWriting,  // another program holds it for writing
};
}  // namespace native

// What tells that a file changed: its size and its last modification time.
struct FileStamp
{
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};

// One file open for reading; closed when destroyed.
class ReadableFile
{
public:
    // Opens an existing regular file, or the null device. Not open when the
    // path is empty, holds U+0000, names a folder, a pipe, a socket, another
    // device (a Windows device name such as AUX or COM1.log, /dev/zero) or a
    // missing file, or access is refused; opening never waits for a pipe's
    // writer. On Windows the file is opened without write sharing where it can
    // be, so that nobody writes it while it is read.
    static ReadableFile open(std::u16string_view path) noexcept;

    ReadableFile() = default;
    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&& other) noexcept;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    ~ReadableFile();

    bool isOpen() const { return handle != native::noHandle; }
    // True when the file has a size that tells how much a read will give (a
    // regular file); false for the null device.
    bool hasKnownSize() const { return knownSize; }
    // True when the file may be in the middle of a change, so that a reading
    // of it is to be checked against a second one: false on Windows when
    // nobody may write it while it is open; true when another program holds it
    // for writing; otherwise (POSIX) true when the stamp now taken tells it was
    // written within the last two seconds.
    bool mayBeChanging(const FileStamp& now) const noexcept;
    // The size and modification time as they stand now, for a file with a
    // known size; false when they cannot be told.
    bool stamp(FileStamp& now) const noexcept;
    // Reads up to size bytes into buffer. Returns how many were read, 0 at the
    // end of the file, -1 when the read failed.
    std::ptrdiff_t read(char* buffer, std::size_t size) noexcept;
    // Back to the first byte, for a file with a known size. False on failure.
    bool rewind() noexcept;

private:
    native::Handle handle = native::noHandle;
    bool knownSize = false;
    native::Guard guard = native::Guard::none;
};

// The new content of one file, put in place whole by commit() or not at all.
//
// begin() makes a new file in the target's folder, named after the target and
// unlike any user file (".<name>.velmo-save-<16 hex digits>.tmp", the name
// shortened when long; created exclusively, retried on a clash). On Windows it
// is hidden and shared with nobody while it exists, so that no scanner, indexer
// or sync tool holds it, and it is renamed through its own handle. commit()
// flushes it to the device and renames it over the target in one step, then
// closes it. A rename refused as for a file another program holds for a moment
// (on Windows, errors 5, 32 and 33 for a target that is not read-only or a
// folder) is tried again after growing waits, under a second in all, before
// any fallback. The new file takes over the target's permission bits and owner
// (POSIX) or its hidden, system, archive and not-content-indexed attributes and
// creation time (Windows); a symbolic link stays a link and the file it names
// takes the new content. On Windows an 8.3 alias names the target by its long
// name, and a path longer than the system's limit reaches it in its \\?\ form.
// After a commit, the new files of earlier saves of the same target that are
// more than an hour old (left by a save that was killed) are removed.
//
// In place, when the target cannot be replaced but may be written (the folder
// takes no new file; on Windows, another program holds the target open without
// sharing its deletion past the retries; a file a new file would not take
// everything of: on Linux another owner, a group its saver cannot give, an
// ACL or extended attributes; on Windows named streams): the target's old content is kept in memory, its new length is
// reserved before any byte changes, then the new content is written over it
// and the file cut to length. A failure at any of these steps puts the old
// bytes back and the old length, so the target is as it was; only a crash
// during the writing can leave it torn. The new file of a held target is
// removed only once the target holds its content or its old content again.
//
// Only regular files and the null device (/dev/null, a bare NUL) are saved:
// any other device, a Windows device name with an extension (AUX.txt), a pipe
// or a socket is refused at once. A target that exists but may not be written
// (read-only) is never replaced: begin() gives a replacement that is not open.
// On Linux a file size limit fails the save (SIGXFSZ is held off while writing)
// instead of ending the process. Any failure, and destruction without a
// commit(), removes the new file and leaves the target byte for byte.
class FileReplacement
{
public:
    // Any thread. Starts replacing the file at path (created when missing).
    // Not open when the path is empty or holds U+0000, names a folder, a
    // device other than the null device, a pipe or a socket, lies in a folder
    // that does not exist, names a file that may not be written, or no new
    // file can be made for another reason than access.
    static FileReplacement begin(std::u16string_view path) noexcept;

    FileReplacement() = default;
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&& other) noexcept;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    bool isOpen() const { return handle != native::noHandle; }
    // Writes all size bytes. False when a write failed; the replacement is then
    // abandoned (nothing more is written, commit() fails).
    bool write(const char* data, std::size_t size) noexcept;
    // Flushes, closes and puts the new content in place. True only when every
    // step succeeded; on false the target is as it was and no new file is left
    // (a device takes what was written before the failure).
    bool commit() noexcept;

private:
    enum class Way
    {
        newFile,   // a new file, renamed over the target
        inPlace,   // the target written over, its old content kept to put back
        asItIs,    // the null device, or a link naming no file: written directly
    };

    // How writing in place ended.
    enum class InPlace
    {
        written,    // the target holds the new content
        unchanged,  // the target holds its old content (put back, or never changed)
        torn,       // the old bytes could not be put back
    };

    // Closes the new file and removes it; nothing more is written.
    void abandon() noexcept;
    // Writes newContent over the target, open as file, in place; see above.
    InPlace writeInPlace(native::Handle file, std::string_view newContent) noexcept;
    // A held target takes the new file's content in place.
    InPlace copyIntoHeldTarget() noexcept;

    native::Handle handle = native::noHandle;
    Way way = Way::newFile;
    bool failed = false;
    // The file whose place is taken (a link's target, resolved), and the new
    // file; the new file's name is empty once it is gone or in place.
    native::Name target;
    native::Name temporary;
    // The target existed at begin(), and what it passes on.
    bool targetExisted = false;
    native::TargetFacts targetFacts;
    // In place: the new content, kept until commit().
    std::string content;
};

// A seam for tests. failNextFileStep(step) makes the next operation of this
// step fail once, as the system would fail it; failFileStep(step, operations)
// makes the k-th next operation fail for each bit k - 1 set in operations
// (0b10: the second, 0b101: the first and the third). Steps armed apart add
// up; FileStep::none disarms all. One set of armed steps per process (per
// module library on Windows, per linked copy elsewhere); not thread-safe;
// tests only.
//
// Steps that can fail: "create" is the making of the new file, refused for a
// reason other than access (nothing is written in place); "refuse" is the same
// refused for access, as by a folder that takes no new file (the target is
// then written in place); "write" lands part of its bytes first; "replace" is
// the rename refused; "busy" is one try of the rename refused as for a file
// another program holds for a moment (tried again after a wait); "held" is
// the rename refused so through every retry, without the waits (the target is
// then written in place from the new file); "byHandle" is the rename through
// the new file's handle answered as unsupported (Windows: it is then renamed
// by name); "close" fails the close that follows the rename;
// "keep", "reserve", "truncate" and "restore" are the steps of writing in place
// (reading the old content, reserving the new length, cutting to length,
// putting the old bytes back); "read" is ReadableFile::read; "change" makes the
// file look changed when its stamp is next taken.
enum class FileStep
{
    none,
    create,
    refuse,
    write,
    flush,
    close,
    replace,
    held,
    keep,
    reserve,
    truncate,
    restore,
    remove,
    read,
    change,
    busy,
    byHandle,
};
void failNextFileStep(FileStep step) noexcept;
void failFileStep(FileStep step, std::uint32_t operations) noexcept;

// The steps the saves since the last call took, in order, each run of the same
// step (many writes, retried renames) told once: create, write, flush, replace,
// close for a new file; keep, reserve, write, truncate, flush, close for writing in place; a
// restore where old bytes were put back; remove where a new file was removed.
// At most 64 steps are kept.
std::vector<FileStep> takeFileSteps();

// What the last part of a path names for Windows 10, whatever the platform: a
// device name (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$,
// CONOUT$, the digits also as superscript one to three, any case), alone or
// followed by an extension, trailing dots or spaces, or a stream; the bare
// NUL is the null device. A path in \\?\ form names no device this way.
enum class DeviceName
{
    none,
    nullDevice,
    other,
};
DeviceName windowsDeviceName(std::u16string_view path) noexcept;

// path with its last part (after the last '\\' or '/', or a drive's ':')
// replaced by lastPart: a file named by its 8.3 alias renamed by its long name.
std::u16string withLastPart(std::u16string_view path, std::u16string_view lastPart);

// Windows' form of a full path longer than the system's limit of 259 units:
// \\?\C:\... or \\?\UNC\server\..., separators as '\\'. A shorter path, and one
// already in \\?\ or \\.\ form, is given back as it is.
std::u16string extendedLengthPath(std::u16string_view fullPath);

}  // namespace velmo_platform
