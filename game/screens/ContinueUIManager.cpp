// ContinueUIManager: the countdown, the pay path and the advertisement path of the offer
// after a crash. The countdown is a value tween on the screen's own object, so stopping it
// is cancelling that object's tweens.
#include "game/screens/ContinueUIManager.h"
#include <string>
#include "engine/Tween.h"
#include "engine/World.h"
#include "ostrel/ads/Advertising.h"
#include "game/general/AudioCues.h"
#include "game/general/CreditWallet.h"
#include "platform/Localisation.h"
#include "game/run/GameManager.h"
#include "game/screens/ShopUIManager.h"
#include "game/screens/uiManager.h"

namespace VantorGames {

using engine::Ref;

namespace {
// An unset reference is skipped, so a layout may leave out any of these parts.
void SetShown(const Ref<engine::GameObject>& obj, bool on) {
  if (obj) obj->SetActive(on);
}
engine::Color GlowColour() {
  GameManager* gm = GameManager::Instance();
  return gm ? gm->glowCol : engine::Color::white();
}
}  // namespace

// Puts every holder into a known state, fills the texts and starts the countdown. The
// advertisement offer and the credit balance exclude each other: `withAds` shows the first and
// hides the second.
void ContinueUIManager::Show(std::int32_t continueCost, bool withAds) {
  SetShown(BackerButton, false);
  SetShown(BackerContinueButton, false);
  SetShown(AdObj, withAds);
  SetShown(ContinueHolder, true);
  SetShown(PostAdHolder, false);

  // Kept because BuyRetry_OnClick charges this amount later, so the price paid is the price shown.
  _continueCost = continueCost;
  if (ContinueCostText) ContinueCostText->SetText(platform::Localisation::Format("FormattedCredits", continueCost));
  if (ContinueWindow) ContinueWindow->color = GlowColour();
  if (CreditsRemaining)
    CreditsRemaining->SetText(
        platform::Localisation::Format("CreditsRemaining", CreditWallet::GetCurrency(CreditWallet::kCredits)));
  SetShown(CreditsRemainingObj, !withAds);

  AudioCues::PlayMusic("FutureWorld_Loading_Loop", 1);
  // Has to be set before the first step, since ContinueCountDown ends the offer at once when it
  // finds zero.
  _countdown = 3;
  ContinueCountDown();
}

// Shows one number and lets the end of its one-second tween call the method again. From 3, the
// calls show 3, 2 and 1; the fourth finds 0, settles the high score and closes the screen.
void ContinueUIManager::ContinueCountDown() {
  if (_countdown <= 0) {
    if (GameManager* gm = GameManager::Instance()) gm->getHighScore();
    Close();
    return;
  }
  AudioCues::Play("beep_1");
  if (CountdownText) CountdownText->SetText(std::to_string(_countdown));
  // The tween callbacks hold a checked reference instead of `this`, because the screen can be
  // destroyed between two steps.
  Ref<ContinueUIManager> self(this);
  engine::Tweens::Value(gameObject(), 1.f, 0.f, 1.f,
                        [self](float v) {
                          if (self && self->CountdownImage) self->CountdownImage->SetFillAmount(v);
                        })
      .SetOnComplete([self] {
        if (self) self->ContinueCountDown();
      });
  // Counted when the step starts, not when it ends. A step cancelled while "2" is on screen has
  // already left 1 here.
  _countdown -= 1;
}

// This breaks the chain of steps, so the countdown stands still until something calls
// ContinueCountDown again.
void ContinueUIManager::StopCountdown() { engine::Tweens::Cancel(gameObject()); }

void ContinueUIManager::Close() { gameObject().world().Destroy(&gameObject()); }

// ---------------------------------------------------------------------------------------
// The advertisement path
// ---------------------------------------------------------------------------------------
void ContinueUIManager::ShowRewardedAd() {
  AudioCues::Play("affirm1");
  Ref<ContinueUIManager> self(this);
  // The screen may be gone by the time the advertisement reports back.
  Ostrel::ToolkitLibrary::Advertising::ShowRewarded(
      [self](bool rewarded) {
        // Both checks are needed: the reference can still be set while the object is already on
        // its way out.
        if (self && !self->IsDestroying()) self->AdComplete(rewarded);
      },
      false);
}

void ContinueUIManager::ShowAd() {
  // Stopped first, or the countdown could run out and end the run behind the advertisement.
  StopCountdown();
  ShowRewardedAd();
}

// Without a reward the offer goes on from where it stopped. Cancelled at "3", it shows 2 next;
// cancelled at "1", it finds 0 and ends the run. With a reward no countdown is started, so the
// second window waits for the player.
void ContinueUIManager::AdComplete(bool rewarded) {
  if (!rewarded) {
    // The cancelled step had already counted itself, so this shows the next number.
    ContinueCountDown();
    return;
  }
  if (GameManager* gm = GameManager::Instance()) gm->ShowAds = false;
  if (PostAdWindow) PostAdWindow->color = GlowColour();
  SetShown(PostAdHolder, true);
  SetShown(ContinueHolder, false);
}

void ContinueUIManager::Continue_OnClick() {
  AudioCues::Play("continue");
  if (uiManager* ui = uiManager::Instance()) ui->Continue();
  Close();
}

// ---------------------------------------------------------------------------------------
// The pay path
// ---------------------------------------------------------------------------------------
void ContinueUIManager::BuyRetry_OnClick() {
  AudioCues::Play("affirm1");
  // Checking the balance and taking the credits are one call, so the run goes on only once the
  // price is paid.
  if (CreditWallet::SpendCurrency(CreditWallet::kCredits, _continueCost)) {
    if (uiManager* ui = uiManager::Instance()) ui->Continue();
    Close();
    return;
  }
  Ref<ContinueUIManager> self(this);
  ShopUIManager::OpenShop([self] {
    if (self && !self->IsDestroying()) self->ShopClosed();
  });
  // A visit to the shop earns the full three seconds again, unlike a refused advertisement, which
  // resumes at the next number.
  _countdown = 3;
  SetShown(ContinueHolder, false);
  StopCountdown();
}

// The purchase is not retried here. The offer comes back and the player has to press again before
// the time is up.
void ContinueUIManager::ShopClosed() {
  SetShown(ContinueHolder, true);
  ContinueCountDown();
}

void ContinueUIManager::Quit_OnClick() {
  if (GameManager* gm = GameManager::Instance()) gm->getHighScore();
  Close();
}

// State 0 goes on with the run without charging credits, 1 returns to the countdown and 2 leads to
// the advertisement. Any other value changes nothing.
void ContinueUIManager::BackerClosed(int backerState) {
  switch (backerState) {
    case 0:
      if (uiManager* ui = uiManager::Instance()) ui->Continue();
      Close();
      break;
    case 1:
      SetShown(ContinueHolder, true);
      ContinueCountDown();
      break;
    case 2:
      SetShown(ContinueHolder, true);
      ShowRewardedAd();
      break;
    default:
      break;
  }
}

}  // namespace VantorGames
