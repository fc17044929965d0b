// The script runner against a recording stand-in for the program: which frame each action
// lands in, how `until` sees events, and how failures stop the run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/ScriptRunner.h"

namespace app {
namespace {

// Plays scripts through a ScriptRunner without a real program, using a fixed frame length so that
// seconds turn into exact frame counts. Harness parses the text, then loops: BeforeFrame lets the
// runner act and says whether a frame is due, a callback may feed trace lines to Observe, and
// AfterFrame reports the time spent. The runner's calls land in RecordingActions, which stamps
// them with the current frame number. Tests then compare that log, the frame count and the final
// state.
constexpr double kFrame = 1.0 / 60.0;

// Records each action as "frame N: what", N being the frame the action precedes.
class RecordingActions : public ScriptActions {
 public:
  std::vector<std::string> log;
  // Harness keeps this in step with its own count. With a stale value, each log entry would name
  // the wrong frame.
  int frame = 0;
  bool clickSucceeds = true;
  std::function<void(const std::string&)> onClick;  // what the pressed button sets off

  void SetFire1(bool down) override { Note(std::string("fire1 ") + (down ? "down" : "up")); }
  void SetKey(engine::KeyCode key, bool down) override {
    Note("key " + std::string(engine::KeyCodeName(key)) + (down ? " down" : " up"));
  }
  // A refused click leaves no entry of its own in the log. Its reason goes out through `error`,
  // and the runner puts the line number and command name before it.
  bool Click(const std::string& name, std::string& error) override {
    if (!clickSucceeds) {
      error = "no active, interactable button '" + name + "'";
      return false;
    }
    Note("click " + name);
    // Runs inside the click itself, so a line it passes to Observe arrives between frames, before
    // the next BeforeFrame.
    if (onClick) onClick(name);
    return true;
  }
  bool Toggle(const std::string& name, bool on, std::string&) override {
    Note("toggle " + name + (on ? " on" : " off"));
    return true;
  }
  bool SetBot(bool on, std::string&) override {
    Note(std::string("bot ") + (on ? "on" : "off"));
    return true;
  }
  void SetPaused(bool paused) override { Note(paused ? "pause" : "resume"); }
  void SetScreenSize(int w, int h) override { Note("screen " + std::to_string(w) + "x" + std::to_string(h)); }
  void CommandStarted(const Command& cmd) override { Note("> " + cmd.text); }

 private:
  void Note(const std::string& what) { log.push_back("frame " + std::to_string(frame) + ": " + what); }
};

struct Harness {
  // Declared before the runner because members are built in this order and the runner's
  // constructor is handed this object.
  RecordingActions actions;
  ScriptRunner runner;
  int frames = 0;

  explicit Harness(const char* script) : runner(Parse(script), actions) {}

  static std::vector<Command> Parse(const char* text) {
    ParsedScript s = ParseScript(text);
    // Not an ASSERT, which cannot be used in a function that returns a value. After a bad script
    // the test is marked failed but carries on with an empty command list.
    EXPECT_TRUE(s.ok()) << s.error;
    return s.commands;
  }

  // Runs frames until the script stops or `maxFrames` pass; `during(frame)` may emit
  // trace lines inside each frame, as the world would.
  ScriptRunner::State Run(int maxFrames, const std::function<void(int)>& during = {}) {
    for (int i = 0; i < maxFrames; ++i) {
      ScriptRunner::State st = runner.BeforeFrame();
      // A stop is returned before the frame is counted, so `frames` holds only frames that really
      // ran.
      if (st != ScriptRunner::State::RunFrame) return st;
      if (during) during(frames);
      ++frames;
      // Moved on before AfterFrame, so whatever the runner does once frame 0 is over, such as
      // letting go of a key, is logged as preceding frame 1.
      actions.frame = frames;
      runner.AfterFrame(kFrame);
    }
    // The limit was reached with the script still going. A later Run carries on from here, since
    // the runner and the frame count are kept.
    return ScriptRunner::State::RunFrame;
  }
};

// The value is inserted without escaping, so it must hold no quotes or backslashes.
std::string Line(const char* ev, const char* field, const char* value) {
  return std::string("{\"f\":0,\"t\":0,\"gt\":0,\"ev\":\"") + ev + "\",\"" + field + "\":\"" + value + "\"}";
}

TEST(ScriptRunner, WaitAndFramesSpendExactlyTheirFrames) {
  Harness h("wait 0.5\nframes 7\nwait 0\nframes 0\n");
  EXPECT_EQ(h.Run(1000), ScriptRunner::State::Finished);
  // Half a second at 60 frames a second is 30 frames, then 7 more. The two zero-length commands
  // add none, so both start at frame 37.
  EXPECT_EQ(h.frames, 30 + 7);
  EXPECT_EQ(h.actions.log, (std::vector<std::string>{
                               "frame 0: > wait 0.5",
                               "frame 30: > frames 7",
                               "frame 37: > wait 0",
                               "frame 37: > frames 0",
                           }));
}

TEST(ScriptRunner, ImmediateCommandsRunBetweenFramesInOrder) {
  Harness h("click Start_OnClick\ntoggle Music on\nbot off\npause\nscreen 800 600\nresume\nframes 1\nquit\nframes 5\n");
  EXPECT_EQ(h.Run(100), ScriptRunner::State::Finished);
  // A script that merely runs out of commands also ends as Finished, so the quit is checked
  // through its own flag.
  EXPECT_TRUE(h.runner.quitCommanded());
  EXPECT_EQ(h.frames, 1);  // nothing after quit runs
  EXPECT_EQ(h.actions.log, (std::vector<std::string>{
                               "frame 0: > click Start_OnClick", "frame 0: click Start_OnClick",
                               "frame 0: > toggle Music on", "frame 0: toggle Music on",
                               "frame 0: > bot off", "frame 0: bot off",
                               "frame 0: > pause", "frame 0: pause",
                               "frame 0: > screen 800 600", "frame 0: screen 800x600",
                               "frame 0: > resume", "frame 0: resume",
                               "frame 0: > frames 1",
                               "frame 1: > quit",
                           }));
}

TEST(ScriptRunner, TapIsDownForOneFrameAndRepeatedTapsStaySeparate) {
  Harness h("tap\ntap\nkey space\nkey escape\nframes 1\n");
  EXPECT_EQ(h.Run(100), ScriptRunner::State::Finished);
  EXPECT_EQ(h.actions.log, (std::vector<std::string>{
                               "frame 0: > tap", "frame 0: fire1 down",
                               "frame 1: fire1 up",
                               // frame 1 shows Fire1 up; the second tap goes down in frame 2
                               "frame 2: > tap", "frame 2: fire1 down",
                               "frame 3: fire1 up",
                               // another control need not wait
                               "frame 3: > key space", "frame 3: key space down",
                               "frame 4: key space up",
                               "frame 4: > key escape", "frame 4: key escape down",
                               "frame 5: key escape up",
                               "frame 5: > frames 1",
                           }));
  // One frame each for the first tap, the gap showing the button up, the second tap, space, escape
  // and `frames 1`.
  EXPECT_EQ(h.frames, 6);
}

TEST(ScriptRunner, FailingClickStopsWithItsLine) {
  Harness h("frames 2\n\nclick Missing_OnClick\nframes 5\n");
  h.actions.clickSucceeds = false;
  EXPECT_EQ(h.Run(100), ScriptRunner::State::Failed);
  EXPECT_EQ(h.runner.error(), "line 3: click: no active, interactable button 'Missing_OnClick'");
  // The click is refused before a third frame starts, and the `frames 5` after it is never
  // reached.
  EXPECT_EQ(h.frames, 2);
  EXPECT_EQ(h.runner.BeforeFrame(), ScriptRunner::State::Failed);  // stays failed
}

TEST(ScriptRunner, UntilStopsInTheFrameTheEventArrives) {
  Harness h("until window MainMenu\nframes 1\n");
  auto st = h.Run(1000, [&](int f) {
    if (f == 10) h.runner.Observe(Line("window", "name", "Options"));    // another name
    if (f == 20) h.runner.Observe(Line("text", "object", "MainMenu"));   // another kind
    if (f == 299) h.runner.Observe(Line("window", "name", "MainMenu"));
  });
  EXPECT_EQ(st, ScriptRunner::State::Finished);
  // The match arrives in the frame with index 299, so 300 frames have run when the wait ends, and
  // `frames 1` adds one.
  EXPECT_EQ(h.frames, 301);
  EXPECT_EQ(h.actions.log.back(), "frame 300: > frames 1");
}

TEST(ScriptRunner, UntilMatchesNameOrObjectAndAnyWhenNoneIsGiven) {
  Harness h("until text creditText\nuntil log\nuntil cue Jump\nframes 1\n");
  // The name is compared with the "object" field for the text event and with "name" for the cue.
  // An event seen during frame 1 lets the next command start at frame 2.
  auto st = h.Run(100, [&](int f) {
    if (f == 1) h.runner.Observe(Line("text", "object", "creditText"));
    if (f == 2) h.runner.Observe(Line("log", "message", "anything"));
    if (f == 3) h.runner.Observe(Line("cue", "name", "Jump"));
  });
  EXPECT_EQ(st, ScriptRunner::State::Finished);
  EXPECT_EQ(h.actions.log, (std::vector<std::string>{
                               "frame 0: > until text creditText",
                               "frame 2: > until log",
                               "frame 3: > until cue Jump",
                               "frame 4: > frames 1",
                           }));
}

TEST(ScriptRunner, UntilSeesWhatHappenedSinceThePreviousUntil) {
  // The menu opens during the wait, and the click's window opens between frames: neither
  // may be missed. An event consumed by one `until` does not satisfy the next.
  Harness h("wait 1\nuntil window MainMenu 1\nclick Options_OnClick\nuntil window Options 1\nuntil window Options 0.5\n");
  h.actions.onClick = [&](const std::string&) { h.runner.Observe(Line("window", "name", "Options")); };
  auto st = h.Run(1000, [&](int f) {
    if (f == 30) h.runner.Observe(Line("window", "name", "MainMenu"));
  });
  EXPECT_EQ(st, ScriptRunner::State::Failed);
  EXPECT_EQ(h.runner.error(), "line 5: until: no 'window' for 'Options' event within 0.5 s");
  // The wait takes 60 frames. The first two untils are met at once by events already seen, in
  // frame 30 and during the click. The Options event is then used up, so the last until runs its
  // full 0.5 s, 30 frames, and fails.
  EXPECT_EQ(h.frames, 60 + 30);
}

TEST(ScriptRunner, ALongUntilReadsEachObservedLineOnce) {
  // A busy trace behind two long waits: every line is read once, not once a frame.
  Harness h("until cue Jump 10\nuntil cue Land 10\n");
  constexpr int kPerFrame = 5;
  auto st = h.Run(1000, [&](int f) {
    for (int i = 0; i < kPerFrame; ++i) h.runner.Observe(Line("cue", "name", "Step"));
    if (f == 400) h.runner.Observe(Line("cue", "name", "Jump"));
    if (f == 500) h.runner.Observe(Line("cue", "name", "Land"));
  });
  EXPECT_EQ(st, ScriptRunner::State::Finished);
  EXPECT_EQ(h.frames, 501);
  EXPECT_EQ(h.actions.log, (std::vector<std::string>{"frame 0: > until cue Jump 10", "frame 401: > until cue Land 10"}));
  // Frames 0 to 500 give 501 times 5 lines, plus Jump and Land: 2507. Rereading earlier lines in
  // each frame would push the count far higher.
  EXPECT_EQ(h.runner.linesRead(), static_cast<std::size_t>(501 * kPerFrame + 2));
}

TEST(ScriptRunner, UntilTimesOutInUnscaledSeconds) {
  Harness h("until music 2\n");
  EXPECT_EQ(h.Run(1000), ScriptRunner::State::Failed);
  EXPECT_EQ(h.runner.error(), "line 1: until: no 'music' event within 2 s");
  // Two seconds of the 1/60 s passed to AfterFrame make 120 frames.
  EXPECT_EQ(h.frames, 120);
}

TEST(ScriptRunner, IgnoresLinesNoUntilWaitsFor) {
  EXPECT_EQ(TraceLineKind(R"({"f":1,"t":0.1,"gt":0.1,"ev":"window","op":"open"})"), "window");
  EXPECT_EQ(TraceLineKind("not json"), "");
  Harness h("until window\n");
  h.runner.Observe("{\"ev\":\"window\"");  // malformed: kept, but never matches
  auto st = h.Run(10);
  EXPECT_EQ(st, ScriptRunner::State::RunFrame);
  // The same wait is still open after ten frames. This good line ends it, which shows that the
  // malformed one before it did not block later matches.
  h.runner.Observe(Line("window", "name", "X"));
  EXPECT_EQ(h.Run(10), ScriptRunner::State::Finished);
}

}  // namespace
}  // namespace app
