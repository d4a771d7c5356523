// Files of the file system as the text-file module uses them: read whole, or
// replaced whole. Paths are UTF-16; on Windows they go to the wide file API,
// made full and classified by the running system, elsewhere they are
// converted to UTF-8 (a surrogate pair becoming one four-byte sequence).
// Files are shared with other processes while open. The layer's files:
// readable-file.cpp (loads) and file-replacement.cpp (saves: the decision,
// then the way) over the pure rules (file-decisions.h; on Windows
// windows-paths.h and windows-answers.h), the ways of saving (save-ways.h),
// the new files' names (leftovers.h), the steps they share (file-steps.h) and
// the system calls (file-access-native.h; file-access-windows.cpp and its
// -security.cpp, file-access-posix.cpp). The test-only build of this layer
// adds a fault seam (platform/file-access-seam.h); the shipped one has none.
// Nothing here throws.
#pragma once

#include "platform/file-types.h"

namespace velmo::platform::native
{
enum class InPlace;
}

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
    // device (a name the running Windows takes for a device, such as AUX, a
    // path in the device namespace such as \\.\COM1, never opened;
    // /dev/zero) or a missing file, or access is refused; opening never waits
    // for a pipe's writer. On Windows the file is opened without write sharing
    // where it can be, so that nobody writes it while it is read, and always
    // with delete sharing, so that a holder with delete access (a sync tool)
    // keeps no load out.
    static ReadableFile open(std::u16string_view path) noexcept;

    bool isOpen() const { return file.isOpen(); }
    // True when the file has a size that tells how much a read will give (a
    // regular file); false for the null device.
    bool hasKnownSize() const { return knownSize; }
    // True when the file may be in the middle of a change, so that a reading
    // of it is to be checked against a second one (readsTwice,
    // file-decisions.h): false on Windows when nobody may write it while it is
    // open; true when another program holds it for writing; otherwise (POSIX)
    // true when the stamp now taken tells it was written within the last four
    // seconds.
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
// or sync tool holds it, and it is renamed through its own handle, with POSIX
// semantics where the system and file system support them (so that holders
// sharing deletion keep no rename out), else without, else by name. commit()
// flushes it to the device and renames it over the target in one step, then
// closes it. A rename refused as for a file another program holds for a moment
// (on Windows, errors 5, 32 and 33 for a target that is not read-only or a
// folder) is tried again after growing waits, under a second in all, before
// any fallback. The new file takes over the target's permission bits and owner
// (POSIX) or its hidden, system and not-content-indexed attributes, the
// archive bit always, its creation time and, when they are not all inherited
// from the folder, its permissions (Windows: its DACL, protected from
// inheritance or not as the target's, set through the new file's handle as
// soon as it is made); a symbolic link stays a link and the file it names
// takes the new content. On Windows an 8.3 alias names the target by its long
// name, and a path (or its new file's) longer than the system's limit reaches
// it in its \\?\ or \\?\UNC\ form.
// After a commit, the new files of earlier saves of the same target that are
// more than an hour old (left by a save that was killed) are removed.
//
// In place, when the target cannot be replaced but may be written (the folder
// takes no new file; on Windows, another program holds the target open without
// sharing its deletion past the retries; a file a new file would not be all of
// (saveWayFor, file-decisions.h): more than one name, on Linux another owner,
// a group its saver cannot give, an ACL or extended attributes; on Windows
// encrypted or compressed, named streams, another owner, permissions that
// cannot be read or copied, or no right to delete it): the target's old
// content is kept in memory, its new length is reserved before any byte
// changes, then the new content is written over it and the file cut to
// length. A failure at any of these steps puts the old bytes back and the old
// length, so the target is as it was; only a crash during the writing can
// leave it torn. The new file of a held target is removed only once the target
// holds its content or its old content again.
//
// Only regular files and the null device (/dev/null, NUL, \\.\NUL) are
// saved: any other device, a name the running Windows takes for one, a path
// in the device namespace, a pipe or a socket is refused at once. A target
// that exists but may not be written (read-only) is never replaced: begin()
// gives a replacement that is not open. On Windows a link whose file cannot be
// reached for another reason than its absence is refused; a link to a missing
// file has that file made through it, never over one that appeared meanwhile.
// On Linux a file size limit fails the save (SIGXFSZ is held off while
// writing) instead of ending the process. Any failure, and destruction without
// a commit(), removes the new file and leaves the target byte for byte.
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

    // Closes the new file and removes it; nothing more is written.
    void abandon() noexcept;
    // The ways begin() starts: the target opened to be written as it is, or
    // in place, or a new file beside it (may throw std::bad_alloc).
    void startAsItIs(const native::Name& name, native::InPlace how) noexcept;
    void startInPlace(const native::Name& name) noexcept;
    void startNewFile(native::Name name, bool exists);
    // commit() of a new file: flushed, renamed over the target, or the target
    // written in place while another program holds it.
    bool commitNewFile() noexcept;
    bool writeHeldTarget() noexcept;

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

}  // namespace velmo::platform
