// StoreUIManager: the garment store's windows, stepping through a department within the
// garments' unlock requirements, and keeping or undoing the choice on the way out.
#include "game/screens/StoreUIManager.h"
#include "engine/World.h"
#include "game/general/CreditWallet.h"
#include "platform/PlayerPrefs.h"
#include "game/run/BestManager.h"
#include "game/run/Constants.h"
#include "game/run/GameManager.h"
#include "game/run/PlayerLunder.h"
#include "game/screens/uiManager.h"

namespace VantorGames {

using engine::GameObject;
using engine::Ref;

namespace {
Ref<StoreUIManager> s_instance;

void SetShown(const Ref<GameObject>& obj, bool on) {
  if (obj) obj->SetActive(on);
}

// Null when there is no game manager or it has no player; callers test the result before using it.
PlayerLunder* Runner() {
  GameManager* gm = GameManager::Instance();
  return gm ? gm->player.get() : nullptr;
}

void ShowBestLabel(bool on) {
  if (GameManager* gm = GameManager::Instance())
    if (gm->Best) gm->Best->gameObject().SetActive(on);
}

// The first item whose description text is `name`; a stored name that matches no garment
// (a garment taken out of the catalogue) falls back to the department's first one.
std::int32_t IndexOf(const std::vector<Ref<GarmentIAPItem>>& list, const std::string& name) {
  // Empty slots are skipped. An empty list also gives 0, which is then no valid index, so Dress
  // and Leave check the range before they use the position.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] && list[i]->descriptionText() == name) return static_cast<std::int32_t>(i);
  return 0;
}
}  // namespace

// What tells the two departments apart; everything else they do alike.
struct StoreUIManager::Department {
  // The list and the position are references into the manager, so a Department built for a single
  // call still changes _armsList and _pos, or _handList and _posH. It must not outlive the
  // manager.
  std::vector<Ref<GarmentIAPItem>>& list;
  std::int32_t& pos;
  Ref<GameObject> container;
  Ref<GameObject> window;
  const char* prefKey;
  const char* prefDefault;
  int shopIndex;  // InShop: 0 arms, 1 hands
  bool arms;
};

// The values follow the field order of Department; a field added there has to be added in the same
// place here and in Hands().
StoreUIManager::Department StoreUIManager::Arms() {
  return {_armsList, _pos, ContainerArms, ArmsDepUI, Constants::ArmsPref, "LeatherArms0", 0, true};
}
StoreUIManager::Department StoreUIManager::Hands() {
  return {_handList, _posH, ContainerHands, HandsDepUI, Constants::HandsPref, "HandsGloveFingerless0", 1, false};
}

StoreUIManager* StoreUIManager::Instance() { return s_instance.get(); }

void StoreUIManager::Awake() {
  s_instance = this;
  SetShown(StoreUI, false);
  SetShown(ArmsDepUI, false);
  SetShown(HandsDepUI, false);
}

void StoreUIManager::Start() {
  _pos = 0;
  _posH = 0;
}

void StoreUIManager::OnDestroy() {
  // Cleared only if it still points here, so the end of an older manager does not unregister a
  // newer one that has woken since.
  if (s_instance.get() == this) s_instance.reset();
}

const std::vector<Ref<GarmentIAPItem>>& StoreUIManager::ArmsList() { return Configure(Arms()); }
const std::vector<Ref<GarmentIAPItem>>& StoreUIManager::HandsList() { return Configure(Hands()); }

// Gathers the garments once and places the position on the stored one. A filled list returns at
// once and keeps its position, so callers can run this before every use. Without a container, or
// with no garments in it, the list stays empty and the next call tries again.
const std::vector<Ref<GarmentIAPItem>>& StoreUIManager::Configure(const Department& d) {
  if (!d.list.empty() || !d.container) return d.list;
  for (GarmentIAPItem* item : d.container->GetComponentsInChildren<GarmentIAPItem>(true)) d.list.emplace_back(item);
  d.pos = IndexOf(d.list, platform::PlayerPrefs::GetString(d.prefKey, d.prefDefault));
  ShowAt(d);
  return d.list;
}

void StoreUIManager::ShowAt(const Department& d) {
  // Activates the garment at the position and deactivates the others; a position outside the list
  // hides them all.
  for (std::size_t i = 0; i < d.list.size(); ++i)
    if (d.list[i]) d.list[i]->gameObject().SetActive(static_cast<std::int32_t>(i) == d.pos);
}

void StoreUIManager::Dress(const Department& d) {
  // Covers the empty department too: there the position 0 is not below the size 0, so the runner
  // keeps what it wears.
  if (d.pos < 0 || d.pos >= static_cast<std::int32_t>(d.list.size()) || !d.list[static_cast<std::size_t>(d.pos)]) return;
  const std::string& garment = d.list[static_cast<std::size_t>(d.pos)]->record().description;
  if (PlayerLunder* runner = Runner()) {
    if (d.arms)
      runner->SetArms(garment);
    else
      runner->SetHands(garment);
  }
}

// ---------------------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------------------
void StoreUIManager::OpenShop() {
  // The menu is removed even when there is no store to show. CloseShop_OnClick asks the screen
  // manager for the main menu again.
  if (uiManager* ui = uiManager::Instance()) ui->DestroyMenu();
  if (StoreUIManager* store = Instance()) {
    SetShown(store->StoreUI, true);
    SetShown(store->Darken, true);
  }
}

void StoreUIManager::OpenArmDepartment() { OpenDepartment(Arms()); }
void StoreUIManager::OpenHandDepartment() { OpenDepartment(Hands()); }

void StoreUIManager::OpenDepartment(const Department& d) {
  // Runs before Dress, which needs the list and the position. On a first visit the runner is
  // therefore dressed in the stored garment, and later in the one the position was left on.
  Configure(d);
  SetShown(d.window, true);
  SetShown(StoreUI, false);
  SetShown(Darken, false);
  Dress(d);
  ShowBestLabel(false);
  CreditWallet::RefreshItems();
  if (PlayerLunder* runner = Runner()) runner->InShop(d.shopIndex, true);
}

void StoreUIManager::CloseShop_OnClick() {
  SetShown(StoreUI, false);
  SetShown(Darken, false);
  ShowBestLabel(true);
  if (uiManager* ui = uiManager::Instance()) ui->LaunchMainMenu(false);
  if (PlayerLunder* runner = Runner()) runner->InShop(0, false);
}

// ---------------------------------------------------------------------------------------
// Stepping
// ---------------------------------------------------------------------------------------
void StoreUIManager::Next_OnClick() { Step(Arms(), 1, true); }
void StoreUIManager::Previous_OnClick() { Step(Arms(), -1, true); }
void StoreUIManager::NextHand_OnClick() { Step(Hands(), 1, false); }
void StoreUIManager::PreviousHand_OnClick() { Step(Hands(), -1, false); }

// Moves one place, or two when the garment reached is locked or the best-loops rule applies. With
// five garments, position 3 and a best of 50, Next on the arms goes to 4 and then wraps to 0. Both
// reasons together still add a single extra step.
void StoreUIManager::Step(const Department& d, int direction, bool bestRule) {
  Configure(d);
  const auto n = static_cast<std::int32_t>(d.list.size());
  if (n == 0) return;
  // In C++ the remainder of a negative number is negative, hence the added n. From position 0 of
  // 5, a step of -1 gives -1, then 4, and the last remainder keeps it at 4.
  auto advance = [&] { d.pos = ((d.pos + direction) % n + n) % n; };
  advance();
  // One extra step at most, whatever the garment it reaches.
  const GarmentIAPItem* item = d.list[static_cast<std::size_t>(d.pos)].get();
  // Judged on the garment after the first step, so this has to stay between the two advances. An
  // empty slot does not count as locked.
  const bool locked = item && !CreditWallet::IsRequirementMet(item->record().requirement);
  GameManager* gm = GameManager::Instance();
  const bool seasoned = bestRule && gm && gm->bestLoops >= kDoubleStepBest;
  if (locked || seasoned) advance();
  ShowAt(d);
  Dress(d);
}

void StoreUIManager::Bought(const GarmentIAPItem& item) {
  // Configure fills a department that was not opened yet, so the search covers both. The garment
  // is matched by its address, not by its name, and one found in neither list changes nothing.
  for (const Department& d : {Arms(), Hands()}) {
    Configure(d);
    for (std::size_t i = 0; i < d.list.size(); ++i) {
      if (d.list[i].get() != &item) continue;
      d.pos = static_cast<std::int32_t>(i);
      platform::PlayerPrefs::SetString(d.prefKey, item.descriptionText());
      platform::PlayerPrefs::Save();
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Leaving a department
// ---------------------------------------------------------------------------------------
void StoreUIManager::ReturnToShopArm() { Leave(Arms()); }
void StoreUIManager::ReturnToShopHand() { Leave(Hands()); }

// An owned garment becomes the stored choice. Otherwise the department goes back to the stored
// one: with position 4 not owned and the stored name at index 1, the position returns to 1 and the
// runner is dressed in that garment again.
void StoreUIManager::Leave(const Department& d) {
  Configure(d);
  const bool inRange = d.pos >= 0 && d.pos < static_cast<std::int32_t>(d.list.size());
  GarmentIAPItem* item = inRange ? d.list[static_cast<std::size_t>(d.pos)].get() : nullptr;
  if (item && CreditWallet::IsOwned(item->productId())) {
    // Stored with the preference store's next save.
    platform::PlayerPrefs::SetString(d.prefKey, item->descriptionText());
  } else {
    d.pos = IndexOf(d.list, platform::PlayerPrefs::GetString(d.prefKey, d.prefDefault));
    ShowAt(d);
    Dress(d);
  }
  SetShown(StoreUI, true);
  SetShown(d.window, false);
  if (PlayerLunder* runner = Runner()) runner->InShop(d.shopIndex, false);
}

}  // namespace VantorGames
