// Singleton components of the native bridge: creation, duplicates found in the scene,
// persistence across scene changes, destruction, and concurrent requests.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include "support/LogCapture.h"
#include "engine/World.h"
#include "platform/NativeBridge.h"

namespace lunder_bridge_test {

// Counts its awakenings twice: the static total covers all instances, while hookCalls belongs to
// one object. Together they show that the hook ran once on the instance handed out and on no
// other. The tests request instances from the current world, run frames so that destruction and
// scene changes take effect, then request again.
class Counter : public platform::SingletonBehaviour<Counter> {
 public:
  static inline int awakenings = 0;
  int hookCalls = 0;

 protected:
  void OnSingletonAwake() override {
    ++awakenings;
    ++hookCalls;
  }
};

// Exposes GetSingleton to the tests through a static member of its own.
class Hidden : public platform::PrivateSingletonBehaviour<Hidden> {
 public:
  static Hidden* Get() { return GetSingleton(); }
};

// Returning false leaves the object in the scene where it was made, so it is destroyed with that
// scene.
class SceneBound : public platform::SingletonBehaviour<SceneBound> {
 protected:
  bool IsPersistent() const override { return false; }
};

}  // namespace lunder_bridge_test

namespace {

using namespace lunder_bridge_test;

class SingletonTest : public ::testing::Test {
 protected:
  // The static total would otherwise carry over from the test before, and the exact counts below
  // would be wrong.
  void SetUp() override { Counter::awakenings = 0; }
  void Frame() { world.Step(1.f / 60.f); }
  engine::World world;
};

TEST_F(SingletonTest, FirstRequestCreatesAPersistentObjectNamedAfterTheClass) {
  lunder_test::LogCapture logs;
  world.LoadScene("first", nullptr);
  Counter* c = Counter::Instance();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->gameObject().name, "Counter");
  EXPECT_EQ(c->hookCalls, 1);
  EXPECT_EQ(Counter::Instance(), c);
  EXPECT_EQ(Counter::awakenings, 1);
  EXPECT_EQ(c->gameObject().scene(), nullptr);  // kept across scene changes

  world.LoadScene("second", nullptr);
  Frame();
  EXPECT_EQ(Counter::Instance(), c);
  EXPECT_TRUE(world.Find("Counter"));
  EXPECT_TRUE(logs.Entries().empty());
}

TEST_F(SingletonTest, TheFirstFoundWinsAndTheOthersObjectsAreDestroyed) {
  world.LoadScene("game", nullptr);
  engine::GameObject* a = world.CreateGameObject("placed-a");
  Counter* first = a->AddComponent<Counter>();
  engine::GameObject* b = world.CreateGameObject("placed-b");
  b->AddComponent<Counter>();
  // The Ref turns false once the object is destroyed. The raw pointer b must not be used after
  // that point.
  engine::Ref<engine::GameObject> bRef(b);

  // The Counter that was added first is the one returned. The total is still 1 at the end, so the
  // hook of the second never ran, even though it was placed in the scene too.
  EXPECT_EQ(Counter::Instance(), first);
  EXPECT_EQ(first->hookCalls, 1);
  Frame();
  EXPECT_FALSE(bRef);
  EXPECT_EQ(Counter::Instance(), first);
  EXPECT_EQ(Counter::awakenings, 1);
}

TEST_F(SingletonTest, AfterDestructionRequestsYieldNoneAndSaySo) {
  lunder_test::LogCapture logs;
  Counter* c = Counter::Instance();
  ASSERT_NE(c, nullptr);
  world.Destroy(&c->gameObject());
  Frame();
  // Each request after destruction gives null and logs again, so two requests make two warnings. A
  // new instance is not created in place of the old one.
  EXPECT_EQ(Counter::Instance(), nullptr);
  EXPECT_EQ(Counter::Instance(), nullptr);
  auto warnings = logs.Messages(engine::LogType::Warning);
  ASSERT_EQ(warnings.size(), 2u);
  // The class name is written with a dot between namespace and class, not with the C++ double
  // colon.
  EXPECT_EQ(warnings[0], "lunder_bridge_test.Counter instance is already destroyed.");
  EXPECT_EQ(world.Find("Counter"), nullptr);  // nothing was made again
}

TEST_F(SingletonTest, PrivateSingletonAndNonPersistentClass) {
  world.LoadScene("one", nullptr);
  Hidden* h = Hidden::Get();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Hidden::Get(), h);
  SceneBound* s = SceneBound::Instance();
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->gameObject().scene(), nullptr);
  // Capture starts after both singletons exist, so the one warning counted below comes from asking
  // for SceneBound once its scene is gone. Hidden is persistent and adds none.
  lunder_test::LogCapture logs;
  world.LoadScene("two", nullptr);
  Frame();
  EXPECT_EQ(SceneBound::Instance(), nullptr);  // went with its scene
  EXPECT_EQ(Hidden::Get(), h);
  EXPECT_EQ(logs.Messages(engine::LogType::Warning).size(), 1u);
}

TEST_F(SingletonTest, ANewWorldStartsWithoutInstances) {
  Counter* c = Counter::Instance();
  ASSERT_NE(c, nullptr);
  {
    // Instances are kept per world. While this second world is current a request makes a separate
    // Counter there, and the first world's Counter is found again later.
    engine::World other;
    other.MakeCurrent();
    Counter* there = Counter::Instance();
    ASSERT_NE(there, nullptr);
    EXPECT_NE(there, c);
    EXPECT_EQ(&there->gameObject().world(), &other);
    // Must come before the closing brace, where the other world is destroyed. The last request
    // then runs against a world that still exists.
    world.MakeCurrent();
  }
  EXPECT_EQ(Counter::Instance(), c);
}

TEST_F(SingletonTest, ConcurrentFirstRequestsMakeOneInstance) {
  // Threads spin on this flag until all have been started, so their first requests are likely to
  // overlap.
  std::atomic<bool> go{false};
  // Sized before the threads start, so each one writes its own element and no lock is needed. The
  // results are read only after the joins.
  std::vector<Counter*> seen(4, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      while (!go.load()) std::this_thread::yield();
      seen[i] = Counter::Instance();
    });
  go = true;
  for (auto& t : threads) t.join();
  for (Counter* c : seen) EXPECT_EQ(c, seen[0]);
  EXPECT_NE(seen[0], nullptr);
  EXPECT_EQ(Counter::awakenings, 1);
  EXPECT_EQ(world.FindObjectsOfType<Counter>().size(), 1u);
}

TEST(SingletonWithoutWorld, YieldsNoneAndLogs) {
  // Needs the worlds of earlier tests to be gone. Without a world the request gives null and one
  // warning, not an exception.
  ASSERT_EQ(engine::World::Current(), nullptr);
  lunder_test::LogCapture logs;
  EXPECT_EQ(Counter::Instance(), nullptr);
  EXPECT_EQ(logs.Messages(engine::LogType::Warning).size(), 1u);
}

TEST(ObjectFlags, RecordedPerObject) {
  engine::World world;
  auto* a = world.CreateGameObject("a");
  auto* b = world.CreateGameObject("b");
  // HideAndDontSave combines several flags, so the two parts are tested one at a time. The second
  // object stays at None, which shows that flags are not shared between objects.
  platform::ObjectFlags::SetHideFlags(*a, platform::HideFlags::HideAndDontSave);
  EXPECT_TRUE(platform::HasFlag(platform::ObjectFlags::GetHideFlags(*a), platform::HideFlags::HideInHierarchy));
  EXPECT_TRUE(platform::HasFlag(platform::ObjectFlags::GetHideFlags(*a), platform::HideFlags::DontSave));
  EXPECT_EQ(platform::ObjectFlags::GetHideFlags(*b), platform::HideFlags::None);
}

}  // namespace
