// StoreUIManager: the garment store, a permanent window over the idle arena. Its front
// window leads to the arms and the hands department; each shows one garment at a time and
// dresses the runner in it at once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "engine/GameObject.h"
#include "engine/UI.h"
#include "game/screens/GarmentIAPItem.h"

namespace VantorGames {

class StoreUIManager : public engine::Component {
 public:
  engine::Ref<engine::GameObject> Darken;
  engine::Ref<engine::GameObject> StoreUI;
  engine::Ref<engine::GameObject> ArmsDepUI, HandsDepUI;
  engine::Ref<engine::GameObject> ContainerArms, ContainerHands;

  std::vector<engine::Ref<GarmentIAPItem>> _armsList, _handList;
  std::int32_t _pos = 0, _posH = 0;

  static StoreUIManager* Instance();
  // The departments' garments in scene order, gathered on first use.
  const std::vector<engine::Ref<GarmentIAPItem>>& ArmsList();
  const std::vector<engine::Ref<GarmentIAPItem>>& HandsList();

  // From the main menu: the menu goes, the front window shows.
  static void OpenShop();

  // Button handlers.
  void OpenArmDepartment();
  void OpenHandDepartment();
  void Next_OnClick();
  void Previous_OnClick();
  void NextHand_OnClick();
  void PreviousHand_OnClick();
  void ReturnToShopArm();
  void ReturnToShopHand();
  void CloseShop_OnClick();
  // A garment just bought from its department: the runner wears it, and that choice is
  // stored and saved with the purchase, so a game that dies before the player leaves the
  // department keeps both.
  void Bought(const GarmentIAPItem& item);

  // From a best of this many loops, every arms step moves two places.
  static constexpr std::int32_t kDoubleStepBest = 50;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  struct Department;
  Department Arms();
  Department Hands();
  const std::vector<engine::Ref<GarmentIAPItem>>& Configure(const Department& d);
  void OpenDepartment(const Department& d);
  void Step(const Department& d, int direction, bool bestRule);
  void Leave(const Department& d);
  void ShowAt(const Department& d);
  void Dress(const Department& d);
};

}  // namespace VantorGames
