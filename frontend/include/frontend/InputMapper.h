// Turns the window's SDL events into the engine's input: keys, the mouse, touches and a
// gamepad, one change per input per frame so a tap shorter than a frame is never lost.
#pragma once
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"

union SDL_Event;

namespace frontend {

// What an event asks of the window itself rather than of the game.
enum class WindowAction { None, ToggleFullscreen, Screenshot };

class InputMapper {
 public:
  // Window size in SDL's coordinates (points) and the drawable's size in pixels: the
  // engine's pointer is in pixels with its origin at the bottom left.
  void SetViewport(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
  engine::Vector2 ToEnginePixels(float windowX, float windowY) const;

  // Records what the event changes; returns what the window should do about it.
  WindowAction Handle(const SDL_Event& event);

  // Hands this frame's changes to engine::InputFeed: at most one change per key, button
  // or touch count; later changes of the same input wait for the next frame.
  void ApplyFrame();
  // Everything goes up (focus lost: no key may stay held while the window is away).
  void ReleaseAll();

  bool HasPending() const { return !queue_.empty(); }

 private:
  enum class Source : std::uint8_t { Keyboard = 1, GamepadButton = 2, GamepadStick = 4 };
  struct Change {
    enum class Kind { Key, MouseButton, MouseMove, Touches } kind;
    engine::KeyCode key = engine::KeyCode::None;
    int button = 0;
    bool down = false;
    int touches = 0;
    engine::Vector2 position{};
  };
  void SetSource(engine::KeyCode key, Source source, bool down);
  void Queue(Change c) { queue_.push_back(c); }
  void StickAxis(int axis, int value);

  std::vector<Change> queue_;
  std::array<std::uint8_t, static_cast<std::size_t>(engine::KeyCode::Count)> sources_{};
  std::array<bool, 3> mouseDown_{};
  std::set<std::int64_t> fingers_;
  std::set<int> swallowedKeys_;  // keys whose press the window took (Alt+Enter)
  int stickX_ = 0, stickY_ = 0;  // -1, 0, 1 once past the threshold
  float scaleX_ = 1, scaleY_ = 1;
  int drawableHeight_ = 0;
};

}  // namespace frontend
