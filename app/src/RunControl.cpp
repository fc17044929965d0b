// The run's frame boundary: the script's commands, the trace's flush, and when it ends.
#include "app/RunControl.h"

#include "app/ScriptRunner.h"
#include "app/TraceHub.h"
#include "engine/Device.h"

namespace app {

bool RunControl::BeforeFrame() {
  if (drivers_.stop && drivers_.stop->load()) return false;
  // A trace asked for and lost: the run would only claim what nobody can read.
  if (drivers_.trace && drivers_.trace->Failed()) return false;
  if (engine::Application::isQuitting()) return false;
  if (drivers_.frameLimit && outcome_.frames >= *drivers_.frameLimit) return false;

  if (drivers_.script && !scriptDone_) {
    switch (drivers_.script->BeforeFrame()) {
      case ScriptRunner::State::RunFrame:
        break;
      case ScriptRunner::State::Failed:
        outcome_.exitCode = kExitUsage;
        outcome_.message = drivers_.script->error();
        return false;
      case ScriptRunner::State::Finished:
        scriptDone_ = true;
        if (drivers_.script->quitCommanded()) return false;
        break;
    }
  }
  const bool scriptOpen = drivers_.script && !scriptDone_;
  const bool botOpen = drivers_.autoplayFinished && !drivers_.autoplayFinished();
  const bool driven = drivers_.script || drivers_.autoplayFinished;
  return !driven || scriptOpen || botOpen;
}

void RunControl::AfterFrame(double unscaledSeconds) {
  ++outcome_.frames;
  if (drivers_.script && !scriptDone_) drivers_.script->AfterFrame(unscaledSeconds);
  if (drivers_.trace) drivers_.trace->Flush();
}

RunOutcome RunHeadless(engine::World& world, const RunDrivers& drivers) {
  RunControl control(drivers);
  NullWindow backend(world, drivers.realtime);
  RunFrames(world, backend, control);
  return control.outcome();
}

}  // namespace app
