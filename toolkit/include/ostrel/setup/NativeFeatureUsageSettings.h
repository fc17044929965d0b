/// \file
/// NativeFeatureUsageSettings: the texts shown to the user before the application uses
/// tracking, the calendar, motion sensors or location.
#pragma once
#include <optional>
#include <tuple>
#include "ostrel/json/ToolkitJson.h"
#include "platform/NativeBridge.h"

namespace Ostrel::ToolkitLibrary {

/// Stored as {"_description": text, "_platformOverrides": [{"platform": n, "description": text}]}.
template <>
struct JsonAdapter<platform::NativeFeatureUsagePermissionDefinition> {
  /// Writes the stored form.
  static void Write(Json& out, const platform::NativeFeatureUsagePermissionDefinition& v);
  /// Reads the stored form; JsonException for anything else.
  static void Read(const Json& in, platform::NativeFeatureUsagePermissionDefinition& v);
};

/// The texts shown before the application uses tracking, the calendar, motion or location;
/// "$(PRODUCT_NAME)" in them stands for the product's name.
class NativeFeatureUsageSettings {
 public:
  /// A description with its per-platform replacements.
  using Definition = platform::NativeFeatureUsagePermissionDefinition;

  ///@{
  /// The default descriptions (the two location ones share the last).
  static constexpr const char* kUserTrackingDescription =
      "$(PRODUCT_NAME) will use this identifier to deliver personalised ads to you.";
  static constexpr const char* kCalendarDescription = "$(PRODUCT_NAME) requires access to your calendar";
  static constexpr const char* kMotionDescription =
      "$(PRODUCT_NAME) may require access to accelerometer for interactive ad experience.";
  static constexpr const char* kLocationDescription =
      "$(PRODUCT_NAME) may require access to your locations for interactive ad experience.";
      ///@}

  ///@{
  /// Editor hints of the five fields.
  static constexpr const char* kUserTrackingHint = "Usage description displayed before using user tracking";
  static constexpr const char* kCalendarHint = "Usage description displayed prior to accessing calendar";
  static constexpr const char* kMotionHint = "Usage description displayed prior to accessing motion";
  static constexpr const char* kLocationAlwaysHint = "Usage description displayed prior to accessing always use location";
  static constexpr const char* kLocationInUseHint = "Usage description displayed prior to accessing location in use";
  ///@}

  /// Each absent definition becomes one with the default description and no replacements.
  explicit NativeFeatureUsageSettings(std::optional<Definition> userTrackingUsagePermission = std::nullopt,
                                      std::optional<Definition> calendarUsagePermission = std::nullopt,
                                      std::optional<Definition> motionUsagePermission = std::nullopt,
                                      std::optional<Definition> locationAlwaysUsagePermission = std::nullopt,
                                      std::optional<Definition> locationInUseUsagePermission = std::nullopt);

  ///@{
  /// The five descriptions, in the order of the constructor.
  const Definition& UserTrackingUsagePermission() const { return _userTrackingUsagePermission; }
  const Definition& CalendarUsagePermission() const { return _calendarUsagePermission; }
  const Definition& MotionUsagePermission() const { return _motionUsagePermission; }
  const Definition& LocationAlwaysUsagePermission() const { return _locationAlwaysUsagePermission; }
  const Definition& LocationInUseUsagePermission() const { return _locationInUseUsagePermission; }
  ///@}

  static constexpr auto Fields() {
    using N = NativeFeatureUsageSettings;
    return std::tuple{Field("_userTrackingUsagePermission", &N::_userTrackingUsagePermission),
                      Field("_calendarUsagePermission", &N::_calendarUsagePermission),
                      Field("_motionUsagePermission", &N::_motionUsagePermission),
                      Field("_locationAlwaysUsagePermission", &N::_locationAlwaysUsagePermission),
                      Field("_locationInUseUsagePermission", &N::_locationInUseUsagePermission)};
  }

 private:
  Definition _userTrackingUsagePermission;
  Definition _calendarUsagePermission;
  Definition _motionUsagePermission;
  Definition _locationAlwaysUsagePermission;
  Definition _locationInUseUsagePermission;
};

}  // namespace Ostrel::ToolkitLibrary
