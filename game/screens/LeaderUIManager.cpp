// LeaderUIManager: the one clip event tells an opening that has just begun from a closing
// that has come back to the first frame; only the second removes the window. The list is
// read from the run store when the window starts.
#include "game/screens/LeaderUIManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/Animation.h"
#include "engine/World.h"
#include "game/general/AudioCues.h"
#include "platform/Clock.h"
#include "platform/Localisation.h"
#include "platform/RunStore.h"
#include "game/replay/ReplaySystem.h"
#include "game/run/GameManager.h"
#include "game/screens/uiManager.h"

namespace VantorGames {

namespace {

std::string DateText(std::int64_t ms) {
  const auto t = platform::Clock::TimePoint(std::chrono::milliseconds(ms));
  const platform::CivilTime c = platform::Clock::ToLocal(t);
  static constexpr const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                            "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  char buf[48];
  std::snprintf(buf, sizeof buf, "%d %s %d, %02d:%02d", c.day, kMonths[(c.month + 11) % 12], c.year, c.hour, c.minute);
  return buf;
}

void SetText(engine::GameObject& row, const char* child, const std::string& text) {
  if (engine::Transform* t = row.transform().Find(child))
    if (auto* label = t->gameObject().GetComponent<engine::Text>()) label->SetText(text);
}

}  // namespace

void LeaderUIManager::Awake() {
  OnMessage("Home", [this] { Home(); });
  if (!UIManager) UIManager = uiManager::Instance();
}

void LeaderUIManager::Start() {
  GameManager* gm = GameManager::Instance();
  const engine::Color c = gm ? gm->glowCol : engine::Color::white();
  if (header) header->color = c;
  if (background) background->color = c.WithAlpha(0.6f);
  ShowRuns();
}

void LeaderUIManager::ShowRuns() {
  const std::vector<platform::RunRecord> runs = platform::Runs::Current().Best(kListed);
  if (Empty) Empty->gameObject().SetActive(runs.empty());
  if (Message) Message->SetText("");
  // The newest of the listed runs is the one marked.
  std::int64_t newest = 0, newestAt = 0;
  for (const auto& r : runs)
    if (r.finishedAtMs > newestAt || (r.finishedAtMs == newestAt && r.id > newest)) newest = r.id, newestAt = r.finishedAtMs;
  _runIds.clear();
  if (!Runs) return;
  for (int i = 0; i < kListed; ++i) {
    engine::Transform* slot = Runs->transform().Find("Run" + std::to_string(i + 1));
    if (!slot) continue;
    engine::GameObject& row = slot->gameObject();
    const bool used = i < static_cast<int>(runs.size());
    row.SetActive(used);
    if (!used) continue;
    const platform::RunRecord& r = runs[static_cast<std::size_t>(i)];
    _runIds.push_back(r.id);
    SetText(row, "Rank", std::to_string(i + 1));
    SetText(row, "Loops", std::to_string(r.loops) + (r.loops == 1 ? " LOOP" : " LOOPS"));
    SetText(row, "Details",
            (r.continues == 0 ? std::string("CLEAN") : std::to_string(r.continues) + " CONT.") + "  " +
                DateText(r.finishedAtMs));
    if (engine::Transform* mark = row.transform().Find("New")) mark->gameObject().SetActive(r.id == newest);
    if (engine::Transform* watch = row.transform().Find("Watch" + std::to_string(i + 1)))
      if (auto* b = watch->gameObject().GetComponent<engine::Button>()) b->SetInteractable(r.hasReplay);
  }
}

void LeaderUIManager::Watch(int row) {
  if (row < 0 || row >= static_cast<int>(_runIds.size())) return;
  AudioCues::Play("affirm1");
  const auto bytes = platform::Runs::Current().ReplayOf(_runIds[static_cast<std::size_t>(row)]);
  replay::Decoded decoded;
  if (bytes) decoded = replay::Decode(*bytes);
  else decoded.error = "its replay is no longer kept";
  if (!decoded.replay) {
    if (Message) Message->SetText("CANNOT WATCH: " + platform::Localisation::ToUpper(decoded.error));
    return;
  }
  replay::ReplaySystem::Of(gameObject().world()).Play(std::move(*decoded.replay), [](replay::Ending) {
    // Back where the replay was chosen.
    if (uiManager* ui = uiManager::Instance()) ui->Leaderboard();
  });
}

void LeaderUIManager::close() {
  // The next first-frame event ends this closing, even when the opening's own first frame
  // never came (a press in the frame the window opened): otherwise it would count as the
  // opening and leave the window slid out for good.
  _closing = true;
  // Every press slides out from the full length, also one while a closing is under way.
  if (auto* anim = gameObject().GetComponent<engine::Animation>()) {
    anim->Stop(kClip);
    anim->Play(kClip, -1);
  }
}

void LeaderUIManager::Home() {
  if (!showing && !_closing) {
    showing = true;
    return;
  }
  gameObject().world().Destroy(&gameObject());
}

}  // namespace VantorGames
