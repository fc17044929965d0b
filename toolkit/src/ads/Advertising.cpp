// Advertising: consent at start-up, configuration of the mediation SDK once consent is
// settled, the four ad formats, interstitial pacing and the rewarded callback.
#include "ostrel/ads/Advertising.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/Debug.h"
#include "engine/Trace.h"
#include "ostrel/debugger/OTDebug.h"
#include "ostrel/setup/ToolkitLibrarySettings.h"
#include "ostrel/utilities/Utilities.h"
#include "platform/NativeBridge.h"

namespace Ostrel::ToolkitLibrary {

// ============================================================================================
// Class-level state
// ============================================================================================

engine::Event<> Advertising::AdAudioStarting;
engine::Event<> Advertising::AdAudioEnded;

// Set at the end of ConfigureMediation and read by the ad operations to decide whether set-up
// still has to run.
bool Advertising::_initialised = false;
bool Advertising::_bannerShowing = false;
bool Advertising::_rewardPaidOut = false;
bool Advertising::_adsRemoved = false;
// Unix seconds from which the interstitial interval counts. It may lie in the future after
// DelayFirstInterstitial; 0 lets the first interstitial through at once for ordinary intervals.
std::int32_t Advertising::_lastAd = 0;
std::optional<std::string> Advertising::_userId;
bool Advertising::_consentReceived = false;
bool Advertising::_optIn = false;
bool Advertising::_offerwallActivated = false;
std::function<void(bool)> Advertising::_videoCallback;
int Advertising::_formLoadFailures = 0;
// Identifies the current round of consent questions. A waiting reload carries the number it was
// scheduled with and does nothing once this has moved on.
std::uint64_t Advertising::_formReloadGeneration = 0;

namespace {

// Read afresh on every use: the initialiser may change AdTime, tests may swap the settings.
AdvertisingSettings& Settings() { return ToolkitLibrarySettings::Instance()->AdvertisingSettings(); }

// An unset identifier reaches the SDK as an empty string rather than stopping the call.
std::string Text(const std::optional<std::string>& s) { return s.value_or(std::string()); }

std::int32_t Now() { return Utilities::UnixTimestampUTC(); }

// now + AdTime back to int32, truncated toward zero. Saturates instead of overflowing when a
// misconfigured interval would leave the int32 range; NaN leaves the mark at `now`.
std::int32_t PacingMark(std::int32_t now, float adTime) {
  // Added in double because a float near 1,700,000,000 moves in steps of 128 seconds, which would
  // swallow a short interval. For example, 1000 plus 30.9 gives 1030.9 and returns 1030.
  double mark = static_cast<double>(now) + static_cast<double>(adTime);
  if (std::isnan(mark)) return now;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  // Both limits are tested before the cast, since converting an out-of-range double to int32 is
  // undefined. Infinite intervals end here too.
  if (mark <= lo) return std::numeric_limits<std::int32_t>::min();
  if (mark >= hi) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(mark));
}

// Writes "op" first and then the fields in the order given. A field itself called "op" would
// replace the operation's name.
void TraceAd(std::string_view op, nlohmann::ordered_json fields = nlohmann::ordered_json::object()) {
  if (!engine::Trace::Enabled()) return;
  nlohmann::ordered_json line = {{"op", op}};
  for (auto& [k, v] : fields.items()) line[k] = v;
  engine::Trace::Emit("ad", line);
}

// An absent placement is traced as JSON null, which keeps it apart from an empty identifier.
nlohmann::ordered_json Placement(const platform::PlacementId& id) {
  return id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json(nullptr);
}

// The listener operations serve interstitial and rewarded shows alike, so this decides which
// outcomes may reach the rewarded callback. An absent identifier on either side never matches, and
// nothing matches while rewarded ads are switched off.
bool IsRewardedPlacement(const platform::PlacementId& placementId) {
  if (!placementId || !Settings().UsesRewarded()) return false;
  const std::optional<std::string> rewarded = Settings().RewardedPlacementId();
  return rewarded && *rewarded == *placementId;
}

// The audio events go to the application's handlers; one that fails is logged and goes no
// further, so the show's outcome still reaches its caller and the other handlers still run.
void Notify(const engine::Event<>& audioEvent) { audioEvent.RaiseEach(engine::LogCaught); }

// Offer-wall handlers: each one shared object, made on first use, so that every
// subscription adds the same handler again.
std::function<void()>& OfferwallShownHandler() {
  static std::function<void()> h = [] {
    TraceAd("shown", {{"format", "offerwall"}});
    Notify(Advertising::AdAudioStarting);
  };
  return h;
}
std::function<void()>& OfferwallClosedHandler() {
  static std::function<void()> h = [] {
    TraceAd("hidden", {{"format", "offerwall"}});
    Notify(Advertising::AdAudioEnded);
  };
  return h;
}
std::function<void(const std::string&)>& OfferwallFailedHandler() {
  // A failed show raises the same ended event as a closed one, so that an application that muted
  // its sound gets the signal to restore it.
  static std::function<void(const std::string&)> h = [](const std::string& error) {
    TraceAd("failed", {{"format", "offerwall"}, {"message", error}});
    Notify(Advertising::AdAudioEnded);
  };
  return h;
}

}  // namespace

// ============================================================================================
// The instance
// ============================================================================================

Advertising* Advertising::Instance() { return GetSingleton(); }

void Advertising::OnDestroy() {
  // The SDK borrows this instance as its listener; it must not call into a freed one.
  if (_initialised) {
    auto& sdk = platform::AdMediationSdk();
    sdk.SetInterstitialListener(nullptr);
    sdk.SetRewardedListener(nullptr);
  }
}

// ============================================================================================
// Consent
// ============================================================================================

engine::Routine Advertising::Initialise(std::optional<std::string> userId) {
  // Once mediation is configured there is nothing left to ask. Otherwise this routine only settles
  // consent and keeps the user id; ConfigureMediation runs later, from the first ad operation that
  // finds _initialised false.
  if (_initialised) co_return;
  _userId = std::move(userId);
  // A new question makes earlier reload waits and their failure count moot.
  ++_formReloadGeneration;
  _formLoadFailures = 0;

  TraceAd("request");
  platform::ConsentRequestParameters request;
  request.tagForUnderAgeOfConsent = false;
  // The answer arrives in static callbacks, while this routine waits frame by frame for
  // _consentReceived. That flag is not cleared here, so a repeated call after an earlier answer
  // asks again but does not wait.
  platform::ConsentSdk().RequestConsentInfoUpdate(request, &Advertising::ConsentInfoUpdateCallback);

  while (!_consentReceived) co_await engine::NextFrame{};
}

// Three ways out: an error settles consent as refused, an available form leaves the decision to
// OnLoadConsentForm, and no form at all settles it as granted. The first and last release
// Initialise at once.
void Advertising::ConsentInfoUpdateCallback(const std::optional<platform::ConsentError>& error) {
  if (error) {
    OTDebug::LogError(error->message);
    TraceAd("failed", {{"step", "consent-update"}, {"message", error->message}});
    _consentReceived = true;
    _optIn = false;
    TraceAd("consent", {{"optIn", _optIn}});
    return;
  }
  if (platform::ConsentSdk().IsConsentFormAvailable()) {
    LoadForm();
    return;
  }
  _consentReceived = true;
  _optIn = true;
  TraceAd("consent", {{"optIn", _optIn}});
}

void Advertising::LoadForm() { platform::ConsentSdk().LoadConsentForm(&Advertising::OnLoadConsentForm); }

void Advertising::OnLoadConsentForm(std::shared_ptr<platform::ConsentForm> form,
                                    const std::optional<platform::ConsentError>& error) {
  if (error) {
    ScheduleFormReload(error->message);
    return;
  }
  // A successful load ends the run of failures, so a later failure starts again with the shortest
  // delay.
  _formLoadFailures = 0;
  auto& consent = platform::ConsentSdk();
  // Only a status of Required shows the form. Dismissal loads it again and comes back through
  // here, so a status that is still Required puts the form up once more.
  if (consent.GetConsentStatus() == platform::ConsentStatus::Required && form) {
    TraceAd("form-shown");
    // Whatever the dismissal reports, the reload reads the new status.
    form->Show([](const std::optional<platform::ConsentError>&) { LoadForm(); });
  }
  // Start-up goes on while the form is on screen; the reload after dismissal settles the
  // value again from the answer.
  _consentReceived = true;
  // Read again after Show instead of reusing the value tested above. While the form waits for an
  // answer the status is Required and _optIn is false; after dismissal, Obtained without a refusal
  // turns it true.
  const platform::ConsentStatus status = consent.GetConsentStatus();
  _optIn = status == platform::ConsentStatus::NotRequired ||
           (status == platform::ConsentStatus::Obtained && !consent.UserDeclined());
  TraceAd("consent", {{"optIn", _optIn}, {"status", static_cast<int>(status)}});
}

void Advertising::ScheduleFormReload(std::string reason) {
  TraceAd("failed", {{"step", "consent-form"}, {"message", reason}, {"try", _formLoadFailures + 1}});
  // Start-up waits for consent, and a form may take its time to load again: the question
  // settles now without personalisation. A reload that works later shows the form and
  // settles it again from the answer.
  if (!_consentReceived) {
    _consentReceived = true;
    _optIn = false;
    TraceAd("consent", {{"optIn", _optIn}});
  }
  // Instance() is asked for only while retries remain, because the wait needs a live object to run
  // its coroutine. No instance is handled like exhausted retries.
  Advertising* self = _formLoadFailures < kConsentFormRetries ? Instance() : nullptr;
  if (!self) {
    OTDebug::LogError("[Advertising] The consent form could not be loaded (" + reason + "); " +
                      std::to_string(_formLoadFailures) +
                      " reloads failed, so advertising goes on without personalisation consent.");
    // Cleared after the message has used the count, so a later load has its full set of retries
    // again.
    _formLoadFailures = 0;
    return;
  }
  // The delay doubles with each failure: counts 0, 1 and 2 give 1, 2 and 4 times the first delay.
  // The shift must use the count before it is raised, or the first wait would already be doubled.
  const float delay = kConsentFormFirstRetryDelay * static_cast<float>(1 << _formLoadFailures);
  ++_formLoadFailures;
  self->StartCoroutine(self->ReloadFormAfter(delay, _formReloadGeneration));
}

engine::Routine Advertising::ReloadFormAfter(float seconds, std::uint64_t generation) {
  // Unscaled: a paused game (time scale 0) must not hold the consent question.
  co_await engine::WaitForSecondsRealtime{seconds};
  // If a reload was scheduled under generation 3 and Initialise has since raised it to 4, the wait
  // ends without loading, so an old question cannot interfere with the new one.
  if (generation == _formReloadGeneration) LoadForm();
}

// ============================================================================================
// Mediation set-up
// ============================================================================================

void Advertising::ConfigureMediation() {
  // Callers need not check consent themselves: before it is settled this returns with _initialised
  // still false, and the next ad operation tries again.
  if (!_consentReceived || _initialised) return;
  auto& sdk = platform::AdMediationSdk();
  // Consent and user id go to the SDK before Configure and Start, so that it starts with both in
  // place. An empty user id counts as none.
  sdk.SetGdprConsent(_optIn);
  if (_userId && !_userId->empty()) sdk.SetUserId(*_userId);
  const std::string appKey = Text(Settings().AppKey());
  sdk.Configure(appKey);
  sdk.Start();
  TraceAd("configured", {{"optIn", _optIn}, {"appKey", appKey}});

  if (Settings().UsesInterstitials()) {
    // The listener is set before the request, so an answer that comes straight away finds it. The
    // same order holds for rewarded ads below.
    sdk.SetInterstitialListener(Instance());
    const std::string id = Text(Settings().InterstitialPlacementId());
    TraceAd("requested", {{"format", "interstitial"}, {"placement", id}});
    sdk.RequestInterstitial(id);
  }
  if (Settings().UsesRewarded()) {
    sdk.SetRewardedListener(Instance());
    const std::string id = Text(Settings().RewardedPlacementId());
    TraceAd("requested", {{"format", "rewarded"}, {"placement", id}});
    sdk.RequestRewarded(id);
  }
  ConfigureOfferwall();
  // Set last, so an exception on the way, such as missing settings, leaves it false and the next
  // ad operation repeats the whole set-up.
  _initialised = true;
}

void Advertising::ConfigureOfferwall() {
  // The offer wall needs a non-empty user id as well as its setting; without one nothing is
  // subscribed or started.
  if (!Settings().UsesOfferwall() || !_userId || _userId->empty()) return;
  auto& sdk = platform::AdMediationSdk();
  sdk.OfferwallShown.Add(OfferwallShownHandler());
  sdk.OfferwallClosed.Add(OfferwallClosedHandler());
  sdk.OfferwallShowFailed.Add(OfferwallFailedHandler());
  sdk.SetOfferwallUserId(*_userId);
  platform::OfferwallStartOptions options;
  options.disableAdvertisingId = false;
  sdk.StartOfferwall(Text(Settings().OfferwallId()), Text(Settings().OfferwallSecurityToken()), options);
  // Records that the start was requested, not that the SDK has reported the wall ready.
  // IsOfferwallAvailable answers from this flag.
  _offerwallActivated = true;
}

// ============================================================================================
// Banner
// ============================================================================================

void Advertising::ShowBanner(bool showAtTop) {
  if (_adsRemoved || !Settings().UsesBanners()) return;
  if (!_initialised) ConfigureMediation();
  // A second call while a banner is up is ignored, even with the other position. Moving a banner
  // takes HideBanner or DestroyBanner first, since those clear the flag.
  if (_bannerShowing) return;
  _bannerShowing = true;
  platform::BannerOptions options;
  options.position = showAtTop ? platform::BannerPosition::Top : platform::BannerPosition::Bottom;
  const std::string id = Text(Settings().BannerPlacementId());
  TraceAd("banner-show", {{"placement", id}, {"top", showAtTop}});
  platform::AdMediationSdk().ShowBanner(id, options);
}

void Advertising::HideBanner() {
  // Unlike ShowBanner, this does not look at _adsRemoved, so a banner can still be taken down
  // after ads were removed.
  if (!Settings().UsesBanners()) return;
  if (!_initialised) ConfigureMediation();
  _bannerShowing = false;
  const std::string id = Text(Settings().BannerPlacementId());
  TraceAd("banner-hide", {{"placement", id}});
  platform::AdMediationSdk().HideBanner(id);
}

void Advertising::DestroyBanner() {
  if (!Settings().UsesBanners()) return;
  if (!_initialised) ConfigureMediation();
  _bannerShowing = false;
  const std::string id = Text(Settings().BannerPlacementId());
  TraceAd("banner-destroy", {{"placement", id}});
  platform::AdMediationSdk().DestroyBanner(id);
}

void Advertising::RemoveAds() {
  // Blocks banners and interstitials from here on, while rewarded ads and the offer wall do not
  // consult it. The flag lives in memory only, so the application has to call this again after a
  // restart.
  _adsRemoved = true;
  DestroyBanner();
}

// ============================================================================================
// Interstitial
// ============================================================================================

bool Advertising::CanShowInterstitial() {
  if (_adsRemoved || !Settings().UsesInterstitials()) return false;
  // With AdTime 30 and the last ad at 1000, 1029 gives 999 and is refused, while 1030 gives 1000
  // and passes. Doubles keep the subtraction from overflowing; a NaN interval never passes.
  return static_cast<double>(Now()) - static_cast<double>(Settings().AdTime()) >= static_cast<double>(_lastAd);
}

// Puts the mark one interval ahead, and CanShowInterstitial adds its own on top. With AdTime 30 at
// time 1000 the mark is 1030, so the first interstitial is allowed from 1060.
void Advertising::DelayFirstInterstitial() { _lastAd = PacingMark(Now(), Settings().AdTime()); }

bool Advertising::InterstitialAvailable() {
  if (!_initialised) ConfigureMediation();
  // A failing SDK query or settings read counts as no ad available. Set-up stands outside the try,
  // so its exceptions still reach the caller.
  try {
    return platform::AdMediationSdk().IsInterstitialAvailable(Text(Settings().InterstitialPlacementId()));
  } catch (...) {
    return false;
  }
}

void Advertising::ShowInterstitial() {
  if (!_initialised) ConfigureMediation();
  if (!InterstitialAvailable() || !CanShowInterstitial()) return;
  Notify(AdAudioStarting);
  const std::string id = Text(Settings().InterstitialPlacementId());
  platform::AdMediationSdk().ShowInterstitial(id);
  // The interval runs from the request to show, not from the closing of the ad. If the show call
  // throws, the earlier mark stays.
  _lastAd = Now();
}

// ============================================================================================
// Rewarded
// ============================================================================================

bool Advertising::RewardedAvailable() {
  if (!_initialised) ConfigureMediation();
  try {
    return platform::AdMediationSdk().IsRewardedAvailable(Text(Settings().RewardedPlacementId()));
  } catch (...) {
    return false;
  }
}

void Advertising::ShowRewarded(std::function<void(bool)> callback, bool withReset) {
  if (!_initialised) ConfigureMediation();
  // When no ad can be shown the new callback is dropped without being called, and one stored
  // earlier stays. Callers that need an answer should ask RewardedAvailable first. Neither
  // _adsRemoved nor the interstitial interval is consulted.
  if (!Settings().UsesRewarded() || !RewardedAvailable()) return;
  _videoCallback = std::move(callback);
  // Callback and flag are prepared before the show, so an outcome reported from inside the SDK
  // call already finds them.
  _rewardPaidOut = false;
  platform::AdMediationSdk().ShowRewarded(Text(Settings().RewardedPlacementId()));
  // Restarts the interstitial interval, so that an interstitial does not follow directly on a
  // rewarded ad.
  if (withReset) _lastAd = Now();
}

// A show already under way then ends without telling the application its outcome; the audio events
// are still raised.
void Advertising::ClearAdCallback() { _videoCallback = nullptr; }

// ============================================================================================
// Offer wall, test suite, user id
// ============================================================================================

void Advertising::ShowOfferwall() { platform::AdMediationSdk().ShowOfferwall(); }

bool Advertising::IsOfferwallAvailable() {
  if (!Settings().UsesOfferwall()) return false;
  if (_offerwallActivated) return true;
  // A late attempt for when the offer wall is not yet started. It stays unavailable while no user
  // id has been given to Initialise.
  ConfigureOfferwall();
  return _offerwallActivated;
}

void Advertising::ShowTestSuite() { platform::AdMediationSdk().ShowTestSuite(); }

void Advertising::SetUserId(const std::string& userId) { platform::AdMediationSdk().SetUserId(userId); }

// ============================================================================================
// Listener operations
// ============================================================================================

void Advertising::OnShow(const platform::PlacementId& placementId, const platform::ImpressionData&) {
  TraceAd("shown", {{"placement", Placement(placementId)}});
  Notify(AdAudioStarting);
}

void Advertising::OnClick(const platform::PlacementId&) {}

void Advertising::OnHide(const platform::PlacementId& placementId) {
  TraceAd("hidden", {{"placement", Placement(placementId)}});
  Notify(AdAudioEnded);
}

void Advertising::OnShowFailure(const platform::PlacementId& placementId, const platform::ImpressionData&) {
  TraceAd("failed", {{"placement", Placement(placementId)}});
  Notify(AdAudioEnded);
  if (!IsRewardedPlacement(placementId)) return;
  // Marks the show as settled, so a completion reported after the failure does not call the
  // callback a second time.
  _rewardPaidOut = true;
  // A copy: the callback may start another show, which replaces the stored one.
  if (auto callback = _videoCallback) callback(false);
}

void Advertising::OnAvailable(const platform::PlacementId&) {}
void Advertising::OnUnavailable(const platform::PlacementId&) {}

void Advertising::OnCompletion(const platform::PlacementId& placementId, bool userRewarded) {
  TraceAd("completed", {{"placement", Placement(placementId)}, {"rewarded", userRewarded}});
  // Raised before the checks, so interstitials and repeated completions raise it too.
  Notify(AdAudioEnded);
  if (!IsRewardedPlacement(placementId)) return;
  if (_rewardPaidOut) return;
  // Must precede the callback: one that starts another rewarded show clears this flag, and setting
  // it afterwards would swallow that show's outcome.
  _rewardPaidOut = true;
  if (auto callback = _videoCallback) callback(userRewarded);
}

void Advertising::OnRequestStart(const platform::PlacementId&, const std::string&) {}
void Advertising::OnRequestStart(const platform::PlacementId&) {}

// ============================================================================================
// Test access
// ============================================================================================

void detail::AdvertisingTestAccess::Reset() {
  // Restores only the state held here; listeners and offer-wall handlers already given to the SDK
  // stay with it.
  Advertising::AdAudioStarting.Clear();
  Advertising::AdAudioEnded.Clear();
  Advertising::_initialised = false;
  Advertising::_bannerShowing = false;
  Advertising::_rewardPaidOut = false;
  Advertising::_adsRemoved = false;
  Advertising::_lastAd = 0;
  Advertising::_userId.reset();
  Advertising::_consentReceived = false;
  Advertising::_optIn = false;
  Advertising::_offerwallActivated = false;
  Advertising::_videoCallback = nullptr;
  Advertising::_formLoadFailures = 0;
  // Raised rather than zeroed, because a reload still waiting from before the reset could
  // otherwise match the number again.
  ++Advertising::_formReloadGeneration;
}
bool detail::AdvertisingTestAccess::ConsentReceived() { return Advertising::_consentReceived; }
bool detail::AdvertisingTestAccess::OptIn() { return Advertising::_optIn; }
bool detail::AdvertisingTestAccess::Initialised() { return Advertising::_initialised; }
std::int32_t detail::AdvertisingTestAccess::LastAd() { return Advertising::_lastAd; }

}  // namespace Ostrel::ToolkitLibrary
