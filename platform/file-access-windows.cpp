// The system calls under the file layer (file-access-native.h) through the
// wide Windows file API; names in UTF-16. Each call wrapped once; what its
// answers mean is decided in the pure rules (windows-paths.h,
// windows-answers.h, file-decisions.h), not here.
#include "file-access-native.h"  // private to this folder

#include "platform/windows-paths.h"
#include "windows-security.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

namespace velmo::platform::native
{
namespace
{
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");
static_assert(sizeof(DWORD) == sizeof(TargetFacts::attributes), "TargetFacts holds a file's attributes");
// The pure rules read the system's own codes and layout.
static_assert(windows_code::accessDenied == ERROR_ACCESS_DENIED && windows_code::sharingViolation == ERROR_SHARING_VIOLATION
              && windows_code::lockViolation == ERROR_LOCK_VIOLATION && windows_code::notSupported == ERROR_NOT_SUPPORTED
              && windows_code::invalidParameter == ERROR_INVALID_PARAMETER
              && windows_code::invalidFunction == ERROR_INVALID_FUNCTION
              && windows_code::callNotImplemented == ERROR_CALL_NOT_IMPLEMENTED
              && windows_code::fileNotFound == ERROR_FILE_NOT_FOUND && windows_code::pathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(windows_code::hiddenAttribute == FILE_ATTRIBUTE_HIDDEN
              && windows_code::systemAttribute == FILE_ATTRIBUTE_SYSTEM
              && windows_code::archiveAttribute == FILE_ATTRIBUTE_ARCHIVE
              && windows_code::compressedAttribute == FILE_ATTRIBUTE_COMPRESSED
              && windows_code::encryptedAttribute == FILE_ATTRIBUTE_ENCRYPTED
              && windows_code::notContentIndexedAttribute == FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
static_assert(windows_code::daclInformation == DACL_SECURITY_INFORMATION
              && windows_code::protectedDaclInformation == PROTECTED_DACL_SECURITY_INFORMATION
              && windows_code::unprotectedDaclInformation == UNPROTECTED_DACL_SECURITY_INFORMATION);
static_assert(offsetof(FILE_RENAME_INFO, RootDirectory) == 8
              && offsetof(FILE_RENAME_INFO, FileNameLength) == renameInfoNameLengthAt
              && offsetof(FILE_RENAME_INFO, FileName) == renameInfoNameAt && sizeof(FILE_RENAME_INFO) == renameInfoSize);

// FileRenameInfoEx (Windows 10 1607), which the headers name only for newer targets.
constexpr auto fileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// At most this many bytes go to one ReadFile / WriteFile call.
constexpr std::size_t largestTransfer = 1u << 30;

HANDLE toHandle(Handle handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

const wchar_t* wide(const Name& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS, so a folder
// opens as nothing.
Handle openWide(const Name& path, DWORD access, DWORD disposition, DWORD flags = 0,
                DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE) noexcept
{
    HANDLE handle =
        CreateFileW(wide(path), access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    return handle == INVALID_HANDLE_VALUE ? noHandle : reinterpret_cast<Handle>(handle);
}

// The file a symbolic link (or other name surrogate) leads to; empty when it
// cannot be told, with the system's error in error.
Name finalPathOf(const Name& path, DWORD& error)
{
    HANDLE handle = CreateFileW(wide(path), 0, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        error = GetLastError();
        return {};
    }
    Name finalPath(MAX_PATH, u'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, reinterpret_cast<wchar_t*>(finalPath.data()),
                                             static_cast<DWORD>(finalPath.size()), FILE_NAME_NORMALIZED);
    if (length >= finalPath.size())
    {
        finalPath.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, reinterpret_cast<wchar_t*>(finalPath.data()),
                                           static_cast<DWORD>(finalPath.size()), FILE_NAME_NORMALIZED);
    }
    error = GetLastError();
    CloseHandle(handle);
    if (length == 0 || length >= finalPath.size())
        return {};
    finalPath.resize(length);
    return finalPath;
}

// True when the file at name has a named stream (a download's zone, a sync
// tool's data), which a new file would not have.
bool hasNamedStreams(const Name& name)
{
    WIN32_FIND_STREAM_DATA stream;
    HANDLE streams = FindFirstStreamW(wide(name), FindStreamInfoStandard, &stream, 0);
    if (streams == INVALID_HANDLE_VALUE)
        return false;
    bool named = false;
    do
        named = isNamedStream(reinterpret_cast<const char16_t*>(stream.cStreamName));
    while (!named && FindNextStreamW(streams, &stream));
    FindClose(streams);
    return named;
}

std::uint64_t toNumber(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME toFileTime(std::uint64_t number)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(number);
    time.dwHighDateTime = static_cast<DWORD>(number >> 32);
    return time;
}
}  // namespace

NameIs systemName(std::u16string_view path, Name& name)
{
    Name given(path);
    Name full;
    // Made full once; the system's full form of a name it takes for a device
    // is \\.\<device>. A name in \\?\ or \\.\ form is kept as it is.
    if (!hasNamespacePrefix(given))
    {
        full.assign(given.size() + MAX_PATH, u'\0');
        const auto fullPath = [&] {
            return GetFullPathNameW(wide(given), static_cast<DWORD>(full.size()),
                                    reinterpret_cast<wchar_t*>(full.data()), nullptr);
        };
        DWORD length = fullPath();
        if (length >= full.size())
        {
            full.resize(length + 1);
            length = fullPath();
        }
        full.resize(length < full.size() ? length : 0);
    }
    WindowsPath decided = windowsSystemPath(given, full);
    name = std::move(decided.name);
    switch (decided.kind)
    {
    case WindowsPathKind::file:
        return NameIs::file;
    case WindowsPathKind::nullDevice:
        return NameIs::nullDevice;
    case WindowsPathKind::device:
        break;
    }
    return NameIs::refused;
}

// "C:name" keeps its drive.
NameView folderOf(NameView name) noexcept
{
    const std::size_t separator = name.find_last_of(u"\\/:");
    return separator == NameView::npos ? NameView() : name.substr(0, separator + 1);
}

std::uint64_t processId() noexcept
{
    return static_cast<std::uint64_t>(GetCurrentProcessId());
}

bool close(Handle handle) noexcept
{
    return CloseHandle(toHandle(handle)) != 0;
}

Handle openForReading(const Name& name, bool nullDevice, bool& knownSize, Guard& guard) noexcept
{
    // Nobody may write it meanwhile, unless another program holds it for
    // writing already; a holder with delete access (a sync tool, a file
    // manager moving it) needs delete sharing from every later opener.
    guard = Guard::steady;
    Handle handle = openWide(name, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                             FILE_SHARE_READ | FILE_SHARE_DELETE);
    if (handle == noHandle && GetLastError() == ERROR_SHARING_VIOLATION)
    {
        guard = Guard::heldForWriting;
        handle = openWide(name, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, shareAll);
    }
    if (handle == noHandle)
        return noHandle;
    const DWORD type = GetFileType(toHandle(handle));
    if (type != FILE_TYPE_DISK && !(nullDevice && type == FILE_TYPE_CHAR))
    {
        close(handle);
        return noHandle;
    }
    knownSize = type == FILE_TYPE_DISK;
    return handle;
}

std::int64_t millisecondsSince(const FileStamp& stamp) noexcept
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME counts 100 ns.
    return (static_cast<std::int64_t>(toNumber(now)) - stamp.modified) / 10'000;
}

std::uint64_t sizeOf(Handle handle) noexcept
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(toHandle(handle), &size) || size.QuadPart <= 0)
        return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool stampOf(Handle handle, FileStamp& stamp) noexcept
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(toHandle(handle), &information))
        return false;
    stamp.size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    stamp.modified = static_cast<std::int64_t>(toNumber(information.ftLastWriteTime));
    return true;
}

bool seekTo(Handle handle, std::uint64_t offset) noexcept
{
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return offset <= static_cast<std::uint64_t>(INT64_MAX)
           && SetFilePointerEx(toHandle(handle), position, nullptr, FILE_BEGIN);
}

std::ptrdiff_t readSome(Handle handle, char* buffer, std::size_t size) noexcept
{
    DWORD got = 0;
    if (!ReadFile(toHandle(handle), buffer, static_cast<DWORD>(std::min(size, largestTransfer)), &got, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;  // a pipe's writer has closed: its end
    return static_cast<std::ptrdiff_t>(got);
}

std::ptrdiff_t writeSome(Handle handle, const char* data, std::size_t size) noexcept
{
    DWORD put = 0;
    if (!WriteFile(toHandle(handle), data, static_cast<DWORD>(std::min(size, largestTransfer)), &put, nullptr))
        return -1;
    return static_cast<std::ptrdiff_t>(put);
}

bool reserve(Handle handle, std::uint64_t size) noexcept
{
    // A longer file is made that long (its new end reads as zeros until
    // written); room within the old length is there already.
    LARGE_INTEGER length;
    if (!GetFileSizeEx(toHandle(handle), &length))
        return false;
    if (static_cast<std::uint64_t>(length.QuadPart) >= size)
        return true;
    return seekTo(handle, size) && SetEndOfFile(toHandle(handle));
}

bool truncate(Handle handle, std::uint64_t size) noexcept
{
    return seekTo(handle, size) && SetEndOfFile(toHandle(handle));
}

namespace
{
// The facts of an open existing file: its attributes, names, creation time,
// owner and permissions. False when it is no file on a disk.
bool factsOf(HANDLE file, TargetFacts& facts, TargetReport& report)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information))
        return false;
    facts.attributes = information.dwFileAttributes;
    facts.creationTime = toNumber(information.ftCreationTime);
    report.links = information.nNumberOfLinks;
    report.encrypted = (information.dwFileAttributes & FILE_ATTRIBUTE_ENCRYPTED) != 0;
    report.compressed = (information.dwFileAttributes & FILE_ATTRIBUTE_COMPRESSED) != 0;
    readSecurity(reinterpret_cast<Handle>(file), facts, report);
    return true;
}

// Follows a link at target to its file; false when the save is refused.
bool followLink(Name& target, DWORD& attributes, bool& dangling)
{
    DWORD error = ERROR_SUCCESS;
    Name resolved = finalPathOf(target, error);
    if (resolved.empty())
    {
        dangling = linkLeadsToMissingFile(error);
        return dangling;
    }
    target = extendedLengthPath(resolved);
    attributes = GetFileAttributesW(wide(target));
    return true;
}

// The long name in place of an 8.3 alias, so that the rename keeps it.
void useLongName(Name& target)
{
    if (!mayBeShortName(target))
        return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide(target), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    FindClose(search);
    target = extendedLengthPath(withLastPart(target, reinterpret_cast<const char16_t*>(found.cFileName)));
}
// Opens an existing target once to be written and deleted, with all sharing,
// as ReplaceFileW does: a file the user may not write is not replaced
// (noHandle); one the user may write but not delete is written in place
// (mayNotDelete); one another program holds without sharing is looked at
// through a handle that reads its facts alone. The handle reads the facts.
Handle openProbe(const Name& target, TargetReport& report) noexcept
{
    const Handle probe = openWide(target, GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE, OPEN_EXISTING, 0, shareAll);
    if (probe != noHandle)
        return probe;
    switch (probeError(GetLastError()))
    {
    case ProbeError::held:
        return openWide(target, FILE_READ_ATTRIBUTES | READ_CONTROL, OPEN_EXISTING, 0, shareAll);
    case ProbeError::denied:
        report.mayNotDelete = true;
        return openWide(target, GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_EXISTING, 0, shareAll);
    case ProbeError::failed:
        break;
    }
    return noHandle;
}
}  // namespace

TargetIs inspectTarget(Name& target, bool nullDevice, TargetFacts& facts, TargetReport& report)
{
    // The null device is checked once open (openInPlace).
    if (nullDevice)
        return TargetIs::writtenAsItIs;
    DWORD attributes = GetFileAttributesW(wide(target));
    bool dangling = false;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
        && !followLink(target, attributes, dangling))
        return TargetIs::notReplaceable;
    if (dangling)
        return TargetIs::danglingLink;
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return TargetIs::missing;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return TargetIs::notReplaceable;
    useLongName(target);
    const Handle probe = openProbe(target, report);
    if (probe == noHandle)
        return TargetIs::notReplaceable;
    const bool isFile = factsOf(toHandle(probe), facts, report);
    close(probe);
    if (!isFile)
        return TargetIs::notReplaceable;
    report.namedStreams = hasNamedStreams(target);
    return TargetIs::file;
}

Handle openInPlace(const Name& target, InPlace how) noexcept
{
    switch (how)
    {
    case InPlace::create:
        // Through a link to a missing file: never over one that appeared.
        return openWide(target, GENERIC_WRITE, CREATE_NEW);
    case InPlace::asItIs:
    {
        // Only a character device: the null device.
        const Handle device = openWide(target, GENERIC_WRITE, OPEN_EXISTING);
        if (device != noHandle && GetFileType(toHandle(device)) != FILE_TYPE_CHAR)
        {
            close(device);
            return noHandle;
        }
        return device;
    }
    case InPlace::update:
        break;
    }
    return openWide(target, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
}

// The target's creation time passes to the new file here, its attributes when
// the new file replaces it.
Created createNew(const Name& name, const TargetFacts* kept, Handle& handle) noexcept
{
    // Shared with nobody, and hidden, for as long as it is the new file: no
    // scanner, indexer or sync tool can hold it and keep it from its rename.
    // Its permissions are set through this handle when there are some to copy.
    const DWORD access =
        GENERIC_READ | GENERIC_WRITE | DELETE | (kept != nullptr && hasPermissionsToCopy(*kept) ? WRITE_DAC : 0);
    HANDLE created = CreateFileW(wide(name), access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (created != INVALID_HANDLE_VALUE)
    {
        if (kept != nullptr && kept->creationTime != 0)
        {
            const FILETIME creation = toFileTime(kept->creationTime);
            SetFileTime(created, &creation, nullptr, nullptr);
        }
        handle = reinterpret_cast<Handle>(created);
        return Created::yes;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
        return Created::clash;
    return error == ERROR_ACCESS_DENIED ? Created::refused : Created::failed;
}

bool flush(Handle handle, bool asItIs) noexcept
{
    return FlushFileBuffers(toHandle(handle))
           || !flushFailureCounts(asItIs, GetFileType(toHandle(handle)) == FILE_TYPE_DISK);
}

void prepareToReplace(Handle handle, const Name& temporary, bool targetExisted, const TargetFacts& facts) noexcept
{
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributesForNewFile(targetExisted ? facts.attributes : 0);
    if (!SetFileInformationByHandle(toHandle(handle), FileBasicInfo, &basic, sizeof(basic)))
        SetFileAttributesW(wide(temporary), basic.FileAttributes);
}

namespace
{
// One rename through the new file's handle; the system's error, or
// ERROR_SUCCESS.
DWORD renameByHandle(Handle handle, const Name& target, RenameWay way) noexcept
{
    try
    {
        std::vector<unsigned char> information = renameInformation(target, way);
        return SetFileInformationByHandle(toHandle(handle),
                                          way == RenameWay::posixReplace ? fileRenameInfoEx : FileRenameInfo,
                                          information.data(), static_cast<DWORD>(information.size()))
                   ? ERROR_SUCCESS
                   : GetLastError();
    }
    catch (...)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
}
}  // namespace

Renamed renameOver(Handle& handle, const Name& temporary, const Name& target, RenameWay way) noexcept
{
    // One rename, which a kill cannot cut in two: the old file or the new one
    // is there, never neither.
    DWORD error = ERROR_SUCCESS;
    if (way != RenameWay::byName && handle != noHandle)
    {
        error = renameByHandle(handle, target, way);
    }
    else
    {
        // By name: the new file's handle would keep it from being renamed.
        if (handle != noHandle)
            close(std::exchange(handle, noHandle));
        if (!MoveFileExW(wide(temporary), wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            error = GetLastError();
    }
    if (error == ERROR_SUCCESS)
        return Renamed::yes;
    switch (renameError(way, error))
    {
    case RenameError::unsupported:
        return Renamed::unsupported;
    case RenameError::failed:
        return Renamed::no;
    case RenameError::busy:
        break;
    }
    // Refused for good when the target is read-only or a folder.
    const DWORD attributes = GetFileAttributesW(wide(target));
    if (attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return Renamed::no;
    return Renamed::busy;
}

Removed remove(const Name& name) noexcept
{
    if (DeleteFileW(wide(name)))
        return Removed::yes;
    return removalBusy(GetLastError()) ? Removed::busy : Removed::no;
}

Removed closeAndRemove(Handle handle, const Name& name) noexcept
{
    // Marked for deletion through its own handle, it goes when closed.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    const bool marked = SetFileInformationByHandle(toHandle(handle), FileDispositionInfo, &disposition,
                                                   sizeof(disposition))
                        != 0;
    close(handle);
    return marked ? Removed::yes : remove(name);
}

void forEachEntry(const Name& folder, NameView prefix, VisitEntry visit, void* context) noexcept
{
    try
    {
        Name pattern = folder;
        pattern += prefix;
        pattern += u'*';
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileW(wide(pattern), &entry);
        if (search == INVALID_HANDLE_VALUE)
            return;
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        do
        {
            const NameView name(reinterpret_cast<const char16_t*>(entry.cFileName));
            // FILETIME counts 100 ns.
            const auto old = static_cast<std::int64_t>(toNumber(now) - toNumber(entry.ftLastWriteTime)) / 10'000'000;
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && name.substr(0, prefix.size()) == prefix)
                visit(context, name, old);
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    catch (...)
    {
    }
}

}  // namespace velmo::platform::native
