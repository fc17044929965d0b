// SDL events to engine input, without a window: key and button mapping, taps shorter than a
// frame, the window's own shortcuts, gamepad sources, pointer coordinates.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/Input.h"
#include "engine/World.h"
#include "frontend/InputMapper.h"

namespace {

using engine::Input;
using engine::KeyCode;
using frontend::InputMapper;
using frontend::WindowAction;

// Feeds hand-built SDL events to an InputMapper and checks what engine::Input reports, with no
// window or device involved. Small builders fill in the fields the tests vary on a zeroed event.
// The fixture holds the mapper and a current world: a test queues events with Handle, calls Frame
// to apply them and step, then queries Input. Edges such as GetKeyDown belong to the frame just
// run, so the number of Frame calls before a check matters.
SDL_Event Key(SDL_Keycode sym, bool down, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

SDL_Event Mouse(bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Pad(Uint8 button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.button = button;
  return e;
}

SDL_Event Stick(Uint8 axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}

class Mapper : public ::testing::Test {
 protected:
  void SetUp() override {
    world.MakeCurrent();
    // Window points and drawable pixels match one to one here, so only the flip of y shows in
    // tests that keep this viewport.
    input.SetViewport(400, 300, 400, 300);
  }
  // One frame as the window runs it: hand over the input, then step.
  void Frame() {
    // Input must go in before the step for that step to see it. The down and up edges stay
    // readable after Step returns, until the next Frame.
    input.ApplyFrame();
    world.Step(1.f / 60);
  }
  engine::World world;
  InputMapper input;
};

TEST_F(Mapper, KeysAndPadButtonsReachTheirEngineKeys) {
  struct Case {
    SDL_Event down, up;
    KeyCode key;
  };
  const Case cases[] = {
      {Key(SDLK_SPACE, true), Key(SDLK_SPACE, false), KeyCode::Space},
      {Key(SDLK_ESCAPE, true), Key(SDLK_ESCAPE, false), KeyCode::Escape},
      {Key(SDLK_RETURN, true), Key(SDLK_RETURN, false), KeyCode::Return},
      {Key(SDLK_KP_ENTER, true), Key(SDLK_KP_ENTER, false), KeyCode::Return},
      {Key(SDLK_TAB, true), Key(SDLK_TAB, false), KeyCode::Tab},
      {Key(SDLK_LEFT, true), Key(SDLK_LEFT, false), KeyCode::LeftArrow},
      {Key(SDLK_RSHIFT, true), Key(SDLK_RSHIFT, false), KeyCode::LeftShift},
      {Pad(SDL_CONTROLLER_BUTTON_A, true), Pad(SDL_CONTROLLER_BUTTON_A, false), KeyCode::JoystickButton0},
      {Pad(SDL_CONTROLLER_BUTTON_B, true), Pad(SDL_CONTROLLER_BUTTON_B, false), KeyCode::JoystickButton1},
      {Pad(SDL_CONTROLLER_BUTTON_DPAD_UP, true), Pad(SDL_CONTROLLER_BUTTON_DPAD_UP, false), KeyCode::UpArrow},
      {Pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true), Pad(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false), KeyCode::RightArrow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(engine::KeyCodeName(c.key)));
    EXPECT_EQ(input.Handle(c.down), WindowAction::None);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(c.key));
    // The release matters to the next row too: Return and keypad Enter share an engine key, and a
    // key still held would give no fresh GetKeyDown.
    input.Handle(c.up);
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(c.key));
  }
}

TEST_F(Mapper, SpaceAndPadAAreFire1) {
  input.Handle(Key(SDLK_SPACE, true));
  Frame();
  EXPECT_TRUE(Input::GetButtonDown("Fire1"));
  input.Handle(Key(SDLK_SPACE, false));
  Frame();
  input.Handle(Pad(SDL_CONTROLLER_BUTTON_A, true));
  Frame();
  EXPECT_TRUE(Input::GetButtonDown("Fire1"));
}

// Both edges arrive before a single frame, yet they are spread over two: the first Frame shows the
// press and the second the release, so a quick tap is not lost. After a third, nothing is held or
// pending.
TEST_F(Mapper, ATapShorterThanAFrameIsSeenDownThenUp) {
  input.Handle(Key(SDLK_SPACE, true));
  input.Handle(Key(SDLK_SPACE, false));
  input.Handle(Mouse(true, 100, 50));
  input.Handle(Mouse(false, 100, 50));
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // y is flipped within 300 rows: 299 - 50 = 249.
  EXPECT_EQ(Input::mousePosition(), (engine::Vector2{100, 249}));
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  Frame();
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  EXPECT_FALSE(input.HasPending());
}

TEST_F(Mapper, KeyRepeatsDoNotPressAgain) {
  input.Handle(Key(SDLK_SPACE, true));
  Frame();
  input.Handle(Key(SDLK_SPACE, true, KMOD_NONE, true));
  Frame();
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
}

TEST_F(Mapper, WindowShortcutsAreTheWindowsOnly) {
  EXPECT_EQ(input.Handle(Key(SDLK_F11, true)), WindowAction::ToggleFullscreen);
  EXPECT_EQ(input.Handle(Key(SDLK_F12, true)), WindowAction::Screenshot);
  // Alt+Enter toggles full screen and must not press the selected control.
  EXPECT_EQ(input.Handle(Key(SDLK_RETURN, true, KMOD_LALT)), WindowAction::ToggleFullscreen);
  Frame();
  EXPECT_FALSE(Input::GetKey(KeyCode::Return));
  // The press never reached the engine, so its release must not surface as a key up either, nor
  // stay pending.
  input.Handle(Key(SDLK_RETURN, false, KMOD_LALT));
  Frame();
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Return));
  EXPECT_FALSE(input.HasPending());
}

TEST_F(Mapper, AKeyHeldByTwoSourcesStaysDownUntilBothLetGo) {
  input.Handle(Key(SDLK_UP, true));
  input.Handle(Pad(SDL_CONTROLLER_BUTTON_DPAD_UP, true));
  Frame();
  // The pad still holds UpArrow, so letting go of the keyboard key alone must not release it.
  input.Handle(Key(SDLK_UP, false));
  Frame();
  EXPECT_TRUE(Input::GetKey(KeyCode::UpArrow));
  input.Handle(Pad(SDL_CONTROLLER_BUTTON_DPAD_UP, false));
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::UpArrow));
}

// Press and release use different thresholds: 30000 presses, 14000 keeps the key held, 2000
// releases it. With a single threshold, a stick hovering near it would press and release over and
// over.
TEST_F(Mapper, TheStickMovesLikeTheArrowsWithoutChattering) {
  input.Handle(Stick(SDL_CONTROLLER_AXIS_LEFTY, 30000));
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::DownArrow));
  input.Handle(Stick(SDL_CONTROLLER_AXIS_LEFTY, 14000));  // between release and press: held
  Frame();
  EXPECT_TRUE(Input::GetKey(KeyCode::DownArrow));
  input.Handle(Stick(SDL_CONTROLLER_AXIS_LEFTY, 2000));
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::DownArrow));
  input.Handle(Stick(SDL_CONTROLLER_AXIS_LEFTX, -30000));
  Frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::LeftArrow));
}

// Points are scaled by 800 / 400 = 2 and y is flipped against the last row, 599: (100, 50) gives x
// = 200 and y = 599 - 100 = 499. Fractions are scaled too, so (399.5, 299.5) reaches the corner
// (799, 0).
TEST_F(Mapper, PointerIsInDrawablePixelsFromTheBottomLeft) {
  // A high-density display: the drawable has twice the window's points.
  input.SetViewport(400, 300, 800, 600);
  EXPECT_EQ(input.ToEnginePixels(0, 0), (engine::Vector2{0, 599}));
  EXPECT_EQ(input.ToEnginePixels(100, 50), (engine::Vector2{200, 499}));
  EXPECT_EQ(input.ToEnginePixels(399.5f, 299.5f), (engine::Vector2{799, 0}));
}

TEST_F(Mapper, ReleasingEverythingLetsGoOffThePointer) {
  input.Handle(Key(SDLK_SPACE, true));
  input.Handle(Mouse(true, 10, 10));
  Frame();
  input.ReleaseAll();
  Frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  // Letting go where nothing is: a button under the pointer is not clicked by focus loss.
  EXPECT_LT(Input::mousePosition().x, 0);
}

}  // namespace
