// Singleton support of the native plug-in bridge: the per-world slot table, the shared
// request lock, type names, and the recorded hide flags of service objects.
#include "platform/NativeBridgeSingleton.h"
#include <cxxabi.h>
#include <cstdlib>
#include <map>

namespace platform {

// The first request for a type creates its slot, and later ones get the same slot. The lock covers
// the table, not what callers then do with the slot, which their shared pointer keeps alive.
std::shared_ptr<detail::SingletonSlot> detail::SingletonRegistry::SlotFor(std::type_index type) {
  std::lock_guard lock(mutex_);
  auto& slot = slots_[type];
  if (!slot) slot = std::make_shared<SingletonSlot>();
  return slot;
}

std::recursive_mutex& detail::SingletonLock() {
  // Recursive, so a thread already holding it can take it again, as when making one singleton asks
  // for another.
  static std::recursive_mutex lock;
  return lock;
}

std::string DottedTypeName(const std::type_info& type) {
  int status = 0;
  // The demangler allocates its result with malloc, so the text is copied into name before the
  // free. On failure the mangled name is used, and freeing null does nothing.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name.compare(i, 2, "::") == 0) {
      out += '.';
      // Skips the second colon, so "a::B" becomes "a.B".
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

std::string ShortTypeName(const std::type_info& type) {
  std::string dotted = DottedTypeName(type);
  auto dot = dotted.rfind('.');
  // "a.B" gives "B"; a name without a dot is returned whole.
  return dot == std::string::npos ? dotted : dotted.substr(dot + 1);
}

void detail::LogDestroyed(const std::type_info& type) {
  engine::Debug::LogWarning(DottedTypeName(type) + " instance is already destroyed.");
}

void detail::LogNoWorld(const std::type_info& type) {
  engine::Debug::LogWarning(DottedTypeName(type) + " instance needs a running world; none is current.");
}

namespace {
std::mutex flagsLock;
std::map<std::uint64_t, HideFlags>& Flags() {
  static std::map<std::uint64_t, HideFlags> flags;
  return flags;
}
}  // namespace

void ObjectFlags::SetHideFlags(const engine::GameObject& obj, HideFlags flags) {
  std::lock_guard lock(flagsLock);
  // None is stored as no entry, which GetHideFlags reads back as None, so the table holds just the
  // objects with flags.
  if (flags == HideFlags::None) Flags().erase(obj.InstanceId());
  else Flags()[obj.InstanceId()] = flags;
}

HideFlags ObjectFlags::GetHideFlags(const engine::GameObject& obj) {
  std::lock_guard lock(flagsLock);
  auto it = Flags().find(obj.InstanceId());
  return it == Flags().end() ? HideFlags::None : it->second;
}

}  // namespace platform
