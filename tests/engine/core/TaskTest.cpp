/*
 * Tests the task list, the pausable clock and the timed tasks that join the two. A task list owns
 * its tasks and calls Run on those that are ready in the given phase; a false result ends a task
 * and has it deleted. An animation task is ready once its due time has come on its clock, or on
 * engine time if it has none, and its Run calls OnTimer. The timing tests replace the engine time
 * source with a plain number, so nothing sleeps and results are exact.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/EngineTime.h"
#include "engine/core/TAnimTask.h"
#include "engine/core/TClock.h"
#include "engine/core/TTask.h"

namespace {

// Engine time under the test's control.
class ManualTime : public ::testing::Test {
 protected:
  // The source reads now_ through the fixture at each call, so assigning now_ moves time at once.
  void SetUp() override {
    SetEngineTimeSource([this] { return now_; });
  }
  // The source holds a pointer to this fixture, so it has to be dropped before the fixture is
  // destroyed.
  void TearDown() override { SetEngineTimeSource(nullptr); }

  uint32_t now_ = 0;
};

// A task that records its runs in a shared log and does what the test asks.
struct Probe : TTask {
  // The log is kept by reference and the deaths by pointer, so both vectors must outlive the task.
  // Tests declare them before the list, whose destructor may still delete tasks that write to
  // them.
  Probe(std::string name_, std::vector<std::string>& log_, std::vector<std::string>* deaths_ = nullptr)
      : name(std::move(name_)), log(log_), deaths(deaths_) {}
  ~Probe() override {
    if (deaths) deaths->push_back(name);
  }
  bool Run() override {
    // Logged before the step runs, so a step can count its own run: on the first one the log
    // already has one entry.
    log.push_back(name);
    return step ? step() : true;
  }
  std::string name;
  std::vector<std::string>& log;
  std::vector<std::string>* deaths;
  std::function<bool()> step;
};

TEST(TaskList, RunsInOrderAndDeletesFinishedTasks) {
  std::vector<std::string> runs, deaths;
  TTaskList list;
  auto* a = new Probe("a", runs, &deaths);
  auto* b = new Probe("b", runs, &deaths);
  b->step = [] { return false; };
  list.Add(a);
  list.Add(b);
  list.Run(0);
  list.Run(1);  // a plain task runs in both phases
  EXPECT_EQ(runs, (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_EQ(deaths, (std::vector<std::string>{"b"}));
  EXPECT_TRUE(list.Contains(a));
}

TEST(TaskList, TaskAddedDuringPassRunsInSamePass) {
  std::vector<std::string> runs;
  TTaskList list;
  auto* a = new Probe("a", runs);
  a->step = [&] {
    // The size test limits the adding to the first run; without it a later run of the task would
    // add another.
    if (runs.size() == 1) list.Add(new Probe("late", runs));
    return true;
  };
  list.Add(a);
  list.Run(0);
  EXPECT_EQ(runs, (std::vector<std::string>{"a", "late"}));
}

TEST(TaskList, RemoveDuringAndOutsidePass) {
  std::vector<std::string> runs, deaths;
  TTaskList list;
  auto* a = new Probe("a", runs, &deaths);
  auto* b = new Probe("b", runs, &deaths);
  // Remove returns true for a task that was in the list, and passing that on as the step's result
  // also keeps this task alive.
  a->step = [&] { return list.Remove(b); };
  list.Add(a);
  list.Add(b);
  list.Run(0);
  EXPECT_EQ(runs, (std::vector<std::string>{"a"}));  // b was removed before its turn
  EXPECT_FALSE(list.Contains(b));
  EXPECT_TRUE(deaths.empty());  // removed, not deleted
  EXPECT_FALSE(list.Remove(b));
  EXPECT_TRUE(list.Remove(a));  // outside a pass: at once
  EXPECT_TRUE(list.IsEmpty());
  // Removing a task hands it back to the caller, who has to delete it.
  delete a;
  delete b;
}

TEST(TaskList, ClearFromInsideAPassDeletesAfterThePass) {
  std::vector<std::string> runs, deaths;
  TTaskList list;
  auto* a = new Probe("a", runs, &deaths);
  a->step = [&] {
    // The task calling Clear is itself among those cleared, so deleting at once would destroy the
    // object whose Run is still going on. Its true result does not bring it back, and "b" loses
    // its turn.
    list.Clear();
    list.Clear();  // twice must not delete twice
    EXPECT_TRUE(deaths.empty());
    return true;
  };
  list.Add(a);
  list.Add(new Probe("b", runs, &deaths));
  list.Run(0);
  EXPECT_EQ(runs, (std::vector<std::string>{"a"}));
  EXPECT_EQ(deaths, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(list.IsEmpty());
}

TEST(TaskList, FinishingAfterClearDeletesOnce) {
  std::vector<std::string> runs, deaths;
  TTaskList list;
  auto* a = new Probe("a", runs, &deaths);
  a->step = [&] {
    // Both the clearing and the false result ask for deletion, yet the task may be deleted only
    // once.
    list.Clear();
    return false;
  };
  list.Add(a);
  list.Run(0);
  EXPECT_EQ(deaths, (std::vector<std::string>{"a"}));
}

TEST(TaskList, DestroyingDeletesTasks) {
  std::vector<std::string> runs, deaths;
  {
    TTaskList list;
    list.Add(new Probe("a", runs, &deaths));
    list.Add(new Probe("b", runs, &deaths));
  }
  EXPECT_EQ(deaths, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ManualTime, ClockPausesAndResumes) {
  TClock clock;
  now_ = 1000;
  EXPECT_EQ(clock.GetTime(), 0u);  // not started: 0
  EXPECT_EQ(clock.Start(), 0);
  now_ = 1500;
  EXPECT_EQ(clock.GetTime(), 500u);
  // Pause tells whether the clock was already paused, so the first call gives false and the second
  // true.
  EXPECT_FALSE(clock.Pause());
  EXPECT_TRUE(clock.Pause());
  now_ = 3500;
  EXPECT_EQ(clock.GetTime(), 500u);
  // Start returns how long the clock stood still: 3500 - 1500 = 2000. That span is taken out, so
  // the clock goes on from 500.
  EXPECT_EQ(clock.Start(), 2000);
  EXPECT_EQ(clock.GetTime(), 500u);
  EXPECT_EQ(clock.Start(), 0);  // already running
  now_ = 3600;
  EXPECT_EQ(clock.GetTime(), 600u);
  clock.SetTime(50);
  now_ = 3700;
  EXPECT_EQ(clock.GetTime(), 150u);
  clock.Reset();
  now_ = 9000;
  EXPECT_EQ(clock.GetTime(), 0u);
  EXPECT_EQ(clock.Start(), 5300);  // a restart after Reset continues from 0
  now_ = 9010;
  EXPECT_EQ(clock.GetTime(), 10u);
}

TEST_F(ManualTime, ClockSurvivesEngineTimeWrap) {
  now_ = 0xFFFFFF00u;
  TClock clock;
  clock.Start();
  now_ = 0x100;  // wrapped
  // Unsigned subtraction gives the right span across the wrap: 0x100 - 0xFFFFFF00 is 0x200 in 32
  // bits.
  EXPECT_EQ(clock.GetTime(), 0x200u);
}

// An animation task that counts its timer calls and answers from a script.
struct Ticker : TAnimTask {
  explicit Ticker(TClock* clock = nullptr) : TAnimTask(clock) {}
  bool OnTimer() override {
    // The lateness is read before the answer is given. The call that brings the count up to
    // stopAfter returns false, so a value of 2 allows one more run after the first call.
    dues.push_back(TimeSinceDue());
    return ++calls < stopAfter;
  }
  std::vector<int> dues;
  int calls = 0;
  int stopAfter = 1 << 30;
};

TEST_F(ManualTime, CatchUpRunsMissedPeriods) {
  struct Case {
    bool catchUp;
    int calls;
    int nextDue;
  } cases[] = {{true, 4, 300}, {false, 1, 150}};
  for (const Case& c : cases) {
    now_ = 50;
    Ticker t;
    t.SetTimer(50, true, false, c.catchUp);  // due at 100 (50 after construction), every 50
    now_ = 260;
    ASSERT_TRUE(t.IsReady(0));
    // With catch-up the timer fires for 100, 150, 200 and 250 and is next due at 300. Without it,
    // one call moves the due time a single period to 150, so the task is still 110 late.
    EXPECT_TRUE(t.Run());
    EXPECT_EQ(t.calls, c.calls) << c.catchUp;
    EXPECT_EQ(t.TimeSinceDue(), 260 - c.nextDue) << c.catchUp;
  }
}

TEST_F(ManualTime, FarBehindResynchronises) {
  Ticker t;
  t.SetTimer(50, true, false, true);
  now_ = 5000;
  // About a hundred periods were missed. Past some distance catch-up gives way to one call and a
  // new due time of 5050, so a long stall does not end in a burst.
  t.Run();
  EXPECT_EQ(t.calls, 1);
  EXPECT_EQ(t.TimeSinceDue(), -50);  // one period after now
}

TEST_F(ManualTime, PhasesAndDueTimes) {
  Ticker t;
  EXPECT_TRUE(t.IsReady(0));  // due at construction
  t.SetTimer(100, false, true, false);
  EXPECT_FALSE(t.IsReady(0));
  now_ = 100;
  EXPECT_TRUE(t.IsReady(0));
  EXPECT_FALSE(t.IsReady(1));
  t.StopTimer();
  EXPECT_FALSE(t.IsReady(0));
  EXPECT_EQ(t.TimeSinceDue(), -1);

  TTaskList list;
  auto* owned = new Ticker;
  owned->SetTimer(10, false, true, false);
  owned->stopAfter = 2;
  list.Add(owned);
  list.Run(1);
  list.Run(0);  // not yet due
  now_ = 110;
  list.Run(1);  // due, but never in a drawing pass
  EXPECT_EQ(owned->calls, 0);
  list.Run(0);
  EXPECT_EQ(owned->calls, 1);
  // The second call reaches stopAfter and returns false, so the list deletes the task; the pointer
  // must not be used after this.
  list.Run(0);  // a one-shot stays due until it ends
  EXPECT_TRUE(list.IsEmpty());
}

TEST_F(ManualTime, OneShotWithCatchUpDoesNotSpin) {
  Ticker t;
  t.SetTimer(10, false, false, true);  // one-shot, period 0
  now_ = 500;
  // A high limit makes a runaway loop visible: it would go on to 1000 calls instead of 1.
  t.stopAfter = 1000;
  EXPECT_TRUE(t.Run());
  EXPECT_EQ(t.calls, 1);
}

TEST_F(ManualTime, StopInsideTimerEndsCatchUp) {
  struct Stopper : Ticker {
    bool OnTimer() override {
      Ticker::OnTimer();
      StopTimer();
      return true;
    }
  } t;
  // Ten periods are due by time 100, but stopping in the first call has to end the loop over the
  // rest.
  t.SetTimer(10, true, false, true);
  now_ = 100;
  t.Run();
  EXPECT_EQ(t.calls, 1);
  EXPECT_FALSE(t.IsScheduled());
}

TEST_F(ManualTime, TaskOnPausedClockWaits) {
  TClock clock;
  clock.Start();
  Ticker t(&clock);
  t.SetTimer(100, true, true, false);
  now_ = 50;
  clock.Pause();
  now_ = 1000;
  EXPECT_FALSE(t.IsReady(0));
  clock.Start();
  // The clock stood at 50 during the pause and has run 50 since, so it reaches the due time of 100
  // although engine time is 1050.
  now_ = 1050;
  EXPECT_TRUE(t.IsReady(0));
}

TEST_F(ManualTime, SetClockKeepsDistanceToDue) {
  TClock clock;
  clock.SetTime(5000);
  Ticker t;  // on engine time (0)
  t.SetTimer(30, false, true, false);
  // The due time moves with the change of clock: 30 on engine time becomes 5030 on a clock at
  // 5000. Going back at engine time 80 makes it 110, which is 20 past at 130.
  t.SetClock(&clock);
  EXPECT_EQ(t.TimeSinceDue(), -30);  // still 30 ms to wait
  now_ = 80;
  EXPECT_EQ(t.TimeSinceDue(), -30);  // the clock is paused
  t.SetClock(nullptr);
  now_ = 130;
  EXPECT_EQ(t.TimeSinceDue(), 20);
}

}  // namespace
