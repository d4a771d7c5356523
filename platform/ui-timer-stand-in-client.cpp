// The user-interface timers of the stand-in library, where the platform has
// none of its own.
#include "platform/ui-timer.h"
#include "platform/ui-timer-stand-in/ui-timer-stand-in.h"

namespace velmo::platform
{

uintptr_t setUiTimer(uint32_t periodMs, UiTimerProc proc) noexcept
{
    return uiSetTimer(nullptr, 0, periodMs, proc);
}

void killUiTimer(uintptr_t timerId) noexcept
{
    uiKillTimer(nullptr, timerId);
}

}  // namespace velmo::platform
