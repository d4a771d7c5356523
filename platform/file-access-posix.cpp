// Files through POSIX descriptors; names in UTF-8.
#include "file-access-native.h"  // private to this folder

#include "boundary/utf8.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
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

// Opened with O_NONBLOCK, so that a pipe is never waited for: back to
// blocking reads and writes.
bool blockAgain(int fd) noexcept
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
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
    // A pipe opens at once without a writer, and is then refused.
    const int fd = openRetrying(name.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0)
        return noHandle;
    struct stat status;
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode) || S_ISFIFO(status.st_mode)
        || S_ISSOCK(status.st_mode) || !blockAgain(fd))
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

bool stampOf(Handle handle, FileStamp& stamp) noexcept
{
    struct stat status;
    if (::fstat(static_cast<int>(handle), &status) != 0)
        return false;
    stamp.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    stamp.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return true;
}

bool seekTo(Handle handle, std::uint64_t offset) noexcept
{
    return offset <= static_cast<std::uint64_t>(INT64_MAX)
           && ::lseek(static_cast<int>(handle), static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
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

bool reserve(Handle handle, std::uint64_t size) noexcept
{
    if (size == 0)
        return true;
    if (size > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    int error;
    do
        error = ::posix_fallocate(static_cast<int>(handle), 0, static_cast<off_t>(size));
    while (error == EINTR);
    return error == 0;
}

bool truncate(Handle handle, std::uint64_t size) noexcept
{
    if (size > static_cast<std::uint64_t>(INT64_MAX))
        return false;
    int result;
    do
        result = ::ftruncate(static_cast<int>(handle), static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    return result == 0;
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
    switch (how)
    {
    case InPlace::update:
        return openRetrying(target.c_str(), O_RDWR, 0);
    case InPlace::asItIs:
    {
        // A pipe that nothing reads refuses at once (ENXIO) instead of waiting.
        const int fd = openRetrying(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK, 0666);
        if (fd >= 0 && !blockAgain(fd))
        {
            ::close(fd);
            return noHandle;
        }
        return fd;
    }
    case InPlace::create:
        break;
    }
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
        // The owner where the user may give it (EPERM: the new file stays the
        // user's own); then the permission bits, which a change of owner clears
        // of set-user-id and set-group-id.
        const bool ownerKept = ::fchown(fd, static_cast<uid_t>(kept->owner), static_cast<gid_t>(kept->group)) == 0
                               || errno == EPERM;
        if (!ownerKept || ::fchmod(fd, static_cast<mode_t>(kept->mode)) != 0)
        {
            ::close(fd);
            ::unlink(name.c_str());
            return Created::failed;
        }
    }
    handle = fd;
    return Created::yes;
}

bool flush(Handle handle, bool asItIs) noexcept
{
    // A device or pipe written as it is may refuse to flush (EINVAL, EROFS).
    return ::fsync(static_cast<int>(handle)) == 0 || (asItIs && (errno == EINVAL || errno == EROFS));
}

// An open file never keeps the rename from replacing it: nothing is held.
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

bool remove(const Name& name) noexcept
{
    return ::unlink(name.c_str()) == 0;
}

void forEachEntry(const Name& folder, NameView prefix, VisitEntry visit, void* context) noexcept
{
    const int folderFd = openRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (folderFd < 0)
        return;
    DIR* const entries = ::fdopendir(folderFd);
    if (entries == nullptr)
    {
        ::close(folderFd);
        return;
    }
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    while (const dirent* entry = ::readdir(entries))
    {
        const NameView name(entry->d_name);
        struct stat status;
        if (name.substr(0, prefix.size()) != prefix
            || ::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        visit(context, name, now - static_cast<std::int64_t>(status.st_mtim.tv_sec));
    }
    ::closedir(entries);
}

}  // namespace velmo_platform::native
