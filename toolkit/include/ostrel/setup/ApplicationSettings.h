/// \file
/// ApplicationSettings: the application's identity towards the toolkit's web services (its
/// API key) and the stores, and the usage texts shown before device capabilities are used.
#pragma once
#include <optional>
#include <string>
#include <tuple>
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/setup/NativeFeatureUsageSettings.h"

namespace Ostrel::ToolkitLibrary {

/// The application's identity: its API key, store identifiers and usage descriptions.
class ApplicationSettings {
 public:
  /// The application's identifiers in the Android stores.
  class AndroidSettings {
   public:
    ///@{
    /// Editor hints of the two fields.
    static constexpr const char* kStoreIdentifierHint = "The string that identifies your app in Google Play Store.";
    static constexpr const char* kAmazonStoreIdentifierHint = "The string that identifies your app in Amazon Store.";
    ///@}
    /// The identifier in Google Play ("" when not set).
    const std::string& StoreIdentifier() const { return _storeIdentifier; }
    /// The identifier in the Amazon store ("" when not set).
    const std::string& AmazonStoreIdentifier() const { return _amazonStoreIdentifier; }
    static constexpr auto Fields() {
      return std::tuple{Field("_storeIdentifier", &AndroidSettings::_storeIdentifier),
                        Field("_amazonStoreIdentifier", &AndroidSettings::_amazonStoreIdentifier)};
    }

   private:
    std::string _storeIdentifier;
    std::string _amazonStoreIdentifier;
  };

  /// The application's identifiers on Apple's platforms.
  class iOSSettings {
   public:
    ///@{
    /// Editor hints of the three fields.
    static constexpr const char* kStoreIdentifierHint = "Stores the identifier for the app";
    static constexpr const char* kBundleNameHint = "Override for the Bundle name if required";
    static constexpr const char* kTVOSIdentifierHint = "Stores the identifier for the tvOS";
    ///@}
    /// The identifier in the App Store ("" when not set).
    const std::string& StoreIdentifier() const { return _storeIdentifier; }
    /// A bundle name to use instead of the application's.
    const std::string& BundleName() const { return _bundleName; }
    /// The identifier on tvOS.
    const std::string& TVOSIdentifier() const { return _tvOSIdentifier; }
    static constexpr auto Fields() {
      return std::tuple{Field("_storeIdentifier", &iOSSettings::_storeIdentifier),
                        Field("_bundleName", &iOSSettings::_bundleName),
                        Field("_tvOSIdentifier", &iOSSettings::_tvOSIdentifier)};
    }

   private:
    std::string _storeIdentifier;
    std::string _bundleName;
    std::string _tvOSIdentifier;
  };

  /// Each absent argument is replaced by a new default record.
  explicit ApplicationSettings(std::optional<AndroidSettings> androidSettings = std::nullopt,
                               std::optional<iOSSettings> iOSSettings = std::nullopt,
                               std::optional<NativeFeatureUsageSettings> usagePermissionSettings = std::nullopt)
      : _androidSettings(androidSettings.value_or(AndroidSettings{})),
        _iOSSettings(iOSSettings.value_or(ApplicationSettings::iOSSettings{})),
        _usagePermissionSettings(usagePermissionSettings.value_or(NativeFeatureUsageSettings{})) {}

  /// Identifies the application to the reporting and initialiser services ("api_key");
  /// reports are not sent while it is absent or empty.
  const std::optional<std::string>& ApiKey() const { return _apiKey; }
  /// The Android store identifiers.
  const AndroidSettings& Android() const { return _androidSettings; }
  /// The Apple store identifiers.
  const iOSSettings& IOS() const { return _iOSSettings; }
  /// The texts shown before a device capability is used.
  const NativeFeatureUsageSettings& UsagePermissionSettings() const { return _usagePermissionSettings; }

  static constexpr auto Fields() {
    return std::tuple{Field("_apiKey", &ApplicationSettings::_apiKey),
                      Field("_androidSettings", &ApplicationSettings::_androidSettings),
                      Field("_iOSSettings", &ApplicationSettings::_iOSSettings),
                      Field("_usagePermissionSettings", &ApplicationSettings::_usagePermissionSettings)};
  }

 private:
  std::optional<std::string> _apiKey;
  AndroidSettings _androidSettings;
  iOSSettings _iOSSettings;
  NativeFeatureUsageSettings _usagePermissionSettings;
};

}  // namespace Ostrel::ToolkitLibrary
