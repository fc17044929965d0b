// The headless loop in process, on a real world: what ends a run, and a script's `until`
// watching events the world emits through the trace hub.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/Host.h"
#include "app/ScriptRunner.h"
#include "app/TraceHub.h"
#include "engine/Engine.h"

namespace app {
namespace {

// Emits a window event in the frame its count reaches `at`.
class Announcer : public engine::Component {
 public:
  int at = 0;
  int frames = 0;
  void Update() override {
    if (++frames == at) engine::Trace::Emit("window", {{"op", "open"}, {"name", "MainMenu"}});
  }
};

// Waits on outside work from its start until the frame its count reaches `readyAt`.
class OutsideWaiter : public engine::Component {
 public:
  int readyAt = 0;
  int frames = 0;
  engine::AsyncResult<int> reply;
  void Start() override { StartCoroutine(WaitForReply()); }
  void Update() override {
    if (++frames == readyAt) reply.Set(1);
  }
  engine::Routine WaitForReply() { co_await reply; }
};

// Asks for outside work in its first frame; another thread answers a millisecond later, as a
// refused connection or a server on this machine would. Notes the frame the answer is seen.
class QuickReply : public engine::Component {
 public:
  std::int64_t askedAt = -1, seenAt = -1;
  engine::AsyncResult<int> reply;
  std::thread worker;
  ~QuickReply() override {
    if (worker.joinable()) worker.join();
  }
  void Start() override { StartCoroutine(Ask()); }
  engine::Routine Ask() {
    askedAt = engine::Time::frameCount();
    worker = std::thread([r = reply] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      r.Set(1);
    });
    co_await reply;
    seenAt = engine::Time::frameCount();
  }
};

// Does nothing the world can see; the loop tests only need the script's timing.
class NoActions : public ScriptActions {
 public:
  void SetFire1(bool) override {}
  void SetKey(engine::KeyCode, bool) override {}
  bool Click(const std::string&, std::string& e) override { return e = "none here", false; }
  bool Toggle(const std::string&, bool, std::string& e) override { return e = "none here", false; }
  bool SetBot(bool, std::string&) override { return true; }
  void SetPaused(bool) override {}
  void SetScreenSize(int, int) override {}
  void CommandStarted(const Command&) override {}
};

std::vector<Command> Parse(const char* text) {
  ParsedScript s = ParseScript(text);
  EXPECT_TRUE(s.ok()) << s.error;
  return s.commands;
}

TEST(Headless, StopsAtTheFrameLimitOrWhenTheBotIsDone) {
  {
    engine::World world;
    world.MakeCurrent();
    RunDrivers drivers;
    drivers.frameLimit = 5;
    RunOutcome out = RunHeadless(world, drivers);
    EXPECT_EQ(out.exitCode, kExitDone);
    EXPECT_EQ(out.frames, 5);
    EXPECT_EQ(engine::Time::frameCount(), 5);
    EXPECT_NEAR(engine::Time::unscaledTime(), 5.0 / 60.0, 1e-4);
  }
  {
    engine::World world;
    world.MakeCurrent();
    int seen = 0;
    RunDrivers drivers;
    drivers.autoplayFinished = [&seen] { return ++seen > 12; };
    drivers.frameLimit = 1000;
    EXPECT_EQ(RunHeadless(world, drivers).frames, 12);
  }
  {
    engine::World world;
    world.MakeCurrent();
    std::atomic<bool> stop{true};
    RunDrivers drivers;
    drivers.stop = &stop;
    drivers.frameLimit = 1000;
    EXPECT_EQ(RunHeadless(world, drivers).frames, 0);
  }
}

TEST(Headless, ScriptUntilSeesTheWorldsTraceAndFailuresGiveExitCode2) {
  engine::World world;
  world.MakeCurrent();
  world.CreateGameObject("announcer")->AddComponent<Announcer>()->at = 40;

  NoActions actions;
  ScriptRunner runner(Parse("until window MainMenu 2\nframes 3\nclick Nothing\n"), actions);
  TraceHub hub;  // no file: only the watcher
  hub.AddWatcher([&runner](const std::string& line) { runner.Observe(line); });
  hub.Install();
  RunDrivers drivers;
  drivers.script = &runner;
  drivers.trace = &hub;
  drivers.frameLimit = 1000;
  RunOutcome out = RunHeadless(world, drivers);
  hub.Uninstall();

  EXPECT_EQ(out.frames, 40 + 3);
  EXPECT_EQ(out.exitCode, kExitUsage);
  EXPECT_EQ(out.message, "line 3: click: none here");
}

TEST(Headless, ScriptEndEndsTheRunUnlessTheBotStillPlays) {
  engine::World world;
  world.MakeCurrent();
  NoActions actions;
  ScriptRunner runner(Parse("frames 4\n"), actions);
  int seen = 0;
  RunDrivers drivers;
  drivers.script = &runner;
  drivers.autoplayFinished = [&seen] { return ++seen > 10; };
  drivers.frameLimit = 1000;
  EXPECT_EQ(RunHeadless(world, drivers).frames, 10);
}

TEST(Headless, RealtimeFollowsTheClock) {
  engine::World world;
  world.MakeCurrent();
  RunDrivers drivers;
  drivers.frameLimit = 13;
  drivers.realtime = true;
  const auto start = std::chrono::steady_clock::now();
  RunHeadless(world, drivers);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The first frame starts at once; twelve more are paced a frame apart.
  EXPECT_GE(seconds, 12.0 / 60.0 - 0.005);
}

TEST(Headless, OutsideWorkInFlightPacesToTheClock) {
  engine::World world;
  world.MakeCurrent();
  world.CreateGameObject("waiter")->AddComponent<OutsideWaiter>()->readyAt = 14;
  RunDrivers drivers;
  drivers.frameLimit = 30;
  const auto start = std::chrono::steady_clock::now();
  RunHeadless(world, drivers);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(world.ExternalWaitsPending(), 0);
  EXPECT_GE(seconds, 12.0 / 60.0 - 0.005);
}

// The same seed must give the same run: an answer that comes within a frame is seen in the
// frame after the question, never one later because the loop raced ahead of the answer.
TEST(Headless, AnAnswerDueWithinAFrameIsSeenInTheNextFrameEveryTime) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    engine::World world;
    world.MakeCurrent();
    auto* asker = world.CreateGameObject("asker")->AddComponent<QuickReply>();
    RunDrivers drivers;
    drivers.frameLimit = 6;
    RunHeadless(world, drivers);
    ASSERT_GE(asker->askedAt, 0);
    EXPECT_EQ(asker->seenAt, asker->askedAt + 1) << "attempt " << attempt;
  }
}

}  // namespace
}  // namespace app
