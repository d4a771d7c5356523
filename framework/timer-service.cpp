#include "framework/timer-service.h"

#include <algorithm>

namespace velmo::framework
{

namespace
{
// True while timerProc hands out a tick; shared by every entry of the library.
bool dispatching = false;

size_t liveClients(const TimerEntry& entry) noexcept
{
    return entry.clients.size()
           - static_cast<size_t>(std::count(entry.clients.begin(), entry.clients.end(), nullptr));
}
}  // namespace

TimerClient::~TimerClient()
{
    TimerService::instance().removeClient(*this);
}

void TimerClient::joinTimer(int32_t periodMs)
{
    TimerService::instance().addClient(*this, periodMs);
}

TimerService& TimerService::instance()
{
    // A function-local static: its destructor runs when the library unloads
    // (DLL detach, dlclose), so no tick calls into unloaded code.
    static TimerService service;
    return service;
}

TimerService::~TimerService()
{
    for (TimerEntry& entry : entries)
        disarm(entry);
    entries.clear();
}

void TimerService::arm(TimerEntry& entry) noexcept
{
    disarm(entry);
    entry.timerId = velmo::platform::setUiTimer(static_cast<uint32_t>(entry.periodMs), &timerProc);
}

void TimerService::disarm(TimerEntry& entry) noexcept
{
    if (entry.timerId != 0)
        velmo::platform::killUiTimer(entry.timerId);
    entry.timerId = 0;
}

void TimerService::addClient(TimerClient& client, int32_t periodMs)
{
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const TimerEntry& entry) { return entry.periodMs == periodMs; });
    if (found != entries.end())
    {
        std::vector<TimerClient*>& clients = found->clients;
        if (std::find(clients.begin(), clients.end(), &client) != clients.end())
            return;
        clients.push_back(&client);
        if (liveClients(*found) == 1)
            arm(*found);
        return;
    }
    // Built aside and spliced in, so that running out of memory leaves no trace.
    std::list<TimerEntry> created(1);
    created.front().periodMs = periodMs;
    created.front().clients.push_back(&client);
    entries.splice(entries.end(), created);
    arm(entries.back());
}

void TimerService::removeClient(TimerClient& client) noexcept
{
    for (auto entry = entries.begin(); entry != entries.end();)
    {
        std::vector<TimerClient*>& clients = entry->clients;
        auto found = std::find(clients.begin(), clients.end(), &client);
        if (found == clients.end())
        {
            ++entry;
            continue;
        }
        if (entry->walks > 0)
        {
            *found = nullptr;  // the walk compacts and disarms when it ends
            ++entry;
            continue;
        }
        clients.erase(found);
        if (!clients.empty())
        {
            ++entry;
            continue;
        }
        disarm(*entry);
        entry = entries.erase(entry);
    }
}

void TimerService::dispatchTick(uintptr_t timerId) noexcept
{
    if (timerId == 0)
        return;
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const TimerEntry& entry) { return entry.timerId == timerId; });
    if (found == entries.end())
        return;
    TimerEntry& entry = *found;  // list nodes stay put while others come and go
    ++entry.walks;
    // By position, the count read afresh: clients may join (appended, called in
    // this tick) or leave (nulled) from inside onTimer.
    for (size_t i = 0; i < entry.clients.size(); ++i)
    {
        TimerClient* client = entry.clients[i];
        if (client == nullptr)
            continue;
        bool keep = false;
        try
        {
            keep = client->onTimer();
        }
        catch (...)
        {
            keep = false;
        }
        // client may have left or been destroyed meanwhile; its slot is then null.
        if (!keep && entry.clients[i] == client)
            entry.clients[i] = nullptr;
    }
    if (--entry.walks > 0)
        return;
    std::erase(entry.clients, nullptr);
    if (entry.clients.empty())
        disarm(entry);
}

void timerProc(velmo::platform::UiTimerWindow /*window*/, uint32_t /*message*/, uintptr_t timerId,
               velmo::platform::UiTimerTime /*time*/) noexcept
{
    if (dispatching)
        return;
    dispatching = true;
    TimerService::instance().dispatchTick(timerId);
    dispatching = false;
}

}  // namespace velmo::framework
