// MenuUIManager: the menu's start-up (focus, best label, reveal cascade, hand pulse) and
// its buttons. The cascade hides everything first so the controls pop in one by one.
#include "screens/MenuUIManager.h"
#include <functional>
#include "engine/Tween.h"
#include "engine/World.h"
#include "platform/AudioCues.h"
#include "platform/Random.h"
#include "screens/ShopUIManager.h"
#include "screens/StoreUIManager.h"
#include "screens/uiManager.h"

namespace VantorGames {

using engine::GameObject;
using engine::Ref;

namespace {
constexpr const char* kIgnoreTag = "Ignore";

// Active objects of the subtree, root first, depth first, leaving out those tagged Ignore
// (their children are still visited: the tag marks one object, not its branch).
void CollectShown(GameObject& obj, std::vector<Ref<GameObject>>& out) {
  if (!obj.activeInHierarchy()) return;
  if (!obj.CompareTag(kIgnoreTag)) out.emplace_back(&obj);
  for (engine::Transform* child : obj.transform().children()) CollectShown(child->gameObject(), out);
}
}  // namespace

void MenuUIManager::Start() {
  engine::EventSystem::SetSelectedGameObject(StartObj.get());
  if (uiManager* ui = uiManager::Instance()) ui->SetBest();
  if (Holder) Holder->SetOffsetMin({0, 0});
  Intro();
  if (Hand)
    engine::Tweens::Scale(Hand->gameObject(), {0.6f, 0.6f, 0.6f}, 0.6f)
        .SetEase(engine::Ease::InOutQuad)
        .SetLoopPingPong(-1);
}

void MenuUIManager::Intro() {
  AudioCues::Play("load");
  std::vector<Ref<GameObject>> listed;
  CollectShown(gameObject(), listed);
  for (const Ref<GameObject>& obj : listed) obj->SetActive(false);
  StartCoroutine(Reveal(std::move(listed)));
}

engine::Routine MenuUIManager::Reveal(std::vector<Ref<GameObject>> listed) {
  for (std::size_t i = 0; i < listed.size(); ++i) {
    std::vector<GameObject*> hidden;
    for (const Ref<GameObject>& obj : listed)
      if (obj && !obj->activeSelf()) hidden.push_back(obj.get());
    // Something else showed the rest already: nothing left to wait for.
    if (hidden.empty()) co_return;
    hidden[static_cast<std::size_t>(platform::Random::Range(0, static_cast<int>(hidden.size())))]->SetActive(true);
    co_await engine::WaitForSeconds{platform::Random::Range(kRevealGapMin, kRevealGapMax)};
  }
  co_await engine::WaitForSeconds{0.5f};
}

// ---------------------------------------------------------------------------------------
// Buttons
// ---------------------------------------------------------------------------------------
void MenuUIManager::Start_OnClick() {
  AudioCues::Play("Vwoom");
  AudioCues::Play("colour");
  if (uiManager* ui = uiManager::Instance()) ui->StartGame();
}

void MenuUIManager::Shop_OnClick() {
  ShopUIManager::OpenShop(nullptr);
  AudioCues::Play("affirm1");
}

void MenuUIManager::OpenShop_OnClick() { ShopUIManager::OpenShop(nullptr); }

void MenuUIManager::OpenArmShop_OnClick() { StoreUIManager::OpenShop(); }

void MenuUIManager::Leader_OnClick() { AudioCues::Play("affirm1"); }

void MenuUIManager::Achieve_OnClick() { AudioCues::Play("affirm1"); }

void MenuUIManager::Options_OnClick() {
  AudioCues::Play("affirm1");
  gameObject().world().Destroy(&gameObject());
  if (uiManager* ui = uiManager::Instance()) ui->ShowOptions(true);
}

}  // namespace VantorGames
