// The steps that loads and every way of saving share, each where the fault
// seam cuts in once (seam-hooks.h): a path's name for the system, writing,
// flushing and closing a file, and reading one whole. Private to platform/;
// built on the system calls (file-access-native.h) alone, it knows nothing of
// how a save decides or which way it goes.
#pragma once

#include "file-access-native.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace velmo::platform
{

// The platform's name for path, and what it names (native::systemName).
// Refused for the empty path and one holding U+0000, or when memory runs out.
native::NameIs nameForSystem(std::u16string_view path, native::Name& name) noexcept;

// Writes all size bytes. False when a write failed (the seam's "write": half
// of the bytes land first, as on a device that fails part-way).
bool writeStep(native::Handle handle, const char* data, std::size_t size) noexcept;

// Flushes a file written to the device ("flush"); see native::flush.
bool flushStep(native::Handle handle, bool asItIs) noexcept;

// Closes a file written ("close"). False when the close failed.
bool closeStep(native::Handle handle) noexcept;

// Writes all size bytes, without the seam (putting old bytes back).
bool writeAll(native::Handle handle, const char* data, std::size_t size) noexcept;

// The whole content of an open file, from its first byte. False when a read
// fails or memory runs out.
bool readWhole(native::Handle handle, std::string& content) noexcept;

}  // namespace velmo::platform
