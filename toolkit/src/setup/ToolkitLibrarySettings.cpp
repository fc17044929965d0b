// ToolkitLibrarySettings: the shared instance, the package record, the stored asset and
// the feature-name questions.
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "engine/Debug.h"
#include "engine/InputFile.h"
#include "engine/Resources.h"

namespace Ostrel::ToolkitLibrary {

namespace {
// The bridge's name for the plug-in whose settings are missing.
constexpr const char* kPluginName = "Native";
}  // namespace

// The record is built on the first call; initialisation of a function-local static runs once even
// when several threads arrive together. The name, version and path accessors below all read this
// one object, so the references they hand out stay valid as long as it does.
const platform::PackageDefinition& ToolkitLibrarySettings::Package() {
  static const auto package = std::make_shared<const platform::PackageDefinition>(
      "com.ostrel.toolkitlibrary", "Toolkit Library", "1.8.0", "Assets/Plugins/Ostrel/ToolkitLibrary",
      "Assets/Resources", std::nullopt,
      std::vector<std::shared_ptr<const platform::PackageDefinition>>{platform::PackageDefinition::Core()});
  return *package;
}

const std::string& ToolkitLibrarySettings::DefaultSettingsAssetPath() {
  static const std::string path = Package().MutableResourcesPath() + "/" + DefaultSettingsAssetName + ".asset";
  return path;
}

const std::string& ToolkitLibrarySettings::PackageName() { return Package().Name(); }
const std::string& ToolkitLibrarySettings::DisplayName() { return Package().DisplayName(); }
const std::string& ToolkitLibrarySettings::Version() { return Package().Version(); }
std::string ToolkitLibrarySettings::PersistentDataPath() { return Package().GetPersistentDataPath(); }

// Returns the cached settings, or loads them from the registered asset when there are none or the
// cached object was destroyed. The usual case needs just the shared lock, so readers don't block
// one another. With throwError false, a missing asset gives a null result.
std::shared_ptr<ToolkitLibrarySettings> ToolkitLibrarySettings::GetSharedInstanceInternal(bool throwError) {
  {
    std::shared_lock lock(_sharedLock);
    if (_sharedInstance && !_sharedInstance->IsDestroyed()) return _sharedInstance;
  }
  // The shared lock had to be released by the block above: it can't be upgraded, and asking for
  // the exclusive lock while holding it would leave the thread waiting for itself.
  std::lock_guard lock(_sharedLock);
  // Another thread may have loaded or set the instance between the two locks, so the check is
  // repeated before loading.
  if (_sharedInstance && !_sharedInstance->IsDestroyed()) return _sharedInstance;
  auto loaded = engine::Resources::Load<ToolkitLibrarySettings>(DefaultSettingsAssetName);
  // Throwing here leaves _sharedInstance as it was, so a later call tries the load again.
  if (!loaded && throwError) throw platform::PluginNotConfiguredException(kPluginName);
  // A null may be stored here when throwError is false; it fails the checks above next time, so an
  // asset registered later is still found.
  _sharedInstance = loaded;
  return _sharedInstance;
}

// Never returns null: a missing asset raises PluginNotConfiguredException, which is why callers
// dereference the result directly.
std::shared_ptr<ToolkitLibrarySettings> ToolkitLibrarySettings::Instance() { return GetSharedInstanceInternal(true); }

// Replaces the cached instance without touching the registered asset. Code that still holds the
// earlier shared pointer keeps the earlier object.
void ToolkitLibrarySettings::SetSettings(std::shared_ptr<ToolkitLibrarySettings> settings) {
  platform::ArgumentCheck::IsNotNull(settings, "settings");
  std::lock_guard lock(_sharedLock);
  _sharedInstance = std::move(settings);
}

// A null result from the parser becomes a JsonException, so neither this method nor LoadFromFile
// hands null to its caller.
std::shared_ptr<ToolkitLibrarySettings> ToolkitLibrarySettings::LoadFromJson(std::string_view jsonText) {
  auto settings = ToolkitJson::FromJson<std::shared_ptr<ToolkitLibrarySettings>>(jsonText);
  if (!settings) throw JsonException("The settings text holds no settings object");
  return settings;
}

std::shared_ptr<ToolkitLibrarySettings> ToolkitLibrarySettings::LoadFromFile(const std::string& path) {
  std::string text, why;
  if (!engine::ReadInputFile(path, text, why))
    throw engine::Exception("IOException", "System.IO.IOException", "Cannot read settings file " + path + ": " + why);
  return LoadFromJson(text);
}

// Uses the same base name as DefaultSettingsAssetPath, but with .json and under the streaming
// assets folder.
std::string ToolkitLibrarySettings::DefaultAssetFile() {
  return engine::Application::streamingAssetsPath() + "/" + DefaultSettingsAssetName + ".json";
}

// Registers under the name that GetSharedInstanceInternal loads. An instance that is already
// cached stays in use until it is destroyed, replaced through SetSettings or reset.
void ToolkitLibrarySettings::RegisterAsset(std::shared_ptr<ToolkitLibrarySettings> settings) {
  platform::ArgumentCheck::IsNotNull(settings, "settings");
  engine::Resources::RegisterAsset<ToolkitLibrarySettings>(DefaultSettingsAssetName, std::move(settings));
}

// Turns an engine::Exception from reading, parsing or registering into a warning and false;
// exceptions of unrelated types pass through to the caller.
bool ToolkitLibrarySettings::RegisterAssetFromFile(const std::string& path) {
  try {
    RegisterAsset(LoadFromFile(path));
    return true;
  } catch (const engine::Exception& e) {
    engine::Debug::LogWarning("Toolkit settings not loaded from " + path + ": " + e.Message());
    return false;
  }
}

std::vector<std::string> ToolkitLibrarySettings::GetAvailableFeatureNames() const {
  return {FeatureType::kAdvertising, FeatureType::kReporting, FeatureType::kUtilities};
}

std::vector<std::string> ToolkitLibrarySettings::GetUsedFeatureNames() const {
  std::vector<std::string> used;
  if (_advertisingSettings.IsEnabled()) used.emplace_back(FeatureType::kAdvertising);
  if (_reportingSettings.IsEnabled()) used.emplace_back(FeatureType::kReporting);
  if (_utilitySettings.IsEnabled()) used.emplace_back(FeatureType::kUtilities);
  return used;
}

// The comparison is exact, so case matters. A missing name gives false, and so does a feature that
// is available but disabled.
bool ToolkitLibrarySettings::IsFeatureUsed(std::optional<std::string_view> featureName) const {
  if (!featureName) return false;
  for (const auto& name : GetUsedFeatureNames())
    if (name == *featureName) return true;
  return false;
}

// Drops the cached instance under the exclusive lock, so the next access loads from the asset
// again.
void detail::ToolkitSettingsTestAccess::Reset() {
  std::lock_guard lock(ToolkitLibrarySettings::_sharedLock);
  ToolkitLibrarySettings::_sharedInstance.reset();
}

}  // namespace Ostrel::ToolkitLibrary
