// What the Windows file calls' answers mean to the file layer, as functions of
// the error codes and values the system gives, so that they run (and are
// tested) on every platform: which errors mean another program holds a file
// for now, which mean "not allowed" or "not supported here", the order of the
// ways to rename over a file, the rename's buffer, the attributes and the
// protection a saved file is given, and how a DACL is read. Makes no system
// call; platform/file-access-windows.cpp asks the system and decides here.
// The codes are the system's own (winerror.h, winnt.h), checked against its
// headers where they are included.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmo::platform
{

namespace windows_code
{
inline constexpr std::uint32_t invalidFunction = 1;
inline constexpr std::uint32_t fileNotFound = 2;
inline constexpr std::uint32_t pathNotFound = 3;
inline constexpr std::uint32_t accessDenied = 5;
inline constexpr std::uint32_t sharingViolation = 32;
inline constexpr std::uint32_t lockViolation = 33;
inline constexpr std::uint32_t notSupported = 50;
inline constexpr std::uint32_t invalidParameter = 87;
inline constexpr std::uint32_t callNotImplemented = 120;

inline constexpr std::uint32_t hiddenAttribute = 0x2;
inline constexpr std::uint32_t systemAttribute = 0x4;
inline constexpr std::uint32_t archiveAttribute = 0x20;
inline constexpr std::uint32_t compressedAttribute = 0x800;
inline constexpr std::uint32_t notContentIndexedAttribute = 0x2000;
inline constexpr std::uint32_t encryptedAttribute = 0x4000;

inline constexpr std::uint32_t daclInformation = 0x4;
inline constexpr std::uint32_t protectedDaclInformation = 0x80000000;
inline constexpr std::uint32_t unprotectedDaclInformation = 0x20000000;

inline constexpr std::uint32_t renameReplaceIfExists = 0x1;
inline constexpr std::uint32_t renamePosixSemantics = 0x2;
}  // namespace windows_code

// The ways to rename the new file over its target, in the order they are
// tried: through the new file's handle with POSIX semantics (Windows 10 1607
// and later: replaces a target others hold open with delete sharing), through
// the handle without them, then by name (MoveFileExW, the handle closed first).
enum class RenameWay
{
    posixReplace,
    replace,
    byName,
    none,  // no way is left
};

// The way to try once the file system or system answered that way is not
// supported; none after byName.
RenameWay nextRenameWay(RenameWay way) noexcept;

// What one failed rename's error means.
enum class RenameError
{
    busy,         // another program holds the target or the new file: tried again
    unsupported,  // this way is not supported here: the next way, at once
    failed,       // refused for good
};
// Errors 5, 32 and 33 are busy (after the probe at the start of the save told
// that the target may be deleted, 5 at the rename means a holder); invalid
// function, not supported, invalid parameter and not implemented (1, 50, 87,
// 120) are unsupported for a way through the handle, a failure by name.
RenameError renameError(RenameWay way, std::uint32_t error) noexcept;

// What the failed open of an existing target for writing and DELETE, with all
// sharing (as ReplaceFileW opens it), tells.
enum class ProbeError
{
    held,    // 32, 33: another program holds it without sharing: the rename waits
    denied,  // 5: no right to write or to delete it: asked again without DELETE
    failed,  // anything else: not saved
};
ProbeError probeError(std::uint32_t error) noexcept;

// True for the errors of a removal worth trying again: the file held (5, 32, 33).
bool removalBusy(std::uint32_t error) noexcept;

// True when a link that cannot be followed leads to a missing file (its file
// or its path not found), to be made through it; any other failure (access
// refused, a cloud provider not running, remote links off) refuses the save.
bool linkLeadsToMissingFile(std::uint32_t error) noexcept;

// True when a failed flush fails the save: always for a file on a disk; a
// device or pipe written as it is may refuse to flush.
bool flushFailureCounts(bool writtenAsItIs, bool onDisk) noexcept;

// True for a stream of a file, as FindFirstStreamW names it, that a new file
// would not have: any but the file's content, "::$DATA".
bool isNamedStream(std::u16string_view streamName) noexcept;

// The FILE_RENAME_INFO buffer (64-bit layout) that renames over target by the
// given way (posixReplace or replace): the flags (replace if exists, and POSIX
// semantics for posixReplace; for replace, ReplaceIfExists TRUE), no root
// folder, FileNameLength the name's size in bytes without its terminating
// NUL, then the name and a NUL. Its size is what the call is given.
inline constexpr std::size_t renameInfoNameLengthAt = 16;
inline constexpr std::size_t renameInfoNameAt = 20;
inline constexpr std::size_t renameInfoSize = 24;
std::vector<unsigned char> renameInformation(std::u16string_view target, RenameWay way);

// The attributes a save's new file takes when it replaces a file with
// targetAttributes: its hidden, system and not-content-indexed bits, and the
// archive bit always (the file changed, whatever a backup cleared).
std::uint32_t attributesForNewFile(std::uint32_t targetAttributes) noexcept;

// The SECURITY_INFORMATION that gives a file a DACL, protected from
// inheritance or inheriting its folder's, as the target's was.
std::uint32_t daclInformationFor(bool isProtected) noexcept;

// True when a Windows file whose DACL is dacl would lose permissions to a new
// file put in its place, which inherits its folder's: when the DACL is
// protected from inheritance, is null (everyone may do anything), is empty
// (the folder never gives that) or holds an entry without INHERITED_ACE.
// dacl is an ACL in Windows' binary form (its header, then its entries);
// entries that overrun it count as the file's own.
bool daclNeedsCopying(const void* dacl, bool isProtected) noexcept;

// Reads an answer of unknown size into buffer: read(data, size, needed) is
// asked at the buffer's size and, when it fails telling a larger size in
// needed, once more at that size. True when a read succeeded.
template <class Read>
bool readAtItsSize(std::vector<unsigned char>& buffer, Read&& read)
{
    std::uint32_t needed = 0;
    if (read(buffer.data(), static_cast<std::uint32_t>(buffer.size()), needed))
        return true;
    if (needed <= buffer.size())
        return false;
    buffer.resize(needed);
    return read(buffer.data(), needed, needed);
}

}  // namespace velmo::platform
