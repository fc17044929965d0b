// The window drawing the demo arena offscreen: colours, texts where their rectangles are,
// a resize to landscape, the text cache, pause on focus loss, input, screenshots.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "WindowHarness.h"
#include "engine/Device.h"
#include "engine/UI.h"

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
}

}  // namespace
