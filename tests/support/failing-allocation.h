// The test executable's own operator new, which fails on demand, so that a
// test can make each allocation of a host call fail in turn. Link
// failing-allocation.cpp into the executable (as one of its sources).
#pragma once

namespace velmo::test_support
{

// Allocations still granted before the next one fails with std::bad_alloc;
// negative: none fails. Set back to -1 by the failing allocation.
extern long allocationsBeforeFailure;
// Set by the allocation that failed on purpose.
extern bool allocationFailed;

}  // namespace velmo::test_support
