// The lunder program: sets up the process from its flags, builds the scene, and runs it in
// a window or headless. main() only calls Main(); tests drive RunHeadless directly.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include "app/LaunchOptions.h"

namespace engine { class World; }

namespace app {

class ScriptRunner;
class TraceHub;

// Exit codes of lunder.
constexpr int kExitDone = 0;
constexpr int kExitInternal = 1;
constexpr int kExitUsage = 2;

// The fixed frame of headless runs.
constexpr double kHeadlessFrameSeconds = 1.0 / 60.0;

// What drives and ends a run, in a window or headless.
struct RunDrivers {
  ScriptRunner* script = nullptr;         // null: no script
  std::function<bool()> autoplayFinished; // empty: no autoplay
  std::optional<std::int64_t> frameLimit;
  bool realtime = false;                  // headless only: pace every frame to the clock
  TraceHub* trace = nullptr;              // flushed once a frame
  const std::atomic<bool>* stop = nullptr;  // set by a signal: end the run cleanly
};

struct RunOutcome {
  int exitCode = kExitDone;
  std::string message;    // why the run failed
  std::int64_t frames = 0;
};

// The frame-boundary half of a run, shared by both front ends: the run ends when the
// script quits, fails or ends (and the bot is done), when the bot is done without a script,
// at the frame limit, on a stop signal, or when the application quits.
class RunControl {
 public:
  explicit RunControl(const RunDrivers& drivers) : drivers_(drivers) {}
  bool BeforeFrame();  // false: the run is over; see outcome()
  void AfterFrame(double unscaledSeconds);
  const RunOutcome& outcome() const { return outcome_; }

 private:
  RunDrivers drivers_;
  RunOutcome outcome_;
  bool scriptDone_ = false;
};

// Steps the world in fixed frames under a RunControl. Paces to the clock with `realtime`
// and while the world waits on outside work, so unscaled time then matches a player's.
RunOutcome RunHeadless(engine::World& world, const RunDrivers& drivers);

// The data folder when --data-dir is not given: $XDG_DATA_HOME/lunder, else ~/.local/share/lunder.
std::string DefaultDataDir();

int Main(int argc, const char* const* argv);

}  // namespace app
