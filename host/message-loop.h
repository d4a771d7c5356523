// The host's message loop, which delivers the libraries' timer ticks.
#pragma once

#include <cstdint>

namespace velmo::host
{

// Runs the calling thread's message loop for about milliseconds of real time
// (0 or less: only what is already due): a real Windows message loop, or the
// stand-in timer library's pump elsewhere. Returns the number of timer ticks
// delivered (on Windows, the WM_TIMER messages dispatched). On Windows a quit
// message ends the run early; it is posted again for the loop that owns the
// thread.
int runMessageLoop(int32_t milliseconds);

}  // namespace velmo::host
