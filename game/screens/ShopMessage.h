// ShopMessage: a message panel inside the credits shop that takes the arena's colour each
// time it is shown, so it matches the lap the player is on.
#pragma once
#include "engine/Component.h"
#include "engine/UI.h"

namespace VantorGames {

class ShopMessage : public engine::Component {
 public:
  engine::Ref<engine::Image> Background;

  void OnEnable() override;
};

}  // namespace VantorGames
