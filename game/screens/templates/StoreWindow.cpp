// StoreWindow: the garment store — its front window, and one window per department with a
// garment view for every catalogue garment of that department, the arrows and the way back.
// The middle of a department stays clear: the runner's arms show the garment there.
#include <string>
#include "platform/CreditWallet.h"
#include "screens/GarmentIAPItem.h"
#include "screens/StoreUIManager.h"
#include "screens/templates/WindowKit.h"
#include "screens/templates/Windows.h"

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

void BuildItem(GameObject& container, const ProductRecord& record) {
  engine::RectTransform* view = Area(container, "Item" + record.ID, {0, 0}, {1, 1});
  GameObject& v = view->gameObject();
  auto* item = v.AddComponent<GarmentIAPItem>();
  Ref<GarmentIAPItem> it(item);
  item->nameText = TextBox(v, "nameText", {0.5f, 0.8f}, {900, 100}, 64);
  item->requirementText = TextBox(v, "requirementText", {0.5f, 0.6f}, {900, 70}, 38, "", kDimInk);
  item->priceText = TextBox(v, "priceText", {0.5f, 0.42f}, {600, 70}, 44);
  item->buyButton = MakeButton(v, "BuyButton", {0.5f, 0.2f}, {360, 110}, "BUY", 48, "Buy_OnClick",
                               [it] { if (it) it->Buy_OnClick(); }, true);
  GameObject& owned = TextBox(v, "ownedMark", {0.5f, 0.3f}, {600, 90}, 52, "OWNED")->gameObject();
  item->ownedMark = &owned;
  owned.SetActive(false);
  item->Initialise(record);
}

// One department: the garment views in a panel at the bottom, arrows at its sides.
GameObject& BuildDepartment(GameObject& root, StoreUIManager& store, const char* windowName, const char* folder,
                            const char* containerName, const char* prev, const char* next, const char* back) {
  Ref<StoreUIManager> s(&store);
  GameObject& w = Window(root, windowName, kStoreOrder);
  GameObject& page = SafePage(w)->gameObject();
  TextBox(page, "Title", {0.5f, 0.93f}, {900, 110}, 80, std::string(folder) == "Arms" ? "ARMS" : "HANDS");

  engine::RectTransform* panel = Area(page, "Panel", {0.04f, 0.03f}, {0.96f, 0.36f});
  Fill(panel->gameObject(), kPanel);
  Structural(panel->gameObject());
  GameObject& container = Structural(Area(panel->gameObject(), containerName, {0.15f, 0.22f}, {0.85f, 1})->gameObject());
  for (const ProductRecord& record : CreditWallet::ProductsIn(folder)) BuildItem(container, record);

  auto bind = [s](void (StoreUIManager::*handler)()) {
    return [s, handler] {
      if (s) (s.get()->*handler)();
    };
  };
  const bool arms = std::string(folder) == "Arms";
  MakeButton(panel->gameObject(), std::string(prev) + "Button", {0.08f, 0.6f}, {140, 200}, "<", 96, prev,
             bind(arms ? &StoreUIManager::Previous_OnClick : &StoreUIManager::PreviousHand_OnClick));
  MakeButton(panel->gameObject(), std::string(next) + "Button", {0.92f, 0.6f}, {140, 200}, ">", 96, next,
             bind(arms ? &StoreUIManager::Next_OnClick : &StoreUIManager::NextHand_OnClick));
  MakeButton(panel->gameObject(), std::string(back) + "Button", {0.5f, 0.1f}, {360, 100}, "BACK", 44, back,
             bind(arms ? &StoreUIManager::ReturnToShopArm : &StoreUIManager::ReturnToShopHand))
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
