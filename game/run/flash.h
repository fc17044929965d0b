// flash: an overlay element that blinks by itself, fading to transparent and back.
// `speed` is the length of one half blink.
#pragma once
#include "engine/Component.h"
#include "engine/UI.h"

namespace VantorGames {

class flash : public engine::Component {
 public:
  engine::Ref<engine::RectTransform> Flash;
  float speed = 0.5f;
  void Start() override;
};

}  // namespace VantorGames
