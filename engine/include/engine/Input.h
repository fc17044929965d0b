// Input: keys and the virtual button "Fire1" as the front end or a headless script set them.
// Down and up are true only in the frame the change happened.
#pragma once
#include <string_view>
#include "engine/Math.h"

namespace engine {

enum class KeyCode {
  None, Space, Escape, Return, Tab, Backspace, UpArrow, DownArrow, LeftArrow, RightArrow,
  F11, F12, LeftShift, LeftAlt, LeftControl, A, D, S, W, Mouse0, JoystickButton0, JoystickButton1,
  Count
};
// "space", "escape", "return"/"enter", "tab", "up", "down", "left", "right", "f11", "f12", ...
KeyCode KeyCodeFromName(std::string_view name);
std::string_view KeyCodeName(KeyCode key);

struct Input {
  static bool GetKey(KeyCode k);
  static bool GetKeyDown(KeyCode k);
  static bool GetKeyUp(KeyCode k);
  // Virtual buttons: "Fire1" (Space, left mouse button, touch, gamepad A) and "Jump" (Space).
  static bool GetButton(std::string_view name);
  static bool GetButtonDown(std::string_view name);
  static bool GetButtonUp(std::string_view name);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButton(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mousePosition();  // pixels, origin bottom-left
  static int touchCount();
};

// The side that feeds input: the front end or the headless script. Changes made between
// frames show up in the next frame's input phase.
struct InputFeed {
  static void SetKey(KeyCode k, bool down);
  static void SetButton(std::string_view name, bool down);  // "Fire1"
  static void SetMouseButton(int button, bool down);
  static void SetMousePosition(Vector2 pixels);
  static void SetTouchCount(int n);
};

}  // namespace engine
