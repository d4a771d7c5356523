// What the file layer decides from what the system reports about a file,
// whatever the platform: whether a save replaces the file by a new one or
// writes it in place, and whether a load reads it twice. Pure functions of
// the facts, which each platform's calls (platform/file-access-native.h)
// gather; nothing here makes a system call or knows how a save is carried out.
#pragma once

#include <cstdint>

namespace velmo::platform
{

// What the system reports of an existing file that a save is to replace, as
// far as it bears on how the save goes. Each platform fills what it has.
struct TargetReport
{
    std::uint32_t links = 1;             // names the file has (hard links)
    bool encrypted = false;              // Windows: EFS-encrypted on its own
    bool compressed = false;             // Windows: compressed by the file system
    bool namedStreams = false;           // Windows: alternate data streams
    bool otherOwner = false;             // a new file would have another owner
                                         // (POSIX: or another group)
    bool permissionsUnreadable = false;  // Windows: the DACL could not be read
    bool extendedAttributes = false;     // POSIX: an ACL or other extended attributes
    bool mayNotDelete = false;           // Windows: DELETE refused: it may be
                                         // written, not replaced
};

// How a save puts its text into an existing file.
enum class SaveWay
{
    byRename,  // a new file, flushed, renamed over it
    inPlace,   // written over, its old content kept to put back
};

// A file is replaced by a new one only when the new file can be all it was: a
// file with more than one name (the other names would keep the old text),
// encrypted or compressed, with named streams, another owner, permissions
// that cannot be read, extended attributes, or that may not be deleted is
// written in place.
SaveWay saveWayFor(const TargetReport& report) noexcept;

// What keeps a file open for reading from changing meanwhile.
enum class Guard
{
    none,            // nothing: others may write it
    steady,          // nobody may write it while it is open
    heldForWriting,  // another program holds it for writing
};

// A file written less than this long ago may be in the middle of a change:
// two seconds, plus the two-second ticks of FAT's times (a file written 1.9 s
// after a tick looks written at the tick).
inline constexpr std::int64_t recentWriteMilliseconds = 4'000;

// True when a load reads the file twice and takes it only when both readings
// agree: never for a file nobody may write while it is open; always for one
// another program holds for writing (NTFS may set its time only when the
// writer closes it); otherwise when it was written less than
// recentWriteMilliseconds ago (or its time lies ahead).
bool readsTwice(Guard guard, std::int64_t millisecondsSinceWritten) noexcept;

}  // namespace velmo::platform
