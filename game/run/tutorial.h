// tutorial: the trigger on the track where the tutorial messages appear. Reaching it hands
// over to the controller's TutorialManager.
#pragma once
#include "engine/Component.h"

namespace VantorGames {

class tutorial : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace VantorGames
