// Scene objects: handles that read null after destruction, transform math under parents,
// templates, finding, scenes and the objects kept across a scene change.
#include <gtest/gtest.h>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "engine/Engine.h"

using namespace engine;

namespace {

// Compares axis by axis, so a failure names the component that is off.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

struct Marker : Component {
  int value = 0;
  // Stays at -1 until Awake runs and then holds what value was at that moment, so it tells both
  // whether Awake ran and whether it ran before or after the field was set.
  int awokeWith = -1;
  void Awake() override { awokeWith = value; }
};

TEST(RefTest, ReadsNullOnceTheFrameHasDestroyedTheObject) {
  World w;
  auto* go = w.CreateGameObject("a");
  Ref<GameObject> ref(go);
  Ref<Marker> comp(go->AddComponent<Marker>());
  // Made from the typed handle, and must turn null together with it when the component goes.
  Ref<Component> base = comp;
  EXPECT_EQ(ref.get(), go);
  // Destroy only marks the component. The handle still reads as alive until the step has carried
  // the destruction out.
  w.Destroy(comp.get());
  EXPECT_TRUE(comp);
  w.Step(0.01f);
  EXPECT_FALSE(comp);
  EXPECT_FALSE(base);
  EXPECT_TRUE(comp == nullptr);
  EXPECT_TRUE(ref);
  EXPECT_EQ(go->GetComponent<Marker>(), nullptr);
  w.Destroy(go);
  w.Step(0.01f);
  EXPECT_FALSE(ref);
  // The arrow operator on a dead handle gives a null pointer, so callers must test the handle
  // before they use a member.
  EXPECT_EQ(ref.operator->(), nullptr);
}

TEST(TransformTest, WorldAndLocalUnderARotatedScaledParent) {
  World w;
  auto* p = w.CreateGameObject("p");
  p->transform().SetLocalPosition({1, 2, 3});
  p->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
  p->transform().SetLocalScale({2, 2, 2});
  auto* c = w.CreateGameObject("c", &p->transform());
  c->transform().SetLocalPosition({0, 0, 1});  // one unit forward of the parent
  // Yaw 90 turns forward (+z) into +x; scale 2 doubles the offset.
  ExpectNear(c->transform().position(), {3, 2, 3});
  // A direction takes the parent's rotation but not its scale, so its length stays 1.
  ExpectNear(c->transform().forward(), {1, 0, 0});
  ExpectNear(c->transform().lossyScale(), {2, 2, 2});
  ExpectNear(p->transform().InverseTransformPoint({3, 2, 3}), {0, 0, 1});

  // The new place is 2 units along world +z from the parent. Under yaw 90 world +z is the parent's
  // local -x, and scale 2 halves the distance, which gives (-1, 0, 0).
  c->transform().SetPosition({1, 2, 5});
  ExpectNear(c->transform().localPosition(), {-1, 0, 0});
  // To face world forward under a parent with yaw 90, the child needs a local yaw of -90, which is
  // read back as 270.
  c->transform().SetRotation(Quaternion::identity());
  ExpectNear(c->transform().localEulerAngles(), {0, 270, 0}, 1e-2f);

  float m[16];
  c->transform().LocalToWorldMatrix(m);
  // The translation sits in elements 12 to 14, so the matrix is stored column by column.
  ExpectNear({m[12], m[13], m[14]}, c->transform().position());

  // Keeping the world pose when re-parented, or the local values when asked to.
  c->transform().SetParent(nullptr);
  ExpectNear(c->transform().position(), {1, 2, 5});
  // The local scale was 1 under a parent of scale 2. To look the same without a parent it has to
  // become 2.
  ExpectNear(c->transform().localScale(), {2, 2, 2});
  // With false the numbers (1, 2, 5) are kept as local values, so the object's place in the world
  // changes instead.
  c->transform().SetParent(&p->transform(), false);
  ExpectNear(c->transform().localPosition(), {1, 2, 5});
}

TEST(TransformTest, EulerRoundTripsAndChildrenStayOrdered) {
  const Vector3 angles[] = {{10, 20, 30}, {0, 270, 0}, {350, 5, 90}, {45, 180, 0}};
  for (Vector3 e : angles) {
    Quaternion q = Quaternion::Euler(e);
    // Different angle triples can describe the same rotation, so the angle between the two
    // rotations is compared and not the triples themselves.
    EXPECT_LT(Quaternion::Angle(q, Quaternion::Euler(q.eulerAngles())), 0.01f) << e.x << "," << e.y << "," << e.z;
  }
  World w;
  auto* root = w.CreateGameObject("root");
  auto* a = w.CreateGameObject("a", &root->transform());
  auto* b = w.CreateGameObject("b", &root->transform());
  w.CreateGameObject("deep", &b->transform());
  EXPECT_EQ(root->transform().Find("b/deep")->gameObject().name, "deep");
  EXPECT_EQ(root->transform().Find("missing"), nullptr);
  // Moving b to the front pushes a from index 0 to index 1.
  b->transform().SetSiblingIndex(0);
  EXPECT_EQ(root->transform().GetChild(0), &b->transform());
  EXPECT_EQ(a->transform().GetSiblingIndex(), 1);
  // A cycle is refused.
  Debug::SetQuiet(true);
  // b is a child of root, so this would close a loop and leave walks up the parents without an
  // end. Root must stay at the top.
  root->transform().SetParent(&b->transform());
  Debug::SetQuiet(false);
  EXPECT_EQ(root->transform().parent(), nullptr);
}

// What activeInHierarchy and the world pose are by definition, from the local values alone.
bool ActiveByWalk(const GameObject& o) {
  // Starts at the object itself, so its own flag counts as well as those of its ancestors.
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (!t->gameObject().activeSelf()) return false;
  return true;
}
Quaternion RotationByWalk(const Transform& t) {
  // Normalized at every level on the way down from the root. The result is compared with
  // EXPECT_EQ, so the order of the operations here matters.
  return t.parent() ? (RotationByWalk(*t.parent()) * t.localRotation()).normalized() : t.localRotation();
}
Vector3 ScaleByWalk(const Transform& t) {
  // Scales are multiplied axis by axis and rotations between the levels are left out.
  return t.parent() ? Vector3::Scale(ScaleByWalk(*t.parent()), t.localScale()) : t.localScale();
}
Vector3 PositionByWalk(const Transform& t) {
  // Goes up a single level and relies on the parent's own TransformPoint, unlike the rotation and
  // scale walks, which recurse up to the root.
  return t.parent() ? t.parent()->TransformPoint(t.localPosition()) : t.localPosition();
}

// Three objects, each the child of the one before.
std::array<GameObject*, 3> Chain(World& w, const char* top, const char* middle, const char* bottom) {
  GameObject* a = w.CreateGameObject(top);
  GameObject* b = w.CreateGameObject(middle, &a->transform());
  return {a, b, w.CreateGameObject(bottom, &b->transform())};
}

// The steps build on each other, so their order matters. After each one, every object in the world
// is compared with a fresh walk up its parents, which also catches objects the step should not
// have touched.
TEST(TransformTest, ActiveInHierarchyFollowsEveryChangeAbove) {
  World w;
  const auto chain = Chain(w, "a", "b", "c");
  GameObject *a = chain[0], *b = chain[1], *c = chain[2];
  auto* d = w.CreateGameObject("d");
  // Stays null until the fourth step creates it, and the lambda captures it by reference.
  GameObject* e = nullptr;
  struct Step {
    const char* what;
    std::function<void()> act;
  } steps[] = {
      {"ancestor off", [&] { a->SetActive(false); }},
      {"moved under an active root", [&] { c->transform().SetParent(&d->transform()); }},
      {"moved back under the inactive one", [&] { c->transform().SetParent(&b->transform(), false); }},
      {"child made under an inactive parent", [&] { e = w.CreateGameObject("e", &c->transform()); }},
      {"ancestor on", [&] { a->SetActive(true); }},
      {"middle off", [&] { b->SetActive(false); }},
      {"a root moved under the inactive middle", [&] { d->transform().SetParent(&c->transform()); }},
      {"middle on again", [&] { b->SetActive(true); }},
      {"own flag off below an active parent", [&] { c->SetActive(false); }},
      {"taken out to the top", [&] { d->transform().SetParent(nullptr); }},
  };
  for (const Step& s : steps) {
    s.act();
    for (GameObject* o : w.objects()) EXPECT_EQ(o->activeInHierarchy(), ActiveByWalk(*o)) << s.what << ": " << o->name;
  }
  // At the end e has its own flag on but sits below c, which is off. d has been taken out to the
  // top and no longer depends on c.
  EXPECT_FALSE(e->activeInHierarchy());
  EXPECT_TRUE(d->activeInHierarchy());
}

// Reads the whole world pose before each change, so that a stored value which the change failed to
// refresh would show up afterwards. The steps are cumulative: c starts under p, moves under other,
// returns to p and ends at the top.
TEST(TransformTest, KeptWorldPoseFollowsChangesAboveAfterBeingRead) {
  World w;
  const auto chain = Chain(w, "g", "p", "c");
  GameObject *g = chain[0], *p = chain[1], *c = chain[2];
  auto* other = w.CreateGameObject("other");
  other->transform().SetLocalPosition({-4, 0, 2});
  p->transform().SetLocalPosition({0, 1, 0});
  c->transform().SetLocalPosition({0, 0, 1});
  c->transform().SetLocalRotation(Quaternion::Euler(0, 30, 0));
  struct Step {
    const char* what;
    std::function<void()> act;
    bool movesC = true;      // c's world pose is no longer what it was
    bool keepsWorld = false;  // ... though it comes out the same
  } steps[] = {
      {"grandparent moved", [&] { g->transform().SetLocalPosition({5, 0, 0}); }},
      {"grandparent turned", [&] { g->transform().Rotate({0, 90, 0}); }},
      {"parent scaled", [&] { p->transform().SetLocalScale({2, 1, 3}); }},
      {"parent placed in world space", [&] { p->transform().SetPosition({1, 2, 3}); }},
      {"parent turned in world space", [&] { p->transform().SetRotation(Quaternion::Euler(10, 0, 45)); }},
      {"re-parented keeping local values", [&] { c->transform().SetParent(&other->transform(), false); }},
      {"new parent moved", [&] { other->transform().Translate({0, 3, 0}); }},
      {"re-parented keeping the world pose", [&] { c->transform().SetParent(&p->transform()); }, true, true},
      {"old parent moved after leaving", [&] { other->transform().Translate({1, 1, 1}); }, false},
      {"taken out to the top", [&] { c->transform().SetParent(nullptr); }, true, true},
  };
  for (const Step& s : steps) {
    const Transform& t = c->transform();
    const Vector3 before = t.position();
    (void)t.rotation(), (void)t.lossyScale();
    float m[16];
    t.LocalToWorldMatrix(m);  // everything is kept now
    // Taken after the reads, so that a difference below comes from the step alone.
    const std::uint64_t version = t.worldPoseVersion();
    s.act();
    // The version must change when something above c changes, and must stay the same when other
    // moves after c has left it. A new version does not imply a new place: re-parenting with the
    // world pose kept changes the version too.
    EXPECT_EQ(t.worldPoseVersion() != version, s.movesC) << s.what;
    EXPECT_EQ(t.position(), PositionByWalk(t)) << s.what;
    EXPECT_EQ(t.rotation(), RotationByWalk(t)) << s.what;
    EXPECT_EQ(t.lossyScale(), ScaleByWalk(t)) << s.what;
    t.LocalToWorldMatrix(m);
    ExpectNear({m[12], m[13], m[14]}, t.position());
    // Keeping the world pose means working out new local values, so the position may differ by
    // rounding, and a tolerance is used here.
    if (s.keepsWorld) ExpectNear(before, t.position());
    else if (s.movesC) EXPECT_NE(before, t.position()) << s.what;
  }
}

TEST(TemplateTest, FieldsSetByTheBuildAreSeenByAwake) {
  Resources::RegisterTemplate("Arms/LeatherArms0", [](GameObject& root) {
    // The value is set after AddComponent has returned, yet Awake is expected to see 7. Awake must
    // therefore wait until the build function has finished.
    root.AddComponent<Marker>()->value = 7;
    auto& hidden = *root.world().CreateGameObject("hidden", &root.transform());
    // Switched off before the marker is added, so that its Awake is held back even after the build
    // is over.
    hidden.SetActive(false);
    hidden.AddComponent<Marker>()->value = 3;
  });
  Resources::RegisterTemplate("Arms/Plain", [](GameObject&) {});
  Resources::RegisterTemplate("Hands/Other", [](GameObject&) {});
  // Only names under the given folder are returned, with their full paths, so "Hands/Other" is
  // left out.
  EXPECT_EQ(Resources::TemplatesIn("Arms"), (std::vector<std::string>{"Arms/LeatherArms0", "Arms/Plain"}));
  World w;
  GameObject* a = w.Instantiate("Arms/LeatherArms0");
  GameObject* b = w.Instantiate("Arms/LeatherArms0");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);  // a fresh tree each time
  // The new root is named after the last part of the template's path.
  EXPECT_EQ(a->name, "LeatherArms0");
  EXPECT_EQ(a->GetComponent<Marker>()->awokeWith, 7);
  auto* hidden = a->transform().Find("hidden")->gameObject().GetComponent<Marker>();
  EXPECT_EQ(hidden->awokeWith, -1);  // inactive: not awake yet
  // Awake runs inside this call: no frame is stepped before the next check reads 3.
  hidden->gameObject().SetActive(true);
  EXPECT_EQ(hidden->awokeWith, 3);
  Debug::SetQuiet(true);
  EXPECT_EQ(w.Instantiate("Arms/Missing"), nullptr);
  Debug::SetQuiet(false);

  struct Settings { int x = 4; };
  Resources::RegisterAsset("ToolkitLibrarySettings", std::make_shared<Settings>());
  EXPECT_EQ(Resources::Load<Settings>("ToolkitLibrarySettings")->x, 4);
  // The name exists but holds a Settings, so asking for another type gives null and not a wrongly
  // typed pointer.
  EXPECT_EQ(Resources::Load<int>("ToolkitLibrarySettings"), nullptr);  // another type
  // Templates and assets are registered through static calls and do not belong to the world, so
  // the test empties the registry itself.
  Resources::Clear();
  EXPECT_EQ(Resources::FindTemplate("Arms/Plain"), nullptr);
}

TEST(FindTest, ActiveObjectsByNameTagAndType) {
  World w;
  auto* floor = w.CreateGameObject("Floor");
  floor->tag = "floor";
  auto* kill = w.CreateGameObject("Block");
  kill->tag = "kill";
  kill->AddComponent<Marker>();
  auto* hidden = w.CreateGameObject("Hidden");
  // Has the same tag and component as the active block, so only its inactive state can keep it out
  // of the results.
  hidden->tag = "kill";
  hidden->AddComponent<Marker>();
  hidden->SetActive(false);
  EXPECT_EQ(w.Find("Floor"), floor);
  EXPECT_EQ(w.Find("Hidden"), nullptr);
  EXPECT_EQ(w.FindWithTag("floor"), floor);
  EXPECT_EQ(w.FindGameObjectsWithTag("kill"), (std::vector<GameObject*>{kill}));
  EXPECT_EQ(w.FindObjectsOfType<Marker>().size(), 1u);
  // Passing true brings inactive objects in as well, which makes two markers.
  EXPECT_EQ(w.FindObjectsOfType<Marker>(true).size(), 2u);
  EXPECT_TRUE(kill->CompareTag("kill"));
}

TEST(SceneLoading, UnloadsTheOldSceneButKeepsPersistentObjects) {
  World w;
  Ref<GameObject> early, kept, plain;
  // The build function runs before LoadScene returns, so the handles it fills can be read right
  // after the call.
  Scene& first = w.LoadScene("game", [&](World& world) {
    plain = world.CreateGameObject("plain");
    kept = world.CreateGameObject("manager");
    world.DontDestroyOnLoad(kept.get());
  });
  EXPECT_EQ(first.name(), "game");
  EXPECT_EQ(plain->scene(), &first);
  // A persistent object belongs to no scene, which is how it escapes when the scene's objects are
  // unloaded.
  EXPECT_EQ(kept->scene(), nullptr);
  EXPECT_EQ(w.sceneCount(), 1);
  Scene& second = w.LoadScene("prototype", [](World& world) { world.CreateGameObject("proto"); });
  // One step lets the destruction of the old scene's objects finish before the handles are
  // checked.
  w.Step(0.01f);
  EXPECT_FALSE(plain);
  EXPECT_TRUE(kept);
  EXPECT_NE(w.Find("proto"), nullptr);
  // The old Scene object can still be asked after its unloading and reports itself as invalid.
  EXPECT_FALSE(first.IsValid());
  EXPECT_EQ(w.GetSceneAt(0), &second);
  EXPECT_EQ(second.buildIndex(), 1);
  // The index goes with the scene's name and not with the load: "game" gets 0 again on its second
  // load. A null build function is accepted and makes a scene with nothing added.
  EXPECT_EQ(w.LoadScene("game", nullptr).buildIndex(), 0);
  EXPECT_EQ(second.GetRootGameObjects().size(), 0u);  // unloaded with its objects
}

struct PauseWatcher : Component {
  // Keeps every call in order, so an empty list means that the hook was never reached.
  std::vector<bool> seen;
  void OnApplicationPause(bool p) override { seen.push_back(p); }
};

TEST(ApplicationEvents, PauseReachesActiveObjectsOnly) {
  World w;
  auto* a = w.CreateGameObject("a")->AddComponent<PauseWatcher>();
  auto* b = w.CreateGameObject("b")->AddComponent<PauseWatcher>();
  // Deactivated before the first call, so b should miss both the pause and the return. No frame is
  // stepped, since the hooks run inside the calls.
  b->gameObject().SetActive(false);
  w.SetApplicationPaused(true);
  w.SetApplicationPaused(false);
  EXPECT_EQ(a->seen, (std::vector<bool>{true, false}));
  EXPECT_TRUE(b->seen.empty());
}

}  // namespace
