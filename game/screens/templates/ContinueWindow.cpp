// ContinueWindow: the continue offer's layout — a window in the arena colour with the
// countdown ring, the cost, the pay and advertisement buttons — and the window shown after
// a rewarded advertisement.
#include "game/screens/ContinueUIManager.h"
#include "game/screens/templates/WindowBuilders.h"
#include "game/screens/templates/Windows.h"

namespace VantorGames::screens {

using engine::Ref;

namespace {
// A window in the arena colour with a dark inner panel, so texts stay readable whatever
// the colour. Returns the inner panel.
GameObject& TintedWindow(GameObject& parent, const char* name, engine::Vector2 size, engine::Image** tinted) {
  engine::RectTransform* frame = Box(parent, name, {0.5f, 0.5f}, size);
  *tinted = Fill(frame->gameObject(), kInk);
  engine::RectTransform* inner = Area(frame->gameObject(), "Inner", {0, 0}, {1, 1});
  inner->SetOffsetMin({10, 10});
  inner->SetOffsetMax({-10, -90});
  Fill(inner->gameObject(), kPanel);
  return inner->gameObject();
}

// The title on the coloured band above the inner panel.
void Heading(GameObject& window, const char* text) {
  engine::RectTransform* band = Area(window, "Heading", {0, 1}, {1, 1});
  band->SetOffsetMin({0, -90});
  Label(band->gameObject(), text, 60, kPrimaryInk);
}
}  // namespace

void BuildContinue(GameObject& root) {
  MakeWindow(root, kContinueOrder);
  auto* offer = root.AddComponent<ContinueUIManager>();
  Ref<ContinueUIManager> c(offer);

  Fill(Area(root, "Shade", {0, 0}, {1, 1})->gameObject(), kShade);
  GameObject& page = SafePage(root)->gameObject();

  // --- The offer ---------------------------------------------------------------------
  GameObject& holder = Area(page, "ContinueHolder", {0, 0}, {1, 1})->gameObject();
  offer->ContinueHolder = &holder;
  engine::Image* window = nullptr;
  GameObject& inner = TintedWindow(holder, "ContinueWindow", {820, 880}, &window);
  offer->ContinueWindow = window;
  Heading(window->gameObject(), "CONTINUE?");

  engine::RectTransform* ring = Box(inner, "CountdownImage", {0.5f, 0.7f}, {300, 300});
  engine::Image* ringImage = Fill(ring->gameObject(), kInk, "ring");
  ringImage->type = engine::ImageType::Filled;
  ringImage->fillMethod = engine::FillMethod::Radial360;
  offer->CountdownImage = ringImage;
  offer->CountdownText = TextBox(inner, "CountdownText", {0.5f, 0.7f}, {240, 240}, 170);

  offer->ContinueCostText = TextBox(inner, "ContinueCostText", {0.5f, 0.44f}, {700, 80}, 56);
  MakeButton(inner, "BuyRetryButton", {0.5f, 0.29f}, {560, 120}, "CONTINUE", 56, "BuyRetry_OnClick",
             [c] { if (c) c->BuyRetry_OnClick(); }, true);

  engine::Button* ad = MakeButton(inner, "AdButton", {0.5f, 0.11f}, {560, 100}, "WATCH AD", 44, "ShowAd",
                                  [c] { if (c) c->ShowAd(); });
  offer->AdObj = &ad->gameObject();
  engine::RectTransform* remaining = Box(inner, "CreditsRemainingObj", {0.5f, 0.11f}, {700, 80});
  offer->CreditsRemainingObj = &remaining->gameObject();
  engine::RectTransform* remainingText = Area(remaining->gameObject(), "CreditsRemaining", {0, 0}, {1, 1});
  offer->CreditsRemaining = Label(remainingText->gameObject(), "", 40, kDimInk);

  // Quitting is a small close mark in the window's corner.
  engine::Button* quit = MakeButton(window->gameObject(), "QuitButton", {1, 1}, {80, 80}, "X", 48, "Quit_OnClick",
                                    [c] { if (c) c->Quit_OnClick(); });
  quit->rectTransform()->SetAnchoredPosition({-50, -45});
  quit->isCancel = true;

  // A backer window is not offered; its buttons stay hidden and unbound.
  engine::Button* backer = MakeButton(inner, "BackerButton", {0.25f, 0.11f}, {300, 100}, "BACK US", 36, "", {});
  offer->BackerButton = &backer->gameObject();
  engine::Button* backerContinue =
      MakeButton(inner, "BackerContinueButton", {0.75f, 0.11f}, {300, 100}, "CONTINUE", 36, "", {});
  offer->BackerContinueButton = &backerContinue->gameObject();
  backer->gameObject().SetActive(false);
  backerContinue->gameObject().SetActive(false);

  // --- After a rewarded advertisement --------------------------------------------------
  GameObject& postAd = Area(page, "PostAdHolder", {0, 0}, {1, 1})->gameObject();
  offer->PostAdHolder = &postAd;
  engine::Image* postWindow = nullptr;
  GameObject& postInner = TintedWindow(postAd, "PostAdWindow", {820, 600}, &postWindow);
  offer->PostAdWindow = postWindow;
  Heading(postWindow->gameObject(), "THANK YOU!");
  TextBox(postInner, "Message", {0.5f, 0.66f}, {700, 120}, 48, "Your continue is ready");
  MakeButton(postInner, "ContinueButton", {0.5f, 0.28f}, {560, 130}, "CONTINUE", 56, "Continue_OnClick",
             [c] { if (c) c->Continue_OnClick(); }, true);
  postAd.SetActive(false);
}

}  // namespace VantorGames::screens
