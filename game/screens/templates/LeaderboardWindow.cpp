// LeaderboardWindow: the leaderboard's panel and the clip "leaderboard" that slides it in
// from below; played backward it slides it away, and its first frame then closes it.
#include <memory>
#include "engine/Animation.h"
#include "screens/LeaderUIManager.h"
#include "screens/templates/WindowKit.h"
#include "screens/templates/Windows.h"

namespace VantorGames::screens {

using engine::Ref;

namespace {
// Over the menu and the game-over screen it opens from, under the credits shop.
constexpr int kLeaderOrder = 35;
constexpr float kSlide = 0.45f;
}  // namespace

void BuildLeaderboard(GameObject& root) {
  MakeWindow(root, kLeaderOrder);
  auto* board = root.AddComponent<LeaderUIManager>();
  Ref<LeaderUIManager> b(board);

  engine::RectTransform* back = Area(root, "background", {0, 0}, {1, 1});
  board->background = Fill(back->gameObject(), kInk.WithAlpha(0.6f));

  GameObject& page = SafePage(root)->gameObject();
  engine::RectTransform* panel = Area(page, "Panel", {0.06f, 0.12f}, {0.94f, 0.88f});
  Fill(panel->gameObject(), kPanel);
  GameObject& p = panel->gameObject();
  engine::RectTransform* header = Area(p, "header", {0, 0.86f}, {1, 1});
  board->header = Fill(header->gameObject(), kInk);
  Label(Area(header->gameObject(), "Title", {0, 0}, {1, 1})->gameObject(), "RANKS", 72, kPrimaryInk);
  TextBox(p, "Empty", {0.5f, 0.55f}, {800, 200}, 48, "NO RANKINGS YET", kDimInk);
  MakeButton(p, "CloseButton", {0.5f, 0.1f}, {400, 110}, "CLOSE", 48, "close", [b] { if (b) b->close(); })->isCancel =
      true;

  auto clip = std::make_shared<engine::AnimationClip>(LeaderUIManager::kClip, kSlide);
  clip->SetCurve("Page/Panel", engine::ClipProperty::AnchoredPositionY,
                 {{{0, -2400}, {kSlide, 0}}, engine::CurveInterpolation::Smooth});
  clip->AddEvent(0, "Home");
  auto* anim = root.AddComponent<engine::Animation>();
  anim->AddClip(clip);
  anim->clip = LeaderUIManager::kClip;
  anim->playAutomatically = true;
}

}  // namespace VantorGames::screens
