// AdvertisingSettings: which platform record the shortcut properties read.
#include "ostrel/setup/AdvertisingSettings.h"
#include "engine/Device.h"

namespace Ostrel::ToolkitLibrary {

const AdvertisingSettings::PlatformSettings& AdvertisingSettings::Active() const {
  // Settings without the record read as an empty one rather than failing every ad call.
  static const PlatformSettings empty;
  auto platform = engine::Application::platform();
  bool apple = platform == engine::RuntimePlatform::IPhonePlayer || platform == engine::RuntimePlatform::tvOS;
  const auto& record = apple ? _iosSettings : _androidSettings;
  return record ? *record : empty;
}

}  // namespace Ostrel::ToolkitLibrary
