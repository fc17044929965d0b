// Object: identity and liveness shared by scene objects and their components.
// Ref<T>: a handle that reads as null once its object has been destroyed (end of frame).
#pragma once
#include <cstdint>
#include <memory>
#include <type_traits>
#include <string>

namespace engine {

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Unique for the life of the process; never reused.
  std::uint64_t InstanceId() const { return id_; }
  // True from Destroy() on, although the object lives until the end of the frame.
  bool IsDestroying() const { return destroying_; }
  // Token that expires when the object is really destroyed.
  std::weak_ptr<const void> LifeToken() const { return life_; }

 protected:
  friend class World;
  friend class GameObject;
  void MarkDestroying() { destroying_ = true; }
  void ExpireLife() { life_.reset(); }

 private:
  std::uint64_t id_;
  bool destroying_ = false;
  std::shared_ptr<const void> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p) { if (p) token_ = static_cast<const Object*>(p)->LifeToken(); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(o.get()) {}

  T* get() const { return token_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  void reset() { ptr_ = nullptr; token_.reset(); }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const void> token_;
};

}  // namespace engine
