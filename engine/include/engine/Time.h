// Time: the one clock of the current world. Scaled time drives updates, tweens, routine
// waits and physics; unscaled time is the real (or, headless, the simulated) frame time.
#pragma once
#include <cstdint>

namespace engine {

struct Time {
  static float deltaTime();          // scaled, this frame
  static float unscaledDeltaTime();  // clamped to maximumDeltaTime
  static double time();              // scaled seconds since the world began
  static double unscaledTime();
  static float timeScale();
  static void SetTimeScale(float scale);  // emits a "timescale" trace event when it changes
  static float fixedDeltaTime();          // the physics step, in scaled seconds (default 1/50)
  static void SetFixedDeltaTime(float step);
  static float maximumDeltaTime();        // clamp on one frame's unscaled time (default 1/3 s)
  static void SetMaximumDeltaTime(float seconds);
  static std::int64_t frameCount();
  static bool inFixedTimeStep();          // true while FixedUpdate/physics runs
};

}  // namespace engine
