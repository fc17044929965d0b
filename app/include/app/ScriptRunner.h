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
  std::deque<std::string> inbox_;  // watched lines since the last `until` ended
};

// The "ev" of a trace line without parsing all of it; empty when there is none.
std::string_view TraceLineKind(std::string_view line);

}  // namespace app
