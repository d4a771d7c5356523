// The large-page hint of a large text: it reaches exactly the pages among the
// text's bytes, never memory beside them, and only for large texts.
#include "platform/memory-hints.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#endif

namespace
{
#if defined(__linux__)
// The ranges of the process's mappings within [from, to) that ask for huge
// pages ("hg" among their VmFlags).
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> hugePageRanges(std::uintptr_t from, std::uintptr_t to)
{
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    while (std::getline(smaps, line))
    {
        if (line.rfind("VmFlags:", 0) == 0)
        {
            if (start < to && end > from && (line + ' ').find(" hg ") != std::string::npos)
                ranges.emplace_back(start, end);
            continue;
        }
        std::uintptr_t first = 0;
        std::uintptr_t last = 0;
        char dash = 0;
        std::istringstream header(line);
        if (header >> std::hex >> first >> dash >> last && dash == '-')
        {
            start = first;
            end = last;
        }
    }
    return ranges;
}

// Anonymous memory of its own, unmapped at the end.
struct Mapping
{
    explicit Mapping(std::size_t bytes) : bytes(bytes)
    {
        data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    ~Mapping()
    {
        if (data != MAP_FAILED)
            munmap(data, bytes);
    }
    std::uintptr_t at() const { return reinterpret_cast<std::uintptr_t>(data); }

    std::size_t bytes;
    void* data;
};

TEST(LargePages, HintCoversTheWholePagesAmongTheBytesAndNothingElse)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    Mapping probe(page);
    ASSERT_NE(probe.data, MAP_FAILED);
    if (madvise(probe.data, page, MADV_HUGEPAGE) != 0)
        GTEST_SKIP() << "this kernel has no transparent huge pages";

    constexpr std::size_t textBytes = velmo::platform::largeMemoryBytes + 12345;
    Mapping memory(textBytes + 4 * page);
    ASSERT_NE(memory.data, MAP_FAILED);
    const std::uintptr_t text = memory.at() + page + 100;  // starts and ends within a page
    velmo::platform::preferLargePages(reinterpret_cast<void*>(text), textBytes);

    const std::uintptr_t firstWhole = memory.at() + 2 * page;
    const std::uintptr_t endOfWhole = (text + textBytes) / page * page;
    const auto ranges = hugePageRanges(memory.at(), memory.at() + memory.bytes);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].first, firstWhole);
    EXPECT_EQ(ranges[0].second, endOfWhole);
}

TEST(LargePages, SmallerMemoryIsLeftAsItIs)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t textBytes = velmo::platform::largeMemoryBytes - 1;
    Mapping memory(textBytes + 2 * page);
    ASSERT_NE(memory.data, MAP_FAILED);
    velmo::platform::preferLargePages(reinterpret_cast<void*>(memory.at() + page), textBytes);
    EXPECT_TRUE(hugePageRanges(memory.at(), memory.at() + memory.bytes).empty());
}
#endif
}  // namespace
