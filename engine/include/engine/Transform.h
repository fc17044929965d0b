// Transform: position, rotation and scale of a scene object relative to its parent,
// and the ordered list of its children.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>
#include "engine/Math.h"

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  GameObject& gameObject() const { return *owner_; }

  Vector3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vector3 p);
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 deg) { SetLocalRotation(Quaternion::Euler(deg)); }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s);

  Vector3 position() const;  // world
  void SetPosition(Vector3 world);
  Quaternion rotation() const;  // world
  void SetRotation(Quaternion world);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(Vector3 deg) { SetRotation(Quaternion::Euler(deg)); }
  Vector3 lossyScale() const;

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
  // Column-major 4x4 local-to-world matrix (for the renderer).
  void LocalToWorldMatrix(float out[16]) const;

  void Translate(Vector3 delta) { SetLocalPosition(localPosition_ + delta); }
  void Rotate(Vector3 eulerDeg) { SetLocalRotation(localRotation_ * Quaternion::Euler(eulerDeg)); }

  Transform* parent() const { return parent_; }
  // Keeps the world pose when worldPositionStays, else keeps the local values.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(static_cast<std::size_t>(i)); }
  const std::vector<Transform*>& children() const { return children_; }
  // Direct child by name, or a path "a/b/c" through children; nullptr when absent.
  Transform* Find(std::string_view nameOrPath) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  bool IsChildOf(const Transform& other) const;
  Transform* root();

  // Changes whenever the world pose may have changed (this transform's or an ancestor's local
  // values, or the parent): a caller may keep what it derived from the world pose meanwhile.
  std::uint64_t worldPoseVersion() const {
    if (valid_ == 0) Keep(kLinked);
    return poseVersion_;
  }

 private:
  friend class GameObject;
  friend class World;
  // The world values are kept once computed. The set of transforms holding any (valid_ != 0)
  // is closed upwards: a parent holds something whenever a child does, so a change walks
  // down only as far as there is something to forget.
  enum : std::uint8_t { kLinked = 1, kPosition = 2, kRotation = 4, kScale = 8, kMatrix = 16 };
  void PoseChanged();  // this transform's world pose and its children's are no longer known
  void Keep(std::uint8_t what) const;

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1, 1, 1};
  mutable std::uint8_t valid_ = 0;
  mutable std::uint64_t poseVersion_ = 0;
  mutable Vector3 worldPosition_{};
  mutable Quaternion worldRotation_{};
  mutable Vector3 worldScale_{};
  mutable float worldMatrix_[16] = {};
};

}  // namespace engine
