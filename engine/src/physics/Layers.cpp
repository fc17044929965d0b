// Layer names: the few built-in ones plus whatever the game names. Process-wide, since a
// layer's meaning belongs to the game rather than to one world.
#include <array>
#include <mutex>
#include <string>

#include "engine/Physics.h"

namespace engine {

namespace {
std::mutex& NamesMutex() {
  static std::mutex m;
  return m;
}
std::array<std::string, 32>& Names() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  std::lock_guard lock(NamesMutex());
  auto& names = Names();
  for (int i = 0; i < 32; ++i)
    if (!names[i].empty() && names[i] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return {};
  std::lock_guard lock(NamesMutex());
  return Names()[layer];
}

void LayerMask::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= 32) return;
  std::lock_guard lock(NamesMutex());
  Names()[layer] = std::move(name);
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  int mask = 0;
  for (auto n : names) {
    int l = NameToLayer(n);
    if (l >= 0) mask |= 1 << l;
  }
  return mask;
}

}  // namespace engine
