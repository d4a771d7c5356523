// The base of an object that wants to be called again later on the
// user-interface thread, through the library's timer service. Its joining
// and leaving are the service's (framework/timer-service.cpp).
#pragma once

#include <cstdint>

namespace velmo::framework
{

class TimerClient
{
public:
    TimerClient() = default;
    TimerClient(const TimerClient&) = delete;
    TimerClient& operator=(const TimerClient&) = delete;

    // Leaves the timer service, so that no tick reaches the object once it is gone.
    virtual ~TimerClient();

    // UI thread, from the service's tick: called once for each tick of every
    // timer the client joined. true keeps it registered, false takes it off
    // that timer. May join, leave or destroy clients (itself included).
    virtual bool onTimer() = 0;

    // UI thread. Registers the client with the shared timer of periodMs
    // milliseconds; a client already registered there stands there once. Throws
    // std::bad_alloc and then changes nothing.
    void joinTimer(int32_t periodMs);
};

}  // namespace velmo::framework
