// lunderGate: the loop gate at the end of the lap. Passing it counts a loop on its in-world
// counter; during the intro it shows the game's logo instead.
#pragma once
#include <cstdint>
#include "engine/Component.h"
#include "engine/Rendering.h"
#include "engine/Routine.h"
#include "engine/UI.h"

namespace VantorGames {

class lunderGate : public engine::Component {
 public:
  engine::Ref<engine::TextMesh> loops;        // counter digits
  engine::Ref<engine::TextMesh> loopText;     // the word under the counter
  engine::Ref<engine::RectTransform> trivel;  // intro logo
  std::int32_t _loops = 0;
  std::int32_t _bestLoops = 0;

  void intro();
  void restart();
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  engine::Routine RestartAfter(float seconds);
  void Tint();
};

}  // namespace VantorGames
