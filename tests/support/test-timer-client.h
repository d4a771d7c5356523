// A timer client with the operations only tests use: joining the default
// period, leaving every timer and setting the default period.
#pragma once

#include "framework/timer-client.h"
#include "framework/timer-service.h"

#include <cstdint>

namespace velmo::test_support
{

using velmo::framework::TimerClient;
using velmo::framework::TimerService;

class TestTimerClient : public TimerClient
{
public:
    using TimerClient::joinTimer;

    // Joins the service's default period (50 ms unless set).
    void joinTimer()
    {
        TimerService& service = TimerService::instance();
        service.addClient(*this, service.getDefaultPeriod());
    }
    // Takes the client off every timer it joined.
    void leaveTimer() noexcept { TimerService::instance().removeClient(*this); }
    // The period of every later argument-less join in the library.
    void setDefaultTimerPeriod(int32_t periodMs) noexcept { TimerService::instance().setDefaultPeriod(periodMs); }
};

}  // namespace velmo::test_support
