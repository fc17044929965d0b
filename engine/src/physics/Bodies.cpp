// The physics components: colliders and rigid bodies register with their world's physics
// system while enabled; a body's settings reach Bullet at once when it is registered.
#include <bit>
#include <cmath>
#include <cstdint>

#include "PhysicsImpl.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace engine {

// --- Small value types -------------------------------------------------------------------

bool Bounds::Contains(Vector3 p) const {
  // Both ends are inclusive, so a point exactly on a face is contained; a NaN coordinate fails its
  // comparison and gives false.
  const Vector3 lo = min(), hi = max();
  return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Boxes that merely touch count as intersecting here, unlike physics::Overlaps, which wants shared
// volume.
bool Bounds::Intersects(const Bounds& o) const {
  const Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
  return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
}

GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* Collision::transform() const { return gameObject ? &gameObject->transform() : nullptr; }

// --- Colliders ---------------------------------------------------------------------------

Collider::~Collider() {
  if (system_) system_->Remove(*this);
}

// Registration follows the enabled state. OnDisable, OnDestroy and the destructor may all run for
// one collider: Remove clears system_, so whichever comes first does the work and the others do
// nothing.
void Collider::OnEnable() { gameObject().world().System<PhysicsSystem>().Add(*this); }
void Collider::OnDisable() {
  if (system_) system_->Remove(*this);
}
void Collider::OnDestroy() {
  if (system_) system_->Remove(*this);
}

// Walks from the collider's own object up through its parents and returns the nearest registered
// body. A disabled body has no system_, so the search passes it and may settle on one further up.
Rigidbody* Collider::attachedRigidbody() const {
  // Each physics step asks this for every collider; the answer stays until a parent, a
  // component or a body's registration changes.
  const std::uint64_t hierarchy = gameObject().world().hierarchyVersion();
  const std::uint64_t bodies = system_ ? system_->impl_->bodyChanges : 0;
  // The cached answer is used only while registered: without a system there is no bodyChanges
  // counter to tell that a body came or went, so the walk is done afresh each time.
  if (system_ && attachedKnown_ && attachedHierarchy_ == hierarchy && attachedBodies_ == bodies) return attachedCache_;
  Rigidbody* found = nullptr;
  for (const Transform* t = &transform(); t && !found; t = t->parent())
    for (auto& c : t->gameObject().components())
      if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->system_) {
        found = rb;
        break;
      }
  attachedKnown_ = system_ != nullptr;
  attachedCache_ = found;
  attachedHierarchy_ = hierarchy;
  attachedBodies_ = bodies;
  return found;
}

Bounds Collider::bounds() const {
  Vector3 center, half;
  Quaternion rot;
  WorldBox(&center, &rot, &half);
  // The result is the axis-aligned box around the turned one: half extents (1, 1, 1) turned 45
  // degrees about y give about (1.41, 1, 1.41).
  return {center, physics::Obb::From(center, rot, half).AabbExtents()};
}

void BoxCollider::WorldBox(Vector3* center, Quaternion* rotation, Vector3* halfExtents) const {
  const Transform& t = transform();
  const std::uint64_t pose = t.worldPoseVersion();
  // Compares bits, not values: 0 and -0 count as different, and a NaN equals itself, so a NaN
  // setting does not force a recompute on each call.
  auto same = [](const Vector3& a, const Vector3& b) {
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
  };
  if (!hasKnown_ || known_.pose != pose || !same(known_.size, size_) || !same(known_.center, center_)) {
    const Vector3 s = t.lossyScale();
    known_.worldCenter = t.TransformPoint(center_);
    known_.rotation = t.rotation();
    // A mirrored scale must not give a negative extent: size 2 with scale -3 gives a half extent
    // of 3.
    known_.half = {std::fabs(size_.x * s.x) * 0.5f, std::fabs(size_.y * s.y) * 0.5f, std::fabs(size_.z * s.z) * 0.5f};
    known_.pose = pose;
    known_.size = size_;
    known_.center = center_;
    hasKnown_ = true;
  }
  *center = known_.worldCenter;
  *rotation = known_.rotation;
  *halfExtents = known_.half;
}

// --- Rigidbody -----------------------------------------------------------------------------

namespace {
BodyRec* RecOf(void* native) { return static_cast<BodyRec*>(native); }

// Zeroes the frozen axes. Setting a velocity on a Bullet body bypasses its linear factor, so a
// frozen axis would otherwise still move.
Vector3 Factor(unsigned c, Vector3 v) {
  using RC = RigidbodyConstraints;
  return {c & RC::FreezePositionX ? 0.f : v.x, c & RC::FreezePositionY ? 0.f : v.y, c & RC::FreezePositionZ ? 0.f : v.z};
}
Vector3 AngularFactor(unsigned c, Vector3 v) {
  using RC = RigidbodyConstraints;
  return {c & RC::FreezeRotationX ? 0.f : v.x, c & RC::FreezeRotationY ? 0.f : v.y, c & RC::FreezeRotationZ ? 0.f : v.z};
}
}  // namespace

Rigidbody::~Rigidbody() {
  if (system_) system_->Remove(*this);
}

void Rigidbody::OnEnable() { gameObject().world().System<PhysicsSystem>().Add(*this); }
void Rigidbody::OnDisable() {
  if (system_) system_->Remove(*this);
}
void Rigidbody::OnDestroy() {
  if (system_) system_->Remove(*this);
}

void Rigidbody::SetMass(float m) {
  // Zero, negative, NaN and infinite masses all become 1e-6, which keeps the division in
  // AddForce's Impulse case defined.
  mass_ = std::isfinite(m) && m > 1e-6f ? m : 1e-6f;
  if (BodyRec* b = RecOf(native_); b && !kinematic_) system_->impl_->ApplyMode(*b);
}

void Rigidbody::SetIsKinematic(bool on) {
  // Setting the mode it already has must leave the velocities alone; a real change clears them.
  if (kinematic_ == on) return;
  kinematic_ = on;
  velocity_ = {};
  angularVelocity_ = {};
  if (BodyRec* b = RecOf(native_)) {
    // Static and dynamic bodies sit in different broadphase groups: re-add.
    auto& impl = *system_->impl_;
    impl.RemoveBodyFromWorld(*b);
    impl.ApplyMode(*b);
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
    // Both the world and the interpolation pose are set, so Bullet sees no move between them and
    // derives no velocity from the switch.
    const btTransform tr(ToBt(transform().rotation()), ToBt(transform().position()));
    b->body->setWorldTransform(tr);
    b->body->setInterpolationWorldTransform(tr);
    b->bulletPos = transform().position();
    b->bulletRot = transform().rotation();
    impl.AddBodyToWorld(*b);
  }
}

void Rigidbody::SetUseGravity(bool on) {
  useGravity_ = on;
  if (BodyRec* b = RecOf(native_)) system_->impl_->ApplyMode(*b);
}

void Rigidbody::SetConstraints(unsigned c) {
  constraints_ = c;
  if (BodyRec* b = RecOf(native_)) system_->impl_->ApplyMode(*b);
}

void Rigidbody::SetFreezeRotation(bool on) {
  SetConstraints(on ? constraints_ | RigidbodyConstraints::FreezeRotation
                    : constraints_ & ~RigidbodyConstraints::FreezeRotation);
}

// While registered, Bullet holds the true velocity. The field is the store for an unregistered
// body: Add hands it to Bullet and Remove reads it back.
Vector3 Rigidbody::velocity() const {
  if (BodyRec* b = RecOf(native_)) return FromBt(b->body->getLinearVelocity());
  return velocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
  if (kinematic_) return;
  v = Factor(constraints_, v);
  if (BodyRec* b = RecOf(native_)) {
    b->body->setLinearVelocity(ToBt(v));
    b->body->activate(true);
  } else {
    velocity_ = v;
  }
}

Vector3 Rigidbody::angularVelocity() const {
  if (BodyRec* b = RecOf(native_)) return FromBt(b->body->getAngularVelocity());
  return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
  if (kinematic_) return;
  w = AngularFactor(constraints_, w);
  if (BodyRec* b = RecOf(native_)) {
    b->body->setAngularVelocity(ToBt(w));
    b->body->activate(true);
  } else {
    angularVelocity_ = w;
  }
}

Vector3 Rigidbody::position() const { return transform().position(); }
Quaternion Rigidbody::rotation() const { return transform().rotation(); }

void Rigidbody::MovePosition(Vector3 p) {
  Transform& t = transform();
  if (BodyRec* b = RecOf(native_)) {
    // Several moves between two steps make one sweep: from x = 0, moving to 1 and then to 2 keeps
    // sweepStart at 0. If something else puts the body at 10 in between, the next move starts its
    // sweep at 10.
    const Vector3 cur = t.position();
    // The sweep starts where the body was at the last step, or where a teleport put it.
    if (!b->sweepPending || !(cur == b->lastMoveTarget)) b->sweepStart = cur;
    b->sweepPending = true;
    t.SetPosition(p);
    // Read back rather than copied from p, because Sync compares it exactly with the transform's
    // position.
    b->lastMoveTarget = t.position();
    return;
  }
  t.SetPosition(p);
}

void Rigidbody::MoveRotation(Quaternion q) { transform().SetRotation(q); }

// Force and Acceleration gather until the next step, which applies and clears them; Impulse and
// VelocityChange alter the velocity at once. With mass 2, an Impulse of 4 adds 2 to the velocity
// now, and an Acceleration of 3 stores a force of 6.
void Rigidbody::AddForce(Vector3 v, ForceMode mode) {
  if (kinematic_) return;
  switch (mode) {
    case ForceMode::Force: pendingForce_ += v; break;
    case ForceMode::Acceleration: pendingForce_ += v * mass_; break;
    case ForceMode::Impulse: SetVelocity(velocity() + v / mass_); break;
    case ForceMode::VelocityChange: SetVelocity(velocity() + v); break;
  }
}

void Rigidbody::AddRelativeForce(Vector3 v, ForceMode mode) { AddForce(rotation() * v, mode); }

void Rigidbody::AddTorque(Vector3 v, ForceMode mode) {
  if (kinematic_) return;
  BodyRec* b = RecOf(native_);
  switch (mode) {
    case ForceMode::Force: pendingTorque_ += v; break;
    case ForceMode::Acceleration:
      // Torque that gives this angular acceleration, through the body's inertia.
      if (b) {
        // Inverting the inverse world inertia gives the inertia itself, and inertia times angular
        // acceleration is the torque. A body without colliders has a zero tensor that cannot be
        // inverted, so nothing is added.
        const btMatrix3x3& invI = b->body->getInvInertiaTensorWorld();
        if (std::fabs(invI.determinant()) > 1e-12f) pendingTorque_ += FromBt(invI.inverse() * ToBt(v));
      }
      break;
    case ForceMode::Impulse:
      // The inertia lives in the Bullet body, so an angular impulse on an unregistered body has no
      // effect.
      if (b) {
        b->body->applyTorqueImpulse(ToBt(v));
        b->body->activate(true);
      }
      break;
    case ForceMode::VelocityChange: SetAngularVelocity(angularVelocity() + v); break;
  }
}

Vector3 Rigidbody::up() const { return transform().up(); }

void Rigidbody::SetUp(Vector3 direction) {
  // A direction of almost no length cannot be normalized, so the rotation stays as it is.
  if (direction.magnitude() < 1e-8f) return;
  // The turn is applied on the left, in world space, on top of the present rotation, so the body
  // is tilted rather than given a fresh orientation.
  const Quaternion turn = Quaternion::FromToRotation(up(), direction.normalized());
  transform().SetRotation((turn * rotation()).normalized());
}

}  // namespace engine
