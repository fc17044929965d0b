// The native plug-in bridge: what a toolkit feature needs to reach platform code, written
// once so each feature only says which class implements it on which platform.
//
// Here: the bridge's error types, the package record, the settings-object base, usage
// permission texts, the feature-interface base, and creation of a feature interface from a
// per-platform implementation table (with fallback). Singleton components live in
// NativeBridgeSingleton.h, calls into Android classes by name in NativeBridgeAndroid.h, and
// the fake Java runtime for tests in NativeBridgeFakeJava.h; this header brings them all.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "engine/Device.h"
#include "engine/Exception.h"

namespace platform {

// --- Errors ---------------------------------------------------------------------------

// A plug-in used before its settings exist.
class PluginNotConfiguredException : public engine::Exception {
 public:
  explicit PluginNotConfiguredException(std::string_view pluginName);
};

// An argument that must be present was absent. Message: "Arg <name> is null."
class ArgumentNullException : public engine::Exception {
 public:
  explicit ArgumentNullException(std::string_view argumentName);
};

struct ArgumentCheck {
  // Throws ArgumentNullException when `value` is a null pointer or an empty optional.
  template <class T>
  static void IsNotNull(const T& value, std::string_view argumentName) {
    bool absent;
    if constexpr (requires { value.has_value(); }) absent = !value.has_value();
    else absent = !static_cast<bool>(value);
    if (absent) throw ArgumentNullException(argumentName);
  }
};

// --- Packages ---------------------------------------------------------------------------

// How a plug-in package describes itself: identity, folders and what it builds on.
class PackageDefinition {
 public:
  PackageDefinition(std::string name, std::string displayName, std::string version,
                    std::string defaultInstallPath, std::string mutableResourcesPath,
                    std::optional<std::string> persistentDataFolder = std::nullopt,
                    std::vector<std::shared_ptr<const PackageDefinition>> dependencies = {});

  const std::string& Name() const { return name_; }
  const std::string& DisplayName() const { return displayName_; }
  const std::string& Version() const { return version_; }
  const std::string& DefaultInstallPath() const { return defaultInstallPath_; }
  const std::string& MutableResourcesPath() const { return mutableResourcesPath_; }
  const std::optional<std::string>& PersistentDataFolder() const { return persistentDataFolder_; }
  const std::vector<std::shared_ptr<const PackageDefinition>>& Dependencies() const { return dependencies_; }

  // The application's data folder, then the package's own sub-folder, which defaults to
  // the package name when the package names none.
  std::string GetPersistentDataPath() const;

  // The bridge's own package, the dependency of every plug-in package.
  static std::shared_ptr<const PackageDefinition> Core();

 private:
  std::string name_, displayName_, version_, defaultInstallPath_, mutableResourcesPath_;
  std::optional<std::string> persistentDataFolder_;
  std::vector<std::shared_ptr<const PackageDefinition>> dependencies_;
};

// --- Settings objects -------------------------------------------------------------------

// Base of the stored settings objects plug-ins load by name. Such an object can be
// destroyed (unloaded) while references to it remain; readers then load it again.
class SettingsObject {
 public:
  virtual ~SettingsObject() = default;
  bool IsDestroyed() const { return destroyed_; }
  void Destroy() { destroyed_ = true; }

 private:
  bool destroyed_ = false;
};

// The text shown to the user before the application uses a device capability, with
// optional replacements per platform. "$(PRODUCT_NAME)" stands for the product's name.
class NativeFeatureUsagePermissionDefinition {
 public:
  struct PlatformOverride {
    engine::RuntimePlatform platform;
    std::string description;
  };

  NativeFeatureUsagePermissionDefinition() = default;
  explicit NativeFeatureUsagePermissionDefinition(std::string description,
                                                  std::vector<PlatformOverride> overrides = {})
      : description_(std::move(description)), overrides_(std::move(overrides)) {}

  const std::string& Description() const { return description_; }
  const std::vector<PlatformOverride>& Overrides() const { return overrides_; }
  // The text for that platform, with "$(PRODUCT_NAME)" replaced by the application's name.
  std::string GetDescription(engine::RuntimePlatform platform) const;

 private:
  std::string description_;
  std::vector<PlatformOverride> overrides_;
};

// --- Feature interfaces -----------------------------------------------------------------

// Base of every per-platform implementation of a feature; records whether the feature
// really works here (the portable fallbacks say no).
class NativeFeatureInterfaceBase {
 public:
  virtual ~NativeFeatureInterfaceBase() = default;
  bool IsAvailable() const { return isAvailable_; }

 protected:
  explicit NativeFeatureInterfaceBase(bool isAvailable) : isAvailable_(isAvailable) {}

 private:
  bool isAvailable_;
};

// One implementation of a feature: the module (assembly) it ships in and its class.
struct NativeFeatureRuntimePackage {
  std::string assembly;
  std::string ns;
  std::string nativeInterfaceType;

  // "Namespace.Class"
  std::string FullTypeName() const { return ns.empty() ? nativeInterfaceType : ns + "." + nativeInterfaceType; }
};

// Which package implements a feature on which platform, and the portable fallback.
class NativeFeatureRuntimeConfiguration {
 public:
  struct Entry {
    std::vector<engine::RuntimePlatform> platforms;
    NativeFeatureRuntimePackage package;
  };

  NativeFeatureRuntimeConfiguration(std::vector<Entry> packages, NativeFeatureRuntimePackage fallbackPackage)
      : packages_(std::move(packages)), fallback_(std::move(fallbackPackage)) {}

  const std::vector<Entry>& Packages() const { return packages_; }
  const NativeFeatureRuntimePackage& FallbackPackage() const { return fallback_; }
  // The package for that platform; nullptr when the platform has none.
  const NativeFeatureRuntimePackage* GetPackageForPlatform(engine::RuntimePlatform platform) const;

 private:
  std::vector<Entry> packages_;
  NativeFeatureRuntimePackage fallback_;
};

// Creates feature interfaces by class name. Each implementation registers a factory under
// its module and full class name; a class that is not registered (its module is not part
// of this build) cannot be created, just as a missing class could not be loaded.
class NativeFeatureActivator {
 public:
  using Factory = std::function<std::shared_ptr<NativeFeatureInterfaceBase>()>;

  static void Register(const NativeFeatureRuntimePackage& package, Factory factory);
  static bool IsRegistered(const NativeFeatureRuntimePackage& package);
  // Throws engine::Exception when the class is unknown or its factory fails.
  static std::shared_ptr<NativeFeatureInterfaceBase> CreateInstance(const NativeFeatureRuntimePackage& package);

  // The running platform's package when `isAvailable` and the platform has one; otherwise,
  // or when that package cannot be created (the failure is logged as a warning), the
  // fallback package. Throws only when the fallback itself cannot be created.
  template <class I>
  static std::shared_ptr<I> CreateInterface(const NativeFeatureRuntimeConfiguration& config, bool isAvailable) {
    if (isAvailable) {
      if (const auto* pkg = config.GetPackageForPlatform(engine::Application::platform())) {
        try {
          if (auto made = std::dynamic_pointer_cast<I>(CreateInstance(*pkg))) return made;
          LogCreationFailure(*pkg, "the class does not implement the requested interface");
        } catch (const std::exception& e) {
          LogCreationFailure(*pkg, e.what());
        }
      }
    }
    auto fallback = std::dynamic_pointer_cast<I>(CreateInstance(config.FallbackPackage()));
    if (!fallback) throw engine::Exception("Fallback " + config.FallbackPackage().FullTypeName() +
                                           " does not implement the requested interface");
    return fallback;
  }

 private:
  static void LogCreationFailure(const NativeFeatureRuntimePackage& package, std::string_view reason);
};

}  // namespace platform

#include "platform/NativeBridgeAndroid.h"
#include "platform/NativeBridgeSingleton.h"
