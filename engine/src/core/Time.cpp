// The Time facade: reads and sets the clock of the current world.
// Without a world every reading is the idle default, so early start-up code is safe.
#include "engine/Time.h"
#include <cmath>
#include "WorldImpl.h"
#include "engine/Trace.h"

namespace engine {

namespace {
World::Impl* Clock() {
  World* w = World::Current();
  return w ? &w->impl() : nullptr;
}
}  // namespace

float Time::deltaTime() {
  auto* c = Clock();
  if (!c) return 0;
  return c->inFixed ? c->fixedDt : c->dt;
}
float Time::unscaledDeltaTime() { auto* c = Clock(); return c ? c->udt : 0; }
double Time::time() { auto* c = Clock(); return c ? c->time : 0; }
double Time::unscaledTime() { auto* c = Clock(); return c ? c->utime : 0; }
float Time::timeScale() { auto* c = Clock(); return c ? c->timeScale : 1.f; }

void Time::SetTimeScale(float scale) {
  auto* c = Clock();
  if (!c || !std::isfinite(scale)) return;
  if (scale < 0) scale = 0;  // time never runs backwards
  if (scale == c->timeScale) return;
  c->timeScale = scale;
  if (Trace::Enabled()) Trace::Emit("timescale", {{"value", Trace::Number(scale)}});
}

float Time::fixedDeltaTime() { auto* c = Clock(); return c ? c->fixedDt : 0.02f; }
void Time::SetFixedDeltaTime(float step) {
  auto* c = Clock();
  if (c && std::isfinite(step) && step > 0) c->fixedDt = step;
}
float Time::maximumDeltaTime() { auto* c = Clock(); return c ? c->maxDt : 1.f / 3.f; }
void Time::SetMaximumDeltaTime(float seconds) {
  auto* c = Clock();
  if (c && std::isfinite(seconds) && seconds > 0) c->maxDt = seconds;
}
std::int64_t Time::frameCount() { auto* c = Clock(); return c ? c->frame : 0; }
bool Time::inFixedTimeStep() { auto* c = Clock(); return c && c->inFixed; }

}  // namespace engine
