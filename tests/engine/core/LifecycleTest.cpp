// Lifecycle order of components: creation, activation, start, the frame's phases and
// destruction at the end of the frame, including objects made and destroyed mid-frame.
#include <gtest/gtest.h>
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

}  // namespace
