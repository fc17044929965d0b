// ContinueUIManager: the offer after a crash. For three seconds the player may pay credits
// or watch a rewarded advertisement to go on; otherwise the run ends.
#pragma once
#include <cstdint>
#include "engine/GameObject.h"
#include "engine/UI.h"

namespace VantorGames {

class ContinueUIManager : public engine::Component {
 public:
  engine::Ref<engine::GameObject> ContinueHolder;
  engine::Ref<engine::Text> CountdownText;
  engine::Ref<engine::Image> CountdownImage;
  engine::Ref<engine::Image> ContinueWindow;
  engine::Ref<engine::Text> ContinueCostText;
  engine::Ref<engine::GameObject> PostAdHolder;
  engine::Ref<engine::Image> PostAdWindow;
  engine::Ref<engine::Text> CreditsRemaining;
  engine::Ref<engine::GameObject> CreditsRemainingObj;
  engine::Ref<engine::GameObject> BackerButton, BackerContinueButton;
  engine::Ref<engine::GameObject> AdObj;

  std::int32_t _continueCost = 0;
  std::int32_t _countdown = 0;  // countdown steps still to show

  void Show(std::int32_t continueCost, bool withAds);
  // Button handlers.
  void ShowAd();
  void Continue_OnClick();
  void BuyRetry_OnClick();
  void Quit_OnClick();
  // Callbacks.
  void AdComplete(bool rewarded);
  void ShopClosed();
  void BackerClosed(int backerState);

  // One step of the 3-2-1 countdown.
  void ContinueCountDown();

 private:
  void StopCountdown();
  void ShowRewardedAd();
  void Close();
};

}  // namespace VantorGames
