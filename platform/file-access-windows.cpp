// Files through the wide Windows file API; names in UTF-16.
#include "file-access-native.h"  // private to this folder

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

namespace velmo_platform::native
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
Handle openWide(const Name& path, DWORD access, DWORD disposition, DWORD flags = 0) noexcept
{
    HANDLE handle = CreateFileW(wide(path), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    return handle == INVALID_HANDLE_VALUE ? noHandle : reinterpret_cast<Handle>(handle);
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

// Writes the content of the file from over the file to, which is emptied
// first; both stay where they are. False when any step fails (to may then
// hold part of the content).
bool copyInPlace(const Name& from, const Name& to) noexcept
{
    constexpr DWORD blockBytes = 1u << 20;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[blockBytes]);
    if (!buffer)
        return false;
    Handle source = openWide(from, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    Handle target = openWide(to, GENERIC_WRITE, TRUNCATE_EXISTING);
    bool whole = source != noHandle && target != noHandle;
    while (whole)
    {
        DWORD got = 0;
        if (!ReadFile(toHandle(source), buffer.get(), blockBytes, &got, nullptr))
            whole = false;
        else if (got == 0)
            break;
        DWORD put = 0;
        if (whole && (!WriteFile(toHandle(target), buffer.get(), got, &put, nullptr) || put != got))
            whole = false;
    }
    whole = whole && FlushFileBuffers(toHandle(target));
    if (source != noHandle)
        close(source);
    if (target != noHandle)
        whole = close(target) && whole;
    return whole;
}
}  // namespace

Name toName(std::u16string_view path)
{
    return Name(path);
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

Handle openForReading(const Name& name, bool& knownSize) noexcept
{
    const Handle handle = openWide(name, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    if (handle != noHandle)
        knownSize = GetFileType(toHandle(handle)) == FILE_TYPE_DISK;
    return handle;
}

std::uint64_t sizeOf(Handle handle) noexcept
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(toHandle(handle), &size) || size.QuadPart <= 0)
        return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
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

TargetIs inspectTarget(Name& target, TargetFacts& facts)
{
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
    // A file the user may not write is not replaced.
    const Handle probe = openWide(target, GENERIC_WRITE, OPEN_EXISTING);
    if (probe == noHandle)
        return TargetIs::notReplaceable;
    const bool isFile = GetFileType(toHandle(probe)) == FILE_TYPE_DISK;
    close(probe);
    if (!isFile)
        return TargetIs::writtenAsItIs;
    facts.attributes = attributes;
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
    case InPlace::truncating:
        break;
    }
    return openWide(target, GENERIC_WRITE, TRUNCATE_EXISTING);
}

// The target's attributes pass to the new file when it replaces the target.
Created createNew(const Name& name, const TargetFacts*, Handle& handle) noexcept
{
    // Not shared for writing: nobody else puts bytes into it.
    HANDLE created = CreateFileW(wide(name), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE)
    {
        handle = reinterpret_cast<Handle>(created);
        return Created::yes;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
        return Created::clash;
    return error == ERROR_ACCESS_DENIED ? Created::refused : Created::failed;
}

bool flush(Handle handle, bool inPlace) noexcept
{
    // A device written in place may not flush; only a file's failure counts.
    return FlushFileBuffers(toHandle(handle)) || (inPlace && GetFileType(toHandle(handle)) != FILE_TYPE_DISK);
}

Replaced replace(const Name& temporary, const Name& target, bool targetExisted, const TargetFacts& facts) noexcept
{
    // ReplaceFileW keeps the old file's attributes, security and streams.
    const bool replaced =
        targetExisted
            ? ReplaceFileW(wide(target), wide(temporary), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                  != 0
            : MoveFileExW(wide(temporary), wide(target), MOVEFILE_WRITE_THROUGH) != 0;
    if (replaced)
    {
        if (targetExisted)
            SetFileAttributesW(wide(target), facts.attributes);
        return Replaced::yes;
    }
    const DWORD error = GetLastError();
    // Another program holds the old file open without letting it be deleted:
    // it is shared for writing, so it is written in place from the new file,
    // as a file whose folder takes no new file is.
    const bool inUse = targetExisted
                       && (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
                           || error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_ACCESS_DENIED);
    return inUse && copyInPlace(temporary, target) ? Replaced::copiedInPlace : Replaced::no;
}

void remove(const Name& name) noexcept
{
    DeleteFileW(wide(name));
}

}  // namespace velmo_platform::native
