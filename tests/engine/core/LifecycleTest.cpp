// Lifecycle order of components: creation, activation, start, the frame's phases and
// destruction at the end of the frame, including objects made and destroyed mid-frame.
#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "engine/Engine.h"

using namespace engine;

namespace {

// Records every hook it receives as "name:Hook" into a shared log.
struct Recorder : Component {
  std::vector<std::string>* log = nullptr;
  std::string tagName;
  explicit Recorder(std::vector<std::string>* l, std::string n = "R") : log(l), tagName(std::move(n)) {}
  void Note(const char* hook) { log->push_back(tagName + ":" + hook); }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
};

using Log = std::vector<std::string>;

TEST(Lifecycle, FirstFrameRunsHooksInOrder) {
  Log log;  // outlives the world: teardown hooks still write to it
  World w;
  auto* go = w.CreateGameObject("a");
  go->AddComponent<Recorder>(&log);
  EXPECT_EQ(log, (Log{"R:Awake", "R:OnEnable"}));  // at once on an active object
  log.clear();
  w.Step(0.02f);  // exactly one fixed step
  EXPECT_EQ(log, (Log{"R:Start", "R:FixedUpdate", "R:Update", "R:LateUpdate"}));
  log.clear();
  w.Step(0.01f);  // no fixed step owed yet
  EXPECT_EQ(log, (Log{"R:Update", "R:LateUpdate"}));
}

TEST(Lifecycle, InactiveObjectDefersAwakeUntilFirstActivation) {
  Log log;
  World w;
  Time::SetFixedDeltaTime(10);  // keep physics steps out of this log
  auto* parent = w.CreateGameObject("p");
  auto* child = w.CreateGameObject("c", &parent->transform());
  parent->SetActive(false);
  child->AddComponent<Recorder>(&log);
  w.Step(0.01f);
  EXPECT_TRUE(log.empty());
  parent->SetActive(true);
  EXPECT_EQ(log, (Log{"R:Awake", "R:OnEnable"}));
  log.clear();
  parent->SetActive(false);
  EXPECT_EQ(log, (Log{"R:OnDisable"}));
  parent->SetActive(true);
  w.Step(0.01f);
  EXPECT_EQ(log, (Log{"R:OnDisable", "R:OnEnable", "R:Start", "R:Update", "R:LateUpdate"}));
}

TEST(Lifecycle, DisabledComponentNeitherStartsNorUpdates) {
  Log log;
  World w;
  Time::SetFixedDeltaTime(10);
  auto* r = w.CreateGameObject("a")->AddComponent<Recorder>(&log);
  r->SetEnabled(false);
  log.clear();
  w.Step(0.01f);
  EXPECT_TRUE(log.empty());
  r->SetEnabled(true);
  w.Step(0.01f);
  EXPECT_EQ(log, (Log{"R:OnEnable", "R:Start", "R:Update", "R:LateUpdate"}));
}

TEST(Lifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
  Log log;  // outlives the world: teardown hooks still write to it
  World w;
  auto* go = w.CreateGameObject("a");
  auto* child = w.CreateGameObject("b", &go->transform());
  go->AddComponent<Recorder>(&log, "A");
  child->AddComponent<Recorder>(&log, "B");
  w.Step(0.01f);
  log.clear();
  Ref<GameObject> ref(go), childRef(child);
  w.Destroy(go);
  EXPECT_TRUE(go->IsDestroying());
  EXPECT_TRUE(child->IsDestroying());
  EXPECT_TRUE(ref);  // still alive until the frame ends
  EXPECT_EQ(w.Find("a"), nullptr);
  w.Step(0.01f);
  // Skipped by the frame's phases, then torn down: disable first, then destroy.
  EXPECT_EQ(log, (Log{"A:OnDisable", "B:OnDisable", "A:OnDestroy", "B:OnDestroy"}));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef);
  EXPECT_TRUE(w.objects().empty());
}

// Creates an object in Update and destroys it (and itself) in the same frame.
struct Spawner : Component {
  Log* log;
  int frames = 0;
  explicit Spawner(Log* l) : log(l) {}
  void Update() override {
    if (++frames == 1) {
      auto* made = gameObject().world().CreateGameObject("made");
      made->AddComponent<Recorder>(log, "M");
    } else if (frames == 2) {
      gameObject().world().Destroy(gameObject().world().Find("made"));
      gameObject().world().Destroy(this);
    }
  }
  void OnDestroy() override { log->push_back("S:OnDestroy"); }
};

TEST(Lifecycle, ObjectsMadeAndDestroyedDuringAFrame) {
  Log log;
  World w;
  Time::SetFixedDeltaTime(10);
  auto* host = w.CreateGameObject("host");
  host->AddComponent<Spawner>(&log);
  w.Step(0.01f);
  // Made in Update: awake at once, but started only in the next frame.
  EXPECT_EQ(log, (Log{"M:Awake", "M:OnEnable"}));
  log.clear();
  w.Step(0.01f);
  // The spawner updates first and destroys "made", so "made" misses this frame's updates.
  EXPECT_EQ(log, (Log{"M:Start", "S:OnDestroy", "M:OnDisable", "M:OnDestroy"}));
  EXPECT_EQ(host->GetComponent<Spawner>(), nullptr);
  EXPECT_EQ(w.objects().size(), 1u);
  log.clear();
  w.Step(0.01f);
  EXPECT_TRUE(log.empty());
}

struct SelfDestroyer : Component {
  Log* log;
  explicit SelfDestroyer(Log* l) : log(l) {}
  void Update() override {
    log->push_back("Update");
    gameObject().world().Destroy(&gameObject());
  }
  void LateUpdate() override { log->push_back("LateUpdate"); }
  void OnDestroy() override { log->push_back("OnDestroy"); }
};

TEST(Lifecycle, ComponentThatDestroysItsObjectSkipsLaterPhases) {
  Log log;  // outlives the world: teardown hooks still write to it
  World w;
  w.CreateGameObject("s")->AddComponent<SelfDestroyer>(&log);
  w.Step(0.01f);
  EXPECT_EQ(log, (Log{"Update", "OnDestroy"}));
  EXPECT_TRUE(w.objects().empty());
}

TEST(Lifecycle, DelayedDestroyWaitsForScaledTime) {
  World w;
  Ref<GameObject> go(w.CreateGameObject("d"));
  w.Destroy(go.get(), 0.5f);
  Time::SetTimeScale(0);
  for (int i = 0; i < 10; ++i) w.Step(0.1f);
  EXPECT_TRUE(go);
  Time::SetTimeScale(1);
  for (int i = 0; i < 4; ++i) w.Step(0.1f);
  EXPECT_TRUE(go);
  w.Step(0.11f);
  EXPECT_FALSE(go);
}

// Logs its Start and then runs whatever the test hands it.
struct Starter : Component {
  Log* log;
  std::string tagName;
  std::function<void()> then;
  Starter(Log* l, std::string n) : log(l), tagName(std::move(n)) {}
  void Start() override {
    log->push_back(tagName);
    if (then) then();
  }
};

TEST(Lifecycle, StartsComeInAttachOrderHoweverLongEachWaited) {
  Log log;
  World w;
  Time::SetFixedDeltaTime(10);
  GameObject* o[5];
  Starter* s[5];
  for (int i = 0; i < 5; ++i) {
    o[i] = w.CreateGameObject("o" + std::to_string(i));
    s[i] = o[i]->AddComponent<Starter>(&log, "s" + std::to_string(i));
  }
  o[0]->SetActive(false);
  s[1]->SetEnabled(false);
  o[3]->SetActive(false);
  o[4]->SetActive(false);
  w.Step(0.01f);
  EXPECT_EQ(log, (Log{"s2"}));
  log.clear();
  // Made ready in reverse order between frames: they still start in the order they came.
  o[3]->SetActive(true);
  s[1]->SetEnabled(true);
  w.Step(0.01f);
  EXPECT_EQ(log, (Log{"s1", "s3"}));
  log.clear();
  // A Start that readies a later component starts it in the same phase; an earlier one waits
  // for the next frame, as every waiting component is looked at once a phase, in order.
  auto* waker = w.CreateGameObject("waker")->AddComponent<Starter>(&log, "waker");
  auto* after = w.CreateGameObject("after");
  after->SetActive(false);
  after->AddComponent<Starter>(&log, "after");
  waker->then = [&] {
    o[4]->SetActive(true);
    after->SetActive(true);
    o[0]->SetActive(true);
  };
  w.Step(0.01f);
  EXPECT_EQ(log, (Log{"waker", "after"}));
  log.clear();
  w.Step(0.01f);
  EXPECT_EQ(log, (Log{"s0", "s4"}));
}

// Update written in an intermediate class, hidden as private, or not at all.
struct UpdatesInBase : Component {
  Log* log;
  explicit UpdatesInBase(Log* l) : log(l) {}
  void Update() override { log->push_back("base"); }
};
struct InheritsUpdate : UpdatesInBase {
  using UpdatesInBase::UpdatesInBase;
};
class PrivateUpdate : public Component {
 public:
  explicit PrivateUpdate(Log* l) : log(l) {}

 private:
  void Update() override { log->push_back("private"); }
  void FixedUpdate() override { log->push_back("private fixed"); }
  Log* log;
};
struct LateOnly : Component {
  Log* log;
  explicit LateOnly(Log* l) : log(l) {}
  void LateUpdate() override { log->push_back("late"); }
};

TEST(Lifecycle, EveryOverriddenFrameHookIsDeliveredWhereverItIsWritten) {
  using C = Component;
  struct Case {
    std::uint8_t found, expected;
  } cases[] = {
      {C::FrameHooksOf<C>(), 0},
      {C::FrameHooksOf<LateOnly>(), C::kLateUpdateHook},
      {C::FrameHooksOf<InheritsUpdate>(), C::kUpdateHook},
      // Not nameable from outside, so taken as overridden: visited, never skipped.
      {C::FrameHooksOf<PrivateUpdate>(), C::kFixedUpdateHook | C::kUpdateHook},
      {C::FrameHooksOf<Recorder>(), C::kFixedUpdateHook | C::kUpdateHook | C::kLateUpdateHook},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, c.expected);

  Log log;
  World w;
  auto* o = w.CreateGameObject("o");
  o->AddComponent<InheritsUpdate>(&log);
  o->AddComponent<PrivateUpdate>(&log);
  o->AddComponent<LateOnly>(&log);
  w.Step(0.02f);
  EXPECT_EQ(log, (Log{"private fixed", "base", "private", "late"}));
}

}  // namespace
