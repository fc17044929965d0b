// The camera shake as an engine system: advanced in game time after the tweens each frame,
// writing every camera's render offset, and clearing the offsets it wrote when it ends.
#include "platform/CameraShake.h"

#include <cmath>
#include <mutex>
#include <vector>

#include "engine/Object.h"
#include "engine/Rendering.h"
#include "engine/Trace.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace platform {
namespace {

constexpr float kTau = 6.2831853f;

struct ShakeState {
  std::mutex mutex;
  bool active = false;
  float elapsed = 0;
  ShakeSettings settings;
};

ShakeState& shake() {
  static ShakeState s;
  return s;
}

// Two incommensurate sines per axis: irregular enough to read as a shake, yet the same
// every run.
engine::Vector3 OffsetAt(const ShakeSettings& s, float t) {
  if (t >= s.duration || s.duration <= 0) return {};
  const float decay = (1 - t / s.duration) * (1 - t / s.duration);
  const float w = kTau * s.frequency * t;
  const float x = 0.6f * std::sin(w) + 0.4f * std::sin(1.73f * w + 1.3f);
  const float y = 0.6f * std::sin(1.31f * w + 0.7f) + 0.4f * std::sin(2.11f * w + 2.1f);
  return {x * s.magnitude * decay, y * s.magnitude * decay, 0};
}

class ShakeSystem final : public engine::EngineSystem {
 public:
  explicit ShakeSystem(engine::World&) {}

  void LateFrame(float dt) override {
    engine::Vector3 local;
    bool running;
    {
      ShakeState& s = shake();
      std::lock_guard lock(s.mutex);
      if (!s.active && touched_.empty()) return;
      if (s.active) {
        s.elapsed += dt;
        if (s.elapsed >= s.settings.duration) s.active = false;
      }
      running = s.active;
      local = running ? OffsetAt(s.settings, s.elapsed) : engine::Vector3{};
    }
    // Cameras the shake has moved, so a camera disabled mid-shake is still put back.
    for (engine::Camera* c : engine::Camera::allCameras()) {
      bool known = false;
      for (auto& r : touched_) known = known || r.get() == c;
      if (!known) touched_.emplace_back(c);
    }
    for (auto& ref : touched_) {
      engine::Camera* c = ref.get();
      if (!c) continue;
      const engine::Transform& t = c->transform();
      c->renderOffset = t.right() * local.x + t.up() * local.y;
    }
    if (!running) touched_.clear();
  }

 private:
  std::vector<engine::Ref<engine::Camera>> touched_;
};

}  // namespace

void CameraShake::ShakeAll() { ShakeAll(DefaultShake()); }

void CameraShake::ShakeAll(const ShakeSettings& settings) {
  {
    ShakeState& s = shake();
    std::lock_guard lock(s.mutex);
    s.settings = settings;
    s.elapsed = 0;
    s.active = true;
  }
  if (engine::World* w = engine::World::Current()) w->System<ShakeSystem>();
  engine::Trace::Emit("shake");
}

bool CameraShake::IsShaking() {
  ShakeState& s = shake();
  std::lock_guard lock(s.mutex);
  return s.active;
}

engine::Vector3 CameraShake::CurrentOffset() {
  ShakeState& s = shake();
  std::lock_guard lock(s.mutex);
  return s.active ? OffsetAt(s.settings, s.elapsed) : engine::Vector3{};
}

}  // namespace platform
