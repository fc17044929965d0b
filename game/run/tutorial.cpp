// tutorial: forwards the runner's arrival at the trigger to the tutorial manager.
// The manager decides whether this loop shows a message.
#include "game/run/tutorial.h"
#include "game/run/GameManager.h"
#include "game/run/TutorialManager.h"

namespace VantorGames {

void tutorial::OnTriggerEnter(engine::Collider&) {
  GameManager* gm = GameManager::Instance();
  if (gm && gm->TutorialManager) gm->TutorialManager->tutorial();
}

}  // namespace VantorGames
