// kill: the deadly volume of a block. Whatever enters it ends the running part of the run;
// the scene makes the runner the only body that can.
#pragma once
#include "engine/Component.h"

namespace VantorGames {

class kill : public engine::Component {
 public:
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace VantorGames
