// Code the engine calls back — button and toggle handlers, tween actions, trigger and
// collision notifications, clip events, the screen and log notifications — may throw. Like
// an Update, each such failure becomes one exception log entry and everything else goes on:
// the call that set it off returns, the frame ends, later handlers and the world run.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Animation.h"
#include "engine/Engine.h"
#include "engine/Physics.h"
#include "engine/Tween.h"
#include "engine/UI.h"
#include "support/LogCapture.h"

namespace engine {
namespace {

// Each table row sets up one callback that throws and a second one that counts, and a single
// parameterized test body sets them off in a fresh world. The body requires that no exception
// escapes, that exactly one exception entry is logged, that the counter ends at one, and that a
// heartbeat component still gets its updates in two further frames. A row must therefore make its
// broken callback fail exactly once and its counting one run exactly once. Process-wide events
// outlive the world, so rows that subscribe to them return an undo function, which the body runs
// before its checks.
constexpr float kFrame = 1.f / 60.f;

[[noreturn]] void Break() { throw std::runtime_error("handler broke"); }

// Counts the frames its object is updated in: the world still runs.
struct Heartbeat : Component {
  int beats = 0;
  void Update() override { ++beats; }
};

// Throws from every notification; a second component on the object records what came.
struct BrokenContact : Component {
  void OnTriggerEnter(Collider&) override { Break(); }
  void OnCollisionEnter(const Collision&) override { Break(); }
};
// Goes on after BrokenContact on the same object, so a count shows that one component's throw does
// not keep the notification from the next. The pointer is followed unchecked and must be set
// before the first contact.
struct ContactRecorder : Component {
  int* heard = nullptr;
  void OnTriggerEnter(Collider&) override { ++*heard; }
  void OnCollisionEnter(const Collision&) override { ++*heard; }
};

GameObject* UiCanvas(World& w) {
  GameObject* o = w.CreateGameObject("Window");
  o->AddComponent<RectTransform>();
  o->AddComponent<Canvas>();
  return o;
}

// Zero anchors and pivot make the anchored position a corner: the button spans x 100 to 300 and y
// 100 to 200, so the pointer case's press at (150, 150) lands on it.
Button* UiButton(World& w, GameObject* canvas, const char* name) {
  GameObject* o = w.CreateGameObject(name, &canvas->transform());
  auto* rt = o->AddComponent<RectTransform>();
  rt->SetAnchorMin({0, 0});
  rt->SetAnchorMax({0, 0});
  rt->SetPivot({0, 0});
  rt->SetAnchoredPosition({100, 100});
  rt->SetSizeDelta({200, 100});
  o->AddComponent<Image>();
  return o->AddComponent<Button>();
}

GameObject* Volume(World& w, const char* name, Vector3 pos, Vector3 size, bool trigger) {
  GameObject* o = w.CreateGameObject(name);
  o->transform().SetPosition(pos);
  o->AddComponent<BoxCollider>(size)->SetIsTrigger(trigger);
  return o;
}

// Handlers of process-wide notifications, taken off again when the case is over.
template <class E>
std::function<void()> Unsubscribe(E& event, std::vector<EventToken> tokens) {
  // The event is held by reference and must outlive the returned function; the tokens are copied
  // because the parameter is gone by the time it runs.
  return [&event, tokens] {
    for (EventToken t : tokens) event.Remove(t);
  };
}

// One place the engine calls back. `arrange` makes the broken callback and, after it, one
// that must still run (it counts into `after`), and may return what undoes it; `act` sets
// it off.
struct Case {
  // Also becomes the test's name suffix, so it must be unique and hold nothing but letters, digits
  // or underscores.
  const char* name;
  std::function<std::function<void()>(World&, int* after)> arrange;
  std::function<void(World&)> act;
};

// Failure messages name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void Frames(World& w, int n) {
  for (int i = 0; i < n; ++i) w.Step(kFrame);
}

// A button whose first handler fails; the second plays the press's cue.
std::function<void()> BrokenLinkButton(World& w, int* after) {
  Button* b = UiButton(w, UiCanvas(w), "Link");
  // Both listeners sit on one button, so a press looked up by the first one's name must reach the
  // second as well.
  b->AddListener("Link_OnClick", [] { Break(); });
  b->AddListener("Cue", [after] { ++*after; });
  return {};
}

const Case kCases[] = {
    {"ButtonPressedByName",
     BrokenLinkButton,
     [](World&) {
       std::string error;
       EXPECT_TRUE(UI::ClickByName("Link_OnClick", &error)) << error;
     }},
    {"ButtonPressedWithThePointer",
     BrokenLinkButton,
     [](World& w) {
       // Down and up are each fed before a step of their own, so the world sees the press in one
       // frame and the release in the next.
       InputFeed::SetMousePosition({150, 150});
       InputFeed::SetMouseButton(0, true);
       w.Step(kFrame);
       InputFeed::SetMouseButton(0, false);
       w.Step(kFrame);
     }},
    {"ToggleChanged",
     [](World& w, int* after) {
       GameObject* o = w.CreateGameObject("Music", &UiCanvas(w)->transform());
       o->AddComponent<RectTransform>();
       auto* t = o->AddComponent<Toggle>();
       // Starting switched on makes the later set to false a real change, and so one notification.
       t->SetIsOnWithoutNotify(true);
       t->AddListener("Music_OnChange", [](bool) { Break(); });
       t->AddListener("Cue", [after](bool) { ++*after; });
       return std::function<void()>{};
     },
     [](World&) {
       std::string error;
       EXPECT_TRUE(UI::SetToggleByName("Music_OnChange", false, &error)) << error;
     }},
    {"TweenStartAction",
     [](World& w, int* after) {
       GameObject* o = w.CreateGameObject("Floor");
       // The tween must outlive its failed start action to reach completion. Its 0.1 s take six
       // frames, and twelve are stepped.
       Tweens::MoveLocalZ(*o, 6, 0.1f).SetOnStart([] { Break(); }).SetOnComplete([after] { ++*after; });
       return std::function<void()>{};
     },
     [](World& w) { Frames(w, 12); }},
    {"TweenValueStep",
     [](World& w, int* after) {
       GameObject* o = w.CreateGameObject("Counter");
       // The counter lives in the mutable lambda, so the first step alone throws; failing on every
       // step would log more than one entry.
       Tweens::Value(*o, 0.f, 1.f, 0.1f, [steps = 0](float) mutable {
         if (steps++ == 0) Break();
       }).SetOnComplete([after] { ++*after; });
       return std::function<void()>{};
     },
     [](World& w) { Frames(w, 12); }},
    {"TweenCompletion",
     [](World& w, int* after) {
       GameObject* o = w.CreateGameObject("Badge");
       // Equal lengths make both completions fall due together after about three frames, so the
       // failure of the first must not cost the second its turn.
       Tweens::ScaleX(*o, 3, 0.05f).SetOnComplete([] { Break(); });
       Tweens::ScaleY(*o, 3, 0.05f).SetOnComplete([after] { ++*after; });
       return std::function<void()>{};
     },
     [](World& w) { Frames(w, 6); }},
    {"TriggerEntered",
     [](World& w, int* after) {
       GameObject* gate = Volume(w, "Gate", {0, 0, 0}, {1, 1, 1}, true);
       gate->AddComponent<BrokenContact>();
       gate->AddComponent<ContactRecorder>()->heard = after;
       GameObject* runner = Volume(w, "Runner", {0, 0, 0}, {1, 1, 1}, false);
       // A kinematic body is not pulled by gravity, so the runner stays inside the gate it
       // overlaps from the start.
       runner->AddComponent<Rigidbody>()->SetIsKinematic(true);
       return std::function<void()>{};
     },
     [](World& w) { Frames(w, 3); }},
    {"CollisionEntered",
     [](World& w, int* after) {
       // The floor's top is at y 0 and the box's underside starts at 0.5, so the contact comes
       // only after a fall; 60 frames give it a second.
       Volume(w, "Floor", {0, -0.5f, 0}, {20, 1, 20}, false);
       GameObject* box = Volume(w, "Box", {0, 1, 0}, {1, 1, 1}, false);
       box->AddComponent<Rigidbody>();
       box->AddComponent<BrokenContact>();
       box->AddComponent<ContactRecorder>()->heard = after;
       return std::function<void()>{};
     },
     [](World& w) { Frames(w, 60); }},
    {"ClipEvent",
     [](World& w, int* after) {
       GameObject* o = w.CreateGameObject("Shop");
       auto clip = std::make_shared<AnimationClip>("shop", 0.2f);
       // The failing event fires at the clip's start and the counted one at 0.1 s, so playback
       // must go on after the throw. Twenty frames run past the 0.2 s end, and the count of one
       // also rules out a second pass.
       clip->AddEvent(0, "CloseShopIns");
       clip->AddEvent(0.1f, "Halfway");
       auto* anim = o->AddComponent<Animation>();
       anim->AddClip(clip);
       // Serves here just as a component to hang the message handlers on.
       auto* listener = o->AddComponent<Heartbeat>();
       listener->OnMessage("CloseShopIns", [] { Break(); });
       listener->OnMessage("Halfway", [after] { ++*after; });
       anim->Play("shop");
       return std::function<void()>{};
     },
     [](World& w) { Frames(w, 20); }},
    {"ScreenSizeNotification",
     [](World&, int* after) {
       Screen::SetSize(1080, 1920);
       // Braced initializers are evaluated left to right, so the broken handler is subscribed
       // first. The size set above comes before either, and is not counted.
       return Unsubscribe(Screen::sizeChanged(), {Screen::sizeChanged().Add([](int, int) { Break(); }),
                                                  Screen::sizeChanged().Add([after](int, int) { ++*after; })});
     },
     [](World&) { Screen::SetSize(1920, 1080); }},
    {"LogNotification",
     [](World&, int* after) {
       auto& log = Debug::logMessageReceived();
       return Unsubscribe(log, {log.Add([](const std::string& m, const std::string&, LogType) {
                                  // The failure is itself logged and comes back through this
                                  // event, so without the text check the handler would throw again
                                  // on its own exception entry.
                                  if (m == "poison") Break();
                                }),
                                log.Add([after](const std::string& m, const std::string&, LogType) {
                                  if (m == "poison") ++*after;
                                })});
     },
     [](World&) { Debug::Log("poison"); }},
};

class CallbackGuard : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    Screen::SetSize(1000, 1000);
    logs_.emplace();
  }
  void TearDown() override { logs_.reset(); }
  // Optional so that capture begins in SetUp, after the screen size is set, and ends in TearDown.
  std::optional<lunder_test::LogCapture> logs_;
};

TEST_P(CallbackGuard, FailureIsLoggedOnceAndEverythingElseGoesOn) {
  const Case& c = GetParam();
  World w;
  auto* heart = w.CreateGameObject("Heart")->AddComponent<Heartbeat>();
  int after = 0;
  const std::function<void()> undo = c.arrange(w, &after);
  EXPECT_NO_THROW(c.act(w));
  // The handlers hold the address of the local counter and their events outlive this test, so they
  // must come off here. The check above does not return on failure, so this runs even if an
  // exception escaped.
  if (undo) undo();
  EXPECT_EQ(logs_->Messages(LogType::Exception), std::vector<std::string>{"Exception: handler broke"});
  EXPECT_EQ(after, 1) << "the callback after the broken one did not run";
  // Cases step different numbers of frames, so the heartbeat is measured from here.
  const int beats = heart->beats;
  EXPECT_NO_THROW(Frames(w, 2));
  EXPECT_EQ(heart->beats, beats + 2);
}

INSTANTIATE_TEST_SUITE_P(Engine, CallbackGuard, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
