// The terms platform/file-access.h and the system calls under it
// (platform/file-access-native.h) share: a file's handle and how it is closed,
// its name for the system, what a replaced file passes on, and its stamp.
// Types only: no call of the system or of the layer's other files.
#pragma once

#include "platform/file-decisions.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmo::platform
{

// What tells that a file changed: its size and its last modification time.
struct FileStamp
{
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};

// A handle that closes itself: owned by one object at a time, closed by
// Closer (a function object taking the handle, noexcept) when destroyed or
// reset. none is the value that holds nothing.
template <typename Handle, typename Closer, Handle none>
class UniqueHandle
{
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle owned) noexcept : handle(owned) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    bool isOpen() const noexcept { return handle != none; }
    Handle get() const noexcept { return handle; }
    // Gives the handle up without closing it.
    Handle release() noexcept { return std::exchange(handle, none); }
    // Closes the handle held, if any, and holds owned.
    void reset(Handle owned = none) noexcept
    {
        const Handle old = std::exchange(handle, owned);
        if (old != none)
            Closer{}(old);
    }

private:
    Handle handle = none;
};

// The platform's own terms.
namespace native
{
// A Windows HANDLE or a file descriptor; noHandle when none is open.
using Handle = std::intptr_t;
inline constexpr Handle noHandle = -1;

// Closes a handle, ignoring what the system answers (platform/file-access.cpp).
struct Closer
{
    void operator()(Handle handle) const noexcept;
};
using File = UniqueHandle<Handle, Closer, noHandle>;

#if defined(_WIN32)
// A name for the wide file API: UTF-16.
using Name = std::u16string;
// What the new file takes over from the file it replaces: its attributes, its
// creation time (a FILETIME) and, where the new file would not inherit the
// same from the folder, its permissions: a self-relative security descriptor
// that holds the DACL alone (empty when there is nothing to copy).
struct TargetFacts
{
    std::uint32_t attributes = 0;
    std::uint64_t creationTime = 0;
    std::vector<unsigned char> permissions;
};
#else
// A name for the file system: UTF-8.
using Name = std::string;
// What the new file takes over from the file it replaces: the permission bits
// and, where the user may give them, the owner and group.
struct TargetFacts
{
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};
#endif
// What keeps a file open for reading from changing meanwhile (file-decisions.h).
using velmo::platform::Guard;
}  // namespace native

}  // namespace velmo::platform
