// Files of the file system as the text-file module uses them: read whole, or
// replaced whole. Paths are UTF-16; on Windows they go to the wide file API,
// elsewhere they are converted to UTF-8 (a surrogate pair becoming one
// four-byte sequence). Files are shared with other processes while open.
// platform/file-access.cpp holds what both platforms share (the order of the
// steps, the new file's name, writing in place, the leftovers);
// platform/file-access-windows.cpp and platform/file-access-posix.cpp hold the
// system calls, behind platform/file-access-native.h. The test-only build of
// this layer adds a fault seam (platform/file-access-seam.h); the shipped one
// has none. Nothing here throws.
#pragma once

#include "platform/file-types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmo::platform
{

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

    bool isOpen() const { return file.isOpen(); }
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
    native::File file;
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

    bool isOpen() const { return handle.isOpen(); }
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

    native::File handle;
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

}  // namespace velmo::platform
