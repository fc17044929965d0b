// The desktop ad-mediation stand-in: advertisements are windows with a countdown, filled,
// unfilled or failing as the command line says; notifications come a frame later.
#include "platform/AdMediationStandIn.h"

#include <map>
#include <utility>

#include "engine/Debug.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "StandInHost.h"

namespace platform {

namespace {

constexpr std::string_view kFillNames[] = {"fill", "no-fill", "show-fails"};

enum class Format { Interstitial, Rewarded };
const char* FormatName(Format f) { return f == Format::Interstitial ? "Interstitial" : "Rewarded"; }

// Must be owned by a shared_ptr: the deferred callbacks get their pointer from weak_from_this,
// which is empty for an object held any other way, and then no notification would arrive.
class AdMediationStandIn final : public AdMediation, public std::enable_shared_from_this<AdMediationStandIn> {
 public:
  explicit AdMediationStandIn(AdMediationStandInOptions options) : options_(options) {}

  // --- User information ----------------------------------------------------------------
  void SetGdprConsent(bool consent) override { gdprConsent_ = consent; }
  void SetUserId(const std::string& userId) override { userId_ = userId; }

  // --- Life cycle ------------------------------------------------------------------------
  void Configure(const std::string& appKey) override { appKey_ = appKey; configured_ = true; }
  // Configure has to come first. Until Start succeeds, requests load nothing, shows fail and
  // banners are ignored.
  void Start() override {
    if (!configured_) {
      engine::Debug::LogWarning("[Ads stand-in] Start without Configure; not started.");
      return;
    }
    started_ = true;
  }

  // --- Interstitial / rewarded -----------------------------------------------------------
  void SetInterstitialListener(InterstitialListener* l) override { interstitialListener_ = l; }
  void SetRewardedListener(RewardedListener* l) override { rewardedListener_ = l; }
  void RequestInterstitial(const std::string& p) override { Request(Format::Interstitial, p); }
  void RequestRewarded(const std::string& p) override { Request(Format::Rewarded, p); }
  bool IsInterstitialAvailable(const std::string& p) override { return Ready(Format::Interstitial, p); }
  bool IsRewardedAvailable(const std::string& p) override { return Ready(Format::Rewarded, p); }
  void ShowInterstitial(const std::string& p) override { Show(Format::Interstitial, p); }
  void ShowRewarded(const std::string& p) override { Show(Format::Rewarded, p); }

  // --- Banner ----------------------------------------------------------------------------
  void ShowBanner(const std::string& placementId, const BannerOptions& options) override {
    if (!started_) {
      engine::Debug::LogWarning("[Ads stand-in] Banner asked for before the SDK was started; ignored.");
      return;
    }
    // A banner has no failure notification here, so both settings simply leave the screen without
    // one.
    if (options_.fill == AdFill::NoFill || options_.fill == AdFill::ShowFails) {
      engine::Debug::Log("[Ads stand-in] No banner to show (" + std::string(AdFillName(options_.fill)) + ").");
      return;
    }
    // A banner that was hidden is still open, so showing it again at the same position only makes
    // it visible. A change of position closes the old window and builds a new one.
    if (banner_ && banner_->Open() && bannerPosition_ == options.position) {
      banner_->SetVisible(true);
      return;
    }
    if (banner_) banner_->Close();
    bannerPosition_ = options.position;
    ads::WindowSpec layout;
    layout.name = "Banner";
    layout.placement = options.position == BannerPosition::Top ? ads::WindowPlacement::TopStrip
                                                              : ads::WindowPlacement::BottomStrip;
    layout.texts = {{"BannerText", "Advertisement: " + placementId}};
    banner_ = ads::OpenWindow(layout);
  }
  // There is one banner at a time, so the placement is not looked at. Hiding keeps the window for
  // the next ShowBanner, whereas DestroyBanner closes it and lets it go.
  void HideBanner(const std::string&) override {
    if (banner_ && banner_->Open()) banner_->SetVisible(false);
  }
  void DestroyBanner(const std::string&) override {
    if (banner_) banner_->Close();
    banner_.reset();
  }

  // --- Test suite ------------------------------------------------------------------------
  void ShowTestSuite() override {
    if (testSuite_ && testSuite_->Open()) return;
    ads::WindowSpec layout;
    layout.name = "TestSuite";
    layout.placement = ads::WindowPlacement::FullScreen;
    layout.texts.push_back({"TestSuiteTitle", "Ad units"});
    layout.texts.push_back({"TestSuiteApp", "App key: " + (appKey_.empty() ? std::string("(none)") : appKey_) +
                                              (started_ ? " (started)" : " (not started)")});
    int row = 0;
    // Rows follow the map's order: interstitials first, then rewarded units, each group sorted by
    // placement. The running number keeps the text names distinct, and the row count also tells
    // below whether the list is empty.
    for (const auto& [key, unit] : units_) {
      layout.texts.push_back({"TestSuiteUnit" + std::to_string(row++),
                            std::string(FormatName(key.first)) + " " + key.second + ": " +
                                (unit.ready ? "ready" : "not ready")});
    }
    if (offerwallStarted_) layout.texts.push_back({"TestSuiteUnit" + std::to_string(row++), "Offer wall " + offerwallAppId_ + ": ready"});
    if (row == 0) layout.texts.push_back({"TestSuiteUnit0", "No ad units requested yet."});
    std::weak_ptr<AdMediationStandIn> self = weak_from_this();
    layout.buttons = {{"CloseTestSuite_OnClick", "Close", [self] {
                       if (auto s = self.lock(); s && s->testSuite_) s->testSuite_->Close();
                     }, true}};
    testSuite_ = ads::OpenWindow(layout);
  }

  // --- Offer wall ------------------------------------------------------------------------
  void SetOfferwallUserId(const std::string& userId) override { offerwallUserId_ = userId; }
  void StartOfferwall(const std::string& appId, const std::string&, const OfferwallStartOptions&) override {
    offerwallAppId_ = appId;
    offerwallStarted_ = true;
  }
  void ShowOfferwall() override {
    auto& host = ads::StandInHost::Get();
    std::weak_ptr<AdMediationStandIn> self = weak_from_this();
    std::string failure;
    // The first reason that applies is the one reported. Any fill setting but Fill means there are
    // no offers.
    if (!offerwallStarted_) failure = "The offer wall has not been started.";
    else if (options_.fill != AdFill::Fill) failure = "No offers (" + std::string(AdFillName(options_.fill)) + ").";
    else if (offerwall_ && offerwall_->Open()) failure = "The offer wall is already on screen.";
    if (!failure.empty()) {
      // The failure is posted, not raised here, so the caller gets back from ShowOfferwall before
      // its handler runs, just as with OfferwallShown.
      host.Post([self, failure] { if (auto s = self.lock()) s->OfferwallShowFailed.Raise(failure); });
      return;
    }
    ads::WindowSpec layout;
    layout.name = "Offerwall";
    layout.placement = ads::WindowPlacement::FullScreen;
    layout.texts = {{"OfferwallTitle", "Offers"}, {"OfferwallBody", "Complete an offer to earn a reward.", 2}};
    layout.buttons = {{"CloseOfferwall_OnClick", "Close", [self] { if (auto s = self.lock()) s->CloseOfferwall(); }, true}};
    offerwall_ = ads::OpenWindow(layout);
    host.Post([self] { if (auto s = self.lock()) s->OfferwallShown.Raise(); });
  }

 private:
  struct Unit {
    bool ready = false;
  };
  using UnitKey = std::pair<Format, std::string>;

  // The ad on screen, one at a time (as on a phone).
  struct Showing {
    // Tells this ad from earlier ones: a countdown or button press carrying an old id is ignored.
    std::uint64_t id = 0;
    Format format = Format::Rewarded;
    std::string placement;
    // Set by the countdown when it runs out; for a rewarded ad this is what earns the reward.
    bool timeUp = false;
    std::unique_ptr<ads::StandInWindow> window;
  };

  float Seconds(Format f) const { return f == Format::Rewarded ? options_.rewardedSeconds : options_.interstitialSeconds; }

  void Request(Format f, const std::string& p) {
    Unit& unit = units_[{f, p}];
    const std::string requestId = std::to_string(++requestCount_);
    // With show-fails the unit still fills, so the listener hears OnAvailable and the failure
    // comes only at Show. Before Start nothing fills, yet the listener still gets OnRequestStart
    // followed by OnUnavailable.
    const bool filled = started_ && options_.fill != AdFill::NoFill;
    if (!started_) engine::Debug::LogWarning("[Ads stand-in] Request before the SDK was started; nothing loads.");
    // Loaded at once: a player who presses "watch" right after start-up gets the ad on the
    // first press, and the ad is there whenever the availability is asked.
    unit.ready = filled;
    // The callback runs later, so it takes copies of the placement, id and result instead of
    // references to this call's arguments.
    Notify(f, [p, requestId, filled](InterstitialListener& l) {
      l.OnRequestStart(p, requestId);
      if (filled) l.OnAvailable(p); else l.OnUnavailable(p);
    });
  }

  bool Ready(Format f, const std::string& p) const {
    // Uses find rather than operator[], so merely asking about a placement does not create a unit
    // that the test suite would then list.
    auto it = units_.find({f, p});
    return started_ && it != units_.end() && it->second.ready;
  }

  void Show(Format f, const std::string& p) {
    std::string failure;
    // The checks run in this order and the first that applies is logged. A failed show leaves the
    // unit's readiness as it was, so an ad refused because another is on screen can be shown later
    // without a new request.
    if (!started_) failure = "not started";
    else if (!Ready(f, p)) failure = "not ready";
    else if (options_.fill == AdFill::ShowFails) failure = "forced to fail";
    else if (showing_) failure = "another advertisement is on screen";
    if (!failure.empty()) {
      engine::Debug::Log("[Ads stand-in] " + std::string(FormatName(f)) + " " + p + " failed to show: " + failure + ".");
      Notify(f, [p](InterstitialListener& l) { l.OnShowFailure(p, ImpressionData{}); });
      return;
    }
    // Showing uses up the loaded ad: a second Show of this placement fails as not ready until
    // CloseAd has requested it again.
    units_[{f, p}].ready = false;
    auto show = std::make_unique<Showing>();
    show->id = ++showCount_;
    show->format = f;
    show->placement = p;

    std::weak_ptr<AdMediationStandIn> self = weak_from_this();
    // Copied out because show is moved into showing_ below, while the button and the countdown
    // still need the id.
    const std::uint64_t id = show->id;
    ads::WindowSpec layout;
    layout.name = "Advertisement";
    layout.placement = ads::WindowPlacement::FullScreen;
    layout.texts = {{"AdTitle", std::string(FormatName(f)) + " advertisement"},
                  {"AdCountdown", std::to_string(static_cast<int>(Seconds(f)))}};
    // A rewarded ad may be left early (without its reward); an interstitial only after its time.
    layout.buttons = {{"CloseAd_OnClick", "Close", [self, id] { if (auto s = self.lock()) s->CloseAd(id); },
                     f == Format::Rewarded}};
    show->window = ads::OpenWindow(layout);
    showing_ = std::move(show);

    ImpressionData impression;
    impression.values = {{"placement", p}, {"network", "desktop stand-in"}};
    Notify(f, [p, impression](InterstitialListener& l) { l.OnShow(p, impression); });
    ads::StandInHost::Get().StartCoroutine(Countdown(self, id, Seconds(f)));
  }

  // Whole seconds shown on the window; unscaled, because an advertisement's time does not
  // follow the game's time scale.
  static engine::Routine Countdown(std::weak_ptr<AdMediationStandIn> weak, std::uint64_t id, float seconds) {
    float left = seconds;
    while (left > 0) {
      // Waits one second at a time, with any fraction last: 2.5 seconds become waits of 1, 1 and
      // 0.5. The text rounds up what is left, so it reads 2 at 1.5 left, 1 at 0.5 and 0 at the
      // end.
      const float step = left >= 1.f ? 1.f : left;
      co_await engine::WaitForSecondsRealtime{step};
      left -= step;
      auto self = weak.lock();
      // The ad may have been closed, or another opened, during the wait; the id check keeps this
      // countdown from touching a later ad.
      if (!self || !self->showing_ || self->showing_->id != id) co_return;
      if (self->showing_->window) self->showing_->window->SetText("AdCountdown", std::to_string(static_cast<int>(left + 0.999f)));
    }
    // Checked again because the loop's pointer is out of scope, and with a duration of zero the
    // loop has not run at all.
    auto self = weak.lock();
    if (!self || !self->showing_ || self->showing_->id != id) co_return;
    // Must be set before CloseAd below, which reads it to decide the reward. For an interstitial,
    // this is also the point where the Close button becomes usable.
    self->showing_->timeUp = true;
    if (self->showing_->window) {
      self->showing_->window->SetText("AdCountdown", "0");
      self->showing_->window->SetInteractable("CloseAd_OnClick", true);
    }
    if (self->options_.autoClose) self->CloseAd(id);
  }

  void CloseAd(std::uint64_t id) {
    // A second press, or an automatic close after the player has already closed the ad, ends here,
    // so the outcome is reported once.
    if (!showing_ || showing_->id != id) return;
    // Emptying showing_ first means that no ad counts as on screen any more, so a repeated close
    // finds nothing and another ad can be shown.
    std::unique_ptr<Showing> show = std::move(showing_);
    if (show->window) show->window->Close();
    const std::string p = show->placement;
    if (show->format == Format::Rewarded) {
      const bool rewarded = show->timeUp;
      // A rewarded ad reports completion even when left early, with false, and always before
      // OnHide. The cast is needed because Notify hands every listener over as the
      // InterstitialListener base.
      Notify(Format::Rewarded, [p, rewarded](InterstitialListener& l) {
        if (auto* r = dynamic_cast<RewardedListener*>(&l)) r->OnCompletion(p, rewarded);
        l.OnHide(p);
      });
    } else {
      Notify(Format::Interstitial, [p](InterstitialListener& l) { l.OnHide(p); });
    }
    // Mediation SDKs load the next ad by themselves once one has been shown.
    Request(show->format, p);
  }

  void CloseOfferwall() {
    // The closed window stays in offerwall_, so this test makes a repeated close do nothing, and
    // ShowOfferwall can open a new window over it.
    if (!offerwall_ || !offerwall_->Open()) return;
    offerwall_->Close();
    std::weak_ptr<AdMediationStandIn> self = weak_from_this();
    ads::StandInHost::Get().Post([self] { if (auto s = self.lock()) s->OfferwallClosed.Raise(); });
  }

  // Delivers to the listener registered when the notification is delivered, not when it is
  // posted: one unregistered in between gets nothing.
  void Notify(Format f, std::function<void(InterstitialListener&)> deliver) {
    std::weak_ptr<AdMediationStandIn> self = weak_from_this();
    ads::StandInHost::Get().Post([self, f, deliver = std::move(deliver)] {
      auto s = self.lock();
      if (!s) return;
      // The cast gives both branches one pointer type. A null listener drops the notification.
      InterstitialListener* l = f == Format::Interstitial ? s->interstitialListener_
                                                          : static_cast<InterstitialListener*>(s->rewardedListener_);
      if (l) deliver(*l);
    });
  }

  AdMediationStandInOptions options_;
  bool gdprConsent_ = false;
  std::optional<std::string> userId_;
  std::string appKey_;
  bool configured_ = false;
  bool started_ = false;
  InterstitialListener* interstitialListener_ = nullptr;
  RewardedListener* rewardedListener_ = nullptr;
  // Keyed by format as well as placement, so one placement name can be ready as a rewarded ad and
  // not as an interstitial. Entries are added by requests and never removed.
  std::map<UnitKey, Unit> units_;
  std::uint64_t requestCount_ = 0;
  std::uint64_t showCount_ = 0;
  // Null when no advertisement is on screen; Show refuses a second one while it is set.
  std::unique_ptr<Showing> showing_;
  std::unique_ptr<ads::StandInWindow> banner_;
  // Where banner_ was last opened; it is compared only while that window is open.
  BannerPosition bannerPosition_ = BannerPosition::Bottom;
  std::unique_ptr<ads::StandInWindow> testSuite_;
  std::unique_ptr<ads::StandInWindow> offerwall_;
  std::string offerwallUserId_;
  std::string offerwallAppId_;
  bool offerwallStarted_ = false;
};

// A local static is built on first use, so installing works even during static initialisation
// elsewhere. Callers assign through the reference.
std::shared_ptr<AdMediation>& Installed() {
  static std::shared_ptr<AdMediation> sdk;
  return sdk;
}

}  // namespace

// The match is exact, case included. The index becomes the enum value directly, so "no-fill" gives
// value 1 and kFillNames must keep the order of AdFill. Unknown text gives nullopt.
std::optional<AdFill> ParseAdFill(std::string_view text) {
  for (std::size_t i = 0; i < std::size(kFillNames); ++i)
    if (text == kFillNames[i]) return static_cast<AdFill>(i);
  return std::nullopt;
}

// Indexes the same table without a range check, so the value must be one of the named settings.
std::string_view AdFillName(AdFill fill) { return kFillNames[static_cast<std::size_t>(fill)]; }

std::shared_ptr<AdMediation> MakeAdMediationStandIn(const AdMediationStandInOptions& options) {
  return std::make_shared<AdMediationStandIn>(options);
}

void InstallAdMediationStandIn(const AdMediationStandInOptions& options) {
  InstallAdMediationSdk(MakeAdMediationStandIn(options));
}

AdMediation& AdMediationSdk() {
  auto& sdk = Installed();
  if (!sdk) sdk = MakeAdMediationStandIn({});
  return *sdk;
}

void InstallAdMediationSdk(std::shared_ptr<AdMediation> sdk) { Installed() = std::move(sdk); }

}  // namespace platform
