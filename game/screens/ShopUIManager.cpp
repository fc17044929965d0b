// ShopUIManager: opening, closing and the advertisement reward of the credits shop. The
// clip "shop" carries one event at its first frame; the flag `showing` tells whether that
// event marks an opening that has just begun or a closing that has run back to the start.
#include "game/screens/ShopUIManager.h"
#include "engine/Animation.h"
#include "ostrel/ads/Advertising.h"
#include "game/general/AudioCues.h"
#include "game/general/CreditWallet.h"
#include "game/run/GameManager.h"

namespace VantorGames {

using engine::Ref;

namespace {
Ref<ShopUIManager> s_instance;
constexpr const char* kClip = "shop";
}  // namespace

ShopUIManager* ShopUIManager::_instance() { return s_instance.get(); }

void ShopUIManager::Awake() {
  s_instance = this;
  OnMessage("CloseShopIns", [this] { CloseShopIns(); });
  if (ShopUI) ShopUI->SetActive(false);
}

void ShopUIManager::OnDestroy() {
  if (s_instance.get() == this) s_instance.reset();
}

void ShopUIManager::OpenShop(std::function<void()> shopClosedEvent) {
  if (ShopUIManager* shop = _instance()) shop->Open(std::move(shopClosedEvent));
}

void ShopUIManager::Open(std::function<void()> shopClosedEvent) {
  _shopClosedEvent = std::move(shopClosedEvent);
  if (ShopUI) ShopUI->SetActive(true);
  CreditWallet::RefreshItems();
  GameManager* gm = GameManager::Instance();
  const engine::Color c = gm ? gm->glowCol : engine::Color::white();
  if (header) header->color = c;
  if (background) background->color = c.WithAlpha(0.8f);
  if (ShopHolder) ShopHolder->SetOffsetMin({0, 0});
  showing = false;
  _closing = false;
  if (auto* anim = gameObject().GetComponent<engine::Animation>()) {
    // From time 0 even when an opening is still under way.
    anim->Stop(kClip);
    anim->Play(kClip, 1);
  }
}

void ShopUIManager::CloseShop() {
  // The next first-frame event ends this closing, even when the opening's own first frame
  // never came (a press in the frame the shop opened): otherwise it would count as the
  // opening and leave the shop open but slid out of sight.
  _closing = true;
  // Every press slides out from the full length, also one while a closing is under way.
  if (auto* anim = gameObject().GetComponent<engine::Animation>()) {
    anim->Stop(kClip);
    anim->Play(kClip, -1);
  }
}

void ShopUIManager::CloseShopIns() {
  if (!showing && !_closing) {
    showing = true;
    return;
  }
  if (ShopUI) ShopUI->SetActive(false);
  // Taken first: the callback may open the shop again with a callback of its own.
  std::function<void()> closed = std::move(_shopClosedEvent);
  _shopClosedEvent = nullptr;
  if (closed) closed();
}

void ShopUIManager::ViewAd() {
  AudioCues::Play("affirm1");
  Ref<ShopUIManager> self(this);
  Ostrel::ToolkitLibrary::Advertising::ShowRewarded(
      [self](bool rewarded) {
        if (self) self->adComplete(rewarded);
      },
      false);
}

void ShopUIManager::adComplete(bool rewarded) {
  if (!rewarded) return;
  CreditWallet::AddCurrency(CreditWallet::kCredits, kAdReward);
  if (GameManager* gm = GameManager::Instance()) gm->RefreshCredit();
}

}  // namespace VantorGames
