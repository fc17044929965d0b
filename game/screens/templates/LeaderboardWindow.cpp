// LeaderboardWindow: the leaderboard's panel and the clip "leaderboard" that slides it in
// from below; played backward it slides it away, and its first frame then closes it.
#include <memory>
#include <string>
#include "engine/Animation.h"
#include "game/screens/LeaderUIManager.h"
#include "game/screens/templates/WindowBuilders.h"
#include "game/screens/templates/Windows.h"

namespace VantorGames::screens {

using engine::Ref;

namespace {
// Over the menu and the game-over screen it opens from, under the credits shop.
constexpr int kLeaderOrder = 35;
// Serves both as the clip's length and as the time of its last key, so the panel reaches its place
// exactly as the clip ends.
constexpr float kSlide = 0.45f;
}  // namespace

void BuildLeaderboard(GameObject& root) {
  MakeWindow(root, kLeaderOrder);
  auto* board = root.AddComponent<LeaderUIManager>();
  // The button callbacks below outlive this function, so they hold this handle and test it before
  // calling; when it tests empty, a press does nothing.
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
  board->Empty = TextBox(p, "Empty", {0.5f, 0.55f}, {800, 200}, 48, "NO RUNS YET", kDimInk);
  board->Message = TextBox(p, "Message", {0.5f, 0.19f}, {820, 60}, 30, "", kDimInk);

  // One row a listed run, hidden until the window fills it.
  GameObject& runs = ExemptFromReveal(Area(p, "Runs", {0.02f, 0.23f}, {0.98f, 0.85f})->gameObject());
  board->Runs = &runs;
  // Rows share the height of Runs equally, in anchor fractions. Anchors count up from the bottom,
  // so top starts at 1 and falls: with ten rows kRow would be 0.1, and i = 2 would span 0.7 to
  // 0.8.
  constexpr float kRow = 1.f / LeaderUIManager::kListed;
  for (int i = 0; i < LeaderUIManager::kListed; ++i) {
    const float top = 1.f - kRow * static_cast<float>(i);
    GameObject& row = Area(runs, "Run" + std::to_string(i + 1), {0, top - kRow}, {1, top})->gameObject();
    Label(Box(row, "Rank", {0.05f, 0.5f}, {70, 60})->gameObject(), "", 36, kDimInk);
    Label(Box(row, "Loops", {0.215f, 0.5f}, {220, 60})->gameObject(), "", 36, kInk, engine::TextAnchor::MiddleLeft);
    Label(Box(row, "Details", {0.515f, 0.5f}, {360, 60})->gameObject(), "", 22, kDimInk,
          engine::TextAnchor::MiddleLeft);
    GameObject& mark = Box(row, "New", {0.74f, 0.5f}, {80, 40})->gameObject();
    Fill(mark, kPrimaryFace);
    TextBox(mark, "Label", {0.5f, 0.5f}, {80, 40}, 24, "NEW", kPrimaryInk);
    const std::string watch = "Watch" + std::to_string(i + 1);
    // The index is captured by value because i changes with the loop. Names count from one and the
    // index from zero, so Watch1 calls Watch(0).
    MakeButton(row, watch, {0.89f, 0.5f}, {190, 62}, "WATCH", 30, "Watch", [b, i] { if (b) b->Watch(i); });
    row.SetActive(false);
  }
  MakeButton(p, "CloseButton", {0.5f, 0.1f}, {400, 110}, "CLOSE", 48, "close", [b] { if (b) b->close(); })->isCancel =
      true;

  auto clip = std::make_shared<engine::AnimationClip>(LeaderUIManager::kClip, kSlide);
  // The path is made of object names, SafePage's default "Page" and "Panel" above; renaming either
  // breaks the slide. On a page 1920 units high the panel's top rests near 1690, so -2400 starts
  // it wholly below the screen.
  clip->SetCurve("Page/Panel", engine::ClipProperty::AnchoredPositionY,
                 {{{0, -2400}, {kSlide, 0}}, engine::CurveInterpolation::Smooth});
  clip->AddEvent(0, "Home");
  auto* anim = root.AddComponent<engine::Animation>();
  anim->AddClip(clip);
  // Naming the clip here and playing automatically lets the window slide in without a separate
  // call.
  anim->clip = LeaderUIManager::kClip;
  anim->playAutomatically = true;
}

}  // namespace VantorGames::screens
