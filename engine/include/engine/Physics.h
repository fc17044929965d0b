// Rigid bodies, box colliders, trigger volumes, ray casts and the layer collision matrix.
// Bullet does the solving behind PhysicsSystem; none of its types appear here.
//
//   auto* rb = runner.AddComponent<engine::Rigidbody>();
//   runner.AddComponent<engine::BoxCollider>()->SetSize({0.6f, 1.8f, 0.6f});
//   engine::RaycastHit hit;
//   if (engine::Physics::Raycast(pos, engine::Vector3::down(), &hit, 1.f) && hit.gameObject()->CompareTag("floor")) ...
//
// Order inside one physics step (run by World after FixedUpdate): transforms are read into
// the simulation, drag is applied, Bullet advances by the fixed step, dynamic bodies write
// their transforms, then trigger and collision notifications are delivered.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/World.h"

namespace engine {

class Rigidbody;
class Collider;
class PhysicsSystem;

// --- Layers ----------------------------------------------------------------------------
// 32 layers, addressed by GameObject::layer. Masks have bit (1 << layer) set per layer.
struct LayerMask {
  static constexpr int Default = 0;
  static constexpr int IgnoreRaycast = 2;
  static constexpr int UI = 5;
  // -1 when no layer has that name. Built in: "Default" 0, "TransparentFX" 1,
  // "Ignore Raycast" 2, "Water" 4, "UI" 5; others are named by the game.
  static int NameToLayer(std::string_view name);
  static std::string LayerToName(int layer);  // "" when unnamed
  static void SetLayerName(int layer, std::string name);
  // Mask of the named layers; unknown names add nothing.
  static int GetMask(std::initializer_list<std::string_view> names);
};

// --- Query results -----------------------------------------------------------------------
struct Bounds {  // axis-aligned box in world space
  Vector3 center, extents;  // extents: half the size
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }
  Vector3 size() const { return extents * 2.f; }
  bool Contains(Vector3 p) const;
  bool Intersects(const Bounds& o) const;
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  GameObject* gameObject() const;
  Transform* transform() const;
  Rigidbody* rigidbody() const;  // the body the collider belongs to, or nullptr
};

// What a solid contact hands to OnCollisionEnter/Exit: always "the other side".
struct Collision {
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the other body, or nullptr for static geometry
  GameObject* gameObject = nullptr;
  Vector3 point;                   // a contact point, world space (exit: the last one seen)
  Vector3 normal;                  // from the other side toward this one
  Vector3 relativeVelocity;        // this body's velocity minus the other's
  Transform* transform() const;
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Bit flags; combine with |.
struct RigidbodyConstraints {
  static constexpr unsigned None = 0;
  static constexpr unsigned FreezePositionX = 1u << 1, FreezePositionY = 1u << 2, FreezePositionZ = 1u << 3;
  static constexpr unsigned FreezeRotationX = 1u << 4, FreezeRotationY = 1u << 5, FreezeRotationZ = 1u << 6;
  static constexpr unsigned FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ;
  static constexpr unsigned FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ;
  static constexpr unsigned FreezeAll = FreezePosition | FreezeRotation;
};

// --- Colliders ---------------------------------------------------------------------------
// A collider takes part while its object is active and it is enabled. Solid colliders on
// an object with a Rigidbody (or below one, without a nearer Rigidbody) move with that body;
// the others are static geometry that follows its transform.
class Collider : public Component {
 public:
  ~Collider() override;
  bool isTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool on) {
    isTrigger_ = on;
    ++edits_;
  }
  // The enabled Rigidbody on this object or the nearest ancestor holding one.
  Rigidbody* attachedRigidbody() const;
  Bounds bounds() const;  // world space, from the current transform
  // The collider as an oriented box in world space (centre, rotation, half extents),
  // taken from the current transform (scale included).
  virtual void WorldBox(Vector3* center, Quaternion* rotation, Vector3* halfExtents) const = 0;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  std::uint32_t edits_ = 0;  // counts changes to the collider's own settings (trigger, box)

 private:
  friend class PhysicsSystem;
  PhysicsSystem* system_ = nullptr;  // set while registered
  bool isTrigger_ = false;
  // attachedRigidbody as last found, with the hierarchy's and the bodies' versions then.
  mutable Rigidbody* attachedCache_ = nullptr;
  mutable std::uint64_t attachedHierarchy_ = 0, attachedBodies_ = 0;
  mutable bool attachedKnown_ = false;
};

class BoxCollider final : public Collider {
 public:
  BoxCollider() = default;
  BoxCollider(Vector3 size, Vector3 center = {}) : size_(size), center_(center) {}
  // Local units: the object's lossy scale multiplies both.
  Vector3 size() const { return size_; }
  void SetSize(Vector3 s) {
    size_ = s;
    ++edits_;
  }
  Vector3 center() const { return center_; }
  void SetCenter(Vector3 c) {
    center_ = c;
    ++edits_;
  }
  void WorldBox(Vector3* center, Quaternion* rotation, Vector3* halfExtents) const override;

 private:
  Vector3 size_{1, 1, 1};
  Vector3 center_{};
  // The world box as last computed, for the transform's pose version and the box then.
  struct Known {
    std::uint64_t pose = 0;
    Vector3 size, center;
    Vector3 worldCenter, half;
    Quaternion rotation;
  };
  mutable Known known_;
  mutable bool hasKnown_ = false;
};

// --- Rigid bodies ------------------------------------------------------------------------
// Dynamic bodies are moved by the simulation and write their transform after each step;
// kinematic bodies follow their transform and push dynamic ones. Either can be switched at
// any time. Gravity is the world's (Physics::gravity, default (0, -9.81, 0)).
class Rigidbody final : public Component {
 public:
  Rigidbody() = default;
  ~Rigidbody() override;

  float mass() const { return mass_; }
  void SetMass(float m);
  bool isKinematic() const { return kinematic_; }
  // Switching to kinematic stops the body where it is; switching back lets it fall from rest.
  void SetIsKinematic(bool on);
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool on);
  // Linear drag: each step velocity *= max(0, 1 - drag * dt). 50 at a 0.02 s step stops dead.
  float drag() const { return drag_; }
  void SetDrag(float d) { drag_ = d < 0 ? 0 : d; }
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d) { angularDrag_ = d < 0 ? 0 : d; }
  unsigned constraints() const { return constraints_; }
  void SetConstraints(unsigned c);
  void SetFreezeRotation(bool on);

  // World-space velocity. Writing it on a kinematic body has no effect.
  Vector3 velocity() const;
  void SetVelocity(Vector3 v);
  Vector3 angularVelocity() const;  // radians per second, world axes
  void SetAngularVelocity(Vector3 w);

  // The body's pose is its transform's; reading never lags behind a move.
  Vector3 position() const;
  Quaternion rotation() const;
  // Moves the body now, keeping its velocity. The way there is swept for trigger
  // volumes in the next step, so a fast mover cannot skip a thin volume (unlike a plain
  // transform write, which is a teleport).
  void MovePosition(Vector3 worldPosition);
  void MoveRotation(Quaternion worldRotation);

  // Forces act in the next physics step (all of it when added in FixedUpdate); impulses
  // and velocity changes apply at once. Relative versions take the vector in the body's frame.
  void AddForce(Vector3 v, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vector3 v, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 v, ForceMode mode = ForceMode::Force);

  // The body's "up" (its transform's up). Setting it turns the body by the shortest arc
  // that brings its up onto the given direction, so relative forces follow.
  Vector3 up() const;
  void SetUp(Vector3 direction);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsSystem;
  friend class Collider;
  PhysicsSystem* system_ = nullptr;
  void* native_ = nullptr;  // the system's record of this body
  float mass_ = 1;
  bool kinematic_ = false;
  bool useGravity_ = true;
  float drag_ = 0;
  float angularDrag_ = 0.05f;
  unsigned constraints_ = RigidbodyConstraints::None;
  // Kept while no simulation body exists yet (set before the first step).
  Vector3 velocity_{}, angularVelocity_{};
  Vector3 pendingForce_{}, pendingTorque_{};
};

// --- Queries and world settings ----------------------------------------------------------
// Static facade over the current world's PhysicsSystem.
struct Physics {
  static constexpr int AllLayers = ~0;
  static constexpr int DefaultRaycastLayers = ~(1 << LayerMask::IgnoreRaycast);
  static constexpr float Infinity = std::numeric_limits<float>::infinity();

  // The closest collider hit along the ray within maxDistance. A collider the origin lies
  // inside is not hit. Triggers count unless queriesHitTriggers is off (or told otherwise).
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance = Infinity,
                      int layerMask = DefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Every hit along the ray, nearest first.
  static std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Infinity,
                                            int layerMask = DefaultRaycastLayers,
                                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
  // Colliders whose box really overlaps the given box (world centre, half extents, rotation).
  static std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents,
                                           Quaternion rotation = Quaternion::identity(),
                                           int layerMask = AllLayers,
                                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

  static Vector3 gravity();
  static void SetGravity(Vector3 g);
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool on);

  // The collision matrix: ignored layer pairs neither touch nor enter each other's triggers.
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);

  // Brings the simulation up to date with every transform now (queries do this themselves).
  static void SyncTransforms();
};

// --- The subsystem -----------------------------------------------------------------------
// One per world (World::System<PhysicsSystem>()); colliders and bodies register themselves.
class PhysicsSystem final : public EngineSystem {
 public:
  explicit PhysicsSystem(World& world);
  ~PhysicsSystem() override;

  void FixedStep(float dt) override;
  void ObjectDestroyed(GameObject& obj) override;

  void Add(Collider& c);
  void Remove(Collider& c);
  void Add(Rigidbody& rb);
  void Remove(Rigidbody& rb);

  bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
               QueryTriggerInteraction triggers, RaycastHit* hit);
  std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                     QueryTriggerInteraction triggers);
  std::vector<Collider*> OverlapBox(Vector3 center, Vector3 halfExtents, Quaternion rotation, int layerMask,
                                    QueryTriggerInteraction triggers);
  void SyncTransforms();

  Vector3 gravity() const { return gravity_; }
  void SetGravity(Vector3 g);
  bool queriesHitTriggers() const { return queriesHitTriggers_; }
  void SetQueriesHitTriggers(bool on) { queriesHitTriggers_ = on; }
  void IgnoreLayerCollision(int a, int b, bool ignore);
  bool LayersCollide(int a, int b) const;

  // Registered, for inspection (tests, debug drawing).
  std::size_t colliderCount() const;
  std::size_t bodyCount() const;

  struct Impl;

 private:
  friend class Rigidbody;
  friend class Collider;
  World& world_;
  std::unique_ptr<Impl> impl_;
  Vector3 gravity_{0, -9.81f, 0};
  bool queriesHitTriggers_ = true;
  std::uint32_t layerMatrix_[32];  // bit b of entry a: layers a and b collide
};

}  // namespace engine
