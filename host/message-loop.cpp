#include "host/message-loop.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "platform/ui-timer-stand-in/ui-timer-stand-in.h"
#endif

namespace velmo::host
{

#if defined(_WIN32)

int runMessageLoop(int32_t milliseconds)
{
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(milliseconds > 0 ? milliseconds : 0);
    int ticks = 0;
    for (;;)
    {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            if (message.message == WM_QUIT)
            {
                PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that owns the thread
                return ticks;
            }
            if (message.message == WM_TIMER)
                ++ticks;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Checked only once the queue is empty, so a run of 0 milliseconds still delivers what is
        // due.
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return ticks;
        // Sleeps until a message arrives or the time left runs out; now is below deadline here, so
        // the unsigned difference cannot wrap.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    }
}

#else

int runMessageLoop(int32_t milliseconds)
{
    return uiPumpMessages(milliseconds);
}

#endif

}  // namespace velmo::host
