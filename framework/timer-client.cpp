/*
 * Forwards a client's joining and leaving to the one shared service, whose entries hold plain
 * pointers to clients.
 */
#include "framework/timer-client.h"

#include "framework/timer-service.h"

TimerClient::~TimerClient()
{
    TimerService::instance().removeClient(*this);
}

void TimerClient::joinTimer(int32_t periodMs)
{
    TimerService::instance().addClient(*this, periodMs);
}

void TimerClient::joinTimer()
{
    TimerService& service = TimerService::instance();
    // The default is read at this moment; changing it later leaves joined clients at their period.
    service.addClient(*this, service.getDefaultPeriod());
}

void TimerClient::leaveTimer() noexcept
{
    TimerService::instance().removeClient(*this);
}

void TimerClient::setDefaultTimerPeriod(int32_t periodMs) noexcept
{
    TimerService::instance().setDefaultPeriod(periodMs);
}
