/// \file
/// Scene-object helpers: fetch a component, adding it when the object has none yet.
#pragma once
#include "engine/GameObject.h"

namespace Ostrel::ToolkitLibrary::ComponentExtensions {

/// The object's T, added first when it has none.
template <class T>
T* AddComponentIfNotFound(engine::GameObject& gameObject) {
  if (T* existing = gameObject.GetComponent<T>()) return existing;
  return gameObject.AddComponent<T>();
}

}  // namespace Ostrel::ToolkitLibrary::ComponentExtensions
