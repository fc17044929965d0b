// A program outside this tree that uses the installed toolkit: settings, JSON, text helpers
// and utilities. Exits 0 when every answer is the expected one.
#include <cstdio>
#include <string>
#include "engine/World.h"
#include "ostrel/ToolkitManager.h"
#include "ostrel/extensions/StringExtensions.h"
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "ostrel/utilities/Utilities.h"

namespace {
// Expect records a failed check on stderr and carries on, so one run reports every check that
// fails, and main turns the count into the exit code.
int failures = 0;
void Expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "consumer check failed: %s\n", what);
    ++failures;
  }
}
}  // namespace

int main() {
  using namespace Ostrel::ToolkitLibrary;
  // Load takes no world, yet the check after it finds the manager object in this one, so the world
  // is made first and lives to the end of main.
  engine::World world;
  Runtime::Core::ToolkitManager::Load();
  Expect(world.Find("ToolkitManager") != nullptr, "the manager object exists");

  auto settings = ToolkitLibrarySettings::LoadFromJson(R"({"_advertisingSettings":{"_isEnabled":false}})");
  // Goes before the feature count, which reads whatever Instance() returns.
  ToolkitLibrarySettings::SetSettings(settings);
  Expect(ToolkitLibrarySettings::Instance()->GetUsedFeatureNames().size() == 2, "used feature names");
  Expect(ToolkitJson::ToJson(60.0) == "60.0", "number form");
  Expect(StringExtensions::FormattedNumber(1500000, true) == "1.5M", "short number");
  Expect(Utilities::GetPlatform() == "Google", "platform name");
  Expect(!Utilities::IsVibrationAvailable(), "no vibration on the desktop");
  Expect(Utilities::GetUUID().size() == 36, "uuid");
  if (failures == 0) std::puts("toolkit consumer: ok");
  return failures == 0 ? 0 : 1;
}
