// The system calls under platform/file-access.h, one implementation per
// platform (platform/file-access-windows.cpp, platform/file-access-posix.cpp):
// each call wrapped once, reporting the system's facts and answers. What the
// answers mean is decided in the pure rules (file-decisions.h, and on Windows
// windows-paths.h and windows-answers.h); the order of the steps is the
// layer's (readable-file.cpp, file-replacement.cpp and the ways of saving).
// Nothing here knows of the fault seam or calls back into the layer. Names
// are native::Name, null-terminated. For the implementation of file-access.h
// only.
// Functions marked noexcept report failure by their result; the others may
// throw std::bad_alloc and nothing else.
#pragma once

#include "platform/file-decisions.h"
#include "platform/file-types.h"
#include "platform/windows-answers.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmo::platform::native
{

using NameView = std::basic_string_view<Name::value_type>;

// What a path names, as far as its name tells.
enum class NameIs
{
    file,        // a file's name (what it is, the file system tells)
    nullDevice,  // Windows: the null device (NUL, \\.\NUL)
    refused,     // Windows: any other device, or the device namespace
};

// The name of path as the file API takes it: on Windows made full, in its
// extended-length form where needed, and classified by the running system
// (windowsSystemPath); elsewhere UTF-8, always a file's name. path is not
// empty and holds no U+0000 (the caller checked).
NameIs systemName(std::u16string_view path, Name& name);

// The folder part of name, with its trailing separator; empty for a name in
// the current folder.
NameView folderOf(NameView name) noexcept;

// This process's id, for names that differ between processes.
std::uint64_t processId() noexcept;

// Closes an open handle. False when the system reports the close failed (for a
// file written, its content may then not be whole).
bool close(Handle handle) noexcept;

// Opens an existing regular file or the null device for reading, without
// waiting for a pipe's writer (on Windows the name told the null device).
// noHandle when it cannot be opened or is anything else. Windows opens it
// sharing reading and deletion but not writing (steady), and only when
// another program holds it for writing, sharing all (heldForWriting); POSIX
// cannot keep others from writing (none). knownSize is set true for a regular
// file.
Handle openForReading(const Name& name, bool nullDevice, bool& knownSize, Guard& guard) noexcept;

// How many milliseconds ago the stamp's file was written (negative when its
// time lies ahead); 0 when the clock cannot be read.
std::int64_t millisecondsSince(const FileStamp& stamp) noexcept;

// The size of an open file in bytes; 0 when it cannot be told.
std::uint64_t sizeOf(Handle handle) noexcept;

// The size and modification time of an open file; false when they cannot be
// told.
bool stampOf(Handle handle, FileStamp& stamp) noexcept;

// Moves the position of a file to offset bytes from its start.
bool seekTo(Handle handle, std::uint64_t offset) noexcept;

// Reads up to size (> 0) bytes. How many were read, 0 at the end, -1 when the
// read failed.
std::ptrdiff_t readSome(Handle handle, char* buffer, std::size_t size) noexcept;

// Writes up to size (> 0) bytes. How many were written; 0 or less when the
// write failed.
std::ptrdiff_t writeSome(Handle handle, const char* data, std::size_t size) noexcept;

// Makes sure a file open for writing has room for size bytes, so that writing
// up to size bytes cannot run out of space; may make the file longer (to at
// most size), never shorter, and changes none of its bytes.
bool reserve(Handle handle, std::uint64_t size) noexcept;

// Makes a file open for writing size bytes long.
bool truncate(Handle handle, std::uint64_t size) noexcept;

// Writes, reservations and truncations may meet a file size limit: on POSIX
// its signal (SIGXFSZ) is held off for them and consumed, so that they fail
// instead of ending the process.

// What the name given to FileReplacement::begin() turns out to be.
enum class TargetIs
{
    missing,        // nothing: the file is to be made
    file,           // a file that may be written; facts and report are filled
    notReplaceable, // a folder, a file the user may not write, a device other
                    // than the null device, a pipe or a socket
    writtenAsItIs,  // the null device: it cannot be replaced, only written
    danglingLink,   // Windows: a link to a missing file: the file is made
                    // through it (POSIX answers missing, for the name it leads to)
};

// Looks at the file at target (of the kind systemName told). A symbolic link
// is resolved: target becomes the file it names (POSIX: for a link that names
// no file, the missing name it leads to; Windows: it is left as it is, when
// the system answers that its file or path is not found, and refused on any
// other failure). On Windows a last part that is an 8.3 alias becomes the
// file's long name. For a file, facts takes what a new file passes on (and on
// Windows the permissions a new file would not inherit), report what decides
// between a new file and writing in place (saveWayFor).
TargetIs inspectTarget(Name& target, bool nullDevice, TargetFacts& facts, TargetReport& report);

// How a target is opened to be written in place.
enum class InPlace
{
    create,  // made, failing when it exists (a link to a missing file)
    asItIs,  // the null device, as it is
    update,  // an existing file, for reading and writing, unchanged
};

// Opens target for writing in place; noHandle on failure.
Handle openInPlace(const Name& target, InPlace how) noexcept;

enum class Created
{
    yes,     // handle is the new file, open for writing
    clash,   // a file of that name exists already
    refused, // access refused: the folder takes no new file
    failed,  // any other failure
};

// Makes a new file of this name, open for reading and writing, failing when
// one exists already. On Windows it is hidden and shared with nobody, and may
// also have its permissions set when the target has some to copy (access to
// that refused: refused). When a target exists (kept not null) the new file
// takes over what it should keep of it, permissions aside; when that fails the
// new file is closed and removed (failed).
Created createNew(const Name& name, const TargetFacts* kept, Handle& handle) noexcept;

// True when the target has permissions that a new file in its folder would not
// get from the folder, so that they are to be copied to it: on Windows a DACL
// protected from inheritance or with an entry of its own, as inspectTarget
// found it (one it could not read writes the target in place). POSIX: never, createNew
// gives the new file the target's permission bits and owner.
bool hasPermissionsToCopy(const TargetFacts& facts) noexcept;

// Gives the new file, open as handle, the target's permissions found by
// inspectTarget (its DACL, protected or not as the target's), through the
// handle. True when it has them, or there were none to copy.
bool copyPermissions(Handle handle, const TargetFacts& facts) noexcept;

// Flushes a file written to the device. A device or pipe written as it is
// (asItIs) that cannot be flushed does not count as a failure.
bool flush(Handle handle, bool asItIs) noexcept;

// Gives the flushed new file, still open, what it takes over from the target
// when it replaces it (Windows: the target's attributes within the mask, and
// no longer hidden unless the target is); on POSIX it has it since createNew.
void prepareToReplace(Handle handle, const Name& temporary, bool targetExisted, const TargetFacts& facts) noexcept;

enum class Renamed
{
    yes,          // the new file took the target's place
    no,           // nothing changed
    busy,         // nothing changed: another program holds the target or the
                  // new file for now (the target neither read-only nor a
                  // folder); worth trying again
    unsupported,  // this way is not supported here: the next one is tried
};

// Puts the new file temporary in the place of target in one step, by way
// (windows-answers.h): on Windows through its open handle, or by name (the
// handle closed first, and noHandle after); POSIX renames by name whatever the
// way, and keeps it open.
Renamed renameOver(Handle& handle, const Name& temporary, const Name& target, RenameWay way) noexcept;

enum class Removed
{
    yes,
    no,
    busy,  // another program holds it for now: worth trying again
};

// Removes a file.
Removed remove(const Name& name) noexcept;

// Closes an open file and removes it, through its handle where the system can
// (so that nobody holds it in between); otherwise closed, and busy when its
// removal by name should be tried again.
Removed closeAndRemove(Handle handle, const Name& name) noexcept;

// Calls visit for each entry of folder (empty: the current folder) whose name
// begins with prefix, with the entry's name and how many seconds ago it was
// last written. Entries that cannot be looked at are passed over.
using VisitEntry = void (*)(void* context, NameView name, std::int64_t secondsOld);
void forEachEntry(const Name& folder, NameView prefix, VisitEntry visit, void* context) noexcept;

}  // namespace velmo::platform::native
