// The user-interface timers of USER32.
#include "platform/ui-timer.h"

#include <windows.h>

#include <type_traits>

namespace velmo::platform
{

// The header spells these types without including windows.h, and setUiTimer hands proc to SetTimer
// without a cast, so a type that differs stops the build here.
static_assert(std::is_same_v<UiTimerWindow, HWND> && std::is_same_v<UiTimerTime, DWORD>
                  && std::is_same_v<uintptr_t, UINT_PTR>,
              "UiTimerProc must have the exact form of a TIMERPROC");

uintptr_t setUiTimer(uint32_t periodMs, UiTimerProc proc) noexcept
{
    return SetTimer(nullptr, 0, periodMs, proc);
}

void killUiTimer(uintptr_t timerId) noexcept
{
    KillTimer(nullptr, timerId);
}

}  // namespace velmo::platform
