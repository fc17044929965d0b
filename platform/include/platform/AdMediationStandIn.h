// The desktop stand-in for the ad-mediation SDK: real windows (engine UI canvases) with a
// countdown instead of network advertisements, and outcomes forced from the command line.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include "platform/AdMediation.h"

namespace platform {

// What every request and show does (--ads fill|no-fill|show-fails).
enum class AdFill { Fill, NoFill, ShowFails };
std::optional<AdFill> ParseAdFill(std::string_view text);  // nullopt for anything else
std::string_view AdFillName(AdFill fill);

struct AdMediationStandInOptions {
  AdFill fill = AdFill::Fill;
  // --ads-autoclose: each window closes itself when its countdown ends (for the bot).
  bool autoClose = false;
  // Seconds (unscaled engine time) a rewarded advertisement must stay open to pay out.
  float rewardedSeconds = 5.f;
  // Seconds before an interstitial may be closed.
  float interstitialSeconds = 3.f;
};

// Window and button names, so scripts and tests can find them:
//   canvas "Advertisement"   rewarded and interstitial windows; close button "CloseAd_OnClick"
//                            (for an interstitial, interactable only once its 3 s have passed)
//   canvas "Banner"          the banner strip, top or bottom; no buttons
//   canvas "Offerwall"       the offer wall; close button "CloseOfferwall_OnClick"
//   canvas "TestSuite"       the configured ad units and their readiness;
//                            close button "CloseTestSuite_OnClick"
std::shared_ptr<AdMediation> MakeAdMediationStandIn(const AdMediationStandInOptions& options);

// Installs a fresh stand-in as the process's mediation SDK.
void InstallAdMediationStandIn(const AdMediationStandInOptions& options);

}  // namespace platform
