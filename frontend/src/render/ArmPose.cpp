// The arms' motion per animator state: running pumps the arms in turn, a jump lifts them,
// a crash throws them up, and the two shop poses turn a sleeve or a glove to the camera.
#include "frontend/ArmPose.h"

#include <cmath>
#include <string_view>

namespace frontend {

namespace {

constexpr float kTau = 2 * engine::Mathf::PI;

float Smooth01(float x) {
  x = engine::Mathf::Clamp01(x);
  return x * x * (3 - 2 * x);
}

LimbOffset StatePose(std::string_view state, float t, float n, LimbRole role, int side) {
  LimbOffset o;
  const float s = static_cast<float>(side);
  const bool arm = role == LimbRole::Arm;
  if (state == "Idle") {
    const float breath = std::sin(kTau * t / 2.f + s * 0.6f);
    o.eulerDeg = {arm ? 3.f * breath : 4.f * breath, 0, 0};
    o.position = {0, arm ? 0.012f * breath : 0, 0};
  } else if (state == "Run") {
    // One full swing per cycle; the two arms in opposition.
    const float swing = std::sin(kTau * n) * s;
    const float bounce = std::fabs(std::cos(kTau * n));
    if (arm) {
      o.eulerDeg = {24.f * swing, 0, -4.f * s * bounce};
      o.position = {0, 0.03f * bounce, 0.08f * swing};
    } else {
      o.eulerDeg = {10.f * swing, 0, 0};
    }
  } else if (state == "Jump") {
    const float lift = std::sin(engine::Mathf::PI * Smooth01(n * 1.4f));
    if (arm) {
      o.eulerDeg = {-32.f * lift, 0, 14.f * s * lift};
      o.position = {0.04f * s * lift, 0.09f * lift, 0};
    } else {
      o.eulerDeg = {-18.f * lift, 0, 0};
    }
  } else if (state == "Crash") {
    const float thrown = Smooth01(n * 3.f);
    const float wobble = std::sin(t * 26.f + s) * (1.f - engine::Mathf::Clamp01(n));
    if (arm) {
      o.eulerDeg = {-58.f * thrown + 6.f * wobble, 0, 36.f * s * thrown};
      o.position = {0.08f * s * thrown, 0.12f * thrown, 0};
    } else {
      o.eulerDeg = {22.f * wobble, 0, 30.f * s * thrown};
    }
  } else if (state == "ShopArms") {
    // The sleeve turns outward and back, so the garment shows from the side.
    const float turn = std::sin(kTau * t / 1.5f);
    if (arm) {
      o.eulerDeg = {-12.f + 4.f * turn, 28.f * s, 12.f * s};
      o.position = {0.06f * s, 0.05f, 0};
    } else {
      o.eulerDeg = {8.f * turn, 0, 0};
    }
  } else if (state == "ShopHands") {
    // The hands come up in front and the wrists roll to show both sides of the glove.
    const float roll = std::sin(kTau * t / 1.5f);
    if (arm) {
      o.eulerDeg = {-26.f, -10.f * s, 0};
      o.position = {-0.05f * s, 0.1f, 0.05f};
    } else {
      o.eulerDeg = {-10.f, 0, 40.f * roll * s};
    }
  }
  return o;
}

}  // namespace

LimbOffset PoseLimb(const engine::AnimatorPose& pose, LimbRole role, int side,
                    const engine::AnimatorController* controller) {
  const LimbOffset now = StatePose(pose.state, pose.time, pose.normalizedTime, role, side);
  if (pose.previousState.empty() || pose.blend >= 1.f) return now;
  float previousN = 0;
  if (controller)
    if (const engine::AnimatorStateDef* def = controller->FindState(pose.previousState); def && def->length > 0)
      previousN = engine::Mathf::Clamp01(pose.previousTime / def->length);
  const LimbOffset before = StatePose(pose.previousState, pose.previousTime, previousN, role, side);
  const float w = engine::Mathf::Clamp01(pose.blend);
  return {engine::Vector3::Lerp(before.eulerDeg, now.eulerDeg, w), engine::Vector3::Lerp(before.position, now.position, w)};
}

}  // namespace frontend
