/*
 * Opens, reads, writes and closes files through the Win32 file API on Windows and through POSIX
 * descriptors elsewhere. Both kinds of open give one integer, with -1 for no file, and SharedFile
 * owns it: a move hands it on, and close() or destruction gives it back to the system. The
 * operations test for -1 first, so after a failed open or a move a read gives 0 and a write gives
 * false. The system's error code is not passed on.
 */
#include "text-file/file-access.h"

#include "framework/utf8.h"

#include <algorithm>
#include <string>
#include <utility>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmo_text_file
{
namespace
{
// The system calls take the path up to its first U+0000, so a name with one inside would open a
// different, shorter name.
bool isUsablePath(std::u16string_view path)
{
    return !path.empty() && path.find(u'\0') == std::u16string_view::npos;
}

#if defined(_WIN32)

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

// At most this many bytes go to one ReadFile / WriteFile call.
constexpr std::size_t largestTransfer = 1u << 30;

HANDLE toHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t openWide(std::u16string_view path, DWORD access, DWORD disposition)
{
    if (!isUsablePath(path))
        return -1;
    // A view need not end in a terminator, which CreateFileW requires; the copy must live until
    // the call returns.
    const std::u16string terminated(path);
    // A folder cannot be opened without FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(terminated.c_str()), access,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

#else

// Real UTF-8 for the file system: a surrogate pair becomes one four-byte
// sequence; a lone surrogate keeps its three-byte form (no such name exists).
std::string toFileSystemName(std::u16string_view path)
{
    std::string name;
    name.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i)
    {
        std::uint32_t c = path[i];
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The increment consumes the
        // second half, which would otherwise be encoded again.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<std::uint32_t>(path[++i]) - 0xDC00);
        gmpi::appendUtf8(name, c);
    }
    return name;
}

// Descriptors are not advisory-locked, so other processes share the file.
std::intptr_t openUtf8(std::u16string_view path, int flags)
{
    if (!isUsablePath(path))
        return -1;
    const std::string name = toFileSystemName(path);
    int fd;
    // A signal can interrupt the open, which is no failure, so it is tried again. O_CLOEXEC keeps
    // the descriptor from programs this process starts; 0666 matters only for a new file and is
    // reduced by the umask.
    do
        fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat status;
    // Opening a folder for reading succeeds on POSIX, so it is refused here. Asking the
    // descriptor, not the path, tests the very file that was opened.
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode))
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

#endif
}  // namespace

SharedFile SharedFile::openForReading(std::u16string_view path)
{
#if defined(_WIN32)
    return SharedFile(openWide(path, GENERIC_READ, OPEN_EXISTING));
#else
    return SharedFile(openUtf8(path, O_RDONLY));
#endif
}

SharedFile SharedFile::createForWriting(std::u16string_view path)
{
#if defined(_WIN32)
    return SharedFile(openWide(path, GENERIC_WRITE, CREATE_ALWAYS));
#else
    return SharedFile(openUtf8(path, O_WRONLY | O_CREAT | O_TRUNC));
#endif
}

SharedFile::SharedFile(SharedFile&& other) noexcept : handle(std::exchange(other.handle, noHandle))
{
}

SharedFile& SharedFile::operator=(SharedFile&& other) noexcept
{
    // Without this test a move onto itself would close the file and lose the handle.
    if (this != &other)
    {
        close();
        handle = std::exchange(other.handle, noHandle);
    }
    return *this;
}

SharedFile::~SharedFile()
{
    // The result is dropped here; a caller that needs to know whether closing failed must call
    // close() itself.
    close();
}

std::uint64_t SharedFile::currentSize() const
{
    if (!isOpen())
        return 0;
#if defined(_WIN32)
    LARGE_INTEGER size;
    return GetFileSizeEx(toHandle(handle), &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
#else
    struct stat status;
    return ::fstat(static_cast<int>(handle), &status) == 0 && status.st_size > 0
               ? static_cast<std::uint64_t>(status.st_size)
               : 0;
#endif
}

std::size_t SharedFile::read(char* buffer, std::size_t size)
{
    if (!isOpen() || size == 0)
        return 0;
#if defined(_WIN32)
    DWORD got = 0;
    // A DWORD cannot hold every size_t, so one call asks for at most 1 GiB. Fewer bytes than
    // requested therefore do not mean the end of the file.
    if (!ReadFile(toHandle(handle), buffer, static_cast<DWORD>(std::min(size, largestTransfer)), &got, nullptr))
        return 0;
    return got;
#else
    ssize_t got;
    do
        got = ::read(static_cast<int>(handle), buffer, size);
    while (got < 0 && errno == EINTR);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
#endif
}

bool SharedFile::write(const char* data, std::size_t size)
{
    if (!isOpen())
        return false;
    // One call may take only part of the data, so the loop goes on from where it stopped. Bytes
    // written before a failure stay in the file.
    while (size > 0)
    {
#if defined(_WIN32)
        DWORD put = 0;
        if (!WriteFile(toHandle(handle), data, static_cast<DWORD>(std::min(size, largestTransfer)), &put, nullptr) ||
            put == 0)
            return false;
#else
        const ssize_t put = ::write(static_cast<int>(handle), data, size);
        if (put < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too, or the loop might never end.
        if (put <= 0)
            return false;
#endif
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool SharedFile::close()
{
    if (!isOpen())
        return true;
    // The handle is forgotten before closing, even if that fails: a second close could hit a
    // descriptor the system has since given to another file.
    const std::intptr_t closing = std::exchange(handle, noHandle);
#if defined(_WIN32)
    return CloseHandle(toHandle(closing)) != 0;
#else
    return ::close(static_cast<int>(closing)) == 0;
#endif
}

}  // namespace velmo_text_file
