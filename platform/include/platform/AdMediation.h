// AdMediation: the seam to an ad-mediation SDK (interstitial, rewarded, banner, offer wall).
// A real SDK can fill it later; the desktop build installs a stand-in (AdMediationStandIn.h).
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include "engine/Event.h"

namespace platform {

// Absent when the SDK reports a notification without a placement.
using PlacementId = std::optional<std::string>;

// What the SDK says about an impression; passed through, never interpreted by callers.
struct ImpressionData {
  std::map<std::string, std::string> values;
};

// Notifications for full-screen formats. All arrive on the main thread.
class InterstitialListener {
 public:
  virtual ~InterstitialListener() = default;
  virtual void OnShow(const PlacementId& placementId, const ImpressionData& impression) = 0;
  virtual void OnClick(const PlacementId& placementId) = 0;
  virtual void OnHide(const PlacementId& placementId) = 0;
  virtual void OnShowFailure(const PlacementId& placementId, const ImpressionData& impression) = 0;
  virtual void OnAvailable(const PlacementId& placementId) = 0;
  virtual void OnUnavailable(const PlacementId& placementId) = 0;
  virtual void OnRequestStart(const PlacementId& placementId, const std::string& requestId) = 0;
};

class RewardedListener : public virtual InterstitialListener {
 public:
  // The user watched (or left) the advertisement; `userRewarded` says whether the reward was earned.
  virtual void OnCompletion(const PlacementId& placementId, bool userRewarded) = 0;
};

enum class BannerPosition { Top, Bottom };
struct BannerOptions {
  BannerPosition position = BannerPosition::Bottom;
};

struct OfferwallStartOptions {
  bool disableAdvertisingId = false;
};

// Every notification comes on the main thread. Listeners are borrowed: whoever registers
// one unregisters it (nullptr) before it goes away.
class AdMediation {
 public:
  virtual ~AdMediation() = default;

  // --- User information ----------------------------------------------------------------
  virtual void SetGdprConsent(bool consent) = 0;
  virtual void SetUserId(const std::string& userId) = 0;

  // --- Life cycle ------------------------------------------------------------------------
  virtual void Configure(const std::string& appKey) = 0;
  virtual void Start() = 0;

  // --- Interstitial ---------------------------------------------------------------------
  virtual void SetInterstitialListener(InterstitialListener* listener) = 0;
  virtual void RequestInterstitial(const std::string& placementId) = 0;
  // May throw (an SDK in a bad state); callers treat that as "not available".
  virtual bool IsInterstitialAvailable(const std::string& placementId) = 0;
  virtual void ShowInterstitial(const std::string& placementId) = 0;

  // --- Rewarded --------------------------------------------------------------------------
  virtual void SetRewardedListener(RewardedListener* listener) = 0;
  virtual void RequestRewarded(const std::string& placementId) = 0;
  virtual bool IsRewardedAvailable(const std::string& placementId) = 0;  // may throw
  virtual void ShowRewarded(const std::string& placementId) = 0;

  // --- Banner ----------------------------------------------------------------------------
  virtual void ShowBanner(const std::string& placementId, const BannerOptions& options) = 0;
  virtual void HideBanner(const std::string& placementId) = 0;
  virtual void DestroyBanner(const std::string& placementId) = 0;

  // --- Test suite ------------------------------------------------------------------------
  virtual void ShowTestSuite() = 0;

  // --- Offer wall ------------------------------------------------------------------------
  virtual void SetOfferwallUserId(const std::string& userId) = 0;
  virtual void StartOfferwall(const std::string& appId, const std::string& securityToken,
                              const OfferwallStartOptions& options) = 0;
  // No options and no placement: the SDK shows its default wall.
  virtual void ShowOfferwall() = 0;

  // Raised by the SDK on the main thread; anyone may subscribe from any thread.
  engine::Event<> OfferwallShown;
  engine::Event<> OfferwallClosed;
  engine::Event<const std::string&> OfferwallShowFailed;  // the SDK's error text
};

// The mediation SDK of this process. Until one is installed, the first call installs the
// desktop stand-in with its default options. Main thread only.
AdMediation& AdMediationSdk();
void InstallAdMediationSdk(std::shared_ptr<AdMediation> sdk);  // nullptr: back to the default

}  // namespace platform
