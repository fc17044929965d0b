// StoreWindow: the garment store — its front window, and one window per department with a
// garment view for every catalogue garment of that department, the arrows and the way back.
// The middle of a department stays clear: the runner's arms show the garment there.
#include <string>
#include "game/general/CreditWallet.h"
#include "game/screens/GarmentIAPItem.h"
#include "game/screens/StoreUIManager.h"
#include "game/screens/templates/WindowBuilders.h"
#include "game/screens/templates/Windows.h"

namespace VantorGames::screens {

using engine::Ref;

namespace {

// Over the arena's overlay and under the credits shop, which may open from a garment.
constexpr int kStoreOrder = 50;

// Built hidden, so a window is traced only when the store opens it.
GameObject& Window(GameObject& parent, std::string name, int order) {
  GameObject& w = *parent.world().CreateGameObject(std::move(name), &parent.transform());
  w.SetActive(false);
  MakeWindow(w, order);
  return w;
}

// A department keeps the lower half of the screen clear, where the runner's arms show the
// garment: its panel hangs under the title, the arrows sit at the screen's sides. Fixed
// units, so an upright phone and a landscape screen (966 units high) both fit.
constexpr engine::Vector2 kPanelSize{940, 300};
constexpr float kPanelTop = 180;  // below the title and the credit counter

engine::Text* ItemText(GameObject& parent, const char* name, float y, engine::Vector2 size, int fontSize,
                       Color colour = kInk) {
  engine::Text* t = TextBox(parent, name, {0.5f, 0.5f}, size, fontSize, "", colour);
  t->rectTransform()->SetAnchoredPosition({0, y});
  return t;
}

void BuildItem(GameObject& container, const ProductRecord& record) {
  engine::RectTransform* view = Area(container, "Item" + record.ID, {0, 0}, {1, 1});
  GameObject& v = view->gameObject();
  auto* item = v.AddComponent<GarmentIAPItem>();
  Ref<GarmentIAPItem> it(item);
  item->nameText = ItemText(v, "nameText", 100, {880, 70}, 48);
  item->requirementText = ItemText(v, "requirementText", 45, {880, 50}, 32, kDimInk);
  item->priceText = ItemText(v, "priceText", -10, {640, 56}, 40);
  item->buyButton = MakeButton(v, "BuyButton", {0.5f, 0.5f}, {300, 84}, "BUY", 44, "Buy_OnClick",
                               [it] { if (it) it->Buy_OnClick(); }, true);
  item->buyButton->rectTransform()->SetAnchoredPosition({0, -95});
  engine::Text* owned = ItemText(v, "ownedMark", -95, {600, 80}, 48);
  owned->SetText("OWNED");
  item->ownedMark = &owned->gameObject();
  owned->gameObject().SetActive(false);
  item->Initialise(record);
}

// One department: the garment views in the panel, arrows at the sides, the way back above.
GameObject& BuildDepartment(GameObject& root, StoreUIManager& store, const char* windowName, const char* folder,
                            const char* containerName, const char* prev, const char* next, const char* back) {
  Ref<StoreUIManager> s(&store);
  const bool arms = std::string(folder) == "Arms";
  GameObject& w = Window(root, windowName, kStoreOrder);
  GameObject& page = SafePage(w)->gameObject();
  TextBox(page, "Title", {0.5f, 1}, {400, 110}, 80, arms ? "ARMS" : "HANDS")->rectTransform()->SetAnchoredPosition(
      {0, -85});

  engine::RectTransform* panel = Box(page, "Panel", {0.5f, 1}, kPanelSize, {0, -(kPanelTop + kPanelSize.y * 0.5f)});
  Fill(panel->gameObject(), kPanel);
  ExemptFromReveal(panel->gameObject());
  GameObject& container = ExemptFromReveal(Area(panel->gameObject(), containerName, {0, 0}, {1, 1})->gameObject());
  for (const ProductRecord& record : CreditWallet::ProductsIn(folder)) BuildItem(container, record);

  auto bind = [s](void (StoreUIManager::*handler)()) {
    return [s, handler] {
      if (s) (s.get()->*handler)();
    };
  };
  auto place = [](engine::Button* b, engine::Vector2 at) {
    b->rectTransform()->SetAnchoredPosition(at);
    return b;
  };
  place(MakeButton(page, std::string(prev) + "Button", {0, 0.5f}, {120, 180}, "<", 96, prev,
                   bind(arms ? &StoreUIManager::Previous_OnClick : &StoreUIManager::PreviousHand_OnClick)),
        {90, 0});
  place(MakeButton(page, std::string(next) + "Button", {1, 0.5f}, {120, 180}, ">", 96, next,
                   bind(arms ? &StoreUIManager::Next_OnClick : &StoreUIManager::NextHand_OnClick)),
        {-90, 0});
  place(MakeButton(page, std::string(back) + "Button", {0, 1}, {200, 90}, "BACK", 40, back,
                   bind(arms ? &StoreUIManager::ReturnToShopArm : &StoreUIManager::ReturnToShopHand)),
        {120, -85})
      ->isCancel = true;
  store.*(arms ? &StoreUIManager::ContainerArms : &StoreUIManager::ContainerHands) = &container;
  return w;
}

}  // namespace

void BuildStore(GameObject& root) {
  auto* store = root.AddComponent<StoreUIManager>();
  Ref<StoreUIManager> s(store);

  GameObject& darken = Window(root, "Darken", kStoreOrder - 1);
  darken.GetComponent<engine::Canvas>()->SetTraceAsWindow(false);
  Fill(Area(darken, "Shade", {0, 0}, {1, 1})->gameObject(), kShade);
  store->Darken = &darken;

  // The front window: the choice of department.
  GameObject& front = Window(root, "Store", kStoreOrder);
  store->StoreUI = &front;
  GameObject& page = SafePage(front)->gameObject();
  engine::RectTransform* panel = Box(page, "Panel", {0.5f, 0.5f}, {860, 900});
  Fill(panel->gameObject(), kPanel);
  GameObject& p = panel->gameObject();
  TextBox(p, "Title", {0.5f, 0.86f}, {760, 130}, 96, "STORE");
  MakeButton(p, "ArmsButton", {0.5f, 0.62f}, {560, 150}, "ARMS", 64, "OpenArmDepartment",
             [s] { if (s) s->OpenArmDepartment(); }, true);
  MakeButton(p, "HandsButton", {0.5f, 0.4f}, {560, 150}, "HANDS", 64, "OpenHandDepartment",
             [s] { if (s) s->OpenHandDepartment(); }, true);
  MakeButton(p, "CloseButton", {0.5f, 0.14f}, {400, 110}, "CLOSE", 48, "CloseShop_OnClick",
             [s] { if (s) s->CloseShop_OnClick(); })
      ->isCancel = true;

  store->ArmsDepUI = &BuildDepartment(root, *store, "ArmsDepUI", "Arms", "ContainerArms", "Previous_OnClick",
                                      "Next_OnClick", "ReturnToShopArm");
  store->HandsDepUI = &BuildDepartment(root, *store, "HandsDepUI", "Hands", "ContainerHands", "PreviousHand_OnClick",
                                       "NextHand_OnClick", "ReturnToShopHand");
}

}  // namespace VantorGames::screens
