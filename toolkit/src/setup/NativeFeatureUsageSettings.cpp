// NativeFeatureUsageSettings: default usage texts and the stored form of a definition.
#include "ostrel/setup/NativeFeatureUsageSettings.h"

namespace Ostrel::ToolkitLibrary {

namespace {
// Supplies usage-permission definitions and converts a definition to and from its stored JSON
// form. The constructor sends each optional argument through OrDefault, which moves out a
// definition that was given and otherwise builds one from the default text, so every member it
// sets holds a definition. The adapter's Write and Read must keep the same key names, because a
// stored definition passes from one to the other.
platform::NativeFeatureUsagePermissionDefinition OrDefault(std::optional<platform::NativeFeatureUsagePermissionDefinition> d,
                                                           const char* description) {
  return d ? std::move(*d) : platform::NativeFeatureUsagePermissionDefinition(description);
}
}  // namespace

// Both location permissions fall back to the same text, kLocationDescription; the other three each
// have their own.
NativeFeatureUsageSettings::NativeFeatureUsageSettings(std::optional<Definition> userTrackingUsagePermission,
                                                       std::optional<Definition> calendarUsagePermission,
                                                       std::optional<Definition> motionUsagePermission,
                                                       std::optional<Definition> locationAlwaysUsagePermission,
                                                       std::optional<Definition> locationInUseUsagePermission)
    : _userTrackingUsagePermission(OrDefault(std::move(userTrackingUsagePermission), kUserTrackingDescription)),
      _calendarUsagePermission(OrDefault(std::move(calendarUsagePermission), kCalendarDescription)),
      _motionUsagePermission(OrDefault(std::move(motionUsagePermission), kMotionDescription)),
      _locationAlwaysUsagePermission(OrDefault(std::move(locationAlwaysUsagePermission), kLocationDescription)),
      _locationInUseUsagePermission(OrDefault(std::move(locationInUseUsagePermission), kLocationDescription)) {}

void JsonAdapter<platform::NativeFeatureUsagePermissionDefinition>::Write(
    Json& out, const platform::NativeFeatureUsagePermissionDefinition& v) {
  out = Json::object();
  out["_description"] = v.Description();
  // Starting from an explicit array makes a definition without overrides come out as [] and not as
  // null.
  Json overrides = Json::array();
  // The platform is stored as its integer value, so renumbering engine::RuntimePlatform would
  // change the meaning of settings already stored.
  for (const auto& o : v.Overrides())
    overrides.push_back(Json{{"platform", static_cast<int>(o.platform)}, {"description", o.description}});
  out["_platformOverrides"] = std::move(overrides);
}

void JsonAdapter<platform::NativeFeatureUsagePermissionDefinition>::Read(
    const Json& in, platform::NativeFeatureUsagePermissionDefinition& v) {
  struct Override {
    int platform = 0;
    std::string description;
    static constexpr auto Fields() {
      return std::tuple{Field("platform", &Override::platform), Field("description", &Override::description)};
    }
  };
  struct Stored {
    std::string _description;
    std::vector<Override> _platformOverrides;
    static constexpr auto Fields() {
      return std::tuple{Field("_description", &Stored::_description),
                        Field("_platformOverrides", &Stored::_platformOverrides)};
    }
  };
  // The description is seeded from v, so it keeps its present text if FromJsonValue leaves that
  // field untouched; the overrides start empty.
  Stored stored{v.Description(), {}};
  ToolkitJson::FromJsonValue(in, stored);
  std::vector<platform::NativeFeatureUsagePermissionDefinition::PlatformOverride> overrides;
  for (const auto& o : stored._platformOverrides)
    overrides.push_back({static_cast<engine::RuntimePlatform>(o.platform), o.description});
  // v is replaced as a whole, and only after parsing: an exception from FromJsonValue leaves it as
  // it was, and overrides it held before are not merged in.
  v = platform::NativeFeatureUsagePermissionDefinition(stored._description, std::move(overrides));
}

}  // namespace Ostrel::ToolkitLibrary
