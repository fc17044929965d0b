/// \file
/// ToolkitManager: the toolkit's persistent manager object, made before the first scene.
///
/// Hosts call ToolkitManager::RunBeforeSceneLoad() once, after the engine world exists and
/// before the first scene is loaded (the lunder app does so at start-up): it registers the
/// stored settings asset (the file given, or assets/ToolkitLibrarySettings.json) and runs Load().
#pragma once
#include <optional>
#include <string>
#include "platform/NativeBridge.h"

namespace Ostrel::ToolkitLibrary::Runtime::Core {

/// The toolkit's persistent manager object; a host makes it with RunBeforeSceneLoad.
class ToolkitManager : public platform::PrivateSingletonBehaviour<ToolkitManager> {
 public:
  /// Creates the manager's object (named "ToolkitManager", kept across scene changes).
  static void Load();
  /// Registers the settings asset from `settingsFile` (default: the shipped asset, when it
  /// exists), then Load(). False when a settings file was named but could not be used.
  static bool RunBeforeSceneLoad(const std::optional<std::string>& settingsFile = std::nullopt);
};

}  // namespace Ostrel::ToolkitLibrary::Runtime::Core
