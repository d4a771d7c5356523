// Read access to the timer service's entries, for tests only: the service
// names this struct its friend and offers no accessor of its own.
#pragma once

#include "framework/timer-service.h"

#include <list>

struct TimerServiceEntries
{
    // The entries in order of creation.
    static const std::list<TimerEntry>& entries(const TimerService& service) noexcept { return service.entries; }
};
