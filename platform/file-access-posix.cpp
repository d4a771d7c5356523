// Files through POSIX descriptors; paths in UTF-8.
#include "platform/file-access.h"

#include "framework/utf8.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <utility>

namespace velmo_platform
{
namespace
{
FileStep armedFault = FileStep::none;

// True (once) when a test armed a failure of this step.
bool faultAt(FileStep step) noexcept
{
    if (armedFault != step)
        return false;
    armedFault = FileStep::none;
    return true;
}

// Real UTF-8 for the file system: a surrogate pair becomes one four-byte
// sequence; a lone surrogate keeps its three-byte form (no such name exists).
// False for the empty path and one holding U+0000, or when memory runs out.
bool toFileSystemName(std::u16string_view path, std::string& name) noexcept
{
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos)
        return false;
    try
    {
        name = gmpi::utf16ToUtf8JoiningPairs(path);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

int openRetrying(const char* name, int flags, mode_t mode) noexcept
{
    int fd;
    do
        fd = ::open(name, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

void closeDescriptor(std::intptr_t& handle) noexcept
{
    if (handle >= 0)
        ::close(static_cast<int>(std::exchange(handle, -1)));
}

// 64 bits that differ between calls, processes and runs.
std::uint64_t uniqueBits() noexcept
{
    static std::uint64_t counter = 0;
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())
                      ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ull);
    // splitmix64's finaliser.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The folder part of a file system name, with its trailing '/'; empty for a
// name in the current folder.
std::string_view folderOf(std::string_view name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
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
    std::string name;
    if (!toFileSystemName(path, name))
        return file;
    const int fd = openRetrying(name.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return file;
    struct stat status;
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode))
    {
        ::close(fd);
        return file;
    }
    file.handle = fd;
    file.knownSize = S_ISREG(status.st_mode);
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
        closeDescriptor(handle);
        handle = std::exchange(other.handle, noHandle);
        knownSize = other.knownSize;
    }
    return *this;
}

ReadableFile::~ReadableFile()
{
    closeDescriptor(handle);
}

std::uint64_t ReadableFile::size() const noexcept
{
    struct stat status;
    if (!isOpen() || !knownSize || ::fstat(static_cast<int>(handle), &status) != 0 || status.st_size <= 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

std::ptrdiff_t ReadableFile::read(char* buffer, std::size_t size) noexcept
{
    if (!isOpen() || faultAt(FileStep::read))
        return -1;
    if (size == 0)
        return 0;
    ssize_t got;
    do
        got = ::read(static_cast<int>(handle), buffer, std::min<std::size_t>(size, SSIZE_MAX));
    while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : static_cast<std::ptrdiff_t>(got);
}

// FileReplacement

FileReplacement FileReplacement::begin(std::u16string_view path) noexcept
{
    FileReplacement replacement;
    std::string given;
    if (!toFileSystemName(path, given))
        return replacement;
    try
    {
        // A link stays a link: the file it names takes the new content.
        std::string target = given;
        struct stat status;
        if (::lstat(given.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
        {
            char* resolved = ::realpath(given.c_str(), nullptr);
            if (resolved == nullptr)
            {
                // A link that names no file: create that file through the link.
                replacement.handle = openRetrying(given.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                replacement.inPlace = true;
                return replacement;
            }
            target = resolved;
            std::free(resolved);
        }

        const bool exists = ::stat(target.c_str(), &status) == 0;
        if (exists)
        {
            if (S_ISDIR(status.st_mode))
                return replacement;
            if (!S_ISREG(status.st_mode))
            {
                // A device or a pipe cannot be replaced; it is written as it is.
                replacement.handle = openRetrying(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                replacement.inPlace = true;
                return replacement;
            }
            // A file the user may not write is not replaced.
            if (::access(target.c_str(), W_OK) != 0)
                return replacement;
        }

        std::string temporary;
        int fd = -1;
        int error = 0;
        for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
        {
            char name[40];
            const std::uint64_t bits = uniqueBits();
            static constexpr char hex[] = "0123456789abcdef";
            std::size_t n = 0;
            for (const char c : std::string_view(".velmo-save-"))
                name[n++] = c;
            for (int shift = 60; shift >= 0; shift -= 4)
                name[n++] = hex[(bits >> shift) & 0xF];
            for (const char c : std::string_view(".tmp"))
                name[n++] = c;
            temporary.assign(folderOf(target));
            temporary.append(name, n);
            if (faultAt(FileStep::create))
            {
                fd = -1;
                error = EIO;
                break;
            }
            fd = openRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            error = fd < 0 ? errno : 0;
            if (fd < 0 && error != EEXIST)
                break;
        }
        if (fd < 0)
        {
            // The folder takes no new file, but the file itself may be written.
            if (exists && (error == EACCES || error == EPERM))
            {
                replacement.handle = openRetrying(target.c_str(), O_WRONLY | O_TRUNC, 0);
                replacement.inPlace = true;
            }
            return replacement;
        }
        if (exists)
        {
            // The owner only where the user may give it; the permission bits always.
            if (::fchown(fd, status.st_uid, status.st_gid) != 0)
            {
            }
            if (::fchmod(fd, status.st_mode & 07777) != 0)
            {
                ::close(fd);
                ::unlink(temporary.c_str());
                return replacement;
            }
        }
        replacement.handle = fd;
        replacement.targetNarrow = std::move(target);
        replacement.temporaryNarrow = std::move(temporary);
        replacement.targetExisted = exists;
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
    closeDescriptor(handle);
    if (!temporaryNarrow.empty())
    {
        ::unlink(temporaryNarrow.c_str());
        temporaryNarrow.clear();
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
        if (size > 1 && ::write(static_cast<int>(handle), data, size / 2) < 0)
        {
        }
        abandon();
        return false;
    }
    while (size > 0)
    {
        const ssize_t put = ::write(static_cast<int>(handle), data, std::min<std::size_t>(size, SSIZE_MAX));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
        {
            abandon();
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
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
    // A device or pipe written in place may refuse to flush (EINVAL); only a
    // file's failure to flush counts.
    if (::fsync(static_cast<int>(handle)) != 0 && !(inPlace && (errno == EINVAL || errno == EROFS)))
    {
        abandon();
        return false;
    }
    const int fd = static_cast<int>(std::exchange(handle, noHandle));
    if (faultAt(FileStep::close))
    {
        ::close(fd);
        abandon();
        return false;
    }
    if (::close(fd) != 0)
    {
        abandon();
        return false;
    }
    if (inPlace)
        return true;
    if (faultAt(FileStep::replace) || ::rename(temporaryNarrow.c_str(), targetNarrow.c_str()) != 0)
    {
        abandon();
        return false;
    }
    temporaryNarrow.clear();
    // The rename itself reaches the device with the folder.
    const std::string_view folder = folderOf(targetNarrow);
    try
    {
        const std::string folderName = folder.empty() ? std::string(".") : std::string(folder);
        const int folderFd = openRetrying(folderName.c_str(), O_RDONLY | O_DIRECTORY, 0);
        if (folderFd >= 0)
        {
            ::fsync(folderFd);
            ::close(folderFd);
        }
    }
    catch (...)
    {
    }
    return true;
}

}  // namespace velmo_platform
