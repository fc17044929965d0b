// LeaderUIManager: the leaderboard window. It takes the arena's colour, slides in with its
// clip and, closed, slides back out and removes itself.
#pragma once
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

  static constexpr const char* kClip = "leaderboard";

  // Button handler.
  void close();
  // Clip event at the first frame of "leaderboard": the opening has begun, or the
  // closing has run back to the start.
  void Home();

  void Awake() override;
  void Start() override;
};

}  // namespace VantorGames
