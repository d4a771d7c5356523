// Windows' rules for path names, as functions of the name and of what the
// system answered about it, so that they run (and are tested) on every
// platform: which names the system takes for devices, which lie in the device
// namespace, the extended-length form a long name needs, and a long name put in
// place of an 8.3 alias. Makes no system call and knows nothing of files,
// saves or loads (platform/file-access-windows.cpp asks the system and
// passes its answers here).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmo::platform
{

// What a path names for the running Windows.
enum class WindowsPathKind
{
    file,        // a file (or folder) of a file system
    nullDevice,  // NUL, \\.\NUL
    device,      // any other device: never opened
};

struct WindowsPath
{
    WindowsPathKind kind = WindowsPathKind::device;
    // The name to open: the full name, in its extended-length form where it
    // or the new file beside it is too long (see extendedLengthPath); a name
    // given in \\?\ or \\.\ form as it was given.
    std::u16string name;
};

// True when path begins with \\?\ or \\.\ (either separator): it is not made
// full, and the system does not take its last part for a device name.
bool hasNamespacePrefix(std::u16string_view path) noexcept;

// The decision on a path from what the system made of it. given is the path as
// given; full is what GetFullPathNameW made of it, empty when it failed (and
// unused for a name with a namespace prefix, which is not asked).
// - \\?\ or \\.\ followed by a drive ("C:"), "UNC\" or "Volume{": a file,
//   kept as given. \\.\NUL: the null device. Anything else in that namespace
//   (\\.\COM1, \\.\pipe\x, \\.\PhysicalDrive0, \\?\GLOBALROOT\...): a device.
// - Otherwise the system's full form decides: \\.\NUL is the null device when
//   the last part is NUL itself (nul.txt, which Windows 10 also takes for it,
//   is refused), any other \\.\ name a device the system took the last part
//   for (the names it reserves differ between Windows 10 and 11), anything
//   else a file. No full form at all: a device, refused as well.
WindowsPath windowsSystemPath(std::u16string_view given, std::u16string_view full);

// The new file of a save is named after its target and is at most this many
// units longer than the target's full name (".", ".velmo-save-", 16 hex
// digits, ".tmp"; a long last part is shortened first).
inline constexpr std::size_t newFileNameLonger = 33;

// Windows' form of a full path whose name, or the name of a save's new file
// beside it, passes the system's limit of 259 units: \\?\C:\... or
// \\?\UNC\server\share\..., separators as '\\'. A shorter path, and one
// already in \\?\ or \\.\ form, is given back as it is.
std::u16string extendedLengthPath(std::u16string_view fullPath);

// path with its last part (after the last '\\' or '/', or a drive's ':')
// replaced by lastPart: a file named by its 8.3 alias renamed by its long name.
std::u16string withLastPart(std::u16string_view path, std::u16string_view lastPart);

// True when the last part of path may be an 8.3 alias (every one holds '~').
bool mayBeShortName(std::u16string_view path) noexcept;

}  // namespace velmo::platform
