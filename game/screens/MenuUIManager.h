// MenuUIManager: the main menu over the idle arena. It reveals its controls in a random
// cascade, pulses the pointing hand and sends each button on to the run or the shop.
#pragma once
#include <vector>
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/UI.h"
#include "game/screens/BaseMenuManager.h"

namespace VantorGames {

class MenuUIManager : public BaseMenuManager {
 public:
  engine::Ref<engine::RectTransform> Hand;
  engine::Ref<engine::RectTransform> Holder;
  engine::Ref<engine::GameObject> StartObj;

  // Button handlers.
  void Start_OnClick();
  void Shop_OnClick();
  void OpenShop_OnClick();
  void OpenArmShop_OnClick();
  void Leader_OnClick();
  void Achieve_OnClick();
  void Options_OnClick();

  void Start() override;

  // Bounds of the pause between two reveals, in seconds.
  static constexpr float kRevealGapMin = 0.01f;
  static constexpr float kRevealGapMax = 0.08f;

 private:
  void Intro();
  engine::Routine Reveal(std::vector<engine::Ref<engine::GameObject>> hidden);
};

}  // namespace VantorGames
