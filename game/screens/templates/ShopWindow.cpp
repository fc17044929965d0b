// ShopWindow: the credits shop — the manager object carrying the clip "shop", and under it
// the window "Shop" whose panel the clip slides in from below the screen.
#include "engine/Animation.h"
#include "game/screens/ShopMessage.h"
#include "game/screens/ShopUIManager.h"
#include "game/screens/templates/WindowBuilders.h"
#include "game/screens/templates/Windows.h"

namespace VantorGames::screens {

using engine::Ref;

void BuildShop(GameObject& root) {
  // Built hidden, so the window opens (and is traced) only when a screen opens it.
  GameObject& window = *root.world().CreateGameObject("Shop", &root.transform());
  window.SetActive(false);
  MakeWindow(window, kShopOrder);

  auto* shop = root.AddComponent<ShopUIManager>();
  Ref<ShopUIManager> s(shop);
  shop->ShopUI = &window;

  engine::RectTransform* back = Area(window, "background", {0, 0}, {1, 1});
  shop->background = Fill(back->gameObject(), kInk.WithAlpha(0.8f));

  GameObject& panel = SafePage(window, "Panel")->gameObject();
  engine::RectTransform* holder = Area(panel, "ShopHolder", {0.06f, 0.12f}, {0.94f, 0.88f});
  Fill(holder->gameObject(), kPanel);
  shop->ShopHolder = holder;
  GameObject& h = holder->gameObject();

  engine::RectTransform* header = Area(h, "header", {0, 0.86f}, {1, 1});
  shop->header = Fill(header->gameObject(), kInk);
  Label(Area(header->gameObject(), "Title", {0, 0}, {1, 1})->gameObject(), "CREDITS", 72, kPrimaryInk);

  engine::RectTransform* message = Box(h, "ShopMessage", {0.5f, 0.58f}, {720, 200});
  auto* panelMessage = message->gameObject().AddComponent<ShopMessage>();
  panelMessage->Background = Fill(message->gameObject(), kInk);
  engine::RectTransform* messageText = Area(message->gameObject(), "Text", {0, 0}, {1, 1});
  Label(messageText->gameObject(), "Watch a video: +10 credits", 40, kPrimaryInk);

  MakeButton(h, "ViewAdButton", {0.5f, 0.3f}, {600, 140}, "WATCH VIDEO +10", 52, "ViewAd", [s] { if (s) s->ViewAd(); },
             true);
  engine::Button* close =
      MakeButton(h, "CloseButton", {0.5f, 0.1f}, {400, 110}, "CLOSE", 48, "CloseShop", [s] { if (s) s->CloseShop(); });
  close->isCancel = true;

  // Forward it slides the panel up into place; backward it slides it away, and the event
  // at its first frame then closes the window.
  auto clip = std::make_shared<engine::AnimationClip>("shop", 0.45f);
  clip->SetCurve("Shop/Panel", engine::ClipProperty::AnchoredPositionY,
                 {{{0, -2400}, {0.45f, 0}}, engine::CurveInterpolation::Smooth});
  clip->AddEvent(0, "CloseShopIns");
  root.AddComponent<engine::Animation>()->AddClip(clip);
}

void BuildLoading(GameObject& root) {
  root.SetActive(false);
  MakeWindow(root, kLoadingOrder);
  Fill(Area(root, "Backdrop", {0, 0}, {1, 1})->gameObject(), {0.01f, 0.01f, 0.03f, 1});
  GameObject& page = SafePage(root)->gameObject();
  TextBox(page, "Title", {0.5f, 0.55f}, {900, 190}, 150, "LUNDER");
  TextBox(page, "Message", {0.5f, 0.42f}, {700, 80}, 48, "LOADING", kDimInk);
}

}  // namespace VantorGames::screens
