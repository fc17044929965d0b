// Routines: waits in scaled and unscaled time, frames, conditions, nested routines,
// handles, outside results, and every way a routine is stopped.
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include "engine/Engine.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// Each routine writes to a log that belongs to the test, before or after its waits, so one list
// shows both how far each routine got and in what order they resumed. The log is only pointed to
// and must outlive the component.
struct Host : Component {
  Log* log = nullptr;
  explicit Host(Log* l) : log(l) {}

  Routine WaitSeconds(float s) {
    log->push_back("begin");
    co_await WaitForSeconds{s};
    log->push_back("end");
  }
  Routine WaitRealtime(float s) {
    co_await WaitForSecondsRealtime{s};
    log->push_back("real");
  }
  Routine Frames(int n) {
    for (int i = 0; i < n; ++i) {
      co_await NextFrame{};
      // The frame number is read on resuming, so the entry tells in which frame the wait ended and
      // not when it was requested.
      log->push_back("f" + std::to_string(Time::frameCount()));
    }
  }
  Routine Child() {
    log->push_back("child-begin");
    co_await NextFrame{};
    log->push_back("child-end");
  }
  Routine Parent() {
    log->push_back("parent-begin");
    co_await Child();
    // The frame number proves that waiting for the child cost the parent no extra frame.
    log->push_back("parent-after f" + std::to_string(Time::frameCount()));
  }
  // The condition reads through the pointer each time it is evaluated, so the caller's bool must
  // stay alive until the wait ends.
  Routine Until(const bool* flag) {
    co_await WaitUntil{[flag] { return *flag; }};
    log->push_back("until");
  }
  Routine While(const bool* flag) {
    co_await WaitWhile{[flag] { return *flag; }};
    log->push_back("while");
  }
  Routine AwaitHandle(RoutineHandle h) {
    co_await h;
    log->push_back("handle-done");
  }
  Routine External(AsyncResult<std::string> r) {
    std::string v = co_await r;
    log->push_back("got " + v);
  }
  Routine Throws() {
    co_await NextFrame{};
    throw std::runtime_error("routine broke");
  }
  Routine StopsItself() {
    // StartCoroutine runs the body at once up to this wait, before it returns the handle. Without
    // the wait, StopCoroutine below would read self before the test had stored anything in it.
    co_await NextFrame{};
    log->push_back("before");
    StopCoroutine(self);
    co_await NextFrame{};
    log->push_back("never");
  }
  Routine DestroysOwner() {
    co_await NextFrame{};
    // The owner is destroyed from inside its own routine. The body still runs on to its next wait,
    // which is why the line after this one is logged.
    gameObject().world().Destroy(&gameObject());
    log->push_back("after-destroy");
    co_await NextFrame{};
    log->push_back("never");
  }
  Routine Fixed() {
    co_await WaitForFixedUpdate{};
    log->push_back("fixed");
  }
  // Filled in by the test with what StartCoroutine returned, for StopsItself to use.
  RoutineHandle self;
};

struct RoutineTest : ::testing::Test {
  // Declared before the world, so it is destroyed after it, and the hosts never hold a pointer to
  // a dead log.
  Log log;
  World w;
  Host* host = nullptr;
  void SetUp() override { host = w.CreateGameObject("host")->AddComponent<Host>(&log); }
  void Frames(int n, float dt = 0.1f) { for (int i = 0; i < n; ++i) w.Step(dt); }
};

TEST_F(RoutineTest, WaitForSecondsFollowsTheTimeScale) {
  struct Case { float scale; int framesBeforeEnd; };
  // 1 s of game time at 0.1 s frames: ten frames at scale 1, five at scale 2.
  for (Case c : {Case{1.f, 10}, Case{2.f, 5}}) {
    log.clear();
    Time::SetTimeScale(c.scale);
    host->StartCoroutine(host->WaitSeconds(1.f));
    EXPECT_EQ(log, (Log{"begin"})) << "runs at once up to its first wait";
    // Stopping one frame short checks both sides of the limit: 0.9 s and then 1.0 s of game time
    // at scale 1, 0.8 s and then 1.0 s at scale 2.
    Frames(c.framesBeforeEnd - 1);
    EXPECT_EQ(log.size(), 1u) << "scale " << c.scale;
    Frames(1);
    EXPECT_EQ(log, (Log{"begin", "end"})) << "scale " << c.scale;
  }
}

TEST_F(RoutineTest, TimeScaleZeroFreezesScaledWaitsButNotRealtimeOrFrames) {
  Time::SetTimeScale(0);
  host->StartCoroutine(host->WaitSeconds(0.1f));
  host->StartCoroutine(host->WaitRealtime(0.25f));
  host->StartCoroutine(host->Frames(2));
  // At 0.1 s a frame, unscaled time passes 0.25 s only in the third frame, so "real" comes after
  // the two frame entries.
  Frames(3);
  EXPECT_EQ(log, (Log{"begin", "f0", "f1", "real"}));
  Frames(20);
  EXPECT_EQ(log.size(), 4u);  // the scaled wait never ends while time stands still
  Time::SetTimeScale(1);
  Frames(2);
  EXPECT_EQ(log.back(), "end");
}

TEST_F(RoutineTest, NestedRoutineResumesItsParentInTheSamePhase) {
  // Starting the parent also starts the child, and both run to the child's wait before
  // StartCoroutine returns.
  host->StartCoroutine(host->Parent());
  EXPECT_EQ(log, (Log{"parent-begin", "child-begin"}));
  Frames(1);  // frame 0: the child's NextFrame ends here, in frame 0's routine phase
  EXPECT_EQ(log, (Log{"parent-begin", "child-begin", "child-end", "parent-after f0"}));
}

TEST_F(RoutineTest, ConditionsHandlesAndOutsideResults) {
  bool until = false, whileFlag = true;
  host->StartCoroutine(host->Until(&until));
  host->StartCoroutine(host->While(&whileFlag));
  RoutineHandle frames = host->StartCoroutine(host->Frames(3));
  host->StartCoroutine(host->AwaitHandle(frames));
  AsyncResult<std::string> reply;
  host->StartCoroutine(host->External(reply));
  // External has already run up to its wait, so one outside result is being waited for before any
  // frame has passed.
  EXPECT_EQ(w.ExternalWaitsPending(), 1);
  Frames(2);
  EXPECT_EQ(log, (Log{"f0", "f1"}));
  log.clear();
  until = true;
  whileFlag = false;
  // The thread sets its own copy of the result, which shares its state with the copy held by the
  // routine. Joining makes sure that Set has finished before the count is read. The count drops at
  // once, but the routine itself resumes only in the next frame.
  std::thread([reply] { reply.Set("body"); }).join();
  EXPECT_EQ(w.ExternalWaitsPending(), 0);
  // All five waits are over in this one frame, and the log follows the order in which the routines
  // were started.
  Frames(1);
  // The awaited routine ends in this phase, before its waiter is checked.
  EXPECT_EQ(log, (Log{"until", "while", "f2", "handle-done", "got body"}));
}

TEST_F(RoutineTest, StoppedByHandleByItselfAndByDestroyingItsOwner) {
  RoutineHandle h = host->StartCoroutine(host->WaitSeconds(0.2f));
  host->StopCoroutine(h);
  // Stopping itself, or destroying its own object, ends the routine at its next wait.
  host->self = host->StartCoroutine(host->StopsItself());
  auto* other = w.CreateGameObject("other")->AddComponent<Host>(&log);
  Ref<Host> otherRef(other);
  other->StartCoroutine(other->DestroysOwner());
  // Five frames are 0.5 s, enough for the stopped 0.2 s wait to have logged "end" and for both
  // "never" lines to have run, had those routines still been alive.
  Frames(5);
  EXPECT_EQ(log, (Log{"begin", "before", "after-destroy"}));
  EXPECT_FALSE(otherRef);
}

TEST_F(RoutineTest, OwnerDeactivatedOrDestroyedStopsItsRoutines) {
  auto* other = w.CreateGameObject("other")->AddComponent<Host>(&log);
  host->StartCoroutine(host->Frames(5));
  other->StartCoroutine(other->Frames(5));
  // Each routine logs frame 0 before its owner is switched off or destroyed, so the two "f0"
  // entries show that both were really running.
  Frames(1);
  host->gameObject().SetActive(false);
  w.Destroy(&other->gameObject());
  Frames(3);
  EXPECT_EQ(log, (Log{"f0", "f0"}));
  host->gameObject().SetActive(true);  // stopped means stopped, not paused
  Frames(2);
  EXPECT_EQ(log.size(), 2u);
  // Starting on an inactive object is refused.
  host->gameObject().SetActive(false);
  // The refusal shows as a handle that tests false.
  EXPECT_FALSE(host->StartCoroutine(host->Frames(1)));
}

// Disabling the component differs from deactivating its object: the routine goes on and logs both
// frames.
TEST_F(RoutineTest, DisabledComponentKeepsItsRoutines) {
  host->StartCoroutine(host->Frames(2));
  host->SetEnabled(false);
  Frames(2);
  EXPECT_EQ(log, (Log{"f0", "f1"}));
}

TEST_F(RoutineTest, ExceptionIsLoggedAndEndsOnlyThatRoutine) {
  lunder_test::LogCapture logs;
  // Started before the counting routine, so it throws first in frame 0, and "f0" in the log shows
  // that the rest of that same phase still ran.
  host->StartCoroutine(host->Throws());
  host->StartCoroutine(host->Frames(2));
  Frames(2);
  logs.Stop();
  EXPECT_EQ(logs.Messages(LogType::Exception), (std::vector<std::string>{"Exception: routine broke"}));
  EXPECT_EQ(log, (Log{"f0", "f1"}));
}

TEST_F(RoutineTest, WaitForFixedUpdateResumesAfterAPhysicsStep) {
  Time::SetFixedDeltaTime(0.02f);
  host->StartCoroutine(host->Fixed());
  // Half of the 0.02 s fixed step: no physics step is due yet, so the routine must still be
  // waiting. The second frame completes the step.
  w.Step(0.01f);
  EXPECT_TRUE(log.empty());
  w.Step(0.01f);
  EXPECT_EQ(log, (Log{"fixed"}));
}

}  // namespace
