// The window drawing the demo arena offscreen: colours, texts where their rectangles are,
// a resize to landscape, the text cache, pause on focus loss, input, screenshots.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <map>

#include "WindowHarness.h"
#include "engine/Device.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "frontend/WindowSettings.h"

namespace {

using harness::Find;
using harness::Image;
using harness::LoadPng;

class Window : public ::testing::Test, public harness::WindowTest {};

TEST_F(Window, DrawsTheArenaGlowAndTheOverlayWhereItsRectanglesAre) {
  const std::string png = (dir.path / "frame.png").string();
  options.screenshotAt = 0.5;
  options.screenshotPath = png;
  ASSERT_EQ(RunWindow(), 0);
  harness::KeepShot(png, "demo-portrait");
  const Image img = LoadPng(png);
  ASSERT_TRUE(img.ok());
  EXPECT_EQ(img.width, 540);
  EXPECT_EQ(img.height, 960);

  const harness::Box glow = Find(img, harness::Whole(img), harness::IsArenaGlow);
  EXPECT_GT(glow.count, img.width * img.height / 100) << "the arena's cyan should cover more than 1% of the frame";

  // The label sits centred in its button, and nothing white spills outside the button.
  const engine::Rect button = scene.buttonRect->ScreenRect();
  const harness::Box label = Find(img, button, harness::IsWhite);
  ASSERT_GT(label.count, 200);
  const float centreY = static_cast<float>(img.height) - (button.y + button.height * 0.5f);
  EXPECT_NEAR(label.cx(), button.x + button.width * 0.5f, 8);
  EXPECT_NEAR(label.cy(), centreY, 10);
  const engine::Rect below{button.x, 0, button.width, button.y - 2};
  EXPECT_EQ(Find(img, below, harness::IsWhite).count, 0);

  // The ring is filled 60% clockwise from the top: its right side is drawn, its left is not.
  const engine::Rect ring = scene.ring->rectTransform()->ScreenRect();
  const float cx = ring.x + ring.width * 0.5f, cy = ring.y + ring.height * 0.5f, r = ring.width * 0.5f * 0.93f;
  auto around = [&](float x, float y) { return engine::Rect{x - 3, y - 3, 6, 6}; };
  EXPECT_GT(Find(img, around(cx + r, cy), harness::IsWhite).count, 5) << "3 o'clock (25%) is filled";
  EXPECT_GT(Find(img, around(cx, cy - r), harness::IsWhite).count, 5) << "6 o'clock (50%) is filled";
  EXPECT_EQ(Find(img, around(cx - r, cy), harness::IsWhite).count, 0) << "9 o'clock (75%) is not";
}

}  // namespace

namespace {

void PushWindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  SDL_PushEvent(&e);
}

// Counts what the engine tells components about the application's state.
class PauseProbe : public engine::Component {
 public:
  std::vector<bool> pauses;
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
};

TEST_F(Window, AResizeToLandscapeLaysTheOverlayOutAgain) {
  harness::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.error;
  const std::string png = (dir.path / "landscape.png").string();
  engine::Rect buttonAfter, labelAfter;
  frontend::FrameObserver obs;
  obs.beforeEvents = [](std::int64_t frame) {
    if (frame == 3) SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 960, 540);
  };
  obs.afterDraw = [&](const frontend::FrameStats& s) {
    if (s.frame == 8) {
      EXPECT_TRUE(frontend::SaveFramePng(png));
      buttonAfter = scene.buttonRect->ScreenRect();
      labelAfter = scene.buttonLabel->rectTransform()->ScreenRect();
    }
  };
  frontend::SetFrameObserver(obs);
  hooks.beforeFrame = [] { return engine::Time::frameCount() < 9; };
  ASSERT_EQ(RunWindow(), 0);
  EXPECT_EQ(engine::Screen::width(), 960);
  EXPECT_EQ(engine::Screen::height(), 540);
  EXPECT_EQ(engine::Screen::orientation(), engine::ScreenOrientation::LandscapeLeft);
  harness::KeepShot(png, "demo-landscape");
  const Image img = LoadPng(png);
  ASSERT_EQ(img.width, 960);
  ASSERT_EQ(img.height, 540);
  // The button moved with its anchor (bottom centre) and shrank with the canvas scale.
  EXPECT_NEAR(buttonAfter.x + buttonAfter.width * 0.5f, 480, 1);
  const harness::Box label = Find(img, labelAfter, harness::IsWhite);
  ASSERT_GT(label.count, 100);
  EXPECT_NEAR(label.cx(), 480, 8);
  EXPECT_NEAR(label.cy(), 540 - (buttonAfter.y + buttonAfter.height * 0.5f), 8);
}

TEST_F(Window, UnchangedTextsAreRasterisedOnceAndAChangedOneOnce) {
  std::vector<int> renders;
  frontend::FrameObserver obs;
  obs.beforeEvents = [this](std::int64_t frame) {
    if (frame == 10) scene.buttonLabel->SetText("GO");
  };
  obs.afterDraw = [&](const frontend::FrameStats& s) { renders.push_back(s.textRenders); };
  frontend::SetFrameObserver(obs);
  hooks.beforeFrame = [&] { return renders.size() < 20; };
  ASSERT_EQ(RunWindow(), 0);
  ASSERT_EQ(renders.size(), 20u);
  EXPECT_GE(renders[0], 3);  // the title, the label and the in-world counter
  for (std::size_t f = 1; f < renders.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f + 1));
    EXPECT_EQ(renders[f], f == 10 ? 1 : 0);
  }
}

TEST_F(Window, FocusLossPausesTheGameAndMinimisingStopsItsFrames) {
  auto* probe = world.CreateGameObject("probe")->AddComponent<PauseProbe>();
  std::int64_t framesWhileMinimised = -1, loops = 0;
  std::map<std::int64_t, double> gameTime;  // before each frame's events
  frontend::FrameObserver obs;
  obs.beforeEvents = [&](std::int64_t frame) {
    ++loops;
    gameTime.emplace(frame, engine::Time::time());
    if (frame == 3 && probe->pauses.empty()) PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    if (frame == 6 && probe->pauses.size() == 1) PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    if (frame == 9 && framesWhileMinimised < 0) {
      PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
      framesWhileMinimised = engine::Time::frameCount();
      loops = 0;
    }
    // Three turns of the loop while minimised, then back.
    if (frame == 9 && loops == 4) {
      EXPECT_EQ(engine::Time::frameCount(), framesWhileMinimised) << "no frame runs while minimised";
      PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    }
  };
  frontend::SetFrameObserver(obs);
  hooks.beforeFrame = [] { return engine::Time::frameCount() < 14; };
  ASSERT_EQ(RunWindow(), 0);
  EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false, true, false}));
  // Frames 3 to 5 ran and drew unfocused: the game's time stood still through them.
  EXPECT_GT(gameTime[3], gameTime[2]);
  EXPECT_EQ(gameTime[6], gameTime[3]);
  EXPECT_GT(gameTime[7], gameTime[6]);
}

}  // namespace

namespace {

void PushKey(SDL_Keycode sym, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = sym;
  SDL_PushEvent(&e);
}

void PushClick(int x, int y) {
  for (bool down : {true, false}) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
}

TEST_F(Window, PointerReturnAndEscapeReachTheControls) {
  scene.button->isCancel = true;
  int clicksAfterPointer = -1, clicksAfterReturn = -1;
  frontend::FrameObserver obs;
  obs.beforeEvents = [&](std::int64_t frame) {
    const engine::Rect r = scene.buttonRect->ScreenRect();
    if (frame == 3) PushClick(static_cast<int>(r.x + r.width / 2), 960 - static_cast<int>(r.y + r.height / 2));
    if (frame == 4) PushClick(5, 5);  // on the arena, not on the button
    if (frame == 8) {
      clicksAfterPointer = scene.clicks;
      engine::EventSystem::SetSelectedGameObject(&scene.buttonRect->gameObject());
      PushKey(SDLK_RETURN, true);
      PushKey(SDLK_RETURN, false);
    }
    if (frame == 12) {
      clicksAfterReturn = scene.clicks;
      engine::EventSystem::SetSelectedGameObject(nullptr);
      PushKey(SDLK_ESCAPE, true);
      PushKey(SDLK_ESCAPE, false);
    }
  };
  frontend::SetFrameObserver(obs);
  hooks.beforeFrame = [] { return engine::Time::frameCount() < 16; };
  ASSERT_EQ(RunWindow(), 0);
  EXPECT_EQ(clicksAfterPointer, 1);
  EXPECT_EQ(clicksAfterReturn, 2);
  EXPECT_EQ(scene.clicks, 3);
}

// A gamepad plugged in while the game runs works at once, unplugging it is harmless, and
// plugging it in again works again: the A button presses the selected control each time.
TEST_F(Window, AGamepadPluggedInWhileRunningPressesTheSelectedControl) {
  // The offscreen window never has the keyboard focus, and SDL drops a pad's input for an
  // application without it.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_Joystick* pad = nullptr;
  int deviceIndex = -1, clicksAfterFirst = -1, clicksWhileUnplugged = -1;
  auto plug = [&] {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test pad";
    deviceIndex = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(deviceIndex, 0) << SDL_GetError();
    pad = SDL_JoystickOpen(deviceIndex);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
  };
  auto pressA = [&](bool down) { SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, down ? 1 : 0); };
  auto unplug = [&] {
    SDL_JoystickClose(pad);
    pad = nullptr;
    SDL_JoystickDetachVirtual(deviceIndex);
  };
  frontend::FrameObserver obs;
  obs.beforeEvents = [&](std::int64_t frame) {
    if (frame == 1) engine::EventSystem::SetSelectedGameObject(&scene.buttonRect->gameObject());
    if (frame == 2 || frame == 14) plug();
    if (frame == 5 || frame == 17) pressA(true);
    if (frame == 7 || frame == 19) pressA(false);
    if (frame == 9) {
      clicksAfterFirst = scene.clicks;
      unplug();
    }
    if (frame == 12) clicksWhileUnplugged = scene.clicks;
  };
  frontend::SetFrameObserver(obs);
  hooks.beforeFrame = [] { return engine::Time::frameCount() < 24; };
  ASSERT_EQ(RunWindow(), 0);
  if (pad) unplug();
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, nullptr);
  EXPECT_EQ(clicksAfterFirst, 1);
  EXPECT_EQ(clicksWhileUnplugged, 1);
  EXPECT_EQ(scene.clicks, 2);
}

TEST_F(Window, F12SavesAPictureInThePicturesFolder) {
  const auto pictures = dir.path / "Pictures";
  setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
  frontend::FrameObserver obs;
  obs.beforeEvents = [](std::int64_t frame) {
    if (frame == 2) PushKey(SDLK_F12, true);
  };
  frontend::SetFrameObserver(obs);
  hooks.beforeFrame = [] { return engine::Time::frameCount() < 5; };
  ASSERT_EQ(RunWindow(), 0);
  unsetenv("XDG_PICTURES_DIR");
  std::vector<std::filesystem::path> found;
  for (const auto& e : std::filesystem::directory_iterator(pictures)) found.push_back(e.path());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].extension(), ".png");
  const Image img = LoadPng(found[0].string());
  EXPECT_EQ(img.width, 540);
  EXPECT_GT(Find(img, harness::Whole(img), harness::IsArenaGlow).count, 1000);
}

TEST_F(Window, AStalledFrameAdvancesTheGameByAtMostATenthOfASecond) {
  std::vector<double> steps;
  hooks.beforeFrame = [&] {
    if (steps.size() == 3) SDL_Delay(400);
    return steps.size() < 6;
  };
  hooks.afterFrame = [&](double dt) { steps.push_back(dt); };
  ASSERT_EQ(RunWindow(), 0);
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_GT(steps[3], 0.09);
  for (double dt : steps) EXPECT_LE(dt, 0.1 + 1e-9);
}

TEST_F(Window, RemembersItsSizeAndFullScreenBetweenLaunches) {
  frontend::WindowTuning tuning;
  tuning.vsync = false;
  tuning.rememberSettings = true;
  frontend::SetWindowTuning(tuning);
  options.width.reset();
  options.height.reset();
  frontend::FrameObserver obs;
  obs.beforeEvents = [](std::int64_t frame) {
    if (frame == 2) SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 500, 700);
  };
  frontend::SetFrameObserver(obs);
  hooks.beforeFrame = [] { return engine::Time::frameCount() < 5; };
  ASSERT_EQ(RunWindow(), 0);
  auto saved = frontend::LoadWindowSettings((dir.path / "window.cfg").string());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->width, 500);
  EXPECT_EQ(saved->height, 700);
  EXPECT_FALSE(saved->fullscreen);

  // The second launch opens at that size; F11 there is remembered for the third.
  int openedWidth = 0;
  obs.beforeEvents = [&](std::int64_t frame) {
    if (frame == 0) openedWidth = engine::Screen::width();
    if (frame == 2) PushKey(SDLK_F11, true);
  };
  frontend::SetFrameObserver(obs);
  hooks.beforeFrame = [] { return engine::Time::frameCount() < 10; };
  ASSERT_EQ(RunWindow(), 0);
  EXPECT_EQ(openedWidth, 500);
  saved = frontend::LoadWindowSettings((dir.path / "window.cfg").string());
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->fullscreen);
  EXPECT_EQ(saved->width, 500) << "the windowed size is kept for leaving full screen";
}

TEST_F(Window, AScreenshotThatCannotBeWrittenEndsWithAnError) {
  options.screenshotAt = 0.05;
  options.screenshotPath = "/proc/no-such-place/frame.png";
  EXPECT_EQ(RunWindow(), 1);
}

}  // namespace

namespace {

// The average colour of an image rectangle (rows from the top).
engine::Color MeanColour(const Image& img, int x0, int y0, int x1, int y1) {
  double sum[3] = {0, 0, 0};
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n)
      for (int c = 0; c < 3; ++c) sum[c] += img.at(x, y)[c];
  const double k = n > 0 ? 1.0 / (255.0 * n) : 0;
  return {static_cast<float>(sum[0] * k), static_cast<float>(sum[1] * k), static_cast<float>(sum[2] * k), 1};
}

// A software renderer in real time draws the arena with cheaper shading (light worked out
// at the corners of the long boxes' stretches) and without the glow passes: what is on
// screen must still be the same scene — the arena's colours, the floor as dark as the full
// quality draws it, the overlay where it belongs.
TEST_F(Window, TheSoftwareQualityPathDrawsTheSameScene) {
  frontend::WindowTuning tuning;
  tuning.vsync = false;
  tuning.rememberSettings = false;
  tuning.fixedStep = true;
  frontend::SetWindowTuning(tuning);
  auto picture = [&](const char* quality, const std::string& png) {
    setenv("LUNDER_QUALITY", quality, 1);
    frontend::FrameObserver obs;
    obs.afterDraw = [&](const frontend::FrameStats& s) {
      if (s.frame == 20) {
        EXPECT_TRUE(frontend::SaveFramePng(png));
      }
    };
    frontend::SetFrameObserver(obs);
    int frames = 0;
    hooks.beforeFrame = [&frames] { return ++frames <= 20; };
    const int code = RunWindow();
    unsetenv("LUNDER_QUALITY");
    frontend::SetFrameObserver({});
    return code;
  };
  const std::string high = (dir.path / "high.png").string(), png = (dir.path / "software.png").string();
  ASSERT_EQ(picture("high", high), 0);
  ASSERT_EQ(picture("software", png), 0);
  harness::KeepShot(png, "demo-software");
  const Image img = LoadPng(png), ref = LoadPng(high);
  ASSERT_TRUE(img.ok());
  ASSERT_TRUE(ref.ok());
  EXPECT_GT(Find(img, harness::Whole(img), harness::IsArenaGlow).count, img.width * img.height / 100);
  const engine::Rect label = scene.buttonLabel->rectTransform()->ScreenRect();
  const harness::Box ink = Find(img, label, harness::IsWhite);
  ASSERT_GT(ink.count, 200);
  EXPECT_NEAR(ink.cx(), label.x + label.width / 2, 8);
  // The track just ahead (above the button, clear of the arms): dark, in the arena's
  // tint, within a third of the full quality's brightness.
  const int x0 = img.width * 28 / 100, x1 = img.width * 72 / 100, y0 = img.height * 58 / 100,
            y1 = img.height * 77 / 100;
  const engine::Color soft = MeanColour(img, x0, y0, x1, y1), full = MeanColour(ref, x0, y0, x1, y1);
  for (int c = 1; c < 3; ++c) {
    SCOPED_TRACE("channel " + std::to_string(c));
    EXPECT_GT((&soft.r)[c], (&full.r)[c] * 0.67f);
    EXPECT_LT((&soft.r)[c], (&full.r)[c] * 1.33f);
  }
  EXPECT_LT(soft.g + soft.b, 0.4f) << "the floor should stay dark";
}

}  // namespace

#include "platform/Share.h"

namespace {

// The share sheet asks for a picture in the middle of a frame (a button's handler): the
// window draws the world as it is then and hands that picture over.
TEST_F(Window, TheShareSheetGetsAPictureOfTheCurrentFrame) {
  const auto pictures = dir.path / "Shared";
  setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
  platform::ShareResult shared;
  hooks.beforeFrame = [&] {
    if (engine::Time::frameCount() == 4) shared = platform::ShareSheet().AddText("7 loops").AddScreenshot().Show();
    return engine::Time::frameCount() < 6;
  };
  const int code = RunWindow();
  unsetenv("XDG_PICTURES_DIR");
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(shared.screenshotPath.has_value()) << shared.message;
  const Image img = LoadPng(*shared.screenshotPath);
  ASSERT_EQ(img.width, 540);
  EXPECT_GT(Find(img, harness::Whole(img), harness::IsArenaGlow).count, img.width * img.height / 100);
  const engine::Rect label = scene.buttonLabel->rectTransform()->ScreenRect();
  EXPECT_GT(Find(img, label, harness::IsWhite).count, 200);
}

}  // namespace
