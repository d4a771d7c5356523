// Hints to the system about memory (platform/memory-hints.h).
#include "platform/memory-hints.h"

#include <cstdint>

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace velmo::platform
{

void preferLargePages(void* data, std::size_t bytes) noexcept
{
#if defined(_WIN32)
    (void)data;
    (void)bytes;
#else
    if (bytes < largeMemoryBytes)
        return;
#if defined(MADV_HUGEPAGE)
    const long pageBytes = sysconf(_SC_PAGESIZE);
    if (pageBytes <= 0)
        return;
    // madvise takes whole pages: the first that starts among the bytes up to
    // the last that ends among them.
    const auto page = static_cast<std::uintptr_t>(pageBytes);
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t end = (begin + bytes) / page * page;
    if (first < end)
        (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
#endif
}

}  // namespace velmo::platform
