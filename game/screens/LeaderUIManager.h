// LeaderUIManager: the leaderboard window. It takes the arena's colour, slides in with its
// clip and, closed, slides back out and removes itself. Its content is the player's own
// record: the ten best kept runs, the newest of them marked, each with a control that plays
// its replay in the arena.
#pragma once
#include <cstdint>
#include <vector>
#include "engine/GameObject.h"
#include "engine/UI.h"

namespace VantorGames {

class uiManager;

class LeaderUIManager : public engine::Component {
 public:
  engine::Ref<uiManager> UIManager;
  engine::Ref<engine::Image> header;
  engine::Ref<engine::Image> background;
  bool showing = false;  // set by the opening clip's first frame
  // The list's container and the line shown while no run is kept (set by the template).
  engine::Ref<engine::GameObject> Runs;
  engine::Ref<engine::Text> Empty;
  engine::Ref<engine::Text> Message;  // why a replay cannot be watched

  static constexpr const char* kClip = "leaderboard";
  static constexpr int kListed = 10;

  // Button handlers.
  void close();
  // Plays the replay of the run on that row of the list (0 = the best run).
  void Watch(int row);
  // Clip event at the first frame of "leaderboard": the opening has begun, or the
  // closing has run back to the start.
  void Home();

  void Awake() override;
  void Start() override;

 private:
  void ShowRuns();
  std::vector<std::int64_t> _runIds;  // per row, the run shown there
  bool _closing = false;               // a close was pressed: the next Home ends it
};

}  // namespace VantorGames
