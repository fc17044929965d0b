// ReplaySystem: records every run of the world it belongs to, from the run's start to its
// game over, and plays a recorded run back in the same arena.
//
// Recording starts in StartGame: the state the run starts from is taken there, then every
// frame's time and latched input and every press by name until getHighScore, where the
// finished run goes to the run store (and to the --record file). Playback puts the arena
// back in that state, with the preferences and the wallet swapped for copies in memory
// (so nothing the replay does is kept), starts the run, and feeds it the recorded frames
// instead of the player's; any press of the player's ends it. A replayed run is not recorded.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>
#include "engine/FrameTap.h"
#include "engine/GameObject.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "game/replay/Replay.h"

namespace VantorGames {
class GameManager;
}

namespace VantorGames::replay {

enum class Ending {
  Finished,     // the run reached its game over
  Stopped,      // the player pressed something
  OutOfFrames,  // the recording ended before the run did
};

class ReplaySystem final : public engine::EngineSystem, public engine::FrameTap {
 public:
  explicit ReplaySystem(engine::World& world);
  ~ReplaySystem() override;
  static ReplaySystem& Of(engine::World& world) { return world.System<ReplaySystem>(); }

  // --- Hooks of the game controller --------------------------------------------------
  static void RunStarting(GameManager& gm);
  // false: a replayed run ended here, so there is no game over and nothing is stored.
  static bool RunEnding(GameManager& gm);

  // --- Recording ---------------------------------------------------------------------
  // Finished runs go to the run store (default on) and, with a path, to that file too.
  void SetStoreRuns(bool on) { storeRuns_ = on; }
  void SetRecordPath(std::string path) { recordPath_ = std::move(path); }
  bool recording() const { return recording_; }
  // A run still under way when the program ends goes to the --record file as it stands
  // (its summary says it did not finish); it is not kept in the run store.
  void WriteUnfinishedRun();
  // Where the last finished run ranks among all kept runs (1 = best); 0 before any.
  int lastRank() const { return lastRank_; }
  std::int64_t lastRunId() const { return lastRunId_; }

  // --- Playback ----------------------------------------------------------------------
  // Plays from the next frame on (the arena at rest under a menu-type screen), or, with
  // `whenMenuOpens`, once the start-up and the intro are over and the main menu is open.
  // `ended` runs once the arena is back at the menu. False while a replay is already playing.
  bool Play(Replay replay, std::function<void(Ending)> ended, bool whenMenuOpens = false);
  bool replaying() const { return phase_ != Phase::Idle; }

  // --- The frame tap -----------------------------------------------------------------
  float FrameStarts(float unscaledDt) override;
  const engine::InputFrame* InputFor(const engine::InputFrame& fed) override;
  void Latched(const engine::InputFrame& input) override;
  bool Outside(const engine::OutsideEvent& e) override;
  void AfterUpdate(float dt) override;

 private:
  enum class Phase { Idle, Waiting, StartingInFrame, Playing };
  void TakeStartState(GameManager& gm);
  void Begin();
  void Finish(Ending ending);
  void FinishRecording(GameManager& gm);
  void ApplyEvents(std::uint32_t frame, bool duringFrame);
  void ShowBadge();
  void UpdateBadge();

  engine::World& world_;
  // Recording.
  bool storeRuns_ = true;
  std::string recordPath_;
  bool recording_ = false;
  Replay tape_;
  int lastRank_ = 0;
  std::int64_t lastRunId_ = 0;
  // Playback.
  Phase phase_ = Phase::Idle;
  Replay playing_;
  std::function<void(Ending)> ended_;
  bool whenMenuOpens_ = false;
  int settle_ = 0;            // frames still to wait once the menu is open
  std::size_t next_ = 0;      // the recorded frame the next frame plays
  std::size_t nextEvent_ = 0;
  std::optional<Ending> ending_;
  bool applying_ = false;     // the replay itself is pressing a control
  engine::InputFrame lastFed_, neutral_;
  // What the live game had before the replay swapped it.
  struct Live {
    std::string prefsLocation, walletLocation, random;
    std::map<std::string, std::variant<int, std::string>, std::less<>> prefs;
    bool armsOn = true;
    std::int32_t bestLoops = 0, hintDrops = 0, bestCleanScore = 0, gameMode = 0;
    std::int32_t tutorialProgress = 0, tutorialLoops = 0;
    float tutorialTempTime = 0;
  } live_;
  engine::Ref<engine::GameObject> badge_;
  engine::Ref<engine::Text> badgeLoops_;
  std::int32_t badgeShown_ = -1;
  // After a replay: the player's keys still held from the press that ended it stay unseen
  // until let go, so that press does not act again on the leaderboard.
  std::optional<engine::InputFrame> held_;
  engine::InputFrame masked_;
};

// The preference keys that change how a run plays (or what it records), copied into a
// replay and into the memory store it plays with.
const std::vector<std::string>& PlayPreferenceKeys();

}  // namespace VantorGames::replay
