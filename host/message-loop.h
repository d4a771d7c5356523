// The host's message loop, which delivers the libraries' timer ticks.
#pragma once

#include <cstdint>

namespace velmo_host
{

// Runs the calling thread's message loop for about milliseconds of real time
// (0: only what is already due): a real Windows message loop, or the stand-in
// timer library's pump elsewhere. Returns the number of ticks delivered where
// the platform can tell, else -1.
int runMessageLoop(int32_t milliseconds);

}  // namespace velmo_host
