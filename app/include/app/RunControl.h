// What drives and ends a run, and the frame boundary that applies it: the same for a run in
// a window and a headless one.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/MainLoop.h"

namespace app {

class ScriptRunner;
class TraceHub;

// Exit codes of lunder.
constexpr int kExitDone = 0;
constexpr int kExitInternal = 1;
constexpr int kExitUsage = 2;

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

// The run ends when the script quits, fails or ends (and the bot is done), when the bot is
// done without a script, at the frame limit, on a stop signal, or when the application quits.
class RunControl final : public FrameBoundary {
 public:
  explicit RunControl(const RunDrivers& drivers) : drivers_(drivers) {}
  bool BeforeFrame() override;  // false: the run is over; see outcome()
  void AfterFrame(double unscaledSeconds) override;
  const RunOutcome& outcome() const { return outcome_; }

 private:
  RunDrivers drivers_;
  RunOutcome outcome_;
  bool scriptDone_ = false;
};

// The run without a window: fixed frames under a RunControl (see NullWindow for the pacing).
RunOutcome RunHeadless(engine::World& world, const RunDrivers& drivers);

}  // namespace app
