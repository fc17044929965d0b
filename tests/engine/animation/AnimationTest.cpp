// Clips (events both ways, backward plays, looping, the properties they drive, scaled time)
// and the state machine a rig is posed by (parameters, transitions, triggers, state events).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Animation.h"
#include "engine/Engine.h"
#include "engine/Rendering.h"
#include "engine/UI.h"
#include "support/LogCapture.h"

namespace engine {
namespace {

// Steps a World by hand in fixed 1/60 s frames, so results can be checked against worked-out times
// without a real clock. The clip tests play a clip through Animation, step some frames, then read
// the driven components and the event names a Listener has recorded. The animator tests set
// parameters on the ArmsRig controller and read the pose after stepping. Tests that step build
// their own World, but the time scale is set through static calls on Time, so a test that changes
// it has to put it back.
constexpr float kFrame = 1.f / 60.f;

void Frames(World& w, int n) {
  for (int i = 0; i < n; ++i) w.Step(kFrame);
}

// Records the clip events that reach its object, in order.
struct Listener : Component {
  std::vector<std::string> heard;
  void Listen(const std::string& name) {
    // The name is captured by value because the handler outlives this call, while the reference
    // may be to a temporary made from a literal.
    OnMessage(name, [this, name] { heard.push_back(name); });
  }
};

// Plain pointers to objects made through the World. The struct frees nothing, so use it only while
// that World is alive.
struct Shop {
  GameObject* root;
  GameObject* holder;
  Animation* anim;
  Listener* listener;
};

// A window that slides its holder in from below; the event at 0 marks both ends of a play.
Shop MakeShop(World& w) {
  Shop s;
  s.root = w.CreateGameObject("Shop");
  s.holder = w.CreateGameObject("ShopHolder", &s.root->transform());
  s.holder->AddComponent<RectTransform>()->SetAnchoredPosition({0, -2400});
  auto clip = std::make_shared<AnimationClip>("shop", 0.5f);
  // Rises 2400 units in 0.5 s, which is 80 units a frame; the position bounds in the tests rest on
  // this rate.
  clip->SetCurve("ShopHolder", ClipProperty::AnchoredPositionY, {{0, -2400}, {0.5f, 0}});
  clip->AddEvent(0, "CloseShopIns");
  clip->AddEvent(0.25f, "Halfway");
  s.anim = s.root->AddComponent<Animation>();
  s.anim->AddClip(clip);
  // Sits on the same object as the Animation, which is where the clip's events are delivered.
  s.listener = s.root->AddComponent<Listener>();
  s.listener->Listen("CloseShopIns");
  s.listener->Listen("Halfway");
  return s;
}

float HolderY(const Shop& s) { return s.holder->GetComponent<RectTransform>()->anchoredPosition().y; }

TEST(Animation, EventAtTheFirstFrameFiresOnForwardStartAndOnBackwardArrival) {
  World w;
  Shop s = MakeShop(w);
  ASSERT_TRUE(s.anim->Play("shop"));
  w.Step(kFrame);
  EXPECT_EQ(s.listener->heard, std::vector<std::string>{"CloseShopIns"});
  // 41 frames in all, about 0.68 s, so the 0.5 s clip has run out. Its end must not fire the event
  // at 0 again.
  Frames(w, 40);
  EXPECT_FALSE(s.anim->IsPlaying("shop"));
  EXPECT_FLOAT_EQ(HolderY(s), 0);  // slid all the way in, and held there
  EXPECT_EQ(s.listener->heard, (std::vector<std::string>{"CloseShopIns", "Halfway"}));

  s.listener->heard.clear();
  ASSERT_TRUE(s.anim->Play("shop", -1));
  w.Step(kFrame);
  EXPECT_TRUE(s.listener->heard.empty());  // nothing at the far end to fire
  // One backward frame moves the holder at most 80 units from 0, so -100 leaves room for it yet
  // fails if the play began from the closed pose.
  EXPECT_GT(HolderY(s), -100);             // begins from the open pose
  Frames(w, 40);
  EXPECT_EQ(s.listener->heard, (std::vector<std::string>{"Halfway", "CloseShopIns"}));
  EXPECT_FALSE(s.anim->IsPlaying("shop"));
  EXPECT_FLOAT_EQ(HolderY(s), -2400);  // ends on the first frame
  EXPECT_FLOAT_EQ(s.anim->State("shop")->time, 0);
}

TEST(Animation, ReversingMidPlayRestartsFromTheFarEndAndReplayingCarriesOn) {
  World w;
  Shop s = MakeShop(w);
  s.anim->Play("shop");
  Frames(w, 6);  // 0.1 s in
  s.anim->Play("shop");  // same direction: carries on
  Frames(w, 6);
  // 12 frames make 0.2 s; had the second Play restarted the clip, this would be 0.1.
  EXPECT_NEAR(s.anim->State("shop")->time, 0.2f, 1e-4f);
  s.anim->Play("shop", -1);  // the other way: from the full length
  EXPECT_FLOAT_EQ(s.anim->State("shop")->time, 0.5f);
  EXPECT_FALSE(s.anim->Play("missing"));
  // Stop freezes the holder where it is and does not return it to the first key.
  s.anim->Stop();
  const float held = HolderY(s);
  Frames(w, 10);
  EXPECT_FLOAT_EQ(HolderY(s), held);
  EXPECT_FALSE(s.anim->isPlaying());
}

TEST(Animation, LoopFiresEachCycleAndPlayingEveryFrameKeepsItGoing) {
  World w;
  GameObject* cam = w.CreateGameObject("Camera");
  auto clip = std::make_shared<AnimationClip>("CameraRunLong", 1.f, WrapMode::Loop);
  // The empty path drives the object that carries the Animation itself.
  clip->SetCurve("", ClipProperty::LocalPositionY, {{0, 0}, {1, 1}});
  clip->AddEvent(0, "Step");
  clip->AddEvent(0.5f, "Mid");
  auto* anim = cam->AddComponent<Animation>();
  anim->AddClip(clip);
  auto* l = cam->AddComponent<Listener>();
  l->Listen("Step");
  l->Listen("Mid");
  for (int i = 0; i < 135; ++i) {  // 2.25 s, asking to play in every frame as the runner does
    // If Play restarted a running clip, the time would never get past one frame and "Mid" would
    // never fire.
    anim->Play("CameraRunLong");
    w.Step(kFrame);
  }
  // 2.25 s is a quarter into the third cycle; the tolerance is a little over one frame's movement
  // of 0.0167.
  EXPECT_NEAR(cam->transform().localPosition().y, 0.25f, 0.02f);
  EXPECT_EQ(std::count(l->heard.begin(), l->heard.end(), "Step"), 3);  // at 0, 1 and 2
  EXPECT_EQ(std::count(l->heard.begin(), l->heard.end(), "Mid"), 2);   // at 0.5 and 1.5
}

TEST(Animation, RunsInScaledTime) {
  World w;
  Shop s = MakeShop(w);
  Time::SetTimeScale(0);
  s.anim->Play("shop");
  // 30 frames would be the clip's whole 0.5 s at normal speed, but at scale 0 no game time passes.
  Frames(w, 30);
  EXPECT_TRUE(s.anim->IsPlaying("shop"));
  EXPECT_FLOAT_EQ(HolderY(s), -2400);
  Time::SetTimeScale(2);
  // At scale 1 these 16 frames would cover only 0.27 s and the clip would still be playing.
  Frames(w, 16);  // 0.53 s of game time
  EXPECT_FALSE(s.anim->IsPlaying("shop"));
  // The scale outlives this World, so later tests in the process would run at double speed without
  // this. The checks above are EXPECTs, which do not return early; a failing ASSERT would skip the
  // reset.
  Time::SetTimeScale(1);
}

TEST(Animation, CurvesDriveTransformsRectsColoursAndTheCamera) {
  World w;
  GameObject* root = w.CreateGameObject("Window");
  GameObject* panel = w.CreateGameObject("Panel", &root->transform());
  auto* rt = panel->AddComponent<RectTransform>();
  auto* image = panel->AddComponent<Image>();
  GameObject* cam = w.CreateGameObject("Cam", &panel->transform());
  auto* camera = cam->AddComponent<Camera>();
  auto clip = std::make_shared<AnimationClip>("all", 1.f);
  clip->SetCurve("Panel", ClipProperty::LocalPositionX, {{0, 0}, {1, 10}});
  clip->SetCurve("Panel", ClipProperty::LocalEulerZ, {{0, 0}, {1, 90}});
  clip->SetCurve("Panel", ClipProperty::LocalScaleY, {{0, 1}, {1, 3}});
  // Local and anchored position are keyed to different values on one panel, so the checks also
  // show that neither curve overwrites the other.
  clip->SetCurve("Panel", ClipProperty::AnchoredPositionX, {{0, 0}, {1, 200}});
  clip->SetCurve("Panel", ClipProperty::SizeDeltaY, {{0, 100}, {1, 300}});
  clip->SetCurve("Panel", ClipProperty::ColorA, {{0, 1}, {1, 0}});
  clip->SetCurve("Panel/Cam", ClipProperty::FieldOfView, {{0, 60}, {1, 90}});
  clip->SetCurve("Panel/Gone", ClipProperty::LocalPositionX, {{0, 0}, {1, 1}});  // no such child: skipped
  clip->SetCurve("", ClipProperty::LocalScaleX, AnimationCurve({{0, 1}, {1, 2}}, CurveInterpolation::Smooth));
  auto* anim = root->AddComponent<Animation>();
  anim->AddClip(clip);
  anim->Play("all");
  // 0.5 s of a 1 s clip, so each expected value is the mean of its two keys: the field of view is
  // (60 + 90) / 2 = 75.
  Frames(w, 30);  // halfway
  EXPECT_NEAR(panel->transform().localPosition().x, 5, 0.01f);
  EXPECT_NEAR(panel->transform().localEulerAngles().z, 45, 0.1f);
  EXPECT_NEAR(panel->transform().localScale().y, 2, 0.01f);
  EXPECT_NEAR(rt->anchoredPosition().x, 100, 0.1f);
  EXPECT_NEAR(rt->sizeDelta().y, 200, 0.1f);
  EXPECT_NEAR(image->color.a, 0.5f, 0.01f);
  EXPECT_EQ(image->color.r, 1.f);  // channels without a curve stay
  EXPECT_NEAR(camera->fieldOfView(), 75, 0.1f);
  EXPECT_NEAR(root->transform().localScale().x, 1.5f, 0.01f);  // smooth: halfway is halfway
}

TEST(AnimationCurve, InterpolatesBetweenKeysAndClampsOutside) {
  const AnimationCurve lin{{0, 0}, {1, 10}, {2, 0}};
  const AnimationCurve step({{0, 0}, {1, 10}}, CurveInterpolation::Constant);
  const AnimationCurve smooth({{0, 0}, {1, 1}}, CurveInterpolation::Smooth);
  struct Case { const AnimationCurve* c; float t, want; };
  // Outside the keys the end value holds: carrying on the slope of lin would give -10 at both -1
  // and 3. Constant keeps the earlier key until the next is reached, so 0.9 still gives 0. Smooth
  // is 3t² - 2t³: at 0.25, 0.1875 - 0.03125 = 0.15625.
  const Case cases[] = {{&lin, -1, 0},  {&lin, 0.5f, 5},  {&lin, 1.5f, 5},    {&lin, 3, 0},
                        {&step, 0.9f, 0}, {&step, 1, 10}, {&smooth, 0.25f, 0.15625f}, {&smooth, 0.5f, 0.5f}};
  for (const Case& c : cases) EXPECT_NEAR(c.c->Evaluate(c.t), c.want, 1e-5f) << c.t;
  EXPECT_EQ(AnimationCurve{}.Evaluate(3), 0);
}

// --- The state machine ---------------------------------------------------------------------

std::shared_ptr<AnimatorController> ArmsRig() {
  using M = AnimatorConditionMode;
  auto c = std::make_shared<AnimatorController>("Arms");
  c->AddParameter("Jump", AnimatorControllerParameterType::Trigger)
      .AddParameter("Crashed", AnimatorControllerParameterType::Bool)
      .AddParameter("Running", AnimatorControllerParameterType::Bool)
      .AddParameter("Speed", AnimatorControllerParameterType::Float, 1);
  // Nothing here names a start state; the tests expect the rig to begin in "Idle", the first one
  // added.
  c->AddState("Idle", 1);
  AnimatorStateDef run;
  run.name = "Run";
  run.length = 0.5f;
  run.events = {{0.25f, "FootFx"}};
  c->AddState(run);
  c->AddState("Jump", 0.5f, false);
  c->AddState("Crashed", 1, false);
  c->AddTransition("Idle", "Run", {{"Running", M::If}});
  c->AddTransition("Run", "Idle", {{"Running", M::IfNot}});
  // The bool stays true while the rig is in "Crashed". The transition must not re-enter its own
  // state, or the 0.2 s blend would never finish.
  c->AddAnyStateTransition("Crashed", {{"Crashed", M::If}}, 0.2f);
  c->AddAnyStateTransition("Jump", {{"Jump", M::If}});
  AnimatorTransitionDef land;
  land.from = "Jump";
  land.to = "Run";
  // In lengths of the state, not seconds: 1 is the end of the 0.5 s jump. With no condition set,
  // time alone brings the landing.
  land.exitTime = 1;
  c->AddTransition(land);
  c->AddTransition("Crashed", "Idle", {{"Crashed", M::IfNot}});
  return c;
}

TEST(Animator, ParametersDriveTransitionsAndTriggersAreUsedUp) {
  World w;
  GameObject* arms = w.CreateGameObject("Arms");
  auto* anim = arms->AddComponent<Animator>();
  anim->SetController(ArmsRig());
  EXPECT_EQ(anim->pose().state, "Idle");

  static const int Running = Animator::StringToHash("Running");
  EXPECT_EQ(Running, Animator::StringToHash("Running"));
  EXPECT_NE(Running, Animator::StringToHash("Crashed"));

  anim->SetBool(Running, true);
  // Set by hash and read by name, so both forms must reach the same parameter.
  EXPECT_TRUE(anim->GetBool("Running"));
  w.Step(kFrame);
  EXPECT_EQ(anim->pose().state, "Run");
  EXPECT_TRUE(anim->GetCurrentAnimatorStateInfo().IsName("Run"));

  anim->SetTrigger("Jump");
  w.Step(kFrame);
  EXPECT_EQ(anim->pose().state, "Jump");
  Frames(w, 20);  // 1/3 s: still in the air, the used trigger does not restart the jump
  EXPECT_EQ(anim->pose().state, "Jump");
  // 20 frames are 0.333 s of a 0.5 s state, about 0.67. A trigger left set would keep restarting
  // the jump and hold this near 0.
  EXPECT_GT(anim->pose().normalizedTime, 0.6f);
  // 35 frames since the jump began, about 0.58 s, which is past its 0.5 s length.
  Frames(w, 15);
  EXPECT_EQ(anim->pose().state, "Run");  // landed at the jump's end

  anim->SetBool("Crashed", true);
  w.Step(kFrame);
  EXPECT_EQ(anim->pose().state, "Crashed");
  EXPECT_EQ(anim->pose().previousState, "Run");  // blending for 0.2 s
  EXPECT_LT(anim->pose().blend, 1.f);
  // 0.25 s more, enough to complete the 0.2 s blend.
  Frames(w, 15);
  EXPECT_EQ(anim->pose().blend, 1.f);
  EXPECT_EQ(anim->pose().previousState, "");
  anim->SetBool("Crashed", false);
  // Cleared as well, since otherwise "Idle" would pass straight on to "Run".
  anim->SetBool("Running", false);
  Frames(w, 2);
  EXPECT_EQ(anim->pose().state, "Idle");

  anim->SetTrigger("Jump");
  // Withdrawn before any step has looked at it, so no jump starts.
  anim->ResetTrigger("Jump");
  Frames(w, 2);
  EXPECT_EQ(anim->pose().state, "Idle");
}

TEST(Animator, UnknownOrMistypedParametersWarnAndChangeNothing) {
  World w;
  auto* anim = w.CreateGameObject("Arms")->AddComponent<Animator>();
  anim->SetController(ArmsRig());
  lunder_test::LogCapture logs;
  anim->SetBool("Shop", true);        // no such parameter
  anim->SetBool("Jump", true);        // a trigger, not a bool
  anim->SetInteger("Speed", 3);       // a float
  EXPECT_EQ(anim->GetFloat("Speed"), 1.f);
  // Transitions are taken during a step, so these frames would reveal a jump armed by the mistyped
  // SetBool.
  Frames(w, 2);
  EXPECT_EQ(anim->pose().state, "Idle");
  logs.Stop();
  const auto warnings = logs.Messages(LogType::Warning);
  ASSERT_EQ(warnings.size(), 3u);
  // Warnings come in call order, so the second belongs to the "Jump" call and has to name it.
  EXPECT_NE(warnings[1].find("Jump"), std::string::npos);
}

TEST(Animator, StateEventsReachTheRigEveryCycle) {
  World w;
  GameObject* arms = w.CreateGameObject("Arms");
  auto* anim = arms->AddComponent<Animator>();
  anim->SetController(ArmsRig());
  auto* l = arms->AddComponent<Listener>();
  l->Listen("FootFx");
  anim->SetBool("Running", true);
  Frames(w, 61);  // the first frame enters "Run"; then one second of two steps a second
  // Events fall at 0.25 s and 0.75 s after entry, one for each 0.5 s cycle.
  EXPECT_EQ(l->heard.size(), 2u);
  arms->SetActive(false);  // a hidden rig does not step
  // Another second of running would have brought the count to 4.
  Frames(w, 60);
  EXPECT_EQ(l->heard.size(), 2u);
}

}  // namespace
}  // namespace engine
