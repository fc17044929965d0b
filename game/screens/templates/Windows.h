// Windows: the builders of the game's window templates, one per window, registered under
// "Screens/" by RegisterScreenTemplates. Object names follow the fields that hold them.
#pragma once
#include "engine/GameObject.h"

namespace VantorGames::screens {

void BuildMainMenu(engine::GameObject& root);
void BuildContinue(engine::GameObject& root);
void BuildGameOver(engine::GameObject& root);
// The permanent credits shop: a manager object with the window "Shop" under it, hidden.
void BuildShop(engine::GameObject& root);
// The loading overlay, hidden until the game controller shows it.
void BuildLoading(engine::GameObject& root);
// The permanent garment store: a manager object with its front window and departments, hidden.
void BuildStore(engine::GameObject& root);
void BuildOptions(engine::GameObject& root);
void BuildLeaderboard(engine::GameObject& root);

}  // namespace VantorGames::screens
