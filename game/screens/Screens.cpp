// Screens: the window templates and the screen manager object the scene places. The shop
// is built as a template too, so its manager wakes only after its window exists.
#include "game/screens/Screens.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "game/screens/templates/Windows.h"
#include "game/screens/uiManager.h"

namespace VantorGames {

namespace {
constexpr const char* kMenuPath = "Screens/MainMenu";
constexpr const char* kContinuePath = "Screens/Continue";
constexpr const char* kGameOverPath = "Screens/GameOver";
constexpr const char* kShopPath = "Screens/ShopManager";
constexpr const char* kStorePath = "Screens/StoreManager";
constexpr const char* kOptionsPath = "Screens/Options";
constexpr const char* kLeaderPath = "Screens/Leaderboard";

// Returns a copy of the registered template, or an empty one when nothing is registered under the
// path, so a missing template never leads to a null dereference here.
engine::Template TemplateAt(const char* path) {
  const engine::Template* t = engine::Resources::FindTemplate(path);
  return t ? *t : engine::Template{};
}
}  // namespace

void RegisterScreenTemplates() {
  engine::Resources::RegisterTemplate(kMenuPath, screens::BuildMainMenu);
  engine::Resources::RegisterTemplate(kContinuePath, screens::BuildContinue);
  engine::Resources::RegisterTemplate(kGameOverPath, screens::BuildGameOver);
  engine::Resources::RegisterTemplate(kShopPath, screens::BuildShop);
  engine::Resources::RegisterTemplate(kStorePath, screens::BuildStore);
  engine::Resources::RegisterTemplate(kOptionsPath, screens::BuildOptions);
  engine::Resources::RegisterTemplate(kLeaderPath, screens::BuildLeaderboard);
}

uiManager* BuildScreenManager(engine::World& world) {
  // Has to come first: the Instantiate calls and the TemplateAt lookups below find their templates
  // by the paths registered here.
  RegisterScreenTemplates();
  engine::GameObject* loading = world.CreateGameObject("Loading");
  screens::BuildLoading(*loading);
  // The results of these two calls are dropped. Unlike the loading overlay, the shop and the store
  // are not handed to the manager.
  world.Instantiate(kShopPath);
  world.Instantiate(kStorePath);

  engine::GameObject* obj = world.CreateGameObject("UIManager");
  auto* ui = obj->AddComponent<uiManager>();
  // The fields are filled after AddComponent has returned, so code that runs inside that call
  // still sees them empty. The loading overlay is passed as a live object, the other windows as
  // templates to be instantiated later.
  ui->UICanvasMenuTemplate = TemplateAt(kMenuPath);
  ui->UICanvasContinueTemplate = TemplateAt(kContinuePath);
  ui->UICanvasGameOverTemplate = TemplateAt(kGameOverPath);
  ui->UICanvasLeaderTemplate = TemplateAt(kLeaderPath);
  ui->UICanvasOptionsTemplate = TemplateAt(kOptionsPath);
  ui->UICanvasLoading = loading;
  return ui;
}

}  // namespace VantorGames
