// ImplementationBlueprint: the utilities feature's implementation table.
#include "ostrel/internal/ImplementationBlueprint.h"
#include <string>
#include "ostrel/internal/FeatureType.h"

namespace Ostrel::ToolkitLibrary {

// Describes which native class implements the utilities feature on each platform:
// GetRuntimeConfiguration selects by feature name, and Utilities builds a new configuration on
// each call, from per-platform entries plus a separate package in the main assembly.
std::shared_ptr<platform::NativeFeatureRuntimeConfiguration> ImplementationBlueprint::Utilities() {
  using engine::RuntimePlatform;
  const std::string ns = kUtilitiesNamespace;
  // Shared by the iPhone and tvOS entries below, so a change here affects both platforms.
  platform::NativeFeatureRuntimePackage ios{kIOSAssembly, ns + ".iOS", "NativeUtilityInterface"};
  return std::make_shared<platform::NativeFeatureRuntimeConfiguration>(
      std::vector<platform::NativeFeatureRuntimeConfiguration::Entry>{
          {{RuntimePlatform::Android}, {kAndroidAssembly, ns + ".Android", "UtilityInterface"}},
          {{RuntimePlatform::IPhonePlayer}, ios},
          {{RuntimePlatform::tvOS}, ios},
      },
      platform::NativeFeatureRuntimePackage{kMainAssembly, ns, "SimpleNativeUtilityInterface"});
}

std::shared_ptr<platform::NativeFeatureRuntimeConfiguration> ImplementationBlueprint::GetRuntimeConfiguration(
    std::string_view featureName) {
  if (featureName == FeatureType::kUtilities) return Utilities();
  // An unknown name gives a null pointer, so callers must test the result.
  return nullptr;
}

}  // namespace Ostrel::ToolkitLibrary
