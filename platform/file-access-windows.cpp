// Files through the wide Windows file API; names in UTF-16.
#include "file-access-native.h"  // private to this folder

#include "platform/file-access.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <utility>

namespace velmo::platform::native
{
namespace
{
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");
static_assert(sizeof(DWORD) == sizeof(TargetFacts::attributes), "TargetFacts holds a file's attributes");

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

// A folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS, so a folder
// opens as nothing.
Handle openWide(const Name& path, DWORD access, DWORD disposition, DWORD flags = 0,
                DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE) noexcept
{
    HANDLE handle =
        CreateFileW(wide(path), access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    return handle == INVALID_HANDLE_VALUE ? noHandle : reinterpret_cast<Handle>(handle);
}

// The attribute bits a file passes on to the new file that replaces it; the
// others (read-only aside, which is never replaced) belong to the file itself
// or to a sync tool (placeholders, pinned, offline).
constexpr DWORD keptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Errors that tell another program holds a file for now.
bool isBusy(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// The null device by its name; any other device name is refused.
bool deviceAllowed(const Name& name, bool& nullDevice)
{
    const DeviceName device = windowsDeviceName(name);
    nullDevice = device == DeviceName::nullDevice;
    return device != DeviceName::other;
}

// The file a symbolic link (or other name surrogate) leads to; empty when it
// cannot be told.
Name finalPathOf(const Name& path)
{
    HANDLE handle = CreateFileW(wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    Name finalPath(MAX_PATH, u'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, reinterpret_cast<wchar_t*>(finalPath.data()),
                                             static_cast<DWORD>(finalPath.size()), FILE_NAME_NORMALIZED);
    if (length >= finalPath.size())
    {
        finalPath.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, reinterpret_cast<wchar_t*>(finalPath.data()),
                                           static_cast<DWORD>(finalPath.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(handle);
    if (length == 0 || length >= finalPath.size())
        return {};
    finalPath.resize(length);
    return finalPath;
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

Name toName(std::u16string_view path)
{
    return Name(path);
}

Name forSystem(Name name)
{
    if (name.size() < MAX_PATH || name.rfind(u"\\\\", 0) == 0)
        return name;
    Name full(name.size() + MAX_PATH, u'\0');
    const auto fullPath = [&] {
        return GetFullPathNameW(wide(name), static_cast<DWORD>(full.size()), reinterpret_cast<wchar_t*>(full.data()),
                                nullptr);
    };
    DWORD length = fullPath();
    if (length >= full.size())
    {
        full.resize(length + 1);
        length = fullPath();
    }
    if (length == 0 || length >= full.size())
        return name;
    full.resize(length);
    return extendedLengthPath(full);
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

Handle openForReading(const Name& name, bool& knownSize, Guard& guard) noexcept
{
    bool nullDevice = false;
    if (!deviceAllowed(name, nullDevice))
        return noHandle;
    // Nobody may write it meanwhile; unless another program holds it for
    // writing already.
    guard = Guard::steady;
    Handle handle = openWide(name, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, FILE_SHARE_READ);
    if (handle == noHandle && GetLastError() == ERROR_SHARING_VIOLATION)
    {
        guard = Guard::heldForWriting;
        handle = openWide(name, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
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

bool writtenWithin(const FileStamp& stamp, int seconds) noexcept
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // FILETIME counts 100 ns.
    return static_cast<std::int64_t>(toNumber(now)) - stamp.modified < std::int64_t{seconds} * 10'000'000;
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

TargetIs inspectTarget(Name& target, TargetFacts& facts)
{
    bool nullDevice = false;
    if (!deviceAllowed(target, nullDevice))
        return TargetIs::notReplaceable;
    DWORD attributes = GetFileAttributesW(wide(target));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    {
        Name resolved = finalPathOf(target);
        if (resolved.empty())
            return TargetIs::danglingLink;
        target = std::move(resolved);
        attributes = GetFileAttributesW(wide(target));
    }
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return TargetIs::missing;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return TargetIs::notReplaceable;
    // An 8.3 alias (every one holds a '~') names the file by its long name, so
    // that the rename keeps it.
    const std::size_t lastPart = withLastPart(target, u"").size();
    if (target.find(u'~', lastPart) != Name::npos && !nullDevice)
    {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW(wide(target), &found);
        if (search != INVALID_HANDLE_VALUE)
        {
            FindClose(search);
            target = withLastPart(target, reinterpret_cast<const char16_t*>(found.cFileName));
        }
    }
    // A file the user may not write is not replaced. One another program holds
    // for now, sharing nothing, cannot be looked at: a file, as its attributes
    // say, for the rename to wait for.
    const Handle probe = openWide(target, GENERIC_WRITE | FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    if (probe == noHandle)
    {
        WIN32_FILE_ATTRIBUTE_DATA data;
        if (GetLastError() != ERROR_SHARING_VIOLATION || nullDevice
            || !GetFileAttributesExW(wide(target), GetFileExInfoStandard, &data))
            return TargetIs::notReplaceable;
        facts.attributes = attributes;
        facts.creationTime = toNumber(data.ftCreationTime);
        return TargetIs::file;
    }
    const DWORD type = GetFileType(toHandle(probe));
    const bool isFile = type == FILE_TYPE_DISK;
    FILETIME creation{};
    if (isFile && !GetFileTime(toHandle(probe), &creation, nullptr, nullptr))
        creation = FILETIME{};
    close(probe);
    if (!isFile)
        return nullDevice && type == FILE_TYPE_CHAR ? TargetIs::writtenAsItIs : TargetIs::notReplaceable;
    facts.attributes = attributes;
    facts.creationTime = toNumber(creation);
    // Named streams (a download's zone, a sync tool's data) would not pass to
    // a new file: the file is written in place, as editors do.
    WIN32_FIND_STREAM_DATA stream;
    HANDLE streams = FindFirstStreamW(wide(target), FindStreamInfoStandard, &stream, 0);
    if (streams != INVALID_HANDLE_VALUE)
    {
        bool named = false;
        do
            named = std::wcscmp(stream.cStreamName, L"::$DATA") != 0;
        while (!named && FindNextStreamW(streams, &stream));
        FindClose(streams);
        if (named)
            return TargetIs::keptInPlace;
    }
    return TargetIs::file;
}

Handle openInPlace(const Name& target, InPlace how) noexcept
{
    switch (how)
    {
    case InPlace::create:
        return openWide(target, GENERIC_WRITE, CREATE_ALWAYS);
    case InPlace::asItIs:
        return openWide(target, GENERIC_WRITE, OPEN_EXISTING);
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
    HANDLE created = CreateFileW(wide(name), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_HIDDEN, nullptr);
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
    // A device written as it is may not flush; only a file's failure counts.
    return FlushFileBuffers(toHandle(handle)) || (asItIs && GetFileType(toHandle(handle)) != FILE_TYPE_DISK);
}

void prepareToReplace(Handle handle, const Name& temporary, bool targetExisted, const TargetFacts& facts) noexcept
{
    // FILE_ATTRIBUTE_NORMAL stands alone; 0 would leave the attributes as they are.
    const DWORD kept = targetExisted ? facts.attributes & keptAttributes : 0;
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(toHandle(handle), FileBasicInfo, &basic, sizeof(basic)))
        SetFileAttributesW(wide(temporary), basic.FileAttributes);
}

Renamed renameOver(Handle& handle, const Name& temporary, const Name& target, bool byHandle) noexcept
{
    // One rename, which a kill cannot cut in two: the old file or the new one
    // is there, never neither.
    DWORD error = ERROR_SUCCESS;
    if (byHandle && handle != noHandle)
    {
        // The name follows the structure, null-terminated.
        const std::size_t nameBytes = target.size() * sizeof(wchar_t);
        const std::size_t size = sizeof(FILE_RENAME_INFO) + nameBytes;
        auto* rename = static_cast<FILE_RENAME_INFO*>(HeapAlloc(GetProcessHeap(), 0, size));
        if (rename == nullptr)
            return Renamed::no;
        std::memset(rename, 0, sizeof(FILE_RENAME_INFO));
        rename->ReplaceIfExists = TRUE;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = static_cast<DWORD>(nameBytes);
        std::memcpy(rename->FileName, target.c_str(), nameBytes + sizeof(wchar_t));
        const BOOL renamed =
            SetFileInformationByHandle(toHandle(handle), FileRenameInfo, rename, static_cast<DWORD>(size));
        error = renamed ? ERROR_SUCCESS : GetLastError();
        HeapFree(GetProcessHeap(), 0, rename);
        if (renamed)
            return Renamed::yes;
        if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION
            || error == ERROR_CALL_NOT_IMPLEMENTED)
            return Renamed::unsupported;
    }
    else
    {
        // By name: the new file's handle would keep it from being renamed.
        if (handle != noHandle)
            close(std::exchange(handle, noHandle));
        if (MoveFileExW(wide(temporary), wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return Renamed::yes;
        error = GetLastError();
    }
    if (!isBusy(error))
        return Renamed::no;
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
    return isBusy(GetLastError()) ? Removed::busy : Removed::no;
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
