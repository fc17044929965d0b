// Physics as the game leans on it: falling onto the floor, floor rays, the kinematic
// switch, trigger entry at run speed, the layer matrix, forces, drag and the turned up vector.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Physics.h"

namespace engine {
namespace {

// Checks simulated motion, contacts, triggers and queries against numbers worked out by hand. Box
// and Floor build the scene, Advance steps it in whole frames, and Recorder, placed on a body or a
// volume, counts the callbacks that reach it. Mover drives a body from Update and Pusher from
// FixedUpdate, so both frame-paced and fixed-step input are exercised. Several tests are tables
// whose rows run in order on one world: each row starts from the state the earlier rows left, so
// moving or removing one changes what the later rows should expect.
constexpr float kFrame = 1.f / 60.f;

// Tallies the callbacks its object receives. Exits and enters are counted apart, so a contact that
// flickers shows up as extra counts even when the final state looks right.
struct Recorder : Component {
  int triggerEnters = 0, triggerExits = 0, collisionEnters = 0, collisionExits = 0;
  std::vector<std::string> enteredBy;
  // Stays at -1 until a first contact happens, so a missing contact can't pass for one at time
  // zero.
  double firstContactTime = -1;
  Collision lastCollision;
  void OnTriggerEnter(Collider& other) override {
    ++triggerEnters;
    // Keeps names instead of pointers, so the list can still be compared if the other object is
    // destroyed.
    enteredBy.push_back(other.gameObject().name);
  }
  void OnTriggerExit(Collider&) override { ++triggerExits; }
  void OnCollisionEnter(const Collision& c) override {
    // The post-increment makes the test true for the first contact alone; later ones raise the
    // count but leave the time as it was.
    if (collisionEnters++ == 0) firstContactTime = Time::time();
    lastCollision = c;
  }
  void OnCollisionExit(const Collision&) override { ++collisionExits; }
};

// Moves its body forward every frame in scaled time, as the runner does.
struct Mover : Component {
  Vector3 speed;
  void Update() override {
    auto* rb = gameObject().GetComponent<Rigidbody>();
    // The step grows with the time scale: at speed 7.5, scale 3 and 1/15 s frames it is 1.5 units
    // per frame.
    rb->MovePosition(rb->position() + speed * Time::deltaTime());
  }
};

// Applies its force again on each fixed step, which makes it act as a steady push. Needs a
// Rigidbody on the same object, since the lookup result is used unchecked.
struct Pusher : Component {
  Vector3 force;
  void FixedUpdate() override { gameObject().GetComponent<Rigidbody>()->AddForce(force); }
};

// Takes the centre and the full size, not half extents. No body is added, so the result is static
// geometry until the caller adds a Rigidbody.
GameObject* Box(World& w, const char* name, Vector3 pos, Vector3 size, bool trigger = false) {
  GameObject* o = w.CreateGameObject(name);
  o->transform().SetPosition(pos);
  auto* c = o->AddComponent<BoxCollider>(size);
  c->SetIsTrigger(trigger);
  return o;
}

// One unit thick and centred at -0.5, so the top lies at y = 0 and a downward ray's distance
// equals its starting height. It spans -20 to 20 in x and z.
GameObject* Floor(World& w) {
  GameObject* f = Box(w, "floor", {0, -0.5f, 0}, {40, 1, 40});
  f->tag = "floor";
  return f;
}

// Rounds to a whole number of frames: 3 s at 1/60 is 180 steps. The seconds are unscaled, so a
// caller using a time scale must allow for it.
void Advance(World& w, float seconds, float frame = kFrame) {
  for (int i = 0, n = static_cast<int>(std::lround(seconds / frame)); i < n; ++i) w.Step(frame);
}

TEST(Physics, DynamicBoxLandsOnTheFloorWhenFreeFallSaysItShould) {
  World w;
  GameObject* floor = Floor(w);
  GameObject* box = Box(w, "box", {0, 5.5f, 0}, {1, 1, 1});
  box->AddComponent<Rigidbody>();
  auto* rec = box->AddComponent<Recorder>();

  Advance(w, 3.f);

  // The fall of 5 units should take sqrt(10 / 9.81), about 1.01 s. The tolerance leaves room for
  // contact being noticed on a discrete step.
  const double predicted = std::sqrt(2.0 * 5.0 / 9.81);  // bottom 5 units above the floor
  EXPECT_NEAR(rec->firstContactTime, predicted, 0.06);
  // One enter over three seconds means that the box neither bounces clear nor reports its resting
  // contact again.
  EXPECT_EQ(rec->collisionEnters, 1);
  EXPECT_EQ(rec->lastCollision.gameObject, floor);
  EXPECT_GT(rec->lastCollision.normal.y, 0.9f);  // the floor pushes up
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.03f);
  EXPECT_NEAR(box->GetComponent<Rigidbody>()->velocity().y, 0.f, 0.05f);
}

TEST(Physics, RaycastsDownTowardTheFloor) {
  World w;
  GameObject* floor = Floor(w);
  // Its top is at y = 1, so a ray from height 3 meets it at distance 2 when triggers count and
  // passes through to the floor at 3 when they don't.
  GameObject* marker = Box(w, "marker", {10, 0.5f, 0}, {1, 1, 1}, /*trigger=*/true);
  marker->layer = 9;
  struct Case {
    const char* what;
    Vector3 origin;
    float maxDistance;
    // One bit per layer: 1 << 9 admits the marker's layer and shuts out the floor's.
    int mask;
    QueryTriggerInteraction triggers;
    const GameObject* expect;
    float distance;
  };
  // A ray that starts inside a collider does not hit it, and one whose limit ends short of the
  // surface, 2.5 against 3, reports nothing.
  const Case cases[] = {
      {"hit below", {0, 3, 0}, 10, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, floor, 3},
      {"within reach exactly", {1, 1, 2}, 1.01f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, floor, 1},
      {"out of reach", {0, 3, 0}, 2.5f, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, nullptr, 0},
      {"beside the floor", {50, 3, 0}, 10, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, nullptr, 0},
      {"starting inside", {0, -0.5f, 0}, 10, Physics::DefaultRaycastLayers, QueryTriggerInteraction::UseGlobal, nullptr, 0},
      {"floor layer masked out", {0, 3, 0}, 10, 1 << 9, QueryTriggerInteraction::UseGlobal, nullptr, 0},
      {"trigger seen", {10, 3, 0}, 10, Physics::AllLayers, QueryTriggerInteraction::Collide, marker, 2},
      {"trigger ignored", {10, 3, 0}, 10, Physics::AllLayers, QueryTriggerInteraction::Ignore, floor, 3},
  };
  w.Step(kFrame);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaycastHit hit;
    const bool got = Physics::Raycast(c.origin, Vector3::down(), &hit, c.maxDistance, c.mask, c.triggers);
    ASSERT_EQ(got, c.expect != nullptr);
    // A miss has nothing to compare, so the hit fields are read only after a successful cast.
    if (!got) continue;
    EXPECT_EQ(hit.gameObject(), c.expect);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit.point.y, c.origin.y - c.distance, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.f, 1e-3f);
  }
}

// No step runs between the move and the ray, so the query must use the current transform: 3 - (-2)
// = 5, where the pose from the last step would give 3.
TEST(Physics, RaycastSeesTransformsMovedSinceTheLastStep) {
  World w;
  GameObject* floor = Floor(w);
  w.Step(kFrame);
  floor->transform().SetPosition({0, -2.5f, 0});  // top now at -2
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 3, 0}, Vector3::down(), &hit));
  EXPECT_NEAR(hit.distance, 5.f, 1e-3f);
}

TEST(Physics, KeptBodyAndBoxFollowParentsBodiesAndSizes) {
  World w;
  GameObject* carrier = w.CreateGameObject("carrier");
  GameObject* part = Box(w, "part", {0, 0, 1}, {1, 1, 1});
  part->transform().SetParent(&carrier->transform());
  auto* box = part->GetComponent<BoxCollider>();
  Rigidbody* carried = nullptr;
  Rigidbody* own = nullptr;
  struct Step {
    const char* what;
    std::function<void()> act;
    // Points at the variable rather than the body because carried and own are still null when the
    // table is built; they are filled as the rows run. Null means that no body is expected.
    Rigidbody** body;  // what attachedRigidbody must say afterwards
  } steps[] = {
      {"body added above", [&] { carried = carrier->AddComponent<Rigidbody>(); }, &carried},
      {"body above disabled", [&] { carried->SetEnabled(false); }, nullptr},
      {"body above enabled", [&] { carried->SetEnabled(true); }, &carried},
      {"taken out to the top", [&] { part->transform().SetParent(nullptr); }, nullptr},
      {"put back", [&] { part->transform().SetParent(&carrier->transform()); }, &carried},
      {"a nearer body of its own", [&] { own = part->AddComponent<Rigidbody>(); }, &own},
      {"its own destroyed", [&] { w.Destroy(own); w.Step(kFrame); }, &carried},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    (void)box->attachedRigidbody();
    // The attached body is read just before this, so an answer that was kept from that read must
    // be dropped when the hierarchy or a body changes.
    s.act();
    EXPECT_EQ(box->attachedRigidbody(), s.body ? *s.body : nullptr);
  }

  // The world box after whatever it was last read with changed.
  struct Move {
    const char* what;
    std::function<void()> act;
  } moves[] = {
      {"carrier moved", [&] { carrier->transform().SetPosition({3, 0, 0}); }},
      {"carrier scaled", [&] { carrier->transform().SetLocalScale({2, 2, 2}); }},
      {"carrier turned", [&] { carrier->transform().SetRotation(Quaternion::Euler(0, 90, 0)); }},
      {"size changed", [&] { box->SetSize({1, 4, 1}); }},
      {"centre changed", [&] { box->SetCenter({0, 1, 0}); }},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    // Reading the bounds first gives the collider a chance to keep them, which is what the change
    // then has to invalidate.
    const Bounds before = box->bounds();
    m.act();
    const Bounds after = box->bounds();
    // Guards the test itself: if a row left the box unchanged, the comparison with a fresh
    // collider would prove nothing about stale bounds.
    EXPECT_FALSE(after.center == before.center && after.extents == before.extents);
    // A collider never read before, on the same object with the same box, agrees exactly.
    const Bounds fresh = part->AddComponent<BoxCollider>(box->size(), box->center())->bounds();
    // Exact equality is intended, as both colliders compute from the same transform, size and
    // centre.
    EXPECT_EQ(after.center, fresh.center);
    EXPECT_EQ(after.extents, fresh.extents);
  }
}

// The kinematic runner stays at the origin while the volume changes around it. Growing to 12 makes
// it span -1 to 11 and cover the runner; a centre of 20 moves it to 19 to 31; shifting the holder
// by -25 brings it back over the origin for a second entry.
TEST(Physics, TriggerVolumeChangedBetweenStepsIsEnteredAndLeftWhereItNowIs) {
  World w;
  GameObject* runner = Box(w, "runner", {0, 0, 0}, {1, 1, 1});
  runner->AddComponent<Rigidbody>()->SetIsKinematic(true);
  GameObject* holder = w.CreateGameObject("holder");
  GameObject* volume = Box(w, "volume", {5, 0, 0}, {1, 1, 1}, /*trigger=*/true);
  volume->transform().SetParent(&holder->transform());
  auto* box = volume->GetComponent<BoxCollider>();
  auto* rec = volume->AddComponent<Recorder>();
  struct Step {
    const char* what;
    std::function<void()> act;
    int enters, exits;  // counted since the start
  } steps[] = {
      {"apart", [] {}, 0, 0},
      {"grown over the runner", [&] { box->SetSize({12, 1, 1}); }, 1, 0},
      {"centre moved away", [&] { box->SetCenter({20, 0, 0}); }, 1, 1},
      {"its parent moved it back", [&] { holder->transform().SetPosition({-25, 0, 0}); }, 2, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    // Six frames give the physics time to notice each change before the running totals are
    // compared.
    Advance(w, 0.1f);
    EXPECT_EQ(rec->triggerEnters, s.enters);
    EXPECT_EQ(rec->triggerExits, s.exits);
  }
}

// Distances follow the top of the floor below a ray from y = 3. Thickness 3 puts the top at 1 and
// gives 2; raising the centre by 1 puts it at 2 and gives 1; lowering the parent by 1 gives 2
// again. The post covers x from 57 to 63 once moved, so the ray at 62 meets its top at 0.5.
TEST(Physics, RaycastSeesCollidersChangedSinceTheLastQuery) {
  World w;
  GameObject* base = w.CreateGameObject("base");
  GameObject* floor = Floor(w);
  floor->transform().SetParent(&base->transform());
  auto* box = floor->GetComponent<BoxCollider>();
  GameObject* post = Box(w, "post", {80, 0, 0}, {6, 1, 1});  // top at 0.5
  w.Step(kFrame);
  // No step between the queries: each must see what changed since the one before, also
  // where the collider now lies outside the bounds it had (those must follow it).
  struct Step {
    const char* what;
    std::function<void()> act;
    float x;         // the ray starts at (x, 3, 0), straight down
    float distance;  // < 0: no hit
  } steps[] = {
      {"as built", [] {}, 0, 3},
      {"thicker", [&] { box->SetSize({40, 3, 40}); }, 0, 2},
      {"centre raised", [&] { box->SetCenter({0, 1, 0}); }, 0, 1},
      {"parent lowered", [&] { base->transform().SetPosition({0, -1, 0}); }, 0, 2},
      {"parent moved aside", [&] { base->transform().SetPosition({100, -1, 0}); }, 0, -1},
      {"parent moved back", [&] { base->transform().SetPosition({0, -1, 0}); }, 0, 2},
      {"made a trigger", [&] { box->SetIsTrigger(true); }, 0, -1},
      {"solid again", [&] { box->SetIsTrigger(false); }, 0, 2},
      {"beside the post", [] {}, 62, -1},
      {"the post moved under the ray", [&] { post->transform().SetPosition({60, 0, 0}); }, 62, 2.5f},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    RaycastHit hit;
    const bool got = Physics::Raycast({s.x, 3, 0}, Vector3::down(), &hit, 10, Physics::DefaultRaycastLayers,
                                      QueryTriggerInteraction::Ignore);
    // A negative distance in the table stands for a miss, so its sign alone decides whether a hit
    // is expected.
    ASSERT_EQ(got, s.distance >= 0);
    if (got) EXPECT_NEAR(hit.distance, s.distance, 1e-3f);
  }
}

TEST(Physics, KinematicSwitchMidFlightHoldsThenFallsFromRest) {
  World w;
  GameObject* box = Box(w, "box", {0, 20, 0}, {1, 1, 1});
  auto* rb = box->AddComponent<Rigidbody>();
  Advance(w, 0.5f);
  // Makes sure the box has real falling speed, about 4.9 by now; without it the later check for a
  // fall from rest would show nothing.
  ASSERT_LT(rb->velocity().y, -3.f);

  rb->SetIsKinematic(true);
  const float held = box->transform().position().y;
  Advance(w, 0.5f);
  // A kinematic body must not drift at all, so the height is compared as equal rather than near.
  EXPECT_FLOAT_EQ(box->transform().position().y, held);

  rb->SetIsKinematic(false);
  Advance(w, 0.4f);
  // From rest: 0.5 g t^2 = 0.78, not the 2+ units it would fall carrying its old speed.
  EXPECT_NEAR(held - box->transform().position().y, 0.5f * 9.81f * 0.4f * 0.4f, 0.12f);
}

// The pair sets how far the runner goes between frames: speed times time scale times frame length.
struct PassCase {
  float timeScale;
  float frame;
};

class TriggerPass : public ::testing::TestWithParam<PassCase> {};

TEST_P(TriggerPass, BodyAtRunSpeedEntersAThinVolumeExactlyOnce) {
  World w;
  Time::SetTimeScale(GetParam().timeScale);
  GameObject* runner = Box(w, "runner", {0, 1, 0}, {0.5f, 1.8f, 0.2f});
  auto* rb = runner->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  runner->AddComponent<Mover>()->speed = {0, 0, 7.5f};
  auto* runnerRec = runner->AddComponent<Recorder>();
  GameObject* gate = Box(w, "gate", {0, 1, 10}, {4, 4, 0.5f}, /*trigger=*/true);
  auto* gateRec = gate->AddComponent<Recorder>();

  // Steps take unscaled time, so the duration is divided by the scale: 20 units at 7.5 take 2.67 s
  // at scale 1 and 0.89 s at scale 3.
  Advance(w, 20.f / (7.5f * GetParam().timeScale), GetParam().frame);  // well past the gate

  // Without having crossed the gate, which ends at z = 10.25, the counts below would mean nothing.
  ASSERT_GT(runner->transform().position().z, 15.f);
  EXPECT_EQ(runnerRec->triggerEnters, 1);
  EXPECT_EQ(runnerRec->triggerExits, 1);
  EXPECT_EQ(gateRec->triggerEnters, 1);
  ASSERT_EQ(gateRec->enteredBy.size(), 1u);
  EXPECT_EQ(gateRec->enteredBy[0], "runner");
}

// In the last case the runner is at z = 9 after six frames and 10.5 after seven. Overlap needs it
// within 0.35 of the gate's centre at 10, so neither frame position touches and the entry must be
// found along the way.
INSTANTIATE_TEST_SUITE_P(Speeds, TriggerPass,
                         ::testing::Values(PassCase{1, kFrame}, PassCase{3, kFrame},
                                           // 1.5 units a frame: further than body and volume are deep
                                           PassCase{3, 1.f / 15.f}));

TEST(Physics, TeleportingAcrossAVolumeIsNoEntry) {
  World w;
  GameObject* runner = Box(w, "runner", {0, 1, 0}, {0.5f, 1.8f, 0.2f});
  runner->AddComponent<Rigidbody>()->SetUseGravity(false);
  auto* rec = runner->AddComponent<Recorder>();
  Box(w, "kill", {0, 1, 5}, {4, 4, 0.5f}, /*trigger=*/true);
  w.Step(kFrame);
  // Setting the transform is a jump, unlike MovePosition, which the moving runner uses: the volume
  // at z = 5 lies between the two poses but must not count as crossed.
  runner->transform().SetPosition({0, 1, 10});  // back to the lap start, say
  Advance(w, 0.2f);
  EXPECT_EQ(rec->triggerEnters, 0);
}

TEST(Physics, LayerMatrixLetsOnlyTheRunnerReachADeadlyVolume) {
  World w;
  constexpr int kRunner = 8, kOther = 9, kDeadly = 10;
  Physics::IgnoreLayerCollision(kDeadly, kOther);
  Physics::IgnoreLayerCollision(kDeadly, LayerMask::Default);
  // The pair is asked for in the opposite order to the one it was set in, so the matrix has to be
  // symmetric.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(kOther, kDeadly));
  EXPECT_FALSE(Physics::GetIgnoreLayerCollision(kRunner, kDeadly));

  // Builds one runner per lane, differing in layer and x. The volume spans x from -2 to 6, so all
  // three lanes pass through it and only the layers can make the results differ.
  auto body = [&](const char* name, float x, int layer) {
    GameObject* o = Box(w, name, {x, 1, 0}, {0.5f, 1, 0.5f});
    o->layer = layer;
    o->AddComponent<Rigidbody>()->SetUseGravity(false);
    o->AddComponent<Mover>()->speed = {0, 0, 7.5f};
    return o->AddComponent<Recorder>();
  };
  Recorder* runner = body("runner", 0, kRunner);
  Recorder* other = body("other", 2, kOther);
  Recorder* plain = body("plain", 4, LayerMask::Default);
  GameObject* deadly = Box(w, "kill", {2, 1, 5}, {8, 4, 1}, /*trigger=*/true);
  deadly->layer = kDeadly;
  auto* deadlyRec = deadly->AddComponent<Recorder>();
  // Static geometry inside the volume never counts: no body takes part.
  Box(w, "block", {2, 1, 5}, {1, 1, 1})->layer = kRunner;

  Advance(w, 2.f);

  EXPECT_EQ(runner->triggerEnters, 1);
  EXPECT_EQ(other->triggerEnters, 0);
  EXPECT_EQ(plain->triggerEnters, 0);
  // Compares the whole list, so a second entry by the runner, or one by the block sharing its
  // layer, would fail as well.
  EXPECT_EQ(deadlyRec->enteredBy, std::vector<std::string>{"runner"});
}

TEST(Physics, DestroyedColliderLeavesNoExitBehind) {
  World w;
  GameObject* runner = Box(w, "runner", {0, 1, 0}, {1, 1, 1});
  runner->AddComponent<Rigidbody>()->SetUseGravity(false);
  GameObject* zone = Box(w, "zone", {0, 1, 0}, {4, 4, 4}, /*trigger=*/true);
  auto* rec = zone->AddComponent<Recorder>();
  // The runner starts inside the zone, so these steps must produce the entry that the later
  // absence of an exit is measured against.
  w.Step(kFrame);
  w.Step(kFrame);
  ASSERT_EQ(rec->triggerEnters, 1);
  w.Destroy(runner);
  Advance(w, 0.1f);
  EXPECT_EQ(rec->triggerExits, 0);
  // The body must also leave the physics system's own count, not just stop reporting.
  EXPECT_EQ(w.System<PhysicsSystem>().bodyCount(), 0u);
}

TEST(Physics, CollisionExitWhenLiftedOffTheFloor) {
  World w;
  Floor(w);
  GameObject* box = Box(w, "box", {0, 0.5f, 0}, {1, 1, 1});
  box->AddComponent<Rigidbody>();
  auto* rec = box->AddComponent<Recorder>();
  Advance(w, 0.2f);
  ASSERT_EQ(rec->collisionEnters, 1);
  // Lifting the box ends the contact. In the 0.1 s that follows it falls only about 0.05 units, so
  // it can't land again and add a second enter.
  box->transform().SetPosition({0, 5, 0});
  Advance(w, 0.1f);
  EXPECT_EQ(rec->collisionExits, 1);
  EXPECT_EQ(rec->collisionEnters, 1);
}

TEST(Physics, ForcesImpulsesAndDrag) {
  World w;
  float x = 0;
  auto make = [&](const char* name, float mass) {
    // The shared x is captured by reference and grows by 10 with each call, which spaces the
    // bodies out.
    GameObject* o = Box(w, name, {x += 10, 0, 0}, {1, 1, 1});  // far apart: no contacts
    auto* rb = o->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    rb->SetMass(mass);
    return rb;
  };
  Rigidbody* kicked = make("kicked", 2);
  kicked->AddForce({0, 0, 10}, ForceMode::Impulse);
  EXPECT_NEAR(kicked->velocity().z, 5.f, 1e-4f);  // at once, 10 / 2

  Rigidbody* pushed = make("pushed", 2);
  pushed->gameObject().AddComponent<Pusher>()->force = {0, 0, 10};

  Rigidbody* braked = make("braked", 1);
  braked->SetVelocity({0, 0, 10});
  // With a loss of drag times 0.02 per fixed step, the factor is 1 - 50 * 0.02 = 0: the body
  // stops, and must not reverse.
  braked->SetDrag(50);

  Rigidbody* slowed = make("slowed", 1);
  slowed->SetVelocity({10, 0, 0});
  slowed->SetDrag(1);

  Advance(w, 1.f);
  EXPECT_NEAR(kicked->velocity().z, 5.f, 1e-3f);
  // One fixed step adds 5 * 0.02 = 0.1, so the tolerance allows for a step more or less.
  EXPECT_NEAR(pushed->velocity().z, 10.f / 2.f * 1.f, 0.15f);  // a = F/m for one second
  EXPECT_NEAR(braked->velocity().z, 0.f, 1e-4f);
  // Drag 1 keeps 0.98 of the speed per step, leaving about 3.64 after fifty steps.
  EXPECT_NEAR(slowed->velocity().x, 10.f * std::pow(1.f - 0.02f, 50.f), 0.2f);
}

TEST(Physics, TurnedUpVectorCarriesRelativeForces) {
  World w;
  GameObject* o = Box(w, "runner", {0, 0, 0}, {1, 1, 1});
  auto* rb = o->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetFreezeRotation(true);

  rb->SetUp({1, 0, 0});
  EXPECT_NEAR(rb->up().x, 1.f, 1e-4f);
  // 5 % of the way toward a slanted normal, as the prototype does each frame.
  const Vector3 normal = Vector3{0, 1, 1}.normalized();
  // Five percent of the way to (0, 0.707, 0.707) gives z = 0.035 before normalising, hence the
  // narrow range below.
  rb->SetUp(Vector3::Lerp(Vector3::up(), normal, 0.05f));
  EXPECT_GT(rb->up().z, 0.03f);
  EXPECT_LT(rb->up().z, 0.06f);

  rb->SetUp({1, 0, 0});
  for (int i = 0; i < 25; ++i) {  // "own gravity" along the body's down, half a second
    // With up along +x, the body's down is world -x, so the push changes velocity.x. It is added
    // anew before each step: 25 steps of 0.02 s at 7 give -3.5.
    rb->AddRelativeForce({0, -7, 0}, ForceMode::Acceleration);
    w.Step(0.02f);
  }
  EXPECT_NEAR(rb->velocity().x, -7.f * 0.5f, 0.3f);
  EXPECT_NEAR(rb->velocity().y, 0.f, 1e-3f);
  EXPECT_NEAR(rb->up().x, 1.f, 1e-3f);  // frozen rotation keeps the turn
}

TEST(Physics, OverlapBoxIsExactForRotatedBoxes) {
  World w;
  GameObject* diamond = Box(w, "diamond", {0, 0, 0}, {1, 1, 1});
  diamond->transform().SetRotation(Quaternion::Euler(0, 0, 45));
  // Inside the bounding box's corner but outside the rotated box itself.
  EXPECT_TRUE(Physics::OverlapBox({0.62f, 0.62f, 0}, {0.05f, 0.05f, 0.05f}).empty());
  // The turned square covers |x| + |y| up to about 0.707. The centre (0.3, 0.3) sums to 0.6 and
  // lies inside; (0.62, 0.62) sums to 1.24 and lies outside, although each coordinate is within
  // the bounding box.
  EXPECT_EQ(Physics::OverlapBox({0.3f, 0.3f, 0}, {0.05f, 0.05f, 0.05f}).size(), 1u);
  EXPECT_NEAR(diamond->GetComponent<Collider>()->bounds().extents.x, std::sqrt(2.f) / 2.f, 1e-4f);

  // Colliders follow their object's scale, parents' included.
  GameObject* parent = w.CreateGameObject("block");
  parent->transform().SetPosition({10, 0, 0});
  parent->transform().SetLocalScale({2, 1, 1});
  GameObject* child = w.CreateGameObject("kill", &parent->transform());
  // The parent's scale of 2 applies to the offset as well as the size: the centre moves 1 unit,
  // not 0.5, and the half width becomes 1.
  child->AddComponent<BoxCollider>(Vector3{1, 1, 1}, Vector3{0.5f, 0, 0});
  EXPECT_EQ(Physics::OverlapBox({11.9f, 0, 0}, {0.05f, 0.05f, 0.05f}).size(), 1u);  // centre at 11, reaching 12
  EXPECT_TRUE(Physics::OverlapBox({12.1f, 0, 0}, {0.05f, 0.05f, 0.05f}).empty());
}

}  // namespace
}  // namespace engine
