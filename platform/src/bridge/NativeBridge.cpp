// The native plug-in bridge: errors, packages, usage texts, and feature-interface creation
// by registered class name.
#include "platform/NativeBridge.h"
#include <map>
#include <mutex>
#include "engine/Debug.h"

namespace platform {

PluginNotConfiguredException::PluginNotConfiguredException(std::string_view pluginName)
    : engine::Exception("PluginNotConfiguredException", "Platform.NativeBridge.PluginNotConfiguredException",
                        "Please configure " + std::string(pluginName) +
                            " plugin, before you start using it in your project.") {}

ArgumentNullException::ArgumentNullException(std::string_view argumentName)
    : engine::Exception("ArgumentNullException", "System.ArgumentNullException",
                        "Arg " + std::string(argumentName) + " is null.") {}

PackageDefinition::PackageDefinition(std::string name, std::string displayName, std::string version,
                                     std::string defaultInstallPath, std::string mutableResourcesPath,
                                     std::optional<std::string> persistentDataFolder,
                                     std::vector<std::shared_ptr<const PackageDefinition>> dependencies)
    : name_(std::move(name)), displayName_(std::move(displayName)), version_(std::move(version)),
      defaultInstallPath_(std::move(defaultInstallPath)), mutableResourcesPath_(std::move(mutableResourcesPath)),
      persistentDataFolder_(std::move(persistentDataFolder)), dependencies_(std::move(dependencies)) {}

// An empty folder counts as none, and the package name is used instead. With name "com.a.b" and no
// folder, the path ends in "/com.a.b"; with folder "saves" it ends in "/saves".
std::string PackageDefinition::GetPersistentDataPath() const {
  const std::string& folder = persistentDataFolder_ && !persistentDataFolder_->empty() ? *persistentDataFolder_ : name_;
  return engine::Application::persistentDataPath() + "/" + folder;
}

std::shared_ptr<const PackageDefinition> PackageDefinition::Core() {
  // Built on the first call and shared by all later ones, so callers may compare the pointer; the
  // pointee is const because everyone sees the same object.
  static const auto core = std::make_shared<const PackageDefinition>(
      "com.lunder.nativebridge", "Native Bridge", "1.0.0", "Assets/Plugins/NativeBridge", "Assets/Resources");
  return core;
}

std::string NativeFeatureUsagePermissionDefinition::GetDescription(engine::RuntimePlatform platform) const {
  std::string text = description_;
  // There is no break, so the last override for the platform wins; without one the general
  // description stays.
  for (const auto& o : overrides_)
    if (o.platform == platform) text = o.description;
  static constexpr std::string_view kProduct = "$(PRODUCT_NAME)";
  const std::string product = engine::Application::productName();
  // The search resumes after the inserted name, so a product name that itself holds the
  // placeholder is not expanded again and the loop ends. With product "Box", "$(PRODUCT_NAME)
  // asks" becomes "Box asks" and the search goes on from index 3. An empty product name just
  // removes the placeholder.
  for (std::size_t at = text.find(kProduct); at != std::string::npos; at = text.find(kProduct, at + product.size()))
    text.replace(at, kProduct.size(), product);
  return text;
}

const NativeFeatureRuntimePackage* NativeFeatureRuntimeConfiguration::GetPackageForPlatform(
    engine::RuntimePlatform platform) const {
  // The first entry listing the platform wins, so order matters when two entries name the same
  // one. The result points into this configuration and must not outlive it; null means the
  // platform has no package.
  for (const auto& e : packages_)
    for (auto p : e.platforms)
      if (p == platform) return &e.package;
  return nullptr;
}

namespace {
struct Registry {
  std::mutex mutex;
  std::map<std::string, NativeFeatureActivator::Factory> factories;
};
// Created on first use, so registrations made during static initialisation in other source files
// find it ready.
Registry& TheRegistry() {
  static Registry r;
  return r;
}
// The assembly is part of the key, so equal type names from two assemblies stay apart: assembly
// "Core" with type "Share" gives "Core|Share".
std::string KeyOf(const NativeFeatureRuntimePackage& p) { return p.assembly + "|" + p.FullTypeName(); }
}  // namespace

void NativeFeatureActivator::Register(const NativeFeatureRuntimePackage& package, Factory factory) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  // Registering the same key again replaces the earlier factory; instances already made are not
  // touched.
  r.factories[KeyOf(package)] = std::move(factory);
}

bool NativeFeatureActivator::IsRegistered(const NativeFeatureRuntimePackage& package) {
  auto& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  return r.factories.count(KeyOf(package)) != 0;
}

// Copies the factory under the lock and runs the copy without it. An absent or empty factory ends
// in TypeLoadException, and whatever the factory throws passes through to the caller.
std::shared_ptr<NativeFeatureInterfaceBase> NativeFeatureActivator::CreateInstance(
    const NativeFeatureRuntimePackage& package) {
  Factory factory;
  {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.factories.find(KeyOf(package));
    if (it != r.factories.end()) factory = it->second;
  }
  if (!factory)
    throw engine::Exception("TypeLoadException", "System.TypeLoadException",
                            "Could not load type " + package.FullTypeName() + " from " + package.assembly);
  auto made = factory();  // outside the lock: a constructor may register or create others
  // A null result becomes an exception, so callers of CreateInstance need no null check.
  if (!made) throw engine::Exception("Creating " + package.FullTypeName() + " gave nothing");
  return made;
}

// Only writes the warning; picking the fallback is left to the caller.
void NativeFeatureActivator::LogCreationFailure(const NativeFeatureRuntimePackage& package, std::string_view reason) {
  engine::Debug::LogWarning("[NativeBridge] Could not create " + package.FullTypeName() + " (" + std::string(reason) +
                            "); using the fallback implementation.");
}

}  // namespace platform
