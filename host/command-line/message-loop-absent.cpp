// Until the host's message loop is part of velmo-host-objects: the time passes
// and no tick is delivered (no library of this build has timers without it).
#include "host/message-loop.h"

#include <chrono>
#include <thread>

namespace velmo_host
{

int runMessageLoop(int32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0));
    return -1;
}

}  // namespace velmo_host
