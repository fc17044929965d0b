// ToolkitManager: made before the first scene, together with the settings asset it needs.
#include "ostrel/ToolkitManager.h"
#include <filesystem>
#include "engine/Resources.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"

namespace Ostrel::ToolkitLibrary::Runtime::Core {

void ToolkitManager::Load() { GetSingleton(); }

// The asset is settled before Load makes the singleton. A named file wins even over an asset
// already registered; the shipped file is tried only when none is.
bool ToolkitManager::RunBeforeSceneLoad(const std::optional<std::string>& settingsFile) {
  bool ok = true;
  if (settingsFile) {
    ok = ToolkitLibrarySettings::RegisterAssetFromFile(*settingsFile);
  } else if (!engine::Resources::Load<ToolkitLibrarySettings>(ToolkitLibrarySettings::DefaultSettingsAssetName)) {
    std::string shipped = ToolkitLibrarySettings::DefaultAssetFile();
    std::error_code ec;
    if (std::filesystem::exists(shipped, ec)) ToolkitLibrarySettings::RegisterAssetFromFile(shipped);
  }
  Load();
  // Only a named file can make this false; a shipped file that fails leaves it true.
  return ok;
}

}  // namespace Ostrel::ToolkitLibrary::Runtime::Core
