// The stand-in for the platform's user-interface timers, called as the
// libraries and a host call it.
#include "platform/ui-timer-stand-in/ui-timer-stand-in.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace
{

// One call of recordTick. The thread is kept because the tests check where a tick was handed out
// as well as how often.
struct Tick
{
    uintptr_t id;
    uint32_t message;
    std::thread::id thread;
};

// What the procs saw; procs are plain functions, as the platform wants them.
std::vector<Tick> ticks;
// While not 0, each call of recordTick kills the timer of this id; 0 can mean none because a
// created timer's id is never 0 in these tests.
uintptr_t killFromProc = 0;
std::chrono::milliseconds procDuration{0};

// Records the tick before it kills or sleeps, so a tick counts even when the proc then ends its
// own timer. The list has no lock: a test with two threads must keep them from handing out ticks
// at the same time.
void recordTick(void* /*window*/, uint32_t message, uintptr_t timerId, uint32_t /*time*/)
{
    ticks.push_back({timerId, message, std::this_thread::get_id()});
    if (killFromProc != 0)
        uiKillTimer(nullptr, killFromProc);
    std::this_thread::sleep_for(procDuration);
}

int ticksOf(uintptr_t id)
{
    int n = 0;
    for (const Tick& tick : ticks)
        n += tick.id == id ? 1 : 0;
    return n;
}

class StandInTimerTest : public ::testing::Test
{
protected:
    // The three variables outlive a test, so a kill or a delay left over from one would change the
    // ticks of the next.
    void SetUp() override
    {
        ticks.clear();
        killFromProc = 0;
        procDuration = std::chrono::milliseconds(0);
    }
};

TEST_F(StandInTimerTest, RefusesWindowsMissingProcsAndUnknownIds)
{
    // Only its address is used, as a window handle that is not null.
    int window = 0;
    EXPECT_EQ(uiSetTimer(&window, 0, 10, &recordTick), 0u);
    EXPECT_EQ(uiSetTimer(nullptr, 0, 10, nullptr), 0u);
    const uintptr_t id = uiSetTimer(nullptr, 0, 10, &recordTick);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(uiKillTimer(&window, id), 0);
    EXPECT_EQ(uiKillTimer(nullptr, id + 1), 0);
    EXPECT_EQ(uiKillTimer(nullptr, id), 1);
    EXPECT_EQ(uiKillTimer(nullptr, id), 0);
}

TEST_F(StandInTimerTest, TicksOnThePumpingThreadAtMostOncePerPeriodUntilKilled)
{
    const uintptr_t id = uiSetTimer(nullptr, 0, 1, &recordTick);  // raised to 10 ms
    ASSERT_NE(id, 0u);
    EXPECT_EQ(uiPumpMessages(0), 0);  // nothing due yet
    const auto start = std::chrono::steady_clock::now();
    const int delivered = uiPumpMessages(100);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(100));
    // With a period of 10 ms, 100 ms hold at most ten ticks. The lower bound is loose because late
    // wake-ups lose ticks.
    EXPECT_GE(delivered, 3);  // a loaded machine may oversleep, never tick early
    EXPECT_LE(delivered, 10);
    EXPECT_EQ(ticksOf(id), delivered);
    for (const Tick& tick : ticks)
    {
        EXPECT_EQ(tick.message, 0x0113u);
        EXPECT_EQ(tick.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(uiKillTimer(nullptr, id), 1);
    EXPECT_EQ(uiPumpMessages(40), 0);
}

TEST_F(StandInTimerTest, SlowProcGetsNoBurstOfMissedTicks)
{
    const uintptr_t id = uiSetTimer(nullptr, 0, 10, &recordTick);
    // The proc outlasts three periods. Calls starting at about 10, 45, 80 and 115 ms make four
    // within the 120 ms, while making up for missed ticks would exceed that.
    procDuration = std::chrono::milliseconds(35);
    const int delivered = uiPumpMessages(120);
    EXPECT_GE(delivered, 1);
    EXPECT_LE(delivered, 4);  // one tick per call, each at least a period after the last
    uiKillTimer(nullptr, id);
}

TEST_F(StandInTimerTest, TimerKilledByAnEarlierProcOfTheSamePassIsNotDelivered)
{
    const uintptr_t first = uiSetTimer(nullptr, 0, 10, &recordTick);
    const uintptr_t second = uiSetTimer(nullptr, 0, 10, &recordTick);
    // Both timers have the same period and fall due together. The first one's proc then kills the
    // second, which must get no tick although it was already due.
    killFromProc = second;
    uiPumpMessages(60);
    EXPECT_GE(ticksOf(first), 1);
    EXPECT_EQ(ticksOf(second), 0);
    uiKillTimer(nullptr, first);
}

TEST_F(StandInTimerTest, RequestedIdOfARunningTimerRestartsIt)
{
    const uintptr_t id = uiSetTimer(nullptr, 0, 10, &recordTick);
    // The new period replaces the old one: at 10 ms the pump below would deliver ticks, at ten
    // seconds it delivers none.
    EXPECT_EQ(uiSetTimer(nullptr, id, 10'000, &recordTick), id);
    EXPECT_EQ(uiPumpMessages(50), 0);
    const uintptr_t fresh = uiSetTimer(nullptr, id + 1000, 10, &recordTick);  // no such timer: a new one
    EXPECT_NE(fresh, 0u);
    EXPECT_NE(fresh, id + 1000);
    uiKillTimer(nullptr, id);
    uiKillTimer(nullptr, fresh);
}

TEST_F(StandInTimerTest, TimerBelongsToTheThreadThatCreatedIt)
{
    std::promise<uintptr_t> created;
    std::promise<void> checkedHere;
    int deliveredThere = 0;
    int killedThere = 0;
    std::thread owner([&] {
        const uintptr_t id = uiSetTimer(nullptr, 0, 10, &recordTick);
        created.set_value(id);
        // Keeps the owner from pumping until the other thread has tried to tick and kill this
        // timer, which therefore still exists during those attempts.
        checkedHere.get_future().wait();
        deliveredThere = uiPumpMessages(50);
        killedThere = uiKillTimer(nullptr, id);
    });
    const uintptr_t id = created.get_future().get();
    ASSERT_NE(id, 0u);
    // The pump lasts five periods of the owner's timer, so it falls due meanwhile and still must
    // not tick here.
    EXPECT_EQ(uiPumpMessages(50), 0);
    EXPECT_EQ(uiKillTimer(nullptr, id), 0);
    const uintptr_t mine = uiSetTimer(nullptr, id, 10, &recordTick);  // not restarted from here: a new timer
    EXPECT_NE(mine, id);
    uiKillTimer(nullptr, mine);
    // Released only after this thread has killed its own timer and stopped pumping, so the owner
    // alone writes to ticks from here on.
    checkedHere.set_value();
    // The join comes before the checks because the owner writes both results and ticks without a
    // lock.
    owner.join();
    EXPECT_GE(deliveredThere, 1);
    EXPECT_EQ(killedThere, 1);
    for (const Tick& tick : ticks)
        EXPECT_NE(tick.thread, std::this_thread::get_id());
}

}  // namespace
