// ApplicationSettings: the application's identity towards the toolkit's web services (its
// API key) and the stores, and the usage texts shown before device capabilities are used.
#pragma once
#include <optional>
#include <string>
#include <tuple>
#include "ostrel/json/ToolkitJson.h"
#include "ostrel/setup/NativeFeatureUsageSettings.h"

namespace Ostrel::ToolkitLibrary {

class ApplicationSettings {
 public:
  class AndroidSettings {
   public:
    static constexpr const char* kStoreIdentifierHint = "The string that identifies your app in Google Play Store.";
    static constexpr const char* kAmazonStoreIdentifierHint = "The string that identifies your app in Amazon Store.";
    const std::string& StoreIdentifier() const { return _storeIdentifier; }
    const std::string& AmazonStoreIdentifier() const { return _amazonStoreIdentifier; }
    static constexpr auto Fields() {
      return std::tuple{Field("_storeIdentifier", &AndroidSettings::_storeIdentifier),
                        Field("_amazonStoreIdentifier", &AndroidSettings::_amazonStoreIdentifier)};
    }

   private:
    std::string _storeIdentifier;
    std::string _amazonStoreIdentifier;
  };

  class iOSSettings {
   public:
    static constexpr const char* kStoreIdentifierHint = "Stores the identifier for the app";
    static constexpr const char* kBundleNameHint = "Override for the Bundle name if required";
    static constexpr const char* kTVOSIdentifierHint = "Stores the identifier for the tvOS";
    const std::string& StoreIdentifier() const { return _storeIdentifier; }
    const std::string& BundleName() const { return _bundleName; }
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

  // Each absent argument is replaced by a new default record.
  explicit ApplicationSettings(std::optional<AndroidSettings> androidSettings = std::nullopt,
                               std::optional<iOSSettings> iOSSettings = std::nullopt,
                               std::optional<NativeFeatureUsageSettings> usagePermissionSettings = std::nullopt)
      : _androidSettings(androidSettings.value_or(AndroidSettings{})),
        _iOSSettings(iOSSettings.value_or(ApplicationSettings::iOSSettings{})),
        _usagePermissionSettings(usagePermissionSettings.value_or(NativeFeatureUsageSettings{})) {}

  // Identifies the application to the reporting and initialiser services ("api_key");
  // reports are not sent while it is absent or empty.
  const std::optional<std::string>& ApiKey() const { return _apiKey; }
  const AndroidSettings& Android() const { return _androidSettings; }
  const iOSSettings& IOS() const { return _iOSSettings; }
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
