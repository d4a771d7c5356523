// What the Windows file calls' answers mean, whatever the platform (see
// windows-answers.h).
#include "platform/windows-answers.h"

#include <cstring>

namespace velmo::platform
{

// Steps one way down on each call; none maps to itself, so a caller that keeps asking after
// renameError's unsupported comes to an end.
RenameWay nextRenameWay(RenameWay way) noexcept
{
    switch (way)
    {
    case RenameWay::posixReplace:
        return RenameWay::replace;
    case RenameWay::replace:
        return RenameWay::byName;
    case RenameWay::byName:
    case RenameWay::none:
        break;
    }
    return RenameWay::none;
}

RenameError renameError(RenameWay way, std::uint32_t error) noexcept
{
    using namespace windows_code;
    switch (error)
    {
    case accessDenied:
    case sharingViolation:
    case lockViolation:
        return RenameError::busy;
    case invalidFunction:
    case notSupported:
    case invalidParameter:
    case callNotImplemented:
        // No way follows byName, so the same code ends differently: 87 through a handle is
        // unsupported and leads to the next way, 87 by name is failed.
        return way == RenameWay::byName ? RenameError::failed : RenameError::unsupported;
    default:
        return RenameError::failed;
    }
}

ProbeError probeError(std::uint32_t error) noexcept
{
    using namespace windows_code;
    if (error == sharingViolation || error == lockViolation)
        return ProbeError::held;
    return error == accessDenied ? ProbeError::denied : ProbeError::failed;
}

bool removalBusy(std::uint32_t error) noexcept
{
    using namespace windows_code;
    return error == accessDenied || error == sharingViolation || error == lockViolation;
}

bool linkLeadsToMissingFile(std::uint32_t error) noexcept
{
    return error == windows_code::fileNotFound || error == windows_code::pathNotFound;
}

bool flushFailureCounts(bool writtenAsItIs, bool onDisk) noexcept
{
    // False in one case only: a target written as it is that is not on a disk.
    return !writtenAsItIs || onDisk;
}

bool isNamedStream(std::u16string_view streamName) noexcept
{
    return streamName != u"::$DATA";
}

std::vector<unsigned char> renameInformation(std::u16string_view target, RenameWay way)
{
    // Bytes, not characters: a 3-character target gives 6, so the buffer is 30 bytes, the name
    // fills 20 to 25 and the zeros from 26 on end it.
    const std::size_t nameBytes = target.size() * sizeof(char16_t);
    // The structure, whose last 4 bytes are the start of the name and its
    // padding, then the rest of the name and its NUL.
    std::vector<unsigned char> buffer(renameInfoSize + nameBytes, 0);
    const std::uint32_t flags = way == RenameWay::posixReplace
                                    ? windows_code::renameReplaceIfExists | windows_code::renamePosixSemantics
                                    : 1;  // ReplaceIfExists: TRUE, in the flags' first byte
    // Four bytes are written at offset 0; bytes 4 to 15 keep their zeros, which leaves the root
    // folder null.
    std::memcpy(buffer.data(), &flags, sizeof(flags));
    const auto length = static_cast<std::uint32_t>(nameBytes);
    std::memcpy(buffer.data() + renameInfoNameLengthAt, &length, sizeof(length));
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (nameBytes > 0)
        std::memcpy(buffer.data() + renameInfoNameAt, target.data(), nameBytes);
    return buffer;
}

std::uint32_t attributesForNewFile(std::uint32_t targetAttributes) noexcept
{
    using namespace windows_code;
    // Bits outside the mask are dropped: 0x803 (compressed, hidden, read-only) becomes 0x22,
    // hidden and archive.
    return (targetAttributes & (hiddenAttribute | systemAttribute | notContentIndexedAttribute)) | archiveAttribute;
}

std::uint32_t daclInformationFor(bool isProtected) noexcept
{
    using namespace windows_code;
    return daclInformation | (isProtected ? protectedDaclInformation : unprotectedDaclInformation);
}

// Walks the entries by their own sizes and answers false only once each one has proved to be
// inherited and inside the ACL; whatever cannot be read as such answers true.
bool daclNeedsCopying(const void* dacl, bool isProtected) noexcept
{
    if (isProtected || dacl == nullptr)
        return true;
    // ACL: revision, padding, size (16 bits), entry count (16 bits), padding.
    // Each entry (ACE) begins with its type, flags and size (16 bits).
    constexpr std::size_t aclHeader = 8;
    constexpr std::size_t entryHeader = 4;
    constexpr unsigned inheritedAce = 0x10;
    const auto* bytes = static_cast<const unsigned char*>(dacl);
    // Puts the low byte first, one byte at a time, so neither the host's byte order nor the
    // alignment of dacl matters: 0x1C, 0x00 reads as 28.
    const auto word = [bytes](std::size_t at) { return std::size_t{bytes[at]} | (std::size_t{bytes[at + 1]} << 8); };
    const std::size_t size = word(2);
    const std::size_t entries = word(4);
    // Without this the loop would not run and an empty DACL would pass as inherited.
    if (entries == 0)
        return true;
    std::size_t at = aclHeader;
    for (std::size_t entry = 0; entry < entries; ++entry)
    {
        // The entry's flags and size may be read only when its 4-byte header lies within the ACL.
        if (at + entryHeader > size)
            return true;
        const std::size_t entrySize = word(at + 2);
        if (entrySize < entryHeader || at + entrySize > size || (bytes[at + 1] & inheritedAce) == 0)
            return true;
        // With an ACL size of 28 and one 20-byte entry, at goes from 8 to 28, exactly the end,
        // which is still accepted.
        at += entrySize;
    }
    return false;
}

}  // namespace velmo::platform
