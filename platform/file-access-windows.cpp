// Files through the wide Windows file API; paths in UTF-16.
#include "platform/file-access.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <new>
#include <utility>

namespace velmo_platform
{
namespace
{
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

// At most this many bytes go to one ReadFile / WriteFile call.
constexpr std::size_t largestTransfer = 1u << 30;

FileStep armedFault = FileStep::none;

// True (once) when a test armed a failure of this step.
bool faultAt(FileStep step) noexcept
{
    if (armedFault != step)
        return false;
    armedFault = FileStep::none;
    return true;
}

HANDLE toHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

const wchar_t* wide(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

bool isUsablePath(std::u16string_view path)
{
    return !path.empty() && path.find(u'\0') == std::u16string_view::npos;
}

// A folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS, so a folder
// opens as nothing.
std::intptr_t openWide(const std::u16string& path, DWORD access, DWORD disposition, DWORD flags = 0) noexcept
{
    HANDLE handle = CreateFileW(wide(path), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

void closeHandle(std::intptr_t& handle) noexcept
{
    if (handle != -1)
        CloseHandle(toHandle(std::exchange(handle, -1)));
}

// 64 bits that differ between calls, processes and runs.
std::uint64_t uniqueBits() noexcept
{
    static std::uint64_t counter = 0;
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
                      ^ (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32)
                      ^ (++counter * 0x9E3779B97F4A7C15ull);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The folder part of a path, with its trailing separator; empty for a name in
// the current folder. "C:name" keeps its drive.
std::u16string_view folderOf(std::u16string_view path)
{
    const std::size_t separator = path.find_last_of(u"\\/:");
    return separator == std::u16string_view::npos ? std::u16string_view() : path.substr(0, separator + 1);
}

// The file a symbolic link (or other name surrogate) leads to; empty when it
// cannot be told.
std::u16string finalPathOf(const std::u16string& path)
{
    HANDLE handle = CreateFileW(wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    std::u16string finalPath(MAX_PATH, u'\0');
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
bool copyInPlace(const std::u16string& from, const std::u16string& to) noexcept
{
    constexpr DWORD blockBytes = 1u << 20;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[blockBytes]);
    if (!buffer)
        return false;
    std::intptr_t source = openWide(from, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    std::intptr_t target = openWide(to, GENERIC_WRITE, TRUNCATE_EXISTING);
    bool whole = source != -1 && target != -1;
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
    closeHandle(source);
    if (target != -1)
        whole = CloseHandle(toHandle(std::exchange(target, -1))) && whole;
    return whole;
}
}  // namespace

void failNextFileStep(FileStep step) noexcept
{
    armedFault = step;
}

// ReadableFile

ReadableFile ReadableFile::open(std::u16string_view path) noexcept
{
    ReadableFile file;
    if (!isUsablePath(path))
        return file;
    try
    {
        file.handle = openWide(std::u16string(path), GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    }
    catch (...)
    {
        return file;
    }
    if (file.isOpen())
        file.knownSize = GetFileType(toHandle(file.handle)) == FILE_TYPE_DISK;
    return file;
}

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : handle(std::exchange(other.handle, noHandle)), knownSize(other.knownSize)
{
}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept
{
    if (this != &other)
    {
        closeHandle(handle);
        handle = std::exchange(other.handle, noHandle);
        knownSize = other.knownSize;
    }
    return *this;
}

ReadableFile::~ReadableFile()
{
    closeHandle(handle);
}

std::uint64_t ReadableFile::size() const noexcept
{
    LARGE_INTEGER size;
    if (!isOpen() || !knownSize || !GetFileSizeEx(toHandle(handle), &size) || size.QuadPart <= 0)
        return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::ptrdiff_t ReadableFile::read(char* buffer, std::size_t size) noexcept
{
    if (!isOpen() || faultAt(FileStep::read))
        return -1;
    if (size == 0)
        return 0;
    DWORD got = 0;
    if (!ReadFile(toHandle(handle), buffer, static_cast<DWORD>(std::min(size, largestTransfer)), &got, nullptr))
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;  // a pipe's writer has closed: its end
    return static_cast<std::ptrdiff_t>(got);
}

// FileReplacement

FileReplacement FileReplacement::begin(std::u16string_view path) noexcept
{
    FileReplacement replacement;
    if (!isUsablePath(path))
        return replacement;
    try
    {
        std::u16string target(path);
        DWORD attributes = GetFileAttributesW(wide(target));
        // A link stays a link: the file it names takes the new content.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        {
            std::u16string resolved = finalPathOf(target);
            if (resolved.empty())
            {
                replacement.handle = openWide(target, GENERIC_WRITE, CREATE_ALWAYS);
                replacement.inPlace = true;
                return replacement;
            }
            target = std::move(resolved);
            attributes = GetFileAttributesW(wide(target));
        }

        const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
        if (exists)
        {
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attributes & FILE_ATTRIBUTE_READONLY) != 0)
                return replacement;
            // A file the user may not write is not replaced.
            std::intptr_t probe = openWide(target, GENERIC_WRITE, OPEN_EXISTING);
            if (probe == -1)
                return replacement;
            const bool isFile = GetFileType(toHandle(probe)) == FILE_TYPE_DISK;
            closeHandle(probe);
            if (!isFile)
            {
                // A device cannot be replaced; it is written as it is.
                replacement.handle = openWide(target, GENERIC_WRITE, OPEN_EXISTING);
                replacement.inPlace = true;
                return replacement;
            }
        }

        std::u16string temporary;
        std::intptr_t handle = -1;
        DWORD error = 0;
        for (int attempt = 0; attempt < 8 && handle == -1; ++attempt)
        {
            const std::uint64_t bits = uniqueBits();
            static constexpr char16_t hex[] = u"0123456789abcdef";
            temporary.assign(folderOf(target));
            temporary += u".velmo-save-";
            for (int shift = 60; shift >= 0; shift -= 4)
                temporary += hex[(bits >> shift) & 0xF];
            temporary += u".tmp";
            if (faultAt(FileStep::create))
            {
                error = ERROR_WRITE_FAULT;
                break;
            }
            // Not shared for writing: nobody else puts bytes into it.
            HANDLE created = CreateFileW(wide(temporary), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
            error = created == INVALID_HANDLE_VALUE ? GetLastError() : 0;
            if (created != INVALID_HANDLE_VALUE)
                handle = reinterpret_cast<std::intptr_t>(created);
            else if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                break;
        }
        if (handle == -1)
        {
            // The folder takes no new file, but the file itself may be written.
            if (exists && error == ERROR_ACCESS_DENIED)
            {
                replacement.handle = openWide(target, GENERIC_WRITE, TRUNCATE_EXISTING);
                replacement.inPlace = true;
            }
            return replacement;
        }
        replacement.handle = handle;
        replacement.targetWide = std::move(target);
        replacement.temporaryWide = std::move(temporary);
        replacement.targetExisted = exists;
        replacement.targetAttributes = exists ? attributes : 0;
        return replacement;
    }
    catch (...)
    {
        replacement.abandon();
        return FileReplacement();
    }
}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : handle(std::exchange(other.handle, noHandle)),
      inPlace(other.inPlace),
      failed(other.failed),
      targetNarrow(std::move(other.targetNarrow)),
      temporaryNarrow(std::move(other.temporaryNarrow)),
      targetWide(std::move(other.targetWide)),
      temporaryWide(std::move(other.temporaryWide)),
      targetExisted(other.targetExisted),
      targetAttributes(other.targetAttributes)
{
    other.temporaryNarrow.clear();
    other.temporaryWide.clear();
}

FileReplacement& FileReplacement::operator=(FileReplacement&& other) noexcept
{
    if (this != &other)
    {
        abandon();
        handle = std::exchange(other.handle, noHandle);
        inPlace = other.inPlace;
        failed = other.failed;
        targetNarrow = std::move(other.targetNarrow);
        temporaryNarrow = std::move(other.temporaryNarrow);
        other.temporaryNarrow.clear();
        targetWide = std::move(other.targetWide);
        temporaryWide = std::move(other.temporaryWide);
        other.temporaryWide.clear();
        targetExisted = other.targetExisted;
        targetAttributes = other.targetAttributes;
    }
    return *this;
}

FileReplacement::~FileReplacement()
{
    abandon();
}

void FileReplacement::abandon() noexcept
{
    closeHandle(handle);
    if (!temporaryWide.empty())
    {
        DeleteFileW(wide(temporaryWide));
        temporaryWide.clear();
    }
    failed = true;
}

bool FileReplacement::write(const char* data, std::size_t size) noexcept
{
    if (!isOpen() || failed)
        return false;
    if (faultAt(FileStep::write))
    {
        // As a disk that fills up part-way: some bytes land, then the write fails.
        DWORD put = 0;
        if (size > 1)
            WriteFile(toHandle(handle), data, static_cast<DWORD>(std::min(size / 2, largestTransfer)), &put, nullptr);
        abandon();
        return false;
    }
    while (size > 0)
    {
        DWORD put = 0;
        if (!WriteFile(toHandle(handle), data, static_cast<DWORD>(std::min(size, largestTransfer)), &put, nullptr)
            || put == 0)
        {
            abandon();
            return false;
        }
        data += put;
        size -= put;
    }
    return true;
}

bool FileReplacement::commit() noexcept
{
    if (!isOpen() || failed)
    {
        abandon();
        return false;
    }
    if (faultAt(FileStep::flush))
    {
        abandon();
        return false;
    }
    // A device written in place may not flush; only a file's failure counts.
    if (!FlushFileBuffers(toHandle(handle)) && !(inPlace && GetFileType(toHandle(handle)) != FILE_TYPE_DISK))
    {
        abandon();
        return false;
    }
    const HANDLE closing = toHandle(std::exchange(handle, noHandle));
    if (faultAt(FileStep::close))
    {
        CloseHandle(closing);
        abandon();
        return false;
    }
    if (!CloseHandle(closing))
    {
        abandon();
        return false;
    }
    if (inPlace)
        return true;
    if (faultAt(FileStep::replace))
    {
        abandon();
        return false;
    }
    // ReplaceFileW keeps the old file's attributes, security and streams.
    const bool replaced =
        targetExisted ? ReplaceFileW(wide(targetWide), wide(temporaryWide), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                     nullptr, nullptr) != 0
                      : MoveFileExW(wide(temporaryWide), wide(targetWide), MOVEFILE_WRITE_THROUGH) != 0;
    if (!replaced)
    {
        const DWORD error = GetLastError();
        // Another program holds the old file open without letting it be
        // deleted: it is shared for writing, so it is written in place from
        // the new file, as a file whose folder takes no new file is.
        const bool inUse = targetExisted
                           && (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
                               || error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_ACCESS_DENIED);
        const bool copied = inUse && copyInPlace(temporaryWide, targetWide);
        abandon();
        return copied;
    }
    temporaryWide.clear();
    if (targetExisted)
        SetFileAttributesW(wide(targetWide), targetAttributes);
    return true;
}

}  // namespace velmo_platform
