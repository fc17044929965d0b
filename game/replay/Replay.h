// A replay: what a run needs to be played again exactly. The state the run started from
// (the random source, the runner, its arms' animation, the controller's and the tutorial's
// counters, the preferences and the credits that change play), then every frame's time and
// latched input, and the presses by name that reached the game between or inside frames.
// Files are stamped with the build and the product catalogue that made them and refused by
// any other, so a replay is never played wrong.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>
#include "engine/Animation.h"
#include "engine/FrameTap.h"
#include "engine/Math.h"

namespace VantorGames::replay {

using PrefValue = std::variant<int, std::string>;

struct StartState {
  std::string random;        // the shared random source's whole state
  float timeScale = 1;
  double fixedRemainder = 0;  // physics time owed when the run began
  bool startedInFrame = false;  // StartGame was called inside a frame (a pointer press) ...
  float startFrameTime = 0;     // ... of this many unscaled seconds
  int screenWidth = 0, screenHeight = 0;
  // The runner.
  engine::Vector3 position;
  engine::Quaternion rotation;
  engine::Vector3 velocity, angularVelocity;
  bool kinematic = false;
  bool grounded = true, intro = false;
  float hold = 0;
  engine::Vector3 lastPosition;
  bool hasAnimator = false;
  engine::Animator::Memory animator;
  std::string arms, hands;   // the garments worn
  // The controller and the tutorial.
  bool armsOn = true;
  std::int32_t bestLoops = 0, hintDrops = 0, bestCleanScore = 0, gameMode = 0;
  std::int32_t tutorialProgress = 0, tutorialLoops = 0;
  float tutorialTempTime = 0;
  bool particles50 = false;
  // Stores.
  std::vector<std::pair<std::string, PrefValue>> prefs;
  std::int32_t credits = 0;
};

struct Event {
  std::uint32_t frame = 0;  // index of the frame it belongs to
  engine::OutsideEvent::Kind kind = engine::OutsideEvent::Kind::Click;
  std::string name;
  bool on = false;
  bool duringFrame = false;
};

struct Summary {
  bool finished = false;     // the run reached its game over (not cut off)
  std::int32_t loops = 0, continues = 0, jumps = 0, loopStreak = 0;
  float topSpeed = 0;        // mph, as the game-over screen shows it
  std::int64_t finishedAtMs = 0;
  std::uint64_t seed = 0;    // the process seed the run was played under
};

// What each frame latched, kept as the frames where the input changed: a run holds it still for
// many frames at a time, and a whole input state is a couple of hundred bytes. Reads like a
// vector of one input per frame.
class InputTrack {
 public:
  std::size_t size() const { return frames_; }
  bool empty() const { return frames_ == 0; }
  // The input of frame `frame` (< size()); stays valid until the track is changed.
  const engine::InputFrame& operator[](std::size_t frame) const;
  void push_back(const engine::InputFrame& input);
  void clear() { changes_.clear(), frames_ = 0; }
  // Frames with an input of their own, not the same as the frame before.
  std::size_t changes() const { return changes_.size(); }

 private:
  struct Change {
    std::size_t from;  // first frame with this input
    engine::InputFrame input;
  };
  std::vector<Change> changes_;
  std::size_t frames_ = 0;
};

struct Replay {
  std::string build;              // BuildStamp() of the build that recorded it
  std::uint64_t catalogue = 0;    // CatalogueStamp() when it was recorded
  StartState start;
  std::vector<float> frameTimes;  // unscaled seconds handed to each frame
  InputTrack inputs;              // what each frame latched
  std::vector<Event> events;
  Summary summary;
};

// The build's own stamp: version and the source revision it was configured from.
std::string BuildStamp();
// A digest of the product catalogue in use (garments, prices, requirements).
std::uint64_t CatalogueStamp();

std::vector<std::uint8_t> Encode(const Replay& replay);
struct Decoded {
  std::optional<Replay> replay;
  std::string error;  // why it was refused
};
// Refuses what is not a replay, is damaged, or was made by another build or catalogue.
Decoded Decode(const std::vector<std::uint8_t>& bytes);
// Atomic: the file is written aside and renamed over the old one.
bool WriteFile(const std::string& path, const Replay& replay, std::string* error = nullptr);
Decoded ReadFile(const std::string& path);

}  // namespace VantorGames::replay
