// The physics step: transforms into Bullet, one fixed step, dynamic poses back out, then
// trigger overlaps (our own exact, swept box tests) and solid contacts become notifications.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "PhysicsImpl.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace engine {

using physics::Obb;

namespace {

// The world stepping right now, for Bullet's near callback (which has no user pointer).
thread_local PhysicsSystem::Impl* tl_stepping = nullptr;

bool Near(Vector3 a, Vector3 b, float eps) {
  // The tolerance is per axis and inclusive, so eps 0 still accepts equal vectors.
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}
bool Near(Quaternion a, Quaternion b, float eps) {
  // q and -q are the same rotation.
  const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  // For unit quaternions d is the cosine of half the angle between them. With eps 1e-6 the half
  // angle may be about 0.0014 radians, so rotations up to roughly 0.16 degrees apart count as
  // near.
  return d >= 1.f - eps;
}

Obb WorldObb(const Collider& c) {
  Vector3 center, half;
  Quaternion rot;
  c.WorldBox(&center, &rot, &half);
  return Obb::From(center, rot, half);
}

// Stricter than ==: 0 and -0 differ, while a NaN matches the same NaN. Step uses it to keep a box
// only when its inputs are bit for bit the same.
bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool SameBits(Vector3 a, Vector3 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }
bool SameBits(Quaternion a, Quaternion b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w);
}

// A Ref can still resolve while its component or object is marked for destruction; such a collider
// must take no more notifications.
bool Alive(const Ref<Collider>& r) {
  Collider* c = r.get();
  return c && !c->IsDestroying() && !c->gameObject().IsDestroying();
}

// Hands a notification to every enabled component of the collider's object and, when it
// sits elsewhere, of its body's object. Components are collected first: handlers may add
// or destroy components. One that fails is logged and the others still hear it.
template <class F>
void Deliver(Collider& side, F&& call) {
  GameObject* targets[2] = {&side.gameObject(), nullptr};
  // The body's object is added only when it differs from the collider's own, or its components
  // would hear the same event twice.
  if (Rigidbody* rb = side.attachedRigidbody(); rb && &rb->gameObject() != targets[0]) targets[1] = &rb->gameObject();
  for (GameObject* o : targets) {
    if (!o) continue;
    std::vector<Ref<Component>> comps;
    for (auto& c : o->components()) comps.emplace_back(c.get());
    for (auto& r : comps) {
      Component* c = r.get();
      // Checked right before each call, not while collecting, because an earlier handler may have
      // destroyed or disabled this component.
      if (!c || c->IsDestroying() || !c->isActiveAndEnabled()) continue;
      CallGuarded([&] { call(*c); });
    }
  }
}

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  // Layers can change after a pair was made; the matrix is checked again every step.
  if (PhysicsSystem::Impl* impl = tl_stepping) {
    auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // Returning without the default callback makes no contacts for this pair in this step, though
    // the pair itself stays in the broadphase.
    if (!impl->owner.LayersCollide(impl->LayerOf(a), impl->LayerOf(b))) return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

bool IsTriggerObject(const btCollisionObject* o) {
  // The index has to be tested first: it tells which record type the user pointer leads to, and a
  // body's pointer must not be read as a ColliderRec.
  return o->getUserIndex() == kColliderObject &&
         static_cast<const ColliderRec*>(o->getUserPointer())->place == ColliderRec::Place::Trigger;
}

Vector3 VelocityOf(Collider& c) {
  // A collider without a body does not move by physics, so its velocity is zero.
  Rigidbody* rb = c.attachedRigidbody();
  return rb ? rb->velocity() : Vector3{};
}

}  // namespace

std::unique_ptr<btBoxShape> MakeBox(Vector3 half) {
  // Bullet keeps its margin inside the box; a thin box needs a thinner margin.
  half = {std::max(std::fabs(half.x), 5e-4f), std::max(std::fabs(half.y), 5e-4f), std::max(std::fabs(half.z), 5e-4f)};
  auto box = std::make_unique<btBoxShape>(ToBt(half));
  // Half extents (0.5, 0.01, 0.5) give a margin of 0.005, while a box of half extents 1 gets the
  // full 0.04. The clamp above gives even a flat box a half extent of 0.0005, so the margin stays
  // above zero.
  box->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
  return box;
}

// --- Impl ------------------------------------------------------------------------------

// Bullet's default pools (4096 contact manifolds and as many pair algorithms, some 4 MB built
// up front) are sized for scenes of thousands of bodies; a scene here has tens. Past its pool
// Bullet takes what it needs from the heap, so only the memory changes, never a contact.
static btDefaultCollisionConstructionInfo SmallPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

PhysicsSystem::Impl::Impl(PhysicsSystem& o)
    : owner(o), config(SmallPools()), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
  // The filter needs its back pointer before Bullet can call it, so this comes ahead of installing
  // the callback.
  filter.impl = this;
  world.getPairCache()->setOverlapFilterCallback(&filter);
  dispatcher.setNearCallback(&NearCallback);
  world.setGravity(ToBt(owner.gravity()));
}

PhysicsSystem::Impl::~Impl() {
  // The records are declared after the Bullet world and so are freed before it. Without this
  // removal the world would still hold pointers to freed objects while it is torn down.
  for (auto& r : colliders)
    if (r->object) world.removeCollisionObject(r->object.get());
  for (auto& b : bodies)
    if (b->inWorld) world.removeRigidBody(b->body.get());
}

bool PhysicsSystem::Impl::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
  auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
  // Triggers are ours alone: Bullet only needs them for ray casts.
  if (IsTriggerObject(a) || IsTriggerObject(b)) return false;
  // Each side's mask must accept the other's group. Static colliders leave the static group out of
  // their mask, and Bullet does the same for kinematic bodies, so neither kind pairs with the
  // other or with itself.
  const bool groups = (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
                      (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
  return groups && impl->owner.LayersCollide(impl->LayerOf(a), impl->LayerOf(b));
}

ColliderRec* PhysicsSystem::Impl::Find(const Collider& c) const {
  auto it = colliderIndex.find(&c);
  return it == colliderIndex.end() ? nullptr : it->second;
}

// A body's compound has one layer for Bullet, that of the Rigidbody's object, whatever layers its
// child colliders are on. Trigger tests and queries read each collider's own layer instead.
int PhysicsSystem::Impl::LayerOf(const btCollisionObject* o) const {
  if (o->getUserIndex() == kColliderObject)
    return static_cast<const ColliderRec*>(o->getUserPointer())->collider->gameObject().layer;
  if (o->getUserIndex() == kBodyObject) return static_cast<const BodyRec*>(o->getUserPointer())->rb->gameObject().layer;
  return 0;
}

void PhysicsSystem::Impl::Detach(ColliderRec& r) {
  if (r.object) {
    // Bullet keeps raw pointers, so the object leaves the world before it is freed, and the object
    // goes before the shape it uses.
    world.removeCollisionObject(r.object.get());
    r.object.reset();
    r.shape.reset();
    // No real half extent is negative, so this value matches no box.
    r.shapeHalf = {-1, -1, -1};
  }
  if (r.childOf) {
    auto& ch = r.childOf->children;
    ch.erase(std::remove(ch.begin(), ch.end(), &r), ch.end());
    // The compound still contains this collider's box; the mark makes the next Sync rebuild it
    // without.
    r.childOf->shapeDirty = true;
    r.childOf = nullptr;
  }
  r.place = ColliderRec::Place::None;
}

// Decides where a collider lives in Bullet: a trigger has its own object even under a body, a
// solid under a body becomes part of its compound, and any other solid is a static object. Nothing
// is rebuilt when the answer is unchanged.
void PhysicsSystem::Impl::Place(ColliderRec& r) {
  Rigidbody* rb = r.collider->attachedRigidbody();
  BodyRec* body = rb ? static_cast<BodyRec*>(rb->native_) : nullptr;
  using P = ColliderRec::Place;
  const P want = r.collider->isTrigger() ? P::Trigger : (body ? P::Body : P::Static);
  // Set before the early return, because a trigger can move to another body while its place stays
  // Trigger, and trigger sweeps read attached.
  r.attached = body;
  if (want == r.place && (want != P::Body || r.childOf == body)) return;
  Detach(r);
  if (want == P::Body) {
    body->children.push_back(&r);
    body->shapeDirty = true;
    r.childOf = body;
  } else {
    r.object = std::make_unique<btCollisionObject>();
    r.object->setUserIndex(kColliderObject);
    r.object->setUserPointer(&r);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (want == P::Trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    r.object->setCollisionFlags(flags);
    r.place = want;  // the pose step below needs to know
    PoseOwnObject(r);
    r.aabbStale = true;
    // Triggers enter the world so that rays can find them; the filter callback keeps them out of
    // every collision pair. The mask leaves out the static group, so level geometry is not paired
    // with itself.
    world.addCollisionObject(r.object.get(),
                             want == P::Trigger ? int(btBroadphaseProxy::SensorTrigger) : int(btBroadphaseProxy::StaticFilter),
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  }
  r.place = want;
}

void PhysicsSystem::Impl::PoseOwnObject(ColliderRec& r) {
  Vector3 center, half;
  Quaternion rot;
  r.collider->WorldBox(&center, &rot, &half);
  if (!r.shape || !Near(half, r.shapeHalf, 1e-6f)) {
    // A live object keeps Bullet's cached algorithms for its old shape: re-add it.
    const bool inWorld = r.object->getBroadphaseHandle() != nullptr;
    int group = 0, mask = 0;
    // The group and mask are stored in the broadphase proxy, which removal destroys, so they are
    // read first and used again when the object is added back. Place calls this before the object
    // is in the world; then there is nothing to save.
    if (inWorld) {
      group = r.object->getBroadphaseHandle()->m_collisionFilterGroup;
      mask = r.object->getBroadphaseHandle()->m_collisionFilterMask;
      world.removeCollisionObject(r.object.get());
    }
    auto shape = MakeBox(half);
    r.aabbStale = true;
    // The object is pointed at the new shape before the next line frees the old one.
    r.object->setCollisionShape(shape.get());
    r.shape = std::move(shape);
    r.shapeHalf = half;
    r.object->setWorldTransform(btTransform(ToBt(rot), ToBt(center)));
    r.posedCenter = center;
    r.posedRotation = rot;
    if (inWorld) world.addCollisionObject(r.object.get(), group, mask);
    return;
  }
  // Compared exactly, so even the smallest move reaches Bullet, while an unmoved collider is not
  // marked stale and its bounding box is not taken again.
  if (!(center == r.posedCenter) || !(rot == r.posedRotation)) {
    r.aabbStale = true;
    r.object->setWorldTransform(btTransform(ToBt(rot), ToBt(center)));
    r.posedCenter = center;
    r.posedRotation = rot;
  }
}

void PhysicsSystem::Impl::AddBodyToWorld(BodyRec& b) {
  if (b.inWorld) return;
  // Bullet chooses the collision group here from the body's flags, so the kinematic flag must
  // already be right. That is why SetIsKinematic removes the body, calls ApplyMode and only then
  // adds it.
  world.addRigidBody(b.body.get());
  b.inWorld = true;
}

void PhysicsSystem::Impl::RemoveBodyFromWorld(BodyRec& b) {
  if (!b.inWorld) return;
  world.removeRigidBody(b.body.get());
  b.inWorld = false;
}

// Carries all the Rigidbody's settings into Bullet in one go, so any setter can call it without
// knowing what else changed. The body and its compound must exist, since inertia is taken from the
// shape.
void PhysicsSystem::Impl::ApplyMode(BodyRec& b) {
  btRigidBody& body = *b.body;
  const Rigidbody& rb = *b.rb;
  if (rb.isKinematic()) {
    // Mass zero means infinite mass to Bullet: contacts and forces do not move the body, only its
    // transform does.
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
  } else {
    btVector3 inertia(0, 0, 0);
    // With no colliders there is no volume to take inertia from. It stays zero, which Bullet turns
    // into a zero inverse inertia, so torque does not turn such a body.
    if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(rb.mass(), inertia);
    body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setMassProps(rb.mass(), inertia);
  }
  body.updateInertiaTensor();
  int flags = body.getFlags();
  // Adding a body to the world gives it the world's gravity unless this flag is set, so without
  // the flag a body with gravity off would start to fall after being re-added.
  if (rb.useGravity()) flags &= ~BT_DISABLE_WORLD_GRAVITY;
  else flags |= BT_DISABLE_WORLD_GRAVITY;
  body.setFlags(flags);
  // Comes after the mass is set, because Bullet stores gravity as a force worked out from the
  // body's mass.
  body.setGravity(rb.useGravity() && !rb.isKinematic() ? ToBt(owner.gravity()) : btVector3(0, 0, 0));
  const unsigned c = rb.constraints();
  using RC = RigidbodyConstraints;
  // A factor of 0 cancels what forces and contacts do along a frozen axis; velocities set directly
  // are masked in the Rigidbody setters.
  body.setLinearFactor(btVector3(c & RC::FreezePositionX ? 0.f : 1.f, c & RC::FreezePositionY ? 0.f : 1.f,
                                 c & RC::FreezePositionZ ? 0.f : 1.f));
  body.setAngularFactor(btVector3(c & RC::FreezeRotationX ? 0.f : 1.f, c & RC::FreezeRotationY ? 0.f : 1.f,
                                  c & RC::FreezeRotationZ ? 0.f : 1.f));
  body.setDamping(0, 0);  // drag is ours, applied before each step
  // Bodies do not fall asleep, so a resting one still reacts when the floor under it is moved or
  // removed.
  body.setActivationState(DISABLE_DEACTIVATION);
}

void PhysicsSystem::Impl::RebuildCompound(BodyRec& b) {
  // Out of the world while the shape changes: Bullet caches algorithms per shape.
  RemoveBodyFromWorld(b);
  const Transform& t = b.rb->transform();
  const Vector3 pos = t.position();
  const Quaternion inv = t.rotation().inverse();
  auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
  std::vector<std::unique_ptr<btBoxShape>> shapes;
  float thinnest = 1e30f;
  for (ColliderRec* r : b.children) {
    Vector3 center, half;
    Quaternion rot;
    r->collider->WorldBox(&center, &rot, &half);
    // Puts the box in the body's own frame: a body at x = 5 without rotation and a collider
    // centred at x = 6 give a local centre of x = 1.
    r->localCenter = inv * (center - pos);
    r->localRotation = (inv * rot).normalized();
    // Sync compares later boxes with these recorded values to tell whether the compound is out of
    // date.
    r->shapeHalf = half;
    auto shape = MakeBox(half);
    // Children are added in the order of b.children. FindContacts and ray hits use Bullet's child
    // index to look up that list, so the two orders must stay the same.
    compound->addChildShape(btTransform(ToBt(r->localRotation), ToBt(r->localCenter)), shape.get());
    shapes.push_back(std::move(shape));
    thinnest = std::min({thinnest, std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)});
  }
  // The body takes the new compound before the old one is freed, and the old compound is freed
  // before the boxes it points to.
  b.body->setCollisionShape(compound.get());
  b.compound = std::move(compound);
  b.childShapes = std::move(shapes);
  // Continuous detection: a step that moves the body further than half its thinnest
  // dimension is swept with a sphere, so fast bodies do not pass through solid geometry.
  if (thinnest < 1e29f) {
    // The value is half of a half extent: a plate 0.2 thick has a half extent of 0.1, so both the
    // threshold and the sphere radius are 0.05.
    b.body->setCcdMotionThreshold(thinnest * 0.5f);
    b.body->setCcdSweptSphereRadius(thinnest * 0.5f);
  } else {
    // A threshold of zero turns continuous detection off; a body without colliders has nothing to
    // sweep.
    b.body->setCcdMotionThreshold(0);
  }
  // Inertia depends on the shape, so the mode is applied again once the new compound is in place
  // and before the body returns to the world.
  ApplyMode(b);
  b.shapeDirty = false;
  AddBodyToWorld(b);
}

void PhysicsSystem::Impl::Sync(bool stepBegin) {
  // A collider whose pose, settings, hierarchy and bodies are as the last sync saw them
  // would be placed and posed exactly as it is.
  const std::uint64_t hierarchy = owner.world_.hierarchyVersion();
  std::vector<ColliderRec*>& toSync = syncScratch;  // in the colliders' order
  toSync.clear();
  for (auto& r : colliders)
    if (!r->synced || r->syncedHierarchy != hierarchy || r->syncedBodies != bodyChanges ||
        r->syncedEdits != r->collider->edits_ || r->syncedPose != r->collider->transform().worldPoseVersion())
      toSync.push_back(r.get());
  // Placing comes before the body loop below, because it marks compounds dirty when a child joins
  // or leaves, and that loop rebuilds them.
  for (ColliderRec* r : toSync) Place(*r);
  for (ColliderRec* r : toSync)
    if (r->object) PoseOwnObject(*r);
  for (ColliderRec* r : toSync) {
    // Recorded after placing and posing, so the next Sync can skip this collider until one of
    // these values differs.
    r->synced = true;
    r->syncedHierarchy = hierarchy;
    r->syncedBodies = bodyChanges;
    r->syncedEdits = r->collider->edits_;
    r->syncedPose = r->collider->transform().worldPoseVersion();
  }
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    const Transform& t = b.rb->transform();
    const Vector3 pos = t.position();
    const Quaternion rot = t.rotation();
    // A child that moves along with its body keeps its local pose and costs no rebuild; only a
    // move relative to the body or a change of size does. The tolerances absorb the rounding of
    // going through world space and back.
    if (!b.shapeDirty) {
      const Quaternion inv = rot.inverse();
      for (ColliderRec* r : b.children) {
        Vector3 center, half;
        Quaternion crot;
        r->collider->WorldBox(&center, &crot, &half);
        if (!Near(half, r->shapeHalf, 1e-5f) || !Near(inv * (center - pos), r->localCenter, 1e-4f) ||
            !Near(inv * crot, r->localRotation, 1e-6f)) {
          b.shapeDirty = true;
          break;
        }
      }
    }
    if (b.shapeDirty) RebuildCompound(b);
    AddBodyToWorld(b);
    const btTransform tr(ToBt(rot), ToBt(pos));
    if (b.rb->isKinematic()) {
      // The interpolation pose stays where the last step left it, so Bullet derives the
      // kinematic body's velocity from the move and pushes dynamic bodies accordingly.
      b.body->setWorldTransform(tr);
    } else if (!(pos == b.bulletPos) || !(rot == b.bulletRot)) {
      // Reached when the transform no longer holds what was last exchanged with Bullet, so
      // something else moved the body. Setting both poses makes it a jump without velocity, and
      // the body keeps the velocity it had.
      b.body->setWorldTransform(tr);
      b.body->setInterpolationWorldTransform(tr);
      b.body->activate(true);
    }
    b.bulletPos = pos;
    b.bulletRot = rot;
    // Only a step uses up a pending sweep. A query that syncs between MovePosition and the step
    // leaves it waiting.
    if (stepBegin) {
      // A MovePosition since the last step is swept from where it began, unless the body
      // was put somewhere else afterwards (a teleport is never swept).
      b.stepStart = b.sweepPending && pos == b.lastMoveTarget ? b.sweepStart : pos;
      b.sweepPending = false;
    }
  }
  // A step takes the bounding boxes itself before it collides; a query has no step to do that, so
  // they are refreshed here.
  if (!stepBegin) UpdateBounds();
}

void PhysicsSystem::Impl::UpdateBounds() {
  // What btCollisionWorld::updateAabbs does, for the objects whose box may have changed since
  // it last ran: bodies (the step moves them) and colliders posed or reshaped since. Taking
  // an unchanged box again moves nothing in the broadphase's trees or pairs; it only
  // reorders the proxies' stage list, which the step's own full update before its next
  // collide puts back in one order anyway. So queries and later steps see the same state.
  btCollisionObjectArray& objects = world.getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject* o = objects[i];
    if (o->getUserIndex() == kColliderObject) {
      auto* r = static_cast<ColliderRec*>(o->getUserPointer());
      if (!r->aabbStale) continue;
      // Cleared as the box is taken, so a second query with no change in between skips this
      // collider. Bodies have no such mark and are refreshed each time.
      r->aabbStale = false;
    }
    world.updateSingleAabb(o);
  }
}

// The order matters: transforms go in first, then drag and the gathered forces, then Bullet runs,
// poses come back out, and last the world boxes and moves are worked out for FindTriggers. No game
// notification is sent from here.
void PhysicsSystem::Impl::Step(float dt) {
  Sync(true);
  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    Rigidbody& rb = *b.rb;
    if (!rb.isKinematic()) {
      btRigidBody& body = *b.body;
      // Drag 0.5 at dt 0.02 keeps 0.99 of the velocity. Drag 60 would give -0.2, and the clamp
      // makes that a full stop instead of a reversal.
      body.setLinearVelocity(body.getLinearVelocity() * std::max(0.f, 1.f - rb.drag() * dt));
      body.setAngularVelocity(body.getAngularVelocity() * std::max(0.f, 1.f - rb.angularDrag() * dt));
      if (!(rb.pendingForce_ == Vector3{})) body.applyCentralForce(ToBt(rb.pendingForce_));
      if (!(rb.pendingTorque_ == Vector3{})) body.applyTorque(ToBt(rb.pendingTorque_));
    }
    // Cleared for kinematic bodies too, so a force gathered before the switch does not come back
    // when the body is made dynamic again.
    rb.pendingForce_ = {};
    rb.pendingTorque_ = {};
  }

  // Set just for the simulation, as NearCallback finds its layer matrix through it. Being
  // thread-local, it keeps worlds stepped on different threads apart.
  tl_stepping = this;
  // With zero substeps allowed, Bullet takes dt as one step instead of cutting it into its own
  // fixed ones, so the forces above act once over exactly this dt.
  world.stepSimulation(dt, 0);
  tl_stepping = nullptr;
  // A step that ran took every box afresh (Bullet skips a step too short to count).
  if (!btFuzzyZero(dt))
    for (auto& r : colliders) r->aabbStale = false;

  for (auto& bp : bodies) {
    BodyRec& b = *bp;
    Transform& t = b.rb->transform();
    if (!b.rb->isKinematic()) {
      const btTransform& tr = b.body->getWorldTransform();
      const Vector3 pos = FromBt(tr.getOrigin());
      const Quaternion rot = FromBt(tr.getRotation());
      // A body that did not move leaves its transform untouched, so nothing is written for bodies
      // at rest.
      if (!(pos == b.bulletPos)) t.SetPosition(pos);
      // In float, 1 minus 1e-9 rounds to 1, so in effect a rotation is skipped only when the dot
      // product reaches 1.
      if (!Near(rot, b.bulletRot, 1e-9f)) t.SetRotation(rot);
      // Compare later syncs with what the transform reads back, not with Bullet's value.
      b.bulletPos = t.position();
      b.bulletRot = t.rotation();
    }
    // Taken for kinematic bodies as well: the difference between this and stepStart is the path
    // their colliders sweep.
    b.knownPos = t.position();
    b.knownRot = t.rotation();
  }
  for (auto& r : colliders) {
    // Only the body's straight move counts, not its turning. A body that stepped from x = 2 to x =
    // 5 gives each of its colliders a move of 3, triggers included, and a collider without a body
    // gets zero.
    r->move = r->attached ? r->attached->knownPos - r->attached->stepStart : Vector3{};
    // The world box follows from the pose and the collider's own settings alone.
    const std::uint64_t pose = r->collider->transform().worldPoseVersion();
    if (r->obbKnown && r->obbPose == pose && r->obbEdits == r->collider->edits_) continue;
    r->obbPose = pose;
    r->obbEdits = r->collider->edits_;
    Vector3 center, half;
    Quaternion rot;
    r->collider->WorldBox(&center, &rot, &half);
    // The version can change while the box ends up where it was, for instance after a move there
    // and back; then the old Obb is kept and its axes are not computed again.
    if (!r->obbKnown || !SameBits(center, r->obbCenter) || !SameBits(half, r->obbHalf) ||
        !SameBits(rot, r->obbRotation)) {
      r->obb = Obb::From(center, rot, half);
      r->obbExtents = r->obb.AabbExtents();
      r->obbKnown = true;
      r->obbCenter = center;
      r->obbHalf = half;
      r->obbRotation = rot;
    }
  }
}

void PhysicsSystem::Impl::FindTriggers(std::vector<std::pair<Ref<Collider>, Ref<Collider>>>& entered,
                                       std::vector<std::pair<Ref<Collider>, Ref<Collider>>>& left) {
  using P = ColliderRec::Place;
  // The present overlaps are built from nothing on each step and compared with triggerPairs, so
  // enter and exit are simply the keys found in one map and not in the other.
  std::map<PairKey, TriggerPair> now;
  // A pair needs a body on one side, so a trigger without one is tried against the colliders
  // with one only. The pairs found are keyed, so the order they are tried in does not matter.
  // What the tests read of each placed collider is gathered once, side by side.
  auto& placed = triggerScratch.placed;
  auto& withBody = triggerScratch.withBody;
  placed.clear();
  withBody.clear();
  for (auto& cp : colliders) {
    if (cp->place == P::None) continue;
    TriggerCandidate c{cp.get(), cp->collider->InstanceId(), cp->collider->gameObject().layer, cp->attached,
                       cp->place == P::Trigger, cp->obb.center - cp->obbExtents, cp->obb.center + cp->obbExtents};
    placed.push_back(c);
    if (c.attached) withBody.push_back(c);
  }
  for (const TriggerCandidate& T : placed) {
    if (!T.trigger) continue;
    for (const TriggerCandidate& C : T.attached ? placed : withBody) {
      if (C.rec == T.rec) continue;
      if (!T.attached && !C.attached) continue;              // a body has to take part
      if (T.attached && T.attached == C.attached) continue;  // parts of one body
      // Two triggers meet twice in these loops, once from each side. Only the turn where T has the
      // lower id is kept, so the pair has one key. A trigger and a solid meet once, with the
      // trigger's id first.
      if (C.trigger && C.id < T.id) continue;                // once per pair
      if (!owner.LayersCollide(T.layer, C.layer)) continue;
      // The motion is seen from T, which is treated as standing at its end position. If C moved 5
      // along x and T moved 2, C sweeps 3.
      const Vector3 rel = C.rec->move - T.rec->move;
      // Swept bounding boxes first.
      const Vector3 cmin = C.min, cmax = C.max;
      // The boxes are those at the end of the step, so the sweep reaches back: C spanning x from
      // 10 to 11 with rel.x = 3 covers 7 to 11.
      const Vector3 smin{std::min(cmin.x, cmin.x - rel.x), std::min(cmin.y, cmin.y - rel.y), std::min(cmin.z, cmin.z - rel.z)};
      const Vector3 smax{std::max(cmax.x, cmax.x - rel.x), std::max(cmax.y, cmax.y - rel.y), std::max(cmax.z, cmax.z - rel.z)};
      const Vector3 tmin = T.min, tmax = T.max;
      // Touching bounds are skipped as well, in line with OverlapsSwept, where touching is not
      // overlap.
      if (smax.x <= tmin.x || smin.x >= tmax.x || smax.y <= tmin.y || smin.y >= tmax.y || smax.z <= tmin.z ||
          smin.z >= tmax.z)
        continue;
      if (!physics::OverlapsSwept(C.rec->obb, rel, T.rec->obb)) continue;
      // A collider that passes right through within one step is still recorded, so it is reported
      // as entered now and as left after the next step that no longer finds it.
      now[{T.id, C.id}] = {T.rec->collider, C.rec->collider};
    }
  }
  // Both maps are ordered by instance id, so notifications come in the same order for the same set
  // of pairs.
  for (auto& [key, pair] : triggerPairs)
    if (!now.count(key)) left.emplace_back(pair.trigger, pair.other);
  for (auto& [key, pair] : now)
    if (!triggerPairs.count(key)) entered.emplace_back(pair.trigger, pair.other);
  triggerPairs = std::move(now);
}

void PhysicsSystem::Impl::FindContacts(std::vector<ContactPair>& began, std::vector<ContactPair>& ended) {
  auto colliderOf = [](const btCollisionObject* o, int index) -> Collider* {
    if (o->getUserIndex() == kColliderObject) return static_cast<const ColliderRec*>(o->getUserPointer())->collider;
    if (o->getUserIndex() == kBodyObject) {
      auto* b = static_cast<const BodyRec*>(o->getUserPointer());
      // A body without colliders has no collider to report; the caller skips such a contact.
      if (b->children.empty()) return nullptr;
      // The index is the child's place in the compound. One outside the list falls back to the
      // first child, so the contact is still reported for the body.
      if (index < 0 || index >= static_cast<int>(b->children.size())) index = 0;
      return b->children[static_cast<std::size_t>(index)]->collider;
    }
    return nullptr;
  };
  std::map<PairKey, ContactPair> now;
  const int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    // Bullet keeps a manifold while the bounding boxes overlap, even with no contact point in it;
    // that is not touching.
    if (m->getNumContacts() == 0) continue;
    int best = 0;
    // Distance is negative when the shapes penetrate, so the smallest is the deepest: -0.02 wins
    // over 0.001.
    for (int k = 1; k < m->getNumContacts(); ++k)
      if (m->getContactPoint(k).getDistance() < m->getContactPoint(best).getDistance()) best = k;
    const btManifoldPoint& pt = m->getContactPoint(best);
    Collider* a = colliderOf(m->getBody0(), pt.m_index0);
    Collider* b = colliderOf(m->getBody1(), pt.m_index1);
    if (!a || !b) continue;
    Vector3 normal = FromBt(pt.m_normalWorldOnB);  // from b toward a
    // Bullet may list the two bodies in either order. Putting the lower id first gives a pair the
    // same key at each step; the normal is turned with the swap so that it still points from b
    // toward a.
    if (b->InstanceId() < a->InstanceId()) {
      std::swap(a, b);
      normal = -normal;
    }
    now[{a->InstanceId(), b->InstanceId()}] = {a, b, FromBt(pt.getPositionWorldOnB()), normal};
  }
  // A pair that ended has no contact any more, so it carries the point and normal stored the last
  // time it was touching.
  for (auto& [key, pair] : contactPairs)
    if (!now.count(key)) ended.push_back(pair);
  for (auto& [key, pair] : now)
    if (!contactPairs.count(key)) began.push_back(pair);
  contactPairs = std::move(now);
}

void PhysicsSystem::Impl::DropPairsOf(const Collider& c) {
  // Both maps forget the collider without any exit notification. If it is enabled again while
  // still overlapping, the pair is new and is reported as entered once more.
  const auto id = c.InstanceId();
  for (auto it = triggerPairs.begin(); it != triggerPairs.end();)
    it = (it->first.first == id || it->first.second == id) ? triggerPairs.erase(it) : std::next(it);
  for (auto it = contactPairs.begin(); it != contactPairs.end();)
    it = (it->first.first == id || it->first.second == id) ? contactPairs.erase(it) : std::next(it);
}

// --- PhysicsSystem -----------------------------------------------------------------------

PhysicsSystem::PhysicsSystem(World& world) : world_(world) {
  // All bits set: every layer collides with every other until IgnoreLayerCollision clears a bit.
  for (auto& row : layerMatrix_) row = ~0u;
  impl_ = std::make_unique<Impl>(*this);
}

PhysicsSystem::~PhysicsSystem() {
  // Components can outlive the system. With these pointers cleared, their own disable or
  // destructor does not call into freed memory.
  for (auto& r : impl_->colliders) r->collider->system_ = nullptr;
  for (auto& b : impl_->bodies) {
    b->rb->system_ = nullptr;
    b->rb->native_ = nullptr;
  }
  impl_.reset();
}

void PhysicsSystem::FixedStep(float dt) {
  // A zero or negative step changes nothing and sends no notification, and pending forces wait for
  // the next real step.
  if (dt <= 0) return;
  impl_->Step(dt);
  std::vector<std::pair<Ref<Collider>, Ref<Collider>>> entered, left;
  // All four lists are complete before the first handler runs, so handlers can move, add or
  // destroy things without disturbing the comparison. Exits are delivered before enters, and
  // triggers before collisions.
  impl_->FindTriggers(entered, left);
  std::vector<Impl::ContactPair> began, ended;
  impl_->FindContacts(began, ended);

  // Plain references, not structured bindings: clang 14 (the fuzz build) cannot capture those.
  for (auto& pair : left) {
    auto& t = pair.first;
    auto& o = pair.second;
    if (!Alive(t) || !Alive(o)) continue;
    // Looked at again for each component, because a handler called just before may have destroyed
    // the other collider.
    Deliver(*t, [&](Component& c) { if (Alive(o)) c.OnTriggerExit(*o); });
    Deliver(*o, [&](Component& c) { if (Alive(t)) c.OnTriggerExit(*t); });
  }
  for (auto& pair : entered) {
    auto& t = pair.first;
    auto& o = pair.second;
    if (!Alive(t) || !Alive(o)) continue;
    Deliver(*t, [&](Component& c) { if (Alive(o)) c.OnTriggerEnter(*o); });
    Deliver(*o, [&](Component& c) { if (Alive(t)) c.OnTriggerEnter(*t); });
  }
  auto collision = [](Collider& self, Collider& other, Vector3 point, Vector3 normal) {
    Collision c;
    c.collider = &other;
    c.rigidbody = other.attachedRigidbody();
    c.gameObject = &other.gameObject();
    c.point = point;
    c.normal = normal;
    // Measured when the notice is built, after the step, so the solver's response is already in
    // it. With self at rest and the other moving at 3 along x, it is -3.
    c.relativeVelocity = VelocityOf(self) - VelocityOf(other);
    return c;
  };
  for (auto& p : ended) {
    if (!Alive(p.a) || !Alive(p.b)) continue;
    // Both sides are described before either hears of it, so a handler that changes a velocity
    // does not alter what the other side is told.
    const Collision forA = collision(*p.a, *p.b, p.point, p.normal);
    const Collision forB = collision(*p.b, *p.a, p.point, -p.normal);
    Deliver(*p.a, [&](Component& c) { c.OnCollisionExit(forA); });
    Deliver(*p.b, [&](Component& c) { c.OnCollisionExit(forB); });
  }
  for (auto& p : began) {
    if (!Alive(p.a) || !Alive(p.b)) continue;
    const Collision forA = collision(*p.a, *p.b, p.point, p.normal);
    // Each side gets a normal pointing toward itself from the other collider, hence the sign
    // change for b.
    const Collision forB = collision(*p.b, *p.a, p.point, -p.normal);
    Deliver(*p.a, [&](Component& c) { c.OnCollisionEnter(forA); });
    Deliver(*p.b, [&](Component& c) { c.OnCollisionEnter(forB); });
  }
}

void PhysicsSystem::ObjectDestroyed(GameObject& obj) {
  // Components unregister themselves when disabled; this catches any left behind.
  std::vector<Collider*> cs;
  for (auto& r : impl_->colliders)
    if (&r->collider->gameObject() == &obj) cs.push_back(r->collider);
  // Collected first and removed afterwards, since Remove erases from the list that was just
  // walked.
  for (Collider* c : cs) Remove(*c);
  std::vector<Rigidbody*> rbs;
  for (auto& b : impl_->bodies)
    if (&b->rb->gameObject() == &obj) rbs.push_back(b->rb);
  for (Rigidbody* rb : rbs) Remove(*rb);
}

void PhysicsSystem::Add(Collider& c) {
  // Adding twice is harmless: the collider keeps its one record.
  if (impl_->Find(c)) return;
  auto rec = std::make_unique<ColliderRec>();
  rec->collider = &c;
  impl_->colliderIndex[&c] = rec.get();
  // Records are held by pointer, so the addresses in colliderIndex and in Bullet's user pointers
  // stay valid as the vector grows. The Bullet object is made by the next Sync, since the record
  // starts out not synced.
  impl_->colliders.push_back(std::move(rec));
  c.system_ = this;
}

void PhysicsSystem::Remove(Collider& c) {
  ColliderRec* r = impl_->Find(c);
  c.system_ = nullptr;
  if (!r) return;
  // The record must leave Bullet and its body's child list before it is freed below, as both hold
  // its address.
  impl_->Detach(*r);
  impl_->DropPairsOf(c);
  impl_->colliderIndex.erase(&c);
  auto& v = impl_->colliders;
  v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.get() == r; }), v.end());
}

void PhysicsSystem::Add(Rigidbody& rb) {
  if (rb.native_) return;
  auto rec = std::make_unique<BodyRec>();
  rec->rb = &rb;
  // An empty compound stands in until the first Sync. The record starts with shapeDirty set, so
  // that Sync builds the real shape and puts the body into the world.
  rec->compound = std::make_unique<btCompoundShape>(true, 0);
  btRigidBody::btRigidBodyConstructionInfo info(rb.mass(), nullptr, rec->compound.get(), btVector3(0, 0, 0));
  rec->body = std::make_unique<btRigidBody>(info);
  rec->body->setUserIndex(kBodyObject);
  rec->body->setUserPointer(rec.get());
  const Transform& t = rb.transform();
  const btTransform tr(ToBt(t.rotation()), ToBt(t.position()));
  rec->body->setWorldTransform(tr);
  rec->body->setInterpolationWorldTransform(tr);
  rec->bulletPos = rec->knownPos = rec->stepStart = t.position();
  rec->bulletRot = rec->knownRot = t.rotation();
  impl_->ApplyMode(*rec);
  // Hands over velocities set before registration or saved by Remove. A kinematic body starts at
  // rest in Bullet.
  if (!rb.isKinematic()) {
    rec->body->setLinearVelocity(ToBt(rb.velocity_));
    rec->body->setAngularVelocity(ToBt(rb.angularVelocity_));
  }
  rb.native_ = rec.get();
  rb.system_ = this;
  // Makes each registered collider look for its body again: the cached answer in attachedRigidbody
  // and the synced state both compare this counter.
  ++impl_->bodyChanges;
  impl_->bodies.push_back(std::move(rec));
}

void PhysicsSystem::Remove(Rigidbody& rb) {
  auto* rec = static_cast<BodyRec*>(rb.native_);
  // Counted only when the body really was registered, so a repeated Remove does not make all
  // colliders sync again.
  if (rb.system_) ++impl_->bodyChanges;
  rb.system_ = nullptr;
  rb.native_ = nullptr;
  if (!rec) return;
  // Kept so that a body shown again carries on as it was.
  rb.velocity_ = FromBt(rec->body->getLinearVelocity());
  rb.angularVelocity_ = FromBt(rec->body->getAngularVelocity());
  // The children go back to unplaced, so the next Sync gives each a static object or joins it to a
  // body further up. Clearing childOf keeps Detach from reaching into the record freed below.
  for (ColliderRec* r : rec->children) {
    r->place = ColliderRec::Place::None;
    r->childOf = nullptr;
  }
  rec->children.clear();
  // Triggers that move with the body are not in its child list, so attached has to be cleared over
  // all colliders.
  for (auto& r : impl_->colliders)
    if (r->attached == rec) r->attached = nullptr;
  impl_->RemoveBodyFromWorld(*rec);
  auto& v = impl_->bodies;
  v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.get() == rec; }), v.end());
}

void PhysicsSystem::SetGravity(Vector3 g) {
  gravity_ = g;
  impl_->world.setGravity(ToBt(g));
  // Each Bullet body keeps its own gravity, so setting it on the world alone would not reach those
  // already registered.
  for (auto& b : impl_->bodies) impl_->ApplyMode(*b);
}

void PhysicsSystem::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return;
  if (ignore) {
    // Both halves of the matrix are written so the order of the layers does not matter: ignoring 8
    // and 9 clears bit 9 in row 8 and bit 8 in row 9.
    layerMatrix_[a] &= ~(1u << b);
    layerMatrix_[b] &= ~(1u << a);
  } else {
    layerMatrix_[a] |= 1u << b;
    layerMatrix_[b] |= 1u << a;
  }
}

bool PhysicsSystem::LayersCollide(int a, int b) const {
  // A layer outside the matrix has no row to look up and collides with everything.
  if (a < 0 || a >= 32 || b < 0 || b >= 32) return true;
  return (layerMatrix_[a] >> b) & 1u;
}

std::size_t PhysicsSystem::colliderCount() const { return impl_->colliders.size(); }
std::size_t PhysicsSystem::bodyCount() const { return impl_->bodies.size(); }

void PhysicsSystem::SyncTransforms() { impl_->Sync(false); }

// --- Queries -----------------------------------------------------------------------------

namespace {

struct RayHits : btCollisionWorld::RayResultCallback {
  const PhysicsSystem::Impl* impl = nullptr;
  int layerMask = ~0;
  bool hitTriggers = true;
  bool all = false;
  Vector3 from;
  std::vector<RaycastHit> hits;
  Vector3 dir;
  float length = 0;

  // The & 31 keeps the shift within the 32 bits of the mask. A mask of 4 accepts layer 2, as 4 >>
  // 2 leaves the lowest bit set.
  bool Accept(const Collider& c) const { return (layerMask >> (c.gameObject().layer & 31)) & 1; }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o->getUserIndex() == kColliderObject) {
      auto* r = static_cast<const ColliderRec*>(o->getUserPointer());
      if (r->place == ColliderRec::Place::Trigger && !hitTriggers) return false;
      return Accept(*r->collider);
    }
    // A body is let through whatever its layer, because its children can be on different layers;
    // addSingleResult checks the child that was hit.
    return o->getUserIndex() == kBodyObject;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& rr, bool normalInWorldSpace) override {
    const btCollisionObject* o = rr.m_collisionObject;
    Collider* c = nullptr;
    if (o->getUserIndex() == kColliderObject) {
      c = static_cast<const ColliderRec*>(o->getUserPointer())->collider;
    } else if (o->getUserIndex() == kBodyObject) {
      auto* b = static_cast<const BodyRec*>(o->getUserPointer());
      // For a compound Bullet passes the child's index in m_triangleIndex, and that is the
      // position in b->children.
      int idx = rr.m_localShapeInfo ? rr.m_localShapeInfo->m_triangleIndex : 0;
      if (idx >= 0 && idx < static_cast<int>(b->children.size())) c = b->children[static_cast<std::size_t>(idx)]->collider;
    }
    // Returning the present fraction unchanged rejects the hit without shortening the ray, so what
    // lies behind is still found.
    if (!c || !Accept(*c)) return m_closestHitFraction;
    // A ray that starts inside a collider does not see it.
    if (WorldObb(*c).ContainsStrictly(from)) return m_closestHitFraction;
    Vector3 normal = FromBt(normalInWorldSpace ? rr.m_hitNormalLocal
                                               : o->getWorldTransform().getBasis() * rr.m_hitNormalLocal).normalized();
    // The normal is made to face the ray's origin, whichever side of the surface Bullet reported.
    if (Vector3::Dot(normal, dir) > 0) normal = -normal;
    RaycastHit h;
    h.collider = c;
    // The fraction runs from 0 to 1 along the ray: 0.25 on a ray of length 40 is a distance of 10.
    h.distance = rr.m_hitFraction * length;
    h.point = from + dir * h.distance;
    h.normal = normal;
    hits.push_back(h);
    m_collisionObject = o;
    // Lowering the fraction lets Bullet skip anything farther away. When all hits are wanted it
    // stays as it was, so farther hits are reported too.
    if (!all && rr.m_hitFraction < m_closestHitFraction) m_closestHitFraction = rr.m_hitFraction;
    return m_closestHitFraction;
  }
};

}  // namespace

std::vector<RaycastHit> PhysicsSystem::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                                  QueryTriggerInteraction triggers) {
  std::vector<RaycastHit> out;
  const float len = direction.magnitude();
  // Written as negated comparisons so that a NaN length or distance also returns no hits.
  if (!(len > 1e-8f) || !(maxDistance > 0)) return out;
  // Transforms changed since the last step would otherwise be missed, since Bullet still holds the
  // old poses.
  impl_->Sync(false);
  RayHits cb;
  cb.impl = impl_.get();
  cb.layerMask = layerMask;
  cb.hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                   (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers_);
  cb.all = true;
  cb.from = origin;
  cb.dir = direction / len;
  // The distance may be infinite, and an infinite end point cannot be traced, so the ray ends at
  // 100000 units.
  cb.length = std::min(maxDistance, 1e5f);
  impl_->world.rayTest(ToBt(origin), ToBt(origin + cb.dir * cb.length), cb);
  out = std::move(cb.hits);
  // Bullet reports hits in the order its tree is walked, not by distance. Raycast depends on this
  // sort, as it takes the first entry as the nearest.
  std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return out;
}

bool PhysicsSystem::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                            QueryTriggerInteraction triggers, RaycastHit* hit) {
  auto hits = RaycastAll(origin, direction, maxDistance, layerMask, triggers);
  if (hits.empty()) return false;
  // On a miss the caller's hit is left untouched, and null is accepted when only the answer
  // matters.
  if (hit) *hit = hits.front();
  return true;
}

std::vector<Collider*> PhysicsSystem::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion rotation, int layerMask,
                                                 QueryTriggerInteraction triggers) {
  const bool hitTriggers = triggers == QueryTriggerInteraction::Collide ||
                           (triggers == QueryTriggerInteraction::UseGlobal && queriesHitTriggers_);
  const Obb query = Obb::From(center, rotation, halfExtents);
  std::vector<Collider*> out;
  // Tests each registered collider against its transform as it is now, without going through
  // Bullet, so no Sync is needed. Results come in registration order.
  for (auto& r : impl_->colliders) {
    Collider& c = *r->collider;
    if (c.isTrigger() && !hitTriggers) continue;
    if (!((layerMask >> (c.gameObject().layer & 31)) & 1)) continue;
    // Needs shared volume: a box that only touches a face of the query is not returned.
    if (physics::Overlaps(query, WorldObb(c))) out.push_back(&c);
  }
  return out;
}

// --- Facade ------------------------------------------------------------------------------

namespace {
// Null when no world is current; the static calls below then return a plain default or do nothing.
PhysicsSystem* Current() {
  World* w = World::Current();
  return w ? &w->System<PhysicsSystem>() : nullptr;
}
}  // namespace

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
  PhysicsSystem* s = Current();
  return s && s->Raycast(origin, direction, maxDistance, layerMask, triggers, nullptr);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
  PhysicsSystem* s = Current();
  return s && s->Raycast(origin, direction, maxDistance, layerMask, triggers, hit);
}
std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                            QueryTriggerInteraction triggers) {
  PhysicsSystem* s = Current();
  return s ? s->RaycastAll(origin, direction, maxDistance, layerMask, triggers) : std::vector<RaycastHit>{};
}
std::vector<Collider*> Physics::OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion rotation, int layerMask,
                                           QueryTriggerInteraction triggers) {
  PhysicsSystem* s = Current();
  return s ? s->OverlapBox(center, halfExtents, rotation, layerMask, triggers) : std::vector<Collider*>{};
}
Vector3 Physics::gravity() {
  PhysicsSystem* s = Current();
  // Without a world this reports earth-like gravity along -y.
  return s ? s->gravity() : Vector3{0, -9.81f, 0};
}
void Physics::SetGravity(Vector3 g) {
  if (PhysicsSystem* s = Current()) s->SetGravity(g);
}
bool Physics::queriesHitTriggers() {
  PhysicsSystem* s = Current();
  // Without a world the answer is true, so triggers count as hit by queries.
  return !s || s->queriesHitTriggers();
}
void Physics::SetQueriesHitTriggers(bool on) {
  if (PhysicsSystem* s = Current()) s->SetQueriesHitTriggers(on);
}
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (PhysicsSystem* s = Current()) s->IgnoreLayerCollision(a, b, ignore);
}
bool Physics::GetIgnoreLayerCollision(int a, int b) {
  PhysicsSystem* s = Current();
  // Without a world no pair is reported as ignored. With one, an out-of-range layer gives false
  // too, since LayersCollide answers true for it.
  return s && !s->LayersCollide(a, b);
}
void Physics::SyncTransforms() {
  if (PhysicsSystem* s = Current()) s->SyncTransforms();
}

}  // namespace engine
