/// \file
/// ToolkitLibrarySettings: the toolkit's one stored settings object, loaded by the name
/// "ToolkitLibrarySettings" from the application's resources and shared by every service.
///
/// The application (or ToolkitManager::RunBeforeSceneLoad) registers the stored asset, by
/// default assets/ToolkitLibrarySettings.json; Instance() then loads it on first use.
/// Tests and applications that build settings in code use SetSettings instead.
#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>
#include "ostrel/internal/FeatureType.h"
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/setup/AdvertisingSettings.h"
#include "ostrel/setup/ApplicationSettings.h"
#include "ostrel/setup/InitialiserSettings.h"
#include "ostrel/setup/ReportingSettings.h"
#include "ostrel/setup/UtilitySettings.h"
#include "platform/NativeBridge.h"

namespace Ostrel::ToolkitLibrary {

namespace detail { struct ToolkitSettingsTestAccess; }

/// The toolkit's one settings object: five groups read by every service, from one stored asset.
class ToolkitLibrarySettings : public platform::SettingsObject {
 public:
  /// The name the stored settings are registered and loaded by.
  static constexpr const char* DefaultSettingsAssetName = "ToolkitLibrarySettings";
  /// Where the asset sits in the package's resources folder ("Assets/Resources/...asset").
  static const std::string& DefaultSettingsAssetPath();

  ToolkitLibrarySettings() = default;
  /// Settings made in code from their five groups.
  ToolkitLibrarySettings(Ostrel::ToolkitLibrary::ApplicationSettings applicationSettings,
                         Ostrel::ToolkitLibrary::AdvertisingSettings advertisingSettings,
                         Ostrel::ToolkitLibrary::InitialiserSettings initialiserSettings,
                         Ostrel::ToolkitLibrary::ReportingSettings reportingSettings,
                         Ostrel::ToolkitLibrary::UtilitySettings utilitySettings)
      : _applicationSettings(std::move(applicationSettings)),
        _advertisingSettings(std::move(advertisingSettings)),
        _initialiserSettings(std::move(initialiserSettings)),
        _reportingSettings(std::move(reportingSettings)),
        _utilitySettings(std::move(utilitySettings)) {}

  // --- The shared instance -------------------------------------------------------------
  /// Loads the registered asset on first use. Throws platform::PluginNotConfiguredException
  /// ("Please configure Native plugin, before you start using it in your project.") on
  /// every call while no settings exist.
  static std::shared_ptr<ToolkitLibrarySettings> Instance();
  /// Makes `settings` the shared instance at once (not a copy). An absent argument throws
  /// platform::ArgumentNullException ("Arg settings is null.") and changes nothing.
  static void SetSettings(std::shared_ptr<ToolkitLibrarySettings> settings);

  // --- Package -------------------------------------------------------------------------
  /// The toolkit as a package of the native plug-in bridge, made once. For the toolkit's own use.
  static const platform::PackageDefinition& Package();
  static const std::string& PackageName();   ///< "com.ostrel.toolkitlibrary"
  static const std::string& DisplayName();   ///< "Toolkit Library"
  static const std::string& Version();       ///< "1.8.0"
  /// The toolkit's folder under the application's data folder.
  static std::string PersistentDataPath();

  // --- The stored asset ----------------------------------------------------------------
  ///@{
  /// Reads settings from JSON text or a file (keys are the stored field names). Throw
  /// JsonException on malformed text, engine::Exception when the file cannot be read.
  static std::shared_ptr<ToolkitLibrarySettings> LoadFromJson(std::string_view jsonText);
  static std::shared_ptr<ToolkitLibrarySettings> LoadFromFile(const std::string& path);
  ///@}
  /// The asset file applications ship: ToolkitLibrarySettings.json in the assets folder.
  static std::string DefaultAssetFile();
  /// Registers `settings` as the stored asset among the application's resources, under
  /// DefaultSettingsAssetName.
  static void RegisterAsset(std::shared_ptr<ToolkitLibrarySettings> settings);
  /// LoadFromFile + RegisterAsset. Returns false (and logs a warning saying why) when the
  /// file is missing or malformed; the shared instance then stays as it was.
  static bool RegisterAssetFromFile(const std::string& path);

  // --- Groups --------------------------------------------------------------------------
  ///@{
  /// The stored groups; the advertising, initialiser and reporting groups may be changed in
  /// memory (nothing is written back).
  const Ostrel::ToolkitLibrary::ApplicationSettings& ApplicationSettings() const { return _applicationSettings; }
  Ostrel::ToolkitLibrary::AdvertisingSettings& AdvertisingSettings() { return _advertisingSettings; }
  const Ostrel::ToolkitLibrary::AdvertisingSettings& AdvertisingSettings() const { return _advertisingSettings; }
  Ostrel::ToolkitLibrary::InitialiserSettings& InitialiserSettings() { return _initialiserSettings; }
  const Ostrel::ToolkitLibrary::InitialiserSettings& InitialiserSettings() const { return _initialiserSettings; }
  Ostrel::ToolkitLibrary::ReportingSettings& ReportingSettings() { return _reportingSettings; }
  const Ostrel::ToolkitLibrary::ReportingSettings& ReportingSettings() const { return _reportingSettings; }
  const Ostrel::ToolkitLibrary::UtilitySettings& UtilitySettings() const { return _utilitySettings; }
  ///@}

  // --- Features ------------------------------------------------------------------------
  /// Always "Advertising", "Reporting", "Utilities", in a new vector.
  std::vector<std::string> GetAvailableFeatureNames() const;
  /// Those of the three whose group is enabled, same order, in a new vector.
  std::vector<std::string> GetUsedFeatureNames() const;
  /// Exact, case-sensitive match against GetUsedFeatureNames(); false for an absent name.
  bool IsFeatureUsed(std::optional<std::string_view> featureName) const;

  static constexpr auto Fields() {
    using S = ToolkitLibrarySettings;
    return std::tuple{Field("_applicationSettings", &S::_applicationSettings),
                      Field("_advertisingSettings", &S::_advertisingSettings),
                      Field("_initialiserSettings", &S::_initialiserSettings),
                      Field("_reportingSettings", &S::_reportingSettings),
                      Field("_utilitySettings", &S::_utilitySettings)};
  }

 private:
  friend struct detail::ToolkitSettingsTestAccess;
  static std::shared_ptr<ToolkitLibrarySettings> GetSharedInstanceInternal(bool throwError);

  Ostrel::ToolkitLibrary::ApplicationSettings _applicationSettings;
  Ostrel::ToolkitLibrary::AdvertisingSettings _advertisingSettings;
  Ostrel::ToolkitLibrary::InitialiserSettings _initialiserSettings;
  Ostrel::ToolkitLibrary::ReportingSettings _reportingSettings;
  Ostrel::ToolkitLibrary::UtilitySettings _utilitySettings;

  /// Read from every thread that reports an error while the main thread may replace it:
  /// guarded, readers sharing the lock.
  static inline std::shared_mutex _sharedLock;
  static inline std::shared_ptr<ToolkitLibrarySettings> _sharedInstance;
};

namespace detail {
/// For test processes only.
struct ToolkitSettingsTestAccess {
  /// Forgets the shared instance, as at application start.
  static void Reset();
};
}  // namespace detail

}  // namespace Ostrel::ToolkitLibrary
