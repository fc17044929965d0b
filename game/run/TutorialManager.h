// TutorialManager: the two first-run messages ("tap to jump", "don't touch") shown in slow
// motion when the runner reaches the tutorial trigger, and the stored progress.
#pragma once
#include <cstdint>
#include "engine/Component.h"
#include "engine/UI.h"

namespace VantorGames {

class TutorialManager : public engine::Component {
 public:
  float tempTime = 0;                         // time scale when the trigger was last reached
  engine::Ref<engine::Text> tutorialMessaage;
  engine::Ref<engine::Image> Background;
  std::int32_t tutorialInt = 0;               // 0, 1: message still to show; 2+: finished
  std::int32_t loops = 0;                     // loops of the current run, from the gate
  bool _slowMotion = false;                   // a message has the game in slow motion

  void tutorial();
  void tutGo();
  void tutClear();
  // Whether a message is on screen, waiting to be dismissed.
  bool showing() const;

  void Start() override;

 private:
  void Hide();
};

}  // namespace VantorGames
