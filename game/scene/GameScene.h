// GameScene: assembly of the arena, the track, the gate, the block layouts, the runner and
// the overlay the controller drives, from the templates and the arena data.
#pragma once
#include "engine/World.h"

namespace VantorGames::scene {

// Templates of the scene's repeated pieces (blocks, garments). Idempotent.
void RegisterSceneTemplates();

// Builds the game scene into the world; the screen manager's windows come from their own
// templates when the game asks for them.
void BuildArena(engine::World& world);

}  // namespace VantorGames::scene
