// BaseMenuManager: the mark carried by the menu-type screens (main menu, game over), so the
// screen manager can clear them all when a run starts without knowing each kind.
#pragma once
#include "engine/Component.h"

namespace VantorGames {

class BaseMenuManager : public engine::Component {
 public:
  ~BaseMenuManager() override;
};

}  // namespace VantorGames
