/// \file
/// AdvertisingSettings: the ad formats the application uses, their placement identifiers
/// per platform, the interstitial interval, and which mediated networks the build includes.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include "ostrel/internal/FeatureType.h"
#include "ostrel/setup/SettingsPropertyGroup.h"

namespace Ostrel::ToolkitLibrary {

/// The "Advertising" group: the ad formats the application uses, their placements per
/// platform, the interstitial interval, and the mediated networks of the build.
class AdvertisingSettings : public SettingsPropertyGroup {
 public:
  /// The build define that switches advertising on; not read at run time.
  static constexpr const char* kDefineKey = "ENABLE_ADS";

  /// The ad formats and identifiers of one platform.
  class PlatformSettings {
   public:
    /// One ad format: whether the application uses it, and its placement in the SDK.
    class SupportedAdIdentifier {
     public:
      ///@{
      /// Unused and without a placement, or with these values.
      SupportedAdIdentifier() = default;
      SupportedAdIdentifier(bool isEnabled, std::optional<std::string> id) : _isEnabled(isEnabled), _id(std::move(id)) {}
      ///@}
      /// The application uses this format.
      bool IsEnabled() const { return _isEnabled; }
      /// The format's placement identifier in the mediation SDK.
      const std::optional<std::string>& Id() const { return _id; }
      static constexpr auto Fields() {
        return std::tuple{Field("_isEnabled", &SupportedAdIdentifier::_isEnabled), Field("_id", &SupportedAdIdentifier::_id)};
      }

     private:
      bool _isEnabled = false;
      std::optional<std::string> _id;
    };

    /// The offer wall: whether the application uses it, and what starting it needs.
    class OfferwallIdentifier {
     public:
      ///@{
      /// Unused and empty, or with these values.
      OfferwallIdentifier() = default;
      OfferwallIdentifier(bool isEnabled, std::optional<std::string> appId, std::optional<std::string> securityToken)
          : _isEnabled(isEnabled), _appId(std::move(appId)), _securityToken(std::move(securityToken)) {}
      ///@}
      /// The application uses the offer wall.
      bool IsEnabled() const { return _isEnabled; }
      /// The offer wall's application identifier.
      const std::optional<std::string>& AppId() const { return _appId; }
      /// The token the offer wall needs to start.
      const std::optional<std::string>& SecurityToken() const { return _securityToken; }
      static constexpr auto Fields() {
        return std::tuple{Field("_isEnabled", &OfferwallIdentifier::_isEnabled),
                          Field("_appId", &OfferwallIdentifier::_appId),
                          Field("_securityToken", &OfferwallIdentifier::_securityToken)};
      }

     private:
      bool _isEnabled = false;
      std::optional<std::string> _appId;
      std::optional<std::string> _securityToken;
    };

    /// No app key and every format unused.
    PlatformSettings() = default;

    /// The identifier the ad-mediation SDK is started with.
    const std::string& AppKey() const { return _appKey; }
    /// The application's Google advertising identifier; not read at run time.
    const std::string& GoogleAppIdentifier() const { return _googleAppIdentifier; }
    ///@{
    /// Rewarded advertisements, and their placement.
    const SupportedAdIdentifier& RewardAds() const { return _rewardAdIdentifier; }
    const std::optional<std::string>& RewardPlacementId() const { return _rewardAdIdentifier.Id(); }
    ///@}
    ///@{
    /// Banners, and their placement.
    const SupportedAdIdentifier& BannerAds() const { return _bannerAdIdentifier; }
    const std::optional<std::string>& BannerPlacementId() const { return _bannerAdIdentifier.Id(); }
    ///@}
    ///@{
    /// Interstitials, and their placement.
    const SupportedAdIdentifier& InterstitialAds() const { return _interstitialAdIdentifier; }
    const std::optional<std::string>& InterstitialPlacementId() const { return _interstitialAdIdentifier.Id(); }
    ///@}
    /// The offer wall.
    const OfferwallIdentifier& Offerwall() const { return _offerwallIdentifier; }

    static constexpr auto Fields() {
      return std::tuple{Field("_appKey", &PlatformSettings::_appKey),
                        Field("_googleAppIdentifier", &PlatformSettings::_googleAppIdentifier),
                        Field("_rewardAdIdentifier", &PlatformSettings::_rewardAdIdentifier),
                        Field("_bannerAdIdentifier", &PlatformSettings::_bannerAdIdentifier),
                        Field("_interstitialAdIdentifier", &PlatformSettings::_interstitialAdIdentifier),
                        Field("_offerwallIdentifier", &PlatformSettings::_offerwallIdentifier)};
    }

   private:
    std::string _appKey;
    std::string _googleAppIdentifier;
    SupportedAdIdentifier _rewardAdIdentifier;
    SupportedAdIdentifier _bannerAdIdentifier;
    SupportedAdIdentifier _interstitialAdIdentifier;
    OfferwallIdentifier _offerwallIdentifier;
  };

  /// A group with no formats, no networks and no interval.
  explicit AdvertisingSettings(bool isEnabled = true) : SettingsPropertyGroup(FeatureType::kAdvertising, isEnabled) {}

  ///@{
  /// Least number of seconds between two interstitials; the start-up configuration may
  /// overwrite it in memory.
  float AdTime() const { return _adTime; }
  void SetAdTime(float v) { _adTime = v; }
  ///@}

  ///@{
  /// The mediated networks the application's build includes; not read at run time.
  bool UsesAdColony() const { return _usesAdColony; }
  bool UsesAdmob() const { return _usesAdMob; }
  bool UsesAmazon() const { return _usesAmazon; }
  bool UsesAppLovin() const { return _usesAppLovin; }
  bool UsesChartboost() const { return _usesChartboost; }
  bool UsesHyprMX() const { return _usesHyprMX; }
  bool UsesInMobi() const { return _usesInMobi; }
  bool UsesIronSource() const { return _usesIronSource; }
  bool UsesMeta() const { return _usesMeta; }
  bool UsesMintegral() const { return _usesMintegral; }
  bool UsesMyTarget() const { return _usesMyTarget; }
  bool UsesOgury() const { return _usesOgury; }
  bool UsesPangle() const { return _usesPangle; }
  bool UsesTapjoy() const { return _usesTapjoy; }
  bool UsesQuarnAds() const { return _usesQuarnAds; }
  bool UsesVerve() const { return _usesVerve; }
  bool UsesLiftoff() const { return usesLiftoff; }
  ///@}

  ///@{
  /// The stored per-platform records; absent unless the stored settings carry them.
  const std::shared_ptr<PlatformSettings>& IosSettings() const { return _iosSettings; }
  const std::shared_ptr<PlatformSettings>& AndroidSettings() const { return _androidSettings; }
  ///@}

  ///@{
  /// Shortcuts through the running platform's record: the iOS record on iOS and tvOS, the
  /// Android record everywhere else (the desktop stand-ins are configured like Android).
  /// Without that record they read as an empty one: empty texts, absent ids, false.
  std::string AppKey() const { return Active().AppKey(); }
  std::string GoogleAdIdentifier() const { return Active().GoogleAppIdentifier(); }
  std::optional<std::string> BannerPlacementId() const { return Active().BannerAds().Id(); }
  std::optional<std::string> RewardedPlacementId() const { return Active().RewardAds().Id(); }
  std::optional<std::string> InterstitialPlacementId() const { return Active().InterstitialAds().Id(); }
  bool UsesBanners() const { return Active().BannerAds().IsEnabled(); }
  bool UsesRewarded() const { return Active().RewardAds().IsEnabled(); }
  bool UsesInterstitials() const { return Active().InterstitialAds().IsEnabled(); }
  bool UsesOfferwall() const { return Active().Offerwall().IsEnabled(); }
  std::optional<std::string> OfferwallId() const { return Active().Offerwall().AppId(); }
  std::optional<std::string> OfferwallSecurityToken() const { return Active().Offerwall().SecurityToken(); }
  ///@}

  static constexpr auto Fields() {
    using A = AdvertisingSettings;
    return std::tuple_cat(
        GroupFields(),
        std::tuple{Field("_adTime", &A::_adTime), Field("_usesAdColony", &A::_usesAdColony),
                   Field("_usesAdMob", &A::_usesAdMob), Field("_usesAmazon", &A::_usesAmazon),
                   Field("_usesAppLovin", &A::_usesAppLovin), Field("_usesChartboost", &A::_usesChartboost),
                   Field("_usesHyprMX", &A::_usesHyprMX), Field("_usesInMobi", &A::_usesInMobi),
                   Field("_usesIronSource", &A::_usesIronSource), Field("_usesMeta", &A::_usesMeta),
                   Field("_usesMintegral", &A::_usesMintegral), Field("_usesMyTarget", &A::_usesMyTarget),
                   Field("_usesOgury", &A::_usesOgury), Field("_usesPangle", &A::_usesPangle),
                   Field("_usesTapjoy", &A::_usesTapjoy), Field("_usesQuarnAds", &A::_usesQuarnAds),
                   Field("_usesVerve", &A::_usesVerve), Field("usesLiftoff", &A::usesLiftoff),
                   Field("_iosSettings", &A::_iosSettings), Field("_androidSettings", &A::_androidSettings)});
  }

 private:
  const PlatformSettings& Active() const;

  float _adTime = 0;
  bool _usesAdColony = false;
  bool _usesAdMob = false;
  bool _usesAmazon = false;
  bool _usesAppLovin = false;
  bool _usesChartboost = false;
  bool _usesHyprMX = false;
  bool _usesInMobi = false;
  bool _usesIronSource = false;
  bool _usesMeta = false;
  bool _usesMintegral = false;
  bool _usesMyTarget = false;
  bool _usesOgury = false;
  bool _usesPangle = false;
  bool _usesTapjoy = false;
  bool _usesQuarnAds = false;
  bool _usesVerve = false;
  bool usesLiftoff = false;
  std::shared_ptr<PlatformSettings> _iosSettings;
  std::shared_ptr<PlatformSettings> _androidSettings;
};

}  // namespace Ostrel::ToolkitLibrary
