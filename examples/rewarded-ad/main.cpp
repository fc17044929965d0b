// A rewarded advertisement with the Ostrel toolkit, on the desktop stand-ins for the consent
// and ad-mediation SDKs: ask for consent, show the advertisement, and handle each outcome.
//
//   rewarded-ad [--ads fill|no-fill|show-fails] [--watch SECONDS] [--consent yes|no]
//               [--settings FILE] [--data-dir DIR]
//
// The stand-ins draw real windows (engine UI canvases). Here nobody looks at them, so the
// program answers the consent dialog itself and closes the advertisement after --watch
// seconds (a rewarded one pays after 5). Prints what the player would be told.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "ostrel/ToolkitManager.h"
#include "ostrel/ads/Advertising.h"
#include "platform/AdMediationStandIn.h"
#include "platform/ConsentStandIn.h"

using Ostrel::ToolkitLibrary::Advertising;

namespace {

const char* Arg(int argc, char** argv, const char* name, const char* fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  return fallback;
}

engine::Routine AskForConsent(bool* settled) {
  co_await Advertising::Initialise("");  // ends once the consent question is settled
  *settled = true;
}

// What became of one offer of a rewarded advertisement.
enum class Outcome { Pending, Rewarded, NotRewarded, NothingToShow };

struct Game {
  engine::World& world;
  void Frames(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) world.Step(1.f / 60.f);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const auto fill = platform::ParseAdFill(Arg(argc, argv, "--ads", "fill"));
  const double watch = std::stod(Arg(argc, argv, "--watch", "6"));
  const bool consent = std::string(Arg(argc, argv, "--consent", "yes")) == "yes";
  const std::string settingsFile = Arg(argc, argv, "--settings", "rewarded-ad.settings.json");
  const std::string dataDir = Arg(argc, argv, "--data-dir", "example-data");
  if (!fill) {
    std::fputs("--ads takes fill, no-fill or show-fails\n", stderr);
    return 2;
  }

  engine::World world;
  world.MakeCurrent();
  Game game{world};
  std::filesystem::create_directories(dataDir);

  // The desktop stand-ins take the place of the two SDKs; install them before Initialise.
  platform::InstallConsentStandIn({platform::ConsentMode::Required, dataDir});
  platform::InstallAdMediationStandIn({.fill = *fill});
  if (!Ostrel::ToolkitLibrary::Runtime::Core::ToolkitManager::RunBeforeSceneLoad(settingsFile)) return 2;

  // An advertisement takes over the sound: pause the game's own while it runs. Either
  // event may come more than once for one advertisement.
  Advertising::AdAudioStarting.Add([] { std::puts("sound paused for the advertisement"); });
  Advertising::AdAudioEnded.Add([] { std::puts("sound back"); });

  // Consent first. Start-up goes on while the dialog is up; the answer counts from when
  // the player gives it.
  bool settled = false;
  engine::Component* startUp = world.CreateGameObject("StartUp")->AddComponent<engine::Component>();
  startUp->StartCoroutine(AskForConsent(&settled));
  game.Frames(0.5);
  if (!settled) return 1;
  std::string error;
  if (world.Find("Consent") && !engine::UI::ClickByName(consent ? "Consent_OnClick" : "NoConsent_OnClick", &error)) {
    std::fprintf(stderr, "no consent dialog to answer: %s\n", error.c_str());
    return 1;
  }
  game.Frames(0.5);

  // The player asks for a reward. Offer the advertisement only when one is ready: when
  // none is, ShowRewarded does nothing and its callback never comes.
  Outcome outcome = Outcome::Pending;
  for (int tries = 0; tries < 60 && !Advertising::RewardedAvailable(); ++tries) game.Frames(0.05);
  if (!Advertising::RewardedAvailable()) {
    outcome = Outcome::NothingToShow;
  } else {
    Advertising::ShowRewarded([&outcome](bool rewarded) { outcome = rewarded ? Outcome::Rewarded : Outcome::NotRewarded; },
                              false);
    // The player watches, then closes the advertisement (a failed show has no window).
    game.Frames(watch);
    if (outcome == Outcome::Pending && !engine::UI::ClickByName("CloseAd_OnClick", &error)) {
      std::fprintf(stderr, "no advertisement to close: %s\n", error.c_str());
      return 1;
    }
    game.Frames(0.5);
  }

  switch (outcome) {
    case Outcome::Rewarded: std::puts("rewarded: the player gets 10 credits"); break;
    case Outcome::NotRewarded: std::puts("not rewarded: closed early or could not be shown; nothing paid"); break;
    case Outcome::NothingToShow: std::puts("no advertisement ready: the offer is not shown"); break;
    case Outcome::Pending: std::puts("no answer from the advertisement"); return 1;
  }
  return 0;
}
