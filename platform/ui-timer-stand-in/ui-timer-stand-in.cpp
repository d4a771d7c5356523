// A process-wide table of thread-bound timers, ticked by uiPumpMessages on the
// thread that owns them. Procs are always called with the table unlocked, so a
// proc may create, kill or pump timers.
#include "platform/ui-timer-stand-in/ui-timer-stand-in.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#define VELMO_UITIMER_EXPORT __attribute__((visibility("default")))

namespace
{
using Clock = std::chrono::steady_clock;
using TimerProc = void (*)(void* window, uint32_t message, uintptr_t timerId, uint32_t time);

constexpr uint32_t timerMessage = 0x0113;  // WM_TIMER
constexpr uint32_t minimumPeriodMs = 10;
constexpr uint32_t maximumPeriodMs = 0x7FFFFFFF;

struct Timer
{
    std::thread::id thread;
    TimerProc proc;
    Clock::duration period;
    Clock::time_point due;
};

struct TimerTable
{
    std::mutex mutex;
    std::map<uintptr_t, Timer> timers;  // by id; ids are never reused
    uintptr_t lastId = 0;
};

// Never destroyed: a library's teardown may still kill its timers while the
// process exits.
TimerTable& table()
{
    static TimerTable* const instance = new TimerTable();
    return *instance;
}

// Windows ends a thread's timers with the thread; so does the stand-in, also
// because a later thread may get the same id.
struct ThreadTimersEnd
{
    ~ThreadTimersEnd()
    {
        TimerTable& t = table();
        const std::thread::id thread = std::this_thread::get_id();
        std::lock_guard lock(t.mutex);
        std::erase_if(t.timers, [&](const auto& entry) { return entry.second.thread == thread; });
    }
};

void endTimersWithThread()
{
    thread_local ThreadTimersEnd atThreadEnd;
    (void)atThreadEnd;
}

Clock::duration clampedPeriod(uint32_t periodMs)
{
    return std::chrono::milliseconds(std::clamp(periodMs, minimumPeriodMs, maximumPeriodMs));
}

uint32_t tickCount()
{
    const auto sinceStart = Clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

// The ids of the calling thread's timers due at now, in creation order.
void collectDue(std::vector<uintptr_t>& due, std::thread::id thread, Clock::time_point now)
{
    TimerTable& t = table();
    std::lock_guard lock(t.mutex);
    due.clear();
    for (const auto& [id, timer] : t.timers)
        if (timer.thread == thread && timer.due <= now)
            due.push_back(id);
}

// Takes the timer's next tick if it is still running on thread and due at now:
// returns its proc and moves its due time one period past the present.
TimerProc takeTick(uintptr_t id, std::thread::id thread, Clock::time_point now)
{
    TimerTable& t = table();
    std::lock_guard lock(t.mutex);
    auto found = t.timers.find(id);
    if (found == t.timers.end() || found->second.thread != thread || found->second.due > now)
        return nullptr;
    found->second.due = Clock::now() + found->second.period;
    return found->second.proc;
}

// The earliest due time of the thread's timers, or limit when none is earlier.
Clock::time_point nextDue(std::thread::id thread, Clock::time_point limit)
{
    TimerTable& t = table();
    std::lock_guard lock(t.mutex);
    for (const auto& [id, timer] : t.timers)
        if (timer.thread == thread)
            limit = std::min(limit, timer.due);
    return limit;
}
}  // namespace

extern "C" VELMO_UITIMER_EXPORT uintptr_t uiSetTimer(void* window, uintptr_t requestedId, uint32_t periodMs,
                                                     TimerProc proc)
{
    if (window != nullptr || proc == nullptr)
        return 0;
    try
    {
        TimerTable& t = table();
        const std::thread::id thread = std::this_thread::get_id();
        const Clock::duration period = clampedPeriod(periodMs);
        std::lock_guard lock(t.mutex);
        if (requestedId != 0)
        {
            auto found = t.timers.find(requestedId);
            if (found != t.timers.end() && found->second.thread == thread)
            {
                found->second = Timer{thread, proc, period, Clock::now() + period};
                return requestedId;
            }
        }
        if (t.lastId == UINTPTR_MAX)
            return 0;
        endTimersWithThread();
        const uintptr_t id = ++t.lastId;
        t.timers.emplace(id, Timer{thread, proc, period, Clock::now() + period});
        return id;
    }
    catch (...)
    {
        return 0;
    }
}

extern "C" VELMO_UITIMER_EXPORT int uiKillTimer(void* window, uintptr_t timerId)
{
    if (window != nullptr)
        return 0;
    try
    {
        TimerTable& t = table();
        std::lock_guard lock(t.mutex);
        auto found = t.timers.find(timerId);
        if (found == t.timers.end() || found->second.thread != std::this_thread::get_id())
            return 0;
        t.timers.erase(found);
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

extern "C" VELMO_UITIMER_EXPORT int uiPumpMessages(int32_t milliseconds)
{
    int delivered = 0;
    try
    {
        const std::thread::id thread = std::this_thread::get_id();
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max<int32_t>(milliseconds, 0));
        std::vector<uintptr_t> due;
        for (;;)
        {
            const Clock::time_point now = Clock::now();
            collectDue(due, thread, now);
            for (const uintptr_t id : due)
            {
                // A proc called earlier in this pass may have killed or restarted it.
                if (TimerProc proc = takeTick(id, thread, now))
                {
                    proc(nullptr, timerMessage, id, tickCount());
                    ++delivered;
                }
            }
            const Clock::time_point after = Clock::now();
            if (after >= deadline)
                break;
            const Clock::time_point wake = nextDue(thread, deadline);
            if (wake > after)
                std::this_thread::sleep_until(wake);
        }
    }
    catch (...)
    {
    }
    return delivered;
}
