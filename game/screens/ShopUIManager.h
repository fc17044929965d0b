// ShopUIManager: the credits shop, a permanent window that slides in over the menu, the
// continue screen or the game-over screen, and tells its opener when it has closed.
#pragma once
#include <functional>
#include "engine/GameObject.h"
#include "engine/UI.h"

namespace VantorGames {

class ShopUIManager : public engine::Component {
 public:
  engine::Ref<engine::GameObject> ShopUI;
  engine::Ref<engine::Image> header;
  engine::Ref<engine::Image> background;
  engine::Ref<engine::RectTransform> ShopHolder;

  bool showing = false;  // set by the opening animation's first frame
  std::function<void()> _shopClosedEvent;

  static ShopUIManager* _instance();

  // Opens the shop; the callback (may be empty) runs once the shop has closed.
  static void OpenShop(std::function<void()> shopClosedEvent);

  // Button handlers.
  void CloseShop();
  void ViewAd();
  // Clip event at the first frame of "shop".
  void CloseShopIns();
  // Rewarded-advertisement callback.
  void adComplete(bool rewarded);

  static constexpr int kAdReward = 10;

  void Awake() override;
  void OnDestroy() override;

 private:
  void Open(std::function<void()> shopClosedEvent);
  bool _closing = false;  // a close was pressed since the opening: the next event ends it
};

}  // namespace VantorGames
