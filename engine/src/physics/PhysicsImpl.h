// The physics system's private state: one record per registered collider and body, and
// the Bullet world they live in. Only the physics sources see Bullet.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BoxMath.h"
#include "engine/Physics.h"

namespace engine {

struct BodyRec;

// Tag kept in btCollisionObject::userIndex so a Bullet object leads back to its record.
enum : int { kColliderObject = 1, kBodyObject = 2 };

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

struct ColliderRec {
  enum class Place { None, Static, Trigger, Body };
  Collider* collider = nullptr;
  Place place = Place::None;
  BodyRec* attached = nullptr;  // the body the collider moves with (triggers included)
  BodyRec* childOf = nullptr;   // Place::Body: the body whose compound holds it
  // Static and trigger colliders own a Bullet object of their own.
  std::unique_ptr<btCollisionObject> object;
  std::unique_ptr<btBoxShape> shape;
  Vector3 shapeHalf{-1, -1, -1};
  Vector3 posedCenter;
  Quaternion posedRotation;
  // Body children: the box relative to the body's origin, as last built into its compound.
  Vector3 localCenter;
  Quaternion localRotation;
  // Its own object was posed or reshaped since Bullet last took its bounding box.
  bool aabbStale = false;
  // What the last sync saw: a collider none of these changed for needs no sync.
  bool synced = false;
  std::uint64_t syncedPose = 0, syncedHierarchy = 0, syncedBodies = 0;
  std::uint32_t syncedEdits = 0;
  // This step: the world box and how far it moved (what trigger sweeps cover).
  physics::Obb obb;
  Vector3 obbExtents;  // obb.AabbExtents()
  bool obbKnown = false;
  Vector3 obbCenter, obbHalf;  // what obb was made from
  Quaternion obbRotation;
  std::uint64_t obbPose = 0;  // and the pose and settings that gave those
  std::uint32_t obbEdits = 0;
  Vector3 move;
};

struct BodyRec {
  Rigidbody* rb = nullptr;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<std::unique_ptr<btBoxShape>> childShapes;
  std::vector<ColliderRec*> children;  // in compound order
  bool shapeDirty = true;
  bool inWorld = false;
  // What Bullet holds, and where the body stood at the end of the last step.
  Vector3 bulletPos;
  Quaternion bulletRot;
  Vector3 knownPos;
  Quaternion knownRot;
  // A MovePosition since the last step: sweep from sweepStart (unless teleported after).
  bool sweepPending = false;
  Vector3 sweepStart, lastMoveTarget;
  Vector3 stepStart;
};

struct PhysicsSystem::Impl {
  explicit Impl(PhysicsSystem& owner);
  ~Impl();

  PhysicsSystem& owner;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  struct Filter : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
  } filter;

  std::vector<std::unique_ptr<ColliderRec>> colliders;
  std::unordered_map<const Collider*, ColliderRec*> colliderIndex;
  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::uint64_t bodyChanges = 0;  // a Rigidbody registered or left
  std::vector<ColliderRec*> syncScratch;
  struct TriggerCandidate {
    ColliderRec* rec;
    std::uint64_t id;
    int layer;
    BodyRec* attached;
    bool trigger;
    Vector3 min, max;  // the world box's bounding box this step
  };
  struct {
    std::vector<TriggerCandidate> placed, withBody;
  } triggerScratch;

  // Pairs overlapping (triggers) or touching (solids) after the last step, keyed by the
  // two colliders' instance ids.
  using PairKey = std::pair<std::uint64_t, std::uint64_t>;
  struct TriggerPair { Ref<Collider> trigger, other; };
  std::map<PairKey, TriggerPair> triggerPairs;
  struct ContactPair { Ref<Collider> a, b; Vector3 point, normal; };  // normal: from b toward a
  std::map<PairKey, ContactPair> contactPairs;

  ColliderRec* Find(const Collider& c) const;
  int LayerOf(const btCollisionObject* o) const;
  // Brings Bullet up to date with the transforms; at the start of a step it also fixes
  // where each body's move for trigger sweeps begins.
  void Sync(bool stepBegin);
  void UpdateBounds();
  void Place(ColliderRec& r);
  void Detach(ColliderRec& r);
  void PoseOwnObject(ColliderRec& r);
  void RebuildCompound(BodyRec& b);
  void AddBodyToWorld(BodyRec& b);
  void RemoveBodyFromWorld(BodyRec& b);
  void ApplyMode(BodyRec& b);  // kinematic flags, mass, gravity, factors
  void Step(float dt);
  void FindTriggers(std::vector<std::pair<Ref<Collider>, Ref<Collider>>>& entered,
                    std::vector<std::pair<Ref<Collider>, Ref<Collider>>>& left);
  void FindContacts(std::vector<ContactPair>& began, std::vector<ContactPair>& ended);
  void DropPairsOf(const Collider& c);
};

// Bullet's box with a margin that fits inside thin boxes.
std::unique_ptr<btBoxShape> MakeBox(Vector3 half);

}  // namespace engine
