// Runs a parsed script against the program one frame at a time. What a command does to the
// world goes through ScriptActions, so the runner is tested without a world.
#pragma once
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "app/Script.h"

namespace app {

// What the running program does for the script's commands. Failures fill `error`.
class ScriptActions {
 public:
  virtual ~ScriptActions() = default;
  virtual void SetFire1(bool down) = 0;
  virtual void SetKey(engine::KeyCode key, bool down) = 0;
  virtual bool Click(const std::string& name, std::string& error) = 0;
  virtual bool Toggle(const std::string& name, bool on, std::string& error) = 0;
  virtual bool SetBot(bool on, std::string& error) = 0;
  virtual void SetPaused(bool paused) = 0;
  virtual void SetScreenSize(int width, int height) = 0;
  // A command begins; the host records it in the trace.
  virtual void CommandStarted(const Command& cmd) = 0;
};

class ScriptRunner {
 public:
  enum class State {
    RunFrame,  // step one frame, then call AfterFrame
    Finished,  // the script ended or quit
    Failed,    // see error()
  };

  ScriptRunner(std::vector<Command> commands, ScriptActions& actions);

  // Before each frame: carries out commands until one needs a frame to pass.
  State BeforeFrame();
  // After each frame, with that frame's unscaled seconds.
  void AfterFrame(double unscaledSeconds);
  // Any thread: one trace line, as written. Only kinds some `until` waits for are kept.
  void Observe(const std::string& line);

  const std::string& error() const { return error_; }
  bool quitCommanded() const { return quit_; }
  // Observed lines read so far; each is read once, however long an `until` waits.
  std::size_t linesRead() const { return linesRead_; }

 private:
  // A button or key pressed for one frame; pressing it again needs a frame with it up.
  struct Control {
    bool fire1 = false;
    engine::KeyCode key = engine::KeyCode::None;
    bool operator==(const Control&) const = default;
  };

  State Fail(const Command& cmd, const std::string& why);
  void Next();
  bool TakeMatch(const Command& cmd);  // main thread; consumes up to the matching line
  void ReadInbox();                    // main thread; moves new lines into `seen_`

  // A watched line as an `until` compares it.
  struct Seen {
    std::string kind;
    std::optional<std::string> name, object;
  };

  std::vector<Command> commands_;
  ScriptActions& actions_;
  std::size_t index_ = 0;
  bool started_ = false;       // the current command has begun
  double elapsed_ = 0;         // unscaled seconds since the current command began
  long long framesRun_ = 0;    // frames since the current command began
  std::optional<Control> releasePending_;  // released after the last frame, not yet seen up
  std::string error_;
  bool quit_ = false;

  std::set<std::string, std::less<>> watchedKinds_;
  std::mutex inboxMutex_;
  std::deque<std::string> inbox_;  // watched lines not read yet (any thread adds)
  // Main thread only: the lines read since the last `until` ended, and how many of them the
  // current `until` has already turned down, so a long wait looks at each line once.
  std::deque<Seen> seen_;
  std::size_t scanned_ = 0;
  std::size_t linesRead_ = 0;
};

// The "ev" of a trace line without parsing all of it; empty when there is none.
std::string_view TraceLineKind(std::string_view line);

}  // namespace app
