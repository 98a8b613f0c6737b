// SPDX-License-Identifier: GPL-3.0-or-later
// dx_timer_test.cpp -- the frame timer: intervals, lag counts, idle hooking and activation.
#include <gtest/gtest.h>

#include <vector>

#include "engine/timer/dx_timer.h"
#include "platform/null/null_app_events.h"

using namespace quellrun;

namespace {

// Members are built in declaration order, so the clock, idle hook and activation source exist
// before the timer that takes them. They are destroyed in reverse order, so the timer is torn down
// while they still exist. The activation source starts active.
struct TimerFixture : ::testing::Test {
  TTestClock clock;
  TTestIdleHook idle;
  TTestActivation activation{true};
  TDXTimer timer{clock, idle, activation};
  // Each OnTimer call appends its lag here, so tests can compare the whole sequence of ticks at
  // once.
  std::vector<int> lags;

  void SetUp() override {
    // Starting the clock at 10000 gives Loaded a recognisable reading to store as the last tick.
    clock.Set(10'000);
    timer.OnTimer = [this](TCustomDXTimer&, int lag) { lags.push_back(lag); };
  }
};

// A new timer is active-only, enabled and set to 1000 ms, but it neither runs nor hooks idle until
// Loaded, which records the current clock reading as LastTick.
TEST_F(TimerFixture, CreatedWithDefaultsAndIdleUntilLoaded) {
  EXPECT_TRUE(timer.ActiveOnly());
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000);
  EXPECT_FALSE(timer.Running());
  EXPECT_FALSE(idle.Hooked());
  timer.Loaded();
  EXPECT_TRUE(timer.Running());
  EXPECT_TRUE(idle.Hooked());
  EXPECT_EQ(timer.LastTick(), 10'000u);
}

// When the timer is disabled at load time, Loaded starts nothing; enabling it later starts it and
// hooks idle straight away.
TEST_F(TimerFixture, DisabledTimerDoesNotStartOnLoad) {
  timer.SetEnabled(false);
  timer.Loaded();
  EXPECT_FALSE(timer.Running());
  EXPECT_FALSE(idle.Hooked());
  timer.SetEnabled(true);
  EXPECT_TRUE(timer.Running());
  EXPECT_TRUE(idle.Hooked());
}

// Negative intervals clamp to 0, and the divisor follows the interval but never drops below 1. For
// example, -5 gives interval 0 and divisor 1.
TEST_F(TimerFixture, IntervalIsClampedAndDivisorAtLeastOne) {
  struct Case {
    int set, interval, divisor;
  };
  for (const Case& c : {Case{100, 100, 100}, Case{0, 0, 1}, Case{-5, 0, 1}, Case{1, 1, 1}}) {
    timer.SetInterval(c.set);
    EXPECT_EQ(timer.Interval(), c.interval) << c.set;
    EXPECT_EQ(timer.IntervalDivisor(), c.divisor) << c.set;
  }
}

// With interval 0 every idle pass ticks. Passes 0 ms apart still report lag 1, and a 17 ms gap
// reports 17.
TEST_F(TimerFixture, IntervalZeroTicksEveryIdlePassWithLagAtLeastOne) {
  timer.SetInterval(0);
  timer.Loaded();
  EXPECT_FALSE(idle.RunIdle());  // idle work is never finished
  EXPECT_FALSE(idle.RunIdle());  // 0 ms apart
  clock.Advance(17);
  idle.RunIdle();
  EXPECT_EQ(lags, (std::vector<int>{1, 1, 17}));
}

// Lag is the elapsed time divided by the divisor, so 250/100 gives 2. LastTick takes the clock
// reading at the tick, 10250, so the next tick falls due at 10350.
TEST_F(TimerFixture, IntervalHundredDividesTheElapsedTime) {
  timer.SetInterval(100);
  timer.Loaded();
  clock.Advance(99);
  idle.RunIdle();
  EXPECT_TRUE(lags.empty());  // not due: only the clock was read
  clock.Advance(151);         // 250 ms since the hook
  idle.RunIdle();
  EXPECT_EQ(lags, std::vector<int>{2});
  EXPECT_EQ(timer.LastTick(), 10'250u);
  clock.Advance(99);
  idle.RunIdle();
  EXPECT_EQ(lags.size(), 1u);
  clock.Advance(1);  // due 100 ms after the previous tick
  idle.RunIdle();
  EXPECT_EQ(lags, (std::vector<int>{2, 1}));
}

// The clock goes from 0xFFFFFFF0 past zero to 0x20, and the unsigned difference 0x20 - 0xFFFFFFF0
// still comes to 0x30.
TEST_F(TimerFixture, ClockWrapIsAnUnsignedDifference) {
  timer.SetInterval(0);
  clock.Set(0xFFFF'FFF0u);
  timer.Loaded();
  clock.Advance(0x30);  // wraps past zero
  idle.RunIdle();
  EXPECT_EQ(lags, std::vector<int>{0x30});
}

// With ActiveOnly, losing activation unhooks idle and regaining it rehooks. The 5000 ms spent
// inactive is not counted, so the next lag is 3, measured from reactivation.
TEST_F(TimerFixture, ReactivationAfterFiveSecondsGivesSmallLag) {
  std::vector<const char*> notices;
  timer.OnActivate = [&](TCustomDXTimer&) { notices.push_back("activate"); };
  timer.OnDeactivate = [&](TCustomDXTimer&) { notices.push_back("deactivate"); };
  timer.SetInterval(0);
  timer.Loaded();
  clock.Advance(16);
  idle.RunIdle();
  activation.SetActive(false);
  EXPECT_FALSE(idle.Hooked());
  clock.Advance(5000);
  idle.RunIdle();  // nothing hooked: no tick while inactive
  activation.SetActive(true);
  EXPECT_TRUE(idle.Hooked());
  clock.Advance(3);
  idle.RunIdle();
  EXPECT_EQ(lags, (std::vector<int>{16, 3}));
  EXPECT_EQ(notices, (std::vector<const char*>{"deactivate", "activate"}));
  EXPECT_TRUE(timer.Running());
}

// Loaded while inactive marks the timer running but leaves idle unhooked. The 40 ms before
// activation is not counted, so the lag is 2.
TEST_F(TimerFixture, StartWhileInactiveWaitsForActivation) {
  activation.SetActive(false);
  timer.SetInterval(0);
  timer.Loaded();
  EXPECT_TRUE(timer.Running());
  EXPECT_FALSE(idle.Hooked());
  clock.Advance(40);
  activation.SetActive(true);
  clock.Advance(2);
  idle.RunIdle();
  EXPECT_EQ(lags, std::vector<int>{2});
}

// Without ActiveOnly, activation changes only fire the notices; the idle hook stays in place
// either way.
TEST_F(TimerFixture, WithoutActiveOnlyActivationOnlyNotifies) {
  timer.SetActiveOnly(false);
  activation.SetActive(false);
  timer.SetInterval(0);
  timer.Loaded();
  EXPECT_TRUE(idle.Hooked());
  activation.SetActive(true);
  activation.SetActive(false);
  EXPECT_TRUE(idle.Hooked());
  clock.Advance(5);
  idle.RunIdle();
  EXPECT_EQ(lags, std::vector<int>{5});
}

// Changing ActiveOnly on a running timer takes effect at once: while inactive it unhooks and
// rehooks immediately.
TEST_F(TimerFixture, SwitchingActiveOnlyWhileRunningAppliesAtOnce) {
  timer.SetActiveOnly(false);
  activation.SetActive(false);
  timer.Loaded();
  EXPECT_TRUE(idle.Hooked());
  timer.SetActiveOnly(true);
  EXPECT_FALSE(idle.Hooked());
  timer.SetActiveOnly(false);
  EXPECT_TRUE(idle.Hooked());
}

// StopTicking called from inside the tick unhooks idle and stops the timer. Later idle passes
// report finished work and produce no further ticks.
TEST_F(TimerFixture, StopTickingInsideTheTickUnhooks) {
  timer.SetInterval(0);
  timer.OnTimer = [&](TCustomDXTimer& t, int lag) {
    lags.push_back(lag);
    t.StopTicking();
  };
  timer.Loaded();
  idle.RunIdle();
  EXPECT_FALSE(idle.Hooked());
  EXPECT_FALSE(timer.Running());
  EXPECT_TRUE(idle.RunIdle());  // empty slot
  EXPECT_EQ(lags.size(), 1u);
}

// The idle hook holds only one handler, so the second Loaded replaces the first timer's handler.
// The first timer's StopTicking must not remove a handler it no longer owns.
TEST(DXTimer, StopLeavesAnotherOwnersIdleHandler) {
  TTestClock clock;
  TTestIdleHook idle;
  TTestActivation activation;
  TDXTimer first(clock, idle, activation), second(clock, idle, activation);
  first.Loaded();
  second.Loaded();  // takes the single slot
  EXPECT_EQ(idle.Owner(), &second);
  first.StopTicking();
  EXPECT_EQ(idle.Owner(), &second);
}

// Destroying the timer unhooks idle and drops its activation listener, so the later SetActive
// reaches no destroyed timer.
TEST(DXTimer, DestructionStopsAndUnhooksActivation) {
  TTestClock clock;
  TTestIdleHook idle;
  TTestActivation activation;
  {
    TDXTimer timer(clock, idle, activation);
    timer.Loaded();
    EXPECT_EQ(activation.ListenerCount(), 1u);
  }
  EXPECT_FALSE(idle.Hooked());
  EXPECT_EQ(activation.ListenerCount(), 0u);
  activation.SetActive(false);  // nobody left to tell
}

}  // namespace
