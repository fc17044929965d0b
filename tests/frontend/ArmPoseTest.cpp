// The arms' motion per animator state.
#include <gtest/gtest.h>

#include "frontend/ArmPose.h"

namespace {

using frontend::LimbRole;
using frontend::PoseLimb;

// Checks the offsets PoseLimb returns for a limb, given an animator pose filled in by hand instead
// of by a running animator. Pose stores the clip's time in both forms, as a fraction and in
// seconds: 0.3 of a 0.6 s clip is 0.18 s. The side argument is -1 for the left limb and 1 for the
// right.
engine::AnimatorPose Pose(const char* state, float normalized, float length = 0.5f) {
  engine::AnimatorPose p;
  p.state = state;
  p.normalizedTime = normalized;
  p.time = normalized * length;
  return p;
}

TEST(ArmPose, RunningPumpsTheArmsInOpposition) {
  const auto pose = Pose("Run", 0.25f);
  const auto left = PoseLimb(pose, LimbRole::Arm, -1), right = PoseLimb(pose, LimbRole::Arm, 1);
  // Rules out a zero swing first, since zero would also equal its own negative in the next check.
  EXPECT_GT(std::abs(left.eulerDeg.x), 10.f);
  EXPECT_FLOAT_EQ(left.eulerDeg.x, -right.eulerDeg.x);
  EXPECT_FLOAT_EQ(left.position.z, -right.position.z);
  // Half a cycle later each arm has swung to the other side.
  const auto later = PoseLimb(Pose("Run", 0.75f), LimbRole::Arm, -1);
  EXPECT_NEAR(later.eulerDeg.x, -left.eulerDeg.x, 1e-3f);
}

TEST(ArmPose, EachStateHasItsOwnPoseAndUnknownStatesAddNothing) {
  const auto jump = PoseLimb(Pose("Jump", 0.3f, 0.6f), LimbRole::Arm, 1);
  const auto crash = PoseLimb(Pose("Crash", 0.5f, 1), LimbRole::Arm, 1);
  const auto shop = PoseLimb(Pose("ShopHands", 0.2f, 1.5f), LimbRole::Hand, 1);
  EXPECT_LT(jump.eulerDeg.x, -10.f);   // lifted
  EXPECT_LT(crash.eulerDeg.x, -40.f);  // thrown up
  EXPECT_GT(crash.eulerDeg.z, 20.f);   // and out to its side
  EXPECT_NE(shop.eulerDeg.z, 0.f);     // the wrist rolls
  const auto none = PoseLimb(Pose("Dance", 0.5f), LimbRole::Arm, 1);
  EXPECT_EQ(none.eulerDeg, engine::Vector3{});
  EXPECT_EQ(none.position, engine::Vector3{});
}

TEST(ArmPose, ABlendMovesFromThePreviousStatesPose) {
  engine::AnimatorController controller;
  controller.AddState("Crash", 1, false).AddState("Idle", 2, true);
  engine::AnimatorPose p = Pose("Idle", 0, 2);
  p.previousState = "Crash";
  // In seconds: half way through the 1 s Crash state, the same point as Pose("Crash", 0.5f, 1)
  // below. A blend of 0 must therefore give that pose, 1 the Idle pose and 0.5 their mean.
  p.previousTime = 0.5f;
  const auto crash = PoseLimb(Pose("Crash", 0.5f, 1), LimbRole::Arm, -1);
  const auto idle = PoseLimb(Pose("Idle", 0, 2), LimbRole::Arm, -1);
  p.blend = 0;
  EXPECT_NEAR(PoseLimb(p, LimbRole::Arm, -1, &controller).eulerDeg.x, crash.eulerDeg.x, 1e-3f);
  p.blend = 0.5f;
  EXPECT_NEAR(PoseLimb(p, LimbRole::Arm, -1, &controller).eulerDeg.x, (crash.eulerDeg.x + idle.eulerDeg.x) / 2, 1e-3f);
  p.blend = 1;
  EXPECT_NEAR(PoseLimb(p, LimbRole::Arm, -1, &controller).eulerDeg.x, idle.eulerDeg.x, 1e-3f);
}

}  // namespace
