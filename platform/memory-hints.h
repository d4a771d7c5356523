// Hints to the system about memory the process holds: they change how fast
// it is first touched, never what it holds. Makes no call but the system's
// own, and touches nothing else in this layer.
#pragma once

#include <cstddef>

namespace velmo::platform
{

// Memory of at least this many bytes is worth a hint: below it the first
// writes cost little, and a hint would split the heap's mappings for nothing.
inline constexpr std::size_t largeMemoryBytes = std::size_t{8} << 20;

// Asks the system to back the bytes from data on with large pages where it
// can, before they are first written: one fault then maps 2 MiB rather than
// 4 KiB, which for a text of hundreds of MiB is most of its loading time.
// Linux: transparent huge pages (madvise MADV_HUGEPAGE) over the whole pages
// among the bytes, when the system has them on for memory that asks. Windows:
// nothing; its large pages are only for memory allocated as such, by a
// process holding the right to lock pages in memory, which a module cannot
// expect. Fewer than largeMemoryBytes bytes, or a refusal, change nothing.
void preferLargePages(void* data, std::size_t bytes) noexcept;

}  // namespace velmo::platform
