// The platform's user-interface timers as the timer service uses them: timers
// without a window, bound to the calling thread and ticking through its
// message loop. USER32's SetTimer / KillTimer on Windows; the stand-in library
// libvelmo-uitimer.so elsewhere.
#pragma once

#include <cstdint>

#if defined(_WIN32)
struct HWND__;
#endif

namespace velmo::platform
{

#if defined(_WIN32)
// The exact parameter types of a Windows TIMERPROC (HWND, UINT, UINT_PTR, DWORD).
using UiTimerWindow = HWND__*;
using UiTimerTime = unsigned long;
#else
using UiTimerWindow = void*;
using UiTimerTime = uint32_t;
#endif

// Called from the owning thread's message loop with the timer's id; the window
// is null and the time is the platform's millisecond tick count.
using UiTimerProc = void (*)(UiTimerWindow window, uint32_t message, uintptr_t timerId, UiTimerTime time);

// UI thread. Starts a timer without a window on the calling thread that calls
// proc about every periodMs milliseconds (the platform raises short periods to
// its own minimum). Returns its nonzero id, 0 when the platform refused.
uintptr_t setUiTimer(uint32_t periodMs, UiTimerProc proc) noexcept;

// UI thread that started the timer. Stops it: no tick of it follows. Ids that
// name no running timer are ignored.
void killUiTimer(uintptr_t timerId) noexcept;

}  // namespace velmo::platform
