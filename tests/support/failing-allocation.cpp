/*
 * Replaces the program's global operator new and delete with malloc and free, plus a countdown
 * that makes one chosen allocation throw.
 */
#include "tests/support/failing-allocation.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace velmo::test_support
{
long allocationsBeforeFailure = -1;
bool allocationFailed = false;
}  // namespace velmo::test_support

void* operator new(std::size_t size)
{
    using velmo::test_support::allocationsBeforeFailure;
    // A count of 2 grants two allocations and fails the third.
    if (allocationsBeforeFailure == 0)
    {
        // Disarmed before the throw, so allocations made while the failure is handled succeed
        // again.
        allocationsBeforeFailure = -1;
        velmo::test_support::allocationFailed = true;
        throw std::bad_alloc();
    }
    if (allocationsBeforeFailure > 0)
        --allocationsBeforeFailure;
    // malloc(0) may return null, which would read as exhaustion.
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
