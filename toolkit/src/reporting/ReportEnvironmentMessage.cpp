// ReportEnvironmentMessage: the device snapshot of an error report. The queries run in a
// fixed order inside one guard, so a failing query keeps everything read before it.
#include "ostrel/reporting/ReportEnvironmentMessage.h"

#include <cmath>
#include <exception>
#include "ReportText.h"
#include "engine/Device.h"
#include "engine/World.h"
#include "ostrel/debugger/OTDebug.h"
#include "platform/Clock.h"

namespace Ostrel::ToolkitLibrary {

using namespace reporting_detail;

double ReportEnvironmentMessage::UtcOffsetHours(int localMinusUtcSeconds) {
  // d is UTC minus local time in hours; the 0.01 nudges the rounding so that quarter-hour
  // zones land on the lower tenth (+5:45 -> 5.7). Ties round to even, as nearbyint does in
  // the default rounding mode. Adding 0.0 turns the -0.0 of UTC into 0.0.
  double d = -static_cast<double>(localMinusUtcSeconds) / 3600.0;
  double rounded = std::nearbyint((d + 0.01) * 10.0) / 10.0;
  return -rounded + 0.0;
}

ReportEnvironmentMessage::ReportEnvironmentMessage() {
  try {
    UtcOffset = UtcOffsetHours(platform::Clock::LocalNow().utcOffsetSeconds);
    Locale = engine::SystemInfo::systemLanguage();

    std::vector<ReportLoadedSceneMessage> levels;
    if (engine::World* world = engine::World::Current()) {
      for (int i = 0; i < world->sceneCount(); ++i) {
        const engine::Scene* scene = world->GetSceneAt(i);
        ReportLoadedSceneMessage m;
        m.Index = i;
        if (scene) {
          m.Name = scene->name();
          m.IsValid = scene->IsValid();
        }
        levels.push_back(std::move(m));
      }
    }
    LoadedLevels = std::move(levels);

    // One read of the display mode for all three: each read takes the screen's lock, which
    // every thread that reports shares.
    const engine::Resolution mode = engine::Screen::currentResolution();
    ResolutionWidth = mode.width;
    ResolutionHeight = mode.height;
    RefreshRate = static_cast<double>(mode.refreshRateNumerator) / mode.refreshRateDenominator;

    ShowCursor = engine::Screen::cursorVisible();
    FullScreen = engine::Screen::fullScreen();
    Orientation = engine::ScreenOrientationName(engine::Screen::orientation());

    ProcessorCount = engine::SystemInfo::processorCount();
    Cpu = engine::SystemInfo::processorType();
    OsVersion = engine::SystemInfo::operatingSystem();
    DeviceModel = engine::SystemInfo::deviceModel();
    SystemMemorySize = engine::SystemInfo::systemMemorySize();
    SupportsVibration = engine::SystemInfo::supportsVibration();

    Platform = "Google";
  } catch (const std::exception& e) {
    OTDebug::Log(std::string("[Reporter] Error getting environment info: ") + e.what());
  }
}

}  // namespace Ostrel::ToolkitLibrary
