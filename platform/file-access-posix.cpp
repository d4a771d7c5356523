// The system calls under the file layer (file-access-native.h) through POSIX
// descriptors; names in UTF-8. Each call wrapped once; what the answers mean
// is decided in the layer's pure rules, not here.
#include "file-access-native.h"  // private to this folder

#include "boundary/utf8.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace velmo::platform::native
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

// The null device, the one device a file may be: /dev/null (1, 3).
bool isNullDevice(const struct stat& status)
{
    return S_ISCHR(status.st_mode) && major(status.st_rdev) == 1 && minor(status.st_rdev) == 3;
}

// While alive, a file size limit met by this thread makes its call fail
// (EFBIG) instead of ending the process with SIGXFSZ: the signal is blocked,
// and one it raised meanwhile consumed. One that was pending before stays.
class FileSizeSignalHeld
{
public:
    FileSizeSignalHeld() noexcept
    {
        sigemptyset(&signal);
        sigaddset(&signal, SIGXFSZ);
        held = ::pthread_sigmask(SIG_BLOCK, &signal, &previous) == 0;
        sigset_t pending;
        pendingBefore = held && ::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
    }
    ~FileSizeSignalHeld()
    {
        if (!held)
            return;
        sigset_t pending;
        if (!pendingBefore && ::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1)
        {
            const timespec noWait{0, 0};
            while (::sigtimedwait(&signal, nullptr, &noWait) < 0 && errno == EINTR)
            {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t signal;
    sigset_t previous;
    bool held = false;
    bool pendingBefore = false;
};

// The name a link that names no file leads to, through every link on the way:
// the missing file itself, made there by a save as any missing file is. Empty
// for a link that cannot be read or a chain of more than 40 links (a loop).
std::string missingFileOfLink(std::string link)
{
    std::vector<char> named(PATH_MAX);
    for (int hop = 0; hop < 40; ++hop)
    {
        const ssize_t length = ::readlink(link.c_str(), named.data(), named.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= named.size())
            return {};
        std::string next(named.data(), static_cast<std::size_t>(length));
        // A relative link names its file from the link's folder.
        const std::size_t slash = link.rfind('/');
        if (next.front() != '/' && slash != std::string::npos)
            next.insert(0, link, 0, slash + 1);
        struct stat status;
        if (::lstat(next.c_str(), &status) != 0)
            return errno == ENOENT ? next : std::string();
        if (!S_ISLNK(status.st_mode))
            return {};
        link = std::move(next);
    }
    return {};
}

// True when this process may give a file this group.
bool mayGiveGroup(gid_t group)
{
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// True when the file has extended attributes (an ACL among them) that a new
// file would not have; the security label the system gives every new file
// does not count.
bool hasExtendedAttributes(const char* name)
{
    const ssize_t size = ::listxattr(name, nullptr, 0);
    if (size <= 0)
        return false;
    std::vector<char> names(static_cast<std::size_t>(size) + 1);
    const ssize_t got = ::listxattr(name, names.data(), names.size());
    if (got < 0)
        return true;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);)
    {
        const std::string_view attribute(names.data() + at);
        if (attribute != "security.selinux")
            return true;
        at += attribute.size() + 1;
    }
    return false;
}
}  // namespace

// Real UTF-8 for the file system: a surrogate pair becomes one four-byte
// sequence; a lone surrogate keeps its three-byte form (no such name exists).
NameIs systemName(std::u16string_view path, Name& name)
{
    name = gmpi::utf16ToUtf8JoiningPairs(path);
    return NameIs::file;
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

// The null device is told by the file's kind, whatever its name.
Handle openForReading(const Name& name, bool, bool& knownSize, Guard& guard) noexcept
{
    // A pipe opens at once without a writer, and is then refused.
    const int fd = openRetrying(name.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0)
        return noHandle;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || isNullDevice(status)) || !blockAgain(fd))
    {
        ::close(fd);
        return noHandle;
    }
    knownSize = S_ISREG(status.st_mode);
    guard = Guard::none;
    return fd;
}

std::int64_t millisecondsSince(const FileStamp& stamp) noexcept
{
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
        return 0;
    const std::int64_t nanoseconds = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return (nanoseconds - stamp.modified) / 1'000'000;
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
    const FileSizeSignalHeld signalHeld;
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
    const FileSizeSignalHeld signalHeld;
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
    const FileSizeSignalHeld signalHeld;
    int result;
    do
        result = ::ftruncate(static_cast<int>(handle), static_cast<off_t>(size));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

TargetIs inspectTarget(Name& target, bool, TargetFacts& facts, TargetReport& report)
{
    struct stat status;
    if (::lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
    {
        const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(target.c_str(), nullptr), &std::free);
        if (resolved == nullptr)
        {
            // A link to a file not there yet: the file is made where it leads,
            // by a new file renamed into place, and the link stays a link.
            std::string missing = missingFileOfLink(target);
            if (missing.empty())
                return TargetIs::notReplaceable;
            target = std::move(missing);
            return TargetIs::missing;
        }
        target = resolved.get();
    }
    if (::stat(target.c_str(), &status) != 0)
        return TargetIs::missing;
    if (isNullDevice(status))
        return TargetIs::writtenAsItIs;
    if (!S_ISREG(status.st_mode) || ::access(target.c_str(), W_OK) != 0)
        return TargetIs::notReplaceable;
    facts.mode = static_cast<std::uint32_t>(status.st_mode & 07777);
    facts.owner = static_cast<std::uint32_t>(status.st_uid);
    facts.group = static_cast<std::uint32_t>(status.st_gid);
    // What a new file would lose: its other names, its owner, a group its
    // saver cannot give, its ACL and extended attributes.
    report.links = static_cast<std::uint32_t>(status.st_nlink);
    report.otherOwner = !(::geteuid() == 0 || (status.st_uid == ::geteuid() && mayGiveGroup(status.st_gid)));
    report.extendedAttributes = hasExtendedAttributes(target.c_str());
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
        // Only the null device, looked at again once open (not a pipe, which
        // refuses at once without a reader, ENXIO).
        const int fd = openRetrying(target.c_str(), O_WRONLY | O_NONBLOCK, 0);
        struct stat status;
        if (fd >= 0 && (::fstat(fd, &status) != 0 || !isNullDevice(status) || !blockAgain(fd)))
        {
            ::close(fd);
            return noHandle;
        }
        return fd;
    }
    case InPlace::create:
        break;
    }
    return openRetrying(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
}

Created createNew(const Name& name, const TargetFacts* kept, Handle& handle) noexcept
{
    const int fd = openRetrying(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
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

// The permission bits and owner came with createNew; an ACL keeps the file in
// place (inspectTarget).
bool hasPermissionsToCopy(const TargetFacts&) noexcept
{
    return false;
}

bool copyPermissions(Handle, const TargetFacts&) noexcept
{
    return true;
}

bool flush(Handle handle, bool asItIs) noexcept
{
    // A device or pipe written as it is may refuse to flush (EINVAL, EROFS).
    return ::fsync(static_cast<int>(handle)) == 0 || (asItIs && (errno == EINVAL || errno == EROFS));
}

void prepareToReplace(Handle, const Name&, bool, const TargetFacts&) noexcept
{
}

// An open file never keeps the rename from replacing it: nothing is held.
Renamed renameOver(Handle&, const Name& temporary, const Name& target, RenameWay) noexcept
{
    // The new file has the target's owner and permission bits since it was made.
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return Renamed::no;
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
    return Renamed::yes;
}

Removed remove(const Name& name) noexcept
{
    return ::unlink(name.c_str()) == 0 ? Removed::yes : Removed::no;
}

Removed closeAndRemove(Handle handle, const Name& name) noexcept
{
    const Removed removed = remove(name);
    close(handle);
    return removed;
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

}  // namespace velmo::platform::native
