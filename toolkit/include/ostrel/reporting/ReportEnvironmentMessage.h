// ReportEnvironmentMessage: the snapshot of the device an error report carries (screen,
// processor, memory, language, time zone and the loaded scenes), taken when it is built.
#pragma once
#include <optional>
#include <string>
#include <vector>
#include "ostrel/json/ToolkitJson.h"

namespace Ostrel::ToolkitLibrary {

struct ReportLoadedSceneMessage {
  std::optional<std::string> Name;
  int Index = 0;  // position among the loaded scenes, not the build number
  bool IsValid = false;

  static constexpr auto Fields() {
    using M = ReportLoadedSceneMessage;
    return std::tuple{Field("Name", &M::Name), Field("Index", &M::Index), Field("IsValid", &M::IsValid)};
  }
};

struct ReportEnvironmentMessage {
  int ResolutionWidth = 0;
  int ResolutionHeight = 0;
  double RefreshRate = 0;
  bool ShowCursor = false;
  bool FullScreen = false;
  std::optional<std::string> Orientation;
  int ProcessorCount = 0;
  std::optional<std::string> Cpu;
  std::optional<std::string> OsVersion;
  std::optional<std::string> DeviceModel;
  std::optional<std::string> DeviceType;  // never filled
  int SystemMemorySize = 0;               // megabytes
  std::optional<std::string> Platform;
  bool SupportsVibration = false;
  double UtcOffset = 0;  // hours east of Greenwich, one decimal
  std::optional<std::string> Locale;
  std::optional<std::vector<ReportLoadedSceneMessage>> LoadedLevels;

  // Captures the device now. A query that fails ends the capture: what was read stays,
  // the rest keeps its defaults, and the failure goes to the debug log.
  ReportEnvironmentMessage();
  struct Empty {};
  explicit ReportEnvironmentMessage(Empty) {}

  // Hours east of UTC from a local offset in seconds, by the reports' rounding rule
  // (+5:45 gives 5.7, +5:30 gives 5.5, UTC gives 0.0).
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
