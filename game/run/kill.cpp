// kill: hands a contact with a block's deadly volume to the controller.
// The controller decides whether this contact is the run's first death.
#include "game/run/kill.h"
#include "game/run/GameManager.h"

namespace VantorGames {

void kill::OnTriggerEnter(engine::Collider&) {
  if (GameManager* gm = GameManager::Instance()) gm->KillPlayer();
}

}  // namespace VantorGames
