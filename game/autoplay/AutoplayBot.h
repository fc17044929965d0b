// AutoplayBot: the built-in player. It jumps the blocks with a human-like timing error
// that grows with the game's speed, and can play whole runs from the menu to game over.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "engine/Component.h"

namespace engine {
class Canvas;
}

namespace VantorGames {

class kill;

class AutoplayBot : public engine::Component {
 public:
  // Spread of the bot's tap timing, in real seconds; scaled by the game's speed it becomes
  // a spread in track distance, so faster laps are harder, as they are for a person.
  float timingSpread = 0.08f;
  // Real seconds the bot takes to react to a screen.
  float reaction = 0.6f;

  bool jumping = false;

  // Plays `runs` runs, printing one line a run and a total, then calls `finished`.
  void Autoplay(int runs, std::function<void(const std::string&)> print, std::function<void()> finished);
  bool autoplaying() const { return _runsWanted > 0 && !_done; }

  // Where the bot aims to take off, in track units before a block's centre: the jump's
  // apex then lies over the block.
  static float TakeOffDistance(float forwardSpeed, float jumpSpeed, float gravity);

  void Update() override;

 private:
  enum class Phase { Menu, Run, Continue, GameOver, Done };
  void Jump();
  void Drive();
  bool WindowOpen(const char* name) const;
  bool Click(const char* handler);
  void RecordRun();

  // Every canvas and deadly volume, active or not, in the world's order; looked up again only
  // when the world's set of objects changes, since the bot asks about them every frame.
  template <class T>
  struct Cached {
    std::uint64_t version = ~std::uint64_t{0};
    std::vector<T*> all;
  };
  template <class T>
  const std::vector<T*>& All(Cached<T>& cache) const;
  mutable Cached<engine::Canvas> _canvases;
  Cached<kill> _volumes;

  bool _tapHeld = false;
  struct Aim {
    float distance = 0;  // take-off distance chosen for this approach
    bool tapped = false;
  };
  std::map<std::uint64_t, Aim> _aim;  // per deadly volume, for the current lap
  float _lastZ = 0;
  // Autoplay.
  Phase _phase = Phase::Menu;
  int _runsWanted = 0, _runsStarted = 0, _runsDone = 0;
  bool _done = false;
  float _waited = 0;
  bool _continueDecided = false;
  int _continuesBought = 0;
  std::int64_t _totalLoops = 0, _totalJumps = 0, _totalContinues = 0;
  int _best = 0;
  std::function<void(const std::string&)> _print;
  std::function<void()> _finished;
};

}  // namespace VantorGames
