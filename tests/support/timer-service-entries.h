// Read access to the timer service's entries, for tests only, through a view
// derived from the service (never made) that reads its protected entries.
#pragma once

#include "framework/timer-service.h"

#include <list>

namespace velmo::test_support
{

using velmo::framework::TimerEntry;
using velmo::framework::TimerService;

struct TimerServiceEntries
{
    // The entries in order of creation.
    static const std::list<TimerEntry>& entries(const TimerService& service) noexcept { return View::of(service); }

private:
    struct View : TimerService
    {
        static const std::list<TimerEntry>& of(const TimerService& service) noexcept
        {
            return service.*(&View::entries);
        }
    };
};

}  // namespace velmo::test_support
