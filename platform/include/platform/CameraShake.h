// Camera shake: "shake all cameras with the default shake". A short decaying wobble in each
// camera's own right/up plane, carried by the camera's render offset so it never fights
// the tweens and rigs that move the camera's transform.
#pragma once
#include "engine/Math.h"

namespace platform {

struct ShakeSettings {
  float duration = 0.45f;   // seconds of game time
  float magnitude = 0.12f;  // peak offset, arena units
  float frequency = 22.f;   // wobbles per second
};

class CameraShake {
 public:
  // Shakes every enabled camera of the current world; a shake already running restarts
  // at full strength. Emits a "shake" trace event.
  static void ShakeAll();
  static void ShakeAll(const ShakeSettings& settings);
  static ShakeSettings DefaultShake() { return {}; }
  static bool IsShaking();
  // The offset of the running shake in the camera's own axes (x right, y up); zero when still.
  static engine::Vector3 CurrentOffset();
};

}  // namespace platform
