// floorBright: the floor light that starts sweeping and buzzing once the intro is over.
// It moves its own object; the scene puts the light and the glow on it.
#pragma once
#include "engine/Component.h"

namespace VantorGames {

class floorBright : public engine::Component {
 public:
  void StartFloor();
};

}  // namespace VantorGames
