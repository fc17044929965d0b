// The cascade the menu and the game-over window open with: everything shown is hidden,
// then comes back one object at a time, in random order.
#pragma once
#include <vector>

#include "engine/GameObject.h"
#include "engine/Routine.h"

namespace VantorGames {

// The active objects of the subtree, root first, depth first, leaving out those tagged
// "Ignore" (their children are still visited: the tag marks one object, not its branch).
std::vector<engine::Ref<engine::GameObject>> ShownObjects(engine::GameObject& root);

// Shows the listed objects that are hidden one at a time, a random one each time, a random
// gap of gapMin to gapMax seconds apart; ends early once nothing listed is hidden.
engine::Routine RevealOneByOne(std::vector<engine::Ref<engine::GameObject>> listed, float gapMin, float gapMax);

}  // namespace VantorGames
