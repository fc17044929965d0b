// Templates (named factories that build fresh object trees) and the resources registry,
// addressed by path ("Arms/LeatherArms0", "ToolkitLibrarySettings").
#pragma once
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;
class Transform;

// Builds an object tree under `root` (already created, named after the template).
struct Template {
  std::string name;
  std::function<void(GameObject& root)> build;
};

struct Resources {
  // Templates by path; registering again replaces.
  static void RegisterTemplate(std::string path, std::function<void(GameObject& root)> build);
  static const Template* FindTemplate(std::string_view path);
  // Paths of the templates in a folder ("Arms/"), in registration order.
  static std::vector<std::string> TemplatesIn(std::string_view folder);

  // Any other asset by path (a settings object, a table). Load<T> gives nullptr when the
  // path is unknown or holds another type.
  template <class T>
  static void RegisterAsset(std::string path, std::shared_ptr<T> asset) { Put(std::move(path), std::any(std::move(asset))); }
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path) {
    const std::any* a = Get(path);
    if (!a) return nullptr;
    if (auto p = std::any_cast<std::shared_ptr<T>>(a)) return *p;
    return nullptr;
  }
  static void Unregister(std::string_view path);
  static void Clear();  // tests

 private:
  static void Put(std::string path, std::any asset);
  static const std::any* Get(std::string_view path);
};

}  // namespace engine
