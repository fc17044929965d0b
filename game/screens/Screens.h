// Screens: what the scene assembly calls to put the screens into the game — the window
// templates, and the screen manager with its permanent windows (loading overlay, shop).
#pragma once

namespace engine { class World; }

namespace VantorGames {

class uiManager;

// Registers the window templates under "Screens/" (MainMenu, Continue, GameOver, Options,
// Leaderboard, and the permanent ShopManager and StoreManager).
// Idempotent; call before building the scene.
void RegisterScreenTemplates();

// Builds the screen manager object with the loading overlay and the credits shop, and
// hands the manager the window templates. The caller stores the result in
// GameManager::UIManager.
uiManager* BuildScreenManager(engine::World& world);

}  // namespace VantorGames
