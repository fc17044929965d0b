/// \file
/// Advertising: the toolkit's one entry point for advertisements. It settles the user's
/// consent at start-up, then configures the mediation SDK and offers four ad formats.
///
///   co_await Advertising::Initialise("");                 // waits until consent is settled
///   Advertising::AdAudioStarting.Add([] { PauseAll(); });  // any thread
///   Advertising::ShowRewarded([](bool rewarded) { ... }, false);
///
/// Every operation and all state are class-level and belong to the main thread; only the
/// two audio events may be subscribed to from any thread. The one instance of the class is
/// a hidden, persistent component that receives the mediation SDK's notifications.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "engine/Event.h"
#include "engine/Routine.h"
#include "platform/AdMediation.h"
#include "platform/Consent.h"
#include "platform/NativeBridgeSingleton.h"

namespace Ostrel::ToolkitLibrary {

namespace detail { struct AdvertisingTestAccess; }

/// Rewarded advertisements, interstitials, banners and an offer wall behind one consent
/// question. All static; main thread only, except subscribing to the two audio events.
class Advertising final : public platform::PrivateSingletonBehaviour<Advertising>,
                          public platform::RewardedListener {
 public:
  ///@{
  /// Raised when an advertisement starts to take over screen and sound, and when it has
  /// ended or failed to show. Handlers must tolerate repeats: one show raises either twice.
  static engine::Event<> AdAudioStarting;
  static engine::Event<> AdAudioEnded;
  ///@}

  /// Asks for consent; the routine ends once consent is settled (at once when the mediation
  /// SDK is already configured). Run it and wait on it: co_await or StartCoroutine.
  static engine::Routine Initialise(std::optional<std::string> userId);

  /// Banners and interstitials off until the process ends; destroys the banner.
  static void RemoveAds();

  /// Shows the banner at the top or the bottom of the screen (once until hidden); nothing
  /// after RemoveAds or when banners are off in the settings.
  static void ShowBanner(bool showAtTop);
  /// Hides the banner.
  static void HideBanner();
  /// Destroys the banner.
  static void DestroyBanner();

  /// Moves the pacing mark so the next interstitial waits (twice the interval from now).
  static void DelayFirstInterstitial();
  /// The mediation SDK has an interstitial ready (false when it cannot say).
  static bool InterstitialAvailable();
  /// The settings and the pacing allow an interstitial now.
  static bool CanShowInterstitial();
  /// Shows an interstitial when one is ready and allowed, and restarts the pacing.
  static void ShowInterstitial();

  /// The mediation SDK has a rewarded advertisement ready (false when it cannot say).
  static bool RewardedAvailable();
  /// `callback` later gets whether the reward was earned, once per show. When nothing can
  /// be shown the callback is neither stored nor called.
  static void ShowRewarded(std::function<void(bool)> callback, bool withReset);
  /// Forgets the callback of the last rewarded show.
  static void ClearAdCallback();

  /// Opens the offer wall.
  static void ShowOfferwall();
  /// The offer wall is enabled and started (started now when it can be).
  static bool IsOfferwallAvailable();

  /// Opens the mediation SDK's test suite.
  static void ShowTestSuite();
  /// Passed to the mediation SDK at once; the offer wall keeps the id given to Initialise.
  static void SetUserId(const std::string& userId);

  // --- Listener operations (called by the mediation SDK on the main thread) -------------
  ///@{
  /// Listener operations, called by the mediation SDK on the main thread: showing raises
  /// AdAudioStarting, hiding, failing and completing AdAudioEnded; a completion or failure of
  /// the rewarded placement answers the rewarded callback once.
  void OnShow(const platform::PlacementId& placementId, const platform::ImpressionData& impression) override;
  void OnClick(const platform::PlacementId& placementId) override;
  void OnHide(const platform::PlacementId& placementId) override;
  void OnShowFailure(const platform::PlacementId& placementId, const platform::ImpressionData& impression) override;
  void OnAvailable(const platform::PlacementId& placementId) override;
  void OnUnavailable(const platform::PlacementId& placementId) override;
  void OnCompletion(const platform::PlacementId& placementId, bool userRewarded) override;
  void OnRequestStart(const platform::PlacementId& placementId, const std::string& requestId) override;
  void OnRequestStart(const platform::PlacementId& placementId);
  ///@}

  ///@{
  /// How often a consent form that failed to load is asked for again, and the first pause
  /// (doubled after each failure) before asking.
  static constexpr int kConsentFormRetries = 4;  ///< five loads in all
  static constexpr float kConsentFormFirstRetryDelay = 1.f;
  ///@}

  /// The one instance, made by the class itself on first need.
  Advertising() = default;

 protected:
  /// Takes the instance off the mediation SDK's listeners when its object goes.
  void OnDestroy() override;

 private:
  friend struct detail::AdvertisingTestAccess;

  static void ConsentInfoUpdateCallback(const std::optional<platform::ConsentError>& error);
  static void LoadForm();
  static void OnLoadConsentForm(std::shared_ptr<platform::ConsentForm> form,
                                const std::optional<platform::ConsentError>& error);
  static void ConfigureMediation();
  static void ConfigureOfferwall();
  static Advertising* Instance();
  static void ScheduleFormReload(std::string reason);
  engine::Routine ReloadFormAfter(float seconds, std::uint64_t generation);

  /// Class-level state; nothing of it is stored between runs.
  static bool _initialised;
  static bool _bannerShowing;
  static bool _rewardPaidOut;
  static bool _adsRemoved;
  static std::int32_t _lastAd;
  static std::optional<std::string> _userId;
  static bool _consentReceived;
  static bool _optIn;
  static bool _offerwallActivated;
  static std::function<void(bool)> _videoCallback;
  /// Consent form reloads after failures since the last successful load.
  static int _formLoadFailures;
  /// Bumped to cancel reloads scheduled by an earlier consent question.
  static std::uint64_t _formReloadGeneration;
};

namespace detail {
/// For test processes only: forgets all class-level state and the instance, as a new
/// process would start.
struct AdvertisingTestAccess {
  static void Reset();
  static bool ConsentReceived();
  static bool OptIn();
  static bool Initialised();
  static std::int32_t LastAd();
};
}  // namespace detail

}  // namespace Ostrel::ToolkitLibrary
