// The process-wide resources registry: templates and other assets by path.
// Guarded by one mutex; lookups are rare (creation time), so contention does not matter.
#include "engine/Resources.h"
#include <algorithm>
#include <map>
#include <mutex>

namespace engine {

namespace {
struct Registry {
  std::mutex mutex;
  // Templates live in stable nodes: a pointer handed out stays valid when re-registered.
  std::map<std::string, std::unique_ptr<Template>, std::less<>> templates;
  std::vector<std::string> order;
  std::vector<std::unique_ptr<Template>> retired;
  std::map<std::string, std::any, std::less<>> assets;
};
Registry& R() {
  static Registry r;
  return r;
}
}  // namespace

void Resources::RegisterTemplate(std::string path, std::function<void(GameObject& root)> build) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  auto slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto it = r.templates.find(path);
  if (it != r.templates.end()) {
    it->second->name = std::move(name);
    it->second->build = std::move(build);
    return;
  }
  r.order.push_back(path);
  r.templates.emplace(std::move(path), std::make_unique<Template>(Template{std::move(name), std::move(build)}));
}

const Template* Resources::FindTemplate(std::string_view path) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  auto it = r.templates.find(path);
  return it == r.templates.end() ? nullptr : it->second.get();
}

std::vector<std::string> Resources::TemplatesIn(std::string_view folder) {
  std::string prefix(folder);
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  auto& r = R();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> out;
  for (auto& p : r.order)
    if (p.compare(0, prefix.size(), prefix) == 0) out.push_back(p);
  return out;
}

void Resources::Put(std::string path, std::any asset) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  r.assets[std::move(path)] = std::move(asset);
}

const std::any* Resources::Get(std::string_view path) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  auto it = r.assets.find(path);
  return it == r.assets.end() ? nullptr : &it->second;
}

void Resources::Unregister(std::string_view path) {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  if (auto it = r.assets.find(path); it != r.assets.end()) r.assets.erase(it);
  // Templates stay allocated (someone may hold the pointer) but are no longer found.
  if (auto it = r.templates.find(path); it != r.templates.end()) {
    r.order.erase(std::remove(r.order.begin(), r.order.end(), it->first), r.order.end());
    r.retired.push_back(std::move(it->second));
    r.templates.erase(it);
  }
}

void Resources::Clear() {
  auto& r = R();
  std::lock_guard lock(r.mutex);
  r.assets.clear();
  for (auto& [p, t] : r.templates) r.retired.push_back(std::move(t));
  r.templates.clear();
  r.order.clear();
}

}  // namespace engine
