// MenuUIManager: the menu's start-up (focus, best label, reveal cascade, hand pulse) and
// its buttons. The cascade hides everything first so the controls pop in one by one.
#include "game/screens/MenuUIManager.h"
#include <functional>
#include "engine/Tween.h"
#include "engine/World.h"
#include "game/general/AudioCues.h"
#include "game/screens/Reveal.h"
#include "game/screens/ShopUIManager.h"
#include "game/screens/StoreUIManager.h"
#include "game/screens/uiManager.h"

namespace VantorGames {

using engine::GameObject;
using engine::Ref;

// Start sets the focus and the best label, then Intro hides the shown controls and hands that same
// list to a coroutine, which brings them back one at a time with short gaps. The buttons play a
// cue, open a shop or pass control to uiManager; going to the options also removes this menu.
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
  // The list is taken before anything is hidden, so the coroutine gets back exactly the objects
  // switched off here.
  std::vector<Ref<GameObject>> listed = ShownObjects(gameObject());
  for (const Ref<GameObject>& obj : listed) obj->SetActive(false);
  StartCoroutine(Reveal(std::move(listed)));
}

// The list is taken by value so that it lives in the coroutine's own frame; a reference to Intro's
// local would dangle after the first wait.
engine::Routine MenuUIManager::Reveal(std::vector<Ref<GameObject>> listed) {
  co_await RevealOneByOne(std::move(listed), kRevealGapMin, kRevealGapMax);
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
  // Nothing of this menu is used after this call; the options are opened through the uiManager
  // singleton.
  gameObject().world().Destroy(&gameObject());
  if (uiManager* ui = uiManager::Instance()) ui->ShowOptions(true);
}

}  // namespace VantorGames
