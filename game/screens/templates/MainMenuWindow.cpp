// MainMenuWindow: the main menu's layout — title, start button with the pointing hand,
// and the row of secondary buttons. Containers carry "Ignore" so the reveal cascade pops
// in the visible pieces only.
#include "engine/Tween.h"
#include "game/screens/MenuUIManager.h"
#include "game/screens/uiManager.h"
#include "game/screens/templates/WindowBuilders.h"
#include "game/screens/templates/Windows.h"

namespace VantorGames::screens {

using engine::Ref;

void BuildMainMenu(GameObject& root) {
  MakeWindow(root, kMenuOrder);
  auto* menu = root.AddComponent<MenuUIManager>();
  Ref<MenuUIManager> m(menu);
  GameObject& page = SafePage(root)->gameObject();

  engine::RectTransform* title = Box(page, "Title", {0.5f, 0.6f}, {900, 190});
  Label(title->gameObject(), "LUNDER", 150);

  engine::RectTransform* holder = Area(page, "Holder", {0, 0}, {1, 0.5f});
  ExemptFromReveal(holder->gameObject());
  menu->Holder = holder;
  GameObject& h = holder->gameObject();

  engine::Button* start = MakeButton(h, "StartButton", {0.5f, 0.64f}, {620, 180}, "START", 90, "Start_OnClick",
                                     [m] { if (m) m->Start_OnClick(); }, true);
  menu->StartObj = &start->gameObject();

  // The hand points at the start button from its lower right.
  engine::RectTransform* hand = Box(h, "Hand", {0.5f, 0.64f}, {120, 120}, {330, -95});
  Fill(hand->gameObject(), kInk, "hand");
  hand->gameObject().GetComponent<engine::Image>()->raycastTarget = false;
  menu->Hand = hand;

  MakeButton(h, "ShopButton", {0.2f, 0.24f}, {260, 120}, "CREDITS", 40, "Shop_OnClick",
             [m] { if (m) m->Shop_OnClick(); });
  engine::Button* leader = MakeButton(h, "LeaderButton", {0.5f, 0.24f}, {260, 120}, "RANKS", 40, "Leader_OnClick",
                                      [m] { if (m) m->Leader_OnClick(); });
  // The scene binds the leaderboard window to the same button.
  leader->AddListener("Leaderboard", [] { if (uiManager* ui = uiManager::Instance()) ui->Leaderboard(); });
  MakeButton(h, "AchieveButton", {0.8f, 0.24f}, {260, 120}, "AWARDS", 40, "Achieve_OnClick",
             [m] { if (m) m->Achieve_OnClick(); });

  // The options and the garment store sit in the top left corner, clear of the counter.
  MakeButton(page, "OptionsButton", {0, 1}, {220, 100}, "OPTIONS", 36, "Options_OnClick",
             [m] { if (m) m->Options_OnClick(); })
      ->rectTransform()
      ->SetAnchoredPosition({140, -110});
  MakeButton(page, "ArmShopButton", {0, 1}, {220, 100}, "STORE", 36, "OpenArmShop_OnClick",
             [m] { if (m) m->OpenArmShop_OnClick(); })
      ->rectTransform()
      ->SetAnchoredPosition({380, -110});

  // Beside the credit counter: a plus that opens the shop without a cue.
  MakeButton(page, "CreditPlus", {1, 1}, {90, 90}, "+", 64, "OpenShop_OnClick", [m] { if (m) m->OpenShop_OnClick(); })
      ->rectTransform()
      ->SetAnchoredPosition({-400, -110});
}

}  // namespace VantorGames::screens
