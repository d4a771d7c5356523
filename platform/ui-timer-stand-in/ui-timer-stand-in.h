// The stand-in for the platform's user-interface timers (libvelmo-uitimer.so).
// It plays the part of the system library: module libraries create and kill
// timers through it, and a host runs its thread's message loop through it.
// A timer belongs to the thread that created it and ticks only inside that
// thread's uiPumpMessages, on that thread.
#pragma once

#include <stdint.h>

#if defined(__cplusplus)
extern "C" {
#endif

// Any thread. window must be null (the stand-in has no windows) and proc not
// null. requestedId naming a running timer of the calling thread restarts that
// timer with the new period and proc; otherwise a new timer is made. Periods
// below 10 ms count as 10 ms, above 2^31 - 1 ms as 2^31 - 1 ms, as on
// Windows. Returns the timer's nonzero id, 0 on failure.
uintptr_t uiSetTimer(void* window, uintptr_t requestedId, uint32_t periodMs,
                     void (*proc)(void* window, uint32_t message, uintptr_t timerId, uint32_t time));

// The thread that created the timer. Stops it: no tick of it is delivered
// afterwards, also when it was due. Returns nonzero when it stopped a timer,
// 0 for a non-null window or an id that names no running timer of the thread.
int uiKillTimer(void* window, uintptr_t timerId);

// For the host: runs the calling thread's message loop for milliseconds of real
// time (0 or less: only the ticks already due), calling each due timer's proc
// on the calling thread with message 0x0113, at most once per elapsed period.
// A proc may create, kill or pump timers itself. Returns the number of ticks
// delivered.
int uiPumpMessages(int32_t milliseconds);

#if defined(__cplusplus)
}
#endif
