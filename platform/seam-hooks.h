// Where the layer's steps meet the fault seam: in the test-only build
// (VELMO_FILE_SEAM) each hook records its step and fails it when a test armed
// it (platform/file-access-seam.h); in the shipped build each is a constant
// (false, or nothing) that the compiler drops, so that the shipped library
// holds no seam, not even a call. Each step has one hook, in the function that
// takes the step. Private to platform/; calls nothing but the seam.
#pragma once

#include "file-access-seam.h"  // defined in the test-only build alone

namespace velmo::platform::seam
{
#if defined(VELMO_FILE_SEAM)
inline constexpr bool built = true;
#else
inline constexpr bool built = false;
#endif

// The step is taken: recorded, and true when the seam fails it.
inline bool fails(FileStep step) noexcept
{
    if constexpr (built)
        return file_seam::failsAt(step);
    else
        return false;
}

// True when the seam answers for this operation of step (not recorded: a
// step within another, or one that only makes a file look otherwise).
inline bool answers(FileStep step) noexcept
{
    if constexpr (built)
        return file_seam::faultAt(step);
    else
        return false;
}

// The step is taken; it cannot fail.
inline void taken(FileStep step) noexcept
{
    if constexpr (built)
        file_seam::record(step);
}
}  // namespace velmo::platform::seam
