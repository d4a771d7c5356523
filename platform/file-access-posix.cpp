// Files through POSIX descriptors; names in UTF-8.
#include "file-access-native.h"  // private to this folder

#include "boundary/utf8.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <memory>

namespace velmo_platform::native
{
static_assert(sizeof(mode_t) <= sizeof(TargetFacts::mode) && sizeof(uid_t) <= sizeof(TargetFacts::owner)
                  && sizeof(gid_t) <= sizeof(TargetFacts::group),
              "TargetFacts holds a file's mode, owner and group");

namespace
{
int openRetrying(const char* name, int flags, mode_t mode) noexcept
{
    int fd;
    do
        fd = ::open(name, flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}
}  // namespace

// Real UTF-8 for the file system: a surrogate pair becomes one four-byte
// sequence; a lone surrogate keeps its three-byte form (no such name exists).
Name toName(std::u16string_view path)
{
    return gmpi::utf16ToUtf8JoiningPairs(path);
}

NameView folderOf(NameView name) noexcept
{
    const std::size_t slash = name.rfind('/');
    return slash == NameView::npos ? NameView() : name.substr(0, slash + 1);
}

std::uint64_t processId() noexcept
{
    return static_cast<std::uint64_t>(::getpid());
}

bool close(Handle handle) noexcept
{
    return ::close(static_cast<int>(handle)) == 0;
}

Handle openForReading(const Name& name, bool& knownSize) noexcept
{
    const int fd = openRetrying(name.c_str(), O_RDONLY, 0);
    if (fd < 0)
        return noHandle;
    struct stat status;
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode))
    {
        ::close(fd);
        return noHandle;
    }
    knownSize = S_ISREG(status.st_mode);
    return fd;
}

std::uint64_t sizeOf(Handle handle) noexcept
{
    struct stat status;
    if (::fstat(static_cast<int>(handle), &status) != 0 || status.st_size <= 0)
        return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

std::ptrdiff_t readSome(Handle handle, char* buffer, std::size_t size) noexcept
{
    ssize_t got;
    do
        got = ::read(static_cast<int>(handle), buffer, std::min<std::size_t>(size, SSIZE_MAX));
    while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : static_cast<std::ptrdiff_t>(got);
}

std::ptrdiff_t writeSome(Handle handle, const char* data, std::size_t size) noexcept
{
    ssize_t put;
    do
        put = ::write(static_cast<int>(handle), data, std::min<std::size_t>(size, SSIZE_MAX));
    while (put < 0 && errno == EINTR);
    return put < 0 ? -1 : static_cast<std::ptrdiff_t>(put);
}

TargetIs inspectTarget(Name& target, TargetFacts& facts)
{
    struct stat status;
    if (::lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
    {
        const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(target.c_str(), nullptr), &std::free);
        if (resolved == nullptr)
            return TargetIs::danglingLink;
        target = resolved.get();
    }
    if (::stat(target.c_str(), &status) != 0)
        return TargetIs::missing;
    if (S_ISDIR(status.st_mode))
        return TargetIs::notReplaceable;
    if (!S_ISREG(status.st_mode))
        return TargetIs::writtenAsItIs;
    if (::access(target.c_str(), W_OK) != 0)
        return TargetIs::notReplaceable;
    facts.mode = static_cast<std::uint32_t>(status.st_mode & 07777);
    facts.owner = static_cast<std::uint32_t>(status.st_uid);
    facts.group = static_cast<std::uint32_t>(status.st_gid);
    return TargetIs::file;
}

Handle openInPlace(const Name& target, InPlace how) noexcept
{
    if (how == InPlace::truncating)
        return openRetrying(target.c_str(), O_WRONLY | O_TRUNC, 0);
    // A device or a pipe is opened as a missing file would be made.
    return openRetrying(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
}

Created createNew(const Name& name, const TargetFacts* kept, Handle& handle) noexcept
{
    const int fd = openRetrying(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0)
    {
        const int error = errno;
        if (error == EEXIST)
            return Created::clash;
        return error == EACCES || error == EPERM ? Created::refused : Created::failed;
    }
    if (kept != nullptr)
    {
        // The owner only where the user may give it; the permission bits always.
        if (::fchown(fd, static_cast<uid_t>(kept->owner), static_cast<gid_t>(kept->group)) != 0)
        {
        }
        if (::fchmod(fd, static_cast<mode_t>(kept->mode)) != 0)
        {
            ::close(fd);
            ::unlink(name.c_str());
            return Created::failed;
        }
    }
    handle = fd;
    return Created::yes;
}

bool flush(Handle handle, bool inPlace) noexcept
{
    // A device or pipe written in place may refuse to flush (EINVAL, EROFS).
    return ::fsync(static_cast<int>(handle)) == 0 || (inPlace && (errno == EINVAL || errno == EROFS));
}

Replaced replace(const Name& temporary, const Name& target, bool, const TargetFacts&) noexcept
{
    // The new file has the target's owner and permission bits since it was made.
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return Replaced::no;
    // The rename itself reaches the device with the folder.
    try
    {
        const NameView folder = folderOf(target);
        const Name folderName = folder.empty() ? Name(".") : Name(folder);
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
    return Replaced::yes;
}

void remove(const Name& name) noexcept
{
    ::unlink(name.c_str());
}

}  // namespace velmo_platform::native
