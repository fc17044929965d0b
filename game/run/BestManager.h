// BestManager: the label with the best loop count, shown over the idle arena.
// The controller decides when it is visible; this only writes its text.
#pragma once
#include <cstdint>
#include "engine/Component.h"
#include "engine/UI.h"

namespace VantorGames {

class BestManager : public engine::Component {
 public:
  engine::Ref<engine::Text> bestText;
  void SetBest(std::int32_t bestLoops);
};

}  // namespace VantorGames
