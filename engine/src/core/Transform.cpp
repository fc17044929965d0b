// Transform: local pose, world pose derived through the parent chain, and the child list.
// World values are computed on demand through the parent chain, in the same order of
// operations every time, and kept until a local value or a parent above changes.
#include "engine/Transform.h"
#include <algorithm>
#include <atomic>
#include "WorldImpl.h"
#include "engine/Debug.h"
#include "engine/GameObject.h"

namespace engine {

namespace {
std::atomic<std::uint64_t> g_poseVersions{0};  // never repeats, whichever thread steps a world

// A scale of zero cannot be undone, so the quotient becomes 0 instead of infinity or NaN.
float SafeDiv(float a, float b) { return std::fabs(b) < 1e-12f ? 0.f : a / b; }
void Mul4(const float a[16], const float b[16], float out[16]) {
  // The product is gathered in a local array, so out may be the same array as a or b. Matrices are
  // stored column by column, and the result applies b first, then a.
  float r[16];
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = s;
    }
  std::copy(r, r + 16, out);
}
}  // namespace

// Drops the kept world values here and below. Several local changes in a row cost one walk, as the
// later calls stop at the first check until something is read again.
void Transform::PoseChanged() {
  if (valid_ == 0) return;  // nothing below holds anything either
  valid_ = 0;
  for (Transform* ch : children_) ch->PoseChanged();
}

// Marks a world value as held. The first mark after a change also marks the parents up the chain
// with kLinked, even if they hold no value themselves. PoseChanged relies on this: it stops at a
// transform with no marks, so a marked child under an unmarked parent would keep a stale pose.
// That first mark also takes a new pose version; further values kept for the same pose share it.
void Transform::Keep(std::uint8_t what) const {
  if (valid_ == 0) {
    if (parent_) parent_->Keep(kLinked);
    poseVersion_ = g_poseVersions.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  valid_ |= what;
}

void Transform::SetLocalPosition(Vector3 p) {
  localPosition_ = p;
  PoseChanged();
}
void Transform::SetLocalRotation(Quaternion q) {
  // The matrix terms in LocalToWorldMatrix give a pure rotation only for a unit quaternion.
  localRotation_ = q.normalized();
  PoseChanged();
}
void Transform::SetLocalScale(Vector3 s) {
  localScale_ = s;
  PoseChanged();
}

Vector3 Transform::TransformPoint(Vector3 p) const {
  // Scale, then rotate, then move: with position (1,0,0), scale 2 and no rotation, (3,0,0) becomes
  // (7,0,0).
  Vector3 inParent = localPosition_ + localRotation_ * Vector3::Scale(localScale_, p);
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  // Undoes TransformPoint in reverse order, the parents first: 7 gives (7 - 1) / 2 = 3. An axis
  // with zero scale comes back as 0.
  Vector3 v = localRotation_.inverse() * (inParent - localPosition_);
  return {SafeDiv(v.x, localScale_.x), SafeDiv(v.y, localScale_.y), SafeDiv(v.z, localScale_.z)};
}

Vector3 Transform::position() const {
  if (!(valid_ & kPosition)) {
    worldPosition_ = parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
    Keep(kPosition);
  }
  return worldPosition_;
}
void Transform::SetPosition(Vector3 world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
  PoseChanged();
}

Quaternion Transform::rotation() const {
  if (!(valid_ & kRotation)) {
    worldRotation_ = parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_;
    Keep(kRotation);
  }
  return worldRotation_;
}
void Transform::SetRotation(Quaternion world) {
  localRotation_ = parent_ ? (parent_->rotation().inverse() * world).normalized() : world.normalized();
  PoseChanged();
}

Vector3 Transform::lossyScale() const {
  if (!(valid_ & kScale)) {
    // Multiplied axis by axis without regard to rotation, so under a rotated parent with uneven
    // scale it can differ from the scale within the matrix.
    worldScale_ = parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
    Keep(kScale);
  }
  return worldScale_;
}

void Transform::LocalToWorldMatrix(float out[16]) const {
  if (valid_ & kMatrix) {
    std::copy(worldMatrix_, worldMatrix_ + 16, out);
    return;
  }
  const Quaternion& q = localRotation_;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z, wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  const Vector3& s = localScale_;
  // Each row of this list is one column: a rotated axis times its scale, with the position last.
  float m[16] = {
      (1 - 2 * (yy + zz)) * s.x, 2 * (xy + wz) * s.x, 2 * (xz - wy) * s.x, 0,
      2 * (xy - wz) * s.y, (1 - 2 * (xx + zz)) * s.y, 2 * (yz + wx) * s.y, 0,
      2 * (xz + wy) * s.z, 2 * (yz - wx) * s.z, (1 - 2 * (xx + yy)) * s.z, 0,
      localPosition_.x, localPosition_.y, localPosition_.z, 1};
  if (parent_) {
    float pm[16];
    parent_->LocalToWorldMatrix(pm);
    Mul4(pm, m, worldMatrix_);
  } else {
    std::copy(m, m + 16, worldMatrix_);
  }
  Keep(kMatrix);
  std::copy(worldMatrix_, worldMatrix_ + 16, out);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // IsChildOf also counts the transform itself, so this covers both cases; a loop would make the
  // walks up the parents endless.
  if (newParent && newParent->IsChildOf(*this)) {
    Debug::LogError("Cannot make '" + owner_->name + "' a child of itself or of its own child");
    return;
  }
  // Read before the link changes, since these values come from the old parent chain.
  Vector3 wp = position(), ws = lossyScale();
  Quaternion wr = rotation();
  bool wasActive = owner_->activeInHierarchy();

  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = newParent;
  if (newParent) newParent->children_.push_back(this);
  PoseChanged();
  owner_->RefreshActiveInHierarchy();

  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
    // World scale 6 under a parent of scale 2 gives local scale 3.
    localScale_ = {SafeDiv(ws.x, ps.x), SafeDiv(ws.y, ps.y), SafeDiv(ws.z, ps.z)};
    PoseChanged();
  }
  ++owner_->world().reparents_;
  auto& impl = owner_->world().impl();
  // An object follows its new root's scene (kept-across-loads included).
  if (newParent) impl.AssignScene(*owner_, newParent->owner_->scene());
  // Runs last, when pose and scene are settled, and only if the move flipped the active state.
  if (owner_->activeInHierarchy() != wasActive) impl.ApplyActivation(*owner_, !wasActive);
}

// Takes the first child with a matching name at each step and never goes back to try a namesake.
// Empty parts are skipped, so "A//B" equals "A/B", and an empty path gives null.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* ch : cur->children_)
      if (ch->owner_->name == part) { next = ch; break; }
    if (!next) return nullptr;
    cur = next;
  }
  return cur == this ? nullptr : const_cast<Transform*>(cur);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) {
    // A root's index is the number of roots listed before it in the world.
    int i = 0;
    for (GameObject* o : owner_->world().objects()) {
      if (o == owner_) return i;
      if (!o->transform().parent()) ++i;
    }
    return 0;
  }
  auto& sib = parent_->children_;
  return static_cast<int>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;  // roots keep creation order
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  // The transform is already out of the list, so the size is the last valid place: with three
  // children, SetAsLastSibling passes 3 and lands on 2.
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(parent_ ? static_cast<int>(parent_->children_.size()) : 0); }

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

}  // namespace engine
