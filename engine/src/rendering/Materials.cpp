// Shared materials and their property identifiers. Identifiers are a hash of the name, so
// they are the same in every run and need no registry.
#include <cstdint>

#include "engine/Rendering.h"

namespace engine {

int Shader::PropertyToID(std::string_view name) {
  // FNV-1a, 32 bits.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

int Material::ColorId() {
  static const int id = Shader::PropertyToID("_color");
  return id;
}

Material::Material(std::string name_, Color color, std::string shader_)
    : name(std::move(name_)), shader(std::move(shader_)) {
  colors_[ColorId()] = color;
}

Color Material::GetColor(int propertyId) const {
  auto it = colors_.find(propertyId);
  return it == colors_.end() ? Color{0, 0, 0, 0} : it->second;
}

void Material::SetColor(int propertyId, Color c) {
  colors_[propertyId] = c;
  ++version_;
}

float Material::GetFloat(int propertyId) const {
  auto it = floats_.find(propertyId);
  return it == floats_.end() ? 0.f : it->second;
}

void Material::SetFloat(int propertyId, float v) {
  floats_[propertyId] = v;
  ++version_;
}

bool Material::HasProperty(int propertyId) const {
  return colors_.count(propertyId) != 0 || floats_.count(propertyId) != 0;
}

}  // namespace engine
