// The library's one timer service: one platform timer for each period in use,
// shared by every client that joined that period.
#pragma once

#include "framework/timer-client.h"
#include "platform/ui-timer.h"

#include <cstdint>
#include <list>
#include <vector>

namespace velmo::framework
{

// One shared platform timer.
struct TimerEntry
{
    // What the platform returned for the running timer; 0 while none runs.
    uintptr_t timerId = 0;
    int32_t periodMs = 0;
    // In the order they joined, each at most once. While a tick walks the
    // entry, a client taken off leaves a null in its place until the walk ends.
    std::vector<TimerClient*> clients;
    // Walks of this entry in progress; the entry is neither compacted nor
    // deleted while it is walked.
    int walks = 0;
};

class TimerService
{
public:
    TimerService(const TimerService&) = delete;
    TimerService& operator=(const TimerService&) = delete;

    // Any thread (the first call is safe from two threads at once). The one
    // service of the library, created on first use; its teardown runs when the
    // library unloads.
    static TimerService& instance();

    // UI thread. Registers client with the entry for periodMs (created at the
    // end of the list when there is none) and starts the entry's platform timer
    // when client is its only one. A client already there is left as it is.
    // client stays owned by the caller and must leave before it goes. Throws
    // std::bad_alloc and then changes nothing.
    void addClient(TimerClient& client, int32_t periodMs);

    // UI thread. Takes client off every entry that holds it. An entry left
    // without clients loses its platform timer and is deleted (kept, idle,
    // while a tick walks it).
    void removeClient(TimerClient& client) noexcept;

    // UI thread, from timerProc. Calls onTimer of every client of the entry
    // whose platform timer is timerId, in order, and takes off the clients that
    // answer false (or throw); clients that join the entry meanwhile are called
    // in the same tick. An entry left without clients stops its platform timer
    // and stays listed, idle. Unknown ids are ignored.
    void dispatchTick(uintptr_t timerId) noexcept;

    int32_t getDefaultPeriod() const noexcept { return defaultPeriodMs; }
    void setDefaultPeriod(int32_t periodMs) noexcept { defaultPeriodMs = periodMs; }

protected:
    // In order of creation.
    std::list<TimerEntry> entries;

private:
    TimerService() = default;
    // Library unload: stops every running platform timer and deletes the
    // entries. Clients are not told.
    ~TimerService();

    // Kills a running timer of entry and starts a new one for its period.
    static void arm(TimerEntry& entry) noexcept;
    static void disarm(TimerEntry& entry) noexcept;

    int32_t defaultPeriodMs = 50;
};

// The platform's timer callback for every entry: hands the tick to the service
// unless another tick of the library is being handed out (a nested message
// loop inside onTimer), in which case the tick is dropped. Never throws.
void timerProc(velmo::platform::UiTimerWindow window, uint32_t message, uintptr_t timerId,
               velmo::platform::UiTimerTime time) noexcept;

}  // namespace velmo::framework
