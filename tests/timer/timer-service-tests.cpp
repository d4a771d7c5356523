// The timer service on the platform's real user-interface timers (USER32
// under Wine, the stand-in library on Linux), ticked by the test host's
// message loop or, where a test needs one exact tick, by dispatchTick.
#include "framework/timer-service.h"
#include "host/message-loop.h"
#include "tests/support/test-timer-client.h"
#include "tests/support/timer-service-entries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace
{
using velmo::framework::TimerClient;
using velmo::framework::TimerEntry;
using velmo::framework::TimerService;
using velmo::framework::timerProc;
using velmo::test_support::TimerServiceEntries;

// Counts its ticks and answers what the test tells it to.
class TestClient : public velmo::test_support::TestTimerClient
{
public:
    std::function<bool()> reaction = [] { return false; };
    int ticks = 0;

    bool onTimer() override
    {
        ++ticks;
        return reaction();
    }
};

TimerService& service()
{
    return TimerService::instance();
}

// Runs the message loop until done() holds or two seconds have passed.
bool pumpUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        velmo::host::runMessageLoop(5);
    return done();
}

class TimerServiceTest : public ::testing::Test
{
protected:
    // Entries stay in the process-wide service once made, so each test takes
    // periods of its own. Below 10 ms the platform ticks every 10 ms.
    static int32_t freshPeriod()
    {
        static int32_t next = 1;
        return next++;
    }

    static std::vector<const TimerEntry*> entriesOf(int32_t periodMs)
    {
        std::vector<const TimerEntry*> found;
        for (const TimerEntry& entry : TimerServiceEntries::entries(service()))
            if (entry.periodMs == periodMs)
                found.push_back(&entry);
        return found;
    }

    static const TimerEntry& onlyEntryOf(int32_t periodMs)
    {
        const std::vector<const TimerEntry*> found = entriesOf(periodMs);
        if (found.size() != 1)
            throw std::runtime_error("expected one entry for the period");
        return *found.front();
    }

    static std::vector<TimerClient*> clientsOf(const TimerEntry& entry) { return entry.clients; }

    void TearDown() override
    {
        // Every client of a test is gone by now: no entry may still hold one or
        // keep a timer running.
        for (const TimerEntry& entry : TimerServiceEntries::entries(service()))
        {
            EXPECT_TRUE(entry.clients.empty()) << "period " << entry.periodMs;
            EXPECT_EQ(entry.timerId, 0u) << "period " << entry.periodMs;
        }
    }
};

TEST_F(TimerServiceTest, ClientsOfOnePeriodShareOneEntryAndOneTimer)
{
    const int32_t period = freshPeriod();
    const int32_t otherPeriod = freshPeriod();
    TestClient first, second, other;
    first.joinTimer(period);
    second.joinTimer(period);
    first.joinTimer(period);  // already there: stands there once
    other.joinTimer(otherPeriod);

    const TimerEntry& entry = onlyEntryOf(period);
    EXPECT_EQ(clientsOf(entry), (std::vector<TimerClient*>{&first, &second}));
    EXPECT_NE(entry.timerId, 0u);
    EXPECT_NE(onlyEntryOf(otherPeriod).timerId, 0u);
    EXPECT_NE(onlyEntryOf(otherPeriod).timerId, entry.timerId);

    // A tick of one entry reaches its clients only, each once; both answer
    // false and leave in that same tick, and the entry stays listed, idle.
    service().dispatchTick(entry.timerId);
    EXPECT_EQ(first.ticks, 1);
    EXPECT_EQ(second.ticks, 1);
    EXPECT_EQ(other.ticks, 0);
    EXPECT_TRUE(entry.clients.empty());
    EXPECT_EQ(entry.timerId, 0u);
    EXPECT_EQ(entriesOf(period).size(), 1u);

    ASSERT_TRUE(pumpUntil([&] { return other.ticks == 1; }));
    velmo::host::runMessageLoop(40);
    EXPECT_EQ(first.ticks, 1);
    EXPECT_EQ(other.ticks, 1);
}

TEST_F(TimerServiceTest, JoinRearmsAnIdleEntryWithANewTimer)
{
    const int32_t period = freshPeriod();
    TestClient client;
    client.joinTimer(period);
    ASSERT_TRUE(pumpUntil([&] { return client.ticks == 1; }));
    const TimerEntry& idle = onlyEntryOf(period);
    EXPECT_EQ(idle.timerId, 0u);

    client.joinTimer(period);
    EXPECT_EQ(&onlyEntryOf(period), &idle);
    EXPECT_NE(idle.timerId, 0u);
    ASSERT_TRUE(pumpUntil([&] { return client.ticks == 2; }));
    velmo::host::runMessageLoop(40);
    EXPECT_EQ(client.ticks, 2);
}

TEST_F(TimerServiceTest, ClientAnsweringTrueIsCalledOnEveryTickUntilItAnswersFalse)
{
    const int32_t period = freshPeriod();
    TestClient client;
    client.reaction = [&] { return client.ticks < 3; };
    client.joinTimer(period);
    ASSERT_TRUE(pumpUntil([&] { return client.ticks == 3; }));
    velmo::host::runMessageLoop(50);
    EXPECT_EQ(client.ticks, 3);
    EXPECT_EQ(onlyEntryOf(period).timerId, 0u);
}

TEST_F(TimerServiceTest, DestroyingTheOnlyClientDeletesTheEntryAndNoTickReachesIt)
{
    const int32_t period = freshPeriod();
    {
        TestClient neverJoined;
    }
    EXPECT_TRUE(entriesOf(period).empty());
    auto client = std::make_unique<TestClient>();
    client->joinTimer(period);
    ASSERT_EQ(entriesOf(period).size(), 1u);
    client.reset();
    EXPECT_TRUE(entriesOf(period).empty());
    velmo::host::runMessageLoop(50);  // a stray tick would reach freed memory
}

TEST_F(TimerServiceTest, ClientOfTwoPeriodsLeavesBothWhenDestroyed)
{
    const int32_t period = freshPeriod();
    const int32_t otherPeriod = freshPeriod();
    TestClient stays;
    stays.reaction = [] { return true; };
    stays.joinTimer(period);
    auto client = std::make_unique<TestClient>();
    client->joinTimer(period);
    client->joinTimer(otherPeriod);
    client.reset();
    EXPECT_EQ(clientsOf(onlyEntryOf(period)), (std::vector<TimerClient*>{&stays}));
    EXPECT_TRUE(entriesOf(otherPeriod).empty());
    stays.leaveTimer();
    EXPECT_TRUE(entriesOf(period).empty());
}

TEST_F(TimerServiceTest, ArgumentlessJoinTakesTheDefaultPeriod)
{
    TestClient client;
    const int32_t before = service().getDefaultPeriod();
    EXPECT_EQ(before, 50);
    const int32_t period = freshPeriod();
    client.setDefaultTimerPeriod(period);
    client.joinTimer();
    client.setDefaultTimerPeriod(before);
    EXPECT_EQ(clientsOf(onlyEntryOf(period)), (std::vector<TimerClient*>{&client}));
    client.leaveTimer();
}

// What clients do to each other in the middle of a tick; the tick goes on
// safely and reaches exactly the clients that are still there.
TEST_F(TimerServiceTest, WalkSurvivesLeavesJoinsAndDestructionInsideOnTimer)
{
    const int32_t period = freshPeriod();
    TestClient first, third, latecomer;
    auto second = std::make_unique<TestClient>();
    auto fourth = std::make_unique<TestClient>();
    first.reaction = [&] {
        second.reset();  // destroyed before its turn
        latecomer.joinTimer(period);
        return false;
    };
    third.reaction = [&] {
        fourth.reset();  // another client destroyed
        return true;
    };
    first.joinTimer(period);
    second->joinTimer(period);
    third.joinTimer(period);
    fourth->joinTimer(period);

    const TimerEntry& entry = onlyEntryOf(period);
    service().dispatchTick(entry.timerId);
    EXPECT_EQ(first.ticks, 1);
    EXPECT_EQ(third.ticks, 1);
    EXPECT_EQ(latecomer.ticks, 1);  // joined during the walk: called in the same tick
    EXPECT_EQ(clientsOf(entry), (std::vector<TimerClient*>{&third}));
    EXPECT_NE(entry.timerId, 0u);
    third.leaveTimer();
    EXPECT_TRUE(entriesOf(period).empty());
}

TEST_F(TimerServiceTest, ClientDestroyingItselfInsideOnTimerLeavesTheEntryIdle)
{
    const int32_t period = freshPeriod();
    auto* self = new TestClient();
    TestClient after;
    self->reaction = [self] {
        delete self;
        return true;  // answered from a destroyed client: must not keep it
    };
    self->joinTimer(period);
    after.joinTimer(period);
    const TimerEntry& entry = onlyEntryOf(period);
    service().dispatchTick(entry.timerId);
    EXPECT_EQ(after.ticks, 1);
    EXPECT_TRUE(entry.clients.empty());
    EXPECT_EQ(entry.timerId, 0u);
}

TEST_F(TimerServiceTest, OnlyClientLeavingInsideOnTimerDoesNotDeleteTheEntryUnderTheWalk)
{
    const int32_t period = freshPeriod();
    TestClient client;
    client.reaction = [&] {
        client.leaveTimer();
        return true;
    };
    client.joinTimer(period);
    const TimerEntry& entry = onlyEntryOf(period);
    service().dispatchTick(entry.timerId);
    EXPECT_EQ(client.ticks, 1);
    EXPECT_TRUE(entry.clients.empty());
    EXPECT_EQ(entry.timerId, 0u);
    velmo::host::runMessageLoop(40);
    EXPECT_EQ(client.ticks, 1);
}

TEST_F(TimerServiceTest, TickArrivingWhileAnotherIsHandedOutIsDropped)
{
    const int32_t period = freshPeriod();
    TestClient client;
    int nestedTicks = -1;
    int ticksAfterNestedLoop = -1;
    client.reaction = [&] {
        if (client.ticks == 1)
        {
            nestedTicks = velmo::host::runMessageLoop(60);  // the timer keeps ticking meanwhile
            ticksAfterNestedLoop = client.ticks;
        }
        return client.ticks < 2;
    };
    client.joinTimer(period);
    ASSERT_TRUE(pumpUntil([&] { return ticksAfterNestedLoop >= 0; }));
    // The nested loop did deliver ticks of the running timer, and none of them
    // reached the client while its first call was still running.
    EXPECT_GT(nestedTicks, 0);
    EXPECT_EQ(ticksAfterNestedLoop, 1);
    ASSERT_TRUE(pumpUntil([&] { return client.ticks == 2; }));
}

TEST_F(TimerServiceTest, TimerProcIgnoresUnknownIdsAndNestedCalls)
{
    const int32_t period = freshPeriod();
    TestClient client;
    client.reaction = [&] {
        timerProc(nullptr, 0x0113, onlyEntryOf(period).timerId, 0);  // nested: dropped
        return false;
    };
    client.joinTimer(period);
    const uintptr_t id = onlyEntryOf(period).timerId;
    timerProc(nullptr, 0x0113, id + 1000, 0);
    timerProc(nullptr, 0x0113, 0, 0);
    EXPECT_EQ(client.ticks, 0);
    timerProc(nullptr, 0x0113, id, 0);
    EXPECT_EQ(client.ticks, 1);
}

}  // namespace
