// SDL events to engine input. Several sources may hold one engine key (the arrow key and
// the d-pad both mean "up"), so a key reads as down while any of them holds it.
#include "frontend/InputMapper.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace frontend {

using engine::KeyCode;

namespace {

// Handle turns each SDL event into either a WindowAction for the caller or queued Changes, and
// ApplyFrame later feeds those to the engine. Keys pass through SetSource, which keeps a bit mask
// of holders per key and queues a change only when the mask becomes empty or stops being empty.
// ApplyFrame lets each key, mouse button and the touch count change at most once per call and
// leaves the rest queued, so a quick tap still spans two frames. ReleaseAll clears the held state
// and queues the matching releases.
KeyCode FromKeycode(SDL_Keycode k) {
  switch (k) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return KeyCode::LeftShift;
    case SDLK_LALT:
    case SDLK_RALT: return KeyCode::LeftAlt;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return KeyCode::LeftControl;
    case SDLK_a: return KeyCode::A;
    case SDLK_d: return KeyCode::D;
    case SDLK_s: return KeyCode::S;
    case SDLK_w: return KeyCode::W;
    default: return KeyCode::None;
  }
}

// Unmapped buttons give None, which SetSource drops. The d-pad shares the arrow keys' codes, so
// menus need no separate gamepad path.
KeyCode FromPadButton(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return KeyCode::JoystickButton0;
    case SDL_CONTROLLER_BUTTON_B: return KeyCode::JoystickButton1;
    case SDL_CONTROLLER_BUTTON_BACK: return KeyCode::Escape;
    case SDL_CONTROLLER_BUTTON_START: return KeyCode::Return;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return KeyCode::UpArrow;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return KeyCode::DownArrow;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return KeyCode::LeftArrow;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return KeyCode::RightArrow;
    default: return KeyCode::None;
  }
}

std::size_t Index(KeyCode k) { return static_cast<std::size_t>(k); }

// A stick counts as pushed past half way and as released below a third, so a resting
// stick that drifts near the threshold does not chatter.
constexpr int kStickPress = 16384, kStickRelease = 10922;

}  // namespace

// Mouse events arrive in window units but the engine works in drawable pixels: a window 800 wide
// with a 1600 pixel drawable gives a scale of 2. A zero size falls back to 1 instead of dividing
// by zero.
void InputMapper::SetViewport(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
  scaleX_ = windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth) : 1.f;
  scaleY_ = windowHeight > 0 ? static_cast<float>(drawableHeight) / static_cast<float>(windowHeight) : 1.f;
  drawableHeight_ = drawableHeight;
}

engine::Vector2 InputMapper::ToEnginePixels(float windowX, float windowY) const {
  // Pixel centres: the top row of the window is the engine's row height - 1.
  const float x = windowX * scaleX_;
  // SDL's y grows downwards and the engine's upwards. With height 1080 and scale 1, window row 0
  // becomes 1079 and row 1079 becomes 0. Only the lower edge is clamped.
  const float y = static_cast<float>(drawableHeight_) - (windowY * scaleY_) - 1.f;
  return {x, std::max(0.f, y)};
}

// Each Source needs a bit of its own. If the keyboard and the d-pad both hold UpArrow, letting go
// of one leaves the mask nonzero and queues nothing; letting go of the second queues the release.
// A repeated press or release changes nothing either.
void InputMapper::SetSource(KeyCode key, Source source, bool down) {
  if (key == KeyCode::None) return;
  std::uint8_t& s = sources_[Index(key)];
  const bool was = s != 0;
  if (down) s = static_cast<std::uint8_t>(s | static_cast<std::uint8_t>(source));
  else s = static_cast<std::uint8_t>(s & ~static_cast<std::uint8_t>(source));
  const bool now = s != 0;
  if (was != now) Queue({Change::Kind::Key, key, 0, now, 0, {}});
}

void InputMapper::StickAxis(int axis, int value) {
  int& state = axis == SDL_CONTROLLER_AXIS_LEFTX ? stickX_ : stickY_;
  // Values between the two thresholds keep the current state: from rest, 20000 presses, falling to
  // 12000 still holds, and 10000 releases.
  int next = state;
  if (value >= kStickPress) next = 1;
  else if (value <= -kStickPress) next = -1;
  else if (std::abs(value) < kStickRelease) next = 0;
  if (next == state) return;
  // SDL reports a stick pushed down as positive y, so positive maps to DownArrow.
  const KeyCode negative = axis == SDL_CONTROLLER_AXIS_LEFTX ? KeyCode::LeftArrow : KeyCode::UpArrow;
  const KeyCode positive = axis == SDL_CONTROLLER_AXIS_LEFTX ? KeyCode::RightArrow : KeyCode::DownArrow;
  SetSource(negative, Source::GamepadStick, next < 0);
  SetSource(positive, Source::GamepadStick, next > 0);
  state = next;
}

WindowAction InputMapper::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const bool down = e.type == SDL_KEYDOWN;
      const SDL_Keycode sym = e.key.keysym.sym;
      // Dropped before the window shortcuts are looked at, so holding F11 toggles fullscreen once
      // instead of flickering.
      if (down && e.key.repeat) return WindowAction::None;
      if (sym == SDLK_F11) return down ? WindowAction::ToggleFullscreen : WindowAction::None;
      if (sym == SDLK_F12) return down ? WindowAction::Screenshot : WindowAction::None;
      const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
      if (enter && down && (e.key.keysym.mod & KMOD_ALT)) {
        // Alt+Enter is the window's: it must not also press the selected control.
        swallowedKeys_.insert(sym);
        return WindowAction::ToggleFullscreen;
      }
      // The release of a swallowed Enter is swallowed too, even if Alt was let go first. Both
      // Enter keys share one keyboard bit, so passing it on could release Return while the other
      // Enter is still held.
      if (!down && swallowedKeys_.erase(sym)) return WindowAction::None;
      SetSource(FromKeycode(sym), Source::Keyboard, down);
      return WindowAction::None;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                   : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
      if (button < 0) return WindowAction::None;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      const engine::Vector2 p = ToEnginePixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      // The button is already in this state, for example when the real release arrives after
      // ReleaseAll. Only the position is kept, so no second click edge is queued.
      if (mouseDown_[static_cast<std::size_t>(button)] == down) {
        Queue({Change::Kind::MouseMove, KeyCode::None, 0, false, 0, p});
        return WindowAction::None;
      }
      mouseDown_[static_cast<std::size_t>(button)] = down;
      Queue({Change::Kind::MouseButton, KeyCode::None, button, down, 0, p});
      return WindowAction::None;
    }
    case SDL_MOUSEMOTION:
      Queue({Change::Kind::MouseMove, KeyCode::None, 0, false, 0,
             ToEnginePixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))});
      return WindowAction::None;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP: {
      // Comparing sizes filters out a finger that is already known going down, or an unknown one
      // going up; neither changes the count.
      const auto before = fingers_.size();
      if (e.type == SDL_FINGERDOWN) fingers_.insert(static_cast<std::int64_t>(e.tfinger.fingerId));
      else fingers_.erase(static_cast<std::int64_t>(e.tfinger.fingerId));
      if (fingers_.size() != before)
        Queue({Change::Kind::Touches, KeyCode::None, 0, false, static_cast<int>(fingers_.size()), {}});
      return WindowAction::None;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      SetSource(FromPadButton(e.cbutton.button), Source::GamepadButton, e.type == SDL_CONTROLLERBUTTONDOWN);
      return WindowAction::None;
    case SDL_CONTROLLERAXISMOTION:
      // StickAxis treats every axis other than LEFTX as vertical, so the right stick and triggers
      // must be stopped here.
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        StickAxis(e.caxis.axis, e.caxis.value);
      return WindowAction::None;
    default:
      return WindowAction::None;
  }
}

// Meant to run once per frame. If Space goes down and up between two calls, this call applies the
// press and the next one the release; applied together, the press would be overwritten before the
// engine saw it. Later changes to the same key wait as well, in their original order.
void InputMapper::ApplyFrame() {
  std::vector<Change> later;
  std::array<bool, static_cast<std::size_t>(KeyCode::Count)> keyChanged{};
  std::array<bool, 3> buttonChanged{};
  // Shared by all buttons and moves: after left down, left up, right down, the left release waits
  // and so does the right press, though right has not changed yet. Keys and touches are not held
  // back by it.
  bool touchChanged = false, pointerBlocked = false;
  for (const Change& c : queue_) {
    switch (c.kind) {
      case Change::Kind::Key:
        if (keyChanged[Index(c.key)]) {
          later.push_back(c);
          break;
        }
        keyChanged[Index(c.key)] = true;
        engine::InputFeed::SetKey(c.key, c.down);
        break;
      case Change::Kind::MouseButton:
        // Pointer events keep their order: a press that waits holds back what follows it.
        if (pointerBlocked || buttonChanged[static_cast<std::size_t>(c.button)]) {
          pointerBlocked = true;
          later.push_back(c);
          break;
        }
        buttonChanged[static_cast<std::size_t>(c.button)] = true;
        // Position goes first, so the button changes with the pointer already where the click
        // happened.
        engine::InputFeed::SetMousePosition(c.position);
        engine::InputFeed::SetMouseButton(c.button, c.down);
        break;
      case Change::Kind::MouseMove:
        if (pointerBlocked) {
          later.push_back(c);
          break;
        }
        engine::InputFeed::SetMousePosition(c.position);
        break;
      case Change::Kind::Touches:
        if (touchChanged) {
          later.push_back(c);
          break;
        }
        touchChanged = true;
        engine::InputFeed::SetTouchCount(c.touches);
        break;
    }
  }
  // What waited becomes the new queue, with its order kept for the next call.
  queue_ = std::move(later);
}

// Releases are queued, not sent directly, so they stay behind presses still waiting and reach the
// engine through ApplyFrame. Real releases that arrive afterwards find the state already cleared
// and queue no second one.
void InputMapper::ReleaseAll() {
  for (std::size_t i = 0; i < sources_.size(); ++i)
    if (sources_[i]) {
      sources_[i] = 0;
      Queue({Change::Kind::Key, static_cast<KeyCode>(i), 0, false, 0, {}});
    }
  for (std::size_t b = 0; b < mouseDown_.size(); ++b)
    if (mouseDown_[b]) {
      mouseDown_[b] = false;
      // Off the window, so letting go cannot click what the pointer was over.
      Queue({Change::Kind::MouseButton, KeyCode::None, static_cast<int>(b), false, 0, {-1, -1}});
    }
  if (!fingers_.empty()) {
    fingers_.clear();
    Queue({Change::Kind::Touches, KeyCode::None, 0, false, 0, {}});
  }
  // The loop above already dropped the stick's key bits, so its state must match. Otherwise a
  // stick still held over would look unchanged and its next event would press nothing.
  stickX_ = stickY_ = 0;
  swallowedKeys_.clear();
}

}  // namespace frontend
