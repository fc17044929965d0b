/// \file
/// ReportEnvironmentMessage: the snapshot of the device an error report carries (screen,
/// processor, memory, language, time zone and the loaded scenes), taken when it is built.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "ostrel/json/ToolkitJson.h"

namespace Ostrel::ToolkitLibrary {

/// A scene loaded when the report was built.
struct ReportLoadedSceneMessage {
  /// The scene's name.
  std::optional<std::string> Name;
  int Index = 0;  ///< position among the loaded scenes, not the build number
  /// The scene is loaded and usable.
  bool IsValid = false;

  static constexpr auto Fields() {
    using M = ReportLoadedSceneMessage;
    return std::tuple{Field("Name", &M::Name), Field("Index", &M::Index), Field("IsValid", &M::IsValid)};
  }
};

/// The device as it was when a report was built.
struct ReportEnvironmentMessage {
  ///@{
  /// The screen's current display mode: pixels and hertz.
  int ResolutionWidth = 0;
  int ResolutionHeight = 0;
  double RefreshRate = 0;
  ///@}
  /// The pointer is visible.
  bool ShowCursor = false;
  /// The application runs full screen.
  bool FullScreen = false;
  /// "Portrait", "PortraitUpsideDown", "LandscapeLeft", "LandscapeRight", "AutoRotation" or "Unknown".
  std::optional<std::string> Orientation;
  ///@{
  /// The processor: logical cores and its description.
  int ProcessorCount = 0;
  std::optional<std::string> Cpu;
  ///@}
  ///@{
  /// The operating system and the device, as the platform names them.
  std::optional<std::string> OsVersion;
  std::optional<std::string> DeviceModel;
  ///@}
  std::optional<std::string> DeviceType;  ///< never filled
  int SystemMemorySize = 0;               ///< megabytes
  /// The platform the application runs on.
  std::optional<std::string> Platform;
  /// The device can vibrate.
  bool SupportsVibration = false;
  double UtcOffset = 0;  ///< hours east of Greenwich, one decimal
  /// The system's language.
  std::optional<std::string> Locale;
  /// The scenes loaded.
  std::optional<std::vector<ReportLoadedSceneMessage>> LoadedLevels;

  /// Captures the device now. A query that fails ends the capture: what was read stays,
  /// the rest keeps its defaults, and the failure goes to the debug log.
  ReportEnvironmentMessage();
  /// Tag of the constructor that captures nothing.
  struct Empty {};
  /// Every field at its default, nothing captured.
  explicit ReportEnvironmentMessage(Empty) {}

  /// Hours east of UTC from a local offset in seconds, by the reports' rounding rule
  /// (+5:45 gives 5.7, +5:30 gives 5.5, UTC gives 0.0).
  static double UtcOffsetHours(int localMinusUtcSeconds);

  static constexpr auto Fields() {
    using M = ReportEnvironmentMessage;
    return std::tuple{Field("ResolutionWidth", &M::ResolutionWidth), Field("ResolutionHeight", &M::ResolutionHeight),
                      Field("RefreshRate", &M::RefreshRate), Field("ShowCursor", &M::ShowCursor),
                      Field("FullScreen", &M::FullScreen), Field("Orientation", &M::Orientation),
                      Field("ProcessorCount", &M::ProcessorCount), Field("Cpu", &M::Cpu),
                      Field("OsVersion", &M::OsVersion), Field("DeviceModel", &M::DeviceModel),
                      Field("DeviceType", &M::DeviceType), Field("SystemMemorySize", &M::SystemMemorySize),
                      Field("Platform", &M::Platform), Field("SupportsVibration", &M::SupportsVibration),
                      Field("UtcOffset", &M::UtcOffset), Field("Locale", &M::Locale),
                      Field("LoadedLevels", &M::LoadedLevels)};
  }
};

}  // namespace Ostrel::ToolkitLibrary
