// The system calls under platform/file-access.h, one implementation per
// platform (platform/file-access-windows.cpp, platform/file-access-posix.cpp).
// platform/file-access.cpp calls them in the order both platforms share and
// arms the test seam around them; nothing here knows of the seam. Names are
// native::Name, null-terminated. For the implementation of file-access.h only.
// Functions marked noexcept report failure by their result; the others may
// throw std::bad_alloc and nothing else.
#pragma once

#include "platform/file-access.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmo_platform::native
{

using NameView = std::basic_string_view<Name::value_type>;

// The name of path as the file API takes it. path is not empty and holds no
// U+0000 (the caller checked).
Name toName(std::u16string_view path);

// The folder part of name, with its trailing separator; empty for a name in
// the current folder.
NameView folderOf(NameView name) noexcept;

// This process's id, for names that differ between processes.
std::uint64_t processId() noexcept;

// Closes an open handle. False when the system reports the close failed (for a
// file written, its content may then not be whole).
bool close(Handle handle) noexcept;

// Opens an existing file for reading, shared with other processes, without
// waiting for a pipe's writer. noHandle when it cannot be opened or is a
// folder, a pipe or a socket. knownSize is set true when the file has a size
// that tells how much a read will give (a regular file).
Handle openForReading(const Name& name, bool& knownSize) noexcept;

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

// What the name given to FileReplacement::begin() turns out to be.
enum class TargetIs
{
    missing,        // nothing: the file is to be made
    file,           // a file that may be replaced; facts is filled
    notReplaceable, // a folder, or a file the user may not write
    writtenAsItIs,  // a device or a pipe: it cannot be replaced, only written
    danglingLink,   // a link that names no file: the file is made through it
};

// Looks at the file at target. A symbolic link is resolved: target becomes the
// file it names (it is left as it is for a link that names no file).
TargetIs inspectTarget(Name& target, TargetFacts& facts);

// How a target is opened to be written in place.
enum class InPlace
{
    create,  // made when missing, emptied when not (a link naming no file)
    asItIs,  // a device, as it is; a pipe only when something reads it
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

// Makes a new file of this name, failing when one exists already. When a
// target exists (kept not null) the new file takes over what it should keep
// of it; when that fails the new file is closed and removed (failed).
Created createNew(const Name& name, const TargetFacts* kept, Handle& handle) noexcept;

// Flushes a file written to the device. A device or pipe written as it is
// (asItIs) that cannot be flushed does not count as a failure.
bool flush(Handle handle, bool asItIs) noexcept;

enum class Replaced
{
    yes,   // the new file took the target's place
    no,    // nothing changed
    held,  // nothing changed: another program holds the target open without
           // sharing its deletion, so that it may only be written in place
};

// Puts the closed new file temporary in the place of target in one step (the
// target existed at begin() when targetExisted, with those facts).
Replaced replace(const Name& temporary, const Name& target, bool targetExisted, const TargetFacts& facts) noexcept;

// Removes a file; false when it could not be removed.
bool remove(const Name& name) noexcept;

// Calls visit for each entry of folder (empty: the current folder) whose name
// begins with prefix, with the entry's name and how many seconds ago it was
// last written. Entries that cannot be looked at are passed over.
using VisitEntry = void (*)(void* context, NameView name, std::int64_t secondsOld);
void forEachEntry(const Name& folder, NameView prefix, VisitEntry visit, void* context) noexcept;

}  // namespace velmo_platform::native
