// The real game in a window on a private X server, driven like a player: the intro, the
// menu with its texts where their rectangles say, a run, the resume countdown after the
// window loses focus, and the game-over screen swapping to its landscape layout.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "WindowHarness.h"
#include "app/Host.h"
#include "app/WindowBackend.h"
#include "engine/Device.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "game/run/GameManager.h"

namespace {

using harness::Image;

// Plays one whole session through app::Main and steers it from two frame callbacks that share a
// step variable. beforeEvents supplies the start click and the focus return, while afterDraw takes
// screenshots, checks them and moves to the next step. Most waits compare the clock with `mark`,
// which one step sets for the next. Results gathered in the callbacks, such as reaching Done, are
// asserted after Main returns.
constexpr int kW = 432, kH = 768;

// Null stands for "not showing" throughout this test, whether there is no world yet or Find has no
// result.
engine::GameObject* Active(const char* name) {
  engine::World* w = engine::World::Current();
  return w ? w->Find(name) : nullptr;
}

// SDL copies the event into its queue, so a local is enough. Fields not set here stay zero.
void PushWindowEvent(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  SDL_PushEvent(&e);
}

// Every light-coloured text under `root` that is on screen is drawn inside its rectangle,
// placed as its alignment says (centred, or against the side it is aligned to).
void ExpectTextsInPlace(const Image& img, engine::GameObject& root, int* checked) {
  for (engine::Text* t : root.GetComponentsInChildren<engine::Text>()) {
    const engine::Color c = t->color;
    // The ink search below looks for white pixels, so darker or see-through texts would fail it
    // without being misplaced.
    if (t->text().empty() || c.a < 0.9f || c.r < 0.9f || c.g < 0.9f || c.b < 0.9f) continue;
    const engine::Rect r = t->rectTransform()->ScreenRect();
    if (r.x < 0 || r.y < 0 || r.xMax() > img.width || r.yMax() > img.height || r.height < 12) continue;
    SCOPED_TRACE("text '" + t->text() + "' of " + t->gameObject().name);
    const harness::Box ink = harness::Find(img, r, harness::IsWhite);
    // ASSERT leaves only this helper: the remaining texts under `root` go unchecked and uncounted,
    // but the session continues.
    ASSERT_GT(ink.count, 8);
    // Alignment values run row by row, three to a row: 5 gives column 2 and row 1, which is
    // right-aligned and vertically centred.
    const int col = static_cast<int>(t->alignment) % 3, row = static_cast<int>(t->alignment) / 3;
    // The tolerance grows with the rectangle but is at least 6 pixels: a width of 200 allows 24, a
    // width of 30 still allows 6.
    const float slackX = std::max(6.f, r.width * 0.12f), slackY = std::max(6.f, r.height * 0.2f);
    if (col == 0) EXPECT_NEAR(ink.x0, r.x, slackX);
    else if (col == 2) EXPECT_NEAR(ink.x1, r.xMax(), slackX);
    else EXPECT_NEAR(ink.cx(), r.x + r.width / 2, slackX);
    // Screen rectangles count y upwards from the bottom, image rows downwards from the top. In a
    // 768-pixel image a rectangle from y 700 to 740 covers rows 28 to 68.
    const float top = static_cast<float>(img.height) - r.yMax(), bottom = static_cast<float>(img.height) - r.y;
    if (row == 0) EXPECT_NEAR(ink.y0, top, slackY);
    else if (row == 2) EXPECT_NEAR(ink.y1, bottom, slackY);
    else EXPECT_NEAR(ink.cy(), (top + bottom) / 2, slackY);
    // Callers check this count, because a filter that skipped every text would otherwise pass
    // unnoticed.
    ++*checked;
  }
}

TEST(GameWindow, IntroMenuRunResumeCountdownAndLandscapeGameOver) {
  // Must come before app::Main, since its constructor sets DISPLAY and SDL_VIDEODRIVER. Declared
  // first, it is also destroyed last.
  harness::Xvfb x;
  ASSERT_TRUE(x.ok()) << x.error;
  harness::TempDir dir;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  frontend::WindowTuning tuning;
  tuning.vsync = false;
  tuning.limitFrameRate = false;
  tuning.rememberSettings = false;
  tuning.fixedStep = true;  // the game's clock, as fast as frames draw
  frontend::SetWindowTuning(tuning);

  enum class Step { Intro, Menu, Start, Run, FocusLost, Countdown, ToGameOver, Portrait, Landscape, Done };
  Step step = Step::Intro;
  // A `mark` of 0 means that no wait has been set yet, and a negative `gameOverAt` that the
  // game-over screen has not been seen.
  double mark = 0, gameOverAt = -1;
  bool killed = false;
  std::vector<std::string> shots;
  int menuTexts = 0, landscapeTexts = 0;
  std::string countdownDigit;
  bool landscapeShown = false, portraitHidden = false;
  auto shot = [&](const std::string& name) {
    const std::string path = (dir.path / (name + ".png")).string();
    EXPECT_TRUE(frontend::SaveFramePng(path)) << name;
    harness::KeepShot(path, "game-" + name);
    shots.push_back(path);
    // Checks work on the picture read back from the PNG, so they cover the saving as well.
    return harness::LoadPng(path);
  };

  frontend::FrameObserver obs;
  obs.beforeEvents = [&](std::int64_t) {
    // Unscaled time lets the waits run out even if the game stops its scaled clock.
    const double t = engine::Time::unscaledTime();
    switch (step) {
      case Step::Start:
        if (t > mark) {
          std::string error;
          EXPECT_TRUE(engine::UI::ClickByName("Start_OnClick", &error)) << error;
          mark = t + 4;
          step = Step::Run;
        }
        break;
      case Step::FocusLost:
        if (t > mark) {
          PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
          mark = t + 0.5;
          step = Step::Countdown;
        }
        break;
      case Step::Landscape:
        break;
      default:
        break;
    }
  };
  obs.afterDraw = [&](const frontend::FrameStats&) {
    const double t = engine::Time::unscaledTime();
    switch (step) {
      case Step::Intro:
        if (t > 2.5) {
          const Image img = shot("intro");
          // 432 x 768 / 100 is 3317, so more than one percent of the window must glow.
          EXPECT_GT(harness::Find(img, harness::Whole(img), harness::IsArenaGlow).count, kW * kH / 100);
          step = Step::Menu;
        }
        break;
      case Step::Menu:
        // The menu has revealed its controls two seconds after it opens.
        if (Active("MainMenu") && mark == 0) mark = t + 2.5;
        if (mark > 0 && t > mark) {
          const Image img = shot("menu");
          ExpectTextsInPlace(img, *Active("MainMenu"), &menuTexts);
          mark = t + 0.2;
          step = Step::Start;
        }
        break;
      case Step::Run:
        if (t > mark) {
          const Image img = shot("run");
          EXPECT_GT(harness::Find(img, harness::Whole(img), harness::IsArenaGlow).count, kW * kH / 100);
          PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
          mark = t + 1;
          step = Step::FocusLost;
        }
        break;
      case Step::Countdown:
        if (t > mark) {
          engine::GameObject* digit = Active("continueCount");
          // Inside a callback ASSERT returns from that callback only; the step stays at Countdown
          // and is tried again on the next frame.
          ASSERT_TRUE(digit) << "the resume countdown shows after focus returns";
          countdownDigit = digit->GetComponent<engine::Text>()->text();
          const Image img = shot("resume");
          int n = 0;
          ExpectTextsInPlace(img, *Active("continueObj"), &n);
          EXPECT_EQ(n, 1);
          mark = t + 4;  // the countdown's three seconds, and one of running
          step = Step::ToGameOver;
        }
        break;
      case Step::ToGameOver:
        // The run ends as a crash ends it (the first lap has no blocks to run into).
        if (!killed && t > mark) {
          VantorGames::GameManager::Instance()->KillPlayer();
          killed = true;
        }
        // Only the first sighting is recorded; the two seconds below count from it.
        if (killed && gameOverAt < 0 && Active("GameOver")) gameOverAt = t;
        if (gameOverAt > 0 && t > gameOverAt + 2) {
          shot("gameover-portrait");
          EXPECT_TRUE(Active("Vertical"));
          // Width and height are swapped, 432x768 to 768x432, and half a second is left for the
          // layout to follow.
          SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), kH, kW);
          mark = t + 0.5;
          step = Step::Portrait;
        }
        break;
      case Step::Portrait:
        if (t > mark) {
          landscapeShown = Active("Horizontal") != nullptr;
          portraitHidden = Active("Vertical") == nullptr;
          const Image img = shot("gameover-landscape");
          EXPECT_EQ(img.width, kH);
          if (Active("Horizontal")) ExpectTextsInPlace(img, *Active("Horizontal"), &landscapeTexts);
          step = Step::Done;
          engine::Application::Quit();
        }
        break;
      default:
        break;
    }
  };
  frontend::SetFrameObserver(obs);

  const std::string data = (dir.path / "data").string();
  const std::string size = std::to_string(kW) + "x" + std::to_string(kH);
  // argv borrows the buffers of `data` and `size`, so both strings must live until Main returns.
  const char* argv[] = {"lunder", "--data-dir", data.c_str(), "--seed", "3", "--consent", "not-required",
                        "--size", size.c_str(), "--frames", "9000"};
  const int code = app::Main(static_cast<int>(std::size(argv)), argv, app::RunInWindow);
  // The observer's callbacks hold references to locals of this test, so it has to be removed
  // before they go out of scope.
  frontend::SetFrameObserver({});
  frontend::SetWindowTuning({});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(step, Step::Done) << "the session did not reach the end";
  EXPECT_GE(menuTexts, 3);
  // The text was read half a second after focus returned, before the first of the three seconds
  // was over.
  EXPECT_EQ(countdownDigit, "3");
  EXPECT_TRUE(landscapeShown);
  EXPECT_TRUE(portraitHidden);
  EXPECT_GE(landscapeTexts, 3);
}

}  // namespace
