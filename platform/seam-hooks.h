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

// The step is taken: recorded, and true when the seam fails it.
inline bool fails(FileStep step) noexcept
{
    return file_seam::failsAt(step);
}

// True when the seam answers for this operation of step (not recorded: a
// step within another, or one that only makes a file look otherwise).
inline bool answers(FileStep step) noexcept
{
    return file_seam::faultAt(step);
}

// The step is taken; it cannot fail.
inline void taken(FileStep step) noexcept
{
    file_seam::record(step);
}
#else

// Evaluated as the code is compiled, in every build type (an unoptimised one
// included): no function of the seam, nor its step type, reaches the object.
consteval bool fails(FileStep) noexcept
{
    return false;
}
consteval bool answers(FileStep) noexcept
{
    return false;
}
consteval void taken(FileStep) noexcept {}
#endif
}  // namespace velmo::platform::seam
