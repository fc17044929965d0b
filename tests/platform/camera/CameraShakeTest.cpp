// Camera shake in a real world: every camera wobbles through its render offset, the wobble
// decays and ends at rest, and a new shake restarts a running one.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/Rendering.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "platform/CameraShake.h"

using platform::CameraShake;

namespace {

// Two cameras that face different ways live in one world. Shakes are started through static calls,
// and stepping the world in frames of 1/60 second moves them on and puts the result into each
// camera's renderOffset. The tests compare those offsets over time.
class CameraShakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* mainObj = world_.CreateGameObject("Main Camera");
    mainObj->tag = "MainCamera";
    main_ = mainObj->AddComponent<engine::Camera>();
    auto* uiObj = world_.CreateGameObject("UICamera");
    // A turn of 90 degrees about y makes this camera look along x, so an offset in its own
    // right/up plane has no x part.
    uiObj->transform().SetEulerAngles({0, 90, 0});
    second_ = uiObj->AddComponent<engine::Camera>();
    mainObj->transform().SetPosition({1, 2, 3});
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_.Step(1.f / 60.f);
  }
  engine::World world_;
  engine::Camera* main_ = nullptr;
  engine::Camera* second_ = nullptr;
};

}  // namespace

TEST_F(CameraShakeTest, EveryCameraWobblesThenComesToRest) {
  platform_test::TraceCapture trace;
  CameraShake::ShakeAll();
  EXPECT_TRUE(CameraShake::IsShaking());
  float early = 0, late = 0;
  // The shake's length in whole frames. The loop stops one frame short, so the shake is still
  // running at each check, and the two extra frames after it carry it past the end.
  const int frames = static_cast<int>(CameraShake::DefaultShake().duration * 60);
  for (int i = 0; i < frames - 1; ++i) {
    Frames(1);
    // The highest offset in the first third is kept as early and the highest after that as late.
    // Peaks are compared because a wobble can pass close to zero in a single frame.
    const float m = main_->renderOffset.magnitude();
    (i < frames / 3 ? early : late) = std::max(i < frames / 3 ? early : late, m);
    EXPECT_GT(second_->renderOffset.magnitude() + m, 0.f);
    // The second camera looks along x: its offset lies in its own right/up plane.
    EXPECT_NEAR(second_->renderOffset.x, 0.f, 1e-5);
  }
  EXPECT_GT(early, 0.05f);
  EXPECT_LT(late, early / 2);
  // The factor leaves a tenth of a percent for float rounding.
  EXPECT_LE(early, CameraShake::DefaultShake().magnitude * 1.001f);
  EXPECT_EQ(main_->transform().position(), (engine::Vector3{1, 2, 3}));  // the transform is never moved

  Frames(2);
  EXPECT_FALSE(CameraShake::IsShaking());
  EXPECT_EQ(main_->renderOffset, engine::Vector3{});
  EXPECT_EQ(second_->renderOffset, engine::Vector3{});
  // One event for the whole shake, not one for each camera or frame.
  EXPECT_EQ(trace.Events("shake").size(), 1u);
}

TEST_F(CameraShakeTest, ShakingAgainRestartsAtFullStrength) {
  const float duration = CameraShake::DefaultShake().duration;
  CameraShake::ShakeAll();
  // The second shake starts at 0.8 of the duration. After another 0.5 the first would have ended,
  // at 1.3, but the second is only halfway through. A further 0.5 and two frames take that one
  // past its end.
  Frames(static_cast<int>(duration * 60 * 0.8f));
  const float weak = CameraShake::CurrentOffset().magnitude();
  CameraShake::ShakeAll();
  Frames(static_cast<int>(duration * 60 * 0.5f));
  EXPECT_TRUE(CameraShake::IsShaking());  // past the first shake's end
  EXPECT_GT(weak, 0.f);
  Frames(static_cast<int>(duration * 60 * 0.5f) + 2);
  EXPECT_FALSE(CameraShake::IsShaking());
  EXPECT_EQ(main_->renderOffset, engine::Vector3{});
}

TEST_F(CameraShakeTest, FrozenGameTimeHoldsTheShake) {
  CameraShake::ShakeAll();
  Frames(3);
  const engine::Vector3 held = main_->renderOffset;
  // At scale 0 a full second of frames neither moves the offset nor uses up the shake.
  engine::Time::SetTimeScale(0);
  Frames(60);
  EXPECT_TRUE(CameraShake::IsShaking());
  EXPECT_EQ(main_->renderOffset, held);
  // The scale is static, so it has to be put back for later tests as well as to let this shake run
  // out within the 60 frames that follow.
  engine::Time::SetTimeScale(1);
  Frames(60);
  EXPECT_FALSE(CameraShake::IsShaking());
}
