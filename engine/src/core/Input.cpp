// Input: the feed writes pending state, the frame's input phase latches it, and the
// queries compare this frame with the last, so "down" is true in exactly one frame.
#include "engine/Input.h"
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include "WorldImpl.h"
#include "engine/FrameTap.h"

namespace engine {

namespace {
struct KeyName { KeyCode key; std::string_view name; };
// Names must be lower case, since KeyCodeFromName lowers its input before comparing. The array
// size has to match the entry count: a larger size would add entries with an empty name.
constexpr std::array<KeyName, 21> kNames{{
    {KeyCode::Space, "space"}, {KeyCode::Escape, "escape"}, {KeyCode::Return, "return"},
    {KeyCode::Tab, "tab"}, {KeyCode::Backspace, "backspace"}, {KeyCode::UpArrow, "up"},
    {KeyCode::DownArrow, "down"}, {KeyCode::LeftArrow, "left"}, {KeyCode::RightArrow, "right"},
    {KeyCode::F11, "f11"}, {KeyCode::F12, "f12"}, {KeyCode::LeftShift, "leftshift"},
    {KeyCode::LeftAlt, "leftalt"}, {KeyCode::LeftControl, "leftcontrol"}, {KeyCode::A, "a"},
    {KeyCode::D, "d"}, {KeyCode::S, "s"}, {KeyCode::W, "w"}, {KeyCode::Mouse0, "mouse0"},
    {KeyCode::JoystickButton0, "joystickbutton0"}, {KeyCode::JoystickButton1, "joystickbutton1"},
}};
struct Alias { std::string_view alias; KeyCode key; };
// Accepted as input only; KeyCodeName reads kNames alone, so "esc" parses to Escape but prints as
// "escape".
constexpr std::array<Alias, 9> kAliases{{
    {"enter", KeyCode::Return}, {"esc", KeyCode::Escape}, {"shift", KeyCode::LeftShift},
    {"alt", KeyCode::LeftAlt}, {"ctrl", KeyCode::LeftControl}, {"control", KeyCode::LeftControl},
    {"uparrow", KeyCode::UpArrow}, {"downarrow", KeyCode::DownArrow}, {"leftarrow", KeyCode::LeftArrow},
}};

// Null when there is no current world. Queries then answer false, zero or a default vector, and
// feed calls are dropped.
InputState* State() {
  World* w = World::Current();
  return w ? &w->impl().input : nullptr;
}
std::size_t Index(KeyCode k) { return static_cast<std::size_t>(k); }
}  // namespace

KeyCode KeyCodeFromName(std::string_view name) {
  std::string lower(name);
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF, which plain char can produce for non-ASCII bytes.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (auto& k : kNames)
    if (k.name == lower) return k.key;
  for (auto& a : kAliases)
    if (a.alias == lower) return a.key;
  if (lower == "rightarrow") return KeyCode::RightArrow;
  return KeyCode::None;
}

std::string_view KeyCodeName(KeyCode key) {
  for (auto& k : kNames)
    if (k.key == key) return k.name;
  return "none";
}

// --- Latched state ---------------------------------------------------------------------

void InputState::Latch() {
  // Each previous value is saved before its current one is overwritten; swapping a pair would make
  // both equal and hide every edge. Pending state is not cleared, so a key fed once as down stays
  // held until it is fed as up, and only the last value fed before a latch counts.
  prevKeys = keys;
  keys = pendingKeys;
  prevMouse = mouse;
  mouse = pendingMouse;
  prevButtons = buttons;
  buttons = pendingButtons;
  mousePos = pendingMousePos;
  prevTouches = touches;
  touches = pendingTouches;
}

// Latches a complete supplied frame instead of the pending state. The pending fields stay
// untouched, so Pending() still reports what was fed.
void InputState::Latch(const InputFrame& f) {
  prevKeys = keys;
  keys = f.keys;
  prevMouse = mouse;
  mouse = f.mouse;
  prevButtons = buttons;
  buttons = f.buttons;
  mousePos = f.mousePosition;
  prevTouches = touches;
  touches = f.touches;
}

InputFrame InputState::Pending() const {
  return InputFrame{pendingKeys, pendingMouse, pendingButtons, pendingMousePos, pendingTouches};
}

InputFrame InputState::Current() const { return InputFrame{keys, mouse, buttons, mousePos, touches}; }

// Reports new presses only: releases and pointer movement do not count, and a button absent from
// the earlier frame counts as up. Touches going from 1 to 2 give true, from 2 to 1 false.
bool InputFrame::PressedSince(const InputFrame& before) const {
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i] && !before.keys[i]) return true;
  for (std::size_t i = 0; i < mouse.size(); ++i)
    if (mouse[i] && !before.mouse[i]) return true;
  for (const auto& [name, down] : buttons) {
    if (!down) continue;
    auto it = before.buttons.find(name);
    if (it == before.buttons.end() || !it->second) return true;
  }
  return touches > before.touches;
}

bool InputState::Key(KeyCode k, bool previous) const {
  // None and Count are not real keys and are turned away before they can be used as an index.
  if (k == KeyCode::None || k == KeyCode::Count) return false;
  const auto& ks = previous ? prevKeys : keys;
  const auto& ms = previous ? prevMouse : mouse;
  // The left mouse button is both a key and mouse button 0.
  if (k == KeyCode::Mouse0) return ks[Index(k)] || ms[0];
  return ks[Index(k)];
}

bool InputState::Mouse(int button, bool previous) const {
  // Button 0 goes through Key so that both places where the left button may be stored are
  // consulted.
  if (button == 0) return Key(KeyCode::Mouse0, previous);
  if (button < 0 || button > 2) return false;
  return (previous ? prevMouse : mouse)[static_cast<std::size_t>(button)];
}

// Combines the button's own state with its built-in key, mouse and touch sources. The union is
// taken before frames are compared, so clicking while Space is already held gives no second "down"
// for Fire1, and its "up" waits until every source is released.
bool InputState::Button(std::string_view name, bool previous) const {
  const auto& direct = previous ? prevButtons : buttons;
  auto it = direct.find(name);
  bool held = it != direct.end() && it->second;
  if (name == "Fire1")
    held = held || Key(KeyCode::Space, previous) || Key(KeyCode::Mouse0, previous) ||
           Key(KeyCode::JoystickButton0, previous) || (previous ? prevTouches : touches) > 0;
  else if (name == "Jump")
    held = held || Key(KeyCode::Space, previous);
  return held;
}

// --- Queries ---------------------------------------------------------------------------

bool Input::GetKey(KeyCode k) { auto* s = State(); return s && s->Key(k, false); }
// With a key latched as up, down, down, up over four frames, GetKey is true in frames two and
// three, GetKeyDown only in two and GetKeyUp only in four.
bool Input::GetKeyDown(KeyCode k) { auto* s = State(); return s && s->Key(k, false) && !s->Key(k, true); }
bool Input::GetKeyUp(KeyCode k) { auto* s = State(); return s && !s->Key(k, false) && s->Key(k, true); }
bool Input::GetButton(std::string_view n) { auto* s = State(); return s && s->Button(n, false); }
bool Input::GetButtonDown(std::string_view n) { auto* s = State(); return s && s->Button(n, false) && !s->Button(n, true); }
bool Input::GetButtonUp(std::string_view n) { auto* s = State(); return s && !s->Button(n, false) && s->Button(n, true); }
bool Input::GetMouseButtonDown(int b) { auto* s = State(); return s && s->Mouse(b, false) && !s->Mouse(b, true); }
bool Input::GetMouseButton(int b) { auto* s = State(); return s && s->Mouse(b, false); }
bool Input::GetMouseButtonUp(int b) { auto* s = State(); return s && !s->Mouse(b, false) && s->Mouse(b, true); }
Vector2 Input::mousePosition() { auto* s = State(); return s ? s->mousePos : Vector2{}; }
int Input::touchCount() { auto* s = State(); return s ? s->touches : 0; }

// --- Feed ------------------------------------------------------------------------------

void InputFeed::SetKey(KeyCode k, bool down) {
  // Feed calls write pending state only, so queries see the change after the next latch that
  // copies pending state.
  auto* s = State();
  if (s && k != KeyCode::None && k != KeyCode::Count) s->pendingKeys[Index(k)] = down;
}
void InputFeed::SetButton(std::string_view name, bool down) {
  auto* s = State();
  if (!s) return;
  // Searching first avoids building a std::string for a name already present. A released button
  // keeps its entry with the value false.
  auto it = s->pendingButtons.find(name);
  if (it != s->pendingButtons.end()) it->second = down;
  else s->pendingButtons.emplace(std::string(name), down);
}
void InputFeed::SetMouseButton(int button, bool down) {
  auto* s = State();
  if (!s) return;
  // The left button is stored as the Mouse0 key, while 1 and 2 use the mouse array. Other numbers
  // are ignored.
  if (button == 0) s->pendingKeys[Index(KeyCode::Mouse0)] = down;
  else if (button > 0 && button <= 2) s->pendingMouse[static_cast<std::size_t>(button)] = down;
}
void InputFeed::SetMousePosition(Vector2 p) { if (auto* s = State()) s->pendingMousePos = p; }
// A negative count is stored as 0.
void InputFeed::SetTouchCount(int n) { if (auto* s = State()) s->pendingTouches = std::max(0, n); }

}  // namespace engine
