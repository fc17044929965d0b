// FrameTap: one observer a world may carry that sees every frame's outside inputs (its time,
// what the input phase latches, controls pressed by name, pauses) and may stand in for them.
// It is what a run recorder writes down and what a replay feeds back.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include "engine/Input.h"
#include "engine/Math.h"

namespace engine {

// The whole input state one frame latches.
struct InputFrame {
  static constexpr std::size_t kKeys = static_cast<std::size_t>(KeyCode::Count);
  std::array<bool, kKeys> keys{};
  std::array<bool, 3> mouse{};  // mouse button 0 is the key Mouse0
  std::map<std::string, bool, std::less<>> buttons;  // buttons the feed named ("Fire1")
  Vector2 mousePosition{};
  int touches = 0;

  bool operator==(const InputFrame& o) const {
    return keys == o.keys && mouse == o.mouse && buttons == o.buttons && mousePosition.x == o.mousePosition.x &&
           mousePosition.y == o.mousePosition.y && touches == o.touches;
  }
  // Something pressed now that was not pressed in `before`: a key, a mouse button, a named
  // button or one more touch.
  bool PressedSince(const InputFrame& before) const;
};

// Something that reached the world from outside its frame: a control pressed or switched by
// name (scripts, the bot), or the application paused or resumed.
struct OutsideEvent {
  enum class Kind { Click, Toggle, Pause };
  Kind kind = Kind::Click;
  std::string name;        // the control's name (Click, Toggle)
  bool on = false;         // the toggle's new state; paused (Pause)
  bool duringFrame = false;  // it happened inside World::Step
};

class FrameTap {
 public:
  virtual ~FrameTap() = default;
  // First thing in a frame, before its time advances: the frame's unscaled time.
  virtual float FrameStarts(float unscaledDt) { return unscaledDt; }
  // What the feed holds for this frame; a non-null result is latched instead.
  virtual const InputFrame* InputFor(const InputFrame& fed) { return nullptr; }
  // What the frame latched, right after the input phase.
  virtual void Latched(const InputFrame& input) {}
  // An outside event before it acts; false swallows it.
  virtual bool Outside(const OutsideEvent& e) { return true; }
};

}  // namespace engine
