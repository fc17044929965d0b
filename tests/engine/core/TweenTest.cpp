// Tweens: every target property, the eases at known points, loops, delays, actions,
// cancelling and targets that go away.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "engine/Engine.h"

using namespace engine;

namespace {

// Drives tweens through a live World and compares transforms, colours and callback results with
// hand-worked values. The fixture builds a small scene for each test, with obj parented under an
// object that sits 10 along x, so local and world positions differ and mixing them up shows. Run
// steps the world in equal frames, and expectations are read between runs at known fractions of a
// tween's duration. Tint is the colour target on obj that Color and Alpha tweens read and write.
// Tests that count callbacks capture locals by reference, so the world is stepped only while those
// locals are alive.
struct Tint : Component, ColorTarget {
  engine::Color color{1, 1, 1, 1};
  Color GetTweenColor() const override { return color; }
  void SetTweenColor(engine::Color c) override { color = c; }
};

void ExpectNear(Vector3 a, Vector3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-3f) << what;
}

TEST(Ease, KnownPoints) {
  struct Case { Ease e; float t, v; };
  // InOutQuad at 0.25 is 2 * 0.25^2 = 0.125, mirrored at 0.75 to 0.875; OutQuad at 0.5 is 1 -
  // 0.5^2 = 0.75. The Shake rows trace one full swing: 0, 1, 0, -1, 0.
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},     {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InOutQuad, 0.5f, 0.5f},
      {Ease::InOutQuad, 0.75f, 0.875f}, {Ease::OutQuad, 0.5f, 0.75f},   {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f}, {Ease::Shake, 0.f, 0.f},         {Ease::Shake, 0.25f, 1.f},
      {Ease::Shake, 0.5f, 0.f},       {Ease::Shake, 0.75f, -1.f},       {Ease::Shake, 1.f, 0.f},
  };
  for (const Case& c : cases) EXPECT_NEAR(Evaluate(c.e, c.t), c.v, 1e-5f) << int(c.e) << " at " << c.t;
  // The ends must be exact, not merely near. Shake is left out because it finishes at 0, as its
  // row for t = 1 shows.
  for (Ease e : {Ease::Linear, Ease::InOutQuad, Ease::OutQuad, Ease::InCubic, Ease::OutCubic}) {
    EXPECT_EQ(Evaluate(e, 0.f), 0.f);
    EXPECT_EQ(Evaluate(e, 1.f), 1.f);
  }
}

struct TweenTest : ::testing::Test {
  World w;
  GameObject* parent = nullptr;
  GameObject* obj = nullptr;
  Tint* tint = nullptr;
  // The parent offset puts obj at world (11, 2, 3) while its local position is (1, 2, 3). The
  // world-space Move cases rely on this: x going from 11 to 13 passes 12 half way.
  void SetUp() override {
    parent = w.CreateGameObject("parent");
    parent->transform().SetLocalPosition({10, 0, 0});
    obj = w.CreateGameObject("obj", &parent->transform());
    obj->transform().SetLocalPosition({1, 2, 3});
    tint = obj->AddComponent<Tint>();
  }
  // Adding 0.5 before truncating keeps a quotient such as 9.9999 from losing a frame, so 0.5 s at
  // 0.05 gives 10 steps.
  void Run(float seconds, float dt = 0.05f) {
    for (int i = 0, n = static_cast<int>(seconds / dt + 0.5f); i < n; ++i) w.Step(dt);
  }
};

TEST_F(TweenTest, EveryTargetPropertyReachesItsEndHalfwayThroughAtHalf) {
  struct Case {
    const char* name;
    std::function<void(GameObject&)> start;
    std::function<Vector3(GameObject&, Tint&)> read;
    // Expected readings after 0.5 s and 1 s of a one-second tween. Colour cases pack r, g and a
    // into the vector; blue is not compared.
    Vector3 half, end;
  };
  auto lp = [](GameObject& o, Tint&) { return o.transform().localPosition(); };
  auto wp = [](GameObject& o, Tint&) { return o.transform().position(); };
  auto ls = [](GameObject& o, Tint&) { return o.transform().localScale(); };
  const Case cases[] = {
      {"MoveLocal", [](GameObject& o) { Tweens::MoveLocal(o, {3, 4, 5}, 1); }, lp, {2, 3, 4}, {3, 4, 5}},
      {"MoveLocalX", [](GameObject& o) { Tweens::MoveLocalX(o, 3, 1); }, lp, {2, 2, 3}, {3, 2, 3}},
      {"MoveLocalY", [](GameObject& o) { Tweens::MoveLocalY(o, 4, 1); }, lp, {1, 3, 3}, {1, 4, 3}},
      {"MoveLocalZ", [](GameObject& o) { Tweens::MoveLocalZ(o, 5, 1); }, lp, {1, 2, 4}, {1, 2, 5}},
      {"Move", [](GameObject& o) { Tweens::Move(o, {13, 4, 5}, 1); }, wp, {12, 3, 4}, {13, 4, 5}},
      {"MoveX", [](GameObject& o) { Tweens::MoveX(o, 13, 1); }, wp, {12, 2, 3}, {13, 2, 3}},
      {"MoveY", [](GameObject& o) { Tweens::MoveY(o, 4, 1); }, wp, {11, 3, 3}, {11, 4, 3}},
      {"MoveZ", [](GameObject& o) { Tweens::MoveZ(o, 5, 1); }, wp, {11, 2, 4}, {11, 2, 5}},
      {"Scale", [](GameObject& o) { Tweens::Scale(o, {3, 3, 3}, 1); }, ls, {2, 2, 2}, {3, 3, 3}},
      {"ScaleX", [](GameObject& o) { Tweens::ScaleX(o, 3, 1); }, ls, {2, 1, 1}, {3, 1, 1}},
      {"ScaleY", [](GameObject& o) { Tweens::ScaleY(o, 3, 1); }, ls, {1, 2, 1}, {1, 3, 1}},
      {"ScaleZ", [](GameObject& o) { Tweens::ScaleZ(o, 3, 1); }, ls, {1, 1, 2}, {1, 1, 3}},
      {"RotateLocal", [](GameObject& o) { Tweens::RotateLocal(o, {0, 90, 0}, 1); },
       [](GameObject& o, Tint&) { return o.transform().localEulerAngles(); }, {0, 45, 0}, {0, 90, 0}},
      {"Rotate", [](GameObject& o) { Tweens::Rotate(o, {0, 0, 60}, 1); },
       [](GameObject& o, Tint&) { return o.transform().eulerAngles(); }, {0, 0, 30}, {0, 0, 60}},
      {"Color", [](GameObject& o) { Tweens::Color(o, {0, 0.5f, 1, 0}, 1); },
       [](GameObject&, Tint& t) { return Vector3{t.color.r, t.color.g, t.color.a}; }, {0.5f, 0.75f, 0.5f}, {0, 0.5f, 0}},
      {"Alpha", [](GameObject& o) { Tweens::Alpha(o, 0, 1); },
       [](GameObject&, Tint& t) { return Vector3{t.color.r, t.color.g, t.color.a}; }, {1, 1, 0.5f}, {1, 1, 0}},
  };
  for (const Case& c : cases) {
    // All cases share one object, so the end values left by the previous case are put back before
    // the next tween starts.
    obj->transform().SetLocalPosition({1, 2, 3});
    obj->transform().SetLocalScale({1, 1, 1});
    obj->transform().SetLocalRotation(Quaternion::identity());
    tint->color = {1, 1, 1, 1};
    bool done = false;
    c.start(*obj);
    // Exactly one also proves that the previous case left no tween running, which could otherwise
    // disturb this reading.
    ASSERT_EQ(Tweens::ActiveCount(), 1);
    Run(0.5f);
    ExpectNear(c.read(*obj, *tint), c.half, std::string(c.name) + " half");
    Run(0.5f);
    ExpectNear(c.read(*obj, *tint), c.end, std::string(c.name) + " end");
    // The tween has to be gone right after the step that reaches its end, with no extra frame.
    EXPECT_EQ(Tweens::ActiveCount(), 0) << c.name;
    (void)done;
  }
}

TEST_F(TweenTest, ValueTweensReportEachStepAndComplete) {
  std::vector<float> seen;
  Vector3 lastV;
  engine::Color lastC;
  int completions = 0;
  // With 0.1 s steps, a 0.2 s tween reports 5 and then 10. The third step of the run must add
  // nothing, so a report of the start value or a late repeat would break the size check.
  Tweens::Value(*obj, 0.f, 10.f, 0.2f, [&](float v) { seen.push_back(v); }).SetOnComplete([&] { ++completions; });
  Tweens::Value(*obj, Vector3{}, Vector3{2, 4, 6}, 0.2f, [&](Vector3 v) { lastV = v; });
  Tweens::Value(*obj, engine::Color{0, 0, 0, 0}, engine::Color{1, 1, 1, 1}, 0.2f, [&](engine::Color c) { lastC = c; });
  Run(0.3f, 0.1f);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NEAR(seen[0], 5.f, 1e-4f);
  // The last report is the exact end value rather than an interpolated one.
  EXPECT_EQ(seen[1], 10.f);
  EXPECT_EQ(completions, 1);
  ExpectNear(lastV, {2, 4, 6}, "vector value");
  EXPECT_EQ(lastC, (engine::Color{1, 1, 1, 1}));
}

TEST_F(TweenTest, EaseShapesTheProgressAndShakeReturnsToTheStart) {
  // OutQuad gives 0.75 at half time, so x is 1 + 4 * 0.75 = 4 instead of the linear 3.
  Tweens::MoveLocalX(*obj, 5, 1).SetEase(Ease::OutQuad);  // 1 -> 5
  Run(0.5f);
  EXPECT_NEAR(obj->transform().localPosition().x, 1 + 4 * 0.75f, 1e-3f);
  Run(0.5f);
  // Starting from 0 makes the swing symmetric: an end value of 2 gives 2 at a quarter, -2 at three
  // quarters and 0 at the finish.
  obj->transform().SetLocalPosition({0, 0, 0});
  Tweens::MoveLocalX(*obj, 2, 1).SetEase(Ease::Shake);
  Run(0.25f);
  EXPECT_NEAR(obj->transform().localPosition().x, 2, 1e-3f);  // toward the end value
  Run(0.5f);
  EXPECT_NEAR(obj->transform().localPosition().x, -2, 1e-3f);  // past the start
  Run(0.25f);
  EXPECT_EQ(obj->transform().localPosition().x, 0);  // finishes where it began
}

TEST_F(TweenTest, PingPongOfSixLegsBlinksThreeTimesAndEndsAtItsStart) {
  std::vector<float> alpha;
  int completions = 0;
  Tweens::Alpha(*obj, 0, 0.1f).SetLoopPingPong(6).SetOnComplete([&] { ++completions; });
  // Stepping for 4 s, far past the 0.6 s the legs take, would expose a late write or a second
  // completion.
  for (int i = 0; i < 80; ++i) {
    w.Step(0.05f);
    alpha.push_back(tint->color.a);
  }
  int blinks = 0;  // times it reaches the end value
  // Each leg takes two steps, so alpha runs 0.5, 0, 0.5, 1 and repeats. It touches zero at indices
  // 1, 5 and 9, and an even number of legs ends back at 1.
  for (float a : alpha) blinks += a < 1e-4f;
  EXPECT_EQ(blinks, 3);
  EXPECT_EQ(tint->color.a, 1.f);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  // Six legs of 0.1 s: done after 0.6 s, and untouched after.
  EXPECT_EQ(alpha[11], 1.f);
  EXPECT_NEAR(alpha[10], 0.5f, 1e-3f);
}

TEST_F(TweenTest, RestartCountIsTheNumberOfPlaysAndEndlessLoopsKeepGoing) {
  int completions = 0;
  // The count includes the first play: 0.3 s is one and a half plays, and completion comes at 0.4
  // s, once for the whole loop.
  Tweens::MoveLocalX(*obj, 3, 0.2f).SetLoopRestart(2).SetOnComplete([&] { ++completions; });  // 1 -> 3
  Run(0.3f, 0.1f);
  EXPECT_NEAR(obj->transform().localPosition().x, 2, 1e-3f);  // second play, half way
  Run(0.1f, 0.1f);
  EXPECT_EQ(obj->transform().localPosition().x, 3);
  EXPECT_EQ(completions, 1);
  // No argument means an endless loop; 5 s covers fifty legs of 0.1 s. The id is kept so that this
  // one tween can be queried later.
  TweenId forever = Tweens::ScaleX(*obj, 2, 0.1f).SetLoopPingPong().id();
  Run(5.f, 0.1f);
  EXPECT_TRUE(Tweens::IsTweening(forever));
}

TEST_F(TweenTest, DelayThenStartActionCapturesTheStartValueThen) {
  int starts = 0;
  float xAtStart = 0;
  Tweens::MoveLocalX(*obj, 11, 1).SetDelay(0.5f).SetOnStart([&] {
    ++starts;
    xAtStart = obj->transform().localPosition().x;
  });
  Run(0.25f);
  EXPECT_EQ(starts, 0);
  obj->transform().SetLocalPosition({7, 2, 3});  // moved during the delay
  // This run uses up the rest of the 0.5 s delay. The start action fires now and still reads x as
  // 7, before the tween has moved it.
  Run(0.25f);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(xAtStart, 7);
  Run(0.5f);
  EXPECT_NEAR(obj->transform().localPosition().x, 9, 1e-3f);  // half way from 7, not from 1
  Run(0.5f);
  EXPECT_EQ(starts, 1);
}

TEST_F(TweenTest, TimeScaleZeroFreezesUnlessTheTweenIgnoresIt) {
  Time::SetTimeScale(0);
  Tweens::MoveLocalX(*obj, 3, 1);  // 1 -> 3
  // Both tweens last one second, so only the one on unscaled time gets half way, from 1 to 2.
  Tweens::ScaleX(*obj, 3, 1).SetIgnoreTimeScale(true);
  Run(0.5f);
  EXPECT_EQ(obj->transform().localPosition().x, 1);
  EXPECT_NEAR(obj->transform().localScale().x, 2, 1e-3f);
}

TEST_F(TweenTest, CancelByTargetDropsItsTweensWithoutCompletion) {
  auto* other = w.CreateGameObject("other");
  int completions = 0;
  Tweens::MoveLocalX(*obj, 3, 0.2f).SetOnComplete([&] { ++completions; });
  Tweens::ScaleX(*obj, 3, 0.2f).SetOnComplete([&] { ++completions; });
  // Adding 10 instead of 1 tells the targets apart in one counter: a final 10 means the other
  // object completed and neither of the cancelled tweens did.
  Tweens::MoveLocalX(*other, 3, 0.2f).SetOnComplete([&] { completions += 10; });
  Run(0.1f);
  Tweens::Cancel(*obj);
  EXPECT_FALSE(Tweens::IsTweening(*obj));
  EXPECT_TRUE(Tweens::IsTweening(*other));
  // Cancelling leaves the object where the tween had brought it, neither at the start nor at the
  // end.
  float x = obj->transform().localPosition().x;
  Run(0.3f);
  EXPECT_EQ(obj->transform().localPosition().x, x);
  EXPECT_EQ(completions, 10);
}

TEST_F(TweenTest, DestroyedTargetEndsSilently) {
  int completions = 0;
  Tweens::MoveLocalX(*obj, 3, 0.2f).SetOnComplete([&] { ++completions; });
  // This tween targets the destroyed object itself, while the one above targets its child, so both
  // ways of losing a target are covered.
  Tweens::Value(*parent, 0.f, 1.f, 0.2f, [](float) {}).SetOnComplete([&] { ++completions; });
  w.Destroy(parent);  // takes obj with it
  Run(0.5f);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

}  // namespace
